// The shared interface test fixture: style, facade, fake clock, screenshots.

#include "tests/gui/support/guitest.h"

#include "app/core/clock.h"
#include "app/core/guiscale.h"
#include "config/globalconfig.h"
#include "gui/core/animation.h"
#include "gui/theme/style.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

// Checks the shared fixture through its visible effects. A widget with two known fills is shown,
// sampled and saved, animated values run on a fake clock, and calls made through the UiFacade
// singleton are read back from the recording facade's log. That facade is shared between tests, so
// the tests that compare its log clear it first. Fake clocks live in a scope, and the application
// clock goes on from where they end.
class FilledWidget : public QWidget {
public:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The order matters: the second fill overpaints the top-left 10 by 10 corner, so (2, 2) is
        // red while (39, 29) keeps the first colour.
        p.fillRect(rect(), QColor(10, 200, 30));
        p.fillRect(QRect(0, 0, 10, 10), QColor(250, 0, 0));
    }
};

}  // namespace

class TestGuiHarness : public QObject {
    Q_OBJECT

private slots:
    void styleFollowsScaleIndex()
    {
        const int index = guitest::guiScaleIndex();
        const QByteArray env = qgetenv("BRIVOLA_TEST_GUI_SCALE");
        // An unset variable, or a value other than "4", must give index 1.
        QCOMPARE(index, env == "4" ? 4 : 1);
        QCOMPARE(int(crv::config::guiScaleIndex()), index);
        QCOMPARE(crv::gui::style.scale, float(crv::guiScaleFactor(quint8(index))));
        QCOMPARE(crv::gui::style.px10, crv::gui::style.scale > 1.5f ? 20 : 10);
        // Loaded: fonts and colours are there.
        QVERIFY(!crv::gui::style.fontRegular13.isNull());
        QVERIFY(!crv::gui::style.accent.isNull());
    }

    void screenshotLandsInArtifacts()
    {
        FilledWidget widget;
        widget.resize(40, 30);
        QVERIFY(guitest::showAndExpose(&widget));
        const QString path = guitest::saveScreenshot(&widget, QStringLiteral("filled"));
        QVERIFY(!path.isEmpty());
        const QFileInfo info(path);
        QVERIFY(info.exists());
        QVERIFY(info.size() > 0);
        QCOMPARE(info.absolutePath(), QFileInfo(guitest::artifactsDir()).absoluteFilePath());
        QVERIFY(info.absolutePath().contains(QStringLiteral("tst_guiharness")));
        const QImage saved(path);
        // Dividing by the image's pixel ratio compares logical sizes: 80x60 at ratio 2 would pass
        // as 40x30.
        QCOMPARE(saved.size() / saved.devicePixelRatio(), QSize(40, 30));
    }

    void pixelSamples()
    {
        FilledWidget widget;
        widget.resize(40, 30);
        QVERIFY(guitest::showAndExpose(&widget));
        QCOMPARE(guitest::pixelAt(&widget, QPoint(2, 2)), QColor(250, 0, 0));
        QCOMPARE(guitest::pixelAt(&widget, QPoint(39, 29)), QColor(10, 200, 30));
        // Columns run from 0 to 39 in a 40-pixel widget, so x = 40 is the first one outside and
        // must give an invalid colour.
        QVERIFY(!guitest::pixelAt(&widget, QPoint(40, 5)).isValid());
    }

    void fakeClockRunsFadeToItsEnd()
    {
        guitest::FakeAnimationClock clock;
        QElapsedTimer real;
        real.start();
        QList<float> seen;
        crv::AnimatedValue<float> fade(crv::easeLinear, [&] { seen.append(fade.value()); });
        fade.start(0.0f, 1.0f, 100);
        const qint64 before = crv::appClock()->elapsedMs();
        // With linear easing, 90 of 100 ms gives 0.9 and the fade is still running; the next 10 ms
        // reach the end exactly.
        clock.advance(90);
        QVERIFY(!fade.isFinished());
        QCOMPARE(fade.value(), 0.9f);
        clock.advance(10);
        QVERIFY(fade.isFinished());
        QCOMPARE(fade.value(), 1.0f);
        QCOMPARE(seen.last(), 1.0f);
        QCOMPARE(crv::appClock()->elapsedMs() - before, qint64(100));
        // The manager must have let go of a finished animation; this one is a local that is about
        // to be destroyed.
        QVERIFY(!crv::AnimationManager::instance()->isRegistered(&fade));
    }

    void fakeClockTicksEveryTenMs()
    {
        guitest::FakeAnimationClock clock;
        QList<int> seen;
        crv::AnimatedValue<int> value(crv::easeLinear, [&] { seen.append(value.value()); });
        value.start(0, 100, 100);
        // Drops whatever start() reported, so the list holds just the values from the ticks.
        seen.clear();
        clock.advance(5);
        clock.advance(5);
        // The value runs from 0 to 100 in 100 ms, so it equals the elapsed milliseconds and the
        // list reads as tick times. The tick at +0 adds no entry.
        clock.advance(25);
        // Each advance ticks at its own start, then every 10 ms: +0, +5,
        // +10, +20, +30; the last 5 ms wait for the next call.
        QCOMPARE(seen, QList<int>({5, 10, 20, 30}));
        // The clock counts from 1000 and includes the 5 ms that have not ticked yet: 1000 + 5 + 5
        // + 25.
        QCOMPARE(clock.now(), qint64(1035));
    }

    // The time never goes back: a fake clock starts after the time so far,
    // and real time goes on from the fake one's end.
    void timeGoesOnAcrossFakeClocks()
    {
        const qint64 start = crv::appClock()->elapsedMs();
        qint64 fake = 0;
        {
            guitest::FakeAnimationClock clock;
            QVERIFY(crv::appClock()->elapsedMs() >= start + 1000);
            const qint64 before = crv::appClock()->elapsedMs();
            // The jump is far longer than the test itself takes, so falling back to plain real
            // time would show as time going backwards below.
            clock.advance(1000000);
            fake = crv::appClock()->elapsedMs();
            QCOMPARE(fake - before, qint64(1000000));
        }
        QVERIFY(crv::appClock()->elapsedMs() >= fake);
        // A frozen clock would pass the check above; this one waits until the time really moves,
        // and the next rules out a large jump.
        QTRY_VERIFY(crv::appClock()->elapsedMs() > fake);
        QVERIFY(crv::appClock()->elapsedMs() < fake + 60000);
        {
            guitest::FakeAnimationClock again;
            QVERIFY(crv::appClock()->elapsedMs() >= fake + 1000);
            // now() starts at 1000 for this clock too, while the application clock keeps its
            // running total.
            QCOMPARE(again.now(), qint64(1000));
        }
    }

    void facadeRecordsScreen()
    {
        guitest::RecordingFacade* facade = guitest::facade();
        QVERIFY(facade);
        QCOMPARE(crv::UiFacade::instance(), facade);
        facade->clear();
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(crv::UiFacade::instance()->screen(), QGuiApplication::primaryScreen());
        QCOMPARE(facade->calls, QStringList{QStringLiteral("screen")});
    }

    void facadeAnswersAsDismissed()
    {
        guitest::RecordingFacade* facade = guitest::facade();
        facade->clear();
        QWindow window;
        QVERIFY(!crv::UiFacade::instance()->mainWindowHandle());
        facade->mainWindow = &window;
        QCOMPARE(crv::UiFacade::instance()->mainWindowHandle(), &window);
        // The window is a local, so the shared facade must not keep its address after this test.
        facade->mainWindow = nullptr;
        crv::UiFacade::instance()->showInfo(QStringLiteral("hello"), QStringLiteral("dlg_x"));
        // The log entry expected below holds the flag but not the string passed with it.
        crv::UiFacade::instance()->confirmDeleteAccount(true, QStringLiteral("secret"));
        QCOMPARE(facade->calls, QStringList({QStringLiteral("mainWindowHandle"),
                                             QStringLiteral("mainWindowHandle"),
                                             QStringLiteral("showInfo hello dlg_x"),
                                             QStringLiteral("confirmDeleteAccount true")}));
        // The QPointer turns null when the widget is deleted, which shows that the facade disposes
        // of a dialog it is handed.
        QPointer<QWidget> dialog = new QWidget;
        crv::UiFacade::instance()->showDialog(dialog, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 1000);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestGuiHarness)

#include "tst_guiharness.moc"
