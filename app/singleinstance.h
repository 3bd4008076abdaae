#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QLocalServer;
class QLocalSocket;

namespace crv {

// The channel between copies of the program: the first copy listens on a
// local socket in the per-user runtime folder, later copies send it messages
// and end. Messages are length-prefixed UTF-8; the receiver acknowledges each
// one with a single byte so that messages arrive in the order sent.
class SingleInstanceChannel : public QObject {
    Q_OBJECT

public:
    static constexpr qint32 kMaxMessageBytes = 64 * 1024;

    explicit SingleInstanceChannel(const QString& appId, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // Under the lock file: connects to a running copy (true) or, when none
    // answers, replaces a stale socket and starts listening (false). A copy
    // that could not listen is still found running by its run lock, which the
    // listening side holds until it stops.
    bool isRunning();
    bool isListening() const;
    // Takes no more messages; a copy started afterwards finds none running.
    void stopListening();

    // Sends one message to the running copy; false when it was not delivered
    // within the time-out.
    bool sendMessage(const QString& message, int timeoutMs);

    QString socketPath() const { return socketPath_; }

signals:
    void messageReceived(const QString& message);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString socketPath_;
    QString lockPath_;
    QString runLockPath_;
    std::unique_ptr<QLockFile> runLock_;
    std::unique_ptr<QLocalServer> server_;
    bool otherRunning_ = false;
    bool checked_ = false;
};

// Takes the complete messages at the front of `device` (a 32-bit big-endian
// length, then that many bytes) and hands each payload to `take`; a message
// not yet whole stays unread. False at a length over kMaxMessageBytes, whose
// header stays unread: the connection is to be dropped.
bool readInstanceFrames(QIODevice* device, const std::function<void(const QByteArray&)>& take);

}  // namespace crv
