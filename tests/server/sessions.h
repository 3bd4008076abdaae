#pragma once

// The protocol sessions of the test server: it takes over the server's
// message handler, keeps one session per (key id, session id) with a random
// unique id and salt, announces new ones, opens client containers, answers
// the connection initialisation, pings (closing a connection whose ping's
// disconnect delay runs out), destroy-session and drop-answer requests,
// answers getFile from its file store, and every other request by
// its responder or its rule (void by default). Like the service, it sends no
// packet of the announced limit or more: an answer that would need one is
// refused with errorInternalServerError. Everything it sees and sends is
// recorded for tests:
//
//     testserver::SessionServer sessions(server);
//     sessions.setRule(tl::TLPTestPingRequest::kTypeId, {testserver::Reply::Silence});
//     QTRY_COMPARE_WITH_TIMEOUT(sessions.inits().size(), 1, 10000);
//
// Server messages get ids (server time << 32) | (4k + 1), odd sequence
// numbers for answers and pushes and even ones for the rest. Every member
// function may be called from any thread.

#include "tests/server/filestore.h"
#include "tests/server/uploadstore.h"

#include <QByteArray>
#include <QList>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class QTimer;

namespace tl::core {
class RVLObject;
}  // namespace tl::core

namespace testserver {

class TestServer;
struct SessionServerState;

enum class Reply {
    Answer,   // the rule's result (empty: the default result)
    Silence,  // never answered
    AckOnly,  // acknowledged, never answered
    Error,    // rpcAnswerError with the rule's body
    Hold,     // answered by releaseHeld() (with the rule's result, if any)
    // Answered by releaseHeld() with the rule's body as an error.
    HoldError,
};

struct RequestRule {
    RequestRule() = default;
    RequestRule(Reply reply, const QByteArray& body = {}, int delayMs = 0, int times = -1)
        : reply(reply), body(body), delayMs(delayMs), times(times)
    {
    }

    Reply reply = Reply::Answer;
    QByteArray body;  // Answer: the result object; Error: the error object
    int delayMs = 0;  // the answer (or error) waits this long
    int times = -1;   // requests the rule serves before it is dropped; -1 all
};

enum class Notice {
    BadMsg16,  // MT_badMsg code 16 (message id too low)
    BadMsg17,  // MT_badMsg code 17 (message id too high)
    BadSalt,   // MT_badMsgServerSalt with a new salt
};

// One message from the client: a whole message or a container entry.
struct ClientItem {
    int connection = 0;
    quint64 keyId = 0;
    quint64 sessionId = 0;
    quint64 salt = 0;
    quint64 msgId = 0;
    quint32 seqNo = 0;
    quint32 constructorId = 0;
    QByteArray body;
    quint64 containerId = 0;  // 0: sent alone
    quint32 containerSeqNo = 0;
    int containerSize = 0;  // entries of its container
    qint64 msecs = 0;       // since the session server was made
    // The method the message carries and its own words: for a request within
    // an organisation those inside the envelope, else the whole body.
    quint32 methodId = 0;
    QByteArray method;
    bool inOrganization = false;
    qint32 organizationId = 0;
    QByteArray organizationToken;
    // Set only while a responder runs: the bytes stored under an uploaded
    // file's id (0 for none), an UploadedFiles (tests/server/echomedia.h).
    std::function<qint64(quint64)> uploadedSize;
};

// The values of one connection-initialisation request.
struct InitRecord {
    quint64 msgId = 0;
    QString deviceModel;
    QString systemName;
    QString systemVersion;
    QString deviceName;
    QString appVersion;
    quint32 platform = 0;
    qint32 layer = 0;
    int plugins = 0;
    QString language;
    quint32 sessionType = 0;
    quint64 sessionId = 0;  // the client's session that sent it
};

// What a responder gives for one request.
struct Response {
    bool silence = false;  // never answered
    bool error = false;    // `body` is an error object
    QByteArray body;       // the result (or error) object
    int delayMs = 0;       // the answer waits this long
    // Objects pushed to the same session after the answer, each that much
    // later than the answer; one with a key id goes to that key's newest
    // session instead (none while the key has no session).
    struct Push {
        QByteArray body;
        int delayMs = 0;
        quint64 keyId = 0;
    };
    QList<Push> pushes;
    // Keys the answer signed out: the newest session of each is sent the
    // transport error 401 after it, and so is anything later under them.
    QList<quint64> revokedKeys;
};

// Answers the requests of one method id. Called on the server thread with the
// session server's lock held: it must not call back into the session server.
using Responder = std::function<Response(const ClientItem& request)>;

// One message the server sent.
struct ServerItem {
    quint64 msgId = 0;
    quint32 seqNo = 0;
    quint32 constructorId = 0;
    quint64 reqMsgId = 0;  // rpc answers
    quint32 resultId = 0;  // rpc answers: the result's constructor id
    quint64 newSalt = 0;   // badMsgServerSalt
    bool inContainer = false;
    qint64 msecs = 0;
    quint64 keyId = 0;  // of the session it went to
};

class SessionServer {
public:
    explicit SessionServer(TestServer& server);
    // Gives the message handler back (empty).
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    // How requests with that constructor id are answered. A request within an
    // organisation takes the rule of its method id, if there is one, before
    // that of the envelope.
    void setRule(quint32 constructorId, const RequestRule& rule);
    void clearRules();
    // The next `times` requests with that method id (within an organisation
    // or not; -1: all from now on) get the error object instead of their
    // answer, before any responder or rule.
    void failNext(quint32 methodId, const QByteArray& errorBody, int times = 1);
    // The init request is answered with this error object (empty: void, or
    // errorUnsupportedLayer when the layer is not 9010).
    void setInitError(const QByteArray& errorBody);
    // The next `count` requests with that constructor id get the notice
    // instead of their answer (they are answered when sent again).
    void setNotice(quint32 constructorId, Notice notice, int count = 1);
    // Every client message whose id is over 300 s behind or 30 s ahead of the
    // server time gets MT_badMsg 16 or 17.
    void setClockCheck(bool on);
    // Also sets the server's skew.
    void setTimeSkew(qint32 seconds);
    // Everything answering one client message goes in one container.
    void setPackContainers(bool on);
    // An object to the newest session, as a push.
    void push(const QByteArray& body);
    // The same, leaving `delayMs` later (to the session newest now).
    void push(const QByteArray& body, int delayMs);
    // An object to the newest session of that key (dropped when it has none).
    void pushTo(quint64 keyId, const QByteArray& body, int delayMs = 0);
    // Requests with that method id (within an organisation or not) go to the
    // responder, after the strict checks and before any rule; an empty one
    // removes it.
    void setResponder(quint32 methodId, const Responder& responder);
    // Answers every held request.
    void releaseHeld();
    int heldCount() const;
    // The salt of the sessions opened under that key from now on (by default
    // each key gets a random one, kept by its later sessions).
    void setKeySalt(quint64 keyId, quint64 salt);
    // Every session is forgotten; the next message opens a new one.
    void forgetSessions();

    // Files for getFile (tests/server/filestore.h): the store, its faults and
    // the parts asked for, each with the session id and type that carried it.
    void addFile(quint64 fileId, quint64 accessHash, const QByteArray& bytes);
    void setPartFault(quint64 fileId, qint32 offset, PartFault fault, int times = 1);
    // Parts of files of at least `minSize` bytes are answered `delayMs` late.
    void setFilePace(qint64 minSize, qint32 delayMs);
    QList<FilePartRecord> fileParts() const;

    // Uploads in parts (tests/server/uploadstore.h): the files announced, the
    // parts received with the session that carried them, layout faults and
    // the reassembled bytes of a file. Answers follow the rules of initUpload
    // and saveFilePart (void by default).
    QList<UploadInitRecord> uploadInits() const;
    QList<UploadPartRecord> uploadParts() const;
    QStringList uploadFaults() const;
    QByteArray uploadedFile(quint64 fileId) const;
    void clearUploads();

    // Strict requests: a request within an organisation must carry this id
    // and token; every request but the connection's own (initialisation,
    // test pings, files) needs a rule for its method id, and the generated
    // reader must read its method back to the same words. A request that
    // fails a check goes unanswered and is listed in faults(), as is any
    // message but an answer that is too long for one packet (it is not sent).
    void setStrict(qint32 organizationId, const QByteArray& organizationToken);
    QStringList faults() const;
    // From now on a schema request with neither responder nor rule (uploads
    // aside) is refused with errorNotSupportedError naming it, instead of
    // void. Off at first.
    void setRefuseUnserved(bool on);
    // The class names of the requests refused so, in order.
    QStringList unserved() const;

    // A ping with a disconnect delay has its connection closed when that many
    // seconds pass without a later such ping; a second of the delay lasts
    // `ms` here (1000 at first; 0 or less: the delay is ignored).
    void setDisconnectStep(qint32 ms);
    // Connections closed so.
    int pingDisconnects() const;

    QList<ClientItem> items() const;
    QList<ClientItem> items(quint32 constructorId) const;
    // Keeps at most `bytes` of the body and the method of each of the first
    // `count` items, for a long-running server whose records were read.
    void trimRecords(qsizetype count, qsizetype bytes);
    // By method id, within an organisation or not.
    QList<ClientItem> arrivals(quint32 methodId) const;
    QList<InitRecord> inits() const;
    // Message ids the client acknowledged, in order.
    QList<quint64> acked() const;
    QList<ServerItem> sent() const;
    QList<ServerItem> sent(quint32 constructorId) const;
    // Unique ids of the sessions opened, in order.
    QList<quint64> uniqueIds() const;
    quint64 sessionSalt(quint64 uniqueId) const;
    // Sequence numbers that were not the expected ones (never enforced).
    QStringList seqNoAnomalies() const;
    void clearRecords();

private:
    QList<ClientItem> itemsWith(quint32 ClientItem::*id, quint32 value) const;

    TestServer& server_;
    std::shared_ptr<SessionServerState> state_;
    QTimer* timer_ = nullptr;
};

// Gives the requests of every id in `methods` to `state->answer`, with the
// state's mutex held; once the state is gone they go unanswered. Removed with
// setResponder(id, {}).
template <class State, class Methods>
void setStateResponders(SessionServer& sessions, const Methods& methods,
                        const std::shared_ptr<State>& state)
{
    std::weak_ptr<State> weak = state;
    for (quint32 method : methods) {
        sessions.setResponder(method, [weak](const ClientItem& item) {
            const auto alive = weak.lock();
            if (!alive) {
                Response none;
                none.silence = true;
                return none;
            }
            QMutexLocker lock(&alive->mutex);
            return alive->answer(item);
        });
    }
}

// The records of `all` whose methodId is `methodId`, in order.
template <class Record>
QList<Record> withMethod(const QList<Record>& all, quint32 methodId)
{
    QList<Record> out;
    for (const Record& record : all) {
        if (record.methodId == methodId)
            out.append(record);
    }
    return out;
}

// Bodies for tests that write messages themselves.
QByteArray wordBytes(const QList<quint32>& words);
// The wire form of one protocol object.
QByteArray objectBytes(const tl::core::RVLObject& object);
// A responder's answer carrying that result object, or that error object.
Response resultResponse(const tl::core::RVLObject& object);
Response errorResponse(const tl::core::RVLObject& object);
// rpcAnswer or rpcAnswerError: reqMsgId, then the result as a byte string.
QByteArray rpcAnswerBody(quint64 reqMsgId, const QByteArray& result, bool error = false);
struct ContainerEntry {
    quint64 msgId = 0;
    quint32 seqNo = 0;
    QByteArray body;
};
QByteArray containerBody(const QList<ContainerEntry>& entries);

}  // namespace testserver
