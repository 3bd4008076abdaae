#pragma once

// What the test server saw and did, in order, for tests to wait on.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace testserver {

enum class EventKind {
    Connected,
    Preamble,      // a well-formed preamble
    BadPreamble,   // detail: why; the connection is closed
    BadFrame,      // detail: the framing error; the connection is closed
    ErrorPacket,   // a one-word packet from the client; detail: its code
    PlainMessage,  // an unencrypted message; message.msgId, message.body
    ReqPq,         // the exchange's three requests, each well formed
    ReqDHParams,
    SetClientDHParams,  // keyId: the key computed from this attempt
    AuthKeyCreated,     // keyId: the new key, now in the key table
    HandshakeError,     // detail: what the server refused; no answer is sent
    Message,            // an encrypted client message that passed its checks
    BadMessage,         // detail: why an encrypted client message was dropped
    UnknownKeyId,       // keyId: a packet under a key the table lacks
    Sent,               // detail: what the server wrote
    Disconnected,
};

QString eventKindName(EventKind kind);

// The header fields and body of one message from the client.
struct ClientMessage {
    int connection = 0;
    quint64 keyId = 0;
    QByteArray msgKey;  // 16 bytes
    quint64 salt = 0;
    quint64 sessionId = 0;
    quint64 msgId = 0;
    quint32 seqNo = 0;
    quint32 length = 0;  // the body length field
    QByteArray body;     // `length` bytes
    int padding = 0;     // bytes after the body
    // The first word of the body, 0 when it is shorter.
    quint32 constructorId() const;
};

struct ServerEvent {
    EventKind kind = EventKind::Connected;
    int connection = 0;
    quint64 keyId = 0;
    QString detail;
    ClientMessage message;  // Message and PlainMessage
    qint64 msecs = 0;       // since the server started
};

// Thread-safe: the server thread appends, tests read.
class EventLog {
public:
    void append(const ServerEvent& event);
    QList<ServerEvent> events() const;
    QList<ServerEvent> events(EventKind kind) const;
    int count(EventKind kind) const;
    // The last event of that kind; a default event (connection 0) when none.
    ServerEvent last(EventKind kind) const;
    void clear();
    // Called on the server thread after each append.
    void setObserver(std::function<void(const ServerEvent&)> observer);

private:
    mutable QMutex mutex_;
    QList<ServerEvent> events_;
    std::function<void(const ServerEvent&)> observer_;
};

}  // namespace testserver
