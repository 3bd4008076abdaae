// Requests made around a dropped connection, through the request sender and
// the network service, against the loopback test server: the connection is
// young (no quick retries), so the service reports "disconnected" and is
// reconnected from outside, as the connection dialog does. Each request is
// answered after the reconnect. An answer too long for one packet drops
// nothing: it reaches the caller as an error.

#include "net/networkserviceimpl.h"
#include "net/rpcsender.h"
#include "net/session.h"
#include "net/timings.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/errors.h"

#include <QTest>

using crv::rpc::RequestOptions;
using nettest::Outcome;
using nettest::ping;
using testserver::Reply;
using testserver::RequestRule;

namespace {

constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr quint32 kRpcAnswer = 0x0a581e0b;
constexpr int kWait = 30000;
constexpr int kInternalServerError = 102;

enum Order {
    SendThenDrop,  // the request leaves, the drop follows at once
    DropThenSend,  // the request is made while the drop is on its way
    AnswerLost,    // the server has it and drops before answering
};

}  // namespace

class TestDropDelivery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aroundDrop_data();
    void aroundDrop();
    void answerOverPacketLimit_data();
    void answerOverPacketLimit();
    void pushOverPacketLimit_data();
    void pushOverPacketLimit();
    void failedOnDemand();

private:
    nettest::ServiceRig rig_;
    std::unique_ptr<nettest::Reconnector> reconnector_;
    crv::net::ConnectionTimings saved_;
};

void TestDropDelivery::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    saved_ = crv::net::connectionTimings();
}

void TestDropDelivery::init()
{
    crv::net::ConnectionTimings& t = crv::net::connectionTimings();
    t = saved_;
    t.timeoutCheck = 50;
    t.reconnect = 100;
    t.endpointSwitch = 100;
    // The endpoints that nothing serves fail fast.
    t.socketConnect = 1000;
    QVERIFY(rig_.setUp(true));
    reconnector_ = std::make_unique<nettest::Reconnector>(rig_.service);
}

void TestDropDelivery::cleanup()
{
    reconnector_.reset();
    rig_.tearDown();
    crv::net::connectionTimings() = saved_;
}

void TestDropDelivery::aroundDrop_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("send then drop") << int(SendThenDrop);
    QTest::newRow("drop then send") << int(DropThenSend);
    QTest::newRow("answer lost") << int(AnswerLost);
}

void TestDropDelivery::aroundDrop()
{
    QFETCH(int, order);
    QVERIFY(rig_.startConnected(kWait));
    nettest::TestSender sender;
    Outcome outcome;
    const RequestOptions options{};
    switch (Order(order)) {
        case SendThenDrop:
            sender.send(ping(71), outcome.callback(), options);
            rig_.server.closeAllConnections();
            break;
        case DropThenSend:
            rig_.server.closeAllConnections();
            sender.send(ping(71), outcome.callback(), options);
            break;
        case AnswerLost:
            rig_.sessions->setRule(kTestPing, RequestRule(Reply::Silence, {}, 0, 1));
            sender.send(ping(71), outcome.callback(), options);
            QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->items(kTestPing).size(), 1, kWait);
            rig_.server.closeAllConnections();
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(reconnector_->disconnects >= 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{71}, kWait);
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(!sender.hasPendingRequests());
}

// The answer's result of `bytes` bytes, a pong for 72 padded with zeros.
// Its packet is 24 bytes of prefix and message key, then the encrypted
// 32-byte header, the answer's 16 bytes and the result, padded to 16 bytes.
void TestDropDelivery::answerOverPacketLimit_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("fits");
    // 1,038,328 bytes: the largest packet under the limit of 1,038,336.
    QTest::newRow("largest that fits") << 1038256 << true;
    QTest::newRow("one word more") << 1038260 << false;
    QTest::newRow("a large group's record") << 3300000 << false;
}

void TestDropDelivery::answerOverPacketLimit()
{
    QFETCH(int, bytes);
    QFETCH(bool, fits);
    QVERIFY(rig_.startConnected(kWait));
    testsupport::LogRecorder log;
    QByteArray result = nettest::serializedBytes(tl::TL_testPingResponse(tl::core::TLlong(72)));
    result.append(QByteArray(bytes - result.size(), '\0'));
    rig_.sessions->setRule(kTestPing, RequestRule(Reply::Answer, result));
    nettest::TestSender sender;
    Outcome outcome;
    // Sent again after a second without an answer.
    sender.send(ping(72), outcome.callback(), RequestOptions{1000, 3});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs.size() + outcome.errors.size(), 1, kWait);
    if (fits) {
        QCOMPARE(outcome.pongs, QList<quint64>{72});
    } else {
        QCOMPARE(outcome.errors, QList<int>{kInternalServerError});
        QCOMPARE(outcome.errorValues.first().toString(),
                 QStringLiteral("Error::InternalServerError"));
    }
    // Asked once, and the connection held.
    QCOMPARE(rig_.sessions->items(kTestPing).size(), 1);
    QCOMPARE(reconnector_->disconnects, 0);
    QCOMPARE(rig_.service->state(), qint32(crv::net::ServiceConnected));
    QCOMPARE(log.count(QStringLiteral("incorrect packet length")), 0);
    QVERIFY(rig_.sessions->faults().isEmpty());
    QVERIFY(!sender.hasPendingRequests());
}

// A ping answered with a pong and one push, in one container or not.
void TestDropDelivery::pushOverPacketLimit_data()
{
    QTest::addColumn<bool>("pack");
    QTest::addColumn<int>("pushBytes");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("inContainer");
    QTest::newRow("both fit one container") << true << 1000 << true << true;
    QTest::newRow("too long for one container") << true << 600000 << true << false;
    QTest::newRow("push too long") << false << 1100000 << false << false;
}

void TestDropDelivery::pushOverPacketLimit()
{
    QFETCH(bool, pack);
    QFETCH(int, pushBytes);
    QFETCH(bool, pushed);
    QFETCH(bool, inContainer);
    auto pushes = QSharedPointer<nettest::RecordingCallback>::create();
    rig_.service->setGlobalCallback(pushes);
    QVERIFY(rig_.startConnected(kWait));
    rig_.sessions->setPackContainers(pack);
    const QByteArray pong = nettest::serializedBytes(tl::TL_testPingResponse(tl::core::TLlong(73)));
    testserver::Response response;
    response.body = pong + QByteArray(600000, '\0');
    response.pushes.append({pong + QByteArray(pushBytes, '\0'), 0, 0});
    rig_.sessions->setResponder(kTestPing,
                                [response](const testserver::ClientItem&) { return response; });
    nettest::TestSender sender;
    Outcome outcome;
    sender.send(ping(73), outcome.callback(), RequestOptions{1000, 3});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{73}, kWait);
    if (pushed) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->results, 1, kWait);
        QVERIFY(rig_.sessions->faults().isEmpty());
    } else {
        QCOMPARE(rig_.sessions->faults(),
                 QStringList{QStringLiteral("0x56e0b8f4 of %1 bytes does not fit in a packet")
                                 .arg(pong.size() + pushBytes)});
        QCOMPARE(pushes->results, 0);
    }
    QCOMPARE(rig_.sessions->sent(kRpcAnswer).constLast().inContainer, inContainer);
    QCOMPARE(rig_.sessions->items(kTestPing).size(), 1);
    QCOMPARE(reconnector_->disconnects, 0);
    QCOMPARE(rig_.service->state(), qint32(crv::net::ServiceConnected));
}

QTEST_GUILESS_MAIN(TestDropDelivery)
// The server's switch for trying the service's errors: the next request of
// the method gets the error before its rule, the one after its answer.
void TestDropDelivery::failedOnDemand()
{
    QVERIFY(rig_.startConnected(kWait));
    rig_.sessions->setRule(
        kTestPing, RequestRule(Reply::Answer, nettest::serializedBytes(
                                                  tl::TL_testPingResponse(tl::core::TLlong(73)))));
    rig_.sessions->failNext(kTestPing, nettest::serializedBytes(tl::TL_errorInternalServerError()));
    nettest::TestSender sender;
    Outcome failed;
    sender.send(ping(73), failed.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(failed.errors, QList<int>{kInternalServerError}, kWait);
    Outcome answered;
    sender.send(ping(73), answered.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(answered.pongs, QList<quint64>{73}, kWait);
    QVERIFY(answered.errors.isEmpty());
    QCOMPARE(rig_.sessions->items(kTestPing).size(), 2);
}

#include "tst_dropdelivery.moc"
