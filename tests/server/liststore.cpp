/*
 * Answers the paged lists of a test session server: conversations, users, bots, messages and
 * businesses. A test sets whole lists of protocol objects; answer() cuts the requested page from
 * them, records the request and lastly lets a queued fault replace the response. Conversations are
 * paged by date, the other lists by position. The search text is recorded but filters nothing, so
 * a test sets the very list that a search should find. The state is shared between the public
 * methods, which lock its mutex, and answer(), which expects its caller to hold it.
 */
#include "tests/server/liststore.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"
#include "tl/schema/testsupport.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace testserver {

using tl::core::TLBool;
using tl::core::TLint;

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

namespace {

QString textOf(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

// A page by position: a negative offset counts as 0, and one past the end gives an empty page. Of
// 5 items, offset 3 and limit 4 give the last two.
template <typename T>
Vector<T> slice(const QList<QSharedPointer<T>>& items, qint32 offset, qint32 limit)
{
    Vector<T> out;
    for (qint32 i = qMax(offset, 0); i < items.size() && out.size() < limit; ++i)
        out.append(items.at(i));
    return out;
}

// A null conversation counts as date 0, so filtering and sorting don't have to test for it.
qint32 topDate(const QSharedPointer<tl::conversation::TLConversation>& item)
{
    return item ? item->topMessageDate.value : 0;
}

}  // namespace

struct ListStoreState {
    // Faults of a method wait in a queue, and only the first is active: the `after` of the next
    // one starts to count once the first is used up.
    struct Fault {
        QByteArray error;
        int times = 0;
        int after = 0;  // requests answered normally first
    };

    Response answer(const ClientItem& item);

    QMutex mutex;
    // The lists hold shared pointers, so an object that a test changes after setting it changes in
    // later answers too.
    QList<QSharedPointer<tl::conversation::TLConversation>> conversations;
    QList<QSharedPointer<tl::TLUser>> conversationUsers;
    QList<QSharedPointer<tl::TLChat>> conversationChats;
    QList<QSharedPointer<tl::TLUser>> users;
    QList<QSharedPointer<tl::TLUser>> bots;
    QList<QSharedPointer<tl::business::TLBusinessCard>> cards;
    QList<QSharedPointer<tl::TLUser>> cardUsers;
    QList<QSharedPointer<tl::TLMessage>> messages;
    // The message count to report; a negative value means the length of `messages`.
    qint32 total = -1;
    QHash<quint32, QList<Fault>> faults;
    QHash<quint32, int> delays;
    QList<ListRequest> requests;
};

Response ListStoreState::answer(const ClientItem& item)
{
    ListRequest record;
    record.methodId = item.methodId;
    record.msgId = item.msgId;
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        // An unreadable request stays unanswered and isn't recorded, and it doesn't count towards
        // a fault's `after` or `times`.
        Response silence;
        silence.silence = true;
        return silence;
    }

    Response response;
    // Stays empty; it goes with the message searches. Conversations get a filled object of their
    // own below.
    const auto entities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    // True when items remain after the page, not when the page is the last: of 5 items, offset 2
    // and limit 2 give true, offset 3 and limit 2 give false. It reads `record` by reference, so
    // offset and limit have to be set before the call.
    auto pageEnd = [&record](qsizetype size) { return record.offset + record.limit < size; };
    if (auto* r = dynamic_cast<tl::conversation::TLPGetConversations*>(request.data())) {
        record.offset = r->offsetDate.value;
        record.limit = r->limit.value;
        QList<QSharedPointer<tl::conversation::TLConversation>> below;
        for (const auto& conversation : conversations) {
            // The offset is a date and the bound is exclusive, so a first page needs an offset
            // above the newest date.
            if (topDate(conversation) < record.offset)
                below.append(conversation);
        }
        // Newest first; the stable sort keeps conversations of equal date in the order the test
        // gave them.
        std::stable_sort(below.begin(), below.end(),
                         [](const auto& a, const auto& b) { return topDate(a) > topDate(b); });
        // Starts at 0 because the date filter has already skipped the earlier pages.
        const Vector<tl::conversation::TLConversation> page = slice(below, 0, record.limit);
        auto named = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        // The users and chats go out in full with each page, whether or not a conversation on it
        // refers to them.
        for (const auto& user : conversationUsers)
            named->users.append(user);
        for (const auto& chat : conversationChats)
            named->chats.append(chat);
        // The type tells the client whether more follows. With dates 50, 40 and 30, offset 50 and
        // limit 1 leave 40 and 30 below: the page is 40, sent as a slice. With limit 2 it is the
        // full type.
        if (below.size() <= record.limit)
            response.body = objectBytes(tl::conversation::TL_conversations(
                page, Vector<tl::TLUserNotifySettings>(), Vector<tl::TLMessage>(), named));
        else
            response.body = objectBytes(tl::conversation::TL_conversationsSlice(
                page, Vector<tl::TLUserNotifySettings>(), Vector<tl::TLMessage>(), named));
    } else if (auto* r = dynamic_cast<tl::search::TLPSearchUsers*>(request.data())) {
        record.query = textOf(r->query);
        record.offset = r->offset.value;
        record.limit = r->limit.value;
        response.body = objectBytes(tl::search::TL_searchUsersResponse(
            slice(users, record.offset, record.limit), TLBool(pageEnd(users.size()))));
    } else if (auto* r = dynamic_cast<tl::bot::TLPSearchBots*>(request.data())) {
        record.query = textOf(r->query);
        record.offset = r->offset.value;
        record.limit = r->limit.value;
        // Bots report the total number, where the user and business searches send a flag for more.
        response.body = objectBytes(tl::bot::TL_searchBotsResponse(
            slice(bots, record.offset, record.limit), TLint(qint32(bots.size()))));
    } else if (auto* r = dynamic_cast<tl::search::TLPSearchMessages*>(request.data())) {
        record.query = textOf(r->query);
        record.offset = r->offset.value;
        record.limit = r->limit.value;
        // A set total is sent even if it differs from the list, so 3 messages can pose as the
        // start of 100.
        response.body = objectBytes(
            tl::search::TL_foundMessages(slice(messages, record.offset, record.limit), entities,
                                         TLint(total < 0 ? qint32(messages.size()) : total)));
    } else if (auto* r = dynamic_cast<tl::search::TLPSearchConversationMessages*>(request.data())) {
        record.query = textOf(r->query);
        record.offset = r->offset.value;
        record.limit = r->limit.value;
        // Shares list and total with the search above; which conversation was searched is neither
        // used nor recorded.
        response.body = objectBytes(
            tl::search::TL_foundMessages(slice(messages, record.offset, record.limit), entities,
                                         TLint(total < 0 ? qint32(messages.size()) : total)));
    } else if (auto* r = dynamic_cast<tl::business::TLPSearchBusinesses*>(request.data())) {
        record.query = textOf(r->query);
        record.offset = r->offset.value;
        record.limit = r->limit.value;
        Vector<tl::TLUser> owners;
        // The owners are sent whole, not just those of the cards on the page.
        for (const auto& user : cardUsers)
            owners.append(user);
        response.body = objectBytes(tl::business::TL_searchBusinessesResponse(
            slice(cards, record.offset, record.limit), owners, TLBool(pageEnd(cards.size()))));
    } else {
        // A readable request of another type gets no answer, but unlike an unreadable one it is
        // still recorded.
        response.silence = true;
    }
    requests.append(record);
    response.delayMs = delays.value(item.methodId);

    auto fault = faults.find(item.methodId);
    // A used-up queue stays in the hash as an empty list, hence the second test.
    if (fault == faults.end() || fault->isEmpty())
        return response;
    Fault& next = fault->first();
    // With `after` 1 and `times` 2 the first request is answered normally, the second and third
    // get the error, and the fourth is normal again.
    if (next.after > 0) {
        --next.after;
        return response;
    }
    Response injected;
    // The delay is carried over, so an injected error waits as long as a normal answer would.
    injected.delayMs = response.delayMs;
    injected.error = true;
    injected.body = next.error;
    // Counted down after use, so a fault with `times` 0 still gives one error. `next` refers into
    // the list and mustn't be used once the entry is removed.
    if (--next.times <= 0)
        fault->removeFirst();
    return injected;
}

// The constructor sets a responder for each of these and the destructor takes them back, so a new
// branch in answer() has to be listed here.
QList<quint32> ListStore::methods()
{
    return {tl::conversation::TLPGetConversations::kTypeId,
            tl::search::TLPSearchUsers::kTypeId,
            tl::bot::TLPSearchBots::kTypeId,
            tl::search::TLPSearchMessages::kTypeId,
            tl::search::TLPSearchConversationMessages::kTypeId,
            tl::business::TLPSearchBusinesses::kTypeId};
}

ListStore::ListStore(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<ListStoreState>())
{
    setStateResponders(sessions_, methods(), state_);
}

// Needs the session server to be alive still, as it is held by reference.
ListStore::~ListStore()
{
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
}

void ListStore::setConversations(
    const QList<QSharedPointer<tl::conversation::TLConversation>>& items)
{
    QMutexLocker lock(&state_->mutex);
    state_->conversations = items;
}

// Set apart from the conversations, and not checked against them.
void ListStore::setConversationPeers(const QList<QSharedPointer<tl::TLUser>>& users,
                                     const QList<QSharedPointer<tl::TLChat>>& chats)
{
    QMutexLocker lock(&state_->mutex);
    state_->conversationUsers = users;
    state_->conversationChats = chats;
}

void ListStore::setUsers(const QList<QSharedPointer<tl::TLUser>>& users)
{
    QMutexLocker lock(&state_->mutex);
    state_->users = users;
}

void ListStore::setBots(const QList<QSharedPointer<tl::TLUser>>& bots)
{
    QMutexLocker lock(&state_->mutex);
    state_->bots = bots;
}

void ListStore::setBusinesses(const QList<QSharedPointer<tl::business::TLBusinessCard>>& cards,
                              const QList<QSharedPointer<tl::TLUser>>& users)
{
    QMutexLocker lock(&state_->mutex);
    state_->cards = cards;
    state_->cardUsers = users;
}

// Serves both message searches. A negative `total` reports the length of the list.
void ListStore::setMessages(const QList<QSharedPointer<tl::TLMessage>>& messages, qint32 total)
{
    QMutexLocker lock(&state_->mutex);
    state_->messages = messages;
    state_->total = total;
}

// Appends behind faults already waiting for the method. The braces fill Fault in member order:
// error, times, after.
void ListStore::failNext(quint32 methodId, const QByteArray& errorBody, int times, int after)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults[methodId].append({errorBody, times, after});
}

void ListStore::setDelay(quint32 methodId, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->delays[methodId] = delayMs;
}

// The records come in order of arrival and include requests that got an injected error.
QList<ListRequest> ListStore::requests(quint32 methodId) const
{
    QMutexLocker lock(&state_->mutex);
    QList<ListRequest> out;
    for (const ListRequest& request : state_->requests) {
        if (request.methodId == methodId)
            out.append(request);
    }
    return out;
}

void ListStore::clear()
{
    QMutexLocker lock(&state_->mutex);
    state_->conversations.clear();
    state_->conversationUsers.clear();
    state_->conversationChats.clear();
    state_->users.clear();
    state_->bots.clear();
    state_->cards.clear();
    state_->cardUsers.clear();
    state_->messages.clear();
    // Back to "use the length of the list"; 0 would be sent to the client as a real total.
    state_->total = -1;
    state_->faults.clear();
    state_->delays.clear();
    // The responders remain, so requests after this are answered with empty lists and recorded
    // afresh.
    state_->requests.clear();
}

}  // namespace testserver
