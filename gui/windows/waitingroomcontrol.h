#pragma once

namespace crv::base {
struct JoinableConferenceCall;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv::gui {

// What the interface facade asks of the main window's screen 6, the meeting
// waiting room. The screen, built in a folder above this one, implements it.
class WaitingRoomControl {
public:
    virtual ~WaitingRoomControl() = default;

    virtual void setScheduledMeeting(base::meetings::ScheduledMeeting* meeting) = 0;
    // A meeting known by its invitation, without a model record.
    virtual void setQuickMeeting(const base::JoinableConferenceCall& meeting) = 0;
};

}  // namespace crv::gui
