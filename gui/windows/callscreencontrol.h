#pragma once

namespace crv::base {
struct JoinableConferenceCall;
}

namespace crv::gui {

// What the interface facade asks of the main window's screen 5, the call
// screen. The screen, built in a folder above this one, implements it.
class CallScreenControl {
public:
    virtual ~CallScreenControl() = default;

    // The pre-join preview of a running conference.
    virtual void showJoin(const base::JoinableConferenceCall& call) = 0;
};

}  // namespace crv::gui
