#pragma once

// Encrypted messages as the test server reads and writes them. Plaintext:
// salt, session id, message id (8 bytes each), sequence number, body length
// (4 bytes each), the body, zero padding to 16 bytes. Payload: the message
// key (bytes 4-19 of SHA-1 of the plaintext without padding), then the
// plaintext in AES-256-IGE. Client messages use x = 0, the server's x = 8.

#include "tests/server/events.h"

#include <QByteArray>
#include <QString>

namespace testserver {

// What a written message gets wrong, for the client to drop it.
enum class MessageFault {
    None,
    BadSalt,       // another salt than the server's
    BadSessionId,  // another session id than the client's
    BadMsgSize,    // a body length beyond the plaintext
    BadMsgKey,     // the body changed after the message key was taken
    ForeignKeyId,  // a prefix that is not the key's id
};

struct ServerMessage {
    quint64 salt = 0;
    quint64 sessionId = 0;
    quint64 msgId = 0;
    quint32 seqNo = 0;
    QByteArray body;  // whole words
};

// The payload of a client packet (after its 8-byte prefix) under `authKey`.
// On failure returns false with the reason in `error`; `message` then holds
// what could be read.
bool decryptClientMessage(const QByteArray& authKey, const QByteArray& payload,
                          ClientMessage* message, QString* error);

// The payload of a server packet; `prefix` receives the key id to frame it
// with (the key's own unless the fault says otherwise).
QByteArray encryptServerMessage(const QByteArray& authKey, const ServerMessage& message,
                                MessageFault fault, quint64* prefix);

}  // namespace testserver
