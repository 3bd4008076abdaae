#pragma once

// The server side of chat histories: a message store per peer answering the
// history, message, media, draft, reaction, deletion and read requests, with
// injected errors, delays and unanswered requests, and a record of every
// request it saw. Peers are named by the bytes of the input peer the client
// sends; messages by the bytes of the protocol message.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <memory>

namespace testserver {

struct HistoryStoreState;

// One request as the store read it.
struct HistoryRequest {
    quint32 methodId = 0;
    QByteArray peer;  // the input peer's bytes
    qint32 offset = 0;
    qint32 limit = 0;
    qint32 maxId = 0;
    QList<qint32> ids;
    QList<QByteArray> mediaTypes;  // each input media type's bytes
    QByteArray draft;              // the input draft's bytes
    qint64 msecs = 0;              // since the store was made
};

class HistoryStore {
public:
    // The methods the store answers.
    static QList<quint32> methods();

    explicit HistoryStore(SessionServer& sessions);
    // Takes its responders back.
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // A message of the peer; `mediaType` is the bytes of the input media type
    // it matches in media pages (empty: none).
    void addMessage(const QByteArray& peer, qint32 id, const QByteArray& message,
                    const QByteArray& mediaType = {});
    // The answer's reactions of one message (a messages reactions object).
    void setReactions(const QByteArray& peer, qint32 id, const QByteArray& reactions);
    // The next `times` requests of the method get the error object.
    void failNext(quint32 methodId, const QByteArray& errorBody, int times = 1);
    // The next `times` requests of the method are never answered.
    void silenceNext(quint32 methodId, int times = 1);
    // Every answer of the method waits that long.
    void setDelay(quint32 methodId, int delayMs);

    QList<HistoryRequest> requests() const;
    QList<HistoryRequest> requests(quint32 methodId) const;
    void clear();

private:
    SessionServer& sessions_;
    std::shared_ptr<HistoryStoreState> state_;
};

}  // namespace testserver
