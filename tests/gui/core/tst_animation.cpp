// Animated values and the animation manager, stepped by hand on an
// application clock whose time the test sets.

#include "app/core/clock.h"
#include "gui/core/animation.h"

#include <QTest>

#include <memory>

using crv::AnimatedColor;
using crv::AnimatedValue;
using crv::AnimationManager;

namespace {

// The clock takes a plain function as its tick source, which can't carry state, so the time lives
// in a global.
quint64 fakeNow = 0;

quint64 fakeTicks()
{
    return fakeNow;
}

// Milliseconds of the application clock.
void setNow(qint64 ms)
{
    fakeNow = quint64(ms);
}

// The instance is looked up on each call because cleanup() deletes it after every test. A stored
// pointer would dangle.
AnimationManager* manager()
{
    return AnimationManager::instance();
}

// Sets the time and runs one tick.
void tickAt(qint64 ms)
{
    // The time must be set before the tick, because the step works out its progress from the
    // clock. No event loop is involved, so each step happens exactly where a test asks for it.
    setNow(ms);
    manager()->onTimer();
}

// Overshoots: twice the distance at the end.
float easeDouble(float from, float delta, float t)
{
    // The target is reached at t = 0.5 and passed after that, which drives colour channels out of
    // their range.
    return from + 2.0f * delta * t;
}

// The callback holds the recorder's address, so a recorder must stay where it was made; lists of
// them hold pointers. The callback also reads value, which is still empty while the AnimatedValue
// is being built, so this works only because construction reports nothing.
struct IntRecorder {
    std::unique_ptr<AnimatedValue<int>> value;
    QList<int> seen;
    explicit IntRecorder(int initial = 0)
    {
        value = std::make_unique<AnimatedValue<int>>(
            crv::easeLinear, [this] { seen.append(value->value()); }, initial);
    }
};

}  // namespace

// Each test gets a new manager and a clock standing at 1000 ms. The first tick after a start only
// sets the time base, so most tests tick at 1000 and count elapsed time from there.
class TestAnimation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void easings_data();
    void easings();
    void durations_data();
    void durations();
    void startReportsAtOnce();
    void firstStepTakesItsOwnTime();
    void intStepsReportOnlyChanges();
    void loopRestartsFromTheStart();
    void startedDuringTickJoinsNextTick();
    void addAndRemoveWithinTick_data();
    void addAndRemoveWithinTick();
    void destroyedDuringTickIsNotStepped();
    void finish_data();
    void finish();
    void setValueJumps();
    void unsignedRisesAndFalls();
    void timerRunsWhileAnythingRuns();
    void shutdownForgetsValues();
    void destroyedAfterCleanUpMakesNoManager();
    void colorSteps();
    void colorOutOfRangeIsInvalid();
    void finishedColorReportsOnceMore();
};

void TestAnimation::init()
{
    // The clock is started at tick 0 and then moved on, so that it reads 1000 when a test begins.
    setNow(0);
    crv::appClock()->start(1000000, 1, &fakeTicks);
    setNow(1000);
}

void TestAnimation::cleanup()
{
    // The test's own values are already destroyed here. The manager goes before the real clock
    // returns, so it never sees time jump from the fake clock to the real one.
    AnimationManager::deleteInstance();
    crv::appClock()->start();
}

void TestAnimation::easings_data()
{
    // The number is an index into the function array in easings(), so both must keep the same
    // order.
    QTest::addColumn<int>("function");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("expected");
    QTest::newRow("linear 0") << 0 << 0.0f << 10.0f;
    QTest::newRow("linear half") << 0 << 0.5f << 15.0f;
    QTest::newRow("linear 1") << 0 << 1.0f << 20.0f;
    QTest::newRow("circ 0") << 1 << 0.0f << 10.0f;
    // sqrt(1 - 0.25) = 0.8660254
    QTest::newRow("circ half") << 1 << 0.5f << 18.660254f;
    QTest::newRow("circ 1") << 1 << 1.0f << 20.0f;
    QTest::newRow("cubic root 0") << 2 << 0.0f << 10.0f;
    // sqrt(1 - 0.125) = 0.9354143
    QTest::newRow("cubic root half") << 2 << 0.5f << 19.354143f;
    QTest::newRow("cubic root 1") << 2 << 1.0f << 20.0f;
}

void TestAnimation::easings()
{
    QFETCH(int, function);
    QFETCH(float, t);
    QFETCH(float, expected);
    const crv::EasingFunction functions[] = {crv::easeLinear, crv::easeOutCirc,
                                             crv::easeOutCubicRoot};
    // Start and distance are both 10 in every row, so circ at one half gives 10 + 10 * 0.866 =
    // 18.66. QCOMPARE allows floats a small relative difference.
    QCOMPARE(functions[function](10.0f, 10.0f, t), expected);
}

void TestAnimation::durations_data()
{
    QTest::addColumn<qint64>("given");
    QTest::addColumn<qint64>("used");
    // Durations below 10 ms are raised to 10, so progress never divides by zero or a negative
    // number.
    QTest::newRow("zero") << qint64(0) << qint64(10);
    QTest::newRow("negative") << qint64(-5) << qint64(10);
    QTest::newRow("ten") << qint64(10) << qint64(10);
    QTest::newRow("eleven") << qint64(11) << qint64(11);
}

void TestAnimation::durations()
{
    QFETCH(qint64, given);
    QFETCH(qint64, used);
    IntRecorder r;
    r.value->start(0, 100, given);
    QCOMPARE(r.value->duration(), used);
    tickAt(1000);
    // For a given -5 the ticks are at 1000, 1009 and 1010: unfinished one millisecond before the
    // end, finished exactly on it.
    tickAt(1000 + used - 1);
    QVERIFY(!r.value->isFinished());
    tickAt(1000 + used);
    QVERIFY(r.value->isFinished());
    QCOMPARE(r.value->value(), 100);
}

void TestAnimation::startReportsAtOnce()
{
    IntRecorder r(7);
    QVERIFY(r.value->isFinished());
    QVERIFY(!manager()->isRunning());
    r.value->start(3, 9, 100);
    // The report is the start value 3 and comes without a tick. The initial 7 was never reported.
    QCOMPARE(r.seen, QList<int>{3});
    QVERIFY(!r.value->isFinished());
    QVERIFY(manager()->isRegistered(r.value.get()));
    QVERIFY(manager()->isRunning());
}

void TestAnimation::firstStepTakesItsOwnTime()
{
    IntRecorder r;
    r.value->start(0, 100, 100);
    r.seen.clear();
    // Long after start: the first step starts the clock, nothing changes.
    tickAt(5000);
    QCOMPARE(r.value->progress(), 0.0f);
    QCOMPARE(r.value->value(), 0);
    QVERIFY(r.seen.isEmpty());
    // Progress is (5050 - 5000) / 100, giving 50. Counted from the start at 1000 the animation
    // would long be over.
    tickAt(5050);
    QCOMPARE(r.value->value(), 50);
    QCOMPARE(r.seen, QList<int>{50});
}

void TestAnimation::intStepsReportOnlyChanges()
{
    IntRecorder r;
    // Values are cut to whole numbers, not rounded, and a step that gives the same number stays
    // silent. That is why 2.97 reports nothing and 3 appears only at the end, where the target is
    // set exactly.
    r.value->start(0, 3, 100);
    tickAt(1000);
    tickAt(1020);  // 0.6 -> 0
    tickAt(1034);  // 1.02 -> 1
    tickAt(1050);  // 1.5 -> 1
    tickAt(1067);  // 2.01 -> 2
    tickAt(1099);  // 2.97 -> 2
    QVERIFY(!r.value->isFinished());
    tickAt(1100);  // the end
    QCOMPARE(r.seen, (QList<int>{0, 1, 2, 3}));
    QVERIFY(r.value->isFinished());
    QVERIFY(!manager()->isRegistered(r.value.get()));
}

void TestAnimation::loopRestartsFromTheStart()
{
    IntRecorder r;
    // One unit takes 600 / 4 = 150 ms. At 1599 the value is 3.99, cut to 3, and the end goes
    // straight back to 0, so a loop never reports its target.
    r.value->start(0, 4, 600, true);
    tickAt(1000);
    tickAt(1150);
    tickAt(1300);
    tickAt(1450);
    tickAt(1599);
    QCOMPARE(r.seen, (QList<int>{0, 1, 2, 3}));
    // The end: back to from, reported; the next tick starts a new cycle.
    tickAt(1600);
    QCOMPARE(r.seen, (QList<int>{0, 1, 2, 3, 0}));
    QCOMPARE(r.value->progress(), 0.0f);
    QVERIFY(!r.value->isFinished());
    tickAt(1700);
    QCOMPARE(r.value->value(), 0);
    tickAt(1850);
    QCOMPARE(r.seen, (QList<int>{0, 1, 2, 3, 0, 1}));
    QVERIFY(manager()->isRegistered(r.value.get()));
}

void TestAnimation::startedDuringTickJoinsNextTick()
{
    IntRecorder late;
    bool started = false;
    AnimatedValue<int> trigger(
        crv::easeLinear,
        [&] {
            // The callback also runs from trigger.start() with the value 0, so it waits for 5, and
            // the flag allows a single start.
            if (!started && trigger.value() == 5) {
                started = true;
                late.value->start(0, 100, 100);
            }
        },
        0);
    trigger.start(0, 10, 100);
    tickAt(1000);
    tickAt(1050);  // trigger reaches 5: the late value starts
    QVERIFY(started);
    // Not restarted inside the tick, not stepped yet.
    QVERIFY(late.seen.isEmpty());
    QVERIFY(!manager()->isRegistered(late.value.get()));
    tickAt(1060);  // joins, stepped with progress 0
    QVERIFY(manager()->isRegistered(late.value.get()));
    QVERIFY(late.seen.isEmpty());
    QCOMPARE(late.value->progress(), 0.0f);
    // The late value's time base is the tick at 1060 where it joined, so 50 ms later it stands at
    // 50.
    tickAt(1110);
    QCOMPARE(late.seen, QList<int>{50});
}

void TestAnimation::addAndRemoveWithinTick_data()
{
    // Requests made during a tick are held back, and for one value the last request wins.
    QTest::addColumn<bool>("addFirst");
    QTest::addColumn<bool>("animated");
    QTest::newRow("added then removed") << true << false;
    QTest::newRow("removed then added") << false << true;
}

void TestAnimation::addAndRemoveWithinTick()
{
    QFETCH(bool, addFirst);
    QFETCH(bool, animated);
    IntRecorder other;
    other.value->start(0, 100, 1000);
    // Starting has registered the value. This row removes it first, so that the add within the
    // tick is a real change and the remove after it has something to cancel.
    if (addFirst) {
        // Not registered before the tick.
        manager()->remove(other.value.get());
        QVERIFY(!manager()->isRegistered(other.value.get()));
    }
    bool done = false;
    AnimatedValue<int> trigger(
        crv::easeLinear,
        [&] {
            // trigger.start() reports 0 outside any tick, where add and remove would act at once.
            // Skipping that report moves both calls into the tick at 1050.
            if (done || trigger.value() == 0)
                return;
            done = true;
            if (addFirst) {
                manager()->add(other.value.get());
                manager()->remove(other.value.get());
            } else {
                manager()->remove(other.value.get());
                manager()->add(other.value.get());
            }
        },
        0);
    trigger.start(0, 10, 100);
    tickAt(1000);
    tickAt(1050);
    QVERIFY(done);
    // The held-back requests have taken effect by the end of this tick, so registration is checked
    // only now.
    tickAt(1060);
    QCOMPARE(manager()->isRegistered(other.value.get()), animated);
    // Earlier reports are dropped, so only a step at 1500 can fill the list.
    other.seen.clear();
    tickAt(1500);
    QCOMPARE(!other.seen.isEmpty(), animated);
}

void TestAnimation::destroyedDuringTickIsNotStepped()
{
    // Whichever is stepped first, the victim is never stepped after its
    // destruction (the address sanitizer would see it).
    for (int round = 0; round < 8; ++round) {
        auto victims = std::make_unique<std::vector<std::unique_ptr<IntRecorder>>>();
        for (int i = 0; i < 6; ++i) {
            victims->push_back(std::make_unique<IntRecorder>());
            victims->back()->value->start(0, 1000, 100);
        }
        AnimatedValue<int> killer(
            crv::easeLinear,
            [&] {
                // The value is 0 at the start and at the first tick, so the victims are destroyed
                // in the middle of the second tick, while all of them are registered and running.
                // Later calls clear an empty vector, which does nothing.
                if (killer.value() > 0)
                    victims->clear();
            },
            0);
        killer.start(0, 1000, 100);
        // Each round lies 1000 ms after the last, which keeps the time rising: round 0 ends at
        // 1200 and round 1 begins at 2000.
        tickAt(1000 + round * 1000);
        tickAt(1050 + round * 1000);
        QVERIFY(victims->empty());
        // Two more ticks follow the destruction, so a pointer left behind in the manager would be
        // used here.
        tickAt(1060 + round * 1000);
        tickAt(1200 + round * 1000);
        QVERIFY(killer.isFinished());
    }
}

void TestAnimation::finish_data()
{
    QTest::addColumn<qint64>("tickAfter");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("reported");
    // finish() marks the value as finished at once but leaves the number alone, and the next tick
    // settles it. After 40 of 100 ms it stays at 20 without a report; after 150 ms it goes to the
    // target and reports 100.
    QTest::newRow("duration not elapsed") << qint64(40) << 20 << false;
    QTest::newRow("duration elapsed") << qint64(150) << 100 << true;
}

void TestAnimation::finish()
{
    QFETCH(qint64, tickAfter);
    QFETCH(int, value);
    QFETCH(bool, reported);
    IntRecorder r;
    r.value->start(0, 100, 100);
    tickAt(1000);
    tickAt(1020);
    QCOMPARE(r.value->value(), 20);
    r.seen.clear();
    r.value->finish();
    QVERIFY(r.value->isFinished());
    tickAt(1000 + tickAfter);
    QCOMPARE(r.value->value(), value);
    QCOMPARE(!r.seen.isEmpty(), reported);
    QVERIFY(!manager()->isRegistered(r.value.get()));
}

void TestAnimation::setValueJumps()
{
    IntRecorder r;
    // The animation loops, so the test can see that setValue() ends the looping as well.
    r.value->start(0, 100, 100, true);
    r.seen.clear();
    r.value->setValue(42);
    QCOMPARE(r.seen, QList<int>{42});
    QVERIFY(r.value->isFinished());
    QVERIFY(!r.value->isLooping());
    // This tick must drop the value from the manager without writing an animated number over the
    // 42.
    tickAt(1000);
    QCOMPARE(r.value->value(), 42);
    QVERIFY(!manager()->isRegistered(r.value.get()));
}

void TestAnimation::unsignedRisesAndFalls()
{
    QList<unsigned short> seen;
    AnimatedValue<unsigned short> value(crv::easeLinear, [&] { seen.append(value.value()); });
    value.start(100, 200, 100);
    tickAt(1000);
    tickAt(1050);
    QCOMPARE(value.value(), (unsigned short)150);
    // The distance is now -100, which an unsigned short would wrap to 65436, so it has to be held
    // in a signed or wider type. A quarter of the way down is 200 - 25 = 175.
    value.start(200, 100, 100);
    tickAt(2000);
    tickAt(2025);
    QCOMPARE(value.value(), (unsigned short)175);
    tickAt(2100);
    QCOMPARE(value.value(), (unsigned short)100);
}

void TestAnimation::timerRunsWhileAnythingRuns()
{
    IntRecorder a;
    IntRecorder b;
    a.value->start(0, 10, 50);
    b.value->start(0, 10, 100);
    QVERIFY(manager()->isRunning());
    tickAt(1000);
    // The shorter value ends here while the other is halfway, so the timer has to go on.
    tickAt(1050);
    QVERIFY(a.value->isFinished());
    QVERIFY(manager()->isRunning());
    tickAt(1100);
    QVERIFY(b.value->isFinished());
    QVERIFY(!manager()->isRunning());
    // With the timer stopped, starting a finished value again must also start the timer.
    a.value->start(0, 10, 50);
    QVERIFY(manager()->isRunning());
}

void TestAnimation::shutdownForgetsValues()
{
    IntRecorder r;
    r.value->start(0, 100, 100);
    tickAt(1000);
    tickAt(1030);
    manager()->shutdown();
    QVERIFY(!manager()->isRunning());
    QVERIFY(!manager()->isRegistered(r.value.get()));
    r.seen.clear();
    // A tick after the shutdown steps nothing, so the value keeps the 30 it had at 1030 and still
    // counts as unfinished.
    tickAt(1060);
    QVERIFY(r.seen.isEmpty());
    QCOMPARE(r.value->value(), 30);
    QVERIFY(!r.value->isFinished());
    // A forgotten value can be started again. It goes on from 30 with the remaining 70 ms, which
    // keeps the old speed.
    r.value->start(r.value->value(), 100, 70);
    QVERIFY(manager()->isRunning());
    QCOMPARE(r.seen, QList<int>{30});
}

void TestAnimation::destroyedAfterCleanUpMakesNoManager()
{
    auto value = std::make_unique<AnimatedValue<int>>(
        crv::easeLinear, [] {}, 0);
    value->start(0, 10, 100);
    // The manager goes while the value is still running. The value's destructor must then not ask
    // for the instance, since that would create a new one which nobody shuts down.
    AnimationManager::deleteInstance();
    value.reset();
    QVERIFY(!AnimationManager::exists());
}

void TestAnimation::colorSteps()
{
    QList<QColor> seen;
    AnimatedColor color([&] { seen.append(color.color()); });
    color.start(crv::gui::Color(0, 0, 0, 255), crv::gui::Color(200, 100, 51, 255), 100);
    QCOMPARE(seen, QList<QColor>{QColor(0, 0, 0, 255)});
    tickAt(1000);
    QCOMPARE(seen.size(), 1);
    tickAt(1050);
    // Channels are cut like whole numbers: half of 51 is 25.5, which gives 25.
    QCOMPARE(color.color(), QColor(100, 50, 25, 255));
    // A second tick at the same time changes no channel, so it adds no report to the two before.
    tickAt(1050);
    QCOMPARE(seen.size(), 2);
    tickAt(1100);
    QVERIFY(color.isFinished());
    QCOMPARE(seen.last(), QColor(200, 100, 51, 255));
    QVERIFY(!manager()->isRunning());

    color.setColor(crv::gui::Color(1, 2, 3, 4));
    QCOMPARE(seen.last(), QColor(1, 2, 3, 4));
    QVERIFY(color.isFinished());
}

void TestAnimation::colorOutOfRangeIsInvalid()
{
    AnimatedColor color(easeDouble, [] {});
    color.start(crv::gui::Color(100, 0, 0, 255), crv::gui::Color(200, 0, 0, 255), 100);
    tickAt(1000);
    tickAt(1040);  // 100 + 2 * 100 * 0.4 = 180
    QCOMPARE(color.color(), QColor(180, 0, 0, 255));
    tickAt(1090);  // 280
    // Channels are kept as signed 16-bit numbers and are not clamped, so 100 + 2 * 100 * 0.9 stays
    // 280. A QColor can't hold that and comes out invalid.
    QCOMPARE(color.channels()[0], qint16(280));
    QVERIFY(!color.color().isValid());
}

void TestAnimation::finishedColorReportsOnceMore()
{
    int calls = 0;
    AnimatedColor color([&] { ++calls; });
    color.start(crv::gui::Color(0, 0, 0, 0), crv::gui::Color(100, 100, 100, 100), 100);
    tickAt(1000);
    tickAt(1030);
    calls = 0;
    // Unlike a finished int, which stays silent when its duration hasn't elapsed, a finished
    // colour reports once on the next tick, even though it stays at 30% of the way.
    color.finish();
    tickAt(1040);
    QCOMPARE(calls, 1);
    QCOMPARE(color.color(), QColor(30, 30, 30, 30));
    QVERIFY(!manager()->isRegistered(&color));
}

QTEST_GUILESS_MAIN(TestAnimation)
#include "tst_animation.moc"
