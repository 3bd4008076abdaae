// Requests made around a dropped connection, through the request sender and
// the network service, against the loopback test server: the connection is
// young (no quick retries), so the service reports "disconnected" and is
// reconnected from outside, as the connection dialog does. Each request is
// answered after the reconnect.

#include "net/networkserviceimpl.h"
#include "net/rpcsender.h"
#include "net/session.h"
#include "net/timings.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"

#include <QTest>

using crv::rpc::RequestOptions;
using nettest::Outcome;
using nettest::ping;
using testserver::Reply;
using testserver::RequestRule;

namespace {

constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr int kWait = 30000;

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

QTEST_GUILESS_MAIN(TestDropDelivery)
#include "tst_dropdelivery.moc"
