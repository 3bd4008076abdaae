// The animation clock's edge cases driven by the shared fake clock.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/color.h"

#include <QProcess>

#include <memory>

using crv::AnimatedColor;
using crv::AnimatedValue;
using crv::AnimationManager;

namespace {

const char kEmptyCallbackChild[] = "--empty-callback-child";

// Runs a value whose callback was never given: must end the program.
int runEmptyCallbackChild()
{
    AnimatedValue<int> value(crv::easeLinear, {});
    value.setValue(1);
    return 0;
}

}  // namespace

class TestAnimationClock : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AnimationManager::instance()->shutdown(); }

    void durations_data()
    {
        QTest::addColumn<qint64>("given");
        QTest::addColumn<qint64>("used");
        QTest::newRow("0") << qint64(0) << qint64(10);
        QTest::newRow("-5") << qint64(-5) << qint64(10);
        QTest::newRow("10") << qint64(10) << qint64(10);
        QTest::newRow("11") << qint64(11) << qint64(11);
    }

    void durations()
    {
        QFETCH(qint64, given);
        QFETCH(qint64, used);
        guitest::FakeAnimationClock clock;
        AnimatedValue<float> value(crv::easeLinear, [] {});
        value.start(0.0f, 1.0f, given);
        QCOMPARE(value.duration(), used);
        clock.advance(10);
        // Ends exactly after its duration from the first step.
        QCOMPARE(value.isFinished(), used == 10);
        clock.advance(10);
        QVERIFY(value.isFinished());
        QCOMPARE(value.value(), 1.0f);
    }

    void firstStepTakesItsOwnTime()
    {
        guitest::FakeAnimationClock clock;
        clock.advance(50);
        int calls = 0;
        AnimatedValue<int> value(crv::easeLinear, [&] { ++calls; });
        value.start(0, 100, 100);
        calls = 0;
        // Started at 1,050 ms; the next tick comes 20 ms later and takes
        // that as its start (progress 0, no callback).
        clock.skip(20);
        clock.advance(0);
        QCOMPARE(calls, 0);
        QCOMPARE(value.value(), 0);
        clock.advance(40);
        QCOMPARE(value.value(), 40);
    }

    void intReportsOnlyChangedValues()
    {
        guitest::FakeAnimationClock clock;
        QList<int> seen;
        AnimatedValue<int> value(crv::easeLinear, [&] { seen.append(value.value()); });
        value.start(0, 3, 100);
        QCOMPARE(seen, QList<int>{0});  // the restart on registration
        seen.clear();
        clock.advance(100);
        // 0.0 .. 3.0 truncated: 1 at 40 ms, 2 at 70 ms, then the end.
        QCOMPARE(seen, QList<int>({1, 2, 3}));
        QVERIFY(value.isFinished());
    }

    void loopReportsFromAndRestarts()
    {
        guitest::FakeAnimationClock clock;
        QList<int> seen;
        AnimatedValue<int> value(crv::easeLinear, [&] { seen.append(value.value()); });
        value.start(10, 20, 20, true);
        seen.clear();
        clock.advance(20);
        // 10 at 0 ms (no change), 15 at 10 ms, the end at 20 ms reports from.
        QCOMPARE(seen, QList<int>({15, 10}));
        QVERIFY(!value.isFinished());
        clock.advance(20);
        // The new cycle took its start at the next tick.
        QCOMPARE(seen, QList<int>({15, 10, 15, 10}));
        value.finish();
        clock.advance(10);
        QVERIFY(!AnimationManager::instance()->isRegistered(&value));
    }

    void colorChannelOutOfRangeIsInvalid()
    {
        guitest::FakeAnimationClock clock;
        AnimatedColor color(crv::easeLinear, [] {});
        color.start(crv::gui::Color(0, 0, 0, 255), crv::gui::Color(200, 0, 0, 255), 100);
        clock.advance(50);
        QCOMPARE(color.color(), QColor(100, 0, 0, 255));
        // An overshooting easing leaves 0..255 on the way.
        AnimatedColor overshoot(
            [](float from, float delta, float t) { return from + 2.0f * delta * t; }, [] {});
        overshoot.start(crv::gui::Color(0, 0, 0, 255), crv::gui::Color(200, 0, 0, 255), 100);
        clock.advance(80);
        QVERIFY(overshoot.channels()[0] > 255);
        QVERIFY(!overshoot.color().isValid());
    }

    void destroyedInsideAnotherCallbackIsNotStepped()
    {
        guitest::FakeAnimationClock clock;
        auto victim = std::make_unique<AnimatedValue<int>>(crv::easeLinear, [] {});
        int victimSteps = 0;
        auto* raw = victim.get();
        raw->setCallback([&] { ++victimSteps; });
        AnimatedValue<int> killer(crv::easeLinear, [&] {
            if (killer.value() > 0)
                victim.reset();
        });
        killer.start(0, 100, 100);
        victim->start(0, 100, 100);
        victimSteps = 0;
        clock.advance(30);
        QVERIFY(!victim);
        QVERIFY(!AnimationManager::instance()->isRegistered(raw));
        // Stepped at most before it died (ASan reports a use after free).
        QVERIFY(victimSteps <= 1);
    }

    void emptyCallbackFailsItsAssertion()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No core file for an expected abort.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_abort=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kEmptyCallbackChild)});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(30000));
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 err.constData());
        QVERIFY2(err.contains("Assertion \"0\" failed in operator()"), err.constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], kEmptyCallbackChild) == 0)
        return runEmptyCallbackChild();
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestAnimationClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_animationclock.moc"
