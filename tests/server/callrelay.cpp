/*
 * Answers the call requests of test users and relays them as transient updates to the keys of the
 * other side. A request enters at CallRelayState::answer, which decodes it, copies its fields into
 * a CallRequest, applies a rule set for its method, and otherwise lets handle, offer or upgrade
 * change the call list and add pushes to the Response. The request is then recorded, and a call it
 * ended is reported to the end listener. CallRelay and its responders share one state; the public
 * setters and getters lock its mutex, while the handlers take no lock themselves. pushOffer and
 * startScheduledCall begin calls without a client request.
 */
#include "tests/server/callrelay.h"

#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/transientupdates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>

namespace testserver {

namespace {

namespace tc = tl::calls;
namespace up = tl::updates;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// The constructor installs responders for this list and the destructor clears the same ones. A
// request type that gets a branch below must be listed here too, or this relay never answers it.
const quint32 kMethods[] = {
    tc::TLPGetTurnConfig::kTypeId,
    tc::TLPSendOffer::kTypeId,
    tc::TLPSendAnswer::kTypeId,
    tc::TLPSendCandidate::kTypeId,
    tc::TLPSendDrop::kTypeId,
    tc::TLPDisableVideo::kTypeId,
    tc::TLPDisableScreenSharing::kTypeId,
    tc::TLPPing::kTypeId,
    tc::TLPUpdateConnectionState::kTypeId,
    tc::stats::TLPSetStatsAndRating::kTypeId,
    tc::TLPUpgradeCall::kTypeId,
};

QString text(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

// Gives 0 for a null peer and for every kind of peer other than a user, so 0 means "no user"
// wherever a peer id is compared.
qint32 userOfPeer(const QSharedPointer<tl::TLInputPeer>& peer)
{
    tl::TL_inputPeerUser* user = peer ? peer->asInputPeerUser() : nullptr;
    return user ? user->userId.value : 0;
}

// The connection address of a candidate, as the client sends it (a JSON
// object with the attribute line) or as a bare attribute line.
QString candidateAddress(const QString& candidate)
{
    QString line = candidate;
    // The JSON is searched as text and not parsed: from the key to the next colon, then to the
    // opening quote of the value, which ends at the next quote. A key without a quoted value after
    // it gives an empty line and so an empty address.
    const qsizetype key = candidate.indexOf(QLatin1String("\"sdpCandidateAttribute\""));
    if (key >= 0) {
        const qsizetype open =
            candidate.indexOf(QLatin1Char('"'), candidate.indexOf(QLatin1Char(':'), key));
        const qsizetype close = candidate.indexOf(QLatin1Char('"'), open + 1);
        line = open >= 0 && close > open ? candidate.mid(open + 1, close - open - 1) : QString();
    }
    if (line.startsWith(QLatin1String("a=")))
        line = line.mid(2);
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() > 4 ? fields[4] : QString();
}

}  // namespace

// Held by shared pointer because both CallRelay and the responders it installs work on it. The two
// service pointers are not owned, so those services must stay alive as long as requests are
// answered.
struct CallRelayState {
    Response answer(const ClientItem& item);
    Response handle(const tl::core::RVLRequest& request, CallRequest& record);
    Response offer(const tc::TLPSendOffer& request, CallRequest& record);
    Response upgrade(RelayedCall& call, CallRequest& record);
    // The known call `record` names, with its sender and peer as its two sides.
    RelayedCall* callOf(const CallRequest& record);
    // The started scheduled call that a booker's offer `record` opens, with
    // `token`; null when there is none still to open.
    RelayedCall* scheduledCallOf(const CallRequest& record, const QString& token);
    // The answered, running call between the sender and the peer of
    // `record` that the sending key takes part in; null when there is none.
    RelayedCall* runningCallOf(const CallRequest& record);
    // The keys that hear of `call` on `userId`'s side: the one that offered
    // or answered it, else every signed-in key of that user's account.
    QList<quint64> keysOf(const RelayedCall* call, qint32 organizationId, qint32 userId) const;
    // The update to the newest session of each key.
    bool pushTo(const QList<quint64>& keys, qint32 organizationId,
                const QSharedPointer<up::TLTransientUpdate>& update, Response& response);
    bool takeRule(quint32 methodId, RequestRule* rule);

    QMutex mutex;
    SignInService* accounts = nullptr;
    UpdateService* updates = nullptr;
    // Started once by the constructor; the msecs of every record count from there and can be
    // compared with each other.
    QElapsedTimer clock;
    qint64 nextCallId = 1;
    QList<RelayTurn> turns;
    bool relayOnly = false;
    // Keyed by method id, so a method has one rule at most.
    QHash<quint32, RequestRule> rules;
    QList<CallRequest> requests;
    // Calls stay here after they end, marked as dropped. The lookups return pointers into this
    // list, which an append may invalidate, so no such pointer may be kept across one.
    QList<RelayedCall> calls;
    QList<CallRating> ratings;
    qint32 nextChatId = 1;
    std::function<void(const CallUpgrade&)> upgradeListener;
    // This listener and the end listener get the Response by reference, so what they change in it
    // goes out with the answer to the request being handled.
    std::function<void(const RelayedCall&, qint32, Response&)> answerListener;
    std::function<void(const EndedCall&, Response&)> endListener;
    // Called with the organisation, the sender and the peer, in that order; true refuses a new
    // call.
    std::function<bool(qint32, qint32, qint32)> blockedCheck;
    // Called with the organisation and a user id; true lets an offer go to a user who has no
    // account with the sign-in service.
    std::function<bool(qint32, qint32)> userCheck;
    // The call the request being handled ended; its id 0 when none.
    RelayedCall ended;
    // Tells the end listener of the call ended by `record`.
    void tellEnded(const CallRequest& record, Response& response);
};

// What a request says, into its record.
static void readRecord(const tl::core::RVLRequest& request, CallRequest& record)
{
    // Each branch fills just the fields its request has, and the shared ones change meaning with
    // the method: flag is audio-only for offers and answers, "disabled" for video and screen
    // sharing, and "connected" for the connection state. detail is a type id, of the offer's
    // context or of the drop reason, and 0 when that is absent.
    if (const auto* turn = dynamic_cast<const tc::TLPGetTurnConfig*>(&request)) {
        record.peerUserId = userOfPeer(turn->peer);
    } else if (const auto* offer = dynamic_cast<const tc::TLPSendOffer*>(&request)) {
        record.peerUserId = userOfPeer(offer->peer);
        const tc::TL_offer* fields = offer->offer ? offer->offer->asOffer() : nullptr;
        record.flag = fields && fields->audioOnly.value;
        record.text = fields ? text(fields->payload_) : QString();
        record.detail = offer->context ? offer->context->typeId() : 0;
    } else if (const auto* answer = dynamic_cast<const tc::TLPSendAnswer*>(&request)) {
        record.peerUserId = userOfPeer(answer->peer);
        record.callId = qint64(answer->callId.value);
        const tc::TL_answer* fields = answer->answer ? answer->answer->asAnswer() : nullptr;
        record.flag = fields && fields->audioOnly.value;
        record.text = fields ? text(fields->payload_) : QString();
    } else if (const auto* candidate = dynamic_cast<const tc::TLPSendCandidate*>(&request)) {
        record.peerUserId = userOfPeer(candidate->peer);
        record.callId = qint64(candidate->callId.value);
        record.text = text(candidate->candidate);
    } else if (const auto* drop = dynamic_cast<const tc::TLPSendDrop*>(&request)) {
        record.peerUserId = userOfPeer(drop->peer);
        record.callId = qint64(drop->callId.value);
        record.detail = drop->reason ? drop->reason->typeId() : 0;
    } else if (const auto* video = dynamic_cast<const tc::TLPDisableVideo*>(&request)) {
        record.peerUserId = userOfPeer(video->peer);
        record.callId = qint64(video->callId.value);
        record.flag = video->disabled.value;
    } else if (const auto* screen = dynamic_cast<const tc::TLPDisableScreenSharing*>(&request)) {
        record.peerUserId = userOfPeer(screen->peer);
        record.callId = qint64(screen->callId.value);
        record.flag = screen->disabled.value;
    } else if (const auto* ping = dynamic_cast<const tc::TLPPing*>(&request)) {
        record.peerUserId = userOfPeer(ping->peer);
        record.callId = qint64(ping->callId.value);
    } else if (const auto* state = dynamic_cast<const tc::TLPUpdateConnectionState*>(&request)) {
        record.peerUserId = userOfPeer(state->peer);
        record.callId = qint64(state->callId.value);
        record.flag = state->connected.value;
    } else if (const auto* rating =
                   dynamic_cast<const tc::stats::TLPSetStatsAndRating*>(&request)) {
        record.peerUserId = userOfPeer(rating->peer);
        record.callId = qint64(rating->callId.value);
        record.rating = rating->rating.value;
        record.text = text(rating->stats);
    } else if (const auto* upgrade = dynamic_cast<const tc::TLPUpgradeCall*>(&request)) {
        record.peerUserId = userOfPeer(upgrade->peer);
        record.callId = qint64(upgrade->callId.value);
        // Null entries and other kinds of input user are left out, so the recorded list can be
        // shorter than the one in the request.
        for (const QSharedPointer<tl::TLInputUser>& user : upgrade->users) {
            if (tl::TL_inputUser* other = user ? user->asInputUser() : nullptr)
                record.userIds.append(other->userId.value);
            else if (user && user->asInputUserSelf())
                record.userIds.append(-1);  // the sender, known later
        }
    }
}

// Copies the rule out and uses up one of its turns. With times 2, the first request leaves 1 and
// the second reaches 0 and removes the rule, so the third is handled normally.
bool CallRelayState::takeRule(quint32 methodId, RequestRule* rule)
{
    auto found = rules.find(methodId);
    if (found == rules.end())
        return false;
    *rule = found.value();
    // The check for a positive count comes first, so a rule with times 0 or less is never counted
    // down and holds until it is replaced or cleared. The copy above must precede the erase, which
    // ends the life of the entry.
    if (found->times > 0 && --found->times == 0)
        rules.erase(found);
    return true;
}

RelayedCall* CallRelayState::callOf(const CallRequest& record)
{
    // The newest first: a test may give a later call an id used before.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        RelayedCall& call = *it;
        if (call.callId != record.callId || call.organizationId != record.organizationId)
            continue;
        // Either side may be the sender, so both directions are tried. Dropped calls match as
        // well, which is why a late request for an ended call still finds it.
        if ((call.callerUserId == record.userId && call.calleeUserId == record.peerUserId) ||
            (call.calleeUserId == record.userId && call.callerUserId == record.peerUserId))
            return &call;
    }
    return nullptr;
}

RelayedCall* CallRelayState::scheduledCallOf(const CallRequest& record, const QString& token)
{
    for (RelayedCall& call : calls) {
        // The empty-token test keeps ordinary calls out, since they have no token. A caller key of
        // 0 means the booker hasn't opened the call yet; once offer stores the key, a second offer
        // with the same token finds nothing.
        if (call.callId == record.callId && call.organizationId == record.organizationId &&
            !call.scheduledToken.isEmpty() && call.scheduledToken == token &&
            call.callerUserId == record.userId && call.calleeUserId == record.peerUserId &&
            call.callerKeyId == 0 && !call.dropped)
            return &call;
    }
    return nullptr;
}

RelayedCall* CallRelayState::runningCallOf(const CallRequest& record)
{
    for (RelayedCall& call : calls) {
        // A callee key of 0 means nobody has answered. A second offer while the first still rings
        // is therefore not a renegotiation and starts a call of its own.
        if (call.organizationId != record.organizationId || call.dropped || call.calleeKeyId == 0)
            continue;
        // The key has to match as well as the user: an offer from another key of the same user is
        // a new call, even while this one runs.
        if ((call.callerUserId == record.userId && call.calleeUserId == record.peerUserId &&
             call.callerKeyId == record.keyId) ||
            (call.calleeUserId == record.userId && call.callerUserId == record.peerUserId &&
             call.calleeKeyId == record.keyId))
            return &call;
    }
    return nullptr;
}

QList<quint64> CallRelayState::keysOf(const RelayedCall* call, qint32 organizationId,
                                      qint32 userId) const
{
    // A side's key is 0 until it takes part. If the callee has keys 11 and 12, both are returned
    // while the call rings, and only 11 once 11 has answered. A null call gives every key of the
    // user's account.
    if (call && userId == call->callerUserId && call->callerKeyId != 0)
        return {call->callerKeyId};
    if (call && userId == call->calleeUserId && call->calleeKeyId != 0)
        return {call->calleeKeyId};
    return accounts->keysOf(accounts->accountOfUser(organizationId, userId));
}

bool CallRelayState::pushTo(const QList<quint64>& keys, qint32 organizationId,
                            const QSharedPointer<up::TLTransientUpdate>& update, Response& response)
{
    // Nothing is sent here; the pushes travel in the response. The body is made anew for each key,
    // because nextTransient is asked with that key.
    for (const quint64 key : keys) {
        Response::Push push;
        push.body = updates->nextTransient(key, organizationId, update);
        push.keyId = key;
        response.pushes.append(push);
    }
    // True means there was a key to push to, not that anything has arrived.
    return !keys.isEmpty();
}

Response CallRelayState::answer(const ClientItem& item)
{
    CallRequest record;
    record.methodId = item.methodId;
    record.keyId = item.keyId;
    record.organizationId = item.inOrganization ? item.organizationId : 0;
    record.msecs = clock.elapsed();
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        // An undecodable request is still recorded, with its method and key but without user or
        // call. It returns before takeRule and so uses up no rule.
        requests.append(record);
        return errorResponse(tl::TL_errorInternalServerError());
    }
    readRecord(*request, record);
    const qint32 account =
        item.inOrganization ? accounts->accountOfToken(item.organizationId, item.organizationToken)
                            : 0;
    // Stays 0 outside an organisation or when the token belongs to no account; such a request is
    // refused further down as unauthorised.
    record.userId = account ? accounts->userOf(account, item.organizationId) : 0;
    // readRecord put -1 where the request named its own sender, whose id is known only now.
    std::replace(record.userIds.begin(), record.userIds.end(), -1, record.userId);

    RequestRule rule;
    // Taken before the sender is checked, so a request from an unknown user also uses up a turn of
    // the rule.
    const bool ruled = takeRule(item.methodId, &rule);
    Response response;
    // A rule for an error or for silence replaces the handling altogether: no call changes and
    // nothing is relayed, though the request is still recorded.
    if (ruled && rule.reply == Reply::Error) {
        response.error = true;
        response.body = rule.body;
    } else if (ruled && rule.reply != Reply::Answer) {
        response.silence = true;
    } else if (record.userId == 0) {
        response = errorResponse(tl::TL_errorUnauthorizedUser(TLint(item.organizationId)));
    } else {
        response = handle(*request, record);
        record.relayed = !response.pushes.isEmpty();
        // An answering rule with a body replaces just the reply. The request has been handled by
        // now, so its pushes still go out and its call has changed, and even a refusal turns into
        // a success with this body.
        if (ruled && !rule.body.isEmpty()) {
            response.error = false;
            response.body = rule.body;
        }
    }
    if (ruled)
        response.delayMs = rule.delayMs;
    // Recorded after handling, because offer fills in the call id, and before tellEnded, which
    // searches these records for the times of the call.
    requests.append(record);
    tellEnded(record, response);
    return response;
}

void CallRelayState::tellEnded(const CallRequest& record, Response& response)
{
    // The ended call is taken out and reset before anything else, so the next request can't report
    // it again, even when no listener is set.
    const RelayedCall call = ended;
    ended = RelayedCall();
    if (call.callId == 0 || !endListener)
        return;
    EndedCall out;
    out.call = call;
    // The drop branch copies the call before marking it, so the mark is set here for both ways of
    // ending.
    out.call.dropped = true;
    out.endedMsecs = record.msecs;
    out.endedBy = record.userId;
    // Only a drop request carries a reason; for an upgrade the field keeps its default.
    if (record.methodId == tc::TLPSendDrop::kTypeId)
        out.endReason = record.detail;
    // Records run from oldest to newest and a time already found is kept, so the first offer and
    // the first answer count. Offers at 100 and 900 ms with an answer at 300 ms give 100 and 300;
    // the later offer within the running call changes nothing.
    for (const CallRequest& r : std::as_const(requests)) {
        if (r.callId != call.callId || r.organizationId != call.organizationId)
            continue;
        if (r.methodId == tc::TLPSendOffer::kTypeId && out.offeredMsecs < 0)
            out.offeredMsecs = r.msecs;
        else if (r.methodId == tc::TLPSendAnswer::kTypeId && out.answeredMsecs < 0)
            out.answeredMsecs = r.msecs;
    }
    endListener(out, response);
}

// Settles which call the offer belongs to (a scheduled one, a running one or a new one), stores
// its id in the record and pushes the offer to the peer. The local copy of the call must be
// complete before keysOf uses it to choose the keys.
Response CallRelayState::offer(const tc::TLPSendOffer& request, CallRequest& record)
{
    // A user of the organisation without an account here is called all the
    // same: nobody rings, and the caller's own time-out ends the call.
    const bool known = accounts->accountOfUser(record.organizationId, record.peerUserId) != 0 ||
                       (userCheck && userCheck(record.organizationId, record.peerUserId));
    if (!request.offer || !known)
        return errorResponse(tl::TL_errorForbiddenPeerIdInvalid());
    const tc::TL_offerContextScheduledCall* scheduled =
        request.context ? request.context->asOfferContextScheduledCall() : nullptr;
    RelayedCall call;
    // A started scheduled call rings every key of both sides: the booker's
    // offer takes it on that key.
    bool takenByBooker = false;
    if (scheduled) {
        // A scheduled call keeps the id it was started under; only its
        // booker opens it, once.
        record.callId = qint64(scheduled->callId.value);
        RelayedCall* started = scheduledCallOf(record, text(scheduled->token));
        if (!started)
            return errorResponse(tl::TL_errorBadRequestWrongState());
        // Storing the key marks the call as opened, and it must happen before the copy below,
        // which the key lookup and the answer listener work from.
        started->callerKeyId = record.keyId;
        started->audioOnly = record.flag;
        call = *started;
        takenByBooker = true;
    } else if (RelayedCall* running = runningCallOf(record)) {
        // A new offer within a running call (an ICE restart) renegotiates
        // that call: same id, to the other side's key only, nobody rings.
        record.callId = running->callId;
        call = *running;
    } else {
        // Asked for new calls only; a scheduled call or a renewed offer in a running one goes
        // through without it.
        if (blockedCheck && blockedCheck(record.organizationId, record.userId, record.peerUserId))
            return errorResponse(tl::TL_errorForbiddenUserBlocked());
        // The id is taken after all refusals, so a refused offer leaves no gap in the numbering.
        record.callId = nextCallId++;
        call = RelayedCall{record.callId, record.organizationId, record.userId, record.peerUserId,
                           record.flag};
        call.callerKeyId = record.keyId;
        calls.append(call);
    }
    Response response = resultResponse(tc::TL_sendOfferResponse(TLlong(quint64(record.callId))));
    // Every key of the callee rings; in a running call only the other side's key hears of it.
    pushTo(keysOf(&call, record.organizationId, record.peerUserId), record.organizationId,
           QSharedPointer<up::TL_transientUpdateOffer>::create(
               TLint(record.organizationId), QSharedPointer<tl::TL_peerUser>::create(record.userId),
               QSharedPointer<tc::TL_callParticipantUser>::create(record.userId),
               TLlong(quint64(record.callId)), TLint(qint32(QDateTime::currentSecsSinceEpoch())),
               request.offer),
           response);
    // The booker counts as the one who took the call, so the listener gets the caller's id here,
    // where handle passes the callee's.
    if (takenByBooker && answerListener)
        answerListener(call, record.userId, response);
    return response;
}

Response CallRelayState::handle(const tl::core::RVLRequest& request, CallRequest& record)
{
    // Asking for the turn servers names no call, so it is answered before the call is looked up.
    // Offers are too, since theirs may not exist yet.
    if (record.methodId == tc::TLPGetTurnConfig::kTypeId) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tc::TLTurnConfig>> list;
        for (const RelayTurn& server : std::as_const(turns))
            list.append(QSharedPointer<tc::TL_turnConfig>::create(
                TLstring(server.url), TLstring(server.username), TLstring(server.credential)));
        return resultResponse(tc::TL_turnConfigs(TLBool(relayOnly), list));
    }
    if (const auto* offered = dynamic_cast<const tc::TLPSendOffer*>(&request))
        return offer(*offered, record);

    RelayedCall* call = callOf(record);
    if (!call)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    // Once answered, the callee's other keys have no part in the call.
    const bool fromCallee = record.userId == call->calleeUserId;
    // If the callee has keys 11 and 12 and 11 answered, anything 12 sends for this call is refused
    // as a wrong state.
    if (fromCallee && call->calleeKeyId != 0 && record.keyId != call->calleeKeyId)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    QList<quint64> to = keysOf(call, record.organizationId, record.peerUserId);
    bool answeredHere = false;
    if (record.methodId == tc::TLPUpgradeCall::kTypeId)
        return upgrade(*call, record);
    const TLint org(record.organizationId);
    const TLlong id(quint64(record.callId));
    const auto participant = QSharedPointer<tc::TL_callParticipantUser>::create(record.userId);
    const TLint now(qint32(QDateTime::currentSecsSinceEpoch()));
    // Stays null for requests the other side isn't told of, such as pings, connection states and
    // ratings; those are answered with void and push nothing.
    QSharedPointer<up::TLTransientUpdate> update;
    if (const auto* answered = dynamic_cast<const tc::TLPSendAnswer*>(&request)) {
        // The first answer from the callee ties the call to that key and is the only one told to
        // the listener. Later answers, and those the caller gives to a renewed offer, are relayed
        // without changing who holds the call.
        if (fromCallee && call->calleeKeyId == 0 && !call->dropped) {
            call->calleeKeyId = record.keyId;
            answeredHere = true;
        }
        update = QSharedPointer<up::TL_transientUpdateAnswer>::create(org, participant, id,
                                                                      answered->answer);
    } else if (const auto* candidate = dynamic_cast<const tc::TLPSendCandidate*>(&request)) {
        if (candidateAddress(record.text).startsWith(QLatin1String("127.")))
            update = QSharedPointer<up::TL_transientUpdateCandidate>::create(org, participant, id,
                                                                             candidate->candidate);
    } else if (const auto* drop = dynamic_cast<const tc::TLPSendDrop*>(&request)) {
        // Declined on one key: the callee's other keys stop ringing too.
        if (fromCallee && call->calleeKeyId == 0) {
            // While the call is unanswered this gives every key of the callee. Declining on 12 out
            // of 11, 12 and 13 tells the caller's side as well as 11 and 13; the sending key is
            // left out.
            for (const quint64 key : keysOf(call, record.organizationId, record.userId)) {
                if (key != record.keyId)
                    to.append(key);
            }
        }
        // Only the first drop counts as the end. A second one is still relayed, but the end
        // listener doesn't hear of the call again.
        if (!call->dropped)
            ended = *call;
        call->dropped = true;
        update = QSharedPointer<up::TL_transientUpdateDrop>::create(org, participant, id, now,
                                                                    drop->reason);
    } else if (record.methodId == tc::TLPDisableVideo::kTypeId) {
        update = QSharedPointer<up::TL_transientUpdateVideoDisabled>::create(org, id,
                                                                             TLBool(record.flag));
    } else if (record.methodId == tc::TLPDisableScreenSharing::kTypeId) {
        update = QSharedPointer<up::TL_transientUpdateScreenSharingDisabled>::create(
            org, id, TLBool(record.flag));
    } else if (record.methodId == tc::stats::TLPSetStatsAndRating::kTypeId) {
        ratings.append(
            {record.organizationId, record.userId, record.callId, record.rating, record.text});
    }
    Response response = resultResponse(tl::RVL_void());
    if (update)
        pushTo(to, record.organizationId, update, response);
    // Called once the pushes are in the response, so whatever the listener adds comes after the
    // relayed answer.
    if (answeredHere && answerListener)
        answerListener(*call, call->calleeUserId, response);
    return response;
}

// Ends the call in favour of a chat: takes the next chat id, answers with it, and sends both sides
// a drop whose reason carries the same id. A call that has already ended is refused before an id
// is used.
Response CallRelayState::upgrade(RelayedCall& call, CallRequest& record)
{
    if (call.dropped)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    call.dropped = true;
    // Leaves the call for tellEnded, which reports it after the request has been recorded.
    ended = call;
    const qint32 chatId = nextChatId++;
    Response response = resultResponse(tc::TL_upgradeCallResponse(TLint(chatId)));
    // Both sides hear of the drop, the asking one too.
    const auto drop = QSharedPointer<up::TL_transientUpdateDrop>::create(
        TLint(record.organizationId),
        QSharedPointer<tc::TL_callParticipantUser>::create(record.userId),
        TLlong(quint64(record.callId)), TLint(qint32(QDateTime::currentSecsSinceEpoch())),
        QSharedPointer<tc::TL_dropReasonCallUpgraded>::create(TLint(chatId)));
    const QList<quint64> peerKeys = keysOf(&call, record.organizationId, record.peerUserId);
    pushTo(peerKeys, record.organizationId, drop, response);
    pushTo(keysOf(&call, record.organizationId, record.userId), record.organizationId, drop,
           response);
    if (upgradeListener) {
        CallUpgrade upgrade;
        upgrade.organizationId = record.organizationId;
        upgrade.callId = record.callId;
        upgrade.chatId = chatId;
        upgrade.userId = record.userId;
        upgrade.peerUserId = record.peerUserId;
        upgrade.keyId = record.keyId;
        // The key that answered or offered, or the first of the peer's keys when that side has
        // none fixed; value(0) gives 0 when the peer has no keys.
        upgrade.peerKeyId = peerKeys.value(0);
        upgrade.userIds = record.userIds;
        upgradeListener(upgrade);
    }
    return response;
}

CallRelay::CallRelay(SessionServer& sessions, SignInService& accounts, UpdateService& updates)
    : sessions_(sessions), state_(std::make_shared<CallRelayState>())
{
    state_->accounts = &accounts;
    state_->updates = &updates;
    // The clock and both pointers must be set before the responders are installed, since answer
    // uses them from the first request on.
    state_->clock.start();
    setStateResponders(sessions_, kMethods, state_);
}

CallRelay::~CallRelay()
{
    // Empty responders detach this relay from the session server, which must therefore still exist
    // at this point.
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
}

// After setNextCallId(5) the next new calls get 5 and 6. Reusing an id is allowed; callOf then
// finds the latest call with it.
void CallRelay::setNextCallId(qint64 callId)
{
    QMutexLocker lock(&state_->mutex);
    state_->nextCallId = callId;
}

void CallRelay::setTurnServers(const QList<RelayTurn>& turns, bool relayOnly)
{
    QMutexLocker lock(&state_->mutex);
    state_->turns = turns;
    state_->relayOnly = relayOnly;
}

void CallRelay::setNextUpgradeChatId(qint32 chatId)
{
    QMutexLocker lock(&state_->mutex);
    state_->nextChatId = chatId;
}

// As with the other listeners and checks, an empty function switches it off, because each is
// tested before it is called.
void CallRelay::setUpgradeListener(std::function<void(const CallUpgrade&)> listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->upgradeListener = std::move(listener);
}

void CallRelay::setAnswerListener(
    std::function<void(const RelayedCall&, qint32 takenBy, Response&)> listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->answerListener = std::move(listener);
}

void CallRelay::setBlockedCheck(std::function<bool(qint32, qint32, qint32)> check)
{
    QMutexLocker lock(&state_->mutex);
    state_->blockedCheck = std::move(check);
}

void CallRelay::setUserCheck(std::function<bool(qint32, qint32)> check)
{
    QMutexLocker lock(&state_->mutex);
    state_->userCheck = std::move(check);
}

void CallRelay::setEndListener(std::function<void(const EndedCall&, Response&)> listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->endListener = std::move(listener);
}

// Replaces an earlier rule for the method together with whatever was left of its count.
void CallRelay::setRule(quint32 methodId, const RequestRule& rule)
{
    QMutexLocker lock(&state_->mutex);
    state_->rules.insert(methodId, rule);
}

void CallRelay::clearRules()
{
    QMutexLocker lock(&state_->mutex);
    state_->rules.clear();
}

// Rings a user without any client having sent an offer. Gives 0, with no call made, when either
// account has no user in the organisation or the called one has no signed-in key. The blocked
// check isn't asked, and no request is recorded.
qint64 CallRelay::pushOffer(qint32 fromAccount, qint32 toAccount, qint32 organizationId,
                            const QString& payload, bool audioOnly)
{
    // Serves only to carry the pushes out of the locked block, to be sent once the lock is gone.
    Response response;
    qint64 callId = 0;
    {
        QMutexLocker lock(&state_->mutex);
        const qint32 from = state_->accounts->userOf(fromAccount, organizationId);
        const qint32 to = state_->accounts->userOf(toAccount, organizationId);
        if (from == 0 || to == 0)
            return 0;
        // Only read here and advanced after pushTo has found a key, so a failed call uses up no
        // id.
        callId = state_->nextCallId;
        const auto update = QSharedPointer<up::TL_transientUpdateOffer>::create(
            TLint(organizationId), QSharedPointer<tl::TL_peerUser>::create(from),
            QSharedPointer<tc::TL_callParticipantUser>::create(from), TLlong(quint64(callId)),
            TLint(qint32(QDateTime::currentSecsSinceEpoch())),
            QSharedPointer<tc::TL_offer>::create(
                TLBool(audioOnly), TLstring(payload),
                QSharedPointer<tc::TL_turnConfigs>::create(
                    TLBool(false),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tc::TLTurnConfig>>())));
        if (!state_->pushTo(state_->keysOf(nullptr, organizationId, to), organizationId, update,
                            response))
            return 0;
        ++state_->nextCallId;
        // The caller's key stays 0 because no client made the offer, so answers and drops go to
        // every key of the calling user.
        state_->calls.append({callId, organizationId, from, to, audioOnly});
    }
    // Outside the relay's lock: the session server's lock comes first.
    for (const Response::Push& push : std::as_const(response.pushes))
        sessions_.pushTo(push.keyId, push.body);
    return callId;
}

// Only enters the call and sends nothing. It waits until the booker offers with this id and token;
// with an empty token no offer could ever open it, as scheduledCallOf skips those.
qint64 CallRelay::startScheduledCall(qint32 organizationId, qint32 bookerUserId,
                                     qint32 inviteeUserId, bool audioOnly, const QString& token)
{
    QMutexLocker lock(&state_->mutex);
    RelayedCall call{state_->nextCallId++, organizationId, bookerUserId, inviteeUserId, audioOnly};
    call.scheduledToken = token;
    state_->calls.append(call);
    return call.callId;
}

QList<CallRequest> CallRelay::requests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

QList<CallRequest> CallRelay::requests(quint32 methodId) const
{
    QMutexLocker lock(&state_->mutex);
    return withMethod(state_->requests, methodId);
}

// Includes calls that have ended, marked as dropped, and scheduled ones not yet opened.
QList<RelayedCall> CallRelay::calls() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->calls;
}

QList<CallRating> CallRelay::ratings() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->ratings;
}

// Calls, rules and the id counters stay. A call still running loses its recorded offer and answer
// times, since tellEnded looks them up in the requests removed here.
void CallRelay::clearRecords()
{
    QMutexLocker lock(&state_->mutex);
    state_->requests.clear();
    state_->ratings.clear();
}

}  // namespace testserver
