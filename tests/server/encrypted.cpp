#include "tests/server/encrypted.h"

#include "tests/server/crypto.h"

namespace testserver {

namespace {

constexpr int kHeader = 32;

quint64 read64(const QByteArray& bytes, int offset)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

quint32 read32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

void append64(QByteArray& out, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char(value >> (8 * i)));
}

void append32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(value >> (8 * i)));
}

}  // namespace

bool decryptClientMessage(const QByteArray& authKey, const QByteArray& payload,
                          ClientMessage* message, QString* error)
{
    if (payload.size() < 16 + kHeader || (payload.size() - 16) % 16 != 0) {
        *error = QStringLiteral("payload of %1 bytes").arg(payload.size());
        return false;
    }
    message->msgKey = payload.left(16);
    const crypto::KeyIv keyIv = crypto::messageKeyIv(authKey, message->msgKey, 0);
    const QByteArray plain = crypto::aesIgeDecrypt(keyIv.key, keyIv.iv, payload.mid(16));
    message->salt = read64(plain, 0);
    message->sessionId = read64(plain, 8);
    message->msgId = read64(plain, 16);
    message->seqNo = read32(plain, 24);
    message->length = read32(plain, 28);
    const qint64 room = plain.size() - kHeader;
    if (qint64(message->length) > room) {
        *error =
            QStringLiteral("body length %1 beyond the %2 bytes").arg(message->length).arg(room);
        return false;
    }
    message->padding = int(room - message->length);
    message->body = plain.mid(kHeader, message->length);
    if (crypto::messageKey(plain.left(kHeader + message->length)) != message->msgKey) {
        *error = QStringLiteral("bad msgKey");
        return false;
    }
    if (message->length % 4 != 0 || message->padding > 15) {
        *error = QStringLiteral("body of %1 bytes with %2 bytes of padding")
                     .arg(message->length)
                     .arg(message->padding);
        return false;
    }
    return true;
}

QByteArray encryptServerMessage(const QByteArray& authKey, const ServerMessage& message,
                                MessageFault fault, quint64* prefix)
{
    *prefix = crypto::authKeyId(authKey);
    QByteArray plain;
    append64(plain, fault == MessageFault::BadSalt ? message.salt + 1 : message.salt);
    append64(plain,
             fault == MessageFault::BadSessionId ? message.sessionId ^ 1 : message.sessionId);
    append64(plain, message.msgId);
    append32(plain, message.seqNo);
    append32(plain, quint32(message.body.size()));
    plain.append(message.body);
    const QByteArray msgKey = crypto::messageKey(plain);
    plain.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
    switch (fault) {
        case MessageFault::BadMsgSize: {
            const quint32 beyond = quint32(plain.size() - kHeader + 4);
            plain.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&beyond), 4));
            break;
        }
        case MessageFault::BadMsgKey:
            // The message id when there is no body.
            plain[message.body.isEmpty() ? 16 : kHeader] ^= 0x01;
            break;
        case MessageFault::ForeignKeyId:
            *prefix += 1;
            break;
        default:
            break;
    }
    const crypto::KeyIv keyIv = crypto::messageKeyIv(authKey, msgKey, 8);
    return msgKey + crypto::aesIgeEncrypt(keyIv.key, keyIv.iv, plain);
}

}  // namespace testserver
