#pragma once

// The server side of authorisation-key creation, one per connection: answers
// the client's three requests in turn and checks everything the client sends.

#include "tests/server/crypto.h"
#include "tests/server/events.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tl {
class MTPReqPq;
class MTPReqDHParams;
class MTPSetClientDHParams;
}  // namespace tl

namespace testserver {

enum class PqFault {
    None,
    Even,        // an even pq (p·q + 1)
    NineBytes,   // p·q with a leading zero byte: 9 bytes
    WideFactor,  // 23 × the first prime above 2^32: q does not fit the answer's 4 bytes
};

// Values the client must refuse; the exchange goes on as if they were sound.
enum class DhFault {
    None,
    PrimeNotSafe,         // the prime minus one
    PrimeTooLong,         // 257 bytes: a 0x01 byte before the prime
    GeneratorOutOfRange,  // g = 8
    GaOutOfRange,         // gA = 2
    PrimeComposite,       // 2048 bits, not prime, though (p - 1) / 2 is
    PrimeHalfComposite,   // a 2048-bit prime whose (p - 1) / 2 is not prime
};

struct ExchangeFaults {
    bool wrongNonce = false;       // resPQ carries another nonce than the client's
    bool unknownAnswerId = false;  // resPQ goes out under the id 0xdeadbeef
    PqFault pq = PqFault::None;
    bool serverDhParamsFail = false;  // reqDHParams is answered with serverDHParamsFail
    quint64 serverDhKeyId = 0;        // non-zero: that answer carries this key id as prefix
    bool badInnerHash = false;        // serverTime changed after the inner data was hashed
    DhFault dh = DhFault::None;
    int dhGenRetries = 0;    // answer this many setClientDHParams with dhGenRetry first
    bool dhGenFail = false;  // then dhGenFail instead of dhGenOk (no key is registered)
    // dhGenRetry for every attempt whose key does not start with a zero byte
    // (the client then draws a new secret, or gives up after its retries).
    bool zeroLeadingKeyByte = false;
};

struct ExchangeSetup {
    const crypto::RsaKey* rsa = nullptr;
    QList<quint64> fingerprints;
    quint32 p = 0;
    quint32 q = 0;
    qint64 serverTime = 0;  // the server's clock plus its skew, in seconds
    ExchangeFaults faults;
};

class Exchange {
public:
    enum Stage { WaitReqPq, WaitReqDHParams, WaitSetClientDHParams, Done };

    struct Outcome {
        EventKind event = EventKind::HandshakeError;  // the request's kind, or the refusal
        QString detail;
        QByteArray answer;         // the serialised answer; empty: none is sent
        quint64 answerPrefix = 0;  // the key id of the answer's packet
        quint64 keyId = 0;         // setClientDHParams: the attempt's key id
        QByteArray key;            // dhGenOk: the new key (256 bytes)
    };

    // One unencrypted message body (the request, constructor id first).
    Outcome handle(const QByteArray& body, const ExchangeSetup& setup);
    Stage stage() const { return stage_; }

private:
    Outcome onReqPq(const tl::MTPReqPq& request, const ExchangeSetup& setup);
    Outcome onReqDHParams(const tl::MTPReqDHParams& request, const ExchangeSetup& setup);
    Outcome onSetClientDHParams(const tl::MTPSetClientDHParams& request,
                                const ExchangeSetup& setup);

    Stage stage_ = WaitReqPq;
    QByteArray nonce_;        // 16 bytes
    QByteArray serverNonce_;  // 16 bytes
    QByteArray newNonce_;     // 32 bytes
    QByteArray pq_;           // as sent
    QByteArray prime_;        // 256 bytes
    QByteArray a_;            // the server's secret exponent
    crypto::KeyIv tmp_;
    int retriesSent_ = 0;
};

}  // namespace testserver
