// A session's own bookkeeping without a server: request ids, the language
// of the initialisation, the life-cycle slots, error codes, the time-out
// pass over the request tables, cancelling and clean-up.

#include "app/platform/environment.h"
#include "net/initconnection.h"
#include "tests/net/sessionrig.h"
#include "tl/schema/transport/requests.h"

#include <QTest>

using crv::net::RequestPtr;
using crv::net::Session;
using nettest::LogRecorder;
using nettest::RecordingCallback;
using nettest::testPing;

class TestSessionBasics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void requestIds();
    void language_data();
    void language();
    void initConnectionFields_data();
    void initConnectionFields();
    void lifeCycleNoOps();
    void startMakesFreshIds();
    void connectionErrors_data();
    void connectionErrors();
    void unknownStateName();
    void checkTimeouts_data();
    void checkTimeouts();
    void cancelUnknownId();
    void cleanupFailsPending();
    void idleFileSession();
    void mainSessionNeverIdles();
};

namespace {

// Moves the request queued under `id` into sentRequests as the connection
// would, sent `sends` times.
RequestPtr markAsSent(Session& session, quint64 id, qint32 sends, bool acknowledged)
{
    crv::net::SessionData& data = session.data();
    RequestPtr request;
    {
        QWriteLocker lock(&data.queuedLock);
        request = data.queuedRequests.take(id);
    }
    request->setIds(id << 8, 1, 2);
    for (int i = 0; i < sends; ++i)
        request->markSent();
    if (acknowledged)
        request->setAcknowledged();
    {
        QWriteLocker lock(&data.sentLock);
        data.sentRequests.insert(request->messageId(), request);
    }
    QWriteLocker lock(&data.messageIdsLock);
    data.messageIds.insert(id, request->messageId());
    return request;
}

}  // namespace

void TestSessionBasics::initTestCase()
{
    crv::appClock()->start();
}

void TestSessionBasics::requestIds()
{
    const quint64 first = Session::nextRequestId();
    const quint64 second = Session::nextRequestId();
    QCOMPARE(first & 0xffffffffu, quint64(1));
    QCOMPARE(second & 0xffffffffu, quint64(2));
    const qint64 now = crv::platform::clock()->serverTime();
    QVERIFY(qAbs(qint64(first >> 32) - now) <= 1);
}

void TestSessionBasics::language_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::newRow("language_COUNTRY") << "de_DE"
                                      << "de";
    QTest::newRow("language only") << "fr"
                                   << "fr";
    QTest::newRow("three parts") << "sr_Latn_RS"
                                 << "sr";
    QTest::newRow("empty") << ""
                           << "en";
}

void TestSessionBasics::language()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QCOMPARE(crv::net::initConnectionLanguage(name), language);
}

void TestSessionBasics::initConnectionFields_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("sessionType");
    QTest::newRow("main") << 0 << 0x3b2866c1u;
    QTest::newRow("upload") << 10 << 0x31a71faau;
    QTest::newRow("download") << 23 << 0x31a71faau;
}

void TestSessionBasics::initConnectionFields()
{
    QFETCH(int, kind);
    QFETCH(quint32, sessionType);
    const auto init = crv::net::makeInitConnection(kind, 9010);
    QCOMPARE(init->layer.value, 9010);
    QCOMPARE(init->appPlatform->typeId(), 0x3a61486cu);
    QCOMPARE(init->sessionType->typeId(), sessionType);
    QVERIFY(init->requiredPluginVersions.isEmpty());
    QCOMPARE(init->deviceModel, tl::core::TLstring(QStringLiteral("PC (Linux)")));
}

void TestSessionBasics::lifeCycleNoOps()
{
    nettest::TestService service;
    Session session(0, 9010, &service);
    QSignalSpy state(&session, &Session::stateChanged);
    session.stop();
    session.destroy();
    QCOMPARE(state.size(), 0);
    QVERIFY(!session.doConnection());
    session.start();
    QCOMPARE(session.state(), int(Session::Started));
    QCOMPARE(state.size(), 1);
    session.start();
    QCOMPARE(state.size(), 1);
    session.destroy();
    QCOMPARE(session.state(), int(Session::Destroying));
    session.destroy();
    session.start();
    QCOMPARE(state.size(), 2);
    session.stop();
    QCOMPARE(session.state(), int(Session::Stopped));
    QCOMPARE(state.size(), 3);
    QCOMPARE(session.data().layer, 9010);
}

void TestSessionBasics::startMakesFreshIds()
{
    nettest::TestService service;
    Session session(0, 9010, &service);
    session.start();
    const quint64 first = session.sessionId();
    QVERIFY(first != 0);
    {
        QReadLocker lock(&session.data().idsLock);
        QVERIFY(session.data().salt != 0);
        QCOMPARE(session.data().contentMessageCount, 0);
    }
    session.stop();
    QCOMPARE(session.sessionId(), quint64(0));
    session.start();
    QVERIFY(session.sessionId() != first);
}

void TestSessionBasics::connectionErrors_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("auth");
    QTest::addColumn<int>("layer");
    QTest::newRow("2 started") << true << 2 << 1 << 0;
    QTest::newRow("401 started") << true << 401 << 1 << 0;
    QTest::newRow("401 stopped") << false << 401 << 0 << 0;
    QTest::newRow("433 stopped") << false << 433 << 0 << 1;
    QTest::newRow("500 started") << true << 500 << 0 << 0;
    QTest::newRow("1 started") << true << 1 << 0 << 0;
}

void TestSessionBasics::connectionErrors()
{
    QFETCH(bool, started);
    QFETCH(int, code);
    QFETCH(int, auth);
    QFETCH(int, layer);
    nettest::TestService service;
    Session session(0, 9010, &service);
    if (started)
        session.start();
    QSignalSpy authSpy(&session, &Session::authError);
    QSignalSpy layerSpy(&session, &Session::unsupportedLayerError);
    session.onConnectionError(code);
    QCOMPARE(authSpy.size(), auth);
    QCOMPARE(layerSpy.size(), layer);
}

void TestSessionBasics::unknownStateName()
{
    nettest::TestService service;
    Session session(3, 9010, &service);
    LogRecorder log;
    QSignalSpy spy(&session, &Session::connectionStateChanged);
    session.onConnectionStateChanged(crv::net::ConnectionState(9), crv::net::Connected);
    QCOMPARE(log.count(QStringLiteral("sid(3) connection state => [unknown]")), 1);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(int(spy.first().at(0).value<crv::net::ConnectionState>()), 9);
}

void TestSessionBasics::checkTimeouts_data()
{
    QTest::addColumn<qint64>("timeout");
    QTest::addColumn<int>("maxSends");
    QTest::addColumn<int>("sends");
    QTest::addColumn<bool>("acked");
    QTest::addColumn<int>("wait");
    QTest::addColumn<QString>("outcome");  // wait, resend, counted, failed
    QTest::newRow("not due") << qint64(5000) << 3 << 1 << false << 0 << "wait";
    QTest::newRow("due, resend") << qint64(300) << 3 << 1 << false << 330 << "resend";
    QTest::newRow("second send waits 2T") << qint64(300) << 3 << 2 << false << 330 << "wait";
    QTest::newRow("second send due") << qint64(300) << 3 << 2 << false << 630 << "resend";
    QTest::newRow("acknowledged") << qint64(300) << 3 << 1 << true << 330 << "counted";
    QTest::newRow("last send") << qint64(100) << 3 << 3 << false << 330 << "failed";
    QTest::newRow("one send") << qint64(300) << 1 << 1 << false << 330 << "failed";
    QTest::newRow("zero sends allowed") << qint64(300) << 0 << 1 << false << 330 << "failed";
    QTest::newRow("negative sends") << qint64(300) << -1 << 1 << false << 330 << "failed";
    QTest::newRow("time-out 0") << qint64(0) << 2 << 1 << false << 0 << "resend";
}

void TestSessionBasics::checkTimeouts()
{
    QFETCH(qint64, timeout);
    QFETCH(int, maxSends);
    QFETCH(int, sends);
    QFETCH(bool, acked);
    QFETCH(int, wait);
    QFETCH(QString, outcome);
    nettest::TestService service;
    Session session(0, 9010, &service);
    session.start();
    LogRecorder log;
    auto callback = QSharedPointer<RecordingCallback>::create();
    const quint64 id = session.sendRequest(testPing(1), callback, quint32(timeout), maxSends);
    const RequestPtr request = markAsSent(session, id, sends, acked);
    if (wait > 0)
        QTest::qWait(wait);
    QSignalSpy have(&session, &Session::haveRequests);
    session.checkTimeouts();
    crv::net::SessionData& data = session.data();
    if (outcome == "wait") {
        QReadLocker sent(&data.sentLock);
        QVERIFY(data.sentRequests.contains(request->messageId()));
        QCOMPARE(request->sendCount(), sends);
        QVERIFY(callback->errors.isEmpty());
    } else if (outcome == "resend") {
        {
            QReadLocker sent(&data.sentLock);
            QVERIFY(!data.sentRequests.contains(request->messageId()));
            QReadLocker resend(&data.resendLock);
            QVERIFY(data.resendRequests.contains(id));
        }
        QCOMPARE(log.count(QStringLiteral("resend request: %1 timeout: %2")
                               .arg(QString::number(id, 16))
                               .arg(timeout * qMax(sends, 1))),
                 1);
        QCOMPARE(have.size(), 1);
        QReadLocker ids(&data.idsLock);
        QCOMPARE(data.resendCount, quint64(1));
        QVERIFY(callback->errors.isEmpty());
    } else if (outcome == "counted") {
        QReadLocker sent(&data.sentLock);
        QVERIFY(data.sentRequests.contains(request->messageId()));
        QCOMPARE(request->sendCount(), sends + 1);
        QCOMPARE(have.size(), 0);
        QVERIFY(callback->errors.isEmpty());
    } else {
        QCOMPARE(callback->errors, QList<int>{1});
        QVERIFY(!session.takeCallback(id));
        QReadLocker sent(&data.sentLock);
        QVERIFY(data.sentRequests.isEmpty());
        QReadLocker ids(&data.idsLock);
        QCOMPARE(data.timeoutCount, quint64(1));
        QReadLocker messageIds(&data.messageIdsLock);
        QVERIFY(!data.messageIds.contains(id));
        QVERIFY(!session.timeoutTimerActive());
    }
    session.stop();
}

void TestSessionBasics::cancelUnknownId()
{
    nettest::TestService service;
    Session session(0, 9010, &service);
    session.start();
    session.sendRequest(testPing(1), {}, 5000, 1);
    QVERIFY(session.timeoutTimerActive());
    {
        QWriteLocker lock(&session.data().queuedLock);
        session.data().queuedRequests.clear();
    }
    QSignalSpy have(&session, &Session::haveRequests);
    session.cancel(12345);
    QCOMPARE(have.size(), 0);
    QVERIFY(!session.timeoutTimerActive());
}

void TestSessionBasics::cleanupFailsPending()
{
    nettest::TestService service;
    Session session(0, 9010, &service);
    auto queued = QSharedPointer<RecordingCallback>::create();
    auto cancelled = QSharedPointer<RecordingCallback>::create();
    session.sendRequest(testPing(1), queued, 5000, 1);
    const quint64 gone = session.sendRequest(testPing(2), cancelled, 5000, 1);
    session.cancel(gone);
    QVERIFY(!session.takeCallback(gone));
    session.stop();
    QCOMPARE(queued->errors, QList<int>{2});
    QVERIFY(cancelled->errors.isEmpty());
    QVERIFY(!session.hasRequests());
}

void TestSessionBasics::idleFileSession()
{
    nettest::TestService service;
    Session session(21, 9010, &service);
    session.start();
    QVERIFY(session.idleTimerActive());
    {
        QWriteLocker lock(&session.data().answersLock);
        session.data().answers.insert(5, crv::net::Response(tl::core::TLstream(1), false));
    }
    session.checkActive();
    QCOMPARE(session.state(), int(Session::Started));
    QVERIFY(session.idleTimerActive());
    {
        QWriteLocker lock(&session.data().answersLock);
        session.data().answers.clear();
    }
    session.checkActive();
    QCOMPARE(session.state(), int(Session::Destroying));
    session.stop();
}

void TestSessionBasics::mainSessionNeverIdles()
{
    nettest::TestService service;
    Session session(0, 9010, &service);
    session.start();
    session.sendRequest(testPing(1), {}, 5000, 1);
    QVERIFY(!session.idleTimerActive());
}

QTEST_GUILESS_MAIN(TestSessionBasics)
#include "tst_sessionbasics.moc"
