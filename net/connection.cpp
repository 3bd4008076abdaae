#include "net/connection.h"

#include "app/core/aesige.h"
#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/hashing.h"
#include "app/core/singlequeuedcall.h"
#include "app/platform/environment.h"
#include "net/authimpl.h"
#include "net/connectionowner.h"
#include "net/sessiondata.h"
#include "net/timings.h"
#include "tl/core/rvexception.h"
#include "tl/schema/transport/requests.h"

#include <QReadLocker>
#include <QThread>

#include <openssl/crypto.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#endif

#include <cstring>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::conn";

template <typename... Args>
void log(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection

Connection::Connection(ConnectionSession* session, qint32 reconnectAttempts)
{
    registerConnectionStateType();
    thread_ = new QThread;
    impl_ = new ConnectionImpl(session, reconnectAttempts, thread_);
    QObject::connect(impl_, &ConnectionImpl::stateChanged, session,
                     &ConnectionSession::onConnectionStateChanged, Qt::QueuedConnection);
    QObject::connect(impl_, &ConnectionImpl::errorHappens, session,
                     &ConnectionSession::onConnectionError, Qt::QueuedConnection);
    QObject::connect(impl_, &ConnectionImpl::haveResponse, session,
                     &ConnectionSession::responseReceived, Qt::QueuedConnection);
    QObject::connect(impl_, &ConnectionImpl::remoteSessionCreated, session,
                     &ConnectionSession::onRemoteSessionCreated, Qt::QueuedConnection);
    QObject::connect(impl_, &ConnectionImpl::remoteSessionDestroyed, session,
                     &ConnectionSession::stop, Qt::QueuedConnection);
    QObject::connect(impl_, &ConnectionImpl::requestsSent, session,
                     &ConnectionSession::onRequestsSent, Qt::QueuedConnection);
    QObject::connect(session, &ConnectionSession::haveRequests, impl_,
                     &ConnectionImpl::processQueuedRequests, Qt::QueuedConnection);
}

Connection::~Connection()
{
    if (impl_)
        stop();
    if (thread_->wait(connectionTimings().threadWait)) {
        delete thread_;
        return;
    }
    // A thread busy for longer (a slow key exchange) ends by itself; it
    // must not be deleted while it runs.
    log(AppLog::Warn, LogNormal, "Connection::~Connection() thread still running");
    QThread* thread = thread_;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        thread->wait();
        delete thread;
    }
}

void Connection::start()
{
    if (thread_->isRunning()) {
        log(AppLog::Error, LogNormal, "Connection::start() already started");
        return;
    }
    thread_->start(QThread::InheritPriority);
}

void Connection::stop()
{
    ConnectionImpl* impl = impl_;
    impl_ = nullptr;
    if (impl) {
        QObject::disconnect(impl, nullptr, nullptr, nullptr);
        QObject::disconnect(impl->session(), nullptr, impl, nullptr);
    }
    if (thread_->isRunning()) {
        thread_->quit();
        return;
    }
    log(AppLog::Error, LogNormal, "Connection::stop() already stopped");
    // A thread that never ran leaves its worker to us.
    if (impl && !thread_->isFinished())
        delete impl;
}

bool Connection::connectToServer()
{
    if (!impl_)
        return false;
    return QMetaObject::invokeMethod(impl_, "connectToServer", Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// ConnectionImpl: construction, thread, states

ConnectionImpl::ConnectionImpl(ConnectionSession* session, qint32 reconnectAttempts,
                               QThread* thread)
    : session_(session),
      reconnectAttempts_(reconnectAttempts),
      socket_(this),
      initConnectionTimer_(this),
      pauseSendTimer_(this),
      socketConnectTimer_(this),
      oldConnectionTimer_(this),
      pingTimer_(this),
      reconnectTimer_(this),
      processInputCall_(new SingleQueuedCall(this, "processInputPackets")),
      ackTimer_(this),
      bufferedCheckTimer_(this)
{
    const ConnectionTimings& t = connectionTimings();
    initConnectionTimer_.setInterval(t.initConnection);
    initConnectionTimer_.setSingleShot(true);
    pauseSendTimer_.setSingleShot(true);
    socketConnectTimer_.setInterval(t.socketConnect);
    socketConnectTimer_.setSingleShot(true);
    oldConnectionTimer_.setInterval(t.oldConnection);
    oldConnectionTimer_.setSingleShot(true);
    pingTimer_.setInterval(t.ping);
    pingTimer_.setSingleShot(false);
    reconnectTimer_.setSingleShot(true);
    ackTimer_.setInterval(t.ack);
    ackTimer_.setSingleShot(true);
    bufferedCheckTimer_.setInterval(t.bufferedCheck);

    moveToThread(thread);

    connect(this, &ConnectionImpl::haveRequests, this, &ConnectionImpl::processQueuedRequests,
            Qt::QueuedConnection);
    connect(thread, &QThread::started, this, &ConnectionImpl::onThreadStarted,
            Qt::DirectConnection);
    connect(thread, &QThread::finished, this, &ConnectionImpl::onThreadFinished,
            Qt::DirectConnection);
    connect(&initConnectionTimer_, &QTimer::timeout, this, &ConnectionImpl::initConnectionTimeout);
    connect(&pauseSendTimer_, &QTimer::timeout, this, &ConnectionImpl::onPauseSendTimeout);
    connect(&socketConnectTimer_, &QTimer::timeout, this, &ConnectionImpl::socketConnectTimeout);
    connect(&oldConnectionTimer_, &QTimer::timeout, this, &ConnectionImpl::oldConnectionTimeout);
    connect(&pingTimer_, &QTimer::timeout, this, &ConnectionImpl::pingTimeout);
    connect(&reconnectTimer_, &QTimer::timeout, this, &ConnectionImpl::connectToServer);
    connect(&ackTimer_, &QTimer::timeout, this, &ConnectionImpl::processQueuedRequests);
    connect(&bufferedCheckTimer_, &QTimer::timeout, this, &ConnectionImpl::checkBuffered);
}

ConnectionImpl::~ConnectionImpl() = default;

ConnectionService* ConnectionImpl::service() const
{
    return session_->service();
}

qint32 ConnectionImpl::kind() const
{
    return session_->kind();
}

void ConnectionImpl::onThreadStarted()
{
    state_ = Disconnected;
    ConnectionService* svc = service();
    authKey_ = svc ? svc->authKey() : base::AuthKeyPtr();
    if (!authKey_)
        authKey_ = base::createAuthKey();
    if (svc) {
        connect(this, &ConnectionImpl::newAuthKey, svc, &ConnectionService::updateAuthKeyAsync,
                Qt::QueuedConnection);
        connect(svc, &ConnectionService::authKeyUpdated, this, &ConnectionImpl::onAuthKeyUpdated,
                Qt::QueuedConnection);
    }
    connect(&socket_, &QSslSocket::connected, this, &ConnectionImpl::onSocketConnected,
            Qt::QueuedConnection);
    connect(&socket_, &QSslSocket::encrypted, this, &ConnectionImpl::onSocketConnected,
            Qt::QueuedConnection);
    connect(&socket_, &QSslSocket::sslErrors, this, &ConnectionImpl::onSocketSslErrors,
            Qt::DirectConnection);
    connect(&socket_, &QSslSocket::disconnected, this, &ConnectionImpl::onSocketDisconnected,
            Qt::QueuedConnection);
    connect(&socket_, &QSslSocket::errorOccurred, this, &ConnectionImpl::onSocketError,
            Qt::DirectConnection);
    connect(&socket_, &QSslSocket::readyRead, this, &ConnectionImpl::onSocketReadyRead,
            Qt::DirectConnection);
    connect(&socket_, &QSslSocket::bytesWritten, this, &ConnectionImpl::checkBuffered,
            Qt::DirectConnection);
    connect(&socket_, &QSslSocket::encryptedBytesWritten, this, &ConnectionImpl::checkBuffered,
            Qt::DirectConnection);
    connectToServer();
}

void ConnectionImpl::onThreadFinished()
{
    if (state_ != Stopped) {
        const ConnectionState old = state_;
        state_ = Stopped;
        emit stateChanged(Stopped, old);
    }
    disconnect(&socket_, nullptr, this, nullptr);
    socket_.disconnectFromHost();
    reset();
    deleteLater();
    // OpenSSL's per-thread state (random generators, error queue) goes now:
    // the thread's own exit handlers may run after the process has ended.
    OPENSSL_thread_stop();
}

void ConnectionImpl::setState(ConnectionState state)
{
    if (state == state_)
        return;
    const ConnectionState old = state_;
    state_ = state;
    enterState(state);
    emit stateChanged(state, old);
}

void ConnectionImpl::fail()
{
    setState(Error);
}

void ConnectionImpl::enterState(ConnectionState state)
{
    const ConnectionTimings& t = connectionTimings();
    switch (state) {
        case Connecting:
            reconnectTimer_.stop();
            socketConnectTimer_.start();
            break;
        case Reconnecting:
            reset();
            if (retriesLeft_ >= 1) {
                --retriesLeft_;
                reconnectTimer_.start(t.reconnect);
            } else {
                reconnectTimer_.start(t.endpointSwitch);
            }
            break;
        case Authorization:
            // Only the main session creates keys; the others wait for one.
            if (kind() == 0) {
                authImpl_ = std::make_unique<AuthImpl>(this);
                authImpl_->start();
            }
            break;
        case Initialization:
            socketConnectTimer_.stop();
            initConnectionTimer_.start();
            sendInitConnection();
            break;
        case Connected:
            connectedAt_ = platform::clock()->elapsedMs();
            pendingPingId_ = 0;
            pingCounter_ = 0;
            sendPing();
            pingTimer_.start();
            oldConnectionTimer_.start();
            emit haveRequests();
            break;
        case Disconnected:
        case Error:
            connectedAt_ = 0;
            reset();
            break;
        case Stopped:
            break;
    }
}

void ConnectionImpl::reset()
{
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
    dropBuffered();
    packetReader_.reset();
    authImpl_.reset();
    initMessageId_ = 0;
    sendPaused_ = false;
    pendingPingId_ = 0;
    pingCounter_ = 0;
    reconnectTimer_.stop();
    initConnectionTimer_.stop();
    pauseSendTimer_.stop();
    socketConnectTimer_.stop();
    oldConnectionTimer_.stop();
    pingTimer_.stop();
    ackTimer_.stop();
}

void ConnectionImpl::onAuthKeyUpdated()
{
    ConnectionService* svc = service();
    if (!svc)
        return;
    base::AuthKeyPtr key = svc->authKey();
    if (!key)
        return;
    authKey_ = key;
    if (key->keyId() == 0)
        return;
    authImpl_.reset();
    if (state_ == Authorization)
        setState(Initialization);
    else
        processQueuedRequests();
}

// ---------------------------------------------------------------------------
// Socket

void ConnectionImpl::connectToServer()
{
    ConnectionService* svc = service();
    if (state_ == Disconnected || state_ == Error)
        endpointSwitchesLeft_ = qMax(0, svc ? svc->endpointsCount() - 1 : 0);
    else if (state_ != Reconnecting)
        return;
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        socket_.abort();
        return;
    }
    const config::DcEndpoint endpoint = svc ? svc->currentEndpoint() : config::DcEndpoint();
    if (!endpoint.isValid()) {
        log(AppLog::Critical, LogNormal, "connectToServer() incorrect dc endpoint address");
        fail();
        return;
    }
    log(AppLog::Info, LogExtended,
        QStringLiteral("connecting to %1:%2 (%3)")
            .arg(endpoint.host)
            .arg(endpoint.port)
            .arg(endpoint.type));
    setState(Connecting);
    if (endpoint.type == config::DcEndpoint::Tls)
        socket_.connectToHostEncrypted(endpoint.host, quint16(endpoint.port));
    else
        socket_.connectToHost(endpoint.host, quint16(endpoint.port));
}

void ConnectionImpl::onSocketConnected()
{
    // A TLS socket is connected once its handshake is done.
    if (socket_.mode() != QSslSocket::UnencryptedMode && !socket_.isEncrypted())
        return;
    if (state_ != Connecting)
        return;
    PacketWriter::writePreamble(&socket_);
    setState(authKey_->keyId() == 0 ? Authorization : Initialization);
}

void ConnectionImpl::onSocketDisconnected()
{
    disconnectPolicy();
}

void ConnectionImpl::disconnectPolicy()
{
    const ConnectionTimings& t = connectionTimings();
    ConnectionService* svc = service();
    if (connectedAt_ && platform::clock()->elapsedMs() - connectedAt_ > t.stableConnection) {
        connectedAt_ = 0;
        retriesLeft_ = reconnectAttempts_;
        endpointSwitchesLeft_ = qMax(0, svc ? svc->endpointsCount() - 1 : 0);
    }
    if (state_ >= Reconnecting && retriesLeft_ > 0) {
        setState(Reconnecting);
    } else if (kind() == 0 && state_ == Connecting && endpointSwitchesLeft_ > 0) {
        // A failed connect counts toward the endpoint switch too: the next
        // attempt dials the next endpoint instead of this one again.
        --endpointSwitchesLeft_;
        if (svc)
            svc->switchToNextEndpoint();
        setState(Reconnecting);
    } else if (kind() != 0 || state_ < Reconnecting) {
        setState(Disconnected);
    } else if (endpointSwitchesLeft_ > 0) {
        --endpointSwitchesLeft_;
        if (svc)
            svc->switchToNextEndpoint();
        setState(Reconnecting);
    } else {
        setState(Disconnected);
    }
}

void ConnectionImpl::onSocketSslErrors(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors)
        log(AppLog::Warn, LogExtended, "onSocketSslErrors()", error.errorString());
}

void ConnectionImpl::onSocketError(QAbstractSocket::SocketError error)
{
    log(AppLog::Error, LogNormal,
        QStringLiteral("onSocketError() error code (%1)").arg(int(error)));
    emit errorHappens(1);
    // A connect that fails (refused, no route, unknown host) ends without a
    // disconnect notice; it stands for one here, from the event loop, unless
    // the connect timer or a new state got there first.
    if (state_ == Connecting && socket_.state() == QAbstractSocket::UnconnectedState) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (state_ == Connecting && socket_.state() == QAbstractSocket::UnconnectedState)
                    disconnectPolicy();
            },
            Qt::QueuedConnection);
    }
}

void ConnectionImpl::handleProtocolError(qint32 code)
{
    log(AppLog::Error, LogNormal,
        QStringLiteral("handleProtocolError() error code (%1)").arg(code));
    emit errorHappens(code);
    if (code == 401 || code == 433) {
        fail();
    } else if (state_ >= Reconnecting && retriesLeft_ > 0) {
        setState(Reconnecting);
    } else {
        fail();
    }
}

quint64 ConnectionImpl::sessionIdForLog()
{
    SessionData& data = session_->data();
    QReadLocker lock(&data.idsLock);
    return data.sessionId;
}

void ConnectionImpl::socketConnectTimeout()
{
    log(AppLog::Warn, LogNormal, "socket connect timeout");
    socket_.abort();
    disconnectPolicy();
}

void ConnectionImpl::initConnectionTimeout()
{
    log(AppLog::Warn, LogNormal,
        QStringLiteral("sid(%1, %2) -- timeout (init connection)")
            .arg(kind())
            .arg(hex(sessionIdForLog())));
    socket_.abort();
}

void ConnectionImpl::pingTimeout()
{
    if (pendingPingId_ == 0) {
        sendPing();
        return;
    }
    log(AppLog::Warn, LogNormal,
        QStringLiteral("sid(%1, %2) -- timeout (ping)").arg(kind()).arg(hex(sessionIdForLog())));
    socket_.abort();
}

void ConnectionImpl::oldConnectionTimeout()
{
    log(AppLog::Warn, LogNormal,
        QStringLiteral("sid(%1, %2) -- timeout (old connection)")
            .arg(kind())
            .arg(hex(sessionIdForLog())));
    if (state_ == Connected)
        socket_.abort();
}

void ConnectionImpl::onPauseSendTimeout()
{
    sendPaused_ = false;
    processQueuedRequests();
}

void ConnectionImpl::sendPing()
{
    ++pingCounter_;
    auto ping = QSharedPointer<tl::MTPPingDelayDisconnect>::create(
        tl::core::TLlong(quint64(pingCounter_)), tl::core::TLint(105));
    auto request = RequestPtr::create(0, ping, false, connectionTimings().ping, 1);
    sendEncrypted(request);
    pendingPingId_ = pingCounter_;
}

// ---------------------------------------------------------------------------
// Packets

quint64 ConnectionImpl::nextMessageId()
{
    messageCounter_ += 4;
    const quint32 seconds = quint32(platform::clock()->serverTime());
    lastMessageId_ = qMax(quint64(seconds) << 32 | messageCounter_, lastMessageId_ + 4);
    return lastMessageId_;
}

void ConnectionImpl::writePacket(const tl::core::TLstream& payload, quint64 prefix)
{
    if (oldConnectionTimer_.isActive())
        oldConnectionTimer_.start();
    const qint64 before = bufferedBytes();
    PacketWriter::write(output_ ? output_ : &socket_, payload, prefix);
    writtenBytes_ += qMax<qint64>(0, bufferedBytes() - before);
}

void ConnectionImpl::writePacket(const QByteArray& payload, quint64 prefix)
{
    if (oldConnectionTimer_.isActive())
        oldConnectionTimer_.start();
    const qint64 before = bufferedBytes();
    PacketWriter::write(output_ ? output_ : &socket_, payload.constData(), payload.size(), prefix);
    writtenBytes_ += qMax<qint64>(0, bufferedBytes() - before);
}

void ConnectionImpl::onSocketReadyRead()
{
    while (socket_.state() == QAbstractSocket::ConnectedState && socket_.bytesAvailable() > 0) {
        const qint32 state = packetReader_.read(&socket_);
        if (state == PacketReader::Complete) {
            if (packetReader_.isErrorPacket()) {
                const qint32 code = std::as_const(packetReader_.packet())[0];
                packetReader_.reset();
                handleProtocolError(code);
            } else {
                inputQueue_.enqueue(std::move(packetReader_.packet()));
                packetReader_.reset();
                processInputCall_->schedule();
            }
        } else if (state == PacketReader::WaitHeader) {
            break;
        } else if (state == PacketReader::Failed) {
            log(AppLog::Critical, LogNormal, "onSocketReadyRead() packet read failed");
            fail();
            break;
        }
    }
}

void ConnectionImpl::processInputPackets()
{
    while (!inputQueue_.isEmpty()) {
        tl::core::TLstream packet = inputQueue_.head();
        if (state_ == Initialization || state_ == Connected) {
            receiveEncrypted(packet);
        } else if (state_ == Authorization && authImpl_) {
            bool accepted = true;
            try {
                accepted = authImpl_->handleMsg(packet);
            } catch (const RVException& e) {
                log(AppLog::Critical, LogNormal, e.what());
            }
            if (!accepted) {
                inputQueue_.clear();
                emit errorHappens(2);
                fail();
                return;
            }
            if (authImpl_->stage() == AuthImpl::Finished) {
                authKey_ = authImpl_->authKey();
                emit newAuthKey(authKey_);
            }
        } else {
            log(AppLog::Error, LogNormal, "failed to process input packets");
        }
        if (!inputQueue_.isEmpty())
            inputQueue_.dequeue();
    }
}

// ---------------------------------------------------------------------------
// Encryption

quint64 ConnectionImpl::sendEncrypted(const RequestPtr& request)
{
    stampOutgoing(request, IdsLocking::Whole, platform::clock()->elapsedMs());
    // Known before the bytes leave, so that a new-session notice for this
    // message finds it.
    const quint64 carrier = request->messageId();
    request->setCarrierId(carrier);
    if (request->isContainer()) {
        for (const RequestPtr& inner : static_cast<const RequestsContainer&>(*request).requests())
            inner->setCarrierId(carrier);
    }
    const tl::core::TLstream& plain = request->stream();
    quint8 digest[20];
    base::sha1(plain.constData(), request->dataSize(), digest);
    quint8 key[32];
    quint8 iv[32];
    base::aesKeyIvFromMsgKey(*authKey_, digest + 4, 0, key, iv);

    QByteArray payload(16 + plain.byteSize(), Qt::Uninitialized);
    std::memcpy(payload.data(), digest + 4, 16);
    base::aesIgeEncrypt(plain.constData(), payload.data() + 16, plain.byteSize(), key, iv);
    const qint64 before = writtenBytes_;
    writePacket(payload, authKey_->keyId());
    if (writtenBytes_ > before)
        noteBuffered(request);
    return request->messageId();
}

qint64 ConnectionImpl::bufferedBytes() const
{
    if (output_)
        return 0;
    qint64 bytes = socket_.bytesToWrite();
    if (socket_.mode() != QSslSocket::UnencryptedMode)
        bytes += socket_.encryptedBytesToWrite();
    return bytes;
}

qint64 ConnectionImpl::unsentBytes() const
{
    qint64 bytes = bufferedBytes();
    const qintptr fd = output_ ? -1 : socket_.socketDescriptor();
    if (fd >= 0) {
        int queued = 0;
#if defined(Q_OS_LINUX)
        if (::ioctl(int(fd), SIOCOUTQ, &queued) == 0 && queued > 0)
            bytes += queued;
#elif defined(Q_OS_MACOS)
        socklen_t length = sizeof queued;
        if (::getsockopt(int(fd), SOL_SOCKET, SO_NWRITE, &queued, &length) == 0 && queued > 0)
            bytes += queued;
#endif
    }
    return bytes;
}

void ConnectionImpl::noteBuffered(const RequestPtr& request)
{
    BufferedPacket packet;
    packet.end = writtenBytes_;
    auto add = [&packet](const RequestPtr& r) {
        if (r->contentRelated() && r->id() != 0) {
            r->setBuffered(true);
            packet.requests.append({r.toWeakRef(), r->sendCount()});
        }
    };
    if (request->isContainer()) {
        for (const RequestPtr& inner : static_cast<const RequestsContainer&>(*request).requests())
            add(inner);
    } else {
        add(request);
    }
    if (packet.requests.isEmpty())
        return;
    buffered_.append(packet);
    // The system's queue drains without a signal.
    if (!bufferedCheckTimer_.isActive())
        bufferedCheckTimer_.start();
}

void ConnectionImpl::checkBuffered()
{
    if (buffered_.isEmpty()) {
        bufferedCheckTimer_.stop();
        return;
    }
    const qint64 gone = writtenBytes_ - unsentBytes();
    if (buffered_.first().end > gone)
        return;
    const qint64 now = platform::clock()->elapsedMs();
    QWriteLocker lock(&session_->data().sentLock);
    while (!buffered_.isEmpty() && buffered_.first().end <= gone) {
        for (const auto& [weak, sends] : std::as_const(buffered_.first().requests)) {
            const RequestPtr r = weak.toStrongRef();
            if (r && r->buffered() && r->sendCount() == sends)
                r->markFlushed(now);
        }
        buffered_.removeFirst();
    }
    if (buffered_.isEmpty())
        bufferedCheckTimer_.stop();
}

void ConnectionImpl::dropBuffered()
{
    for (const BufferedPacket& packet : std::as_const(buffered_)) {
        for (const auto& [weak, sends] : packet.requests) {
            if (const RequestPtr r = weak.toStrongRef())
                r->setBuffered(false);
        }
    }
    buffered_.clear();
    writtenBytes_ = 0;
    bufferedCheckTimer_.stop();
}

void ConnectionImpl::receiveEncrypted(tl::core::TLstream& packet)
{
    const tl::core::TLstream& words = packet;
    const quint64 keyId = quint64(quint32(words[0])) | quint64(quint32(words[1])) << 32;
    if (keyId != authKey_->keyId()) {
        log(AppLog::Error, LogNormal, "msg authkeyid doesn't equal to local authkeyid");
        emit errorHappens(2);
        fail();
        return;
    }
    // The ciphertext must hold the 32-byte header in whole AES blocks.
    const int cipherBytes = (words.size() - 6) * 4;
    if (words.size() < 6 || cipherBytes < 32 || cipherBytes % 16 != 0) {
        log(AppLog::Error, LogNormal, "bad encrypted packet size:", words.size() * 4);
        return;
    }
    const auto* msgKey = reinterpret_cast<const quint8*>(words.constData() + 2);
    quint8 key[32];
    quint8 iv[32];
    base::aesKeyIvFromMsgKey(*authKey_, msgKey, 8, key, iv);
    tl::core::TLstream plain(words.size() - 6);
    base::aesIgeDecrypt(words.constData() + 6, plain.data(), cipherBytes, key, iv);

    const tl::core::TLstream& p = plain;
    const quint64 salt = quint64(quint32(p[0])) | quint64(quint32(p[1])) << 32;
    const quint64 sessionId = quint64(quint32(p[2])) | quint64(quint32(p[3])) << 32;
    const quint64 msgId = quint64(quint32(p[4])) | quint64(quint32(p[5])) << 32;
    const qint32 seqNo = p[6];
    const quint32 length = quint32(p[7]);

    quint64 serverSalt = 0;
    quint64 ownSessionId = 0;
    {
        SessionData& data = session_->data();
        QReadLocker lock(&data.idsLock);
        serverSalt = data.serverSalt;
        ownSessionId = data.sessionId;
    }
    if (serverSalt != 0 && serverSalt != salt) {
        log(AppLog::Error, LogNormal, "bad srvSalt received");
        return;
    }
    if (ownSessionId != 0 && ownSessionId != sessionId) {
        log(AppLog::Error, LogNormal,
            QStringLiteral("bad sessionId received (local %1, msg: %2)")
                .arg(hex(ownSessionId), hex(sessionId)));
        return;
    }
    if (length > quint32(cipherBytes - 32)) {
        log(AppLog::Error, LogNormal, "bad msgSize received");
        return;
    }
    const int padding = int((16 - length % 16) % 16);
    quint8 digest[20];
    base::sha1(plain.constData(), cipherBytes - padding, digest);
    if (std::memcmp(digest + 4, msgKey, 16) != 0) {
        log(AppLog::Error, LogNormal, "bad msgKey");
        return;
    }
    // The body without the padding, read from its start.
    plain.resize(8 + int((length + 3) / 4));
    plain.moveReadCursor(8);
    try {
        preProcessMsg(plain, msgId, seqNo);
    } catch (const RVException& e) {
        log(AppLog::Critical, LogNormal, e.what());
    }
}

}  // namespace crv::net
