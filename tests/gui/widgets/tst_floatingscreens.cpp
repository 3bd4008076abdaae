// The floating window on the test command's X server with its two screens:
// it follows the main window to the second screen, centres there, goes full
// screen on it, and centres on its own screen while the main window is
// minimised.

#include "tests/gui/support/guitest.h"
#include "tests/gui/widgets/testscreens.h"

#include "gui/theme/style.h"
#include "gui/widgets/floatingwindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <memory>

using crv::gui::RVFloatingWindow;

using testscreens::screenAt;

namespace {

// The smallest concrete window these tests can show: flags 0, no layout, a flat fill, and a
// counter raised by the full-screen hook, so that a missing or doubled notification shows up as a
// wrong number.
class TestWindow : public RVFloatingWindow {
public:
    TestWindow() : RVFloatingWindow(0, Qt::Window) {}

    int fullScreenChanges = 0;

    void layoutContent(const QRect&) override {}
    void paintContent(QPainter& painter, const QRect& rect) override
    {
        painter.fillRect(rect, QColor(200, 220, 240));
    }
    void fullScreenChanged() override { ++fullScreenChanges; }
};

QPoint centreOf(const QRect& r)
{
    // QRect::right() is left + width - 1, and the division drops the half: (40, 30, 560, 420)
    // gives ((40 + 599) / 2, (30 + 449) / 2) = (319, 239).
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

QRect around(const QPoint& centre, const QSize& size)
{
    // A width of 400 around x = 319 starts at 319 - 200 = 119. The tests compare whole rectangles,
    // so this rounding has to agree with the window's own to the pixel.
    return QRect(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                 size.height());
}

}  // namespace

class TestFloatingScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty string means the screens are as expected. Otherwise the text becomes the
        // failure message, and Qt Test runs none of the test functions after a failed
        // initTestCase().
        const QString screens = testscreens::mismatch();
        QVERIFY2(screens.isEmpty(), qPrintable(screens));
    }
    void cleanup()
    {
        // The facade is cleared before main_ is reset, because mainWindow points at the QWindow
        // that is destroyed together with the widget.
        guitest::facade()->mainWindow = nullptr;
        guitest::facade()->screenOverride = nullptr;
        guitest::facade()->minimized = false;
        main_.reset();
    }

    void followsMainWindowToSecondScreen_data();
    void followsMainWindowToSecondScreen();
    void minimisedMainCentresOnOwnScreen();
    void fullScreenOnSecondScreen();

private:
    // A main window on screen `index`, set on the facade.
    bool showMain(int index, const QRect& geometry)
    {
        main_ = std::make_unique<QWidget>();
        main_->setWindowTitle(QStringLiteral("main"));
        // Set before the first show, so that the native window is created on the wanted screen.
        main_->setScreen(screenAt(index));
        main_->setGeometry(geometry);
        if (!guitest::showAndExpose(main_.get()))
            return false;
        // windowHandle() is null until the native window exists, so the facade can be filled in
        // only after the show.
        guitest::facade()->mainWindow = main_->windowHandle();
        guitest::facade()->screenOverride = main_->windowHandle()->screen();
        return main_->windowHandle()->screen() == screenAt(index);
    }

    std::unique_ptr<QWidget> main_;
};

void TestFloatingScreens::followsMainWindowToSecondScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRect>("main");
    QTest::newRow("first screen") << 0 << QRect(300, 200, 900, 600);
    QTest::newRow("second screen") << 1 << QRect(40, 30, 560, 420);
}

void TestFloatingScreens::followsMainWindowToSecondScreen()
{
    QFETCH(int, screen);
    QFETCH(QRect, main);
    QVERIFY(showMain(screen, main));
    TestWindow window;
    window.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->screen(), screenAt(screen));
    // Built from the geometry the main window really has, which may differ from the one the row
    // asked for.
    const QRect expected = around(centreOf(main_->windowHandle()->geometry()), window.normalSize());
    QCOMPARE(window.requestedGeometry(), expected);
    // The request is known at once, but the real geometry is reported by the X server later, hence
    // the retrying comparison.
    QTRY_COMPARE(window.windowHandle()->geometry(), expected);
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    guitest::saveScreenshot(&window, QStringLiteral("floating-screen-%1").arg(screen));

    // Shown again after the main window moved to the other screen.
    const int other = 1 - screen;
    window.hide();
    // This replaces the main window with a new one on the other screen and points the facade at
    // it; the floating window has to pick up both on its next show.
    QVERIFY(showMain(other, QRect(20, 10, 600, 440)));
    window.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->screen(), screenAt(other));
    QCOMPARE(window.requestedGeometry(),
             around(centreOf(main_->windowHandle()->geometry()), window.normalSize()));
    QTRY_COMPARE(window.windowHandle()->geometry(), window.requestedGeometry());
}

void TestFloatingScreens::minimisedMainCentresOnOwnScreen()
{
    QVERIFY(showMain(1, QRect(40, 30, 560, 420)));
    // Only the facade's answer changes here. The real main window stays shown on the second
    // screen, so a window that still followed it would fail the primary screen check below.
    guitest::facade()->minimized = true;

    // A new window is on the primary screen.
    TestWindow fresh;
    fresh.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCOMPARE(fresh.windowHandle()->screen(), QGuiApplication::primaryScreen());
    QCOMPARE(fresh.requestedGeometry(),
             around(centreOf(QGuiApplication::primaryScreen()->geometry()), fresh.normalSize()));

    // One shown on the second screen before stays there, at its centre.
    guitest::facade()->minimized = false;
    // The flag is off for this first show, so the window follows the main window to the second
    // screen; the later show with the flag on then has a screen to stay on.
    TestWindow shown;
    shown.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QCOMPARE(shown.windowHandle()->screen(), screenAt(1));
    shown.hide();
    guitest::facade()->minimized = true;
    shown.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QCOMPARE(shown.windowHandle()->screen(), screenAt(1));
    // The centre of a 640 by 480 screen at (0, 0): (0 + 639) / 2 = 319 and (0 + 479) / 2 = 239.
    const QRect expected = around(QPoint(319, 239), shown.normalSize());
    QCOMPARE(shown.requestedGeometry(), expected);
    QTRY_COMPARE(shown.windowHandle()->geometry(), expected);
}

void TestFloatingScreens::fullScreenOnSecondScreen()
{
    QVERIFY(showMain(1, QRect(40, 30, 560, 420)));
    TestWindow window;
    window.showWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.fullScreenChanges, 1);
    QCOMPARE(window.windowHandle()->screen(), screenAt(1));
    QTRY_COMPARE(window.windowHandle()->geometry(), screenAt(1)->geometry());
    guitest::saveScreenshot(&window, QStringLiteral("floating-full-screen-second"));

    window.showWindow(false);
    // Leaving full screen counts as a second change, and it is compared without waiting, so the
    // hook must have run before showWindow() returns.
    QCOMPARE(window.fullScreenChanges, 2);
    QCOMPARE(window.windowHandle()->screen(), screenAt(1));
    const QRect expected = around(centreOf(main_->windowHandle()->geometry()), window.normalSize());
    QCOMPARE(window.requestedGeometry(), expected);
    QTRY_COMPARE(window.windowHandle()->geometry(), expected);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
BRIVOLA_GUI_TEST_MAIN(TestFloatingScreens)
#include "tst_floatingscreens.moc"
