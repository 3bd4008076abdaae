// The connection's policy against the loopback test server: transport error
// packets, failed initialisation, the time-outs, retries and endpoint
// switches, TLS endpoints, and malformed server messages that cost only
// themselves.

#include "tests/net/sessionrig.h"
#include "tests/support/testtls.h"

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using crv::config::DcEndpoint;
using crv::net::ConnectionTimings;
using crv::net::Session;
using nettest::LogRecorder;
using nettest::SessionRig;
using nettest::testPing;
using testserver::Reply;

namespace {

// Type ids for the server's reply rules and for messages built by hand, word by word. The
// container, vector and entry ids are the ones a serialized RequestsContainer carries.
constexpr quint32 kInit = 0x4fafaf7e;
constexpr quint32 kPingDelay = 0x0a52a845;
constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr quint32 kTestPingResponse = 0x56e0b8f4;
constexpr quint32 kContainer = 0x8d5f4276;
constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kMsg = 0xe80337ea;
constexpr quint32 kRpcAnswer = 0x0a581e0b;
// Upper limit in milliseconds for each wait on the connection. A wait ends as soon as its
// condition holds, so the size costs time only when a test fails.
constexpr int kWait = 20000;

DcEndpoint endpointOf(const testserver::TestServer& server, qint32 type = DcEndpoint::Plain)
{
    return DcEndpoint(QStringLiteral("127.0.0.1"), qint32(server.port()), type);
}

// Three words, with the 64-bit value split low half first: pongObject(2) is the type id, 2, 0.
QByteArray pongObject(quint64 value)
{
    return testserver::wordBytes({kTestPingResponse, quint32(value), quint32(value >> 32)});
}

// A port on which nothing listens.
qint32 deadPort()
{
    // Port 0 lets the system choose a free port. Once the probe is closed, connecting to that
    // number is refused instead of timing out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const qint32 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

class TestConnectionFlow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void errorPacket_data();
    void errorPacket();
    void initError_data();
    void initError();
    void noPong();
    void pingDisconnectDelay_data();
    void pingDisconnectDelay();
    void initTimeout();
    void socketConnectTimeout();
    void invalidEndpoint();
    void deadEndpointThenLive();
    void refusedEndpointsSwitchAtOnce();
    void unstableDropSwitchesEndpoint();
    void tlsEndpoint_data();
    void tlsEndpoint();
    void malformedMessages_data();
    void malformedMessages();
    void badSeqnoInsideContainer();

private:
    bool connectSession();
    // Connected, kept up past the stable time, dropped, and connected again:
    // quick retries are left.
    bool connectWithRetries();

    // Built anew by init() and destroyed by cleanup(), so every test and data row has its own
    // server, service and session.
    std::unique_ptr<SessionRig> rig_;
    // Taken before the timings are shortened, so it holds the defaults that cleanup() returns to.
    ConnectionTimings saved_;
};

void TestConnectionFlow::initTestCase()
{
    saved_ = crv::net::connectionTimings();
    // The short values keep retries within a test's waits: the reconnect delay drops from 5000 to
    // 300 ms, and a connection counts as stable after 400 ms instead of 30000.
    ConnectionTimings& t = crv::net::connectionTimings();
    t.ack = 300;
    t.reconnect = 300;
    t.endpointSwitch = 150;
    t.stableConnection = 400;
    crv::net::connectionTimings().timeoutCheck = 50;
}

void TestConnectionFlow::init()
{
    rig_ = std::make_unique<SessionRig>();
    QVERIFY(rig_->startServer());
}

void TestConnectionFlow::cleanup()
{
    // The rig goes first, so that no running connection is left to read the timings while they are
    // rewritten or to use the clock while it is reset.
    rig_.reset();
    crv::net::connectionTimings() = saved_;
    ConnectionTimings& t = crv::net::connectionTimings();
    t.ack = 300;
    t.reconnect = 300;
    t.endpointSwitch = 150;
    t.stableConnection = 400;
    nettest::resetClock();
}

// Returns false on a time-out instead of using QVERIFY, which would leave this helper but let the
// calling test run on. Callers wrap the call in QVERIFY themselves. Faults and timings must be set
// before it, since it starts the session.
bool TestConnectionFlow::connectSession()
{
    rig_->startSession();
    return QTest::qWaitFor([&] { return rig_->connectionState() == crv::net::Connected; }, kWait);
}

bool TestConnectionFlow::connectWithRetries()
{
    if (!connectSession())
        return false;
    // 400 + 200 ms, so the connection is past the stable time when it is dropped and is retried as
    // a stable one.
    QTest::qWait(crv::net::connectionTimings().stableConnection + 200);
    // Forgets the states of the first connect, so that a reconnecting state found below comes from
    // the drop.
    rig_->states->clear();
    rig_->server.closeConnection();
    return QTest::qWaitFor(
        [&] {
            // Both halves are needed. Right after the server closes the socket the client may
            // still report connected, and the state alone would end the wait before the drop was
            // noticed.
            return rig_->reached(crv::net::Reconnecting) &&
                   rig_->connectionState() == crv::net::Connected;
        },
        kWait);
}

void TestConnectionFlow::errorPacket_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("authErrors");
    QTest::addColumn<int>("layerErrors");
    // 401 and 433 are final and each raises its own session signal, while 500 raises neither and
    // goes back to connecting.
    QTest::newRow("401 fails") << 401 << int(crv::net::Error) << 1 << 0;
    QTest::newRow("433 fails") << 433 << int(crv::net::Error) << 0 << 1;
    QTest::newRow("500 retries") << 500 << int(crv::net::Reconnecting) << 0 << 0;
}

void TestConnectionFlow::errorPacket()
{
    QFETCH(int, code);
    QFETCH(int, next);
    QFETCH(int, authErrors);
    QFETCH(int, layerErrors);
    // The retry after code 500 depends on this. A first connection that fails with 500 ends in the
    // error state, as initError() shows.
    QVERIFY(connectWithRetries());
    QSignalSpy auth(rig_->session.get(), &Session::authError);
    QSignalSpy layer(rig_->session.get(), &Session::unsupportedLayerError);
    LogRecorder log;
    // connectWithRetries() has recorded a reconnecting state already. Left in the list, it would
    // satisfy the 500 row at once and break the check that the other rows do not retry.
    rig_->states->clear();
    rig_->server.sendErrorPacket(code);
    QTRY_VERIFY_WITH_TIMEOUT(rig_->reached(next), kWait);
    QCOMPARE(log.count(QStringLiteral("handleProtocolError() error code (%1)").arg(code)), 1);
    // Compared without a further wait: the signals must have arrived by the time the new state is
    // seen.
    QCOMPARE(auth.size(), authErrors);
    QCOMPARE(layer.size(), layerErrors);
    if (next == crv::net::Reconnecting)
        QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    else
        QVERIFY(!rig_->reached(crv::net::Reconnecting));
}

void TestConnectionFlow::initError_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<int>("code");
    // Each body is a single type id with no fields. The first is reported as code 433, the second
    // falls into the general code 500.
    QTest::newRow("unsupported layer") << testserver::wordBytes({0xdf615e35}) << 433;
    QTest::newRow("other error") << testserver::wordBytes({0xc8a4f8ac}) << 500;
}

void TestConnectionFlow::initError()
{
    QFETCH(QByteArray, error);
    QFETCH(int, code);
    rig_->sessions->setInitError(error);
    LogRecorder log;
    rig_->startSession();
    QSignalSpy layerErrors(rig_->session.get(), &Session::unsupportedLayerError);
    // Both rows end here, also code 500, because the connection has not been established before.
    // Only the 433 row raises the layer signal.
    QTRY_VERIFY_WITH_TIMEOUT(rig_->reached(crv::net::Error), kWait);
    QCOMPARE(log.count(QStringLiteral("handleProtocolError() error code (%1)").arg(code)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(layerErrors.size(), code == 433 ? 1 : 0, kWait);
    QVERIFY(!rig_->reached(crv::net::Connected));
}

void TestConnectionFlow::noPong()
{
    crv::net::connectionTimings().ping = 400;
    // The server accepts everything else, so the connection is set up normally and fails solely
    // because its pings stay unanswered.
    rig_->sessions->setRule(kPingDelay, {Reply::Silence});
    LogRecorder log;
    QVERIFY(connectSession());
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("-- timeout (ping)")) >= 1, kWait);
    // Either way out is accepted. The ping interval equals the stable time of 400 ms, so the
    // time-out falls close to the point where a connection starts to count as stable.
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_->reached(crv::net::Reconnecting) || rig_->reached(crv::net::Disconnected), kWait);
}

void TestConnectionFlow::pingDisconnectDelay_data()
{
    QTest::addColumn<int>("pingMs");
    QTest::addColumn<bool>("dropped");
    // The delay asked for lasts 105 × 6 ms here.
    QTest::newRow("pings in time") << 150 << false;
    // 105 × 6 is 630 ms. A ping every 150 ms renews the delay in time, whereas at 1500 ms it runs
    // out long before the next ping.
    QTest::newRow("pings too late") << 1500 << true;
}

// The server closes a connection whose ping's disconnect delay runs out: the
// keep-alive pings come before it does, and a connection closed so comes
// back by itself.
void TestConnectionFlow::pingDisconnectDelay()
{
    QFETCH(int, pingMs);
    QFETCH(bool, dropped);
    crv::net::connectionTimings().ping = pingMs;
    rig_->sessions->setDisconnectStep(6);
    QVERIFY(connectSession());
    if (dropped) {
        // In order of cause: the server drops the connection, the client notices, and it connects
        // again. The last check makes sure that the server is left with one connection and not
        // with the old one as well.
        QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->pingDisconnects() >= 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig_->reached(crv::net::Reconnecting), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->server.connectionCount(), 1, kWait);
        return;
    }
    // Twelve pings span nearly three of the delays.
    QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->items(kPingDelay).size() >= 12, kWait);
    // Twelve pings at 150 ms take about 1800 ms, so a delay that was not renewed would have run
    // out by now.
    QCOMPARE(rig_->sessions->pingDisconnects(), 0);
    QVERIFY(!rig_->reached(crv::net::Reconnecting));
    QCOMPARE(rig_->connectionState(), crv::net::Connected);
}

void TestConnectionFlow::initTimeout()
{
    crv::net::connectionTimings().initConnection = 400;
    // Set before the session starts, because the init request goes out as part of connecting.
    rig_->sessions->setRule(kInit, {Reply::Silence});
    LogRecorder log;
    rig_->startSession();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("-- timeout (init connection)")) >= 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_->reached(crv::net::Disconnected), kWait);
    QVERIFY(!rig_->reached(crv::net::Connected));
}

void TestConnectionFlow::socketConnectTimeout()
{
    crv::net::connectionTimings().socketConnect = 400;
    // A server that takes the connection and never answers the key exchange.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    // Replaces the rig's key, which the server knows and which would let the client skip the
    // exchange. The test needs the client to wait in the authorization state.
    rig_->service.setKey(crv::base::createAuthKey());
    rig_->service.setEndpoints(
        {DcEndpoint(QStringLiteral("127.0.0.1"), qint32(mute.serverPort()), DcEndpoint::Plain)});
    LogRecorder log;
    rig_->startSession();
    // The TCP connect itself succeeds, as the system completes it for a listening socket. What
    // runs out is the wait for the first exchange answer, which the same timer covers.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("socket connect timeout")) >= 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Disconnected, kWait);
    QVERIFY(rig_->reached(crv::net::Authorization));
}

void TestConnectionFlow::invalidEndpoint()
{
    // Port 0 makes the endpoint invalid. It is rejected before a socket is opened, so connecting
    // is not reached, and one log line shows that it is not tried again.
    rig_->service.setEndpoints({DcEndpoint(QStringLiteral("127.0.0.1"), 0, DcEndpoint::Plain)});
    LogRecorder log;
    rig_->startSession();
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Error, kWait);
    QCOMPARE(log.count(QStringLiteral("connectToServer() incorrect dc endpoint address")), 1);
    QVERIFY(!rig_->reached(crv::net::Connecting));
}

void TestConnectionFlow::deadEndpointThenLive()
{
    const DcEndpoint dead(QStringLiteral("127.0.0.1"), deadPort(), DcEndpoint::Plain);
    // The dead endpoint comes first in the list and is therefore the one tried first; the port
    // check below proves that the client moved on.
    rig_->service.setEndpoints({dead, endpointOf(rig_->server)});
    rig_->startSession();
    // The failed connect moves the client on to the live endpoint.
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    QCOMPARE(rig_->service.currentEndpoint().port, qint32(rig_->server.port()));
    QVERIFY(rig_->reached(crv::net::Reconnecting));
}

// Each refused endpoint hands over to the next one after the switch delay,
// without waiting for the connect timer.
void TestConnectionFlow::refusedEndpointsSwitchAtOnce()
{
    // Three times as long as kWait. If the switch had to wait for this timer, the test would run
    // out of time before reaching the third endpoint.
    crv::net::connectionTimings().socketConnect = 60000;
    const DcEndpoint dead(QStringLiteral("127.0.0.1"), deadPort(), DcEndpoint::Plain);
    const DcEndpoint alsoDead(QStringLiteral("127.0.0.1"), deadPort(), DcEndpoint::Plain);
    rig_->service.setEndpoints({dead, alsoDead, endpointOf(rig_->server)});
    LogRecorder log;
    rig_->startSession();
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    QCOMPARE(rig_->service.currentEndpoint().port, qint32(rig_->server.port()));
    QCOMPARE(log.count(QStringLiteral("socket connect timeout")), 0);
}

void TestConnectionFlow::unstableDropSwitchesEndpoint()
{
    testserver::TestServer second;
    QVERIFY(second.start());
    testserver::SessionServer secondSessions(second);
    // The second server has to know the key as well, or the client could not go on with it there.
    second.registerKey(rig_->key);
    rig_->service.setEndpoints({endpointOf(rig_->server), endpointOf(second)});
    // Makes any drop in this test an early one: an unstable connection moves on to the next
    // endpoint instead of returning to the same one.
    crv::net::connectionTimings().stableConnection = 60000;
    QVERIFY(connectSession());
    // Both servers give the key's sessions one salt.
    secondSessions.setKeySalt(crv::base::authKeyId(rig_->key.constData()),
                              rig_->sessions->sessionSalt(rig_->sessions->uniqueIds().last()));
    rig_->states->clear();
    QElapsedTimer clock;
    clock.start();
    rig_->server.closeConnection();
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    QVERIFY(rig_->reached(crv::net::Reconnecting));
    QCOMPARE(rig_->service.currentEndpoint().port, qint32(second.port()));
    // At least 100 ms must have passed, the switch delay of 150 less 50 ms of slack for timer
    // accuracy.
    QVERIFY(clock.elapsed() >= crv::net::connectionTimings().endpointSwitch - 50);
    // The session is initialized again on the new server, and exactly once.
    QCOMPARE(secondSessions.inits().size(), 1);
    // The second server is a local object and would be gone before cleanup() destroys the rig.
    // Ending the session here keeps it from losing that server and starting to reconnect.
    rig_->session.reset();
}

void TestConnectionFlow::tlsEndpoint_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("test leaf") << true;
    QTest::newRow("untrusted leaf") << false;
}

void TestConnectionFlow::tlsEndpoint()
{
    QFETCH(bool, trusted);
    QTemporaryDir dir;
    testsupport::TlsMaterial material;
    QVERIFY(material.create(dir.path()));
    QSslConfiguration defaults = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration saved = defaults;
    // Both rows use the same certificate. What differs is whether its issuer is in the default CA
    // list, which the client's sockets take over.
    if (trusted) {
        defaults.addCaCertificate(material.ca);
        QSslConfiguration::setDefaultConfiguration(defaults);
    }
    rig_->server.stop();
    rig_->server.setTls(material.certificate, material.key);
    QVERIFY(rig_->server.start());
    // Built after the restart, since the server may have come back on another port.
    rig_->service.setEndpoints({endpointOf(rig_->server, DcEndpoint::Tls)});
    LogRecorder log;
    rig_->startSession();
    if (trusted) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("onSocketSslErrors()")) >= 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Disconnected, kWait);
        // A failed certificate check must end the attempt before any of the client's own protocol
        // is spoken.
        QVERIFY(!rig_->reached(crv::net::Initialization));
    }
    // The default TLS configuration is shared by the whole process. The session ends before it is
    // put back, and leaving the CA in it would make the next row trust the certificate.
    rig_->session.reset();
    QSslConfiguration::setDefaultConfiguration(saved);
}

void TestConnectionFlow::malformedMessages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    const quint64 req = Q_UINT64_C(0x1234567800000004);
    // Here the word after the container id is not the vector id. The next row has a proper vector
    // of one, whose entry does not start with the entry id.
    QTest::newRow("not a vector") << testserver::wordBytes({kContainer, 0xdeadbeef, 0})
                                  << "not a vector inside container";
    QTest::newRow("not a msg") << testserver::wordBytes({kContainer, kVector, 1, 0x1111, 1, 0, 1})
                               << "not a msg inside container";
    // A first byte below 254 is the length itself and 254 announces a three-byte length, so 255
    // has no meaning and must be refused.
    QTest::newRow("entry length 255")
        << testserver::wordBytes({kContainer, kVector, 1, kMsg, 5, 0, 1, 0xff, 0})
        << "bad sub-message inside container";
    // The length byte claims 0xc8 = 200 bytes, but just 7 follow it: three in the same word and
    // four in the last.
    QTest::newRow("entry past the end")
        << testserver::wordBytes({kContainer, kVector, 1, kMsg, 5, 0, 1, 0xc8, 0})
        << "bad sub-message inside container";
    QTest::newRow("answer length 255")
        << testserver::wordBytes({kRpcAnswer, quint32(req), quint32(req >> 32), 0xff, 0})
        << "bad rpcAnswer format";
    // The shift binds before the or, giving the word 0x001000fe: the long-length marker and a
    // length of 4096, with nothing behind it.
    QTest::newRow("answer past the end")
        << testserver::wordBytes(
               {kRpcAnswer, quint32(req), quint32(req >> 32), 0xfe | 0x1000u << 8})
        << "bad rpcAnswer format";
}

void TestConnectionFlow::malformedMessages()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    QVERIFY(connectSession());
    LogRecorder log;
    testserver::SendOptions options;
    // Salt and sequence number fit the live session, so the message passes the outer checks and
    // fails on its body, the part under test.
    options.salt = rig_->sessions->sessionSalt(rig_->sessions->uniqueIds().last());
    options.seqNo = 41;
    rig_->server.sendMessage(body, options);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(line), 1, kWait);
    QVERIFY(log.lines().filter(line).first().contains(QStringLiteral("CRITICAL")));
    // The connection goes on.
    auto callback = QSharedPointer<nettest::RecordingCallback>::create();
    // An answered request after the bad message shows that the connection was neither closed nor
    // left out of step.
    rig_->session->sendRequest(testPing(3), callback, 5000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    QCOMPARE(rig_->connectionState(), crv::net::Connected);
}

void TestConnectionFlow::badSeqnoInsideContainer()
{
    QVERIFY(connectSession());
    LogRecorder log;
    auto pushes = QSharedPointer<nettest::RecordingCallback>::create();
    rig_->session->setGlobalCallback(pushes);
    // The upper half of a message id is the time in seconds, so these ids look current. The low
    // parts rise from entry to entry and stay below the container's own id.
    const quint64 base = quint64(QDateTime::currentSecsSinceEpoch()) << 32;
    // The container is sent with sequence number 5. Entries numbered 1 and 3 fit into it; 9 is
    // higher than the container's own and must be dropped without affecting the other two.
    const QList<testserver::ContainerEntry> entries{
        {base | 0x10001, 1, pongObject(1)},
        {base | 0x10005, 3, pongObject(2)},
        {base | 0x10009, 9, pongObject(3)},
    };
    testserver::SendOptions options;
    options.salt = rig_->sessions->sessionSalt(rig_->sessions->uniqueIds().last());
    options.seqNo = 5;
    options.msgId = base | 0x1000d;
    rig_->server.sendMessage(testserver::containerBody(entries), options);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("bad seqno inside container")), 1, kWait);
    // The two accepted entries answer no request and so reach the global callback, which has to be
    // set before the message is sent.
    QTRY_COMPARE_WITH_TIMEOUT(pushes->results, 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->acked().contains(entries.at(0).msgId) &&
                                 rig_->sessions->acked().contains(entries.at(1).msgId),
                             kWait);
    // Checked after the good entries' acknowledgements have arrived. The dropped entry is not
    // confirmed, nor is the container, although its own sequence number is odd like theirs.
    QVERIFY(!rig_->sessions->acked().contains(entries.at(2).msgId));
    QVERIFY(!rig_->sessions->acked().contains(options.msgId));
    QCOMPARE(rig_->connectionState(), crv::net::Connected);
}

QTEST_GUILESS_MAIN(TestConnectionFlow)
#include "tst_connectionflow.moc"
