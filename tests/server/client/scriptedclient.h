#pragma once

// A small client for the test server's own tests, written apart from the
// server: blocking socket calls, its own framing, SHA-1 from Qt, AES-IGE built
// on AES-ECB, raw RSA and Diffie-Hellman on OpenSSL big numbers. Not the
// client of the application.

#include "tl/core/rvlobject.h"
#include "tl/core/tlstream.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>

namespace scripted {

inline QByteArray sha1(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

inline quint64 le64(const QByteArray& bytes, qsizetype offset)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

inline quint32 le32(const QByteArray& bytes, qsizetype offset)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

inline QByteArray le64Bytes(quint64 v)
{
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

inline QByteArray le32Bytes(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

inline QByteArray serialised(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

// AES-256 in IGE mode from single ECB blocks.
inline QByteArray ige(const QByteArray& key, const QByteArray& iv, const QByteArray& data,
                      bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (encrypt)
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr);
    else
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Encrypting: y = E(x ^ prevY) ^ prevX with prevY = iv[0..16], prevX = iv[16..32].
    // Decrypting: x = D(y ^ prevX) ^ prevY.
    QByteArray prevOut = encrypt ? iv.left(16) : iv.mid(16, 16);
    QByteArray prevIn = encrypt ? iv.mid(16, 16) : iv.left(16);
    QByteArray out;
    for (qsizetype i = 0; i + 16 <= data.size(); i += 16) {
        const QByteArray block = data.mid(i, 16);
        QByteArray in(16, '\0');
        for (int b = 0; b < 16; ++b)
            in[b] = char(block[b] ^ prevOut[b]);
        QByteArray res(32, '\0');
        int length = 0;
        if (encrypt)
            EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(res.data()), &length,
                              reinterpret_cast<const unsigned char*>(in.constData()), 16);
        else
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(res.data()), &length,
                              reinterpret_cast<const unsigned char*>(in.constData()), 16);
        res.resize(16);
        for (int b = 0; b < 16; ++b)
            res[b] = char(res[b] ^ prevIn[b]);
        out += res;
        prevOut = res;
        prevIn = block;
    }
    return out;
}

// Big-endian numbers.
struct Bn {
    BIGNUM* p = nullptr;
    Bn() : p(BN_new()) {}
    explicit Bn(const QByteArray& be)
        : p(BN_bin2bn(reinterpret_cast<const unsigned char*>(be.constData()), int(be.size()),
                      nullptr))
    {
    }
    ~Bn() { BN_free(p); }
    Bn(const Bn&) = delete;
    Bn& operator=(const Bn&) = delete;
    QByteArray bytes(int size = 0) const
    {
        const int n = size ? size : BN_num_bytes(p);
        QByteArray out(n, '\0');
        BN_bn2binpad(p, reinterpret_cast<unsigned char*>(out.data()), n);
        return out;
    }
};

inline QByteArray powMod(const QByteArray& base, const QByteArray& exponent,
                         const QByteArray& modulus, int size = 0)
{
    Bn b(base), e(exponent), m(modulus), r;
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(r.p, b.p, e.p, m.p, ctx);
    BN_CTX_free(ctx);
    return r.bytes(size);
}

inline QByteArray rsaEncrypt(const QString& modulusHex, const QString& exponentHex,
                             const QByteArray& block)
{
    return powMod(block, QByteArray::fromHex(exponentHex.toLatin1()),
                  QByteArray::fromHex(modulusHex.toLatin1()), 256);
}

inline QByteArray random(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(QRandomGenerator::global()->bounded(256));
    return out;
}

// Key and IV of an encrypted message (x = 0 client to server, 8 the other way).
inline void messageKeyIv(const QByteArray& k, const QByteArray& msgKey, int x, QByteArray* key,
                         QByteArray* iv)
{
    const QByteArray a = sha1(msgKey + k.mid(x, 32));
    const QByteArray b = sha1(k.mid(32 + x, 16) + msgKey + k.mid(48 + x, 16));
    const QByteArray c = sha1(k.mid(64 + x, 32) + msgKey);
    const QByteArray d = sha1(msgKey + k.mid(96 + x, 32));
    *key = a.left(8) + b.mid(8, 12) + c.mid(4, 12);
    *iv = a.mid(8, 12) + b.left(8) + c.mid(16, 4) + d.left(8);
}

inline quint64 keyIdOf(const QByteArray& key)
{
    return le64(sha1(key), 12);
}

struct Header {
    quint64 salt = 0;
    quint64 sessionId = 0;
    quint64 msgId = 0;
    quint32 seqNo = 0;
    quint32 length = 0;
};

// The payload (after the prefix) of a client message under `key`.
inline QByteArray encryptMessage(const QByteArray& key, const Header& h, const QByteArray& body)
{
    QByteArray plain = le64Bytes(h.salt) + le64Bytes(h.sessionId) + le64Bytes(h.msgId) +
                       le32Bytes(h.seqNo) + le32Bytes(quint32(body.size())) + body;
    const QByteArray msgKey = sha1(plain).mid(4, 16);
    plain.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
    QByteArray aesKey, aesIv;
    messageKeyIv(key, msgKey, 0, &aesKey, &aesIv);
    return msgKey + ige(aesKey, aesIv, plain, true);
}

// A server message: the header, the body and whether the message key matches.
struct Opened {
    Header header;
    QByteArray body;
    bool sizeOk = false;
    bool msgKeyOk = false;
};

inline Opened decryptMessage(const QByteArray& key, const QByteArray& payload)
{
    Opened out;
    const QByteArray msgKey = payload.left(16);
    QByteArray aesKey, aesIv;
    messageKeyIv(key, msgKey, 8, &aesKey, &aesIv);
    const QByteArray plain = ige(aesKey, aesIv, payload.mid(16), false);
    out.header.salt = le64(plain, 0);
    out.header.sessionId = le64(plain, 8);
    out.header.msgId = le64(plain, 16);
    out.header.seqNo = le32(plain, 24);
    out.header.length = le32(plain, 28);
    out.sizeOk = out.header.length <= quint32(plain.size() - 32);
    if (!out.sizeOk)
        return out;
    out.body = plain.mid(32, out.header.length);
    out.msgKeyOk = sha1(plain.left(32 + out.header.length)).mid(4, 16) == msgKey;
    return out;
}

struct Packet {
    bool errorPacket = false;
    qint32 errorCode = 0;
    quint64 prefix = 0;
    QByteArray payload;
};

class Client {
public:
    bool connectTo(const QHostAddress& address, quint16 port)
    {
        socket_.connectToHost(address, port);
        return socket_.waitForConnected(5000);
    }

    void sendPreamble() { write(QByteArray("\x00\x5a\xa5\x3c\xc3\x5a\xa5\x3c\xc3", 9)); }

    void write(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.waitForBytesWritten(5000);
    }

    // Mask 0xa1 0xb2 0xc3 0xd4; short or long marker.
    void sendPacket(const QByteArray& payload, quint64 prefix)
    {
        const quint8 mask[4] = {0xa1, 0xb2, 0xc3, 0xd4};
        QByteArray out(reinterpret_cast<const char*>(mask), 4);
        const quint32 words = quint32(payload.size() / 4 + 2);
        QByteArray head;
        if (words < 127)
            head.append(char(words));
        else
            head = QByteArray(1, '\x7f') + le32Bytes(words).left(3);
        head += le64Bytes(prefix);
        for (int i = 0; i < head.size(); ++i)
            out.append(char(quint8(head[i]) ^ mask[i % 4]));
        write(out + payload);
    }

    void sendPlain(const tl::core::RVLObject& object)
    {
        const QByteArray body = serialised(object);
        counter_ += 4;
        sendPacket(le64Bytes(counter_) + le32Bytes(quint32(body.size())) + body, 0);
    }

    // The next packet, waiting at most `timeoutMs`; false on time-out.
    bool readPacket(Packet* packet, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // What an event loop of this thread already read is not announced again.
            buffer_ += socket_.readAll();
            if (takePacket(packet))
                return true;
            const int left = int(timeoutMs - timer.elapsed());
            if (left <= 0 || socket_.state() != QAbstractSocket::ConnectedState)
                return false;
            socket_.waitForReadyRead(left);
        }
    }

    // The next unencrypted message's body (its prefix in *prefix).
    QByteArray readPlain(quint64* prefix = nullptr, int timeoutMs = 10000)
    {
        Packet packet;
        if (!readPacket(&packet, timeoutMs) || packet.errorPacket || packet.payload.size() < 12)
            return QByteArray();
        if (prefix)
            *prefix = packet.prefix;
        return packet.payload.mid(12, le32(packet.payload, 8));
    }

    // Waits for the server to close; true when it did.
    bool waitForClose(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (socket_.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
            buffer_ += socket_.readAll();
            socket_.waitForReadyRead(int(timeoutMs - timer.elapsed()));
        }
        buffer_ += socket_.readAll();
        return socket_.state() != QAbstractSocket::ConnectedState;
    }

    // Bytes received and not yet cut into packets.
    QByteArray& buffer() { return buffer_; }
    QTcpSocket& socket() { return socket_; }

private:
    bool takePacket(Packet* packet)
    {
        if (buffer_.size() < 5)
            return false;
        const quint8 m[4] = {quint8(buffer_[0]), quint8(buffer_[1]), quint8(buffer_[2]),
                             quint8(buffer_[3])};
        int index = 0;
        auto unmask = [&](int at) { return quint8(buffer_[at]) ^ m[index++ % 4]; };
        quint32 words = unmask(4);
        int offset = 5;
        if (words == 0x7f) {
            if (buffer_.size() < 8)
                return false;
            words = unmask(5) | (quint32(unmask(6)) << 8) | (quint32(unmask(7)) << 16);
            offset = 8;
        }
        if (buffer_.size() < offset + qsizetype(words) * 4)
            return false;
        QByteArray body = buffer_.mid(offset, qsizetype(words) * 4);
        buffer_.remove(0, offset + qsizetype(words) * 4);
        const int masked = words == 1 ? 4 : 8;
        for (int i = 0; i < masked; ++i)
            body[i] = char(quint8(body[i]) ^ m[index++ % 4]);
        *packet = Packet();
        if (words == 1) {
            packet->errorPacket = true;
            packet->errorCode = qint32(le32(body, 0));
        } else {
            packet->prefix = le64(body, 0);
            packet->payload = body.mid(8);
        }
        return true;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    quint64 counter_ = 0;
};

}  // namespace scripted
