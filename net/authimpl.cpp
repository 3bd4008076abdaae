/*
 * Runs the client side of the key exchange as a small state machine. start sends the first
 * request; each answer enters through handleMsg, which picks the step by stage_, and the step
 * checks the answer against the stored nonces before it goes on. processServerDH derives a
 * temporary AES key and iv from the nonces, decrypts and checks the server's Diffie-Hellman
 * values, and keeps them so that sendClientDH can run again on a retry. A failed step moves the
 * object to stage Failed. The helpers at the top wrap OpenSSL's big numbers, raw RSA and prime
 * tests.
 */
#include "net/authimpl.h"

#include "app/core/aesige.h"
#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/hashing.h"
#include "app/core/numbers.h"
#include "app/platform/environment.h"
#include "config/deployment.h"
#include "net/connection.h"
#include "tl/schema/transport/handshake.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::conn";
constexpr int kRsaBlock = 256;
// One zero byte, 20 bytes of SHA-1 and 235 bytes of data and filler make up the 256-byte RSA
// block.
constexpr int kMaxInnerSize = 235;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

template <typename... Args>
void logBare(const Args&... args)
{
    AppLog::instance()->msgv(nullptr, AppLog::None, false, LogNormal, args...);
}

// BN_clear_free wipes the number before releasing it, because some of these hold the private
// exponent and the shared secret.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct BnCtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

QByteArray bytesOf(const tl::core::TLstring& s)
{
    const std::string& v = s.cdata(tl::core::TLstring::kTypeId)->value;
    return QByteArray(v.data(), qsizetype(v.size()));
}

tl::core::TLstring stringOf(const QByteArray& bytes)
{
    return tl::core::TLstring(std::string(bytes.constData(), size_t(bytes.size())));
}

Bn bnFromBytes(const QByteArray& bytes)
{
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size()), nullptr));
}

QByteArray serialized(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream(object.byteSize() / 4);
    object.write(stream);
    return QByteArray(reinterpret_cast<const char*>(stream.constData()), object.byteSize());
}

// Raw RSA (no padding) of 256 bytes under the configured public key.
bool rsaEncrypt(const quint8* in, QByteArray* out)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx) {
        logError("RSA: init");
        return false;
    }
    const QByteArray nHex = config::rsaModulus().toLatin1();
    const QByteArray eHex = config::rsaExponent().toLatin1();
    BIGNUM* raw = nullptr;
    // BN_hex2bn returns how many digits it converted, so a key with a stray character fails the
    // length comparison. It may have allocated raw by then, hence the BN_free.
    if (nHex.isEmpty() || BN_hex2bn(&raw, nHex.constData()) != nHex.size()) {
        BN_free(raw);
        logError("RSA: unable to convert public key to BN");
        return false;
    }
    Bn n(raw);
    // n owns the first number now; raw must be null again so that the next call allocates a new
    // one instead of overwriting the modulus.
    raw = nullptr;
    if (eHex.isEmpty() || BN_hex2bn(&raw, eHex.constData()) != eHex.size()) {
        BN_free(raw);
        logError("RSA: unable to convert public key to BN (e)");
        return false;
    }
    Bn e(raw);

    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    std::unique_ptr<OSSL_PARAM, ParamFree> params;
    EVP_PKEY* rawKey = nullptr;
    bool installed = bld && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
                     OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    if (installed) {
        params.reset(OSSL_PARAM_BLD_to_param(bld.get()));
        installed = params && EVP_PKEY_fromdata_init(ctx.get()) > 0 &&
                    EVP_PKEY_fromdata(ctx.get(), &rawKey, EVP_PKEY_PUBLIC_KEY, params.get()) > 0;
    }
    std::unique_ptr<EVP_PKEY, PkeyFree> key(rawKey);
    if (!installed || !key) {
        logError("RSA: unable to set public key");
        return false;
    }
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> enc(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t length = 0;
    // Without padding, the input must be as long as the modulus and smaller than it in value. The
    // call with a null output only asks for the buffer size; the real result must then be exactly
    // 256 bytes.
    bool ok = enc && EVP_PKEY_encrypt_init(enc.get()) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(enc.get(), RSA_NO_PADDING) > 0 &&
              EVP_PKEY_encrypt(enc.get(), nullptr, &length, in, kRsaBlock) > 0;
    if (ok) {
        out->resize(qsizetype(length));
        ok = EVP_PKEY_encrypt(enc.get(), reinterpret_cast<unsigned char*>(out->data()), &length, in,
                              kRsaBlock) > 0 &&
             length == size_t(kRsaBlock);
    }
    if (!ok) {
        logError("RSA: encryption failed");
        return false;
    }
    out->resize(kRsaBlock);
    return true;
}

// p is prime and so is (p - 1) / 2. Primes found safe are remembered.
bool isSafePrime(const BIGNUM* p, BN_CTX* ctx, const QByteArray& bytes)
{
    static QMutex mutex;
    static QSet<QByteArray> known;
    {
        // The lock covers only the lookup and the insert, not the slow tests. Two threads may thus
        // test the same prime at once, and the set still keeps it once.
        QMutexLocker lock(&mutex);
        if (known.contains(bytes))
            return true;
    }
    // For p = 23 this gives (23 - 1) / 2 = 11, which is also prime, so 23 would pass.
    Bn half(BN_dup(p));
    if (!half || !BN_sub_word(half.get(), 1) || !BN_rshift1(half.get(), half.get()))
        return false;
    // The two tests take as long each (tens of milliseconds): p's runs on a
    // thread of its own, with a context of its own.
    int primeResult = -1;
    const auto testPrime = [p, &primeResult] {
        BnCtx own(BN_CTX_new());
        if (own)
            primeResult = BN_check_prime(p, own.get(), nullptr);
    };
    std::thread primeTest;
    try {
        primeTest = std::thread(testPrime);
    } catch (const std::system_error&) {
        testPrime();
    }
    const int halfResult = BN_check_prime(half.get(), ctx, nullptr);
    // The join must come before primeResult is read and before the function returns, since the
    // thread writes to this frame's variable. If no context could be made, primeResult is still -1
    // and the prime is refused.
    if (primeTest.joinable())
        primeTest.join();
    if (primeResult != 1 || halfResult != 1)
        return false;
    QMutexLocker lock(&mutex);
    known.insert(bytes);
    return true;
}

// 2^1984 <= x <= p - 2^1984.
bool inSafeRange(const BIGNUM* x, const BIGNUM* p)
{
    // Both limits themselves are allowed. A number of 1984 bits or fewer is below 2^1984 and so
    // refused.
    Bn low(BN_new());
    Bn high(BN_new());
    if (!low || !high || !BN_set_bit(low.get(), 1984) || !BN_sub(high.get(), p, low.get()))
        return false;
    return BN_cmp(x, low.get()) >= 0 && BN_cmp(x, high.get()) <= 0;
}

// The server's Diffie-Hellman values: a 2048-bit safe prime, 2 <= g <= 7
// and g_a away from 0 and p. Returns the refusal's log line, or null.
const char* checkDhValues(qint32 g, const QByteArray& primeBytes, const QByteArray& gABytes)
{
    BnCtx ctx(BN_CTX_new());
    Bn prime = bnFromBytes(primeBytes);
    Bn gA = bnFromBytes(gABytes);
    if (!ctx || !prime || !gA)
        return "error during BN calculations";
    // The size check comes first because it is cheap and spares the two prime tests on a number of
    // the wrong length.
    if (BN_num_bits(prime.get()) != 2048 || !isSafePrime(prime.get(), ctx.get(), primeBytes))
        return "unsafe DH prime";
    if (g < 2 || g > 7)
        return "DH generator out of range";
    if (!inSafeRange(gA.get(), prime.get()))
        return "g_a out of range";
    return nullptr;
}

}  // namespace

AuthImpl::AuthImpl(ConnectionImpl* connection) : connection_(connection)
{
    // One random draw of 64 bytes is cut into 16, 16 and 32. Only nonce_ stays for the whole
    // exchange; processInitDH replaces the other two.
    QByteArray bytes(16 + 16 + 32, Qt::Uninitialized);
    base::randomBytes(bytes.data(), qint32(bytes.size()));
    nonce_ = tl::core::TLint128::fromBytes(bytes.left(16));
    serverNonce_ = tl::core::TLint128::fromBytes(bytes.mid(16, 16));
    newNonce_ = tl::core::TLint256::fromBytes(bytes.mid(32, 32));
    authKey_ = base::createAuthKey();
}

AuthImpl::~AuthImpl()
{
    // OPENSSL_cleanse is used because a plain memset on memory about to be released may be
    // optimised away.
    OPENSSL_cleanse(tmpAesKey_, sizeof tmpAesKey_);
    OPENSSL_cleanse(tmpAesIv_, sizeof tmpAesIv_);
}

void AuthImpl::setStage(Stage stage)
{
    // Indexed by Stage, so the lines must stay in the order of the enum; None has no line.
    static const char* const lines[] = {
        nullptr,         "auth initDH", "auth waitServerDH", "auth waitResponseToClientDH",
        "auth finished", "auth failed"};
    stage_ = stage;
    if (lines[stage])
        AppLog::instance()->msgv(kCategory, AppLog::Info, true, LogExtended, lines[stage]);
}

void AuthImpl::start()
{
    setStage(InitDH);
    sendUnencrypted(QSharedPointer<tl::MTPReqPq>::create(nonce_));
}

// Writes a three-word prefix before the body: the message id's low half, its high half and the
// length in bytes. An id of 0x0000000500000004 gives the words 4 and 5.
void AuthImpl::sendUnencrypted(const QSharedPointer<tl::core::RVLObject>& message)
{
    const int size = message->byteSize();
    tl::core::TLstream stream(size / 4 + 3);
    const quint64 msgId = connection_->nextMessageId();
    stream[0] = int(quint32(msgId));
    stream[1] = int(quint32(msgId >> 32));
    stream[2] = size;
    stream.moveWriteCursor(3);
    message->write(stream);
    connection_->writePacket(stream, 0);
}

// Reads five prefix words, two for the key id and three that are skipped, then decodes the body as
// the type that the stage expects. A packet in any other stage, Finished included, sets Failed.
bool AuthImpl::handleMsg(tl::core::TLstream& packet)
{
    packet.moveReadCursor(0);
    const int low = packet.readOneUnit();
    const int high = packet.readOneUnit();
    if (low != 0 || high != 0) {
        logError("AuthImpl::handleMsg() msg authkeyid should be 0");
        return false;
    }
    for (int i = 0; i < 3; ++i)
        packet.readOneUnit();  // message id and length
    bool ok = false;
    switch (stage_) {
        case InitDH:
            ok = processInitDH(tl::MTResPQ::create(packet));
            break;
        case WaitServerDH:
            ok = processServerDH(tl::MTServerDHParams::create(packet));
            break;
        case WaitResponseToClientDH:
            ok = processResponseToClientDH(tl::MTDhGen::create(packet));
            break;
        default:
            logError("AuthImpl::handleMsg() unknown state");
            break;
    }
    if (!ok) {
        setStage(Failed);
        return false;
    }
    return true;
}

bool AuthImpl::processInitDH(const QSharedPointer<tl::MTResPQ>& answer)
{
    tl::MT_resPQ* res = answer->asResPQ();
    if (!res)
        return false;
    if (!(res->nonce == nonce_)) {
        logError("processInitDH() invalid client nonce received");
        logBare("  nonce:", nonce_.valueString());
        logBare("  nonce received:", res->nonce.valueString());
        return false;
    }
    const tl::core::TLlong expected =
        tl::core::TLlong::fromHexBigEndian(config::expectedKeyFingerprint().toLatin1());
    if (!res->serverPublicKeyFingerprints.contains(expected)) {
        logError("unable to find public key fingerprint");
        logBare("local fingerprint:", expected.valueString());
        return false;
    }
    const quint64 pq = base::bigEndianToUInt64(bytesOf(res->pq));
    quint64 p = 0;
    quint64 q = 0;
    // The answer carries each factor in 4 bytes.
    if (!base::factorizePq(pq, p, q) || q > 0xffffffffull) {
        logError("unable to find prime factors");
        logBare("pq:", pq);
        return false;
    }
    // The smaller factor goes first: if 21 is split into 7 and 3, p becomes 3 and q becomes 7.
    if (p > q)
        std::swap(p, q);
    // The server's nonce is adopted from this answer, and both later answers must repeat it.
    // newNonce_ is drawn here and is sent only inside the RSA block.
    serverNonce_ = res->serverNonce;
    QByteArray fresh(32, Qt::Uninitialized);
    base::randomBytes(fresh.data(), 32);
    newNonce_ = tl::core::TLint256::fromBytes(fresh);

    auto inner = QSharedPointer<tl::MT_pQInnerData>::create(
        res->pq, stringOf(base::uint32ToBigEndian(qint32(quint32(p)))),
        stringOf(base::uint32ToBigEndian(qint32(quint32(q)))), nonce_, serverNonce_, newNonce_);
    const int size = inner->byteSize();
    if (size > kMaxInnerSize) {
        logError("pqInnerData size too big:", size);
        return false;
    }
    // Bytes 4 to 23 take the SHA-1 of the data, the data follows from 24, and random filler runs
    // up to byte 258. Encryption starts at byte 3, whose zero keeps the number below a 2048-bit
    // modulus. The array is wiped afterwards because it holds newNonce_.
    quint8 block[260] = {};
    const QByteArray data = serialized(*inner);
    std::memcpy(block + 24, data.constData(), size_t(size));
    base::sha1(data.constData(), size, block + 4);
    if (size < kMaxInnerSize)
        base::randomBytes(block + 24 + size, kMaxInnerSize - size);
    QByteArray encrypted;
    const bool sealed = rsaEncrypt(block + 3, &encrypted);
    OPENSSL_cleanse(block, sizeof block);
    if (!sealed)
        return false;

    // The stage changes before the request leaves, so that the answer meets the matching case in
    // handleMsg.
    setStage(WaitServerDH);
    sendUnencrypted(QSharedPointer<tl::MTPReqDHParams>::create(
        nonce_, serverNonce_, inner->p, inner->q, expected, stringOf(encrypted)));
    return true;
}

bool AuthImpl::processServerDH(const QSharedPointer<tl::MTServerDHParams>& answer)
{
    if (answer->typeId() != tl::MT_serverDHParamsOk::kTypeId) {
        logError("AuthImpl::processServerDH bad serverDHParams");
        return false;
    }
    tl::MT_serverDHParamsOk* ok = answer->asServerDHParamsOk();
    if (!(ok->nonce == nonce_)) {
        logError("bad client nonce");
        return false;
    }
    if (!(ok->serverNonce == serverNonce_)) {
        logError("bad server nonce");
        return false;
    }
    const QByteArray newNonce = newNonce_.toBytes();
    const QByteArray serverNonce = serverNonce_.toBytes();
    quint8 a[20];
    quint8 b[20];
    quint8 c[20];
    // The 64 bytes of key and iv come from three hashes and 4 bytes of newNonce. The key is all of
    // a and 12 bytes of b; the iv is the other 8 of b, all of c and those 4 bytes. The server can
    // compute the same values, since it learns newNonce_ from the RSA block.
    base::sha1((newNonce + serverNonce).constData(), 48, a);
    base::sha1((serverNonce + newNonce).constData(), 48, b);
    base::sha1((newNonce + newNonce).constData(), 64, c);
    std::memcpy(tmpAesKey_, a, 20);
    std::memcpy(tmpAesKey_ + 20, b, 12);
    std::memcpy(tmpAesIv_, b + 12, 8);
    std::memcpy(tmpAesIv_ + 8, c, 20);
    std::memcpy(tmpAesIv_ + 28, newNonce.constData(), 4);

    // Whole AES blocks holding at least the hash and the smallest inner data.
    const QByteArray encrypted = bytesOf(ok->encryptedAnswer);
    const qsizetype length = encrypted.size();
    if (length % 16 != 0 || length < 80) {
        logError("bad encryptedAnswer size:", qint64(length));
        return false;
    }
    tl::core::TLstream decrypted(int(length / 4));
    // The cipher gets a copy of the iv, so that tmpAesIv_ keeps the derived value for
    // sendClientDH, which starts from it at each try.
    quint8 iv[32];
    std::memcpy(iv, tmpAesIv_, 32);
    base::aesIgeDecrypt(encrypted.constData(), decrypted.data(), length, tmpAesKey_, iv);
    decrypted.moveReadCursor(5);
    const QSharedPointer<tl::MTServerDHInnerData> innerData =
        tl::MTServerDHInnerData::create(decrypted);
    tl::MT_serverDHInnerData* inner = innerData->asServerDHInnerData();
    if (!inner)
        return false;
    // The decrypted data may end in padding, so the object is written out again and the hash taken
    // over exactly its own bytes.
    const QByteArray again = serialized(*inner);
    quint8 hash[20];
    base::sha1(again.constData(), again.size(), hash);
    if (std::memcmp(hash, decrypted.constData(), 20) != 0) {
        logError("decrypted sha1 != calculated sha1");
        return false;
    }
    if (!(inner->nonce == nonce_) || !(inner->serverNonce == serverNonce_)) {
        logError("bad nonce in server DH inner data");
        return false;
    }
    if (const char* refusal =
            checkDhValues(inner->g.value, bytesOf(inner->dhPrime), bytesOf(inner->gA))) {
        logError(refusal);
        return false;
    }
    // The clock and the Diffie-Hellman values are taken over only after the hash, the nonces and
    // the ranges have passed; a refused answer leaves them untouched.
    platform::clock()->setServerTime(inner->serverTime.value);
    connection_->followServerClock();
    g_ = inner->g;
    dhPrime_ = inner->dhPrime;
    gA_ = inner->gA;
    retryCount_ = 0;
    return sendClientDH();
}

bool AuthImpl::sendClientDH()
{
    // The count restarts at 0 with the server's values. Three calls go through, and the fourth,
    // caused by a third retry answer, fails.
    if (retryCount_++ >= 3) {
        logError("DH exchange, too many retries");
        return false;
    }
    BnCtx ctx(BN_CTX_new());
    if (!ctx) {
        logError("BN_CTX_new() failed");
        logError("error during BN calculations");
        return false;
    }
    Bn prime = bnFromBytes(bytesOf(dhPrime_));
    Bn g = bnFromBytes(base::uint32ToBigEndian(g_.value));
    Bn gA = bnFromBytes(bytesOf(gA_));
    if (!prime || !g || !gA) {
        logError("BN_bin2bn() failed");
        logError("error during BN calculations");
        return false;
    }
    Bn b(BN_new());
    Bn gB(BN_new());
    Bn secret(BN_new());
    if (!b || !gB || !secret) {
        logError("error during BN calculations");
        return false;
    }
    // b is drawn again while g^b lands too close to 0 or p.
    bool drawn = false;
    // The exponent has its top bit set, so it is always 2048 bits long. Up to eight draws are
    // made; a calculation error ends the attempt at once instead of using up a draw.
    for (int attempt = 0; attempt < 8 && !drawn; ++attempt) {
        if (!BN_rand(b.get(), 2048, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) ||
            !BN_mod_exp(gB.get(), g.get(), b.get(), prime.get(), ctx.get())) {
            logError("BN_mod_exp() failed");
            logError("error during BN calculations");
            return false;
        }
        drawn = inSafeRange(gB.get(), prime.get());
    }
    if (!drawn) {
        logError("g_b out of range");
        return false;
    }
    if (!BN_mod_exp(secret.get(), gA.get(), b.get(), prime.get(), ctx.get()) ||
        BN_num_bytes(secret.get()) > base::AuthKey::kSize) {
        logError("BN_mod_exp() failed");
        logError("error during BN calculations");
        return false;
    }
    // gB is sent in its shortest form, without leading zeros, while the secret is padded on the
    // left to the full key size. Without that padding a short secret would shift the key's bytes.
    QByteArray gBBytes(BN_num_bytes(gB.get()), Qt::Uninitialized);
    BN_bn2bin(gB.get(), reinterpret_cast<unsigned char*>(gBBytes.data()));
    unsigned char keyBytes[base::AuthKey::kSize];
    BN_bn2binpad(secret.get(), keyBytes, base::AuthKey::kSize);
    // authKey_ changes here, before the server has answered, and again at each retry; only stage
    // Finished marks the end of the exchange.
    authKey_ = base::makeAuthKey(keyBytes);
    OPENSSL_cleanse(keyBytes, sizeof keyBytes);

    tl::MT_clientDHInnerData inner(nonce_, serverNonce_, tl::core::TLlong(0), stringOf(gBBytes));
    const QByteArray data = serialized(inner);
    const int size = data.size();
    // Rounds 20 + size up to whole AES blocks: for size 304, (304 + 35) / 16 * 16 = 336, which
    // holds the 324 bytes of hash and data.
    QByteArray buffer((size + 35) / 16 * 16, '\0');
    base::sha1(data.constData(), size, buffer.data());
    std::memcpy(buffer.data() + 20, data.constData(), size_t(size));
    quint8 iv[32];
    std::memcpy(iv, tmpAesIv_, 32);
    base::aesIgeEncrypt(buffer.constData(), buffer.data(), buffer.size(), tmpAesKey_, iv);

    setStage(WaitResponseToClientDH);
    sendUnencrypted(
        QSharedPointer<tl::MTPSetClientDHParams>::create(nonce_, serverNonce_, stringOf(buffer)));
    return true;
}

bool AuthImpl::processResponseToClientDH(const QSharedPointer<tl::MTDhGen>& answer)
{
    if (!(answer->nonce == nonce_) || !(answer->serverNonce == serverNonce_)) {
        logError("processResponseToClientDH() invalid data received");
        return false;
    }
    switch (answer->typeId()) {
        case tl::MT_dhGenRetry::kTypeId:
            // A retry keeps the prime, g and gA already checked and draws a new exponent, which
            // yields another gB and another key.
            return sendClientDH();
        case tl::MT_dhGenFail::kTypeId:
            logError("DH exchange failed");
            return false;
        case tl::MT_dhGenOk::kTypeId:
            setStage(Finished);
            return true;
        default:
            logError("DH exchange, unknown answer");
            return false;
    }
}

}  // namespace crv::net
