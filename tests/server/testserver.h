#pragma once

// The loopback test server: an in-process protocol server on a thread of its
// own for the network tests (and, through the brivola-testserver program, for
// trying the client by hand). It checks the client's preamble, frames its
// packets itself, runs the server side of authorisation-key creation with an
// RSA-2048 key of its own, keeps a key table, decrypts and checks the client's
// messages and writes its own, and can misbehave in every way the client must
// survive. Everything it sees goes into an event log that tests wait on:
//
//     testserver::TestServer server;
//     QVERIFY(server.start());
//     // client configuration: server.rsaModulusHex(), server.rsaExponentHex(),
//     // server.keyFingerprintText(); endpoint server.address():server.port()
//     QTRY_COMPARE(server.count(testserver::EventKind::AuthKeyCreated), 1);
//
// Every member function may be called from any thread. Sending functions
// queue their work on the server thread, in call order; with no open
// connection they do nothing but log a Sent event saying so.

#include "tests/server/encrypted.h"
#include "tests/server/events.h"
#include "tests/server/exchange.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace testserver {

class ServerCore;
struct SharedState;

enum class WriteMode {
    Whole,       // each write at once
    BytePieces,  // one byte every 10 ms
};

struct SendOptions {
    int connection = -1;  // -1: the newest open connection
    quint64 msgId = 0;    // 0: the server's next message id
    quint32 seqNo = 0;
    quint64 salt = 0;       // 0: the server's salt
    quint64 sessionId = 0;  // 0: the session id of the connection's last client message
    quint64 keyId = 0;      // 0: the connection's key (the one it created or last used)
    MessageFault fault = MessageFault::None;
    int copies = 1;  // that many messages (each with its own id) in one write
};

class TestServer {
public:
    // A key the server offers first and never holds.
    static constexpr quint64 kDecoyFingerprint = Q_UINT64_C(0x0123456789abcdef);

    // Makes the RSA key pair and the primes p and q; listens only after start().
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Listens on `address` (127.0.0.1 or another 127.x.y.z) at `port` (0: any
    // free port). False when the port cannot be had.
    bool start(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    // From the next start() on, connections are TLS with this leaf (a null
    // certificate: plain TCP again).
    void setTls(const QSslCertificate& certificate, const QSslKey& key);
    // Closes every connection and ends the thread; start() may follow.
    void stop();
    QHostAddress address() const;
    quint16 port() const;

    // The server's RSA key, as the client's configuration names it.
    QString rsaModulusHex() const;
    QString rsaExponentHex() const;
    quint64 keyFingerprint() const;
    // 16 lower-case hex digits, most significant first.
    QString keyFingerprintText() const;
    // What resPQ offers; default {kDecoyFingerprint, keyFingerprint()}.
    void setFingerprints(const QList<quint64>& fingerprints);
    QList<quint64> fingerprints() const;

    // pq = p·q, p < q < 2^32, q the next prime after p.
    quint32 p() const;
    quint32 q() const;
    // serverTime = the server's clock + skew (seconds).
    void setTimeSkew(qint32 seconds);
    // For the exchanges that start (or go on) from now.
    void setExchangeFaults(const ExchangeFaults& faults);

    // The key table: keys made by exchanges and registered ones.
    quint64 registerKey(const QByteArray& key256);
    // Empty when the id is unknown.
    QByteArray key(quint64 keyId) const;
    QList<quint64> keyIds() const;

    // The salt of every server message (non-zero, random at first).
    void setSalt(quint64 salt);
    quint64 salt() const;

    // Called on the server thread for every client message that passes its
    // checks (after its Message event); may call the sending functions.
    void setMessageHandler(std::function<void(const ClientMessage&)> handler);

    // An encrypted message carrying `body` (one serialised object).
    void sendMessage(const QByteArray& body, const SendOptions& options = SendOptions());
    // An unencrypted message (message id, length, body) under `prefix`.
    void sendPlain(const QByteArray& body, quint64 prefix = 0, int connection = -1);
    // One packet of `payload` words under `prefix`.
    void sendPacket(const QByteArray& payload, quint64 prefix, int connection = -1);
    // Several packets in one write.
    void sendPackets(const QList<QByteArray>& payloads, quint64 prefix, int connection = -1);
    // A one-word transport error packet.
    void sendErrorPacket(qint32 code, int connection = -1);
    // Bytes as they are.
    void writeRaw(const QByteArray& bytes, int connection = -1);
    void setWriteMode(WriteMode mode);
    // Closes the connection (after what is already written).
    void closeConnection(int connection = -1);
    // Closes every open connection that way; the server goes on listening.
    void closeAllConnections();

    // The event log.
    QList<ServerEvent> events() const;
    QList<ServerEvent> events(EventKind kind) const;
    int count(EventKind kind) const;
    ServerEvent last(EventKind kind) const;
    QList<ClientMessage> messages() const;
    void clearEvents();
    // Called on the server thread after each event (the standalone program prints them).
    void setEventObserver(std::function<void(const ServerEvent&)> observer);
    // Connections open now.
    int connectionCount() const;
    // False once that connection is disconnected (or was never made).
    bool isOpen(int connection) const;

private:
    void post(std::function<void(ServerCore*)> work);

    std::shared_ptr<SharedState> state_;
    QThread* thread_ = nullptr;
    ServerCore* core_ = nullptr;
};

}  // namespace testserver
