#include "tests/server/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

// The IGE mode exists only in the deprecated low-level AES interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/aes.h>

#include <cstring>

namespace testserver::crypto {

namespace {

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct CtxDeleter {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtx = std::unique_ptr<BN_CTX, CtxDeleter>;

Bn fromBytes(const QByteArray& bytes)
{
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size()), nullptr));
}

QByteArray toBytes(const BIGNUM* bn)
{
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QString lowerHex(const BIGNUM* bn)
{
    char* text = BN_bn2hex(bn);
    const QString out = QString::fromLatin1(text).toLower();
    OPENSSL_free(text);
    return out;
}

QByteArray ige(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt)
{
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 32 || data.size() % 16 != 0)
        return QByteArray();
    AES_KEY schedule;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const int bits = int(key.size()) * 8;
    if ((encrypt ? AES_set_encrypt_key(k, bits, &schedule)
                 : AES_set_decrypt_key(k, bits, &schedule)) != 0)
        return QByteArray();
    unsigned char ivCopy[32];
    std::memcpy(ivCopy, iv.constData(), sizeof ivCopy);
    QByteArray out(data.size(), '\0');
    AES_ige_encrypt(reinterpret_cast<const unsigned char*>(data.constData()),
                    reinterpret_cast<unsigned char*>(out.data()), size_t(data.size()), &schedule,
                    ivCopy, encrypt ? AES_ENCRYPT : AES_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return out;
}

quint64 littleEndian64(const char* bytes)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

}  // namespace

QByteArray sha1(const QByteArray& data)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    QByteArray out(20, '\0');
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.constData(), size_t(data.size())) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1 ||
        length != 20)
        return QByteArray();
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        qFatal("RAND_bytes failed");
    return out;
}

QByteArray aesIgeEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    return ige(key, iv, data, true);
}

QByteArray aesIgeDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    return ige(key, iv, data, false);
}

KeyIv messageKeyIv(const QByteArray& authKey, const QByteArray& msgKey, int x)
{
    const QByteArray a = sha1(msgKey + authKey.mid(x, 32));
    const QByteArray b = sha1(authKey.mid(32 + x, 16) + msgKey + authKey.mid(48 + x, 16));
    const QByteArray c = sha1(authKey.mid(64 + x, 32) + msgKey);
    const QByteArray d = sha1(msgKey + authKey.mid(96 + x, 32));
    KeyIv out;
    out.key = a.left(8) + b.mid(8, 12) + c.mid(4, 12);
    out.iv = a.mid(8, 12) + b.left(8) + c.mid(16, 4) + d.left(8);
    return out;
}

KeyIv exchangeKeyIv(const QByteArray& newNonce, const QByteArray& serverNonce)
{
    const QByteArray a = sha1(newNonce + serverNonce);
    const QByteArray b = sha1(serverNonce + newNonce);
    const QByteArray c = sha1(newNonce + newNonce);
    KeyIv out;
    out.key = a + b.left(12);
    out.iv = b.mid(12, 8) + c + newNonce.left(4);
    return out;
}

quint64 authKeyId(const QByteArray& authKey)
{
    return littleEndian64(sha1(authKey).constData() + 12);
}

QByteArray messageKey(const QByteArray& plaintextWithoutPadding)
{
    return sha1(plaintextWithoutPadding).mid(4, 16);
}

RsaKey::RsaKey(int bits)
{
    EVP_PKEY* pkey = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!pkey)
        return;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
        BN_free(n);
        BN_free(e);
        EVP_PKEY_free(pkey);
        return;
    }
    pkey_ = pkey;
    modulusHex_ = lowerHex(n);
    exponentHex_ = lowerHex(e);
    const QByteArray hash = sha1(toBytes(n) + toBytes(e));
    fingerprint_ = littleEndian64(hash.constData() + 12);
    BN_free(n);
    BN_free(e);
}

RsaKey::~RsaKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(pkey_));
}

QByteArray RsaKey::decryptRaw(const QByteArray& data) const
{
    auto* pkey = static_cast<EVP_PKEY*>(pkey_);
    if (!pkey || data.size() != EVP_PKEY_get_size(pkey))
        return QByteArray();
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new(pkey, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
        return QByteArray();
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size_t(data.size())) != 1)
        return QByteArray();
    QByteArray out(qsizetype(length), '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length, in,
                         size_t(data.size())) != 1)
        return QByteArray();
    out.resize(qsizetype(length));
    return out;
}

QString fingerprintText(quint64 value)
{
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

QByteArray modExp(const QByteArray& base, const QByteArray& exponent, const QByteArray& modulus)
{
    BnCtx ctx(BN_CTX_new());
    Bn b = fromBytes(base);
    Bn e = fromBytes(exponent);
    Bn m = fromBytes(modulus);
    Bn r(BN_new());
    if (!ctx || !b || !e || !m || !r || BN_is_zero(m.get()) ||
        BN_mod_exp(r.get(), b.get(), e.get(), m.get(), ctx.get()) != 1)
        return QByteArray();
    return toBytes(r.get());
}

QByteArray rfc3526Prime2048()
{
    Bn p(BN_get_rfc3526_prime_2048(nullptr));
    return p ? padded(toBytes(p.get()), 256) : QByteArray();
}

QByteArray padded(const QByteArray& bigEndian, int size)
{
    qsizetype start = 0;
    while (start < bigEndian.size() && bigEndian[start] == '\0')
        ++start;
    const QByteArray digits = bigEndian.mid(start);
    if (digits.size() > size)
        return QByteArray();
    return QByteArray(size - digits.size(), '\0') + digits;
}

bool lessThan(const QByteArray& a, const QByteArray& b)
{
    Bn x = fromBytes(a);
    Bn y = fromBytes(b);
    return BN_cmp(x.get(), y.get()) < 0;
}

QByteArray subtract(const QByteArray& a, const QByteArray& b)
{
    Bn x = fromBytes(a);
    Bn y = fromBytes(b);
    Bn r(BN_new());
    if (!r || BN_sub(r.get(), x.get(), y.get()) != 1 || BN_is_negative(r.get()))
        return QByteArray();
    return toBytes(r.get());
}

QByteArray powerOfTwo(int bits)
{
    Bn r(BN_new());
    BN_zero(r.get());
    BN_set_bit(r.get(), bits);
    return toBytes(r.get());
}

void closePrimes(quint32* p, quint32* q)
{
    BnCtx ctx(BN_CTX_new());
    Bn candidate(BN_new());
    for (;;) {
        if (BN_generate_prime_ex2(candidate.get(), 32, 0, nullptr, nullptr, nullptr, ctx.get()) !=
            1)
            qFatal("BN_generate_prime_ex2 failed");
        const quint64 first = BN_get_word(candidate.get());
        for (quint64 next = first + 2; next < (Q_UINT64_C(1) << 32); next += 2) {
            if (BN_set_word(candidate.get(), static_cast<BN_ULONG>(next)) != 1)
                qFatal("BN_set_word failed");
            if (BN_check_prime(candidate.get(), ctx.get(), nullptr) == 1) {
                *p = quint32(first);
                *q = quint32(next);
                return;
            }
        }
    }
}

}  // namespace testserver::crypto

#pragma GCC diagnostic pop
