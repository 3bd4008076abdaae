// Scheduled calls, meetings and recent calls following the server: call and
// meeting requests as notifications the user answers, their acceptance,
// start, expiry and cancellation, a call answered on another device, chat
// call tokens, the start of a scheduled call and meeting participants.

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/callsignalling.h"
#include "base/callwatcher.h"
#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/tltext.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/runtimeconfig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace crv::base {

namespace up = tl::updates;
namespace sc = tl::calls::scheduled;
namespace mt = tl::calls::scheduled::meeting;
using updateslog::kTransient;
using updateslog::kUser;

namespace {

// The texts belong to the updates handler's translation context.
struct HandlerTexts {
    // The macro gives this struct a static tr() that looks texts up under the name
    // UserUpdatesHandler. The free functions below need it, having no class of their own; another
    // name here would leave their texts without a translation.
    Q_DECLARE_TR_FUNCTIONS(UserUpdatesHandler)
};

// Writes under the user category, so the transient handlers at the end of the file call
// updateslog::write with their own category instead.
void miss(qint32 organizationId, const char* text)
{
    updateslog::write(kUser, AppLog::Error, LogNormal, organizationId, text);
}

// For skips that are no error, such as a token update that came too late; they are written at the
// extended log level.
void verbose(qint32 organizationId, const char* text)
{
    updateslog::write(kUser, AppLog::Info, LogExtended, organizationId, text);
}

// Takes seconds, not milliseconds, and shows them in the time zone of this computer: 0 reads
// "00:00 01.01.1970" where local time is UTC.
QString startText(qint64 startAt)
{
    return QDateTime::fromSecsSinceEpoch(startAt).toLocalTime().toString(
        QStringLiteral("hh:mm dd.MM.yyyy"));
}

// A request the user answers with Accept or Reject; the popup stays until
// then.
DesktopNotification requestNotice(const QString& text, const QString& title, qint64 startAt,
                                  RVPeerData* peer)
{
    DesktopNotification record;
    record.text = text;
    record.title = title;
    record.subtitle = startText(startAt);
    record.acceptLabel = HandlerTexts::tr("Accept");
    record.rejectLabel = HandlerTexts::tr("Reject");
    record.peer = peer;
    record.persistent = true;
    return record;
}

// A notice that hides itself, with no answer expected.
void cancelledNotice(const QString& text, const QString& title, RVPeerData* peer)
{
    DesktopNotifier::instance()->notify(text, title, QString(), QString(), QString(), peer, false,
                                        false, {});
}

// Null both for an absent record and for another variant of the type, so callers need one check.
// The pointer belongs to the update's shared pointer and must not be kept after the handler
// returns.
const sc::TL_scheduledCall* callRecord(const QSharedPointer<sc::TLScheduledCall>& call)
{
    return call ? call->asScheduledCall() : nullptr;
}

const mt::TL_scheduledMeeting* meetingRecord(const QSharedPointer<mt::TLScheduledMeeting>& meeting)
{
    return meeting ? meeting->asScheduledMeeting() : nullptr;
}

// Accepts a null model, so handlers may pass model() unchecked. An event that is not a call also
// gives null.
ScheduledCall* findCall(const RVModel* model, const ScheduledCallKey& key)
{
    ScheduledEvent* event = model ? model->scheduledCall(key) : nullptr;
    return event ? event->toScheduledCall() : nullptr;
}

// A call is identified by its peer together with its id, so the id alone is not enough for a
// lookup.
ScheduledCall* findCall(const RVModel* model, const QSharedPointer<tl::TLPeer>& peer,
                        quint64 callId)
{
    return findCall(model, ScheduledCallKey{toPeerId(peer), callId});
}

// Meetings, unlike calls, are found by id alone; a null model gives null here too.
meetings::ScheduledMeeting* findMeeting(const RVModel* model, quint64 id)
{
    ScheduledEvent* event = model ? model->scheduledMeeting(id) : nullptr;
    return event ? event->toScheduledMeeting() : nullptr;
}

// The request of the call named by the record is answered.
void answerCallRequest(const RVModel* model, qint32 organizationId,
                       const QSharedPointer<sc::TLScheduledCall>& scheduledCall,
                       const char* missText)
{
    // A missing record and a call the model does not list end in the same log line.
    const sc::TL_scheduledCall* record = callRecord(scheduledCall);
    ScheduledCall* call =
        record ? findCall(model, record->peer, quint64(record->id.value)) : nullptr;
    if (!call) {
        miss(organizationId, missText);
        return;
    }
    // Only the request mark goes; the call stays open until closeCall or a cancellation closes it.
    call->setRequest(false);
}

// The call is over: started or expired.
void closeCall(const RVModel* model, qint32 organizationId, const QSharedPointer<tl::TLPeer>& peer,
               const tl::core::TLlong& callId, const char* missText)
{
    ScheduledCall* call = findCall(model, peer, quint64(callId.value));
    if (!call) {
        miss(organizationId, missText);
        return;
    }
    call->setClosed(true);
}

// The popup may answer long after the update: the call is looked up again
// by its key in the Context's model, and a Context or call gone by then
// gets nothing.
DesktopNotification::ResultFn callAnswer(Context* context, const ScheduledCallKey& key)
{
    // The closure holds a key and a QPointer, never the call itself. QPointer turns null when the
    // Context is destroyed, findCall then gets a null model and returns null, and the one check
    // below covers both cases.
    return [owner = QPointer<Context>(context), key](int result) {
        ScheduledCall* call = findCall(owner ? owner->model() : nullptr, key);
        if (!call)
            return;
        switch (result) {
            // A click only opens the request, which still waits for an answer.
            case PopupClicked:
                UiFacade::instance()->showScheduledCallRequest(call);
                break;
            // The acceptance is sent first, then the same window opens on the accepted call.
            case PopupAccepted:
                calls::CallSignalling::instance()->acceptScheduledCall(owner, call);
                UiFacade::instance()->showScheduledCallRequest(call);
                break;
            case PopupRejected:
                calls::CallSignalling::instance()->declineScheduledCall(owner, call);
                break;
            // Other results send nothing and leave the request unanswered.
            default:
                break;
        }
    };
}

// Works as callAnswer does, with the meeting id as the whole key: the meeting is looked up when
// the popup answers, not when it is shown.
DesktopNotification::ResultFn meetingAnswer(Context* context, quint64 meetingId)
{
    return [owner = QPointer<Context>(context), meetingId](int result) {
        meetings::ScheduledMeeting* meeting =
            findMeeting(owner ? owner->model() : nullptr, meetingId);
        if (!meeting)
            return;
        switch (result) {
            case PopupClicked:
                UiFacade::instance()->showScheduledMeetingRequest(meeting);
                break;
            // Accepting sends the answer without opening a window, which differs from the call
            // popup.
            case PopupAccepted:
                // A meeting closed or answered meanwhile is not accepted.
                if (meeting->isOpenRequest())
                    calls::CallSignalling::instance()->acceptScheduledMeeting(owner, meeting);
                break;
            case PopupRejected:
                calls::CallSignalling::instance()->declineScheduledMeeting(owner, meeting);
                break;
            default:
                break;
        }
    };
}

// Adds a participant the meeting does not list, or replaces a listed one.
void applyParticipant(const RVModel* model, const tl::core::TLlong& meetingId,
                      const QSharedPointer<mt::TLScheduledMeetingParticipant>& entry, bool changed)
{
    // The update may name a meeting this client does not list; it is then dropped without a log
    // line, as is an entry without a usable record.
    meetings::ScheduledMeeting* meeting = findMeeting(model, quint64(meetingId.value));
    const mt::TL_scheduledMeetingParticipant* record =
        entry ? entry->asScheduledMeetingParticipant() : nullptr;
    if (!meeting || !record)
        return;
    // Role and invitation status are translated from protocol values here, so the meeting sees
    // only the model's own types.
    const meetings::MeetingParticipant participant(
        meeting, qint64(record->userId.value), RVConversationPeer::roleFromTL(record->role),
        meetings::MeetingParticipant::invitationStatusFromTL(record->invitationStatus));
    // The flag comes from the kind of update, not from a look at the participant list.
    if (changed)
        meeting->updateParticipant(participant);
    else
        meeting->addParticipant(participant);
}

}  // namespace

// Lists the call first and then, if somebody else scheduled it, shows a popup whose answer goes
// through callAnswer. The listing has to come first, because the popup finds the call again by its
// key in the model.
void UserUpdatesHandler::handler(const up::TL_userUpdateRequestScheduledCall* update) const
{
    RVModel* m = model();
    const sc::TL_scheduledCall* record = callRecord(update->scheduledCall);
    if (!m || !record)
        return;
    // With a self id of 7, a call scheduled by 7 goes to list 1 and raises no popup, while one
    // scheduled by 8 goes to list 0 and asks the user.
    const bool own = qint64(record->scheduledBy.value) == m->selfUserId();
    // List 0 holds the requests the user has to answer.
    ScheduledEvent* event = m->addScheduledCall(*record, own ? 1 : 0);
    ScheduledCall* call = event ? event->toScheduledCall() : nullptr;
    // An own call is already listed at this point; only the question to the user is left out.
    if (own || !call)
        return;
    // The peer may have been unknown when the call was made.
    RVPeerData* peer = call->peer();
    const QString name = peer ? peer->name() : QStringLiteral("Unknown");
    DesktopNotifier::instance()->notify(
        requestNotice(call->copyTitle(), HandlerTexts::tr("Call request from %1").arg(name),
                      call->startAt(), peer),
        false, callAnswer(context(), call->key()), Context::scheduledCallNotificationId(call));
}

void UserUpdatesHandler::handler(const up::TL_userUpdateRequestScheduledMeeting* update) const
{
    RVModel* m = model();
    const mt::TL_scheduledMeeting* record = meetingRecord(update->scheduledMeeting);
    if (!m || !record)
        return;
    RVUser* user = m->user(qint64(record->scheduledBy.value));
    // A scheduler the model does not know counts as somebody else, so the popup still appears,
    // with "Unknown" as the name. The user's own meeting is recognised only through a known user
    // that is self.
    const bool request = !user || !user->isSelf();
    meetings::ScheduledMeeting* meeting = m->addScheduledMeeting(*record, request);
    if (!meeting)
        return;
    if (!request) {
        // An own meeting needs no answer, so the change is announced in place of a popup.
        meeting->notifyChanged();
        return;
    }
    const QString name = user ? user->name() : QStringLiteral("Unknown");
    // Meetings are not tied to a peer, so the popup carries none.
    DesktopNotifier::instance()->notify(
        requestNotice(meeting->copyTitle(), HandlerTexts::tr("Meeting request from %1").arg(name),
                      meeting->startAt(), nullptr),
        false, meetingAnswer(context(), meeting->id()),
        Context::scheduledMeetingNotificationId(meeting->id()));
}

// Looks the call up by the peer and id in the record and takes nothing else from it: other fields
// of the record do not reach the model here.
void UserUpdatesHandler::handler(const up::TL_userUpdateAcceptScheduledCallRequest* update) const
{
    answerCallRequest(model(), orgId(), update->scheduledCall,
                      "AcceptScheduledCallRequest: call not found");
}

// Has the same effect as an accepted request: the call no longer waits for an answer.
void UserUpdatesHandler::handler(const up::TL_userUpdateNotifyScheduledCall* update) const
{
    answerCallRequest(model(), orgId(), update->scheduledCall,
                      "NotifyScheduledCall: call not found");
}

// A started call is closed in the model just like an expired one; the two handlers differ only in
// their log text.
void UserUpdatesHandler::handler(const up::TL_userUpdateScheduledCallStarted* update) const
{
    closeCall(model(), orgId(), update->peer, update->scheduledCallId,
              "ScheduledCallStarted: call not found");
}

void UserUpdatesHandler::handler(const up::TL_userUpdateScheduledCallExpired* update) const
{
    closeCall(model(), orgId(), update->peer, update->scheduledCallId,
              "ScheduledCallExpired: call not found");
}

void UserUpdatesHandler::handler(const up::TL_userUpdateCancelScheduledCall* update) const
{
    RVModel* m = model();
    // A failed lookup is logged but does not end the handler, since the notice below needs only
    // the update's own title and peer.
    if (ScheduledCall* call = findCall(m, update->peer, quint64(update->scheduledCallId.value)))
        call->setClosed(true);
    else
        miss(orgId(), "CancelScheduledCall: call not found");
    // The user hears of it even when the call was never listed here.
    if (!m || qint64(update->cancelledBy.value) == m->selfUserId())
        return;
    const PeerId peerId = toPeerId(update->peer);
    cancelledNotice(fromTLstring(update->title), HandlerTexts::tr("Call has been cancelled"),
                    m->findPeer(peerId.type, peerId.id));
}

void UserUpdatesHandler::handler(const up::TL_userUpdateAcceptScheduledMeetingRequest* update) const
{
    RVModel* m = model();
    const mt::TL_scheduledMeeting* record = meetingRecord(update->scheduledMeeting);
    // Adds rather than looks up, so a meeting accepted elsewhere and not yet listed here is taken
    // in as well. The false files it as no request.
    meetings::ScheduledMeeting* meeting =
        m && record ? m->addScheduledMeeting(*record, false) : nullptr;
    if (!meeting) {
        miss(orgId(), "AcceptScheduledMeetingRequest: meeting not found");
        return;
    }
    // A meeting declined here comes back closed; accepting it again, as
    // joining by its link does, opens it before anyone hears of the change.
    meeting->setClosed(false);
    meeting->setRequest(false);
    meeting->setChatId(qint64(record->chatId.value));
    // Announced last, so that listeners read the meeting open, answered and with its chat id
    // already set.
    meeting->notifyChanged();
}

void UserUpdatesHandler::handler(const up::TL_userUpdateCancelScheduledMeeting* update) const
{
    RVModel* m = model();
    // As with calls, the closing and the notice are independent: a meeting not listed here is
    // logged and the handler goes on.
    if (meetings::ScheduledMeeting* meeting =
            findMeeting(m, quint64(update->scheduledMeetingId.value)))
        meeting->setClosed(true);
    else
        miss(orgId(), "CancelScheduledMeeting: meeting not found");
    RVUser* user = m ? m->user(qint64(update->userId.value)) : nullptr;
    // Here the canceller must be known to the model, because the self check goes through the user
    // object; without it no notice is shown.
    if (!user) {
        miss(orgId(), "CancelScheduledMeeting: user not found");
        return;
    }
    if (user->isSelf())
        return;
    cancelledNotice(fromTLstring(update->title), HandlerTexts::tr("Meeting has been cancelled"),
                    nullptr);
}

void UserUpdatesHandler::handler(
    const up::TL_userUpdateChangeScheduledMeetingInvitationToken* update) const
{
    meetings::ScheduledMeeting* meeting =
        findMeeting(model(), quint64(update->scheduledMeetingId.value));
    // The token is kept only on a listed meeting; an update for another one is logged and its
    // token dropped.
    if (!meeting) {
        miss(orgId(), "ChangeScheduledMeetingInvitationToken: meeting not found");
        return;
    }
    meeting->setInvitationToken(fromTLstring(update->invitationToken));
}

void UserUpdatesHandler::handler(const up::TL_userUpdateNotifyScheduledMeeting* update) const
{
    const mt::TL_scheduledMeeting* record = meetingRecord(update->scheduledMeeting);
    // Only looks the meeting up and never adds it, unlike the acceptance handler, and takes just
    // the id from the record.
    meetings::ScheduledMeeting* meeting =
        record ? findMeeting(model(), quint64(record->id.value)) : nullptr;
    if (!meeting) {
        miss(orgId(), "NotifyScheduledMeeting: meeting not found");
        return;
    }
    meeting->setRequest(false);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateScheduledMeetingStarted* update) const
{
    meetings::ScheduledMeeting* meeting =
        findMeeting(model(), quint64(update->scheduledMeetingId.value));
    if (!meeting) {
        miss(orgId(), "ScheduledMeetingStarted: meeting not found");
        return;
    }
    // Stored before hasChat() and chat() are asked, since both questions concern the chat this
    // update names.
    meeting->setChatId(qint64(update->chatId.value));
    // A meeting without a chat has no history to open, so this is a normal end and not logged.
    if (!meeting->hasChat())
        return;
    // Reaching the chat brings its history up on the screen; a chat id the model cannot resolve is
    // logged instead.
    if (RVChat* chat = meeting->chat())
        UiFacade::instance()->showPeerHistory(chat);
    else
        miss(orgId(), "ScheduledMeetingStarted: meeting chat not found");
}

void UserUpdatesHandler::handler(const up::TL_userUpdateCallAccepted* update) const
{
    calls::CallSignalling* signalling = calls::CallSignalling::instance();
    const calls::CallSignalling::CurrentCall current = signalling->currentCall();
    // Only a call of this organisation that still rings here, answered on
    // another device.
    if (current.state != CONNECTING || !current.incoming ||
        current.callId != qint64(update->callId.value) || current.organizationId != orgId())
        return;
    signalling->stopCall(0, PeerId(), 0, {});
}

void UserUpdatesHandler::handler(const up::TL_userUpdateNewRecentCall* update) const
{
    RVModel* m = model();
    const tl::calls::recent::TL_recentCall* record =
        update->recentCall ? update->recentCall->asRecentCall() : nullptr;
    // An absent record is skipped without a log line.
    if (m && record)
        m->addRecentCall(*record);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateCallToken* update) const
{
    RVModel* m = model();
    const tl::calls::conference::TL_conferencePeerChat* peer =
        update->peer ? update->peer->asConferencePeerChat() : nullptr;
    // Only chat peers carry a token here; another kind of peer ends in the same "chat not found"
    // line as an unknown chat.
    RVChat* chat = m && peer ? m->chat(peer->chatId.value) : nullptr;
    if (!chat) {
        verbose(orgId(), "CallToken: chat not found");
        return;
    }
    // Keeps a late update from putting an older token over a newer one.
    if (!chat->isOlderThan(update->version.value)) {
        verbose(orgId(), "CallToken: old version");
        return;
    }
    chat->setCallInvitationToken(fromTLstring(update->newToken));
    // Sent after the token is set, so that whoever reacts reads the new one.
    context()->peerUpdated(chat, RVPeerData::CallToken);
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateStartScheduledCall* update) const
{
    RVModel* m = model();
    const sc::TL_scheduledCall* record = callRecord(update->scheduledCall);
    ScheduledCall* call = nullptr;
    if (m && record) {
        // The lookup goes first so that a listed call is used as it stands. A call never seen here
        // is added from the record, which lets it start even if its request did not reach this
        // client.
        call = findCall(m, record->peer, quint64(record->id.value));
        if (!call) {
            ScheduledEvent* created = m->addScheduledCall(*record, 0);
            call = created ? created->toScheduledCall() : nullptr;
        }
    }
    if (!call) {
        updateslog::write(kTransient, AppLog::Error, LogNormal, orgId(),
                          "StartScheduledCall: call not found");
        return;
    }
    const qint64 date = update->date.value;
    // Compared by server time, so a wrong local clock does not matter. With a date of 1000 and a
    // timeout of 30 the call starts up to 1029; from 1030 on the update is only logged. This keeps
    // an update delivered late from ringing for a call that is long over.
    if (qint64(appClock()->serverTime()) < date + config::runtimeConfig().acceptTimeout) {
        calls::CallSignalling::instance()->startScheduledCall(call, fromTLstring(update->token),
                                                              qint64(update->callId.value),
                                                              update->audioOnly.value);
        return;
    }
    AppLog::instance()->msgv(kTransient, AppLog::Warn, true, LogNormal,
                             "old scheduled call start update, now:", appClock()->serverTime(),
                             ", update timestamp:", update->date.value);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateScheduledMeetingParticipantAdded* update) const
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "ScheduledMeetingParticipantAdded");
    // False adds the participant to the meeting's list.
    applyParticipant(model(), update->meetingId, update->participant, false);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateScheduledMeetingParticipantChanged* update) const
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "ScheduledMeetingParticipantChanged");
    // True replaces the entry of a participant already listed.
    applyParticipant(model(), update->meetingId, update->participant, true);
}

}  // namespace crv::base
