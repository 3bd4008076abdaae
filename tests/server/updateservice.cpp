/*
 * Plays the update side of a server for tests: it numbers updates in one log per organization and
 * one for the account, pushes them through the session server and answers state, difference and
 * send requests from the same logs. UpdateServiceState holds the data behind one mutex and builds
 * the bodies and push lists. UpdateService's methods lock it, and hand pushes to the session
 * server only after unlocking. An update gets its seq, is logged, and is then serialised from the
 * log, in that order. A request is answered and recorded first, and only then may a planted fault
 * change the answer.
 */
#include "tests/server/updateservice.h"

#include "tests/server/echomedia.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace testserver {

namespace up = tl::updates;
using tl::core::TLint;
using tl::core::TLptrVector;
using tl::core::TLTypeBoxed;

namespace {

constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kNoType = 0xffffffff;
// Both the constructor and the destructor walk this list, so a method added here is registered and
// released together. It also needs a branch in userAnswer or accountAnswer.
const quint32 kMethods[] = {
    up::TLPGetUserState::kTypeId,          up::TLPGetUserDifference::kTypeId,
    tl::messages::TLPSendMessage::kTypeId, up::TLPGetAccountState::kTypeId,
    up::TLPGetAccountDifference::kTypeId,
};

// The entities are kept beside the update so that a later difference or full container can bring
// them along again.
struct UserEntry {
    QSharedPointer<up::TLUserUpdate> update;
    QSharedPointer<tl::TLMentionedUserEntities> mentioned;
};

struct AccountEntry {
    QSharedPointer<up::TLAccountUpdate> update;
    QList<QSharedPointer<tl::organization::TLOrganization>> organizations;
};

// last is the seq of the newest update, and the next one gets last + 1. floor is the oldest seq a
// client may still ask a difference from: floor itself is served, anything lower is answered as
// missed, unless it is already at or past last.
struct Organization {
    QByteArray token;
    QList<QByteArray> otherTokens;
    qint32 last = 0;
    qint32 floor = 0;
    UserCounters counters;
    QMap<qint32, UserEntry> log;
    qint32 ownUserId = 1;
    PushPolicy echo;
    qint32 nextMessageId = 1;
};

// Appends without looking for duplicates: an entity mentioned by two updates of one container is
// listed twice. A null or differently typed source adds nothing.
void merge(tl::TL_mentionedUserEntities& into,
           const QSharedPointer<tl::TLMentionedUserEntities>& from)
{
    const tl::TL_mentionedUserEntities* m = from ? from->asMentionedUserEntities() : nullptr;
    if (!m)
        return;
    into.users.append(m->users);
    into.extUsers.append(m->extUsers);
    into.chats.append(m->chats);
    into.channels.append(m->channels);
    into.anonUsers.append(m->anonUsers);
    into.anonChats.append(m->anonChats);
}

// Turns the peer a request names into the peer a message carries. Null and kinds not handled here
// end up as bookmarks, so the result is never null.
QSharedPointer<tl::TLPeer> peerOf(const QSharedPointer<tl::TLInputPeer>& input)
{
    if (!input)
        return QSharedPointer<tl::TL_peerBookmarks>::create();
    if (auto* p = input->asInputPeerUser())
        return QSharedPointer<tl::TL_peerUser>::create(p->userId);
    if (auto* p = input->asInputPeerChat())
        return QSharedPointer<tl::TL_peerChat>::create(p->chatId);
    if (auto* p = input->asInputPeerChannel())
        return QSharedPointer<tl::TL_peerChannel>::create(p->channelId);
    if (auto* p = input->asInputPeerAnonymousChat())
        return QSharedPointer<tl::TL_peerAnonymousChat>::create(p->anonChatId);
    if (auto* p = input->asInputPeerEmail())
        return QSharedPointer<tl::TL_peerEmail>::create(p->userId);
    return QSharedPointer<tl::TL_peerBookmarks>::create();
}

QSharedPointer<tl::messages::TLRichText> textOf(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content)
{
    if (content) {
        if (auto* c = content->asInputMessageContentText())
            return c->text;
        if (auto* c = content->asInputMessageContentMedia())
            return c->text;
    }
    return QSharedPointer<tl::messages::TL_richText>::create();
}

}  // namespace

// The service and its responders work on this one object through a shared pointer. Every field is
// guarded by the mutex, which is not recursive: a callback run under it must not call back into
// the service.
struct UpdateServiceState {
    mutable QMutex mutex;
    QElapsedTimer clock;
    QMap<qint32, Organization> organizations;
    qint32 accountLast = 0;
    qint32 accountFloor = 0;
    qint32 accountUnread = 0;
    QMap<qint32, AccountEntry> accountLog;
    int sliceSize = 100;
    QHash<quint32, RequestFault> faults;
    QList<UpdateRequest> requests;
    QList<QByteArray> reordered;   // waiting for the next update that is pushed
    QHash<quint64, qint32> useqs;  // the last transient useq of each key
    UpdateService::MediaFiler mediaFiler;

    // Called with the mutex held.
    QList<Response::Push> pushesFor(const QByteArray& body, const PushPolicy& policy);
    QByteArray userContainer(qint32 organizationId, const QList<qint32>& seqs,
                             Container container) const;
    QByteArray accountContainer(const QList<qint32>& seqs, Container container) const;
    Response answer(const ClientItem& item);
    Response userAnswer(const ClientItem& item, const tl::core::RVLRequest& request,
                        Organization& organization, UpdateRequest& record);
    Response accountAnswer(const tl::core::RVLRequest& request, UpdateRequest& record);
    qint32 appendUser(qint32 organizationId, const QSharedPointer<up::TLUserUpdate>& update,
                      const std::function<void(qint32)>& setSeq,
                      const QSharedPointer<tl::TLMentionedUserEntities>& mentioned);
};

// Turns one body into the pushes its policy asks for. A withheld body yields none and leaves the
// held-back ones waiting. A reordered body is put aside until a later push goes out: A with
// reorder, then B without, gives B, A. One list serves user, account and transient bodies, so they
// can overtake each other.
QList<Response::Push> UpdateServiceState::pushesFor(const QByteArray& body,
                                                    const PushPolicy& policy)
{
    if (policy.withhold)
        return {};
    const int copies = policy.twice ? 2 : 1;
    if (policy.reorder) {
        for (int i = 0; i < copies; ++i)
            reordered.append(body);
        return {};
    }
    QList<Response::Push> out;
    for (int i = 0; i < copies; ++i)
        out.append({body, policy.delayMs});
    // The exchange empties the list while handing over its content, so each held body leaves once.
    // It takes the delay of the push that released it, not that of its own policy.
    for (const QByteArray& late : std::exchange(reordered, {}))
        out.append({late, policy.delayMs});
    return out;
}

QByteArray UpdateServiceState::userContainer(qint32 organizationId, const QList<qint32>& seqs,
                                             Container container) const
{
    // On a const map this lookup returns a value, whose life the reference extends. An unknown
    // organization therefore reads as a default one and is not added to the map.
    const Organization& organization = organizations[organizationId];
    // The short form has room for one update and no entities. Several seqs, or none, fall through
    // to the full form even when the short one was asked for.
    if (container == Container::Short && seqs.size() == 1)
        return objectBytes(
            up::TL_userUpdatesShort(organizationId, organization.log.value(seqs.front()).update));
    up::TL_userUpdates full;
    full.organizationId = organizationId;
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (qint32 seq : seqs) {
        const UserEntry entry = organization.log.value(seq);
        full.updates.append(entry.update);
        merge(*mentioned, entry.mentioned);
    }
    full.mentionedUserEntities = mentioned;
    return objectBytes(full);
}

QByteArray UpdateServiceState::accountContainer(const QList<qint32>& seqs,
                                                Container container) const
{
    if (container == Container::Short && seqs.size() == 1)
        return objectBytes(up::TL_accountUpdatesShort(accountLog.value(seqs.front()).update));
    up::TL_accountUpdates full;
    for (qint32 seq : seqs) {
        const AccountEntry entry = accountLog.value(seq);
        full.updates.append(entry.update);
        full.organizations.append(entry.organizations);
    }
    return objectBytes(full);
}

// With last at 10 the update gets 11. Its seq is set before anything serialises it, as the number
// is part of the bytes. The log keeps the pointer, not a copy, so a later change to the object
// shows in later differences. An organization not yet known is created here.
qint32 UpdateServiceState::appendUser(qint32 organizationId,
                                      const QSharedPointer<up::TLUserUpdate>& update,
                                      const std::function<void(qint32)>& setSeq,
                                      const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    Organization& organization = organizations[organizationId];
    const qint32 seq = ++organization.last;
    setSeq(seq);
    organization.log.insert(seq, {update, mentioned});
    return seq;
}

// Picks the account or the user side, records the request and applies a planted fault last.
// Requests that can't be read or aren't authorised return early, so they don't use up a fault's
// count.
Response UpdateServiceState::answer(const ClientItem& item)
{
    UpdateRequest record;
    record.methodId = item.methodId;
    record.organizationId = item.inOrganization ? item.organizationId : 0;
    record.msecs = clock.elapsed();

    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        // Even an unreadable request is recorded, so that a test can see it arrived, though the
        // client hears nothing.
        record.refused = true;
        requests.append(record);
        Response silence;
        silence.silence = true;
        return silence;
    }

    const bool account = item.methodId == up::TLPGetAccountState::kTypeId ||
                         item.methodId == up::TLPGetAccountDifference::kTypeId;
    Response response;
    if (account) {
        response = accountAnswer(*request, record);
    } else {
        // Looked up with find, since the [] operator would create the organization a stranger
        // asked for.
        auto organization = organizations.find(item.organizationId);
        if (!item.inOrganization || organization == organizations.end() ||
            (organization->token != item.organizationToken &&
             !organization->otherTokens.contains(item.organizationToken))) {
            record.refused = true;
            // The seq is normally filled in by userAnswer, which a refused request never reaches.
            if (const auto* difference = dynamic_cast<up::TLPGetUserDifference*>(request.data()))
                record.seq = difference->seq.value;
            requests.append(record);
            response.error = true;
            response.body = objectBytes(tl::TL_errorUnauthorizedUser(item.organizationId));
            return response;
        }
        response = userAnswer(item, *request, *organization, record);
    }
    // Recorded only now because the answer functions above write the asked seq into the record.
    // This comes before the faults, so a silenced request is still listed.
    requests.append(record);

    auto fault = faults.find(item.methodId);
    if (fault == faults.end())
        return response;
    // A copy, because the erase below invalidates the iterator while the kind, delay and body are
    // still needed.
    const RequestFault f = fault.value();
    // A count of 2 hits two requests and is then erased. A count of 0 is never lowered, so that
    // fault stays until it is replaced or cleared.
    if (fault->times > 0 && --fault->times == 0)
        faults.erase(fault);
    // Starts empty, so every kind but Delay drops the real answer along with its pushes. The work
    // is done all the same: a send that meets Silence has its message in the log, where a
    // difference request finds it.
    Response faulted;
    switch (f.kind) {
        case FaultKind::Delay:
            response.delayMs = f.delayMs;
            return response;
        case FaultKind::Silence:
            faulted.silence = true;
            break;
        case FaultKind::Flood:
            faulted.error = true;
            faulted.body = objectBytes(tl::TL_errorBadRequestFloodWait20());
            break;
        case FaultKind::Error:
            faulted.error = true;
            faulted.body = f.errorBody;
            break;
        case FaultKind::Undecodable: {
            // The answer's id, then a vector that claims more than the message holds.
            quint32 id = kNoType;
            if (item.methodId == up::TLPGetUserState::kTypeId)
                id = up::TL_userState::kTypeId;
            else if (item.methodId == up::TLPGetUserDifference::kTypeId)
                id = up::TL_userDifference::kTypeId;
            else if (item.methodId == up::TLPGetAccountState::kTypeId)
                id = up::TL_accountState::kTypeId;
            else if (item.methodId == up::TLPGetAccountDifference::kTypeId)
                id = up::TL_accountDifference::kTypeId;
            faulted.body = wordBytes({id, kVector, 0x7fffffff});
            break;
        }
    }
    faulted.delayMs = f.delayMs;
    return faulted;
}

// Answers the user methods for an organization whose token has already been checked. Only a send
// changes anything here. The other two read the log and the counters.
Response UpdateServiceState::userAnswer(const ClientItem& item, const tl::core::RVLRequest& request,
                                        Organization& organization, UpdateRequest& record)
{
    const qint32 organizationId = item.organizationId;
    const UserCounters& c = organization.counters;
    // The seq varies but the counters are the present ones, even in the state of a slice that ends
    // far behind the newest update.
    auto state = [&](qint32 seq) {
        return QSharedPointer<up::TL_userState>::create(seq, c.dialogs, c.chats, c.anonymousChats,
                                                        c.channels, c.calls, c.meetings);
    };
    Response response;
    if (dynamic_cast<const up::TLPGetUserState*>(&request)) {
        response.body = objectBytes(*state(organization.last));
        return response;
    }
    if (const auto* ask = dynamic_cast<const up::TLPGetUserDifference*>(&request)) {
        const qint32 s = ask->seq.value;
        record.seq = s;
        // Must come before the floor check. With last and floor both at 10, asking from 10, or
        // from beyond it, is simply up to date, while asking from 9 is answered as missed.
        if (s >= organization.last) {
            response.body = objectBytes(up::TL_userDifferenceEmpty());
        } else if (s < organization.floor) {
            response.error = true;
            response.body =
                objectBytes(tl::TL_errorInternalServerErrorMissedUserUpdates(organizationId));
        } else {
            // Added in 64 bits, so that a large seq plus the slice size can't overflow. With last
            // at 250 and slices of 100, a client starting at 0 gets 1 to 100 and 101 to 200 as
            // slices, then 201 to 250 as the final difference.
            const qint32 end = qint32(std::min<qint64>(qint64(s) + sliceSize, organization.last));
            TLTypeBoxed<TLptrVector<up::TLUserUpdate>> updates;
            auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
            // upperBound skips s itself, which the client already has.
            for (auto it = organization.log.upperBound(s);
                 it != organization.log.end() && it.key() <= end; ++it) {
                updates.append(it->update);
                merge(*mentioned, it->mentioned);
            }
            if (end < organization.last)
                response.body =
                    objectBytes(up::TL_userDifferenceSlice(updates, mentioned, state(end)));
            else
                response.body = objectBytes(up::TL_userDifference(updates, mentioned, state(end)));
        }
        return response;
    }
    // The request itself is answered with a plain void. The message comes back as an update
    // carrying the sender's randomId, which links the two.
    if (const auto* send = dynamic_cast<const tl::messages::TLPSendMessage*>(&request)) {
        response.body = objectBytes(tl::RVL_void());
        auto from = QSharedPointer<tl::TL_senderIdUser>::create(
            QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserId>::create(organization.ownUserId)));
        const qint32 date = qint32(QDateTime::currentSecsSinceEpoch());
        auto media = echoedMedia(send->content, date, item.uploadedSize);
        const auto* withMedia =
            send->content ? send->content->asInputMessageContentMedia() : nullptr;
        // The filer is a second choice, asked only when the content has media that echoedMedia
        // left empty. If it returns null, the empty media stays.
        if (mediaFiler && media->asMessageMediaEmpty() && withMedia && withMedia->media) {
            if (auto filed = mediaFiler(*withMedia->media))
                media = filed;
        }
        auto message = QSharedPointer<tl::TL_message>::create(
            true, true, false, false, organization.nextMessageId++, from, peerOf(send->peer), date,
            textOf(send->content), media, 0,
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        // Created with seq 0, as the number isn't known until appendUser draws it and calls the
        // lambda below.
        auto echo = QSharedPointer<up::TL_userUpdateNewMessage>::create(organizationId, message,
                                                                        send->randomId, 0);
        const qint32 seq =
            appendUser(organizationId, echo, [echo](qint32 value) { echo->seq_ = value; }, {});
        // Built after the append, since the container fetches the update from the log by its seq.
        // The pushes travel in the response instead of going through send(), which would call the
        // session server while the state is in use.
        response.pushes = pushesFor(
            userContainer(organizationId, {seq}, organization.echo.container), organization.echo);
        return response;
    }
    response.error = true;
    response.body = objectBytes(tl::TL_errorInternalServerError());
    return response;
}

// The account counterpart of userAnswer, with a single log for the whole account and the same
// order of checks: up to date, missed, then a slice or the rest.
Response UpdateServiceState::accountAnswer(const tl::core::RVLRequest& request,
                                           UpdateRequest& record)
{
    auto state = [&](qint32 seq) {
        return QSharedPointer<up::TL_accountState>::create(seq, accountUnread);
    };
    Response response;
    if (dynamic_cast<const up::TLPGetAccountState*>(&request)) {
        response.body = objectBytes(*state(accountLast));
        return response;
    }
    const auto* ask = dynamic_cast<const up::TLPGetAccountDifference*>(&request);
    const qint32 s = ask ? ask->seq.value : 0;
    record.seq = s;
    if (s >= accountLast) {
        response.body = objectBytes(up::TL_accountDifferenceEmpty());
    } else if (s < accountFloor) {
        response.error = true;
        response.body = objectBytes(tl::TL_errorInternalServerErrorMissedAccountUpdates());
    } else {
        const qint32 end = qint32(std::min<qint64>(qint64(s) + sliceSize, accountLast));
        TLTypeBoxed<TLptrVector<up::TLAccountUpdate>> updates;
        TLTypeBoxed<TLptrVector<tl::organization::TLOrganization>> organizations;
        for (auto it = accountLog.upperBound(s); it != accountLog.end() && it.key() <= end; ++it) {
            updates.append(it->update);
            // Organizations are added per update without removing repeats, so one attached to two
            // updates of a slice appears twice.
            organizations.append(it->organizations);
        }
        if (end < accountLast)
            response.body =
                objectBytes(up::TL_accountDifferenceSlice(updates, organizations, state(end)));
        else
            response.body =
                objectBytes(up::TL_accountDifference(updates, organizations, state(end)));
    }
    return response;
}

UpdateService::UpdateService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<UpdateServiceState>())
{
    // Started before the responders are set, because the first request already reads the elapsed
    // time.
    state_->clock.start();
    setStateResponders(sessions_, kMethods, state_);
}

// Puts an empty responder in place of each one, so the session server stops calling into this
// service's state.
UpdateService::~UpdateService()
{
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
}

// With lastSeq 10 the first update gets 11, and only a client at 10 or later can catch up. Calling
// this again for a known organization resets the token, last and floor but keeps its log, counters
// and extra tokens.
void UpdateService::addOrganization(qint32 organizationId, const QByteArray& token, qint32 lastSeq)
{
    QMutexLocker lock(&state_->mutex);
    Organization& organization = state_->organizations[organizationId];
    organization.token = token;
    organization.last = lastSeq;
    organization.floor = lastSeq;
}

void UpdateService::addToken(qint32 organizationId, const QByteArray& token)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].otherTokens.append(token);
}

void UpdateService::setUserCounters(qint32 organizationId, const UserCounters& counters)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].counters = counters;
}

// Moves only the limit: entries below it stay in the log, and lowering the floor makes them
// reachable again.
void UpdateService::setUserFloor(qint32 organizationId, qint32 floor)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].floor = floor;
}

qint32 UpdateService::lastUserSeq(qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    // value() gives 0 for an unknown organization without adding it, unlike the [] used by the
    // setters.
    return state_->organizations.value(organizationId).last;
}

void UpdateService::setOwnUserId(qint32 organizationId, qint32 userId)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].ownUserId = userId;
}

void UpdateService::setEchoPolicy(qint32 organizationId, const PushPolicy& policy)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].echo = policy;
}

void UpdateService::setNextMessageId(qint32 organizationId, qint32 messageId)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizations[organizationId].nextMessageId = messageId;
}

// The filer is run while a send is being answered, with the state's mutex held, so it must not
// call this service.
void UpdateService::setMediaFiler(const MediaFiler& filer)
{
    QMutexLocker lock(&state_->mutex);
    state_->mediaFiler = filer;
}

void UpdateService::startAccountLog(qint32 lastSeq)
{
    QMutexLocker lock(&state_->mutex);
    state_->accountLast = lastSeq;
    state_->accountFloor = lastSeq;
}

void UpdateService::setAccountUnreadCount(qint32 unreadCount)
{
    QMutexLocker lock(&state_->mutex);
    state_->accountUnread = unreadCount;
}

void UpdateService::setAccountFloor(qint32 floor)
{
    QMutexLocker lock(&state_->mutex);
    state_->accountFloor = floor;
}

qint32 UpdateService::lastAccountSeq() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->accountLast;
}

// At least 1: with 0 a slice would end where it began, and a client that follows its state would
// ask for the same one forever.
void UpdateService::setSliceSize(int size)
{
    QMutexLocker lock(&state_->mutex);
    state_->sliceSize = qMax(1, size);
}

// Numbering, logging and serialising happen under one lock, so no other update can get in between.
// setSeq runs under that lock too and must not call the service. A withheld update still takes a
// seq, which gives the client a gap to close by a difference.
qint32 UpdateService::appendUserWith(qint32 organizationId,
                                     const QSharedPointer<tl::updates::TLUserUpdate>& update,
                                     const std::function<void(qint32)>& setSeq,
                                     const PushPolicy& policy,
                                     const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    QList<Response::Push> pushes;
    qint32 seq = 0;
    {
        QMutexLocker lock(&state_->mutex);
        seq = state_->appendUser(organizationId, update, setSeq, mentioned);
        pushes = state_->pushesFor(state_->userContainer(organizationId, {seq}, policy.container),
                                   policy);
    }
    send(pushes);
    return seq;
}

// Same order as appendUserWith, written out here because the account has its own counter and log.
qint32 UpdateService::appendAccountWith(
    const QSharedPointer<tl::updates::TLAccountUpdate>& update,
    const std::function<void(qint32)>& setSeq, const PushPolicy& policy,
    const QList<QSharedPointer<tl::organization::TLOrganization>>& organizations)
{
    QList<Response::Push> pushes;
    qint32 seq = 0;
    {
        QMutexLocker lock(&state_->mutex);
        seq = ++state_->accountLast;
        setSeq(seq);
        state_->accountLog.insert(seq, {update, organizations});
        pushes = state_->pushesFor(state_->accountContainer({seq}, policy.container), policy);
    }
    send(pushes);
    return seq;
}

// Sends updates that are already logged once more, in the order of seqs given, which may be
// shuffled or repeat a number. Nothing is appended and last stays as it is.
void UpdateService::pushUser(qint32 organizationId, const QList<qint32>& seqs, Container container)
{
    QList<Response::Push> pushes;
    {
        QMutexLocker lock(&state_->mutex);
        pushes = state_->pushesFor(state_->userContainer(organizationId, seqs, container), {});
    }
    send(pushes);
}

// Goes straight to one key and past pushesFor, so bodies held back for reordering are not released
// by it.
void UpdateService::pushUserTo(quint64 keyId, qint32 organizationId, const QList<qint32>& seqs,
                               Container container)
{
    QByteArray body;
    {
        QMutexLocker lock(&state_->mutex);
        body = state_->userContainer(organizationId, seqs, container);
    }
    sessions_.pushTo(keyId, body);
}

void UpdateService::pushAccount(const QList<qint32>& seqs, Container container)
{
    QList<Response::Push> pushes;
    {
        QMutexLocker lock(&state_->mutex);
        pushes = state_->pushesFor(state_->accountContainer(seqs, container), {});
    }
    send(pushes);
}

// Reads none of the shared state, so it can be called with the mutex held, as nextTransient does,
// or without it, as the first pushTransient does. The short form leaves out the mentioned
// entities.
QByteArray UpdateService::transientBody(
    qint32 organizationId, qint32 useq,
    const QSharedPointer<tl::updates::TLTransientUpdate>& update, Container container,
    const QSharedPointer<tl::TLMentionedUserEntities>& mentioned) const
{
    if (container == Container::Short)
        return objectBytes(up::TL_transientUpdatesShort(organizationId, update, useq));
    up::TL_transientUpdates full;
    full.organizationId = organizationId;
    full.updates.append(update);
    auto all = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    merge(*all, mentioned);
    full.mentionedUserEntities = all;
    full.useq = useq;
    return objectBytes(full);
}

// The caller chooses the useq, so a test can send gaps or repeats. The counters of the keys are
// not touched, and lastUseq doesn't see it. Transient updates enter no log: a withheld one can't
// be fetched later.
void UpdateService::pushTransient(qint32 organizationId, qint32 useq,
                                  const QSharedPointer<tl::updates::TLTransientUpdate>& update,
                                  const PushPolicy& policy,
                                  const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    const QByteArray body =
        transientBody(organizationId, useq, update, policy.container, mentioned);
    QList<Response::Push> pushes;
    {
        QMutexLocker lock(&state_->mutex);
        pushes = state_->pushesFor(body, policy);
    }
    send(pushes);
}

// Counts by key: the first update for a key gets 1, as a new entry starts at 0. The number is
// spent even if the policy withholds the push.
qint32 UpdateService::pushTransient(quint64 keyId, qint32 organizationId,
                                    const QSharedPointer<tl::updates::TLTransientUpdate>& update,
                                    const PushPolicy& policy,
                                    const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    QList<Response::Push> pushes;
    qint32 useq = 0;
    {
        QMutexLocker lock(&state_->mutex);
        useq = ++state_->useqs[keyId];
        pushes = state_->pushesFor(
            transientBody(organizationId, useq, update, policy.container, mentioned), policy);
    }
    for (Response::Push& push : pushes)
        push.keyId = keyId;
    send(pushes);
    return useq;
}

// Hands the body to the caller instead of pushing it. Its useq is taken at once, so a body that is
// never sent leaves a gap for that key.
QByteArray UpdateService::nextTransient(
    quint64 keyId, qint32 organizationId,
    const QSharedPointer<tl::updates::TLTransientUpdate>& update)
{
    QMutexLocker lock(&state_->mutex);
    const qint32 useq = ++state_->useqs[keyId];
    return transientBody(organizationId, useq, update, Container::Short, {});
}

qint32 UpdateService::lastUseq(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->useqs.value(keyId);
}

// One fault per method: a new one replaces the old along with what was left of its count.
void UpdateService::setFault(quint32 methodId, const RequestFault& fault)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(methodId, fault);
}

void UpdateService::clearFaults()
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.clear();
}

QList<UpdateRequest> UpdateService::requests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

QList<UpdateRequest> UpdateService::requests(quint32 methodId) const
{
    QMutexLocker lock(&state_->mutex);
    return withMethod(state_->requests, methodId);
}

void UpdateService::clearRequests()
{
    QMutexLocker lock(&state_->mutex);
    state_->requests.clear();
}

void UpdateService::send(const QList<Response::Push>& pushes)
{
    // Outside the service's lock: the session server's lock comes first on
    // its own thread.
    for (const Response::Push& push : pushes) {
        // Key 0 marks a push meant for no key in particular.
        if (push.keyId != 0)
            sessions_.pushTo(push.keyId, push.body, push.delayMs);
        else
            sessions_.push(push.body, push.delayMs);
    }
}

}  // namespace testserver
