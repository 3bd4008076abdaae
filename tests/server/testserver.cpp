/*
 * Runs a local TCP or TLS server that makes keys with its clients, decrypts their messages and
 * sends whatever a test asks for, faulty packets included. TestServer is the side tests call: its
 * setters write to SharedState under a mutex, and its send and close calls are queued to
 * ServerCore, which lives on a thread of its own with the sockets. Incoming bytes pass the
 * preamble check and the frame decoder, then go by frame prefix to the key exchange or to
 * decryption and the message handler. Each step is logged as an event. SharedState outlives
 * stop(), so keys, settings and events carry over to the next start().
 */
#include "tests/server/testserver.h"

#include "tests/server/crypto.h"
#include "tests/server/framing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <map>

#include <openssl/crypto.h>

namespace testserver {

namespace {

// The pause between single bytes when output goes out in pieces: a packet of 101 bytes takes about
// a second.
constexpr int kPieceIntervalMs = 10;
// A connection must open with this many bytes, which checkPreamble() judges, before the first
// frame.
constexpr int kPreambleSize = 9;

// Reads little-endian by starting at the highest byte: 01 00 00 00 00 00 00 00 gives 1. The caller
// must make sure that eight bytes follow the offset.
quint64 read64(const QByteArray& bytes, int offset)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

void append64(QByteArray& out, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char(value >> (8 * i)));
}

// Pads to eight digits, so 0x1a2b is logged as "0x00001a2b".
QString hexId(quint32 id)
{
    return QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
}

// The little-endian word a body starts with, which the log shows as its id: 78 56 34 12 gives
// 0x12345678. A body under four bytes gives 0 instead of a read past its end.
quint32 firstWord(const QByteArray& body)
{
    if (body.size() < 4)
        return 0;
    return quint32(quint8(body[0])) | (quint32(quint8(body[1])) << 8) |
           (quint32(quint8(body[2])) << 16) | (quint32(quint8(body[3])) << 24);
}

}  // namespace

// Shared by the caller's threads and the server thread. The RSA key and the two primes are fixed
// once the constructor is done and are read without the mutex; the settings and connection figures
// further down need it.
struct SharedState {
    SharedState()
    {
        crypto::closePrimes(&p, &q);
        // Clients are offered the decoy before the real fingerprint, so one that simply takes the
        // first entry picks a key the server does not have.
        fingerprints = {TestServer::kDecoyFingerprint, rsa.fingerprint()};
        // 0 is ruled out because a salt of 0 in SendOptions means "use the server's".
        do {
            salt = read64(crypto::randomBytes(8), 0);
        } while (salt == 0);
        clock.start();
    }

    // Copies the settings in one go, so that an exchange step works on one consistent set while
    // tests change them. Only the RSA key is passed by pointer, so the result must not outlive
    // this state.
    ExchangeSetup setup() const
    {
        QMutexLocker lock(&mutex);
        ExchangeSetup out;
        out.rsa = &rsa;
        out.fingerprints = fingerprints;
        out.p = p;
        out.q = q;
        // Computed here and not through serverTime(), which would lock the same non-recursive
        // mutex again and hang.
        out.serverTime = QDateTime::currentSecsSinceEpoch() + skew;
        out.faults = faults;
        return out;
    }

    qint64 serverTime() const
    {
        QMutexLocker lock(&mutex);
        return QDateTime::currentSecsSinceEpoch() + skew;
    }

    const crypto::RsaKey rsa;
    quint32 p = 0;
    quint32 q = 0;
    EventLog log;
    QElapsedTimer clock;

    mutable QMutex mutex;  // guards the members below
    QList<quint64> fingerprints;
    qint32 skew = 0;
    ExchangeFaults faults;
    // Filled by finished exchanges and by registerKey(). It survives a restart, so a client can
    // come back with a key from an earlier run.
    QHash<quint64, QByteArray> keys;
    quint64 salt = 0;
    WriteMode writeMode = WriteMode::Whole;
    std::function<void(const ClientMessage&)> handler;
    QHostAddress address;
    quint16 port = 0;
    QSslCertificate tlsCertificate;
    QSslKey tlsKey;
    // Falls only when the connection's objects are cleaned up, a little after its id has left the
    // open set.
    int connections = 0;
    QSet<int> open;  // ids of the connections not disconnected yet
};

// Lives on the server thread: the listening socket and the connections.
class ServerCore : public QObject {
public:
    explicit ServerCore(std::shared_ptr<SharedState> state) : state_(std::move(state)) {}
    ~ServerCore() override { shutdown(); }

    bool listen(const QHostAddress& address, quint16 port);
    void shutdown();

    void sendMessage(const QByteArray& body, const SendOptions& options);
    void sendPlain(const QByteArray& body, quint64 prefix, int connection);
    void sendPackets(const QList<QByteArray>& payloads, quint64 prefix, int connection);
    void sendErrorPacket(qint32 code, int connection);
    void writeRaw(const QByteArray& bytes, int connection);
    void closeConnection(int connection);
    void closeAllConnections();

private:
    // Held through unique_ptr because the socket and timer callbacks capture its address, which
    // must stay the same until the connection is removed.
    struct Connection {
        int id = 0;
        QTcpSocket* socket = nullptr;
        QTimer* pieceTimer = nullptr;
        QByteArray preamble;
        bool preambleDone = false;
        // Set when the server closes or the peer disconnects; from then on nothing is read from
        // the connection and pick() passes over it.
        bool closed = false;
        // A close was asked for while bytes were still queued; writePiece() carries it out after
        // the last one.
        bool closeAfterPieces = false;
        FrameDecoder decoder;
        Exchange exchange;
        // The key made or last used successfully on this connection, and with the session id below
        // the default for sendMessage().
        quint64 keyId = 0;
        quint64 sessionId = 0;
        QByteArray pieces;
    };

    void onNewConnection();
    void onReadyRead(Connection* c);
    void onDisconnected(int id);
    void handleFrame(Connection* c, const FrameDecoder::Frame& frame);
    void handlePlain(Connection* c, const QByteArray& payload);
    void handleEncrypted(Connection* c, quint64 keyId, const QByteArray& payload);
    void fail(Connection* c, EventKind kind, const QString& detail);
    Connection* pick(int id, const QString& what);
    void write(Connection* c, const QByteArray& bytes);
    void writePiece(Connection* c);
    void close(Connection* c);
    QByteArray plainPayload(const QByteArray& body);
    void log(EventKind kind, const Connection* c, const QString& detail = QString(),
             quint64 keyId = 0, const ClientMessage* message = nullptr);

    std::shared_ptr<SharedState> state_;
    QTcpServer* server_ = nullptr;
    // Ordered by id, and ids only grow, so going backwards meets the newest connection first.
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextId_ = 1;
    // The low half of server message ids. It goes 1, 5, 9 and so on, which keeps ids distinct
    // within one second and their lowest two bits at 01.
    quint32 messageCounter_ = 1;
};

bool ServerCore::listen(const QHostAddress& address, quint16 port)
{
    // The certificate is read once per listen, so a change made by setTls() while the server runs
    // counts from the next start().
    QSslCertificate certificate;
    QSslKey key;
    {
        QMutexLocker lock(&state_->mutex);
        certificate = state_->tlsCertificate;
        key = state_->tlsKey;
    }
    if (certificate.isNull()) {
        server_ = new QTcpServer(this);
    } else {
        auto* tls = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        server_ = tls;
    }
    // A TLS connection is pending only once its handshake is done.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &ServerCore::onNewConnection);
    if (!server_->listen(address, port)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    QMutexLocker lock(&state_->mutex);
    // Taken from the socket and not from the arguments: with port 0 the system chooses the port,
    // and tests learn it here.
    state_->address = server_->serverAddress();
    state_->port = server_->serverPort();
    return true;
}

// Runs from stop() and again from the destructor, where it finds nothing left to close.
void ServerCore::shutdown()
{
    for (auto& [id, c] : connections_) {
        // abort() emits disconnected at once. Without this line onDisconnected() would run in the
        // middle of the loop and log an event for a connection being deleted.
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
        delete c->pieceTimer;
    }
    connections_.clear();
    delete server_;
    server_ = nullptr;
    QMutexLocker lock(&state_->mutex);
    state_->connections = 0;
    state_->open.clear();
    state_->address = QHostAddress();
    state_->port = 0;
}

void ServerCore::log(EventKind kind, const Connection* c, const QString& detail, quint64 keyId,
                     const ClientMessage* message)
{
    ServerEvent event;
    event.kind = kind;
    event.connection = c ? c->id : 0;
    event.keyId = keyId;
    event.detail = detail;
    if (message)
        event.message = *message;
    event.msecs = state_->clock.elapsed();
    state_->log.append(event);
}

// One signal can stand for several waiting sockets, so the loop takes them until none is left.
void ServerCore::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        Connection* raw = c.get();
        raw->id = nextId_++;
        raw->socket = socket;
        // The connection owns its socket from here: the parent is cleared so that deleting the
        // server does not delete the socket too.
        socket->setParent(nullptr);
        // Small writes (byte pieces) leave at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        raw->pieceTimer = new QTimer;
        raw->pieceTimer->setInterval(kPieceIntervalMs);
        connect(raw->pieceTimer, &QTimer::timeout, this, [this, raw] { writePiece(raw); });
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        const int id = raw->id;
        // Captures the id and not the pointer, so a late call for a connection already removed
        // finds nothing and returns.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { onDisconnected(id); });
        connections_[id] = std::move(c);
        {
            QMutexLocker lock(&state_->mutex);
            ++state_->connections;
            state_->open.insert(id);
        }
        log(EventKind::Connected, raw,
            socket->peerAddress().toString() + QLatin1Char(':') +
                QString::number(socket->peerPort()));
        // Bytes that came before readyRead was connected raise no new signal of their own, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(raw);
    }
}

// Marks the connection closed and not open at once, but leaves deleting it to a queued call, since
// this may run inside a write or close still using it.
void ServerCore::onDisconnected(int id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection* c = it->second.get();
    if (!c->closed)
        c->closed = true;
    {
        QMutexLocker lock(&state_->mutex);
        state_->open.remove(id);
    }
    log(EventKind::Disconnected, c);
    // Not while a handler of this socket may still run.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Looked up again because shutdown() may have removed the connection while this call
            // was queued.
            auto found = connections_.find(id);
            if (found == connections_.end())
                return;
            found->second->socket->disconnect(this);
            found->second->socket->deleteLater();
            found->second->pieceTimer->deleteLater();
            connections_.erase(found);
            QMutexLocker lock(&state_->mutex);
            --state_->connections;
        },
        Qt::QueuedConnection);
}

// Collects the preamble over as many reads as it takes, then feeds the rest to the decoder. If 4
// bytes come first and 20 next, need is 5 on the second read and the remaining 15 are frame data.
void ServerCore::onReadyRead(Connection* c)
{
    if (c->closed)
        return;
    QByteArray bytes = c->socket->readAll();
    if (!c->preambleDone) {
        const qsizetype need = kPreambleSize - c->preamble.size();
        c->preamble += bytes.left(need);
        bytes.remove(0, need);
        if (c->preamble.size() < kPreambleSize)
            return;
        c->preambleDone = true;
        const QString problem = checkPreamble(c->preamble);
        if (!problem.isEmpty()) {
            fail(c, EventKind::BadPreamble, problem);
            return;
        }
        log(EventKind::Preamble, c);
    }
    c->decoder.feed(bytes);
    FrameDecoder::Frame frame;
    // One read may hold several frames or only part of one; the decoder keeps the rest. A frame's
    // handling can close the connection, hence the check on each turn.
    while (!c->closed && c->decoder.next(&frame))
        handleFrame(c, frame);
    // Looked at only after the frames completed before the bad bytes have been handled.
    if (!c->closed && c->decoder.state() == FrameDecoder::State::Error)
        fail(c, EventKind::BadFrame, c->decoder.error());
}

void ServerCore::fail(Connection* c, EventKind kind, const QString& detail)
{
    // Logged before closing, so the cause stands ahead of the Disconnected event in the log.
    log(kind, c, detail);
    close(c);
}

void ServerCore::handleFrame(Connection* c, const FrameDecoder::Frame& frame)
{
    if (frame.errorPacket) {
        log(EventKind::ErrorPacket, c, QString::number(frame.errorCode));
        return;
    }
    // Prefix 0 marks an unencrypted exchange message; another value is the id of the key the
    // payload is encrypted with.
    if (frame.prefix == 0)
        handlePlain(c, frame.payload);
    else
        handleEncrypted(c, frame.prefix, frame.payload);
}

// Layout: message id (8 bytes), body length (4), body, padding. A 40-byte payload with length 20
// leaves 28 bytes after the header, of which 20 are body and 8 padding. A malformed payload is
// logged and dropped, and the connection stays open.
void ServerCore::handlePlain(Connection* c, const QByteArray& payload)
{
    ClientMessage message;
    message.connection = c->id;
    if (payload.size() < 12) {
        log(EventKind::HandshakeError, c,
            QStringLiteral("unencrypted payload of %1 bytes").arg(payload.size()));
        return;
    }
    message.msgId = read64(payload, 0);
    const QByteArray lengthBytes = payload.mid(8, 4);
    message.length = quint32(firstWord(lengthBytes));
    // The subtraction cannot go below zero, because payloads under 12 bytes have already returned.
    if (message.length > quint32(payload.size() - 12) || message.length % 4 != 0) {
        log(EventKind::HandshakeError, c,
            QStringLiteral("unencrypted body length %1 in %2 bytes")
                .arg(message.length)
                .arg(payload.size() - 12));
        return;
    }
    message.body = payload.mid(12, message.length);
    message.padding = int(payload.size() - 12 - message.length);
    log(EventKind::PlainMessage, c, hexId(message.constructorId()), 0, &message);

    // The exchange keeps its progress per connection, while the setup is taken afresh for each
    // message, so changed faults or fingerprints count from the next step.
    const Exchange::Outcome outcome = c->exchange.handle(message.body, state_->setup());
    log(outcome.event, c, outcome.detail, outcome.keyId);
    if (!outcome.key.isEmpty()) {
        // The key is stored before the answer is written, so key() already knows it by the time
        // the client sees that answer.
        const quint64 keyId = crypto::authKeyId(outcome.key);
        {
            QMutexLocker lock(&state_->mutex);
            state_->keys.insert(keyId, outcome.key);
        }
        c->keyId = keyId;
        log(EventKind::AuthKeyCreated, c, crypto::fingerprintText(keyId), keyId);
    }
    if (!outcome.answer.isEmpty()) {
        write(c, encodePacket(plainPayload(outcome.answer), outcome.answerPrefix, randomMask()));
        log(EventKind::Sent, c, QStringLiteral("plain ") + hexId(firstWord(outcome.answer)),
            outcome.answerPrefix);
    }
}

void ServerCore::handleEncrypted(Connection* c, quint64 keyId, const QByteArray& payload)
{
    QByteArray key;
    std::function<void(const ClientMessage&)> handler;
    {
        QMutexLocker lock(&state_->mutex);
        key = state_->keys.value(keyId);
        // The handler is copied under the lock and called without it, so it may itself call
        // members that lock, such as key() or salt().
        handler = state_->handler;
    }
    if (key.isEmpty()) {
        log(EventKind::UnknownKeyId, c, crypto::fingerprintText(keyId), keyId);
        return;
    }
    ClientMessage message;
    message.connection = c->id;
    message.keyId = keyId;
    QString error;
    if (!decryptClientMessage(key, payload, &message, &error)) {
        log(EventKind::BadMessage, c, error, keyId, &message);
        return;
    }
    // Remembered only after decryption worked, so a damaged message does not change where
    // sendMessage() directs its answers.
    c->keyId = keyId;
    c->sessionId = message.sessionId;
    log(EventKind::Message, c, hexId(message.constructorId()), keyId, &message);
    // Runs on the server thread. The handler may send, as that is only queued, but must not call
    // start() or stop(), which wait for this thread.
    if (handler)
        handler(message);
}

// A negative id means the newest connection still open: with 1, 2 and 3 known and 3 closed, it is
// 2. When none fits, the failed send is logged without a connection and null is returned.
ServerCore::Connection* ServerCore::pick(int id, const QString& what)
{
    Connection* c = nullptr;
    if (id < 0) {
        for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
            if (!it->second->closed) {
                c = it->second.get();
                break;
            }
        }
    } else {
        auto it = connections_.find(id);
        if (it != connections_.end() && !it->second->closed)
            c = it->second.get();
    }
    if (!c)
        log(EventKind::Sent, nullptr, what + QStringLiteral(": no open connection"));
    return c;
}

void ServerCore::write(Connection* c, const QByteArray& bytes)
{
    WriteMode mode;
    {
        QMutexLocker lock(&state_->mutex);
        mode = state_->writeMode;
    }
    // While pieces are queued, even whole writes join the queue; written directly, they would land
    // in the middle of a packet.
    if (mode == WriteMode::Whole && c->pieces.isEmpty()) {
        c->socket->write(bytes);
        return;
    }
    c->pieces += bytes;
    if (!c->pieceTimer->isActive()) {
        // The first byte leaves at once and the timer sends the others.
        writePiece(c);
        c->pieceTimer->start();
    }
}

void ServerCore::writePiece(Connection* c)
{
    if (c->closed || c->pieces.isEmpty()) {
        c->pieceTimer->stop();
        return;
    }
    c->socket->write(c->pieces.left(1));
    // Pushes the byte out now, so that it is not gathered with the next one.
    c->socket->flush();
    c->pieces.remove(0, 1);
    if (c->pieces.isEmpty()) {
        c->pieceTimer->stop();
        if (c->closeAfterPieces)
            close(c);
    }
}

// With pieces waiting, only notes the wish and leaves the connection open, so that bytes already
// promised still arrive. The call from writePiece() finds the queue empty and disconnects.
void ServerCore::close(Connection* c)
{
    if (c->closed)
        return;
    if (!c->pieces.isEmpty()) {
        c->closeAfterPieces = true;
        return;
    }
    c->closed = true;
    c->socket->disconnectFromHost();
}

QByteArray ServerCore::plainPayload(const QByteArray& body)
{
    QByteArray payload;
    const quint32 counter = messageCounter_;
    messageCounter_ += 4;
    // Seconds of the skewed server clock in the high half, the counter in the low half.
    // serverTime() locks the mutex, so the caller must not hold it.
    append64(payload, (quint64(state_->serverTime()) << 32) | counter);
    const quint32 length = quint32(body.size());
    for (int i = 0; i < 4; ++i)
        payload.append(char(length >> (8 * i)));
    payload += body;
    return payload;
}

void ServerCore::sendMessage(const QByteArray& body, const SendOptions& options)
{
    Connection* c = pick(options.connection, QStringLiteral("message"));
    if (!c)
        return;
    // A key id, session id or salt of 0 in the options means the connection's own or the server's.
    const quint64 keyId = options.keyId ? options.keyId : c->keyId;
    QByteArray key;
    quint64 salt;
    {
        QMutexLocker lock(&state_->mutex);
        key = state_->keys.value(keyId);
        salt = options.salt ? options.salt : state_->salt;
    }
    // Happens when the connection has made or used no key yet, or when the given id is unknown. It
    // is logged and nothing is sent.
    if (key.isEmpty()) {
        log(EventKind::Sent, c, QStringLiteral("message: no key"), keyId);
        return;
    }
    QByteArray bytes;
    quint64 prefix = 0;
    // At least one copy goes out, even for a count of 0.
    for (int i = 0; i < qMax(1, options.copies); ++i) {
        ServerMessage message;
        message.salt = salt;
        message.sessionId = options.sessionId ? options.sessionId : c->sessionId;
        // A given message id applies to the first copy alone; later ones get fresh ids. Three
        // copies with id X are sent as X, then as two new ids whose low halves lie 4 apart.
        if (options.msgId && i == 0) {
            message.msgId = options.msgId;
        } else {
            message.msgId = (quint64(state_->serverTime()) << 32) | messageCounter_;
            messageCounter_ += 4;
        }
        message.seqNo = options.seqNo;
        message.body = body;
        const QByteArray payload = encryptServerMessage(key, message, options.fault, &prefix);
        bytes += encodePacket(payload, prefix, randomMask());
    }
    // All copies go out in one write, so the client may find several packets in a single read.
    write(c, bytes);
    log(EventKind::Sent, c,
        QStringLiteral("message ") + hexId(firstWord(body)) +
            (options.copies > 1 ? QStringLiteral(" x%1").arg(options.copies) : QString()),
        prefix);
}

void ServerCore::sendPlain(const QByteArray& body, quint64 prefix, int connection)
{
    if (Connection* c = pick(connection, QStringLiteral("plain"))) {
        write(c, encodePacket(plainPayload(body), prefix, randomMask()));
        log(EventKind::Sent, c, QStringLiteral("plain ") + hexId(firstWord(body)), prefix);
    }
}

// Frames the payloads as they are, without encrypting them or adding a header, and writes them
// together.
void ServerCore::sendPackets(const QList<QByteArray>& payloads, quint64 prefix, int connection)
{
    if (Connection* c = pick(connection, QStringLiteral("packets"))) {
        QByteArray bytes;
        for (const QByteArray& payload : payloads)
            bytes += encodePacket(payload, prefix, randomMask());
        write(c, bytes);
        log(EventKind::Sent, c, QStringLiteral("packets %1").arg(payloads.size()), prefix);
    }
}

void ServerCore::sendErrorPacket(qint32 code, int connection)
{
    if (Connection* c = pick(connection, QStringLiteral("error packet"))) {
        write(c, encodeErrorPacket(code, randomMask()));
        log(EventKind::Sent, c, QStringLiteral("error packet %1").arg(code));
    }
}

// The bytes go out with no framing at all, for streams that encodePacket() would not produce.
void ServerCore::writeRaw(const QByteArray& bytes, int connection)
{
    if (Connection* c = pick(connection, QStringLiteral("raw"))) {
        write(c, bytes);
        log(EventKind::Sent, c, QStringLiteral("raw %1 bytes").arg(bytes.size()));
    }
}

void ServerCore::closeConnection(int connection)
{
    if (Connection* c = pick(connection, QStringLiteral("close"))) {
        log(EventKind::Sent, c, QStringLiteral("close"));
        close(c);
    }
}

void ServerCore::closeAllConnections()
{
    int closed = 0;
    // close() may run onDisconnected() at once, but that only queues the removal, so the map does
    // not change during the loop.
    for (auto& [id, c] : connections_) {
        if (c->closed)
            continue;
        log(EventKind::Sent, c.get(), QStringLiteral("close"));
        close(c.get());
        ++closed;
    }
    if (closed == 0)
        log(EventKind::Sent, nullptr, QStringLiteral("close all: no open connection"));
}

TestServer::TestServer() : state_(std::make_shared<SharedState>())
{
    if (!state_->rsa.isValid())
        qFatal("the test server could not make its RSA key");
}

TestServer::~TestServer()
{
    stop();
}

// Stops a running server first. Returns once the socket listens or has failed to; after a failure
// the thread is gone again. Must not be called on the server thread, which it waits for.
bool TestServer::start(const QHostAddress& address, quint16 port)
{
    stop();
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("testserver"));
    core_ = new ServerCore(state_);
    core_->moveToThread(thread_);
    // The core is deleted on its own thread as that ends, where its socket objects belong.
    QObject::connect(thread_, &QThread::finished, core_, &QObject::deleteLater);
    // OpenSSL's per-thread state goes with the loop: the thread's own exit
    // handlers may run only after wait() has returned, too late at exit.
    QObject::connect(
        thread_, &QThread::finished, thread_, [] { OPENSSL_thread_stop(); }, Qt::DirectConnection);
    thread_->start();
    bool ok = false;
    ServerCore* core = core_;
    // Blocks until listen() has returned, which is why the lambda may write to a local variable by
    // reference.
    QMetaObject::invokeMethod(
        core_, [core, &ok, address, port] { ok = core->listen(address, port); },
        Qt::BlockingQueuedConnection);
    if (!ok)
        stop();
    return ok;
}

// Closes the sockets on their own thread, then ends the thread and waits for it. A second call
// does nothing. Called from the message handler it would wait for itself.
void TestServer::stop()
{
    if (!thread_)
        return;
    ServerCore* core = core_;
    QMetaObject::invokeMethod(
        core_, [core] { core->shutdown(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    core_ = nullptr;
}

QHostAddress TestServer::address() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->address;
}

quint16 TestServer::port() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->port;
}

QString TestServer::rsaModulusHex() const
{
    return state_->rsa.modulusHex();
}

QString TestServer::rsaExponentHex() const
{
    return state_->rsa.exponentHex();
}

quint64 TestServer::keyFingerprint() const
{
    return state_->rsa.fingerprint();
}

QString TestServer::keyFingerprintText() const
{
    return crypto::fingerprintText(keyFingerprint());
}

// A null certificate makes the next start() listen on plain TCP.
void TestServer::setTls(const QSslCertificate& certificate, const QSslKey& key)
{
    QMutexLocker lock(&state_->mutex);
    state_->tlsCertificate = certificate;
    state_->tlsKey = key;
}

// Replaces the whole list, the real fingerprint included; a test that wants a working exchange has
// to put it back in.
void TestServer::setFingerprints(const QList<quint64>& fingerprints)
{
    QMutexLocker lock(&state_->mutex);
    state_->fingerprints = fingerprints;
}

QList<quint64> TestServer::fingerprints() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->fingerprints;
}

quint32 TestServer::p() const
{
    return state_->p;
}

quint32 TestServer::q() const
{
    return state_->q;
}

// Shifts the time given to the exchange and the one in message ids: -300 makes new ids five
// minutes old. Event times are not affected.
void TestServer::setTimeSkew(qint32 seconds)
{
    QMutexLocker lock(&state_->mutex);
    state_->skew = seconds;
}

void TestServer::setExchangeFaults(const ExchangeFaults& faults)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults = faults;
}

// Lets a client skip the exchange and use a key it already holds. The id is derived from the key,
// so registering the same key twice changes nothing.
quint64 TestServer::registerKey(const QByteArray& key256)
{
    Q_ASSERT(key256.size() == 256);
    const quint64 keyId = crypto::authKeyId(key256);
    QMutexLocker lock(&state_->mutex);
    state_->keys.insert(keyId, key256);
    return keyId;
}

QByteArray TestServer::key(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->keys.value(keyId);
}

// In no particular order, as the keys sit in a hash.
QList<quint64> TestServer::keyIds() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->keys.keys();
}

void TestServer::setSalt(quint64 salt)
{
    QMutexLocker lock(&state_->mutex);
    state_->salt = salt;
}

quint64 TestServer::salt() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->salt;
}

// A message being handled at this moment may still reach the previous handler, since the server
// thread works on its own copy.
void TestServer::setMessageHandler(std::function<void(const ClientMessage&)> handler)
{
    QMutexLocker lock(&state_->mutex);
    state_->handler = std::move(handler);
}

// Queues work for the server thread and returns before it has run, so callers pass copies of their
// arguments. Calls from that thread see core_ without a lock: start() sets it before the thread
// runs and stop() clears it after the thread ended.
void TestServer::post(std::function<void(ServerCore*)> work)
{
    if (!core_) {
        ServerEvent event;
        event.kind = EventKind::Sent;
        event.detail = QStringLiteral("not running");
        state_->log.append(event);
        return;
    }
    ServerCore* core = core_;
    QMetaObject::invokeMethod(
        core_, [core, work = std::move(work)] { work(core); }, Qt::QueuedConnection);
}

void TestServer::sendMessage(const QByteArray& body, const SendOptions& options)
{
    post([body, options](ServerCore* core) { core->sendMessage(body, options); });
}

void TestServer::sendPlain(const QByteArray& body, quint64 prefix, int connection)
{
    post([=](ServerCore* core) { core->sendPlain(body, prefix, connection); });
}

void TestServer::sendPacket(const QByteArray& payload, quint64 prefix, int connection)
{
    sendPackets({payload}, prefix, connection);
}

void TestServer::sendPackets(const QList<QByteArray>& payloads, quint64 prefix, int connection)
{
    post([=](ServerCore* core) { core->sendPackets(payloads, prefix, connection); });
}

void TestServer::sendErrorPacket(qint32 code, int connection)
{
    post([=](ServerCore* core) { core->sendErrorPacket(code, connection); });
}

void TestServer::writeRaw(const QByteArray& bytes, int connection)
{
    post([=](ServerCore* core) { core->writeRaw(bytes, connection); });
}

// Bytes already queued as pieces still leave one at a time after a switch back to whole writes.
void TestServer::setWriteMode(WriteMode mode)
{
    QMutexLocker lock(&state_->mutex);
    state_->writeMode = mode;
}

void TestServer::closeConnection(int connection)
{
    post([=](ServerCore* core) { core->closeConnection(connection); });
}

void TestServer::closeAllConnections()
{
    post([](ServerCore* core) { core->closeAllConnections(); });
}

QList<ServerEvent> TestServer::events() const
{
    return state_->log.events();
}

QList<ServerEvent> TestServer::events(EventKind kind) const
{
    return state_->log.events(kind);
}

int TestServer::count(EventKind kind) const
{
    return state_->log.count(kind);
}

ServerEvent TestServer::last(EventKind kind) const
{
    return state_->log.last(kind);
}

// Only messages that were decrypted; exchange messages and failed ones are logged under other
// kinds.
QList<ClientMessage> TestServer::messages() const
{
    QList<ClientMessage> out;
    for (const ServerEvent& e : state_->log.events(EventKind::Message))
        out.append(e.message);
    return out;
}

void TestServer::clearEvents()
{
    state_->log.clear();
}

void TestServer::setEventObserver(std::function<void(const ServerEvent&)> observer)
{
    state_->log.setObserver(std::move(observer));
}

// Can still count a connection for which isOpen() is already false, until its queued cleanup has
// run.
int TestServer::connectionCount() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->connections;
}

bool TestServer::isOpen(int connection) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->open.contains(connection);
}

}  // namespace testserver
