// The server side of authorisation-key creation over real loopback TCP,
// driven by a scripted client written here: the whole exchange, each fault the
// server can inject as the client sees it, and what the server refuses.

#include "tests/server/client/scriptedclient.h"
#include "tests/server/testserver.h"
#include "tl/schema/transport/handshake.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <functional>

using testserver::DhFault;
using testserver::EventKind;
using testserver::ExchangeFaults;
using testserver::PqFault;
using testserver::TestServer;
using tl::core::TLint128;
using tl::core::TLint256;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

#define STEP(call)                      \
    do {                                \
        call;                           \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

namespace {

constexpr qint32 kSkew = 1000;

QByteArray bytesOf(const TLstring& s)
{
    const std::string& v = s.cdata(TLstring::kTypeId)->value;
    return QByteArray(v.data(), qsizetype(v.size()));
}

TLstring stringOf(const QByteArray& bytes)
{
    return TLstring(std::string(bytes.constData(), size_t(bytes.size())));
}

TLstream streamOf(const QByteArray& bytes)
{
    return TLstream(bytes.constData(), quint32(bytes.size()));
}

QByteArray bigEndian(quint64 value, int size)
{
    QByteArray out(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xff);
    return out;
}

quint64 bigEndianValue(const QByteArray& bytes)
{
    quint64 v = 0;
    for (char c : bytes)
        v = (v << 8) | quint8(c);
    return v;
}

// Fermat's method from the square root rounded up; false after 1000 steps.
bool factorise(quint64 n, quint32* p, quint32* q)
{
    quint64 i = quint64(std::sqrt(double(n)));
    while (i * i < n)
        ++i;
    for (int step = 0; step < 1000; ++step, ++i) {
        const quint64 b = i * i - n;
        quint64 d = quint64(std::sqrt(double(b)));
        while (d * d > b)
            --d;
        while ((d + 1) * (d + 1) <= b)
            ++d;
        if (d * d == b) {
            *p = quint32(i - d);
            *q = quint32(i + d);
            return true;
        }
    }
    return false;
}

QByteArray rfcPrime()
{
    scripted::Bn p;
    BN_get_rfc3526_prime_2048(p.p);
    return p.bytes(256);
}

enum class Tamper {
    None,
    NonceInReqDHParams,
    DecoyFingerprint,
    WrongFactors,
    BrokenRsaBlock,
    GbOne,
    RetryIdOne,
};

// One client's side of the exchange, step by step.
struct Script {
    explicit Script(TestServer& s) : server(s) {}

    TestServer& server;
    scripted::Client client;
    QByteArray nonce = scripted::random(16);
    QByteArray newNonce = scripted::random(32);
    // From resPQ.
    quint32 resPqId = 0;
    QByteArray resNonce;
    QByteArray serverNonce;
    QByteArray pq;
    QList<quint64> fingerprints;
    quint32 p = 0;
    quint32 q = 0;
    // From the server's DH parameters.
    quint32 paramsId = 0;
    quint64 paramsPrefix = 0;
    bool innerHashOk = false;
    qint32 g = 0;
    QByteArray dhPrime;
    QByteArray gA;
    qint32 serverTime = 0;
    QByteArray tmpKey;
    QByteArray tmpIv;
    // From each attempt of the client's half.
    QByteArray key;
    quint32 dhGenId = 0;

    void connect()
    {
        QVERIFY(client.connectTo(server.address(), server.port()));
        client.sendPreamble();
    }

    void reqPq()
    {
        client.sendPlain(tl::MTPReqPq(TLint128::fromBytes(nonce)));
        const QByteArray body = client.readPlain();
        QVERIFY(body.size() >= 4);
        resPqId = scripted::le32(body, 0);
        if (resPqId != tl::MT_resPQ::kTypeId)
            return;
        TLstream stream = streamOf(body);
        const auto resObject = tl::MTResPQ::create(stream);
        const auto* res = resObject->asResPQ();
        resNonce = res->nonce.toBytes();
        serverNonce = res->serverNonce.toBytes();
        pq = bytesOf(res->pq);
        fingerprints.clear();
        for (const TLlong& f : res->serverPublicKeyFingerprints)
            fingerprints.append(f.value);
    }

    void reqDHParams(Tamper tamper = Tamper::None)
    {
        QVERIFY(factorise(bigEndianValue(pq), &p, &q));
        QVERIFY(p <= q);
        QByteArray sentP = bigEndian(p, 4);
        if (tamper == Tamper::WrongFactors)
            sentP = bigEndian(p + 2, 4);
        const QByteArray sentQ = bigEndian(q, 4);
        const TLint128 sentNonce = TLint128::fromBytes(
            tamper == Tamper::NonceInReqDHParams ? scripted::random(16) : nonce);
        const tl::MT_pQInnerData inner(stringOf(pq), stringOf(sentP), stringOf(sentQ),
                                       TLint128::fromBytes(nonce), TLint128::fromBytes(serverNonce),
                                       TLint256::fromBytes(newNonce));
        const QByteArray data = scripted::serialised(inner);
        QVERIFY(data.size() <= 235);
        QByteArray block = QByteArray(1, '\0') + scripted::sha1(data) + data;
        block += scripted::random(256 - int(block.size()));
        if (tamper == Tamper::BrokenRsaBlock)
            block[30] = char(block[30] ^ 0x40);
        const quint64 fingerprint = tamper == Tamper::DecoyFingerprint
                                        ? TestServer::kDecoyFingerprint
                                        : server.keyFingerprint();
        const QByteArray sealed =
            scripted::rsaEncrypt(server.rsaModulusHex(), server.rsaExponentHex(), block);
        client.sendPlain(tl::MTPReqDHParams(sentNonce, TLint128::fromBytes(serverNonce),
                                            stringOf(sentP), stringOf(sentQ), TLlong(fingerprint),
                                            stringOf(sealed)));

        tmpKey = scripted::sha1(newNonce + serverNonce) +
                 scripted::sha1(serverNonce + newNonce).left(12);
        tmpIv = scripted::sha1(serverNonce + newNonce).mid(12, 8) +
                scripted::sha1(newNonce + newNonce) + newNonce.left(4);
    }

    void readDHParams()
    {
        const QByteArray body = client.readPlain(&paramsPrefix);
        QVERIFY(body.size() >= 4);
        paramsId = scripted::le32(body, 0);
        if (paramsId != tl::MT_serverDHParamsOk::kTypeId)
            return;
        TLstream stream = streamOf(body);
        const auto params = tl::MTServerDHParams::create(stream);
        QCOMPARE(params->nonce.toBytes(), nonce);
        QCOMPARE(params->serverNonce.toBytes(), serverNonce);
        const QByteArray sealed = bytesOf(params->asServerDHParamsOk()->encryptedAnswer);
        QCOMPARE(sealed.size() % 16, 0);
        const QByteArray answer = scripted::ige(tmpKey, tmpIv, sealed, false);
        TLstream innerStream = streamOf(answer.mid(20));
        const auto innerObject = tl::MTServerDHInnerData::create(innerStream);
        const auto* inner = innerObject->asServerDHInnerData();
        innerHashOk = scripted::sha1(answer.mid(20, inner->byteSize())) == answer.left(20);
        QCOMPARE(inner->nonce.toBytes(), nonce);
        QCOMPARE(inner->serverNonce.toBytes(), serverNonce);
        g = inner->g.value;
        dhPrime = bytesOf(inner->dhPrime);
        gA = bytesOf(inner->gA);
        serverTime = inner->serverTime.value;
    }

    void setClientDH(Tamper tamper = Tamper::None)
    {
        const QByteArray b = scripted::random(256);
        QByteArray gB = scripted::powMod(QByteArray(1, char(g)), b, dhPrime);
        if (tamper == Tamper::GbOne)
            gB = QByteArray(1, '\x01');
        key = scripted::powMod(gA, b, dhPrime, 256);
        const tl::MT_clientDHInnerData inner(
            TLint128::fromBytes(nonce), TLint128::fromBytes(serverNonce),
            TLlong(tamper == Tamper::RetryIdOne ? 1 : 0), stringOf(gB));
        const QByteArray data = scripted::serialised(inner);
        QByteArray block = scripted::sha1(data) + data;
        block.append(QByteArray((16 - block.size() % 16) % 16, '\0'));
        client.sendPlain(
            tl::MTPSetClientDHParams(TLint128::fromBytes(nonce), TLint128::fromBytes(serverNonce),
                                     stringOf(scripted::ige(tmpKey, tmpIv, block, true))));
    }

    void readDhGen()
    {
        const QByteArray body = client.readPlain();
        QVERIFY(body.size() >= 4);
        dhGenId = scripted::le32(body, 0);
        TLstream stream = streamOf(body);
        const auto answer = tl::MTDhGen::create(stream);
        QCOMPARE(answer->nonce.toBytes(), nonce);
        QCOMPARE(answer->serverNonce.toBytes(), serverNonce);
    }

    // Connect to the key, with no tampering.
    void all()
    {
        STEP(connect());
        STEP(reqPq());
        STEP(reqDHParams());
        STEP(readDHParams());
        STEP(setClientDH());
        STEP(readDhGen());
    }
};

using Check = std::function<void(Script&, TestServer&)>;

}  // namespace

Q_DECLARE_METATYPE(ExchangeFaults)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Tamper)

class HandshakeTest : public QObject {
    Q_OBJECT

private slots:
    void wholeExchange()
    {
        TestServer server;
        server.setTimeSkew(kSkew);
        QVERIFY(server.start());
        Script s(server);
        STEP(s.all());

        QCOMPARE(s.resNonce, s.nonce);
        QCOMPARE(s.fingerprints,
                 (QList<quint64>{TestServer::kDecoyFingerprint, server.keyFingerprint()}));
        QCOMPARE(s.pq.size(), 8);
        QCOMPARE(s.p, server.p());
        QCOMPARE(s.q, server.q());
        QVERIFY(s.innerHashOk);
        QCOMPARE(s.paramsPrefix, quint64(0));
        QCOMPARE(s.g, 2);
        QCOMPARE(s.dhPrime.toHex(), rfcPrime().toHex());
        // gA in [2^1984, p - 2^1984].
        QVERIFY(s.gA.size() >= 249);
        QVERIFY(s.gA != s.dhPrime);
        QVERIFY(qAbs(qint64(s.serverTime) - (QDateTime::currentSecsSinceEpoch() + kSkew)) <= 2);
        QCOMPARE(s.dhGenId, tl::MT_dhGenOk::kTypeId);

        // Both sides hold the same key under the same id.
        const quint64 keyId = scripted::keyIdOf(s.key);
        QTRY_COMPARE(server.count(EventKind::AuthKeyCreated), 1);
        QCOMPARE(server.last(EventKind::AuthKeyCreated).keyId, keyId);
        QCOMPARE(server.key(keyId), s.key);
        QCOMPARE(server.keyIds(), QList<quint64>{keyId});

        QTRY_COMPARE(server.count(EventKind::Sent), 3);
        QList<EventKind> kinds;
        for (const auto& e : server.events())
            kinds.append(e.kind);
        QCOMPARE(kinds,
                 (QList<EventKind>{EventKind::Connected, EventKind::Preamble,
                                   EventKind::PlainMessage, EventKind::ReqPq, EventKind::Sent,
                                   EventKind::PlainMessage, EventKind::ReqDHParams, EventKind::Sent,
                                   EventKind::PlainMessage, EventKind::SetClientDHParams,
                                   EventKind::AuthKeyCreated, EventKind::Sent}));
        QCOMPARE(server.last(EventKind::PlainMessage).message.constructorId(),
                 tl::MTPSetClientDHParams::kTypeId);
        QCOMPARE(server.last(EventKind::ReqPq).detail, TLint128::fromBytes(s.nonce).valueString());

        // The new key encrypts at once, both ways.
        scripted::Header h;
        h.sessionId = 0x5e55;
        h.msgId = quint64(QDateTime::currentSecsSinceEpoch()) << 32 | 16;
        h.seqNo = 1;
        const QByteArray ping = scripted::serialised(tl::MT_dhGenOk());
        s.client.sendPacket(scripted::encryptMessage(s.key, h, ping), keyId);
        QTRY_COMPARE(server.count(EventKind::Message), 1);
        QCOMPARE(server.messages()[0].keyId, keyId);
        QCOMPARE(server.messages()[0].sessionId, quint64(0x5e55));
        QCOMPARE(server.messages()[0].body, ping);
        server.sendMessage(ping);
        scripted::Packet packet;
        QVERIFY(s.client.readPacket(&packet));
        QCOMPARE(packet.prefix, keyId);
        const scripted::Opened opened = scripted::decryptMessage(s.key, packet.payload);
        QVERIFY(opened.msgKeyOk);
        QCOMPARE(opened.header.sessionId, quint64(0x5e55));
        QCOMPARE(opened.header.salt, server.salt());
        QCOMPARE(opened.body, ping);
    }

    void listensOnAnotherLoopbackAddress()
    {
        TestServer server;
        QVERIFY(server.start(QHostAddress(QStringLiteral("127.0.0.2"))));
        QCOMPARE(server.address(), QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(server.port() != 0);
        Script s(server);
        STEP(s.connect());
        STEP(s.reqPq());
        QCOMPARE(s.resNonce, s.nonce);
        server.stop();
        // A second start listens again.
        QVERIFY(server.start());
        QVERIFY(server.port() != 0);
    }

    void faults_data()
    {
        QTest::addColumn<ExchangeFaults>("faults");
        QTest::addColumn<QList<quint64>>("fingerprints");
        QTest::addColumn<Check>("check");
        const QList<quint64> standard;

        ExchangeFaults f;
        f.wrongNonce = true;
        QTest::newRow("wrong nonce") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            QCOMPARE(s.resPqId, tl::MT_resPQ::kTypeId);
            QCOMPARE(s.resNonce.size(), 16);
            QVERIFY(s.resNonce != s.nonce);
        });

        f = ExchangeFaults();
        f.unknownAnswerId = true;
        QTest::newRow("unknown answer id") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            QCOMPARE(s.resPqId, 0xdeadbeefu);
        });

        QTest::newRow("no fingerprint match")
            << ExchangeFaults() << QList<quint64>{TestServer::kDecoyFingerprint, 42}
            << Check([](Script& s, TestServer& server) {
                   STEP(s.connect());
                   STEP(s.reqPq());
                   QCOMPARE(s.fingerprints, (QList<quint64>{TestServer::kDecoyFingerprint, 42}));
                   QVERIFY(!s.fingerprints.contains(server.keyFingerprint()));
               });

        QTest::newRow("own fingerprint second of three")
            << ExchangeFaults() << QList<quint64>{1, 0, 2}
            << Check([](Script& s, TestServer& server) {
                   STEP(s.all());
                   QCOMPARE(s.fingerprints, (QList<quint64>{1, server.keyFingerprint(), 2}));
                   QCOMPARE(s.dhGenId, tl::MT_dhGenOk::kTypeId);
               });

        f = ExchangeFaults();
        f.pq = PqFault::Even;
        QTest::newRow("even pq") << f << standard << Check([](Script& s, TestServer& server) {
            STEP(s.connect());
            STEP(s.reqPq());
            QCOMPARE(s.pq.size(), 8);
            QCOMPARE(bigEndianValue(s.pq) % 2, quint64(0));
            QCOMPARE(bigEndianValue(s.pq), quint64(server.p()) * server.q() + 1);
        });

        f = ExchangeFaults();
        f.pq = PqFault::NineBytes;
        QTest::newRow("9-byte pq") << f << standard << Check([](Script& s, TestServer& server) {
            STEP(s.connect());
            STEP(s.reqPq());
            QCOMPARE(s.pq.size(), 9);
            QCOMPARE(s.pq[0], '\0');
            QCOMPARE(bigEndianValue(s.pq.mid(1)), quint64(server.p()) * server.q());
        });

        f = ExchangeFaults();
        f.serverDhParamsFail = true;
        QTest::newRow("serverDHParamsFail") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.paramsId, tl::MT_serverDHParamsFail::kTypeId);
        });

        f = ExchangeFaults();
        f.serverDhKeyId = Q_UINT64_C(0x1122334455667788);
        QTest::newRow("non-zero key id") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.paramsPrefix, Q_UINT64_C(0x1122334455667788));
            QCOMPARE(s.paramsId, tl::MT_serverDHParamsOk::kTypeId);
        });

        f = ExchangeFaults();
        f.badInnerHash = true;
        QTest::newRow("bad inner hash") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.paramsId, tl::MT_serverDHParamsOk::kTypeId);
            QVERIFY(!s.innerHashOk);
            // Only serverTime's low byte differs.
            QVERIFY(qAbs(qint64(s.serverTime) - QDateTime::currentSecsSinceEpoch()) <= 300);
        });

        f = ExchangeFaults();
        f.dh = DhFault::PrimeNotSafe;
        QTest::newRow("prime not safe") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QVERIFY(s.innerHashOk);
            QCOMPARE(s.dhPrime.size(), 256);
            QCOMPARE(quint8(s.dhPrime[255]) % 2, 0);
        });

        f = ExchangeFaults();
        f.dh = DhFault::PrimeTooLong;
        QTest::newRow("prime too long") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.dhPrime.size(), 257);
            QCOMPARE(s.dhPrime.mid(1), rfcPrime());
        });

        f = ExchangeFaults();
        f.dh = DhFault::GeneratorOutOfRange;
        QTest::newRow("g out of range") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.g, 8);
        });

        f = ExchangeFaults();
        f.dh = DhFault::GaOutOfRange;
        QTest::newRow("gA out of range") << f << standard << Check([](Script& s, TestServer&) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            QCOMPARE(s.gA, QByteArray(1, '\x02'));
        });

        f = ExchangeFaults();
        f.dhGenRetries = 2;
        QTest::newRow("two retries, then ok")
            << f << standard << Check([](Script& s, TestServer& server) {
                   STEP(s.connect());
                   STEP(s.reqPq());
                   STEP(s.reqDHParams());
                   STEP(s.readDHParams());
                   for (int attempt = 0; attempt < 2; ++attempt) {
                       STEP(s.setClientDH());
                       STEP(s.readDhGen());
                       QCOMPARE(s.dhGenId, tl::MT_dhGenRetry::kTypeId);
                   }
                   STEP(s.setClientDH());
                   STEP(s.readDhGen());
                   QCOMPARE(s.dhGenId, tl::MT_dhGenOk::kTypeId);
                   QTRY_COMPARE(server.count(EventKind::AuthKeyCreated), 1);
                   QCOMPARE(server.count(EventKind::SetClientDHParams), 3);
                   // The key of the last attempt.
                   QCOMPARE(server.keyIds(), QList<quint64>{scripted::keyIdOf(s.key)});
               });

        f = ExchangeFaults();
        f.zeroLeadingKeyByte = true;
        QTest::newRow("retried until the key starts with a zero byte")
            << f << standard << Check([](Script& s, TestServer& server) {
                   STEP(s.connect());
                   STEP(s.reqPq());
                   STEP(s.reqDHParams());
                   STEP(s.readDHParams());
                   // One attempt in 256 has it; 10000 misses in a row come once in e^39.
                   for (int attempt = 0; attempt < 10000; ++attempt) {
                       STEP(s.setClientDH());
                       STEP(s.readDhGen());
                       QCOMPARE(s.dhGenId == tl::MT_dhGenOk::kTypeId, s.key.at(0) == '\0');
                       if (s.dhGenId == tl::MT_dhGenOk::kTypeId)
                           break;
                   }
                   QCOMPARE(s.dhGenId, tl::MT_dhGenOk::kTypeId);
                   QTRY_COMPARE(server.count(EventKind::AuthKeyCreated), 1);
                   const quint64 keyId = scripted::keyIdOf(s.key);
                   QCOMPARE(server.keyIds(), QList<quint64>{keyId});
                   QCOMPARE(server.key(keyId).size(), 256);
                   QCOMPARE(server.key(keyId), s.key);
               });

        f = ExchangeFaults();
        f.dhGenRetries = 3;
        QTest::newRow("three retries") << f << standard << Check([](Script& s, TestServer& server) {
            STEP(s.connect());
            STEP(s.reqPq());
            STEP(s.reqDHParams());
            STEP(s.readDHParams());
            for (int attempt = 0; attempt < 3; ++attempt) {
                STEP(s.setClientDH());
                STEP(s.readDhGen());
                QCOMPARE(s.dhGenId, tl::MT_dhGenRetry::kTypeId);
            }
            QCOMPARE(server.count(EventKind::AuthKeyCreated), 0);
        });

        f = ExchangeFaults();
        f.dhGenFail = true;
        QTest::newRow("dhGenFail") << f << standard << Check([](Script& s, TestServer& server) {
            STEP(s.all());
            QCOMPARE(s.dhGenId, tl::MT_dhGenFail::kTypeId);
            QTRY_COMPARE(server.count(EventKind::SetClientDHParams), 1);
            QCOMPARE(server.count(EventKind::AuthKeyCreated), 0);
            QVERIFY(server.keyIds().isEmpty());
        });
    }

    void faults()
    {
        QFETCH(ExchangeFaults, faults);
        QFETCH(QList<quint64>, fingerprints);
        QFETCH(Check, check);
        TestServer server;
        server.setExchangeFaults(faults);
        if (!fingerprints.isEmpty()) {
            // 0 stands for the server's own.
            for (quint64& f : fingerprints)
                if (f == 0)
                    f = server.keyFingerprint();
            server.setFingerprints(fingerprints);
        }
        QVERIFY(server.start());
        Script s(server);
        check(s, server);
        QCOMPARE(server.count(EventKind::HandshakeError), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<Tamper>("tamper");
        QTest::addColumn<QString>("error");
        QTest::newRow("nonce") << Tamper::NonceInReqDHParams
                               << QStringLiteral("reqDHParams: wrong nonce");
        QTest::newRow("decoy fingerprint")
            << Tamper::DecoyFingerprint
            << QStringLiteral("reqDHParams: unknown fingerprint 0123456789abcdef");
        QTest::newRow("factors") << Tamper::WrongFactors
                                 << QStringLiteral("reqDHParams: wrong factors");
        QTest::newRow("RSA block")
            << Tamper::BrokenRsaBlock << QStringLiteral("reqDHParams: inner data hash differs");
        QTest::newRow("gB = 1") << Tamper::GbOne
                                << QStringLiteral("setClientDHParams: gB out of range");
        QTest::newRow("retry id") << Tamper::RetryIdOne
                                  << QStringLiteral("setClientDHParams: retry id 1");
    }

    void refusals()
    {
        QFETCH(Tamper, tamper);
        QFETCH(QString, error);
        TestServer server;
        QVERIFY(server.start());
        Script s(server);
        STEP(s.connect());
        STEP(s.reqPq());
        const bool early = tamper != Tamper::GbOne && tamper != Tamper::RetryIdOne;
        STEP(s.reqDHParams(early ? tamper : Tamper::None));
        if (!early) {
            STEP(s.readDHParams());
            STEP(s.setClientDH(tamper));
        }
        QTRY_COMPARE(server.count(EventKind::HandshakeError), 1);
        QVERIFY2(server.last(EventKind::HandshakeError).detail.startsWith(error),
                 qPrintable(server.last(EventKind::HandshakeError).detail));
        // No answer, no key.
        scripted::Packet packet;
        QVERIFY(!s.client.readPacket(&packet, 300));
        QVERIFY(server.keyIds().isEmpty());
    }

    void requestsOutOfTurn()
    {
        TestServer server;
        QVERIFY(server.start());
        Script s(server);
        STEP(s.connect());
        s.client.sendPlain(tl::MTPSetClientDHParams(TLint128(), TLint128(), TLstring("abc")));
        QTRY_COMPARE(server.count(EventKind::HandshakeError), 1);
        QCOMPARE(server.last(EventKind::HandshakeError).detail,
                 QStringLiteral("setClientDHParams out of turn"));
        // A model instead of a request.
        s.client.sendPlain(tl::MT_dhGenOk());
        QTRY_COMPARE(server.count(EventKind::HandshakeError), 2);
        QVERIFY(server.last(EventKind::HandshakeError)
                    .detail.startsWith(QStringLiteral("undecodable request")));
        // The exchange still starts afterwards.
        STEP(s.reqPq());
        QCOMPARE(s.resNonce, s.nonce);
    }

    void badPreambleCloses()
    {
        TestServer server;
        QVERIFY(server.start());
        scripted::Client client;
        QVERIFY(client.connectTo(server.address(), server.port()));
        client.write(QByteArray("\x00\x01\x02\x03\x04\x01\x02\x03\x05", 9));
        QVERIFY(client.waitForClose());
        QTRY_COMPARE(server.count(EventKind::BadPreamble), 1);
        QCOMPARE(server.last(EventKind::BadPreamble).detail,
                 QStringLiteral("preamble word is not zero"));
        QTRY_COMPARE(server.count(EventKind::Disconnected), 1);
        QTRY_COMPARE(server.connectionCount(), 0);
    }

    void badFrameCloses()
    {
        TestServer server;
        QVERIFY(server.start());
        scripted::Client client;
        QVERIFY(client.connectTo(server.address(), server.port()));
        client.sendPreamble();
        // Marker 0x80 after the mask 00 00 00 00.
        client.write(QByteArray("\x00\x00\x00\x00\x80\x00\x00\x00\x00", 9));
        QVERIFY(client.waitForClose());
        QTRY_COMPARE(server.count(EventKind::BadFrame), 1);
        QCOMPARE(server.last(EventKind::BadFrame).detail,
                 QStringLiteral("incorrect size marker 0x80"));
    }
};

QTEST_GUILESS_MAIN(HandshakeTest)
#include "tst_handshake.moc"
