#include "app/singleinstance.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace crv {
namespace {

constexpr int kHeaderBytes = 4;
constexpr char kAck = 'A';

// This user's own folder in the temporary folder, made owner-only; empty
// when the name is taken by a link, by someone else's folder or by one open
// to others, where another user could have put the socket a copy talks to.
QString privateTemporaryFolder()
{
    const QString folder =
        QDir::tempPath() + QStringLiteral("/brivola-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return QString();
    return folder;
}

QString runtimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A relative XDG_RUNTIME_DIR is none by the XDG rules; its socket would go
    // under the shared temporary folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return privateTemporaryFolder();
    return folder;
}

}  // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString& appId, QObject* parent)
    : QObject(parent)
{
    const QString folder = runtimeFolder();
    // No folder, no channel: every copy runs on its own.
    if (folder.isEmpty())
        return;
    socketPath_ = folder + QLatin1Char('/') + appId + QStringLiteral(".sock");
    lockPath_ = folder + QLatin1Char('/') + appId + QStringLiteral(".lock");
    runLockPath_ = folder + QLatin1Char('/') + appId + QStringLiteral(".run");
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    if (server_)
        server_->close();
}

bool SingleInstanceChannel::isRunning()
{
    if (checked_)
        return otherRunning_;
    checked_ = true;
    if (socketPath_.isEmpty())
        return false;

    QLockFile lock(lockPath_);
    lock.setStaleLockTime(10000);
    lock.lock();

    {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            otherRunning_ = true;
            return true;
        }
    }

    // A running copy without a socket (its name too long for one) holds
    // the run lock; a dead copy's lock is taken over, also when the pid in
    // it is alive and runs this program (every start has the same pid in a
    // pid namespace of its own): removeStaleLockFile removes only a file
    // that no process holds.
    runLock_ = std::make_unique<QLockFile>(runLockPath_);
    runLock_->setStaleLockTime(0);
    if (!runLock_->tryLock(0) && runLock_->error() == QLockFile::LockFailedError &&
        runLock_->removeStaleLockFile())
        runLock_->tryLock(0);
    if (!runLock_->isLocked()) {
        const bool held = runLock_->error() == QLockFile::LockFailedError;
        runLock_.reset();
        if (held) {
            otherRunning_ = true;
            return true;
        }
    }

    // Nobody answers: whatever socket file is left belongs to a dead copy.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(socketPath_)) {
        connect(server_.get(), &QLocalServer::newConnection, this,
                &SingleInstanceChannel::onNewConnection);
    } else {
        server_.reset();
    }
    otherRunning_ = false;
    return false;
}

bool SingleInstanceChannel::isListening() const
{
    return server_ && server_->isListening();
}

void SingleInstanceChannel::stopListening()
{
    if (server_)
        server_->close();
    runLock_.reset();
}

bool SingleInstanceChannel::sendMessage(const QString& message, int timeoutMs)
{
    const QByteArray payload = message.toUtf8();
    if (payload.size() > kMaxMessageBytes)
        return false;

    QElapsedTimer timer;
    timer.start();
    auto left = [&] { return qMax<qint64>(0, timeoutMs - timer.elapsed()); };

    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(int(left())))
        return false;

    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(left())))
            return false;
    }
    // Wait for the receiver's acknowledgement.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(left())))
            return false;
    }
    const bool acked = socket.read(1) == QByteArray(1, kAck);
    socket.disconnectFromServer();
    return acked;
}

void SingleInstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

bool readInstanceFrames(QIODevice* device, const std::function<void(const QByteArray&)>& take)
{
    while (device->bytesAvailable() >= kHeaderBytes) {
        char header[kHeaderBytes];
        device->peek(header, kHeaderBytes);
        const quint32 length = qFromBigEndian<quint32>(header);
        if (length > quint32(SingleInstanceChannel::kMaxMessageBytes))
            return false;
        if (device->bytesAvailable() < kHeaderBytes + qint64(length))
            return true;
        device->read(kHeaderBytes);
        take(device->read(length));
    }
    return true;
}

void SingleInstanceChannel::onReadyRead(QLocalSocket* socket)
{
    const bool ok = readInstanceFrames(socket, [this, socket](const QByteArray& payload) {
        socket->write(&kAck, 1);
        socket->flush();
        emit messageReceived(QString::fromUtf8(payload));
    });
    if (!ok) {
        // Oversized messages are dropped together with their connection.
        socket->abort();
    }
}

}  // namespace crv
