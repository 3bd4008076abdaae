#pragma once

// The server side of conversation lists and searches: pages cut from stored
// records by the request's offset and limit, so that a client may ask for
// any page at any time. Answers getConversations, searchUsers, searchBots,
// searchMessages, searchConversationMessages and searchBusinesses, with
// injected errors and delays, and records every request it saw.

#include "tests/server/sessions.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tl {
class TLChat;
class TLMessage;
class TLUser;
}  // namespace tl
namespace tl::business {
class TLBusinessCard;
}
namespace tl::conversation {
class TLConversation;
}

namespace testserver {

struct ListStoreState;

// One request as the store read it.
struct ListRequest {
    quint32 methodId = 0;
    QString query;
    qint32 offset = 0;  // the offset date of a conversation page
    qint32 limit = 0;
    quint64 msgId = 0;
};

class ListStore {
public:
    // The methods the store answers.
    static QList<quint32> methods();

    explicit ListStore(SessionServer& sessions);
    // Takes its responders back.
    ~ListStore();
    ListStore(const ListStore&) = delete;
    ListStore& operator=(const ListStore&) = delete;

    // Conversations, paged newest top message first below the offset date;
    // the last page is the complete form.
    void setConversations(const QList<QSharedPointer<tl::conversation::TLConversation>>& items);
    // Users and chats every conversation page names along with its records.
    void setConversationPeers(const QList<QSharedPointer<tl::TLUser>>& users,
                              const QList<QSharedPointer<tl::TLChat>>& chats);
    // Found people, bots and businesses (each card's user goes with it).
    void setUsers(const QList<QSharedPointer<tl::TLUser>>& users);
    void setBots(const QList<QSharedPointer<tl::TLUser>>& bots);
    void setBusinesses(const QList<QSharedPointer<tl::business::TLBusinessCard>>& cards,
                       const QList<QSharedPointer<tl::TLUser>>& users);
    // Found messages of both message searches; the total is the number of
    // messages unless given.
    void setMessages(const QList<QSharedPointer<tl::TLMessage>>& messages, qint32 total = -1);

    // After `after` more requests answered normally, the next `times`
    // requests of the method get the error object.
    void failNext(quint32 methodId, const QByteArray& errorBody, int times = 1, int after = 0);
    // Every answer of the method waits that long.
    void setDelay(quint32 methodId, int delayMs);

    QList<ListRequest> requests(quint32 methodId) const;
    void clear();

private:
    SessionServer& sessions_;
    std::shared_ptr<ListStoreState> state_;
};

}  // namespace testserver
