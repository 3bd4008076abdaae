/*
 * Sends the call and meeting requests of one context and writes their answers into that context's
 * model or shows them through UiFacade. Scheduled calls, meetings and recent calls are paged: a
 * load method asks from an offset the model supplies, the reply handler merges the page and
 * updates the list's state, and the error handler either arms a retry timer or stops the list.
 * Callbacks arrive later, so most look up the model again instead of keeping objects. reset()
 * drops requests, retries and states together. registerContextMembers() must run before contexts
 * can supply the controller through of().
 */
#include "calls/callscontroller.h"

#include <QCoreApplication>

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/api/conferencepeer.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/tltext.h"
#include "calls/calendarcontroller.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/roles.h"

namespace crv::calls {

namespace {

constexpr char kLog[] = "calls::controller";
// Page sizes sent with the list requests: 15 for scheduled calls and meetings, 10 for recent
// calls. They bound one reply, not the whole list.
constexpr int kPageLimit = 15;
constexpr int kRecentLimit = 10;
// The server asks for a pause before the same request comes again.
constexpr int kFloodWaitCode = 34;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

// The controller's texts: most in the QApplication translation context, the
// loading failures in the application object's.
struct AppTexts {
    Q_DECLARE_TR_FUNCTIONS(crv::RVApp)
};
struct QAppTexts {
    Q_DECLARE_TR_FUNCTIONS(QApplication)
};

void showError(const QString& text)
{
    UiFacade::instance()->showError(text, QString());
}

// QT_TRANSLATE_NOOP only marks the text for translation and leaves the pointer to the English
// literal. The lookup happens when the constant is passed to QAppTexts::tr(), whose context has to
// match the "QApplication" named here.
const char* const kTryAgain =
    QT_TRANSLATE_NOOP("QApplication", "An error occured. Please try again.");
const char* const kDropCall =
    QT_TRANSLATE_NOOP("QApplication", "Please drop the active call to continue");

// Wraps a model offset for the paged requests. TLlong is built from an unsigned value here, so the
// cast keeps the bits of a signed input.
QSharedPointer<tl::TL_realDateTime> dateTime(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

bool callIsActive()
{
    return CallsManager::instance()->callEntity()->isActive();
}

// Maps the server's role object to the code stored in a MeetingParticipant. A missing role and a
// type not listed here both become OtherRole, so a new server role still gives a usable
// participant.
qint32 roleCode(const QSharedPointer<tl::TLRole>& role)
{
    if (!role)
        return base::meetings::MeetingParticipant::OtherRole;
    switch (role->typeId()) {
        case tl::TL_roleRegular::kTypeId:
            return base::meetings::MeetingParticipant::Regular;
        case tl::TL_roleAdmin::kTypeId:
            return base::meetings::MeetingParticipant::Admin;
        case tl::TL_roleCreator::kTypeId:
            return base::meetings::MeetingParticipant::Creator;
        default:
            return base::meetings::MeetingParticipant::OtherRole;
    }
}

}  // namespace

// Returns one shared instance, created on the first call, by non-const reference. Senders and
// retries read it at the moment of use, so a changed value applies to the next request or timer
// start and not to those already running.
CallsControllerTimings& callsControllerTimings()
{
    static CallsControllerTimings timings;
    return timings;
}

const QByteArray CallsController::kMemberKey = QByteArrayLiteral("calls::CallsController");

// Finds the controller belonging to a context under kMemberKey, the same key
// registerContextMembers() uses. The result is null for a null context, and also when the member
// stored there is missing or of another type, so callers have to check it.
CallsController* CallsController::of(const base::Context* context)
{
    return context ? dynamic_cast<CallsController*>(context->factoryMember(kMemberKey)) : nullptr;
}

// Prepares one retry timer for each list without starting any. They are single-shot because a
// retry stands for one failed request; a further failure arms the timer again through
// startRetry().
CallsController::CallsController(base::Context* context) : base::ContextMember(context)
{
    // The loop number doubles as the ScheduledCallType value and as the index into the timers,
    // requests and states. A new type needs larger arrays and a higher bound here and in reset().
    // The lambda copies i, so each timer keeps its own list.
    for (int i = 0; i < 2; ++i) {
        scheduledCallsRetries_[i].setSingleShot(true);
        scheduledCallsRetries_[i].callOnTimeout(
            [this, i] { loadScheduledCalls(base::ScheduledCallType(i)); });
    }
    recentCallsRetry_.setSingleShot(true);
    recentCallsRetry_.callOnTimeout([this] { loadRecentCalls(); });
    // Same scheme as above with three ScheduledMeetingType values: Requests, Upcoming and Previous
    // each have a separate timer, so one failing list does not delay the others.
    for (int i = 0; i < 3; ++i) {
        meetingsRetries_[i].setSingleShot(true);
        meetingsRetries_[i].callOnTimeout(
            [this, i] { loadMeetings(base::ScheduledMeetingType(i)); });
    }
}

CallsController::~CallsController() = default;

base::IOrganizationContext* CallsController::organizationContext()
{
    return context();
}

// The common exit for the requests in this file, which gives them all the same send timings. The
// returned handle is kept for the lists and the conference calls, where it is needed to cancel;
// one-off actions ignore it.
AbstractAsyncOp CallsController::sendRequest(const QSharedPointer<tl::core::RVLRequest>& request,
                                             const rpc::RpcAbstractCallbackPtr& callback)
{
    return send(request, callback, callsControllerTimings().send, 0);
}

// A missing context counts as temporary. Methods that return early on true may therefore use
// context() without a null check afterwards.
bool CallsController::isTemporaryContext() const
{
    return !context() || context()->isTemporary();
}

bool CallsController::isCallActive() const
{
    return callIsActive();
}

// Picks the delay from the error code: code 34 waits floodWaitRetryMs, any other temporary error
// listRetryMs. Starting a timer that is already running restarts it, so at most one retry is
// pending for each list.
void CallsController::startRetry(QTimer& timer, const Error& error)
{
    timer.start(error.code() == kFloodWaitCode ? callsControllerTimings().floodWaitRetryMs
                                               : callsControllerTimings().listRetryMs);
}

// Returns the paged lists to their starting state. AllLoaded and LoadStopped otherwise last,
// because the reply and error handlers never set a list back to MoreAvailable.
void CallsController::reset()
{
    cancelAllRequests();
    conferenceCallsRequest_.cancel();
    for (int i = 0; i < 2; ++i) {
        // The timer has to be stopped along with the request. A retry left pending would fire
        // after the reset and send a request nobody asked for.
        scheduledCallsRetries_[i].stop();
        scheduledCallsRequests_[i].cancel();
        scheduledCallsStates_[i] = MoreAvailable;
    }
    recentCallsRetry_.stop();
    recentCallsRequest_.cancel();
    recentCallsState_ = MoreAvailable;
    for (int i = 0; i < 3; ++i) {
        meetingsRetries_[i].stop();
        meetingsRequests_[i].cancel();
        meetingsStates_[i] = MoreAvailable;
    }
}

// Fetches the conference calls in one request, with no paging and no automatic retry. Exactly one
// of the two callbacks belongs to each outcome, and either may be empty. A failure is only logged
// here, so telling the user is left to onFailed.
void CallsController::getConferenceCalls(std::function<void()> onLoaded,
                                         std::function<void()> onFailed)
{
    using Request = tl::calls::conference::TLPGetConferenceCalls;
    base::RVModel* model = context() ? context()->model() : nullptr;
    auto callback = rpc::RpcCallbackEx<Request::Answer>::create(
        [model, onLoaded](QSharedPointer<Request::Answer> reply) {
            if (model && reply)
                model->setConferenceCalls(reply->calls);
            // Runs even when there was no model or no reply to store, so onLoaded means that the
            // request ended without an error, not that the model changed.
            if (onLoaded)
                onLoaded();
        },
        [onFailed](Error error) {
            logLine(AppLog::Error, LogNormal, Request::kClassName, error.toString());
            if (onFailed)
                onFailed();
        });
    conferenceCallsRequest_ = sendRequest(QSharedPointer<Request>::create(), callback);
}

// Refreshes one conference call from the server. The call is used only while the request is built;
// the answer is matched to the model by updateConferenceCall() from the data in the reply, so the
// pointer need not survive until then. Failures are logged without a message to the user.
void CallsController::getConferenceCallFullInfo(const base::ConferenceCall* call)
{
    namespace conf = tl::calls::conference;
    using Request = conf::TLPGetConferenceCallFullInfo;
    if (!call)
        return;
    // Built from the call's conversation: the peer record may be missing.
    const QSharedPointer<conf::TLInputConferencePeer> peer =
        base::inputConferencePeer(call->chatPeerId());
    if (!peer) {
        logLine(AppLog::Error, LogNormal, "getConferenceCallFullInfo() no conference peer");
        return;
    }
    auto callback = rpc::RpcCallbackEx<Request::Answer>::create(
        [this](QSharedPointer<Request::Answer> reply) {
            // Stays null for a missing reply or for another reply type, and the model is then left
            // as it was.
            conf::TL_conferenceCallFullInfo* info =
                reply ? reply->asConferenceCallFullInfo() : nullptr;
            base::RVModel* model = context() ? context()->model() : nullptr;
            if (!info || !model)
                return;
            // The users mentioned in the reply go into the model before the call data that may
            // refer to them.
            model->addPeers(info->mentionedUserEntities);
            model->updateConferenceCall(*info);
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, Request::kClassName, error.toString());
        });
    sendRequest(QSharedPointer<Request>::create(peer, tl::core::TLlong(quint64(call->id())),
                                                tl::core::TLint(call->version())),
                callback);
}

// Scheduled calls.

void CallsController::accept(const base::ScheduledCall* call)
{
    using Request = tl::calls::scheduled::TLPAcceptScheduledCallRequest;
    base::RVPeerData* peer = call->peer();
    if (!peer) {
        showError(QStringLiteral("An error occured."));
        return;
    }
    // The key is copied because the call object may be gone from the model when the reply comes.
    // The callback searches by key and does nothing if the call is no longer there.
    const base::ScheduledCallKey key = call->key();
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [this, key](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "acceptScheduledCallRequest successful!");
            base::RVModel* model = context() ? context()->model() : nullptr;
            if (base::ScheduledEvent* found = model ? model->scheduledCall(key) : nullptr)
                found->setRequest(false);
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "acceptScheduledCallRequest", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(QSharedPointer<Request>::create(tl::core::TLlong(key.callId), peer->tlPeer()),
                callback);
}

// Sends the refusal with the same id and peer pair as accept(). Success is only logged; this
// method does not touch the model, so the call's entry changes by other means.
void CallsController::decline(const base::ScheduledCall* call)
{
    using Request = tl::calls::scheduled::TLPDeclineScheduledCallRequest;
    base::RVPeerData* peer = call->peer();
    if (!peer) {
        showError(QStringLiteral("An error occured."));
        return;
    }
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "declineScheduledCallRequest successful!");
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "declineScheduledCallRequest", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(
        QSharedPointer<Request>::create(tl::core::TLlong(call->key().callId), peer->tlPeer()),
        callback);
}

// Calls off a scheduled call. As with decline(), the model is not changed here when the server
// agrees.
void CallsController::cancel(const base::ScheduledCall* call)
{
    namespace sc = tl::calls::scheduled;
    base::RVPeerData* peer = call->peer();
    if (!peer) {
        showError(QStringLiteral("An error occured."));
        return;
    }
    // The request takes a list of calls, each with its own peer. A single call is sent as a list
    // of one.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<sc::TLCancelScheduledCallInput>> inputs;
    inputs.append(QSharedPointer<sc::TL_cancelScheduledCallInput>::create(
        tl::core::TLlong(call->key().callId), peer->tlPeer()));
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "cancelScheduledCall successful!");
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "cancelScheduledCall", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(QSharedPointer<sc::TLPCancelScheduledCall>::create(inputs), callback);
}

// Scheduled meetings.

bool CallsController::openChatConference(base::RVChat* chat, bool* handled)
{
    *handled = true;
    // This test comes first, so an active call blocks the join whatever the state of the chat, and
    // the user is told to drop it.
    if (callIsActive()) {
        UiFacade::instance()->showInfo(QAppTexts::tr(kDropCall), QString());
        return true;
    }
    if (chat->isNotJoined())
        return true;
    if (!chat->hasConferenceCall()) {
        *handled = false;
        return false;
    }
    base::ConferenceCall* running = chat->model()->conferenceCall(chat->peerId());
    UiFacade::instance()->showPeerHistory(chat);
    UiFacade::instance()->showMainPage(0);
    // Only the call field is filled in; the rest of the structure keeps its defaults.
    base::JoinableConferenceCall joinable;
    joinable.call = running;
    UiFacade::instance()->showConferenceCallJoin(joinable);
    return true;
}

// Accepts a meeting invitation and moves straight on to the meeting. If the meeting has a chat,
// openChatConference() gets the first try; without a chat, or with no conference running in it,
// the waiting room opens.
void CallsController::accept(const base::meetings::ScheduledMeeting* meeting)
{
    namespace mt = tl::calls::scheduled::meeting;
    auto* target = const_cast<base::meetings::ScheduledMeeting*>(meeting);
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [this, target](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "accept meeting successful!");
            base::RVChat* chat = target->chat();
            if (!chat) {
                UiFacade::instance()->showWaitingRoom(target);
                return;
            }
            // The flag decides what follows, not the return value, which is not needed here.
            bool handled = false;
            openChatConference(chat, &handled);
            if (!handled)
                UiFacade::instance()->showWaitingRoom(target);
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "accept meeting", error.toString());
            showError(QAppTexts::tr(kTryAgain));
        });
    sendRequest(QSharedPointer<mt::TLPAcceptScheduledMeetingRequest>::create(
                    tl::core::TLlong(meeting->id())),
                callback);
}

// Refuses a meeting invitation. The meeting is read only to get its id, so it may go away once the
// request is sent, and the reply leads to no change in the model here.
void CallsController::decline(const base::meetings::ScheduledMeeting* meeting)
{
    namespace mt = tl::calls::scheduled::meeting;
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "decline meeting successful!");
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "decline meeting", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(QSharedPointer<mt::TLPDeclineScheduledMeetingRequest>::create(
                    tl::core::TLlong(meeting->id())),
                callback);
}

// Asks the server to start the meeting. Success does not open the conference from here; it is only
// logged.
void CallsController::start(const base::meetings::ScheduledMeeting* meeting)
{
    namespace mt = tl::calls::scheduled::meeting;
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "start meeting successful!");
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "start meeting", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(
        QSharedPointer<mt::TLPStartScheduledMeeting>::create(tl::core::TLlong(meeting->id())),
        callback);
}

// Cancels a meeting by id. Unlike a scheduled call in the overload above, no peer is needed.
void CallsController::cancel(const base::meetings::ScheduledMeeting* meeting)
{
    namespace mt = tl::calls::scheduled::meeting;
    // The server takes a list of ids, so one meeting goes out as a list with one element.
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> ids;
    ids.append(tl::core::TLlong(meeting->id()));
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "cancel meeting successful!");
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "cancel meeting", error.toString());
            showError(QString::fromLatin1(kTryAgain));
        });
    sendRequest(QSharedPointer<mt::TLPCancelScheduledMeeting>::create(ids), callback);
}

// Has the server replace the meeting's invitation token and stores the new one from the reply.
void CallsController::revokeLink(const base::meetings::ScheduledMeeting* meeting)
{
    namespace mt = tl::calls::scheduled::meeting;
    using Request = mt::TLPUpdateScheduledMeetingInvitationToken;
    // Kept by value so that the callback can find the meeting again. If it has left the model
    // meanwhile, the new token is dropped without an error.
    const quint64 id = meeting->id();
    auto callback = rpc::RpcCallbackEx<Request::Answer>::create(
        [this, id](QSharedPointer<Request::Answer> reply) {
            base::RVModel* model = context() ? context()->model() : nullptr;
            base::ScheduledEvent* event = model ? model->scheduledMeeting(id) : nullptr;
            base::meetings::ScheduledMeeting* found = event ? event->toScheduledMeeting() : nullptr;
            if (found && reply)
                found->setInvitationToken(base::fromTLstring(reply->token));
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, Request::kClassName, error.toString());
            showError(QAppTexts::tr("Error happened"));
        });
    sendRequest(QSharedPointer<Request>::create(tl::core::TLlong(id)), callback);
}

// Joins a meeting by the token of an invitation. The callback holds its own copy of the
// invitation, so the caller's object may be temporary.
void CallsController::joinScheduledMeeting(const base::MeetingInvitationInfo& invitation)
{
    namespace mt = tl::calls::scheduled::meeting;
    auto callback = rpc::RpcCallbackEx<tl::RVLVoid>::create(
        [this, invitation](QSharedPointer<tl::RVLVoid>) {
            logLine(AppLog::Info, LogExtended, "join meeting successful!");
            base::RVModel* model = context() ? context()->model() : nullptr;
            // A user may hold an invitation to a chat the model does not know. Then there is no
            // conference to look for, and the waiting room is shown from the invitation alone.
            if (base::RVChat* chat = model ? model->chat(invitation.peerId().id) : nullptr) {
                bool handled = false;
                openChatConference(chat, &handled);
                if (handled)
                    return;
            }
            UiFacade::instance()->showWaitingRoom(invitation);
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, "join meeting", error.toString());
            showError(QAppTexts::tr(kTryAgain));
        });
    sendRequest(
        QSharedPointer<mt::TLPJoinScheduledMeeting>::create(tl::core::TLstring(invitation.token())),
        callback);
}

// Loads the participants of a meeting and hands them to its model object. The done callback runs
// only after the participants were set: not in a temporary context, not when the meeting has left
// the model, and not on an error. Callers must not rely on it to end a waiting state.
void CallsController::loadParticipants(quint64 meetingId, std::function<void()> done)
{
    namespace mt = tl::calls::scheduled::meeting;
    using Request = mt::TLPGetScheduledMeetingParticipants;
    if (isTemporaryContext())
        return;
    auto callback = rpc::RpcCallbackEx<Request::Answer>::create(
        [this, meetingId, done](QSharedPointer<Request::Answer> reply) {
            base::RVModel* model = context() ? context()->model() : nullptr;
            base::ScheduledEvent* event = model ? model->scheduledMeeting(meetingId) : nullptr;
            base::meetings::ScheduledMeeting* meeting =
                event ? event->toScheduledMeeting() : nullptr;
            if (!meeting) {
                logLine(AppLog::Error, LogNormal,
                        "CallsController::loadParticipants() meeting not found");
                return;
            }
            // Built in full before it is handed over, so the meeting gets a single update. Empty
            // entries are skipped, and a missing reply gives an empty list.
            QList<base::meetings::MeetingParticipant> participants;
            if (reply) {
                for (const auto& entry : reply->participants) {
                    if (!entry)
                        continue;
                    participants.append(base::meetings::MeetingParticipant(
                        meeting, qint64(entry->userId.value), roleCode(entry->role),
                        base::meetings::MeetingParticipant::invitationStatusFromTL(
                            entry->invitationStatus)));
                }
            }
            meeting->setParticipants(participants);
            if (done)
                done();
        },
        [](Error error) {
            logLine(AppLog::Error, LogNormal, Request::kClassName, error.toString());
            showError(AppTexts::tr("Failed to load meeting participants."));
        });
    sendRequest(QSharedPointer<Request>::create(tl::core::TLlong(meetingId)), callback);
}

// Paged lists.

qint32 CallsController::scheduledCallsState(base::ScheduledCallType type) const
{
    return scheduledCallsStates_[int(type)];
}

qint32 CallsController::meetingsState(base::ScheduledMeetingType type) const
{
    return meetingsStates_[int(type)];
}

// Requests the next page of one scheduled call list. It returns silently in a temporary context,
// when the list is complete or stopped, and while a page is still on its way, so it may be called
// freely, for example on every scroll.
void CallsController::loadScheduledCalls(base::ScheduledCallType type)
{
    namespace sc = tl::calls::scheduled;
    const int index = int(type);
    if (isTemporaryContext() || scheduledCallsStates_[index] != MoreAvailable ||
        !scheduledCallsRequests_[index].isFinished())
        return;
    // A call from outside may come before a pending retry. Without the stop, the timer would later
    // ask for a page once more.
    scheduledCallsRetries_[index].stop();
    // The latest start already in the model is the offset, so paging runs forward in time and
    // needs no cursor of its own. It depends on onGetScheduledCalls() having merged the previous
    // page.
    const qint64 date = context()->model()->scheduledCallsLatestStart(uint(index));
    QSharedPointer<tl::core::RVLRequest> request;
    if (type == base::ScheduledCallType::Requests)
        request = QSharedPointer<sc::TLPGetScheduledCallsRequests>::create(
            dateTime(date), tl::core::TLint(kPageLimit));
    else
        request = QSharedPointer<sc::TLPGetScheduledCalls>::create(dateTime(date),
                                                                   tl::core::TLint(kPageLimit));
    // The type travels with the callback, which lets one pair of handlers serve both lists and
    // find the right state and timer.
    auto callback = rpc::RpcResultCallbackWithParam<
        CallsController, sc::TLGetScheduledCallsResponse,
        base::ScheduledCallType>::create(this, &CallsController::onGetScheduledCalls,
                                         &CallsController::onGetScheduledCallsError, type);
    scheduledCallsRequests_[index] = sendRequest(request, callback);
}

// Requests the next page of one meeting list, under the same conditions as loadScheduledCalls().
void CallsController::loadMeetings(base::ScheduledMeetingType type)
{
    namespace mt = tl::calls::scheduled::meeting;
    const int index = int(type);
    if (isTemporaryContext() || meetingsStates_[index] != MoreAvailable ||
        !meetingsRequests_[index].isFinished())
        return;
    meetingsRetries_[index].stop();
    base::RVModel* model = context()->model();
    QSharedPointer<tl::core::RVLRequest> request;
    const tl::core::TLint limit(kPageLimit);
    switch (type) {
        case base::ScheduledMeetingType::Requests:
            request = QSharedPointer<mt::TLPGetScheduledMeetingsRequests>::create(
                dateTime(model->meetingsLatestStart(uint(index))), limit);
            break;
        case base::ScheduledMeetingType::Upcoming:
            request = QSharedPointer<mt::TLPGetUpcomingScheduledMeetings>::create(
                dateTime(model->meetingsLatestStart(uint(index))), limit);
            break;
        // Past meetings are paged backwards, so the offset is the earliest start known. The other
        // two lists grow forward from the latest one.
        case base::ScheduledMeetingType::Previous:
            request = QSharedPointer<mt::TLPGetPreviousScheduledMeetings>::create(
                dateTime(model->meetingsEarliestStart(uint(index))), limit);
            break;
    }
    auto callback = rpc::RpcResultCallbackWithParam<
        CallsController, mt::TLGetScheduledMeetingsResponse,
        base::ScheduledMeetingType>::create(this, &CallsController::onGetMeetings,
                                            &CallsController::onGetMeetingsError, type);
    meetingsRequests_[index] = sendRequest(request, callback);
}

// Requests a page of recent calls from the offset kept by the model. There is a single list, so
// the handlers need no type parameter.
void CallsController::loadRecentCalls()
{
    namespace rc = tl::calls::recent;
    if (isTemporaryContext())
        return;
    recentCallsRetry_.stop();
    auto request = QSharedPointer<rc::TLPGetRecentCalls>::create(
        tl::core::TLlong(quint64(context()->model()->recentCallsOffset())),
        tl::core::TLint(kRecentLimit));
    auto callback = rpc::RpcResultCallback<CallsController, rc::TLRecentCalls>::create(
        this, &CallsController::onGetRecentCalls, &CallsController::onGetRecentCallsError);
    recentCallsRequest_ = sendRequest(request, callback);
}

// Merges a page into the model and decides whether the list goes on. It does not ask for the next
// page itself: a partial page that brought something new leaves MoreAvailable in place, and the
// next loadScheduledCalls() continues from there.
void CallsController::onGetScheduledCalls(
    QSharedPointer<tl::calls::scheduled::TLGetScheduledCallsResponse> reply,
    base::ScheduledCallType type)
{
    const int index = int(type);
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!model || !reply)
        return;
    // Has to be read before the calls are added, since it is the mark against which progress is
    // measured.
    const qint64 before = model->scheduledCallsLatestStart(uint(index));
    model->addPeers(reply->mentionedUserEntities);
    model->addScheduledCalls(reply->calls, uint(index));
    // This reply type means the list is complete. Any other type is treated as a part with more to
    // follow.
    if (reply->asGetScheduledCallsResponse()) {
        // Checked before the progress test, so a final page without new calls is not reported as a
        // failure.
        scheduledCallsStates_[index] = AllLoaded;
    } else if (model->scheduledCallsLatestStart(uint(index)) <= before) {
        logLine(AppLog::Error, LogNormal, "onGetScheduledCalls(): no new calls");
        showError(AppTexts::tr("Failed to load scheduled calls."));
        scheduledCallsStates_[index] = LoadStopped;
    }
}

// A temporary error keeps the state at MoreAvailable, because the retry goes through
// loadScheduledCalls(), which refuses any other state. The user sees a message only for a lasting
// error, which stops the list until reset().
void CallsController::onGetScheduledCallsError(Error error, base::ScheduledCallType type)
{
    const int index = int(type);
    if (error.isTemporary()) {
        logLine(AppLog::Warn, LogNormal, "onGetScheduledCallsError:", QString::number(index),
                error.toString());
        startRetry(scheduledCallsRetries_[index], error);
        return;
    }
    logLine(AppLog::Error, LogNormal, "onGetScheduledCallsError:", QString::number(index),
            error.toString());
    showError(AppTexts::tr("Failed to load scheduled calls."));
    scheduledCallsStates_[index] = LoadStopped;
}

// The counterpart of onGetScheduledCalls() for the three meeting lists.
void CallsController::onGetMeetings(
    QSharedPointer<tl::calls::scheduled::meeting::TLGetScheduledMeetingsResponse> reply,
    base::ScheduledMeetingType type)
{
    const int index = int(type);
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!model || !reply)
        return;
    // Both ends are remembered because the lists grow in different directions: Previous moves the
    // earliest start, the others the latest. Only when neither end has moved did a partial page
    // bring no progress.
    const qint64 earliest = model->meetingsEarliestStart(uint(index));
    const qint64 latest = model->meetingsLatestStart(uint(index));
    model->addPeers(reply->mentionedUserEntities);
    model->addScheduledMeetings(reply->meetings, uint(index));
    if (reply->asGetScheduledMeetingsResponse()) {
        meetingsStates_[index] = AllLoaded;
    } else if (model->meetingsEarliestStart(uint(index)) == earliest &&
               model->meetingsLatestStart(uint(index)) == latest) {
        logLine(AppLog::Error, LogNormal, "onGetMeetings(): no new meetings");
        showError(AppTexts::tr("Failed to load meetings."));
        meetingsStates_[index] = LoadStopped;
    }
}

// Follows the same split as onGetScheduledCallsError(): a silent retry with the state untouched,
// or a message and LoadStopped.
void CallsController::onGetMeetingsError(Error error, base::ScheduledMeetingType type)
{
    const int index = int(type);
    if (error.isTemporary()) {
        logLine(AppLog::Warn, LogNormal, "onGetMeetingsError:", QString::number(index),
                error.toString());
        startRetry(meetingsRetries_[index], error);
        return;
    }
    logLine(AppLog::Error, LogNormal, "onGetMeetingsError:", QString::number(index),
            error.toString());
    showError(AppTexts::tr("Failed to load meetings."));
    meetingsStates_[index] = LoadStopped;
}

// Merges a page of recent calls. Progress is judged by call ids here, not by dates: a partial page
// made up only of calls already in the model stops the list.
void CallsController::onGetRecentCalls(QSharedPointer<tl::calls::recent::TLRecentCalls> reply)
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!model || !reply)
        return;
    model->addPeers(reply->mentionedUserEntities);
    // An empty page does not count as all known, so an empty partial reply leaves the state as it
    // is and shows no error.
    bool allKnown = !reply->calls.isEmpty();
    for (const auto& entry : reply->calls) {
        tl::calls::recent::TL_recentCall* call = entry ? entry->asRecentCall() : nullptr;
        if (!call)
            continue;
        // Known calls are skipped only up to the first new one. For a page of known A, new B and
        // known C, A is skipped, B clears the flag, and both B and C go to addRecentCall().
        if (allKnown) {
            if (model->recentCall(qint64(call->callId.value)))
                continue;
            allKnown = false;
        }
        model->addRecentCall(*call);
    }
    // A complete list is recognised first, so a last page that holds only known calls ends in
    // AllLoaded and not in an error.
    if (reply->asRecentCalls()) {
        recentCallsState_ = AllLoaded;
    } else if (allKnown) {
        logLine(AppLog::Error, LogNormal, "onGetRecentCalls(): no new calls");
        showError(AppTexts::tr("Failed to load recent calls."));
        recentCallsState_ = LoadStopped;
    }
}

// On a temporary error the timer calls loadRecentCalls() again, which takes the offset afresh from
// the model. A lasting error is shown to the user and ends in LoadStopped.
void CallsController::onGetRecentCallsError(Error error)
{
    if (error.isTemporary()) {
        logLine(AppLog::Warn, LogNormal, "onGetRecentCallsError:", error.toString());
        startRetry(recentCallsRetry_, error);
        return;
    }
    logLine(AppLog::Error, LogNormal, "onGetRecentCallsError:", error.toString());
    showError(AppTexts::tr("Failed to load recent calls."));
    recentCallsState_ = LoadStopped;
}

// Tells Context how to build this module's members, each under the key by which it is looked up
// later. The factory hands ownership over as a unique_ptr.
void registerContextMembers()
{
    base::Context::registerMemberFactory(CallsController::kMemberKey, [](base::Context* context) {
        return std::make_unique<CallsController>(context);
    });
    base::Context::registerMemberFactory(
        calendar::CalendarController::kMemberKey, [](base::Context* context) {
            return std::make_unique<calendar::CalendarController>(context);
        });
}

// Registers an empty factory under each key used above. A member added to registerContextMembers()
// needs its line here too, or its factory would stay registered.
void unregisterContextMembers()
{
    base::Context::registerMemberFactory(CallsController::kMemberKey, nullptr);
    base::Context::registerMemberFactory(calendar::CalendarController::kMemberKey, nullptr);
}

}  // namespace crv::calls
