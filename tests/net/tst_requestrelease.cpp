// Where a request's object is let go. Its strings may share their payloads,
// whose counts are plain integers, with values the session's thread keeps
// (an input peer of the model built from a decoded record's string): however
// the request ends, its object goes on the session's thread.

#include "tests/net/sessionrig.h"
#include "tl/core/tlstring.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/root/peers.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QTest>
#include <QThread>

#include <memory>

using crv::net::ConnectionTimings;
using nettest::RecordingCallback;
using nettest::SessionRig;
using testserver::Reply;
using testserver::RequestRule;

namespace {

constexpr int kWait = 20000;
using Favorite = tl::conversation::TLPAddChannelToFavorites;

// Counts the input peers let go and those let go on another thread than the
// session's.
struct ReleaseProbe {
    QAtomicInt released;
    QAtomicInt elsewhere;
    QAtomicPointer<QThread> lastThread;
};

// A request whose input peer shares `email`'s payload, as the model's input
// peers share the strings of the records they were made from.
QSharedPointer<tl::core::RVLObject> favoriteOf(const tl::core::TLstring& email,
                                               const std::shared_ptr<ReleaseProbe>& probe)
{
    QThread* home = QThread::currentThread();
    QSharedPointer<tl::TLInputPeer> peer(new tl::TL_inputPeerEmail(email),
                                         [probe, home](tl::TL_inputPeerEmail* object) {
                                             QThread* current = QThread::currentThread();
                                             delete object;
                                             probe->lastThread.storeRelease(current);
                                             if (current != home)
                                                 probe->elsewhere.ref();
                                             probe->released.ref();
                                         });
    return QSharedPointer<Favorite>::create(peer);
}

}  // namespace

class TestRequestRelease : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void releasedOnTheSessionThread_data();
    void releasedOnTheSessionThread();
    void sharedStringsUnderLoad();

private:
    bool connectSession();
    // Drops the connection and connects again.
    bool reconnect();

    std::unique_ptr<SessionRig> rig_;
    ConnectionTimings saved_;
};

void TestRequestRelease::initTestCase()
{
    saved_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
    crv::net::connectionTimings().ack = 200;
    crv::net::connectionTimings().limitPause = 100;
}

void TestRequestRelease::cleanupTestCase()
{
    crv::net::connectionTimings() = saved_;
}

void TestRequestRelease::init()
{
    rig_ = std::make_unique<SessionRig>();
    QVERIFY(rig_->startServer());
}

void TestRequestRelease::cleanup()
{
    rig_.reset();
    nettest::resetClock();
}

bool TestRequestRelease::connectSession()
{
    rig_->startSession();
    return QTest::qWaitFor([&] { return rig_->connectionState() == crv::net::Connected; }, kWait);
}

bool TestRequestRelease::reconnect()
{
    rig_->server.closeAllConnections();
    if (!QTest::qWaitFor([&] { return rig_->connectionState() != crv::net::Connected; }, kWait))
        return false;
    const bool settled = QTest::qWaitFor(
        [&] {
            const int state = rig_->connectionState();
            return state == crv::net::Disconnected || state == crv::net::Error ||
                   state == crv::net::Connected;
        },
        kWait);
    if (!settled)
        return false;
    if (rig_->connectionState() != crv::net::Connected)
        rig_->session->doConnection();
    return QTest::qWaitFor([&] { return rig_->connectionState() == crv::net::Connected; }, kWait);
}

void TestRequestRelease::releasedOnTheSessionThread_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("end");
    QTest::newRow("answered") << int(Reply::Answer) << 0 << 1 << "answer";
    QTest::newRow("answered in a container") << int(Reply::Answer) << 0 << 6 << "answer";
    QTest::newRow("answer after a reconnect") << int(Reply::Answer) << 600 << 1 << "reconnect";
    QTest::newRow("answer to a cancelled one") << int(Reply::Answer) << 600 << 1 << "cancel";
    QTest::newRow("timed out") << int(Reply::Silence) << 0 << 1 << "timeout";
    QTest::newRow("session stopped") << int(Reply::Hold) << 0 << 2 << "stop";
}

void TestRequestRelease::releasedOnTheSessionThread()
{
    QFETCH(int, reply);
    QFETCH(int, delayMs);
    QFETCH(int, count);
    QFETCH(QString, end);
    QVERIFY(connectSession());
    rig_->sessions->setRule(Favorite::kTypeId, RequestRule(Reply(reply), {}, delayMs));
    // Kept here while the requests are on their way and after.
    const tl::core::TLstring email(QStringLiteral("someone@example.org"));
    auto probe = std::make_shared<ReleaseProbe>();
    auto callback = QSharedPointer<RecordingCallback>::create();
    QList<quint64> ids;
    for (int i = 0; i < count; ++i)
        ids.append(rig_->session->sendRequest(favoriteOf(email, probe), callback,
                                              end == QLatin1String("timeout") ? 300 : 5000, 1));
    QVERIFY(!ids.contains(0));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig_->sessions->items(Favorite::kTypeId).size()), count, kWait);
    if (delayMs > 0 || reply == int(Reply::Hold))
        QTRY_VERIFY_WITH_TIMEOUT(rig_->messageIdOf(ids.last()) != 0, kWait);
    if (end == QLatin1String("cancel")) {
        rig_->session->cancel(ids.first());
    } else if (end == QLatin1String("reconnect")) {
        QVERIFY(reconnect());
    } else if (end == QLatin1String("stop")) {
        rig_->session->stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(probe->released.loadAcquire(), count, kWait);
    QCOMPARE(probe->elsewhere.loadAcquire(), 0);
    QCOMPARE(probe->lastThread.loadAcquire(), QThread::currentThread());
    QCOMPARE(email.cdata(tl::core::TLstring::kTypeId)->refCount(), 1);
    // The callbacks are called from the session's dispatch, which may run
    // after the requests were released.
    if (end == QLatin1String("answer"))
        QTRY_COMPARE_WITH_TIMEOUT(callback->results, count, kWait);
    if (end == QLatin1String("timeout"))
        QTRY_COMPARE_WITH_TIMEOUT(int(callback->errors.size()), count, kWait);
}

// Many requests sharing one kept string end every way at once (answered,
// cancelled before and after sending, timed out and sent again, across
// reconnects) while this thread keeps copying and dropping the string; the
// thread sanitizer sees a count touched from both threads.
void TestRequestRelease::sharedStringsUnderLoad()
{
    constexpr int kRounds = 3;
    constexpr int kPerRound = 80;
    constexpr int kRequests = kRounds * kPerRound;
    QVERIFY(connectSession());
    rig_->sessions->setRule(Favorite::kTypeId, RequestRule(Reply::Answer, {}, 30));
    const tl::core::TLstring email(QStringLiteral("shared@example.org"));
    auto probe = std::make_shared<ReleaseProbe>();
    auto callback = QSharedPointer<RecordingCallback>::create();
    QList<tl::core::TLstring> copies;
    auto churn = [&] {
        for (int i = 0; i < 50; ++i)
            copies.append(email);
        copies.clear();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    };
    auto churnFor = [&](qint64 ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            churn();
    };
    int sent = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i, ++sent) {
            const quint64 id = rig_->session->sendRequest(favoriteOf(email, probe), callback,
                                                          sent % 7 == 0 ? 40 : 3000, 2);
            QVERIFY(id != 0);
            if (sent % 5 == 0)
                rig_->session->cancel(id);
            churn();
            if (sent % 9 == 0 && rig_->messageIdOf(id) != 0)
                rig_->session->cancel(id);
        }
        churnFor(100);
        if (round + 1 < kRounds)
            QVERIFY(reconnect());
    }
    QElapsedTimer clock;
    clock.start();
    while (probe->released.loadAcquire() < kRequests && clock.elapsed() < 2 * kWait)
        churn();
    QVERIFY2(probe->released.loadAcquire() == kRequests,
             qPrintable(QStringLiteral("%1 let go, %2 answers, %3 errors")
                            .arg(probe->released.loadAcquire())
                            .arg(callback->results)
                            .arg(callback->errors.size())));
    QCOMPARE(probe->elsewhere.loadAcquire(), 0);
    QCOMPARE(email.cdata(tl::core::TLstring::kTypeId)->refCount(), 1);
}

QTEST_GUILESS_MAIN(TestRequestRelease)
#include "tst_requestrelease.moc"
