/*
 * Checks Clock against the system's own clocks and against tick counters that the tests set by
 * hand. With a hand-set counter, a test passes a reader function to start, moves the counter and
 * compares exact milliseconds. With real time, a value can only be bounded by two readings or by a
 * least growth. The server time tests repeat their steps until the local second is the same before
 * and after, so a second that turns in between cannot fail them.
 */
#include <QTest>
#include <QThread>

#include <climits>
#include <cstdlib>
#include <ctime>

#include "app/core/clock.h"

using crv::Clock;

namespace {

quint64 fakeTicks = 0;
quint64 readFakeTicks()
{
    return fakeTicks;
}

quint64 fakeSleepTicks = 0;
quint64 readFakeSleepTicks()
{
    return fakeSleepTicks;
}

qint64 monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void beforeStartCountsSinceBoot();
    void tickFrequency_data();
    void tickFrequency();
    void startCountsFromNow();
    void timeWithSleeps();
    void startSeedsRand();
    void localTime();
    void serverTimeOffset_data();
    void serverTimeOffset();
    void serverTimeWraps_data();
    void serverTimeWraps();
    void appClockIsOneObject();
};

// A Clock that was not started reports the monotonic time itself, so its value must lie between
// two direct readings cut to milliseconds in the same way.
void TestClock::beforeStartCountsSinceBoot()
{
    const Clock clock;
    const qint64 before = monotonicMs();
    const qint64 value = clock.elapsedMs();
    const qint64 after = monotonicMs();
    QVERIFY(value >= before);
    QVERIFY(value <= after);

    const qint64 appBefore = monotonicMs();
    const qint64 appValue = crv::appClock()->elapsedMs();
    QVERIFY(appValue >= appBefore && appValue <= monotonicMs());
}

void TestClock::tickFrequency_data()
{
    QTest::addColumn<quint32>("numerator");
    QTest::addColumn<quint32>("denominator");
    QTest::addColumn<quint64>("ticks");
    QTest::addColumn<qint64>("ms");

    QTest::newRow("125/3, 24M ticks") << 125u << 3u << quint64(24000000) << qint64(1000);
    QTest::newRow("125/3, no ticks") << 125u << 3u << quint64(0) << qint64(0);
    // 23999999 x 125 / 3 is about 999999958 ns, just under a second; the result is cut, not
    // rounded, which gives 999.
    QTest::newRow("125/3, truncated") << 125u << 3u << quint64(23999999) << qint64(999);
    QTest::newRow("nanoseconds") << 1u << 1u << quint64(1999999) << qint64(1);
    QTest::newRow("microsecond ticks") << 1000u << 1u << quint64(5000) << qint64(5);
}

void TestClock::tickFrequency()
{
    QFETCH(quint32, numerator);
    QFETCH(quint32, denominator);
    QFETCH(quint64, ticks);
    QFETCH(qint64, ms);

    Clock clock;
    // The counter is far from zero when the clock starts, so the 0 expected next holds only if
    // start keeps the current ticks as its base.
    fakeTicks = 1000000000000ull;
    clock.start(numerator, denominator, &readFakeTicks);
    QCOMPARE(clock.elapsedMs(), 0);
    fakeTicks += ticks;
    QCOMPARE(clock.elapsedMs(), ms);
}

void TestClock::startCountsFromNow()
{
    Clock clock;
    clock.start();
    const qint64 first = clock.elapsedMs();
    QVERIFY(first >= 0 && first < 1000);
    QThread::msleep(50);
    const qint64 second = clock.elapsedMs();
    QVERIFY(second >= first + 50);
    QVERIFY(second < first + 10000);
    qint64 last = second;
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.elapsedMs();
        QVERIFY(now >= last);
        last = now;
    }
}

// The time with sleeps runs with the monotonic time and goes on alone while
// the machine sleeps; a single fake source drives both.
void TestClock::timeWithSleeps()
{
    Clock clock;
    fakeTicks = 5000000000ull;
    fakeSleepTicks = 9000000000ull;
    clock.start(1, 1, &readFakeTicks, &readFakeSleepTicks);
    QCOMPARE(clock.elapsedWithSleepMs(), 0);
    fakeTicks += 2000000;
    fakeSleepTicks += 2000000;
    QCOMPARE(clock.elapsedMs(), 2);
    QCOMPARE(clock.elapsedWithSleepMs(), 2);
    // Only the second counter moves, by 600 s in nanoseconds, as in a sleep: the awake time stays
    // at 2 ms, the other becomes 2 + 600000.
    fakeSleepTicks += 600000000000ull;
    QCOMPARE(clock.elapsedMs(), 2);
    QCOMPARE(clock.elapsedWithSleepMs(), 600002);

    // Started without a second reader, the time with sleeps follows the first one: 7 ticks of
    // 1000000 ns are 7 ms.
    clock.start(1000000, 1, &readFakeTicks);
    fakeTicks += 7;
    QCOMPARE(clock.elapsedWithSleepMs(), 7);

    clock.start();
    QThread::msleep(20);
    const qint64 withSleeps = clock.elapsedWithSleepMs();
    const qint64 awake = clock.elapsedMs();
    QVERIFY(withSleeps >= 20 && awake >= 20);
    QVERIFY(withSleeps < 10000);
}

void TestClock::startSeedsRand()
{
    int fromClock = 0;
    int expected = 1;
    // The expected seed is the second read just before start. If the second turns in between, the
    // two numbers differ, so the step is tried up to five times. The variables begin unequal to
    // let the loop run at all.
    for (int attempt = 0; attempt < 5 && fromClock != expected; ++attempt) {
        const time_t before = time(nullptr);
        Clock clock;
        srand(12345);
        clock.start();
        fromClock = rand();
        srand(unsigned(before));
        expected = rand();
    }
    QCOMPARE(fromClock, expected);
}

void TestClock::localTime()
{
    const Clock clock;
    const qint64 before = qint64(time(nullptr));
    const qint64 value = clock.localTime();
    QVERIFY(value >= before && value <= qint64(time(nullptr)));
    QVERIFY(value > 1700000000);
}

void TestClock::serverTimeOffset_data()
{
    QTest::addColumn<qint64>("delta");  // server time minus local time, before wrapping
    QTest::addColumn<qint32>("offset");

    QTest::newRow("30 s ahead") << qint64(30) << 30;
    QTest::newRow("behind") << qint64(-3600) << -3600;
    QTest::newRow("same") << qint64(0) << 0;
}

void TestClock::serverTimeOffset()
{
    QFETCH(qint64, delta);
    QFETCH(qint32, offset);

    Clock clock;
    QCOMPARE(clock.serverTimeOffset(), 0);
    qint64 local = 0;
    // The server time is built from the local second, so the offset equals delta only if that
    // second did not turn during the call.
    do {
        local = clock.localTime();
        clock.setServerTime(qint32(local + delta));
    } while (local != clock.localTime());
    QCOMPARE(clock.serverTimeOffset(), offset);

    qint32 server = 0;
    do {
        local = clock.localTime();
        server = clock.serverTime();
    } while (local != clock.localTime());
    QCOMPARE(qint64(server), local + offset);
}

void TestClock::serverTimeWraps_data()
{
    QTest::addColumn<qint32>("serverTime");

    QTest::newRow("minimum") << qint32(INT_MIN);
    QTest::newRow("near minimum") << qint32(INT_MIN + 5);
    QTest::newRow("maximum") << qint32(INT_MAX);
    QTest::newRow("negative") << qint32(-2000000000);
}

void TestClock::serverTimeWraps()
{
    QFETCH(qint32, serverTime);

    Clock clock;
    qint64 local = 0;
    qint32 server = 0;
    do {
        local = clock.localTime();
        clock.setServerTime(serverTime);
        server = clock.serverTime();
    } while (local != clock.localTime());
    // The offset is the 32-bit difference; adding it back wraps to the server time.
    const qint32 offset = qint32(quint32(serverTime) - quint32(qint32(local)));
    // With a local time of 1700000000 and INT_MIN from the server, the true difference -3847483648
    // does not fit; 32 bits keep 447483648, and adding that back wraps to INT_MIN.
    QCOMPARE(clock.serverTimeOffset(), offset);
    QCOMPARE(server, serverTime);
    QCOMPARE(server, qint32(quint32(qint32(local)) + quint32(offset)));
}

void TestClock::appClockIsOneObject()
{
    QCOMPARE(crv::appClock(), crv::appClock());
}

QTEST_GUILESS_MAIN(TestClock)

#include "tst_clock.moc"
