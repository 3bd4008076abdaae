// A session against the loopback test server: reaching "connected", the
// wire rules of ids, sequence numbers, containers and acknowledgements,
// time-outs and resends, the sending limit and the flood pause, service
// notices, cancelling and destroying.

#include "tests/net/sessionrig.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/transport/requests.h"

#include <QIODevice>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

using crv::net::ConnectionTimings;
using crv::net::Session;
using nettest::LogRecorder;
using nettest::RecordingCallback;
using nettest::SessionRig;
using nettest::testPing;
using testserver::ClientItem;
using testserver::Notice;
using testserver::Reply;
using testserver::RequestRule;

namespace {

constexpr quint32 kInit = 0x4fafaf7e;
constexpr quint32 kPingDelay = 0x0a52a845;
constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr quint32 kMsgsAck = 0x71caa815;
constexpr quint32 kPong = 0xe86aa18d;
constexpr quint32 kRpcAnswer = 0x0a581e0b;
constexpr quint32 kNewSession = 0x0f341918;
constexpr quint32 kDropAnswer = 0xf886c4fa;
constexpr quint32 kDestroySession = 0xe976c5e1;
constexpr quint32 kFloodWait = 0xc8a4f8ac;
constexpr int kWait = 20000;

// Reads eight bytes as a little-endian number: the loop starts at the highest byte and shifts it
// up as the lower ones follow, so bytes 05 01 and six zeros give 0x105. The caller must make sure
// that offset + 7 is inside the array.
quint64 word64(const QByteArray& bytes, int offset)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | quint8(bytes[offset + i]);
    return value;
}

// Reuses word64() and keeps the low half. The eight zero bytes appended let it read a word at the
// very end: for a body of 16 bytes and offset 12, word64() would otherwise run past the last byte.
quint32 word32(const QByteArray& bytes, int offset)
{
    return quint32(word64(bytes + QByteArray(8, 0), offset) & 0xffffffffu);
}

// Takes the connection's packets in place of its socket; once armed, the
// next write waits until released (and the packet goes nowhere).
class HoldingDevice : public QIODevice {
public:
    // QIODevice refuses writes until it is opened, so the device opens itself and can be handed
    // over ready for use.
    HoldingDevice() { open(QIODevice::WriteOnly); }
    void arm() { armed_.storeRelease(1); }
    // Once set, the flag is not cleared: it says that a write has reached the gate, not that it is
    // still waiting there. One device therefore serves for one hold.
    bool holding() const { return holding_.loadAcquire() == 1; }
    void release() { gate_.release(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // The exchange from 1 to 0 is one atomic step, so one arm() stops exactly one write and
        // the writes after it pass straight through.
        if (armed_.testAndSetAcquire(1, 0)) {
            // Set before waiting, since the test thread polls holding() and calls release() only
            // when it sees the writer at the gate.
            holding_.storeRelease(1);
            gate_.acquire();
        }
        // Claims that everything was written, so the connection goes on as after a normal send
        // although the bytes are discarded.
        return size;
    }

private:
    // The flags are atomic because the test thread arms and polls the device while the
    // connection's own thread writes to it.
    QAtomicInt armed_;
    QAtomicInt holding_;
    QSemaphore gate_;
};

// A relay between the client and the server whose way to the server can be
// shut, as on a link slower than the client writes: the client's bytes then
// wait unreceived, in its socket's buffer and the system's queue.
class ShutRelay : public QObject {
public:
    bool listen(quint16 serverPort)
    {
        // Must be stored before a client can connect: accept() uses it to open the matching
        // connection to the server.
        serverPort_ = serverPort;
        if (!listener_.listen(QHostAddress::LocalHost, 0))
            return false;
        // Accepted sockets take the listener's small receive buffer.
        const int size = 4096;
        // Set on the listening socket, before any client connects, so that accepted sockets
        // inherit it. With a normal buffer the system could take in much of a large request, and
        // the client would believe those bytes were on their way.
        if (::setsockopt(int(listener_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size,
                         sizeof size) != 0)
            return false;
        connect(&listener_, &QTcpServer::newConnection, this, &ShutRelay::accept);
        return true;
    }
    quint16 port() const { return listener_.serverPort(); }
    // Stops only the way from client to server; what the server sends is still passed on.
    void shut() { shut_ = true; }
    void open()
    {
        shut_ = false;
        // Bytes that piled up while the relay was shut raise no new readyRead by themselves, so
        // they have to be moved once by hand.
        pump();
    }
    // The connection breaks and no new one is taken.
    void drop()
    {
        // The listener closes first, so a client that reconnects as soon as its socket breaks
        // finds nobody to accept it.
        listener_.close();
        if (client_)
            client_->abort();
        if (upstream_)
            upstream_->abort();
    }

private:
    void accept()
    {
        while (QTcpSocket* client = listener_.nextPendingConnection()) {
            // Sockets from nextPendingConnection() are children of the listener; the relay takes
            // them over so that both ends of a pair have the same owner.
            client->setParent(this);
            // Qt stops reading from the system once 4096 bytes are waiting. Without this bound it
            // would collect the whole request in memory, and the client would never feel the shut
            // link.
            client->setReadBufferSize(4096);
            auto* upstream = new QTcpSocket(this);
            // The relay remembers the newest pair only, and pump() serves just that one. This fits
            // a client that has one connection at a time.
            client_ = client;
            upstream_ = upstream;
            connect(client, &QTcpSocket::readyRead, this, &ShutRelay::pump);
            // The client may write before the connection to the server is up. pump() leaves those
            // bytes alone then, and this signal fetches them later.
            connect(upstream, &QTcpSocket::connected, this, &ShutRelay::pump);
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            // When one side ends, the other is aborted too, so client and server each see a broken
            // link as they would without the relay between them.
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::abort);
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::abort);
            upstream->connectToHost(QHostAddress::LocalHost, serverPort_);
        }
    }
    void pump()
    {
        // Returning without reading is what makes the client wait: unread bytes fill the small
        // buffers until the client's system can send no more.
        if (shut_ || !client_ || !upstream_ ||
            upstream_->state() != QAbstractSocket::ConnectedState)
            return;
        upstream_->write(client_->readAll());
    }

    QTcpServer listener_;
    quint16 serverPort_ = 0;
    bool shut_ = false;
    // These become null when the sockets are destroyed, which is why pump() and drop() test them
    // before use.
    QPointer<QTcpSocket> client_;
    QPointer<QTcpSocket> upstream_;
};

}  // namespace

// Tests drive a Session directly through the rig and compare two views of it: what the
// RecordingCallback received, and what the server recorded in rig_->sessions. init() starts a new
// server but no session, so a test can first set rules, clock or endpoints and then call
// connectSession(), or call startSession() to queue requests before the connection is up. Timings,
// clock and locale are shared by the whole process and are put back after use.
class TestSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reachesConnected_data();
    void reachesConnected();
    void wireRules();
    void answersAndPushes();
    void timeoutsAndResends_data();
    void timeoutsAndResends();
    void sentWhileChecksStoppedTimesOut();
    void timeOutStartsWhenTheBytesArrive_data();
    void timeOutStartsWhenTheBytesArrive();
    void requestLargerThanAPacket_data();
    void requestLargerThanAPacket();
    void containerKeptBelowThePacketLimit();
    void sendingLimit_data();
    void sendingLimit();
    void floodPause_data();
    void floodPause();
    void badSaltOnInit();
    void clockSkew();
    void orderAfterTheClockGoesBack();
    void idsGrowWhenTheFirstAnswerSetsTheClockBack();
    void clockJumpsWhileConnected_data();
    void clockJumpsWhileConnected();
    void badMsgForRequest();
    void forgottenSession();
    void cancelSent();
    void cancelQueued();
    void destroy_data();
    void destroy();
    void refusedWhileDestroying();

private:
    // Returns false when the session is not connected within kWait. Callers wrap it in QVERIFY,
    // which ends the test there.
    bool connectSession(qint32 kind = 0);

    std::unique_ptr<SessionRig> rig_;
    ConnectionTimings saved_;
};

void TestSession::initTestCase()
{
    saved_ = crv::net::connectionTimings();
    // The pauses are set to values that suit a test run. Tests read them back through
    // connectionTimings() where they need them, so a change here carries over to their waits and
    // bounds.
    ConnectionTimings& t = crv::net::connectionTimings();
    t.ack = 300;
    t.limitPause = 600;
    t.floodPause = 1500;
    crv::net::connectionTimings().timeoutCheck = 50;
}

void TestSession::cleanupTestCase()
{
    crv::net::connectionTimings() = saved_;
}

void TestSession::init()
{
    rig_ = std::make_unique<SessionRig>();
    QVERIFY(rig_->startServer());
}

void TestSession::cleanup()
{
    rig_.reset();
    nettest::resetClock();
    // reachesConnected() changes the default locale of the process, and the next test must not
    // send its language.
    QLocale::setDefault(QLocale::c());
}

bool TestSession::connectSession(qint32 kind)
{
    rig_->startSession(kind);
    return QTest::qWaitFor([&] { return rig_->connectionState() == crv::net::Connected; }, kWait);
}

// The two rows differ in session kind and locale. The language sent is the short form, so de_DE
// must arrive as "de", and kinds 0 and 20 must announce different session types.
void TestSession::reachesConnected_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<quint32>("sessionType");
    QTest::newRow("main") << 0 << "de_DE"
                          << "de" << 0x3b2866c1u;
    QTest::newRow("file") << 20 << "C"
                          << "C" << 0x31a71faau;
}

void TestSession::reachesConnected()
{
    QFETCH(int, kind);
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(quint32, sessionType);
    // Set before the session starts, because the language travels in the initialisation, which is
    // sent only once.
    QLocale::setDefault(QLocale(locale));
    rig_->startSession(kind);
    // The spy is attached before the first wait, so that the signal is not missed on a fast
    // connection.
    QSignalSpy created(rig_->session.get(), &Session::sessionCreated);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    QVERIFY(rig_->reached(crv::net::Initialization));
    QTRY_COMPARE_WITH_TIMEOUT(created.size(), 1, kWait);

    const QList<testserver::InitRecord> inits = rig_->sessions->inits();
    QCOMPARE(inits.size(), 1);
    const testserver::InitRecord& init = inits.first();
    QCOMPARE(init.layer, 9010);
    QCOMPARE(init.language, language);
    QCOMPARE(init.sessionType, sessionType);
    QCOMPARE(init.plugins, 0);
    QCOMPARE(init.platform, 0x3a61486cu);
    QCOMPARE(init.deviceModel, QStringLiteral("PC (Linux)"));
    QCOMPARE(init.systemName, QSysInfo::productType());
    QCOMPARE(init.systemVersion, QSysInfo::productVersion());

    // The first ping goes out on entry, with the disconnect delay 105.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->sessions->items(kPingDelay).isEmpty(), kWait);
    const ClientItem ping = rig_->sessions->items(kPingDelay).first();
    // The body is a four-byte constructor, an eight-byte ping id and a four-byte delay, hence the
    // offsets 4 and 12. The first ping of a session has id 1.
    QCOMPARE(word64(ping.body, 4), quint64(1));
    QCOMPARE(word32(ping.body, 12), 105u);
    // Leaves time for a second sessionCreated signal, which would mean that the session was
    // announced twice.
    QTest::qWait(200);
    QCOMPARE(created.size(), 1);
}

// Walks through one session's messages in order: the two sent on connecting, the acknowledgements,
// a request sent alone, and a request that shares a container. Later steps depend on the state
// left by earlier ones, so they cannot be reordered.
void TestSession::wireRules()
{
    QVERIFY(connectSession());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->sessions->items(kPingDelay).isEmpty(), kWait);
    const QList<ClientItem> first = rig_->sessions->items();
    QVERIFY(first.size() >= 2);
    QCOMPARE(first.at(0).constructorId, kInit);
    // The high half of a message id is the time in seconds and the low half is a counter. It
    // starts at 4 and grows by 4, so initialisation and ping get 4 and 8.
    QCOMPARE(first.at(0).msgId & 0xffffffffu, 0x4u);
    // Messages that need an acknowledgement carry odd sequence numbers; pings and acknowledgements
    // carry even ones.
    QCOMPARE(first.at(0).seqNo, 1u);
    QCOMPARE(first.at(1).constructorId, kPingDelay);
    QCOMPARE(first.at(1).msgId & 0xffffffffu, 0x8u);
    QCOMPARE(first.at(1).seqNo % 2, 0u);

    // The answers to init and the notice are acknowledged within the ack
    // time; the pong is not.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->sessions->items(kMsgsAck).isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->sessions->sent(kPong).isEmpty(), kWait);
    // The ack time is 300 here, so after 600 ms everything that is due has been acknowledged. Only
    // then does a missing id, or the absence of the pong's id, mean something.
    QTest::qWait(crv::net::connectionTimings().ack + 300);
    const QList<quint64> acked = rig_->sessions->acked();
    for (const auto& sent : rig_->sessions->sent()) {
        if (sent.constructorId == kRpcAnswer || sent.constructorId == kNewSession)
            QVERIFY2(acked.contains(sent.msgId), qPrintable(QString::number(sent.msgId, 16)));
        if (sent.constructorId == kPong)
            QVERIFY(!acked.contains(sent.msgId));
    }
    QCOMPARE(rig_->sessions->items(kMsgsAck).first().seqNo % 2, 0u);

    // Nothing pending: one request goes alone, with an odd seqno.
    rig_->sessions->clearRecords();
    rig_->session->sendRequest(testPing(1), {}, 5000, 3);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 1, kWait);
    const ClientItem alone = rig_->sessions->items(kTestPing).first();
    // Container id 0 marks a message that travelled by itself.
    QCOMPARE(alone.containerId, quint64(0));
    QCOMPARE(alone.seqNo % 2, 1u);

    // Its answer waits to be acknowledged: the next request travels with the
    // acknowledgement in one container.
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->sent(kRpcAnswer).size(), 1, kWait);
    // Well below the ack time of 300, so the acknowledgement is still waiting when the next
    // request is sent and has to travel with it.
    QTest::qWait(50);
    rig_->session->sendRequest(testPing(2), {}, 5000, 3);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 2, kWait);
    const ClientItem packed = rig_->sessions->items(kTestPing).last();
    QVERIFY(packed.containerId != 0);
    QCOMPARE(packed.containerSize, 2);
    // Each request uses up one odd number, and the acknowledgement beside it uses none, so the
    // next request is two higher, for example 5 after 3.
    QCOMPARE(packed.seqNo, alone.seqNo + 2);
    // The container is numbered after its contents, so its own number may equal theirs but not
    // fall below it.
    QVERIFY(packed.containerSeqNo >= packed.seqNo);
    bool ackInside = false;
    for (const ClientItem& item : rig_->sessions->items(kMsgsAck))
        ackInside = ackInside || item.containerId == packed.containerId;
    QVERIFY(ackInside);
    QVERIFY2(rig_->sessions->seqNoAnomalies().isEmpty(),
             qPrintable(rig_->sessions->seqNoAnomalies().join(QLatin1String("; "))));
}

// An answer goes to the callback of its request, while a message that no request asked for goes to
// the global callback.
void TestSession::answersAndPushes()
{
    QVERIFY(connectSession());
    auto callback = QSharedPointer<RecordingCallback>::create();
    auto pushes = QSharedPointer<RecordingCallback>::create();
    rig_->session->setGlobalCallback(pushes);
    const quint64 id = rig_->session->sendRequest(testPing(7), callback, 5000, 3);
    // An id of 0 would mean that the session refused the request.
    QVERIFY(id != 0);
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    QVERIFY(callback->errors.isEmpty());
    rig_->sessions->push(nettest::serializedBytes(tl::TLPTestPingRequest(tl::core::TLlong(3))));
    QTRY_COMPARE_WITH_TIMEOUT(pushes->results, 1, kWait);
    // The push is acknowledged.
    const quint64 pushId = rig_->sessions->sent().last().msgId;
    QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->acked().contains(pushId), kWait);
}

// A silent server makes the session send three times, with one log line for each of the two
// resends. If the server acknowledges the request it is not sent again, yet it still fails after
// the same total wait.
void TestSession::timeoutsAndResends_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("maxSends");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("resendLines");
    QTest::newRow("silent") << int(Reply::Silence) << 3 << 3 << 2;
    QTest::newRow("ack only") << int(Reply::AckOnly) << 3 << 1 << 0;
    QTest::newRow("one send") << int(Reply::Silence) << 1 << 1 << 0;
}

void TestSession::timeoutsAndResends()
{
    QFETCH(int, reply);
    QFETCH(int, maxSends);
    QFETCH(int, sends);
    QFETCH(int, resendLines);
    constexpr int kTimeout = 400;
    QVERIFY(connectSession());
    LogRecorder log;
    rig_->sessions->setRule(kTestPing, {Reply(reply)});
    auto callback = QSharedPointer<RecordingCallback>::create();
    const quint64 id = rig_->session->sendRequest(testPing(5), callback, kTimeout, maxSends);
    QTRY_COMPARE_WITH_TIMEOUT(callback->errors.size(), 1, kWait);
    QCOMPARE(callback->errors.first(), 1);
    // The whole wait: T, then 2T, then 3T.
    const int total = kTimeout * maxSends * (maxSends + 1) / 2;
    // Allows 100 ms below the exact sum, since the checks run at intervals and not at the very
    // moment.
    QVERIFY2(callback->errorAt >= total - 100, qPrintable(QString::number(callback->errorAt)));

    const QList<ClientItem> items = rig_->sessions->items(kTestPing);
    QCOMPARE(items.size(), sends);
    for (int i = 1; i < items.size(); ++i) {
        // A resend after a time-out keeps its message id, so the server can recognise the same
        // request, but it takes a new sequence number and travels in a container.
        QCOMPARE(items.at(i).msgId, items.at(0).msgId);
        QVERIFY(items.at(i).seqNo != items.at(i - 1).seqNo);
        QVERIFY(items.at(i).containerId != 0);
    }
    QCOMPARE(log.count(QStringLiteral("resend request:")), resendLines);
    if (resendLines == 2) {
        QCOMPARE(log.count(QStringLiteral("resend request: %1 timeout: %2")
                               .arg(QString::number(id, 16))
                               .arg(kTimeout)),
                 1);
        // The second resend line names the longer wait, 800, which shows that the time-out grows
        // from round to round.
        QCOMPARE(log.count(QStringLiteral("timeout: %1").arg(2 * kTimeout)), 1);
    }
    QVERIFY(!rig_->session->hasRequests());
    // With no request left the periodic check has to stop, otherwise an idle session would keep
    // waking up.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->session->timeoutTimerActive(), kWait);
    QTest::qWait(100);
    QCOMPARE(callback->errors.size(), 1);
}

// The connection has taken the request from the queue and not yet recorded
// it as sent when the session, finding no request, stops its checks: the
// request still fails by its time-out.
void TestSession::sentWhileChecksStoppedTimesOut()
{
    QVERIFY(connectSession());
    // No acknowledgement left to send: the request goes out alone.
    QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->acked().size() >= 2, kWait);
    HoldingDevice device;
    crv::net::ConnectionImpl* impl = rig_->session->connection()->impl();
    // The device is installed in the connection's own thread, and the blocking call returns only
    // once it is in place. Such a call would deadlock if that thread were the test's own.
    QVERIFY(QMetaObject::invokeMethod(
        impl, [impl, &device] { impl->setOutputDevice(&device); }, Qt::BlockingQueuedConnection));
    // QVERIFY leaves the function on failure, so this has to run on every way out. The gate opens
    // first: a writer still waiting there could not process the blocking call that follows. The
    // guard is declared after the device, so the connection lets go of it before it is destroyed.
    auto releaseOnExit = qScopeGuard([&] {
        device.release();
        QMetaObject::invokeMethod(
            impl, [impl] { impl->setOutputDevice(nullptr); }, Qt::BlockingQueuedConnection);
    });
    device.arm();
    auto callback = QSharedPointer<RecordingCallback>::create();
    rig_->session->sendRequest(testPing(6), callback, 300, 1);
    QTRY_VERIFY_WITH_TIMEOUT(device.holding(), kWait);
    // Called by hand to make the session look for open requests at the moment when the held one is
    // in neither place, so it stops its timer.
    rig_->session->responseReceived();
    QVERIFY(!rig_->session->timeoutTimerActive());
    // The connection now records the request as sent, and this has to start the checks again. The
    // device discards the packet, so no answer can hide a missing time-out.
    device.release();
    QTRY_COMPARE_WITH_TIMEOUT(callback->errors, QList<int>{1}, 5000);
    QCOMPARE(callback->results, 0);
}

void TestSession::timeOutStartsWhenTheBytesArrive_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("link opens") << false;
    QTest::newRow("connection breaks") << true;
}

// A large request whose bytes take far longer than its time-outs to reach
// the server (a slow link) is neither sent again nor failed meanwhile: its
// time-out starts when they have arrived. When the connection breaks
// first, its time-out runs from the send as before.
void TestSession::timeOutStartsWhenTheBytesArrive()
{
    QFETCH(bool, dropped);
    ShutRelay relay;
    QVERIFY(relay.listen(quint16(rig_->server.port())));
    // Set before connecting, so that the session reaches the server through the relay and not
    // directly.
    rig_->service.setEndpoints({crv::config::DcEndpoint(
        QStringLiteral("127.0.0.1"), qint32(relay.port()), crv::config::DcEndpoint::Plain)});
    QVERIFY(connectSession());
    // Shut only after the session is connected: the initialisation has to get through first.
    relay.shut();
    // 900000 bytes stay below the packet limit, so the request is accepted, but they are far more
    // than the small buffers on the way can take in.
    auto part = QSharedPointer<tl::storage::TLPSaveFilePart>::create(
        tl::core::TLlong(7), tl::core::TLint(0), tl::core::TLstring(std::string(900000, 'p')));
    auto callback = QSharedPointer<RecordingCallback>::create();
    LogRecorder log;
    // Without an answer it would be sent again after 300 ms and fail 600 ms later.
    rig_->session->sendRequest(part, callback, 300, 2);
    // More than twice the 900 ms after which the request would have failed if its time-out had
    // started with the send.
    QTest::qWait(2000);
    QCOMPARE(callback->errors, QList<int>());
    QCOMPARE(log.count(QStringLiteral("resend request:")), 0);
    QVERIFY(rig_->sessions->items(tl::storage::TLPSaveFilePart::kTypeId).isEmpty());

    if (dropped) {
        // Due at once, it waits to be sent again on the next connection.
        relay.drop();
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("resend request:")), 1, kWait);
        QCOMPARE(callback->errors, QList<int>());
        // The relay accepts no further connection, so the request cannot be answered in this row
        // and the checks below do not apply.
        return;
    }
    relay.open();
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    QCOMPARE(callback->errors, QList<int>());
    // Exactly one arrival: the long transfer did not lead to a second copy.
    QCOMPARE(rig_->sessions->items(tl::storage::TLPSaveFilePart::kTypeId).size(), 1);
}

void TestSession::requestLargerThanAPacket_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("sent");
    // The default limit is 1038336 bytes for the whole packet.
    QTest::newRow("just below the limit") << 1037000 << true;
    // The text alone exceeds the limit by 64 bytes, whatever the headers add. The row below the
    // limit leaves 1336 bytes for them.
    QTest::newRow("just above the limit") << 1038400 << false;
    QTest::newRow("far above the limit") << 3000000 << false;
}

// A request that no packet can carry is refused at once instead of being
// sent: the server would drop the connection on it, and on every new one.
void TestSession::requestLargerThanAPacket()
{
    QFETCH(int, bytes);
    QFETCH(bool, sent);
    QVERIFY(connectSession());
    // Connections and state changes are counted before the request, so that the end of the test
    // can show that neither moved.
    const int connections = rig_->server.connectionCount();
    const qsizetype states = rig_->states->size();
    auto part = QSharedPointer<tl::storage::TLPSaveFilePart>::create(
        tl::core::TLlong(7), tl::core::TLint(0), tl::core::TLstring(std::string(bytes, 'p')));
    auto callback = QSharedPointer<RecordingCallback>::create();
    LogRecorder log;
    const quint64 id = rig_->session->sendRequest(part, callback, 5000, 3);
    // Refusal is reported by the id 0 alone. The session does not call the callback, as the empty
    // error list below shows; its caller has to tell the user of the request.
    QCOMPARE(id != 0, sent);
    auto pingback = QSharedPointer<RecordingCallback>::create();
    // This ping follows the request through the same session. Its answer shows that the connection
    // still works and that anything sent before it has had its turn.
    QVERIFY(rig_->session->sendRequest(testPing(1), pingback, 5000, 3) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(pingback->results, 1, kWait);
    if (sent)
        QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    else
        QCOMPARE(log.count(QStringLiteral("request too large for a packet:")), 1);
    QCOMPARE(callback->errors, QList<int>());
    QCOMPARE(rig_->sessions->items(tl::storage::TLPSaveFilePart::kTypeId).size(), sent ? 1 : 0);
    QCOMPARE(rig_->states->size(), states);
    QCOMPARE(rig_->server.connectionCount(), connections);
}

// Requests that fit a packet one by one but not all together go out in
// several packets, each below the limit.
void TestSession::containerKeptBelowThePacketLimit()
{
    // Queued before the connection is up, they are all taken in one pass.
    rig_->startSession();
    QList<QSharedPointer<RecordingCallback>> callbacks;
    for (int i = 0; i < 3; ++i) {
        // Two parts of 400000 bytes fit below 1038336, three make 1200000 and do not, so at least
        // two packets are needed.
        auto part = QSharedPointer<tl::storage::TLPSaveFilePart>::create(
            tl::core::TLlong(7), tl::core::TLint(i), tl::core::TLstring(std::string(400000, 'p')));
        callbacks.append(QSharedPointer<RecordingCallback>::create());
        QVERIFY(rig_->session->sendRequest(part, callbacks.last(), 5000, 3) != 0);
    }
    QVERIFY(rig_->session->sendRequest(testPing(1), {}, 5000, 3) != 0);
    for (const auto& callback : std::as_const(callbacks)) {
        QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
        QCOMPARE(callback->errors, QList<int>());
    }
    QCOMPARE(rig_->sessions->items(tl::storage::TLPSaveFilePart::kTypeId).size(), 3);
    // A packet above the limit would make the server drop the connection. Neither state may have
    // been passed, even if the session recovered afterwards.
    QVERIFY(!rig_->reached(crv::net::Disconnected));
    QVERIFY(!rig_->reached(crv::net::Reconnecting));
    QCOMPARE(rig_->server.connectionCount(), 1);
}

void TestSession::sendingLimit_data()
{
    QTest::addColumn<int>("pause");
    QTest::newRow("shrunk") << 1500;
    // A newly built ConnectionTimings holds the defaults, while the shared one already has the
    // value set in initTestCase().
    QTest::newRow("default") << ConnectionTimings().limitPause;
}

void TestSession::sendingLimit()
{
    QFETCH(int, pause);
    ConnectionTimings& timings = crv::net::connectionTimings();
    // The old pause is copied into the guard when the guard is created, so this has to come before
    // the assignment below. It is put back even when a check ends the test early.
    const auto restore = qScopeGuard(
        [&, shrunk = timings.limitPause] { crv::net::connectionTimings().limitPause = shrunk; });
    timings.limitPause = pause;
    QVERIFY(connectSession());
    LogRecorder log;
    // The server keeps the answers, so the requests stay open and count towards the limit. Their
    // time-out of 60000 keeps them from failing or being sent again meanwhile.
    rig_->sessions->setRule(kTestPing, {Reply::Hold});
    // One more than the limit of 20, so exactly one request has to wait.
    for (int i = 0; i < 21; ++i)
        rig_->session->sendRequest(testPing(quint64(i)), {}, 60000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->heldCount(), 20, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("simultaneous requests limit reached")) >= 1,
                             kWait);
    QTest::qWait(200);
    QCOMPARE(rig_->sessions->items(kTestPing).size(), 20);

    // The answers arrive during the pause; the 21st still waits for its end.
    rig_->sessions->clearRules();
    rig_->sessions->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 21, kWait + pause);
    const QList<ClientItem> items = rig_->sessions->items(kTestPing);
    // The pause is measured on the server's side, from the last arrival among the first 20 to the
    // arrival of the 21st, so the time the test itself spends waiting does not count.
    qint64 limitAt = 0;
    for (int i = 0; i < 20; ++i)
        limitAt = qMax(limitAt, items.at(i).msecs);
    const qint64 waited = items.at(20).msecs - limitAt;
    // The pause timer may fire up to 5% early or late; the two deliveries add
    // a little.
    QVERIFY2(waited >= pause - pause / 20 - 100 && waited <= pause + pause / 20 + 1000,
             qPrintable(QStringLiteral("waited %1 ms").arg(waited)));
    // The limit is logged when the pause begins and not again for a request that is still waiting.
    QCOMPARE(log.count(QStringLiteral("simultaneous requests limit reached")), 1);
}

// The pause has to start from the error object itself, whether or not its request id belongs to a
// request of this session.
void TestSession::floodPause_data()
{
    QTest::addColumn<bool>("knownRequest");
    QTest::newRow("answer to a request") << true;
    QTest::newRow("unknown request id") << false;
}

void TestSession::floodPause()
{
    QFETCH(bool, knownRequest);
    QVERIFY(connectSession());
    LogRecorder log;
    const QByteArray flood = testserver::wordBytes({kFloodWait});
    if (knownRequest) {
        rig_->sessions->setRule(kTestPing, {Reply::Error, flood, 0, 1});
        auto callback = QSharedPointer<RecordingCallback>::create();
        rig_->session->sendRequest(testPing(1), callback, 5000, 1);
        QTRY_COMPARE_WITH_TIMEOUT(callback->errors.size(), 1, kWait);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!rig_->sessions->uniqueIds().isEmpty(), kWait);
        testserver::SendOptions options;
        // The message is built by hand, so it needs the salt of the newest session the server
        // knows. The test waits above until there is one.
        options.salt = rig_->sessions->sessionSalt(rig_->sessions->uniqueIds().last());
        options.seqNo = 101;
        rig_->server.sendMessage(testserver::rpcAnswerBody(0x1234, flood, true), options);
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("flood detected")) == 1, kWait);
    // Measuring starts after the log line was seen, so part of the pause may already be over. The
    // check below therefore accepts 1500 - 400 = 1100 ms.
    QElapsedTimer clock;
    clock.start();
    rig_->session->sendRequest(testPing(2), {}, 5000, 1);
    // Compares the body because the first ping is recorded under the same constructor; only the
    // ping numbered 2 ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig_->sessions->items(kTestPing).isEmpty() &&
            rig_->sessions->items(kTestPing).last().body ==
                nettest::serializedBytes(tl::TLPTestPingRequest(tl::core::TLlong(2))),
        kWait);
    QVERIFY2(clock.elapsed() >= crv::net::connectionTimings().floodPause - 400,
             qPrintable(QString::number(clock.elapsed())));
}

void TestSession::badSaltOnInit()
{
    rig_->sessions->setNotice(kInit, Notice::BadSalt);
    QVERIFY(connectSession());
    const QList<ClientItem> inits = rig_->sessions->items(kInit);
    QCOMPARE(inits.size(), 2);
    const QList<testserver::ServerItem> notices = rig_->sessions->sent(0x89ea50db);
    QCOMPARE(notices.size(), 1);
    // The second initialisation has to use the salt that the notice named. It is a new message
    // with its own id, not a repeat of the refused one.
    QCOMPARE(inits.at(1).salt, notices.first().newSalt);
    QVERIFY(inits.at(1).msgId != inits.at(0).msgId);
}

void TestSession::clockSkew()
{
    rig_->sessions->setTimeSkew(3600);
    // Makes the server refuse ids whose time is too far from its own, which leads to the notice
    // counted below.
    rig_->sessions->setClockCheck(true);
    QVERIFY(connectSession());
    const QList<ClientItem> inits = rig_->sessions->items(kInit);
    QCOMPARE(inits.size(), 2);
    QCOMPARE(rig_->sessions->sent(0xb2e7762b).size(), 1);
    const qint64 serverNow = QDateTime::currentSecsSinceEpoch() + 3600;
    // The high half of the id is a time in seconds, so it has to match the server's hour-ahead
    // clock within 5 seconds. The first id was made before the client knew that time and was
    // refused.
    QVERIFY(qAbs(qint64(inits.at(1).msgId >> 32) - serverNow) <= 5);
    QVERIFY(qAbs(crv::platform::clock()->serverTime() - serverNow) <= 5);
}

// The machine's clock jumps while the session is up (as the server sees it,
// its own time moves instead): the next request is refused for its id,
// the clock takes the server's time from the notice, and the request goes
// again with an id in the server's time and is answered.
void TestSession::clockJumpsWhileConnected_data()
{
    // Seconds by which the server's time differs from the machine's. A negative value puts the
    // server behind, which to the server looks like a machine whose clock is ahead.
    QTest::addColumn<int>("serverAhead");

    QTest::newRow("machine an hour behind") << 3600;
    QTest::newRow("machine a day ahead") << -86400;
    QTest::newRow("machine a year behind") << 366 * 86400;
}

void TestSession::clockJumpsWhileConnected()
{
    QFETCH(int, serverAhead);
    rig_->sessions->setClockCheck(true);
    QVERIFY(connectSession());
    QCOMPARE(rig_->sessions->sent(0xb2e7762b).size(), 0);

    rig_->sessions->setTimeSkew(serverAhead);
    auto callback = QSharedPointer<RecordingCallback>::create();
    // The request allows a single send. It is answered all the same, so going again after a notice
    // does not count as one of its permitted sends.
    rig_->session->sendRequest(testPing(5), callback, 5000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    QVERIFY(callback->errors.isEmpty());
    // The connection's own first messages (its keep-alive ping, an
    // acknowledgement) may still be on their way and be refused as well.
    QVERIFY(!rig_->sessions->sent(0xb2e7762b).isEmpty());
    const QList<ClientItem> items = rig_->sessions->items(kTestPing);
    // One refused arrival and one accepted: the request was not repeated beyond that.
    QCOMPARE(items.size(), 2);
    const qint64 serverNow = QDateTime::currentSecsSinceEpoch() + serverAhead;
    QVERIFY(qAbs(qint64(items.at(1).msgId >> 32) - serverNow) <= 5);
    QVERIFY(qAbs(crv::platform::clock()->serverTime() - serverNow) <= 5);
    QCOMPARE(rig_->connectionState(), crv::net::Connected);
}

void TestSession::orderAfterTheClockGoesBack()
{
    // Two requests queued before the connection is up, the clock set back
    // ten minutes between them: the server gets them in the order made.
    rig_->startSession();
    auto callback = QSharedPointer<RecordingCallback>::create();
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    crv::appClock()->setServerTime(now);
    QVERIFY(rig_->session->sendRequest(testPing(1), callback, 5000, 1) != 0);
    // Ids take their high half from the clock, so a time 600 seconds lower would by itself give
    // the second request the smaller id and could put it in front of the first.
    crv::appClock()->setServerTime(now - 600);
    QVERIFY(rig_->session->sendRequest(testPing(2), callback, 5000, 1) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 2, kWait);
    const QList<ClientItem> items = rig_->sessions->items(kTestPing);
    QCOMPARE(items.size(), 2);
    QCOMPARE(word64(items.at(0).body, 4), quint64(1));
    QCOMPARE(word64(items.at(1).body, 4), quint64(2));
}

// The machine's clock, read to the second, may run a little ahead of the
// server's, and the answer to the initialisation sets it back: the requests
// queued meanwhile still get ids above the initialisation's, so the
// server's new-session notice, which names that one as its first, sends
// none of them again.
void TestSession::idsGrowWhenTheFirstAnswerSetsTheClockBack()
{
    // Two seconds ahead of the server: enough for the first answer to set the clock back, while
    // ids made before that already carry the higher time.
    crv::appClock()->setServerTime(qint32(QDateTime::currentSecsSinceEpoch() + 2));
    rig_->startSession();
    QSignalSpy created(rig_->session.get(), &crv::net::Session::sessionCreated);
    QList<QSharedPointer<RecordingCallback>> callbacks;
    for (int i = 0; i < 3; ++i) {
        callbacks.append(QSharedPointer<RecordingCallback>::create());
        QVERIFY(rig_->session->sendRequest(testPing(quint64(i)), callbacks.last(), 5000, 3) != 0);
    }
    for (const auto& callback : std::as_const(callbacks))
        QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(created.size(), 1, kWait);
    // Anything sent again after the notice goes out before this one.
    auto last = QSharedPointer<RecordingCallback>::create();
    // Its answer marks the point after which no resend can still be on its way, so the count of
    // pings below is final.
    QVERIFY(rig_->session->sendRequest(testPing(9), last, 5000, 3) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(last->results, 1, kWait);

    const QList<ClientItem> inits = rig_->sessions->items(kInit);
    QCOMPARE(inits.size(), 1);
    const QList<ClientItem> pings = rig_->sessions->items(kTestPing);
    // Three queued pings and the last one. A fifth arrival would mean that the new-session notice
    // caused a resend.
    QCOMPARE(pings.size(), 4);
    // The comparison starts from the initialisation's id, and each ping has to be above the
    // message before it.
    quint64 previous = inits.first().msgId;
    for (const ClientItem& ping : pings) {
        QVERIFY2(ping.msgId > previous, qPrintable(QString::number(ping.msgId, 16)));
        previous = ping.msgId;
    }
    for (const auto& callback : std::as_const(callbacks))
        QCOMPARE(callback->errors, QList<int>());
}

void TestSession::badMsgForRequest()
{
    QVERIFY(connectSession());
    rig_->sessions->setNotice(kTestPing, Notice::BadMsg16);
    auto callback = QSharedPointer<RecordingCallback>::create();
    rig_->session->sendRequest(testPing(9), callback, 5000, 3);
    QTRY_COMPARE_WITH_TIMEOUT(callback->results, 1, kWait);
    const QList<ClientItem> items = rig_->sessions->items(kTestPing);
    QCOMPARE(items.size(), 2);
    // Unlike a resend after a time-out, which keeps its id, a message refused by a notice goes
    // again under a new one.
    QVERIFY(items.at(1).msgId != items.at(0).msgId);
    QVERIFY(items.at(1).containerId != 0);
}

// The server loses the session while one request is unanswered. The session must notice this from
// the next message, and send again what the old session held without repeating what started the
// new one.
void TestSession::forgottenSession()
{
    QVERIFY(connectSession());
    rig_->sessions->setRule(kTestPing, {Reply::Silence, {}, 0, 1});
    auto silent = QSharedPointer<RecordingCallback>::create();
    auto other = QSharedPointer<RecordingCallback>::create();
    rig_->session->sendRequest(testPing(1), silent, 60000, 3);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 1, kWait);
    const quint64 firstId = rig_->sessions->items(kTestPing).first().msgId;
    // Created after the session is up, so it counts just the announcement that follows the loss.
    QSignalSpy created(rig_->session.get(), &Session::sessionCreated);
    rig_->sessions->forgetSessions();
    // The answers wait, so the new-session notice finds the second ping sent.
    rig_->sessions->setRule(kTestPing, {Reply::Answer, {}, 300});
    rig_->session->sendRequest(testPing(2), other, 60000, 3);
    QTRY_COMPARE_WITH_TIMEOUT(created.size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(silent->results == 1 && other->results == 1, kWait);
    const QList<quint64> unique = rig_->sessions->uniqueIds();
    QCOMPARE(unique.size(), 2);
    QVERIFY(unique.at(0) != unique.at(1));
    // The ping the old session lost goes again under a new id; the one the
    // new session began with reached it and goes only once.
    bool resentUnderNewId = false;
    int newSessionPings = 0;
    for (const ClientItem& item : rig_->sessions->items(kTestPing)) {
        // The number of the ping stands at byte 4 of the body, after the constructor, and tells
        // the two pings apart whatever their message ids are.
        if (word64(item.body, 4) == 1 && item.msgId != firstId)
            resentUnderNewId = true;
        if (word64(item.body, 4) == 2)
            ++newSessionPings;
    }
    QVERIFY(resentUnderNewId);
    QCOMPARE(newSessionPings, 1);
}

void TestSession::cancelSent()
{
    QVERIFY(connectSession());
    LogRecorder log;
    rig_->sessions->setRule(kTestPing, {Reply::Answer, {}, 800, 1});
    auto callback = QSharedPointer<RecordingCallback>::create();
    const quint64 id = rig_->session->sendRequest(testPing(4), callback, 5000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 1, kWait);
    // The session's own request id is not the message id on the wire. The latter is known only
    // after the connection has recorded the send, which can come after the server's arrival
    // record.
    QTRY_VERIFY_WITH_TIMEOUT(rig_->messageIdOf(id) != 0, kWait);
    const quint64 msgId = rig_->messageIdOf(id);
    rig_->session->cancel(id);
    // The session remembers the cancelled request until its answer arrives. The late answer is
    // then recognised and dropped, where otherwise it would be logged as unknown.
    QCOMPARE(rig_->droppedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kDropAnswer).size(), 1, kWait);
    // The drop message has to name the message id, the only id the server knows.
    QCOMPARE(word64(rig_->sessions->items(kDropAnswer).first().body, 4), msgId);
    // The late answer is dropped without a word.
    QTRY_COMPARE_WITH_TIMEOUT(rig_->droppedCount(), 0, kWait);
    QVERIFY(!rig_->hasAnswer(id));
    QCOMPARE(callback->results, 0);
    QCOMPARE(log.count(QStringLiteral("unknown rpc")), 0);
    QVERIFY(callback->errors.isEmpty());
}

// A request cancelled before the connection is up leaves the queue: the server sees neither the
// request nor a drop message for it.
void TestSession::cancelQueued()
{
    rig_->startSession();
    auto callback = QSharedPointer<RecordingCallback>::create();
    const quint64 id = rig_->session->sendRequest(testPing(4), callback, 5000, 1);
    QVERIFY(id != 0);
    rig_->session->cancel(id);
    QVERIFY(!rig_->session->hasRequests());
    QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    QTest::qWait(300);
    QVERIFY(rig_->sessions->items(kTestPing).isEmpty());
    QVERIFY(rig_->sessions->items(kDropAnswer).isEmpty());
    QVERIFY(callback->errors.isEmpty());
}

void TestSession::destroy_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("no answer") << false;
}

void TestSession::destroy()
{
    QFETCH(bool, confirmed);
    QVERIFY(connectSession());
    if (!confirmed)
        rig_->sessions->setRule(kDestroySession, {Reply::Silence});
    // Keeps one request open, so that destroy() has something to fail.
    rig_->sessions->setRule(kTestPing, {Reply::Silence});
    auto callback = QSharedPointer<RecordingCallback>::create();
    rig_->session->sendRequest(testPing(1), callback, 60000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kTestPing).size(), 1, kWait);
    QSignalSpy stateSpy(rig_->session.get(), &Session::stateChanged);
    QElapsedTimer clock;
    clock.start();
    rig_->session->destroy();
    QCOMPARE(rig_->session->state(), int(Session::Destroying));
    // Checked without running the event loop: destroy() fails open requests with code 2 before it
    // returns.
    QCOMPARE(callback->errors, QList<int>{2});
    QTRY_COMPARE_WITH_TIMEOUT(rig_->session->state(), int(Session::Stopped), kWait);
    const qint64 took = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(rig_->sessions->items(kDestroySession).size(), 1, kWait);
    // The message has to name the session being ended, which is the newest one the server has
    // seen.
    QCOMPARE(word64(rig_->sessions->items(kDestroySession).first().body, 4),
             rig_->sessions->uniqueIds().last());
    // With a confirmation the session stops early. Without one it gives up after about a second,
    // so the lower bound of 950 shows that it did wait.
    if (confirmed)
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    else
        QVERIFY2(took >= 950, qPrintable(QString::number(took)));
    // Two changes in all, to Destroying and to Stopped: a confirmation and the waiting time must
    // not both report the end.
    QCOMPARE(stateSpy.size(), 2);
    QCOMPARE(callback->errors.size(), 1);
}

void TestSession::refusedWhileDestroying()
{
    QVERIFY(connectSession());
    rig_->session->destroy();
    auto callback = QSharedPointer<RecordingCallback>::create();
    // From the moment destroy() is called new requests are refused by the id 0, and their callback
    // is not called, neither now nor when the session has stopped.
    QCOMPARE(rig_->session->sendRequest(testPing(1), callback, 5000, 1), quint64(0));
    QTRY_COMPARE_WITH_TIMEOUT(rig_->session->state(), int(Session::Stopped), kWait);
    QVERIFY(callback->errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
