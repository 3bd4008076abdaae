// The connection's records and its life outside the key exchange: timing
// defaults, state names, request plaintexts and containers, the shared
// session record, thread start and stop, the platform environment, and the
// socket-level failures.

#include "app/platform/environment.h"
#include "net/connectionstate.h"
#include "net/request.h"
#include "net/servicelocator.h"
#include "net/sessiondata.h"
#include "net/timings.h"
#include "tests/net/netrig.h"
#include "tl/schema/transport/requests.h"

#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>

using crv::net::ConnectionTimings;
using crv::net::Request;
using crv::net::RequestPtr;
using crv::net::RequestsContainer;
using nettest::Client;
using nettest::LogRecorder;
using testserver::EventKind;
using testserver::TestServer;
using tl::core::TLstream;

namespace {

// The type id takes 4 bytes and each string adds a length byte and its text, padded to a multiple
// of 4. traced(3, 7) is 4 + 4 + 8 = 16 bytes and traced(3, 11) is 4 + 4 + 12 = 20, so the lengths
// passed in choose the body size a test needs.
QSharedPointer<tl::core::RVLObject> traced(int length1, int length2)
{
    return QSharedPointer<tl::MTPTracedRequest>::create(
        tl::core::TLstring(std::string(size_t(length1), 'a')),
        tl::core::TLstring(std::string(size_t(length2), 'b')));
}

// Answers the interface with fixed values and null pointers. The clock is the one real object, a
// member of this instance, so its address tells this environment's clock apart from the
// application clock.
class TestEnvironment : public crv::platform::IPlatformEnvironment {
public:
    crv::Clock* clock() override { return &clock_; }
    QNetworkAccessManager* networkAccessManager() override { return nullptr; }
    crv::base::IOrganizationContext* activeContext() override { return nullptr; }
    QString deviceModel() override { return QStringLiteral("PC (Linux)"); }
    QString deviceName() override { return QStringLiteral("Brivola Desktop"); }
    QString applicationVersion() override { return QStringLiteral("1"); }
    void onAuthError() override {}
    void onUnsupportedLayerError() override {}
    void onStreamError() override {}
    void notifyLanguageChanged() override {}

private:
    crv::Clock clock_;
};

}  // namespace

class TestConnectionBasics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void timingDefaults();
    void stateNames();
    void requestPlaintext_data();
    void requestPlaintext();
    void requestIdsAndReset();
    void containerLayout();
    void containerItemLengths_data();
    void containerItemLengths();
    void sessionDataClear();
    void platformEnvironment();

    void startTwiceAndStopIdle();
    void invalidEndpointFails();
    void refusedConnectEndsDisconnected();
    void exchangeTimeout();
    void protocolErrorPacket();
    void noSignalsAfterStop();
    void busyThreadOutlivesHandle();

private:
    // Copy of the shared timings taken before the first test. Tests write straight into
    // connectionTimings(), so without this copy a shortened timer would carry over into later
    // tests.
    ConnectionTimings saved_;
};

void TestConnectionBasics::initTestCase()
{
    crv::appClock()->start();
    saved_ = crv::net::connectionTimings();
}

// Runs after every test and every data row, also after a failed check that returned early, so
// tests need no restore code of their own for timings.
void TestConnectionBasics::cleanup()
{
    crv::net::connectionTimings() = saved_;
}

void TestConnectionBasics::timingDefaults()
{
    // A fresh record shows the built-in defaults, independent of the shared one. The last check
    // below reads the shared record, which holds its default here because cleanup() undoes what
    // other tests change.
    const ConnectionTimings t;
    QCOMPARE(t.socketConnect, 6000);
    QCOMPARE(t.initConnection, 8000);
    QCOMPARE(t.ping, 45000);
    QCOMPARE(t.oldConnection, 200000);
    QCOMPARE(t.reconnect, 5000);
    QCOMPARE(t.endpointSwitch, 2000);
    QCOMPARE(t.ack, 3000);
    QCOMPARE(t.stableConnection, 30000);
    QCOMPARE(t.threadWait, 4000);
    QCOMPARE(t.limitPause, 4000);
    QCOMPARE(t.floodPause, 15000);
    QCOMPARE(t.timeoutCheck, 500);
    QCOMPARE(t.sessionIdle, 120000);
    QCOMPARE(t.destroyWait, 1000);
    QCOMPARE(t.serviceValidate, 30000);
    QCOMPARE(t.discoveryRequest, 8000);
    QCOMPARE(t.backendResolve, 45000);
    QCOMPARE(t.httpLoadIdle, 60000);
    QCOMPARE(crv::net::connectionTimings().socketConnect, 6000);
}

void TestConnectionBasics::stateNames()
{
    const char* names[] = {"stopped",      "disconnected",  "error",          "connecting",
                           "reconnecting", "authorization", "initialization", "connected"};
    // The index is the numeric state, so the order of the names is part of the contract: 1 is
    // disconnected, 2 error, 3 connecting, 6 initialization. The number pairs in the transition
    // checks of later tests use the same values.
    for (int s = 0; s < 8; ++s)
        QCOMPARE(crv::net::connectionStateName(s), names[s]);
    // Numbers outside the table, on either side, give a fixed name instead of reading past it.
    QCOMPARE(crv::net::connectionStateName(9), "unknown");
    QCOMPARE(crv::net::connectionStateName(-1), "unknown");
    // QMetaType::fromName() finds a type by name once it is registered, so the registration has to
    // come before the two lookups.
    crv::net::registerConnectionStateType();
    QVERIFY(QMetaType::fromName("ConnectionState").isValid());
    QVERIFY(QMetaType::fromName("base::AuthKeyPtr").isValid());
}

void TestConnectionBasics::requestPlaintext_data()
{
    QTest::addColumn<int>("length1");
    QTest::addColumn<int>("length2");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("padding");
    // 4 + two strings: 16 bytes, and 20 bytes.
    QTest::newRow("16-byte body") << 3 << 7 << 16 << 0;
    // The plaintext is a 32-byte header plus the body, rounded up to a multiple of 16. Here 32 +
    // 20 = 52 becomes 64, which leaves 12 bytes of padding; the 16-byte row gives 48, already a
    // multiple, and gets none.
    QTest::newRow("20-byte body") << 3 << 11 << 20 << 12;
}

void TestConnectionBasics::requestPlaintext()
{
    QFETCH(int, length1);
    QFETCH(int, length2);
    QFETCH(int, bodySize);
    QFETCH(int, padding);
    const auto object = traced(length1, length2);
    QCOMPARE(object->byteSize(), bodySize);
    Request request(5, object, true, 5000, 3);
    request.serialize();
    QCOMPARE(request.stream().byteSize(), 32 + bodySize + padding);
    QCOMPARE(request.paddingSize(), padding);
    // Word 7 holds the body length without the padding. For the second row it is 20 and not 32,
    // which is how a reader can tell where the body stops.
    QCOMPARE(request.stream()[7], bodySize);
    QCOMPARE(request.dataSize(), 32 + bodySize);
    QCOMPARE(quint32(std::as_const(request.stream())[8]), tl::MTPTracedRequest::kTypeId);
    // Checks that the tail is zero-filled. With no padding the start equals the stream size and
    // the loop does nothing.
    for (int b = 32 + bodySize; b < request.stream().byteSize(); ++b)
        QCOMPARE(request.stream().toByteArray().at(b), '\0');
}

void TestConnectionBasics::requestIdsAndReset()
{
    Request request(5, traced(3, 7), true, 5000, 3);
    // Before any send the deadline equals the 5000 given to the constructor. After the two
    // markSent() calls below it is 10000, so resending extends it.
    QCOMPARE(request.deadline(), qint64(5000));
    // Three distinct patterns, so a swapped field or a swapped half shows up. Each 64-bit value is
    // stored low word first: the second argument fills words 0 and 1, the third words 2 and 3, and
    // the first is the message id.
    request.setIds(Q_UINT64_C(0x0000000100000004), Q_UINT64_C(0x1111111122222222),
                   Q_UINT64_C(0x3333333344444444));
    request.setSeqNo(3);
    // Bound to the request's own stream, so the checks after resetSending() see the words change
    // in place.
    const TLstream& s = request.stream();
    QCOMPARE(quint32(s[0]), 0x22222222u);
    QCOMPARE(quint32(s[1]), 0x11111111u);
    QCOMPARE(quint32(s[2]), 0x44444444u);
    QCOMPARE(quint32(s[3]), 0x33333333u);
    QCOMPARE(request.messageId(), Q_UINT64_C(0x0000000100000004));
    QCOMPARE(s[6], 3);
    request.markSent();
    request.markSent();
    request.setAcknowledged();
    QCOMPARE(request.sendCount(), 2);
    QCOMPARE(request.deadline(), qint64(10000));
    // A send time of 0 is also valid while the application clock still reads 0 ms.
    QVERIFY(request.lastSendTime() > 0 || crv::appClock()->elapsedMs() == 0);
    // Byte 28 is word 7, the body length. From there on resetSending() must leave the bytes alone:
    // it zeroes words 0 to 6, and the request can then get new ids and go out again with the same
    // body.
    const QByteArray body = s.toByteArray().mid(28);
    request.resetSending();
    QCOMPARE(request.sendCount(), 0);
    QCOMPARE(request.lastSendTime(), qint64(0));
    QVERIFY(!request.acknowledged());
    for (int w = 0; w < 7; ++w)
        QCOMPARE(s[w], 0);
    QCOMPARE(s.toByteArray().mid(28), body);

    // No object: serialize changes nothing.
    Request empty(0, {}, false, 0, 0);
    empty.serialize();
    QCOMPARE(empty.stream().size(), 0);
}

void TestConnectionBasics::containerLayout()
{
    RequestsContainer container;
    QVERIFY(container.isContainer());
    QCOMPARE(container.id(), quint64(0));
    QVERIFY(!container.contentRelated());
    QList<RequestPtr> items;
    for (int i = 0; i < 2; ++i) {
        auto item = RequestPtr::create(
            1 + i, QSharedPointer<tl::MTPGetFutureSalts>::create(tl::core::TLint(7 + i)), false, 0,
            1);
        // Ids 4 apart and sequence numbers 0 and 2 make the two entries distinguishable, so the
        // loop at the end also proves that the container keeps the order in which they were added.
        item->setIds(Q_UINT64_C(0x0000000500000000) + 4 * quint64(i + 1), 0, 0);
        item->setSeqNo(2 * i);
        container.add(item);
        items.append(item);
    }
    // Counts the packed entries alone, 2 × 28 bytes. The container adds its type id, the vector id
    // and the count, 12 bytes, which gives the body length of 68 in word 7. With the header that
    // is 100 bytes, padded by 12 to 112.
    QCOMPARE(container.itemsSize(), 56);
    container.serialize();
    const TLstream& s = container.stream();
    QCOMPARE(s.byteSize(), 112);
    QCOMPARE(s[7], 68);
    QCOMPARE(container.paddingSize(), 12);
    QCOMPARE(quint32(s[8]), 0x8d5f4276u);
    QCOMPARE(quint32(s[9]), 0x1cb5c415u);
    QCOMPARE(s[10], 2);
    for (int i = 0; i < 2; ++i) {
        // The first entry starts at word 11, after the 8 header words and the three container
        // words; the second starts at word 18.
        const int w = 11 + 7 * i;  // 4 + 8 + 4 + 1 + 8 bytes, padded: 28 bytes
        QCOMPARE(quint32(s[w]), 0xe80337eau);
        QCOMPARE(s[w + 1], items.at(i)->stream()[4]);
        QCOMPARE(s[w + 2], items.at(i)->stream()[5]);
        QCOMPARE(s[w + 3], 2 * i);
        // The length byte shares its word with the first three body bytes, hence the mask. The
        // body therefore begins one byte into that word, at byte (11 + 4) × 4 + 1 = 61 for the
        // first entry.
        QCOMPARE(s[w + 4] & 0xff, 8);
        // Skips the item's own 32-byte header. An entry carries over the message id and sequence
        // number, but not the item's first four words.
        const QByteArray itemBody = items.at(i)->stream().toByteArray().mid(32, 8);
        QCOMPARE(s.toByteArray().mid((w + 4) * 4 + 1, 8), itemBody);
    }
}

void TestConnectionBasics::containerItemLengths_data()
{
    QTest::addColumn<int>("length1");
    QTest::addColumn<int>("itemSize");
    // Bodies of 4 + 4 + string(length1) bytes.
    QTest::newRow("252-byte body: one length byte") << 240 << 16 + 256;
    // Addition binds tighter than the stream operator, so the expected size here is 276. The body
    // is 4 + 248 + 4 = 256 bytes, too long for a single length byte, and takes four bytes in
    // front: 16 + 4 + 256. The row above has a 252-byte body, and 1 + 252 is padded to 256, giving
    // 272.
    QTest::newRow("256-byte body: four length bytes") << 244 << 16 + 260;
}

void TestConnectionBasics::containerItemLengths()
{
    QFETCH(int, length1);
    QFETCH(int, itemSize);
    auto item = RequestPtr::create(1, traced(length1, 0), true, 0, 1);
    item->setIds(8, 0, 0);
    RequestsContainer container;
    container.add(item);
    QCOMPARE(container.itemsSize(), itemSize);
    container.serialize();
    const QByteArray bytes = container.stream().toByteArray();
    // The body length without header and padding, which is the value the entry must state.
    const int length = item->dataSize() - 32;
    if (length >= 254) {
        // Byte 44 is the first entry: 32 header bytes and 12 container bytes. Its type, id and
        // sequence number take 16 more, so the length is at byte 60. The long form is the marker
        // 0xFE with three length bytes, and the body follows at byte 64; in the short form it
        // starts at 61.
        QCOMPARE(quint8(bytes[44 + 16]), quint8(0xFE));
        QCOMPARE(bytes.mid(44 + 20, length), item->stream().toByteArray().mid(32, length));
    } else {
        QCOMPARE(quint8(bytes[44 + 16]), quint8(length));
        QCOMPARE(bytes.mid(44 + 17, length), item->stream().toByteArray().mid(32, length));
    }
}

void TestConnectionBasics::sessionDataClear()
{
    crv::net::SessionData data(9010);
    QVERIFY(!data.hasRequests());
    const RequestPtr request = RequestPtr::create(1, traced(1, 1), true, 0, 1);
    // Inserted alone and checked before the other lists are filled, which shows that dropped
    // requests by themselves count as pending.
    data.droppedRequests.insert(8, request);
    QVERIFY(data.hasRequests());
    data.queuedRequests.insert(1, request);
    data.answers.insert(1, crv::net::Response(TLstream(1), true));
    data.unsolicited.append(crv::net::Response(TLstream(1), false));
    data.messageIds.insert(1, 8);
    data.salt = data.sessionId = data.serverSalt = data.serverSessionId = 5;
    data.contentMessageCount = 3;
    data.resendCount = data.timeoutCount = data.firstMessageId = 2;
    data.clear();
    QVERIFY(!data.hasRequests());
    QVERIFY(data.answers.isEmpty() && data.unsolicited.isEmpty() && data.messageIds.isEmpty());
    // Each field was set to 5, so one that clear() missed would keep the sum from being zero. The
    // counters below are checked the same way, having been set to 2.
    QCOMPARE(data.salt + data.sessionId + data.serverSalt + data.serverSessionId, quint64(0));
    QCOMPARE(data.resendCount + data.timeoutCount + data.firstMessageId, quint64(0));
    QCOMPARE(data.contentMessageCount, 0);
    // The layer belongs to the record's construction and survives clear(), so a cleared record can
    // be used again for the same layer.
    QCOMPARE(data.layer, 9010);
}

// Needs a process in which no environment is installed yet, because the first checks are about the
// fallback to the application clock.
void TestConnectionBasics::platformEnvironment()
{
    QCOMPARE(crv::platform::environment(), nullptr);
    QCOMPARE(crv::platform::clock(), crv::appClock());
    QVERIFY(!crv::initPlatform(nullptr));
    TestEnvironment first;
    TestEnvironment second;
    QVERIFY(crv::initPlatform(&first));
    // The first environment stays in place until shutdownPlatform(); a second one is refused and
    // does not replace it.
    QVERIFY(!crv::initPlatform(&second));
    QCOMPARE(crv::platform::environment(), &first);
    QCOMPARE(crv::platform::clock(), first.clock());
    // The platform holds a bare pointer to a local object, so it has to be released before the
    // function ends.
    crv::shutdownPlatform();
    QCOMPARE(crv::platform::environment(), nullptr);
}

void TestConnectionBasics::startTwiceAndStopIdle()
{
    LogRecorder log;
    {
        Client idle;
        idle.connection = std::make_unique<crv::net::Connection>(&idle.session, 3);
        // This connection was never started. Stopping it is harmless but logged, and connecting is
        // refused with false instead of queueing work for a thread that does not run.
        idle.connection->stop();
        QCOMPARE(log.count(QStringLiteral("Connection::stop() already stopped")), 1);
        QVERIFY(!idle.connection->connectToServer());
    }
    Client client;
    client.start(*std::make_unique<TestServer>());  // not listening: no endpoint port
    // client.start() has already started the connection, so this second call must leave one log
    // line and change nothing else that the test looks at.
    client.connection->start();
    QCOMPARE(log.count(QStringLiteral("Connection::start() already started")), 1);
}

void TestConnectionBasics::invalidEndpointFails()
{
    LogRecorder log;
    Client client;
    client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
    client.connection->start();  // the service knows no endpoint
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Error), 20000);
    // A single step from disconnected to error. The endpoint is rejected before the state ever
    // becomes connecting.
    QCOMPARE(client.session.transitions, (QList<QPair<int, int>>{{1, 2}}));
    QCOMPARE(log.count(QStringLiteral("connectToServer() incorrect dc endpoint address")), 1);
    QVERIFY(log.lines().constFirst().contains(QLatin1String("CRITICAL - net::conn -")));
}

void TestConnectionBasics::refusedConnectEndsDisconnected()
{
    QTcpServer closed;
    // Listening without a port lets the system pick a free one. Closing the socket again leaves a
    // port number on which a connect is refused at once.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The refusal ends the attempt, not the connect timer.
    crv::net::connectionTimings().socketConnect = 60000;
    LogRecorder log;
    Client client;
    client.service.setEndpoints({crv::config::DcEndpoint(QStringLiteral("127.0.0.1"), port, 0)});
    client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
    client.connection->start();
    // Asks for a recorded transition and not the current state, which is disconnected from the
    // start and would satisfy the check before anything had happened.
    QTRY_VERIFY_WITH_TIMEOUT(client.session.reached(crv::net::Disconnected), 20000);
    QCOMPARE(client.session.transitions, (QList<QPair<int, int>>{{1, 3}, {3, 1}}));
    QVERIFY(client.session.errors.contains(1));
    QCOMPARE(log.count(QStringLiteral("onSocketError() error code (%1)")
                           .arg(int(QAbstractSocket::ConnectionRefusedError))),
             1);
    QCOMPARE(log.count(QStringLiteral("socket connect timeout")), 0);
}

void TestConnectionBasics::exchangeTimeout()
{
    // The connect timer also covers the key exchange: the socket connects quickly here, and the
    // timer still ends an exchange stuck in the authorization state.
    crv::net::connectionTimings().socketConnect = 1500;
    TestServer server;
    QVERIFY(server.start());
    testserver::ExchangeFaults faults;
    faults.unknownAnswerId = true;  // the exchange never ends
    server.setExchangeFaults(faults);
    LogRecorder log;
    Client client;
    client.start(server);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("socket connect timeout")) == 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Disconnected), 20000);
    QVERIFY(client.session.reached(crv::net::Authorization));
    crv::config::setTestServerKey({}, {}, {});
}

void TestConnectionBasics::protocolErrorPacket()
{
    TestServer server;
    QVERIFY(server.start());
    // makeAuthKey() gets a bare pointer without a length, so the array must hold the full 256
    // bytes. Server and client need the same bytes for the exchange to be skipped.
    QByteArray key(256, '\x11');
    server.registerKey(key);
    LogRecorder log;
    Client client;
    client.service.setKey(crv::base::makeAuthKey(key.constData()));
    client.start(server);
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Initialization), 60000);
    // From connecting straight to initialization, without authorization (5). The server agrees,
    // having seen no request that opens an exchange.
    QCOMPARE(client.session.transitions, (QList<QPair<int, int>>{{1, 3}, {3, 6}}));
    QCOMPARE(server.count(EventKind::ReqPq), 0);
    server.sendErrorPacket(401);
    QTRY_VERIFY_WITH_TIMEOUT(client.session.errors.contains(401), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(client.session.reached(crv::net::Error), 20000);
    QCOMPARE(log.count(QStringLiteral("handleProtocolError() error code (401)")), 1);
    crv::config::setTestServerKey({}, {}, {});
}

void TestConnectionBasics::noSignalsAfterStop()
{
    TestServer server;
    QVERIFY(server.start());
    Client client;
    client.start(server);
    QTRY_VERIFY_WITH_TIMEOUT(client.session.reached(crv::net::Connecting), 20000);
    client.connection->stop();
    // Taken right after stop(), before events are processed, so a transition still waiting in the
    // queue would be delivered by the wait below and raise the count.
    const int seen = int(client.session.transitions.size());
    QTest::qWait(100);
    client.connection.reset();  // waits for the thread
    // Delivers what the thread may have posted while it was being shut down. Not even the stopped
    // state is announced after stop().
    QCoreApplication::processEvents();
    QCOMPARE(int(client.session.transitions.size()), seen);
    QVERIFY(!client.session.reached(crv::net::Stopped));
    crv::config::setTestServerKey({}, {}, {});
}

void TestConnectionBasics::busyThreadOutlivesHandle()
{
    // A thread still busy when the handle goes is not deleted under its
    // feet: it ends its work and then deletes itself.
    crv::net::connectionTimings().threadWait = 50;
    LogRecorder log;
    Client client;
    client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
    client.connection->start();
    // Without an endpoint the connection settles in the error state, and its thread has nothing
    // left to do but serve its event loop.
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Error), 20000);
    std::atomic<bool> done{false};
    // Runs on the connection's thread, where impl() lives, and keeps it busy for 400 ms, well
    // beyond the 50 ms the destructor is willing to wait. The flag is captured by reference, so
    // this function must not return before the lambda has finished.
    QMetaObject::invokeMethod(client.connection->impl(), [&done] {
        QThread::msleep(400);
        done = true;
    });
    // Fetched while the handle still exists. QPointer turns null when the thread object is
    // deleted, which is the one sign of its end left after the reset.
    QPointer<QThread> thread = client.connection->thread();
    client.connection.reset();
    QCOMPARE(log.count(QStringLiteral("Connection::~Connection() thread still running")), 1);
    // Still false: the destructor gave up after about 50 ms of the 400.
    QVERIFY(!done);
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
    QVERIFY(done);
}

QTEST_GUILESS_MAIN(TestConnectionBasics)
#include "tst_connectionbasics.moc"
