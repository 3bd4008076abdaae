#pragma once

#include <QtGlobal>

namespace crv::base {

class ConferenceCall;
class MeetingInvitationInfo;

// The two scheduled-call lists: requests awaiting an answer, agreed calls.
enum class ScheduledCallType : qint32 { Requests = 0, Scheduled = 1 };
// The three meeting lists.
enum class ScheduledMeetingType : qint32 { Requests = 0, Upcoming = 1, Previous = 2 };

// What the core asks of a Context's call controllers, which live in a higher
// layer and come from the Context's member factories. A factory member that
// implements it is reached through Context::callsControls.
class CallsControl {
public:
    virtual ~CallsControl();

    // Cancels every pending request and empties the request handles; the
    // Context's reset calls it before the model is emptied.
    virtual void resetRequests() = 0;
    // The rest do nothing unless overridden.
    // Asks for the running conference calls (the updates start).
    virtual void requestConferenceCalls();
    // Asks for the participants of a call whose increment was refused.
    virtual void requestConferenceCallFullInfo(const ConferenceCall* call);
    // Joins the meeting an invitation link describes; false when not handled.
    virtual bool joinMeetingFromLink(const MeetingInvitationInfo& invitation);
    // Whether a call of the application is going on.
    virtual bool isCallActive() const;
};

}  // namespace crv::base
