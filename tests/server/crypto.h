#pragma once

// The test server's own cryptography, on OpenSSL: SHA-1, AES in IGE mode, the
// key derivations of the exchange and of messages, the server's RSA key and
// the big-number work of the exchange. Nothing here is shared with the
// client, so a mistake made on both sides cannot pass.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace testserver::crypto {

QByteArray sha1(const QByteArray& data);
// `count` bytes from OpenSSL's generator.
QByteArray randomBytes(int count);

// AES in IGE mode: a 16- or 32-byte key, a 32-byte IV, whole 16-byte blocks.
// Any other size gives an empty result.
QByteArray aesIgeEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data);
QByteArray aesIgeDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data);

struct KeyIv {
    QByteArray key;  // 32 bytes
    QByteArray iv;   // 32 bytes
};

// Key and IV of one encrypted message from the 256-byte authorisation key and
// the 16-byte message key: x = 0 for what the client sends, 8 for what the
// server sends.
KeyIv messageKeyIv(const QByteArray& authKey, const QByteArray& msgKey, int x);
// The temporary key and IV of the exchange, from the 32-byte new nonce and the
// 16-byte server nonce.
KeyIv exchangeKeyIv(const QByteArray& newNonce, const QByteArray& serverNonce);
// Bytes 12 to 19 of SHA-1 of the key, read little-endian.
quint64 authKeyId(const QByteArray& authKey);
// Bytes 4 to 19 of SHA-1 of the data.
QByteArray messageKey(const QByteArray& plaintextWithoutPadding);

// An RSA key pair of its own, made at construction.
class RsaKey {
public:
    explicit RsaKey(int bits = 2048);
    ~RsaKey();
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    bool isValid() const { return pkey_ != nullptr; }
    // Lower-case hexadecimal, big-endian, no leading zeros.
    QString modulusHex() const { return modulusHex_; }
    QString exponentHex() const { return exponentHex_; }
    // Low 64 bits of SHA-1 over modulus and exponent (big-endian bytes), read
    // little-endian from bytes 12 to 19.
    quint64 fingerprint() const { return fingerprint_; }
    // The private-key operation without padding: `data` has the modulus's
    // size; an empty result on failure.
    QByteArray decryptRaw(const QByteArray& data) const;

private:
    void* pkey_ = nullptr;  // EVP_PKEY
    QString modulusHex_;
    QString exponentHex_;
    quint64 fingerprint_ = 0;
};

// The 64-bit value as 16 lower-case hex digits, most significant first.
QString fingerprintText(quint64 value);

// Big-endian byte strings as numbers.
// base^exponent mod modulus, minimal big-endian bytes ("\0"-free); empty on failure.
QByteArray modExp(const QByteArray& base, const QByteArray& exponent, const QByteArray& modulus);
// The 2048-bit MODP prime of RFC 3526 as 256 big-endian bytes.
QByteArray rfc3526Prime2048();
// Left-pads (or keeps) a big-endian number to exactly `size` bytes; empty when
// it does not fit.
QByteArray padded(const QByteArray& bigEndian, int size);
// Whether a < b as unsigned big-endian numbers.
bool lessThan(const QByteArray& a, const QByteArray& b);
// a - b for a >= b, minimal big-endian bytes.
QByteArray subtract(const QByteArray& a, const QByteArray& b);
// 2^bits as minimal big-endian bytes.
QByteArray powerOfTwo(int bits);

// Two primes p < q < 2^32, q the next prime after p, so that Fermat's method
// factorises p·q at its first step.
void closePrimes(quint32* p, quint32* q);

}  // namespace testserver::crypto
