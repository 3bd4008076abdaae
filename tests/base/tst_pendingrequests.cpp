// The registry of inline-button requests waiting for their answer. The
// application clock runs on a tick source the test sets, one tick a
// millisecond, so ages are exact.
#include <QtTest>

#include "app/core/clock.h"
#include "base/context/pendingrequests.h"

using crv::base::PendingRequests;
using crv::base::PendingRequestsTimings;
using crv::base::pendingRequestsTimings;

namespace {

// Drives PendingRequests on a clock that moves when a test raises fakeNow, so an entry's age is
// the amount added between add() and the check. Some tests call onTimeout() themselves; the last
// two shorten the check interval and let the real timer fire on the event loop. init() restarts
// the clock for each test, and cleanup() puts back the shared timings, which a test has to change
// before it builds the object whose interval should follow them.
quint64 fakeNow = 0;

quint64 fakeTicks()
{
    return fakeNow;
}

}  // namespace

class TestPendingRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void defaultIntervals();
    void sequences_data();
    void sequences();
    void ageAtCheck_data();
    void ageAtCheck();
    void timerRunsWhileEntriesWait();
    void expiresOnTheEventLoop();
    void keepsYoungEntriesOnTheEventLoop();

private:
    // Copied before any test runs, so defaultIntervals() can read the untouched defaults from it
    // and cleanup() can restore them.
    PendingRequestsTimings saved_;
};

void TestPendingRequests::initTestCase()
{
    saved_ = pendingRequestsTimings();
    crv::appClock()->start(1000000, 1, &fakeTicks);
}

void TestPendingRequests::cleanupTestCase()
{
    crv::appClock()->start();
}

void TestPendingRequests::init()
{
    // Set before the restart, so a clock that reads its source on starting finds 1000 and not what
    // the last test left.
    fakeNow = 1000;
    crv::appClock()->start(1000000, 1, &fakeTicks);
}

void TestPendingRequests::cleanup()
{
    // The function returns a reference to the shared values, so this assignment undoes a test's
    // changes, also after a failed test.
    pendingRequestsTimings() = saved_;
}

void TestPendingRequests::defaultIntervals()
{
    QCOMPARE(saved_.check, 2000);
    QCOMPARE(saved_.maxAge, 30000);
    PendingRequests requests;
    QCOMPARE(requests.timer().interval(), 2000);
    QVERIFY(requests.timer().isSingleShot());
    QVERIFY(!requests.timer().isActive());
}

// Steps: "add", "clear", "remove:<id>", "age:<ms>" (the clock moves on, then a
// check runs); the results of add and remove (1 true, 0 false) in order.
void TestPendingRequests::sequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<qint64>>("results");
    QTest::newRow("ids count from 1") << QStringList{"add", "add"} << QList<qint64>{1, 2};
    QTest::newRow("clear restarts the count")
        << QStringList{"add", "add", "clear", "add"} << QList<qint64>{1, 2, 1};
    QTest::newRow("clear forgets the ids")
        << QStringList{"add", "clear", "remove:1"} << QList<qint64>{1, 0};
    QTest::newRow("remove of a waiting id")
        << QStringList{"add", "remove:1", "remove:1"} << QList<qint64>{1, 1, 0};
    QTest::newRow("remove of an id never issued")
        << QStringList{"add", "remove:2", "remove:0"} << QList<qint64>{1, 0, 0};
    QTest::newRow("remove of an aged id")
        << QStringList{"add", "age:30001", "remove:1"} << QList<qint64>{1, 0};
    // Emptying the registry does not restart the count: id 1 is removed, id 2 ages out at 40000,
    // and the next id is still 3. Clearing does restart it.
    QTest::newRow("ids go on after removals")
        << QStringList{"add", "remove:1", "add", "age:40000", "add"} << QList<qint64>{1, 1, 2, 3};
}

void TestPendingRequests::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, results);
    PendingRequests requests;
    QList<qint64> seen;
    for (const QString& step : steps) {
        // Everything after the first colon: "remove:1" gives "1", and "add" gives an empty string
        // that is not used.
        const QString argument = step.section(':', 1);
        if (step == "add") {
            seen.append(requests.add());
        } else if (step == "clear") {
            requests.clear();
        } else if (step.startsWith("remove:")) {
            seen.append(requests.remove(argument.toLongLong()) ? 1 : 0);
        } else if (step.startsWith("age:")) {
            fakeNow += argument.toULongLong();
            requests.onTimeout();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QCOMPARE(seen, results);
}

void TestPendingRequests::ageAtCheck_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("kept");
    QTest::newRow("29999") << 29999 << true;
    // The limit itself is still young enough; an entry goes once its age is above 30000.
    QTest::newRow("30000") << 30000 << true;
    QTest::newRow("30001") << 30001 << false;
    QTest::newRow("60000") << 60000 << false;
}

void TestPendingRequests::ageAtCheck()
{
    QFETCH(int, age);
    QFETCH(bool, kept);
    PendingRequests requests;
    const qint64 old = requests.add();
    // For age 30001 the clock moves 30000, the young entry is added, and one more millisecond
    // makes the ages 30001 and 1 at the check.
    fakeNow += quint64(age) - 1;
    const qint64 young = requests.add();
    fakeNow += 1;
    requests.onTimeout();
    // The younger entry always stays and keeps the checks running.
    QVERIFY(requests.timer().isActive());
    // The result of remove() doubles as the probe for whether the entry survived the check.
    QCOMPARE(requests.remove(old), kept);
    QVERIFY(requests.remove(young));
}

void TestPendingRequests::timerRunsWhileEntriesWait()
{
    PendingRequests requests;
    const qint64 first = requests.add();
    QVERIFY(requests.timer().isActive());
    const qint64 second = requests.add();
    QVERIFY(requests.remove(first));
    QVERIFY(requests.timer().isActive());
    QVERIFY(requests.remove(second));
    QVERIFY(!requests.timer().isActive());
    // Removing what is not there keeps it stopped.
    QVERIFY(!requests.remove(second));
    QVERIFY(!requests.timer().isActive());

    requests.add();
    QVERIFY(requests.timer().isActive());
    requests.clear();
    QVERIFY(!requests.timer().isActive());

    requests.add();
    fakeNow += 30001;
    // The timer was started by add() and has not fired, so the check itself has to leave it
    // stopped when it drops the last entry.
    requests.onTimeout();
    QVERIFY(!requests.timer().isActive());
}

void TestPendingRequests::expiresOnTheEventLoop()
{
    pendingRequestsTimings().check = 10;
    PendingRequests requests;
    QCOMPARE(requests.timer().interval(), 10);
    const qint64 id = requests.add();
    fakeNow += 30001;
    QTRY_VERIFY(!requests.timer().isActive());
    // A single-shot timer is also inactive just after firing, so the failed removal is what proves
    // that the entry expired.
    QVERIFY(!requests.remove(id));
}

void TestPendingRequests::keepsYoungEntriesOnTheEventLoop()
{
    pendingRequestsTimings().check = 10;
    pendingRequestsTimings().maxAge = 200;
    PendingRequests requests;
    const qint64 id = requests.add();
    // Several checks pass on the real loop; the clock stands still.
    QTest::qWait(60);
    // A single-shot timer still active after about six intervals of 10 shows that a check with
    // entries left starts it again.
    QVERIFY(requests.timer().isActive());
    QVERIFY(requests.remove(id));
    QVERIFY(!requests.timer().isActive());

    // A shrunk maximum age applies at the next check.
    const qint64 next = requests.add();
    fakeNow += 201;
    QTRY_VERIFY(!requests.timer().isActive());
    QVERIFY(!requests.remove(next));
}

QTEST_MAIN(TestPendingRequests)
#include "tst_pendingrequests.moc"
