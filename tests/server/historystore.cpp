/*
 * Plays the server's part for chat histories: it decodes a client request, answers it from
 * messages and reactions kept as protocol bytes, and notes what was asked. answer() picks a branch
 * by request type; history() and media() choose the messages of a page, and messagesAnswer() packs
 * them as a whole list or a slice. Peers and media types are compared as serialised bytes, so a
 * test has to supply the bytes that the client's objects produce. Draft, deletion, hiding and read
 * requests are acknowledged and recorded but leave the stored data as it is.
 */
#include "tests/server/historystore.h"

#include "tests/server/faultqueue.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace testserver {

namespace {

using tl::core::TLint;

// Decodes the bytes anew on each call, so two answers never share a message object.
QSharedPointer<tl::TLMessage> messageOf(const QByteArray& body)
{
    tl::core::TLstream in(body.constData(), quint32(body.size()));
    return tl::TLMessage::create(in);
}

struct StoredMessage {
    QByteArray body;
    // When empty, the message is in no media page, whatever types are asked for.
    QByteArray mediaType;
};

}  // namespace

// The public methods lock `mutex`; answer() and its helpers don't, so their caller has to hold it.
// The inner maps are sorted by id, and paging relies on that, whatever the order of the
// addMessage() calls.
struct HistoryStoreState {
    QMutex mutex;
    QElapsedTimer clock;
    QHash<QByteArray, QMap<qint32, StoredMessage>> peers;
    // Kept apart from the messages, so an id can have reactions without a stored message.
    QHash<QByteArray, QMap<qint32, QByteArray>> reactions;
    FaultQueue faults;
    QHash<quint32, int> delays;
    QList<HistoryRequest> requests;

    Response answer(const ClientItem& item);
    Response messagesAnswer(const QList<QByteArray>& bodies, bool complete, int count);
    Response history(const QByteArray& peer, qint32 offset, qint32 limit);
    Response media(const QByteArray& peer, const QList<QByteArray>& types, qint32 offset,
                   qint32 limit);
};

// `complete` chooses the type: the full list carries no count, while the slice carries `count`,
// which can exceed the number of messages sent. The mentioned users and chats are left empty in
// both.
Response HistoryStoreState::messagesAnswer(const QList<QByteArray>& bodies, bool complete,
                                           int count)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>> messages;
    for (const QByteArray& body : bodies)
        messages.append(messageOf(body));
    const auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    Response response;
    if (complete)
        response.body = objectBytes(tl::messages::TL_messages(messages, mentioned));
    else
        response.body =
            objectBytes(tl::messages::TL_messagesSlice(TLint(count), messages, mentioned));
    return response;
}

// The sign of the limit gives the direction: positive goes to older messages, negative to newer
// ones. Offset 0 with a positive limit starts at the newest. The offset's own message is left out
// either way, and the count is the peer's whole store, not what remains.
Response HistoryStoreState::history(const QByteArray& peer, qint32 offset, qint32 limit)
{
    // An unknown peer gives an empty map and isn't added to the store; the answer is then a
    // complete, empty list.
    const QMap<qint32, StoredMessage> stored = peers.value(peer);
    QList<QByteArray> bodies;
    bool complete = true;
    if (limit > 0) {
        // Newest first, below the offset.
        const QList<qint32> ids = stored.keys();
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            if (offset != 0 && *it >= offset)
                continue;
            // Tested before adding, so a page that just uses up the messages is still complete.
            // With ids 1 to 5, offset 4 and limit 2 give 3 and 2, and id 1 makes it a slice.
            if (bodies.size() == limit) {
                complete = false;
                break;
            }
            bodies.append(stored.value(*it).body);
        }
    } else {
        // Above the offset, the nearest first; sent newest first.
        for (auto it = stored.upperBound(offset); it != stored.cend(); ++it) {
            // With ids 1 to 5, offset 2 and limit -2 take 3 and 4, sent as 4, 3, and id 5 makes it
            // a slice. Limit 0 comes here too: the page is empty, and a slice if anything lies
            // above the offset.
            if (bodies.size() == -limit) {
                complete = false;
                break;
            }
            bodies.prepend(it.value().body);
        }
    }
    return messagesAnswer(bodies, complete, int(stored.size()));
}

Response HistoryStoreState::media(const QByteArray& peer, const QList<QByteArray>& types,
                                  qint32 offset, qint32 limit)
{
    const QMap<qint32, StoredMessage> stored = peers.value(peer);
    QList<QByteArray> bodies;
    bool complete = true;
    int count = 0;
    const QList<qint32> ids = stored.keys();
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const StoredMessage& message = stored[*it];
        if (message.mediaType.isEmpty() || !types.contains(message.mediaType))
            continue;
        // Counted before offset and limit apply, so the total covers the peer's matches on both
        // sides of the page. This is also why a full page goes on with the loop instead of leaving
        // it.
        ++count;
        if (offset != 0 && *it >= offset)
            continue;
        // A negative limit never equals the size, so here it sets no bound, unlike in history()
        // where it turns the direction.
        if (bodies.size() == limit) {
            complete = false;
            continue;
        }
        bodies.append(message.body);
    }
    return messagesAnswer(bodies, complete, count);
}

Response HistoryStoreState::answer(const ClientItem& item)
{
    HistoryRequest record;
    record.methodId = item.methodId;
    record.msecs = clock.elapsed();
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        // An unreadable request gets no answer. It leaves before the record is stored and the
        // fault queue is asked, so requests() doesn't show it and it uses up no fault.
        Response silence;
        silence.silence = true;
        return silence;
    }

    // Fills record.ids, which the message and reaction branches then use for their lookups.
    auto idsOf = [&record](const tl::core::TLvector<TLint>& ids) {
        for (const TLint& id : ids)
            record.ids.append(id.value);
    };
    Response response;
    const QByteArray voidAnswer = objectBytes(tl::RVL_void());
    if (auto* r = dynamic_cast<tl::messages::TLPGetHistory*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        record.offset = r->offsetId.value;
        record.limit = r->limit.value;
        response = history(record.peer, record.offset, record.limit);
    } else if (auto* r = dynamic_cast<tl::messages::TLPGetMessages*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        idsOf(r->messageIds);
        const QMap<qint32, StoredMessage> stored = peers.value(record.peer);
        QList<QByteArray> bodies;
        // Sends messages in the order asked: unknown ids are skipped, and an id asked for twice is
        // sent twice.
        for (qint32 id : record.ids) {
            if (stored.contains(id))
                bodies.append(stored.value(id).body);
        }
        // Marked complete even if ids were missing, so the client sees a plain list and no count.
        response = messagesAnswer(bodies, true, int(bodies.size()));
    } else if (auto* r = dynamic_cast<tl::conversation::TLPGetMedia*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        record.offset = r->offsetId.value;
        record.limit = r->limit.value;
        for (const auto& type : r->mediaTypes)
            record.mediaTypes.append(objectBytes(*type));
        response = media(record.peer, record.mediaTypes, record.offset, record.limit);
    } else if (auto* r = dynamic_cast<tl::conversation::TLPUpdateDraft*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        record.draft = objectBytes(*r->draft);
        response.body = voidAnswer;
    } else if (auto* r = dynamic_cast<tl::messages::TLPGetMessagesReactions*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        idsOf(r->messageIds);
        const QMap<qint32, QByteArray> stored = reactions.value(record.peer);
        tl::core::TLTypeBoxed<tl::core::TLptrMap<TLint, tl::reactions::TLMessageReactions>> map;
        for (qint32 id : record.ids) {
            // An id without reactions is left out of the map rather than sent with an empty
            // object.
            if (!stored.contains(id))
                continue;
            const QByteArray body = stored.value(id);
            tl::core::TLstream in(body.constData(), quint32(body.size()));
            map.insert(TLint(id), tl::reactions::TLMessageReactions::create(in));
        }
        response.body = objectBytes(tl::messages::TL_getMessagesReactionsResponse(map));
    } else if (auto* r = dynamic_cast<tl::messages::TLPDeleteMessages*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        idsOf(r->messageIds);
        // The messages stay in the store, so later history pages still show them.
        response.body = voidAnswer;
    } else if (auto* r = dynamic_cast<tl::messages::TLPHideMessages*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        idsOf(r->messageIds);
        response.body = voidAnswer;
    } else if (auto* r = dynamic_cast<tl::messages::TLPReadHistory*>(request.data())) {
        record.peer = objectBytes(*r->peer);
        record.maxId = r->maxId.value;
        response.body = voidAnswer;
    }
    // Stored before faults are applied, so requests that are failed or silenced are listed too.
    requests.append(record);
    response.delayMs = delays.value(item.methodId);

    return faults.apply(item.methodId, response);
}

// Used both to set the responders and to take them back, so a branch added to answer() needs its
// id here.
QList<quint32> HistoryStore::methods()
{
    return {
        tl::messages::TLPGetHistory::kTypeId,           tl::messages::TLPGetMessages::kTypeId,
        tl::conversation::TLPGetMedia::kTypeId,         tl::conversation::TLPUpdateDraft::kTypeId,
        tl::messages::TLPGetMessagesReactions::kTypeId, tl::messages::TLPDeleteMessages::kTypeId,
        tl::messages::TLPHideMessages::kTypeId,         tl::messages::TLPReadHistory::kTypeId};
}

HistoryStore::HistoryStore(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<HistoryStoreState>())
{
    // Started before the responders are set, because answer() reads the clock for each request.
    state_->clock.start();
    setStateResponders(sessions_, methods(), state_);
}

// Works on the session server by reference, so that has to outlive the store.
HistoryStore::~HistoryStore()
{
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
}

// Adding an id again replaces both the body and the media type. The bytes aren't decoded until an
// answer needs them.
void HistoryStore::addMessage(const QByteArray& peer, qint32 id, const QByteArray& message,
                              const QByteArray& mediaType)
{
    QMutexLocker lock(&state_->mutex);
    state_->peers[peer].insert(id, {message, mediaType});
}

// Replaces earlier reactions of the message; the member is reached through `state_`, as the
// parameter has the same name.
void HistoryStore::setReactions(const QByteArray& peer, qint32 id, const QByteArray& reactions)
{
    QMutexLocker lock(&state_->mutex);
    state_->reactions[peer].insert(id, reactions);
}

void HistoryStore::failNext(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.failNext(methodId, errorBody, times);
}

void HistoryStore::silenceNext(quint32 methodId, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.silenceNext(methodId, times);
}

void HistoryStore::setDelay(quint32 methodId, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->delays.insert(methodId, delayMs);
}

// Returns a copy made under the lock, so requests arriving later don't change the caller's list.
QList<HistoryRequest> HistoryStore::requests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

QList<HistoryRequest> HistoryStore::requests(quint32 methodId) const
{
    QMutexLocker lock(&state_->mutex);
    QList<HistoryRequest> out;
    for (const HistoryRequest& request : state_->requests) {
        if (request.methodId == methodId)
            out.append(request);
    }
    return out;
}

// The clock runs on, so later records still count from construction, not from here. The responders
// stay set, and unknown peers get empty pages.
void HistoryStore::clear()
{
    QMutexLocker lock(&state_->mutex);
    state_->peers.clear();
    state_->reactions.clear();
    state_->faults.clear();
    state_->delays.clear();
    state_->requests.clear();
}

}  // namespace testserver
