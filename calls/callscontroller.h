#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

#include "app/core/asyncop.h"
#include "base/context/callscontrol.h"
#include "base/context/contextmember.h"
#include "net/error.h"
#include "net/rpcsender.h"

namespace tl::calls::scheduled {
class TLGetScheduledCallsResponse;
}
namespace tl::calls::scheduled::meeting {
class TLGetScheduledMeetingsResponse;
}
namespace tl::calls::recent {
class TLRecentCalls;
}

namespace crv::base {
class ConferenceCall;
class Context;
class RVChat;
class RVModel;
class ScheduledCall;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv::calls {

// The send options of the calls and calendar controllers, the pause before
// a load that the server asked to wait is sent again, and the pause before a
// list page that failed for another passing reason is asked again.
struct CallsControllerTimings {
    rpc::RequestOptions send{5000, 3};
    int floodWaitRetryMs = 20000;
    int listRetryMs = 2000;
};
CallsControllerTimings& callsControllerTimings();

// Loads and acts on the conference calls, scheduled calls, meetings and
// recent calls of one Context. Made by the Context's member factory and
// owned by it; GUI thread only.
class CallsController : public base::ContextMember,
                        public rpc::RpcSenderInContext,
                        public base::CallsControl {
public:
    // The key of its member factory.
    static const QByteArray kMemberKey;
    // The controller of a Context; null when none was made.
    static CallsController* of(const base::Context* context);

    enum ListLoadState : qint32 { MoreAvailable = 0, AllLoaded = 1, LoadStopped = 2 };

    explicit CallsController(base::Context* context);
    ~CallsController() override;

    base::IOrganizationContext* organizationContext() override;

    void reset();

    // Conference calls.
    void getConferenceCalls(std::function<void()> onLoaded, std::function<void()> onFailed);
    void getConferenceCallFullInfo(const base::ConferenceCall* call);

    // Scheduled calls.
    void accept(const base::ScheduledCall* call);
    void decline(const base::ScheduledCall* call);
    void cancel(const base::ScheduledCall* call);

    // Scheduled meetings.
    void accept(const base::meetings::ScheduledMeeting* meeting);
    void decline(const base::meetings::ScheduledMeeting* meeting);
    void start(const base::meetings::ScheduledMeeting* meeting);
    void cancel(const base::meetings::ScheduledMeeting* meeting);
    void revokeLink(const base::meetings::ScheduledMeeting* meeting);
    void joinScheduledMeeting(const base::MeetingInvitationInfo& invitation);
    void loadParticipants(quint64 meetingId, std::function<void()> done);

    // Paged lists.
    void loadScheduledCalls(base::ScheduledCallType type);
    void loadMeetings(base::ScheduledMeetingType type);
    void loadRecentCalls();
    qint32 scheduledCallsState(base::ScheduledCallType type) const;
    qint32 meetingsState(base::ScheduledMeetingType type) const;
    qint32 recentCallsState() const { return recentCallsState_; }

    void onGetScheduledCalls(
        QSharedPointer<tl::calls::scheduled::TLGetScheduledCallsResponse> reply,
        base::ScheduledCallType type);
    void onGetScheduledCallsError(Error error, base::ScheduledCallType type);
    void onGetMeetings(
        QSharedPointer<tl::calls::scheduled::meeting::TLGetScheduledMeetingsResponse> reply,
        base::ScheduledMeetingType type);
    void onGetMeetingsError(Error error, base::ScheduledMeetingType type);
    void onGetRecentCalls(QSharedPointer<tl::calls::recent::TLRecentCalls> reply);
    void onGetRecentCallsError(Error error);

    // The Context's side.
    void resetRequests() override { reset(); }
    void requestConferenceCalls() override { getConferenceCalls({}, {}); }
    void requestConferenceCallFullInfo(const base::ConferenceCall* call) override
    {
        getConferenceCallFullInfo(call);
    }
    bool joinMeetingFromLink(const base::MeetingInvitationInfo& invitation) override
    {
        joinScheduledMeeting(invitation);
        return true;
    }
    bool isCallActive() const override;

private:
    AbstractAsyncOp sendRequest(const QSharedPointer<tl::core::RVLRequest>& request,
                                const rpc::RpcAbstractCallbackPtr& callback);
    bool isTemporaryContext() const;
    // Shows the running conference of a chat the user is in, or tells the
    // user to drop the active call; false when the chat has no conference.
    bool openChatConference(base::RVChat* chat, bool* handled);
    // Starts the list's retry with the pause that fits the error.
    static void startRetry(QTimer& timer, const Error& error);

    AbstractAsyncOp conferenceCallsRequest_;
    AbstractAsyncOp scheduledCallsRequests_[2];
    qint32 scheduledCallsStates_[2] = {MoreAvailable, MoreAvailable};
    AbstractAsyncOp recentCallsRequest_;
    qint32 recentCallsState_ = MoreAvailable;
    AbstractAsyncOp meetingsRequests_[3];
    qint32 meetingsStates_[3] = {MoreAvailable, MoreAvailable, MoreAvailable};
    // A page again after a passing failure: a list asks only when its view
    // looks for more rows, which an empty list does not do by itself.
    QTimer scheduledCallsRetries_[2];
    QTimer recentCallsRetry_;
    QTimer meetingsRetries_[3];
};

// Registers the factories of the calls and calendar controllers with the
// Context, so that every Context made afterwards has one of each.
void registerContextMembers();
void unregisterContextMembers();

}  // namespace crv::calls
