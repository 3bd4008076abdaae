#include "tests/server/exchange.h"

#include "tl/core/rvexception.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/handshake.h"

#include <cstring>

namespace testserver {

namespace {

using tl::core::TLint128;
using tl::core::TLint256;
using tl::core::TLstream;
using tl::core::TLstring;

constexpr quint32 kUnknownAnswerId = 0xdeadbeef;

QByteArray bytesOf(const TLstring& s)
{
    const std::string& v = s.cdata(TLstring::kTypeId)->value;
    return QByteArray(v.data(), qsizetype(v.size()));
}

TLstring stringOf(const QByteArray& bytes)
{
    return TLstring(std::string(bytes.constData(), size_t(bytes.size())));
}

QByteArray serialised(const tl::core::RVLObject& object)
{
    TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

QByteArray bigEndian(quint64 value, int size)
{
    QByteArray out(size, '\0');
    for (int i = size - 1; i >= 0; --i) {
        out[i] = char(value & 0xff);
        value >>= 8;
    }
    return out;
}

// Not used by the client; a hash of the new nonce and the answer's number.
TLint128 newNonceHash(const QByteArray& newNonce, char number)
{
    return TLint128::fromBytes(crypto::sha1(newNonce + QByteArray(1, number)).mid(4, 16));
}

TLstream streamOf(const QByteArray& bytes)
{
    return TLstream(bytes.constData(), quint32(bytes.size()));
}

Exchange::Outcome refused(const QString& detail)
{
    Exchange::Outcome out;
    out.event = EventKind::HandshakeError;
    out.detail = detail;
    return out;
}

// Whether 2^1984 <= value <= prime - 2^1984.
bool inSafeRange(const QByteArray& value, const QByteArray& prime)
{
    const QByteArray bound = crypto::powerOfTwo(1984);
    return !crypto::lessThan(value, bound) &&
           !crypto::lessThan(crypto::subtract(prime, bound), value);
}

}  // namespace

Exchange::Outcome Exchange::handle(const QByteArray& body, const ExchangeSetup& setup)
{
    try {
        TLstream stream = streamOf(body);
        const QSharedPointer<tl::core::RVLRequest> request = tl::testsupport::readRequest(stream);
        if (auto r = request.dynamicCast<tl::MTPReqPq>())
            return onReqPq(*r, setup);
        if (auto r = request.dynamicCast<tl::MTPReqDHParams>()) {
            if (stage_ != WaitReqDHParams)
                return refused(QStringLiteral("reqDHParams out of turn"));
            return onReqDHParams(*r, setup);
        }
        if (auto r = request.dynamicCast<tl::MTPSetClientDHParams>()) {
            if (stage_ != WaitSetClientDHParams)
                return refused(QStringLiteral("setClientDHParams out of turn"));
            return onSetClientDHParams(*r, setup);
        }
        return refused(QStringLiteral("unexpected request 0x%1")
                           .arg(request->typeId(), 8, 16, QLatin1Char('0')));
    } catch (const RVException& e) {
        return refused(QStringLiteral("undecodable request: ") + QString::fromLatin1(e.what()));
    }
}

Exchange::Outcome Exchange::onReqPq(const tl::MTPReqPq& request, const ExchangeSetup& setup)
{
    // A new request starts the exchange afresh.
    nonce_ = request.nonce.toBytes();
    serverNonce_ = crypto::randomBytes(16);
    retriesSent_ = 0;
    const ExchangeFaults& f = setup.faults;
    const quint64 product = quint64(setup.p) * setup.q;
    // The client sends back the bytes as it received them.
    if (f.pq == PqFault::WideFactor)
        pq_ = bigEndian(23ull * 4294967311ull, 8);
    else
        pq_ = bigEndian(f.pq == PqFault::Even ? product + 1 : product, 8);
    if (f.pq == PqFault::NineBytes)
        pq_.prepend('\0');

    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> prints;
    for (quint64 value : setup.fingerprints)
        prints.append(tl::core::TLlong(value));
    TLint128 nonce = request.nonce;
    if (f.wrongNonce)
        nonce.words[0] ^= 0x01010101u;
    const tl::MT_resPQ answer(nonce, TLint128::fromBytes(serverNonce_), stringOf(pq_), prints);
    Outcome out;
    out.event = EventKind::ReqPq;
    out.detail = request.nonce.valueString();
    out.answer = serialised(answer);
    if (f.unknownAnswerId) {
        const quint32 id = kUnknownAnswerId;
        std::memcpy(out.answer.data(), &id, 4);
    }
    stage_ = WaitReqDHParams;
    return out;
}

Exchange::Outcome Exchange::onReqDHParams(const tl::MTPReqDHParams& request,
                                          const ExchangeSetup& setup)
{
    if (request.nonce.toBytes() != nonce_)
        return refused(QStringLiteral("reqDHParams: wrong nonce"));
    if (request.serverNonce.toBytes() != serverNonce_)
        return refused(QStringLiteral("reqDHParams: wrong server nonce"));
    if (bytesOf(request.p) != bigEndian(setup.p, 4) || bytesOf(request.q) != bigEndian(setup.q, 4))
        return refused(QStringLiteral("reqDHParams: wrong factors %1 %2")
                           .arg(QString::fromLatin1(bytesOf(request.p).toHex()),
                                QString::fromLatin1(bytesOf(request.q).toHex())));
    if (request.publicKeyFingerprint.value != setup.rsa->fingerprint())
        return refused(QStringLiteral("reqDHParams: unknown fingerprint %1")
                           .arg(crypto::fingerprintText(request.publicKeyFingerprint.value)));
    const QByteArray sealed = bytesOf(request.encryptedData);
    if (sealed.size() != 256)
        return refused(
            QStringLiteral("reqDHParams: %1 bytes of encrypted data").arg(sealed.size()));
    const QByteArray plain = setup.rsa->decryptRaw(sealed);
    if (plain.size() != 256 || plain[0] != '\0')
        return refused(QStringLiteral("reqDHParams: RSA block not readable"));
    const QByteArray hash = plain.mid(1, 20);
    const QByteArray data = plain.mid(21);
    TLstream stream = streamOf(data);
    const auto innerObject = tl::MTPQInnerData::create(stream);
    const auto* inner = innerObject->asPQInnerData();
    const int size = inner->byteSize();
    if (size > data.size() || crypto::sha1(data.left(size)) != hash)
        return refused(QStringLiteral("reqDHParams: inner data hash differs"));
    if (inner->nonce.toBytes() != nonce_ || inner->serverNonce.toBytes() != serverNonce_)
        return refused(QStringLiteral("reqDHParams: inner data nonces differ"));
    if (bytesOf(inner->pq) != pq_ || bytesOf(inner->p) != bytesOf(request.p) ||
        bytesOf(inner->q) != bytesOf(request.q))
        return refused(QStringLiteral("reqDHParams: inner data pq, p or q differ"));
    newNonce_ = inner->newNonce.toBytes();
    tmp_ = crypto::exchangeKeyIv(newNonce_, serverNonce_);

    const ExchangeFaults& f = setup.faults;
    Outcome out;
    out.event = EventKind::ReqDHParams;
    out.answerPrefix = f.serverDhKeyId;
    const TLint128 nonce = TLint128::fromBytes(nonce_);
    const TLint128 serverNonce = TLint128::fromBytes(serverNonce_);
    if (f.serverDhParamsFail) {
        out.answer =
            serialised(tl::MT_serverDHParamsFail(nonce, serverNonce, newNonceHash(newNonce_, 0)));
        stage_ = Done;
        return out;
    }

    prime_ = crypto::rfc3526Prime2048();
    // A secret below the prime: 2047 random bits with the top one set.
    a_ = crypto::randomBytes(256);
    a_[0] = char((quint8(a_[0]) & 0x7f) | 0x40);
    const QByteArray gA = crypto::modExp(QByteArray(1, '\x02'), a_, prime_);
    QByteArray sentPrime = prime_;
    qint32 g = 2;
    QByteArray sentGA = gA;
    switch (f.dh) {
        case DhFault::None:
            break;
        case DhFault::PrimeNotSafe:
            sentPrime[255] = char(quint8(sentPrime[255]) - 1);
            break;
        case DhFault::PrimeComposite:
            sentPrime = QByteArray::fromHex(
                "F082E0AC1EC2F8F94733D102878B0BF604BA58D1F72895F5D6BE4A7A3477E402"
                "BFDBC1AD90836374B04B5025D83AB291AA96784772137D63EA846135A4D9A138"
                "1A55C6A7F077A5DC3947174CB912E03C98C234789CF7110B132E79418E3905A2"
                "885E027ADE0F953B670D1B7A265B46D7C0B4AD101A6B2503E915B3A2504A178D"
                "A232E42380CC544A3D55B95DD78A7B73435A85296216823E08A7F66D33A850CC"
                "23C91CC51FDD4577BBF782CDA62B122E4C1033229EC5065100CD52D900443C1B"
                "ED4688DF5BF194B77AE25FD582BB1B01C09829AB90E6A3AB7AC6AB540A6D02BF"
                "40920DF6EA1D6E015DDBAEE0DFADC7B7D96D4621E430266A6A7A833F673FB57F");
            break;
        case DhFault::PrimeHalfComposite:
            sentPrime = QByteArray::fromHex(
                "E8A3C5C94492B53EEF8A66D38C503360C2C254BF212C97E7D2FBCB554D530D4E"
                "B63685F58466EB3FC413F51817BC0B95C23ED195EA8324AF7B8575F61CF1CBCC"
                "4DDED0DE332B5AC1C63F4D82A3C5FAF4EBB73A5E7D61C5730B0BD284990A282D"
                "FD9AADC2A094017329DEB27ABD235EFF4503AD9BC94DF9024DD5E35C84344729"
                "5B0A35B09C10137682690E88AEBAB47FB76563D3535C0C4A9AA6699D36E73468"
                "ECCCB7D62A9DF941A44B1E7606F4A9438BE1F2A555833580AD1164085FE344AA"
                "E8BE8D69A3ABF67B899D8498C5B3C7C8830C201E9FA5583BDE898DD2BE8F8A21"
                "5F0FFEC20593F7F2FF7402076D95948E5631EED5153D11620047191EAEFC3397");
            break;
        case DhFault::PrimeTooLong:
            sentPrime.prepend('\x01');
            break;
        case DhFault::GeneratorOutOfRange:
            g = 8;
            break;
        case DhFault::GaOutOfRange:
            sentGA = QByteArray(1, '\x02');
            break;
    }
    const tl::MT_serverDHInnerData inner2(nonce, serverNonce, g, stringOf(sentPrime),
                                          stringOf(sentGA), qint32(setup.serverTime));
    QByteArray bytes = serialised(inner2);
    const QByteArray innerHash = crypto::sha1(bytes);
    if (f.badInnerHash)
        bytes[bytes.size() - 4] = char(bytes[bytes.size() - 4] ^ 0x01);  // serverTime
    QByteArray answer = innerHash + bytes;
    if (answer.size() % 16)
        answer += crypto::randomBytes(16 - answer.size() % 16);
    out.answer = serialised(tl::MT_serverDHParamsOk(
        nonce, serverNonce, stringOf(crypto::aesIgeEncrypt(tmp_.key, tmp_.iv, answer))));
    stage_ = WaitSetClientDHParams;
    return out;
}

Exchange::Outcome Exchange::onSetClientDHParams(const tl::MTPSetClientDHParams& request,
                                                const ExchangeSetup& setup)
{
    if (request.nonce.toBytes() != nonce_ || request.serverNonce.toBytes() != serverNonce_)
        return refused(QStringLiteral("setClientDHParams: wrong nonces"));
    const QByteArray sealed = bytesOf(request.encryptedData);
    if (sealed.isEmpty() || sealed.size() % 16 != 0)
        return refused(
            QStringLiteral("setClientDHParams: %1 bytes of encrypted data").arg(sealed.size()));
    const QByteArray plain = crypto::aesIgeDecrypt(tmp_.key, tmp_.iv, sealed);
    if (plain.size() < 24)
        return refused(QStringLiteral("setClientDHParams: encrypted data too short"));
    TLstream stream = streamOf(plain.mid(20));
    const auto innerObject = tl::MTClientDHInnerData::create(stream);
    const auto* inner = innerObject->asClientDHInnerData();
    const int size = inner->byteSize();
    if (20 + size > plain.size() || crypto::sha1(plain.mid(20, size)) != plain.left(20))
        return refused(QStringLiteral("setClientDHParams: inner data hash differs"));
    if (inner->nonce.toBytes() != nonce_ || inner->serverNonce.toBytes() != serverNonce_)
        return refused(QStringLiteral("setClientDHParams: inner data nonces differ"));
    if (inner->retryId.value != 0)
        return refused(QStringLiteral("setClientDHParams: retry id %1").arg(inner->retryId.value));
    const QByteArray gB = bytesOf(inner->gB);
    if (!inSafeRange(gB, prime_))
        return refused(QStringLiteral("setClientDHParams: gB out of range"));

    Outcome out;
    out.event = EventKind::SetClientDHParams;
    const QByteArray key = crypto::padded(crypto::modExp(gB, a_, prime_), 256);
    out.keyId = crypto::authKeyId(key);
    const TLint128 nonce = TLint128::fromBytes(nonce_);
    const TLint128 serverNonce = TLint128::fromBytes(serverNonce_);
    const ExchangeFaults& f = setup.faults;
    if (retriesSent_ < f.dhGenRetries || (f.zeroLeadingKeyByte && key[0] != '\0')) {
        ++retriesSent_;
        out.answer = serialised(tl::MT_dhGenRetry(nonce, serverNonce, newNonceHash(newNonce_, 2)));
        return out;
    }
    stage_ = Done;
    if (f.dhGenFail) {
        out.answer = serialised(tl::MT_dhGenFail(nonce, serverNonce, newNonceHash(newNonce_, 3)));
        return out;
    }
    out.key = key;
    out.answer = serialised(tl::MT_dhGenOk(nonce, serverNonce, newNonceHash(newNonce_, 1)));
    return out;
}

}  // namespace testserver
