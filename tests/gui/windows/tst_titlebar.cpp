// The title strip shown on a plain main window (the platform draws its own title, so the program's
// window keeps the strip hidden); the about dialog is asked of the recording facade.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/windows/titlebar.h"

#include <QMainWindow>
#include <QMouseEvent>

using crv::gui::TitleBar;
namespace icons = crv::gui::icons;

namespace {

// Places a title strip on an ordinary main window and checks its layout, its icons, its clicks and
// its spinning logo. Each test builds its own Host, sends mouse events or window states to the
// bar, and reads the result from the bar's getters or from the calls the facade recorded. Icons
// are told apart by the cache key of their pixmaps, taken from the style on one side and from the
// button on the other. The facade and the animation manager are shared by all tests, so the first
// is cleared before each test and the second shut down after it.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Copies of a pixmap share its cache key, so equal keys mean that the button shows this very icon
// and no pixels need comparing. A slot without an icon gives 0.
qint64 iconKey(unsigned slot)
{
    const crv::gui::RVPixmap* icon = st().pixmap(slot);
    return icon ? icon->pixmap().cacheKey() : 0;
}

qint64 shownKey(const crv::gui::IconButton* button)
{
    return button->currentPixmap().pixmap().cacheKey();
}

// Counts the mouse moves that reach the watched widget.
class MoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        // False lets the event go on to the window; the filter only counts.
        return false;
    }
};

// The window is declared before the bar, so it is fully constructed when its address goes to the
// TitleBar. The bar is in no layout and gets its geometry by hand, as wide as the window.
struct Host {
    Host() : bar(new TitleBar(&window))
    {
        window.resize(1000, 700);
        bar->setGeometry(0, 0, window.width(), st().titleBar.height);
    }

    QPoint logoCentre() const { return bar->logoRect().center(); }

    QMainWindow window;
    TitleBar* bar;
};

}  // namespace

class TestTitleBar : public QObject {
    Q_OBJECT

private slots:
    void init() { guitest::facade()->clear(); }
    // Stops animations a test left running, such as the logo's spin, before the next test begins.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void layout()
    {
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        TitleBar* bar = host.bar;
        const crv::gui::RVPixmap* logo = st().pixmap(icons::kLogoTitlebar);
        QVERIFY(logo && !logo->isNull());
        // The logo is centred vertically in whole pixels: with a bar of 40 and a logo of 25 the
        // top would be at 7.
        QCOMPARE(bar->logoRect(), QRect(st().px8, (bar->height() - logo->height()) / 2,
                                        logo->width(), logo->height()));
        QCOMPARE(bar->layoutButton()->pos(),
                 QPoint(bar->width() - st().titleBar.buttonSize - st().px6,
                        (bar->height() - bar->layoutButton()->height()) / 2));
        QVERIFY(bar->layoutButton()->isVisible());
        // isHidden is true only for a widget that is itself hidden, while a false isVisible could
        // also come from a parent not being shown.
        QVERIFY(bar->minimizeButton()->isHidden());
        QVERIFY(bar->maximizeButton()->isHidden());
        QVERIFY(bar->closeButton()->isHidden());

        QVERIFY(!bar->isFreeArea(host.logoCentre()));
        QVERIFY(!bar->isFreeArea(bar->layoutButton()->geometry().center()));
        QVERIFY(bar->isFreeArea(QPoint(bar->width() / 2, bar->height() / 2)));

        // Taken halfway along the bar near its top, away from the logo and the button, so that
        // only the background is sampled.
        QCOMPARE(guitest::pixelAt(bar, QPoint(bar->width() / 2, 2)), st().accent->color);
        guitest::saveScreenshot(bar, QStringLiteral("titlebar"));
    }

    void logoClick_data()
    {
        QTest::addColumn<bool>("pressOnLogo");
        QTest::addColumn<bool>("releaseOnLogo");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("press and release on the logo")
            << true << true << int(Qt::LeftButton) << true;
        // The bar does not ask which button was used, so a right click opens the dialog as well.
        QTest::newRow("right button on the logo") << true << true << int(Qt::RightButton) << true;
        QTest::newRow("release outside") << true << false << int(Qt::LeftButton) << false;
        QTest::newRow("press outside") << false << true << int(Qt::LeftButton) << false;
    }

    void logoClick()
    {
        QFETCH(bool, pressOnLogo);
        QFETCH(bool, releaseOnLogo);
        QFETCH(int, button);
        QFETCH(bool, opens);
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        const QPoint outside(host.bar->width() / 2, host.bar->height() / 2);
        const auto mouseButton = Qt::MouseButton(button);
        QTest::mousePress(host.bar, mouseButton, {}, pressOnLogo ? host.logoCentre() : outside);
        QTest::mouseRelease(host.bar, mouseButton, {}, releaseOnLogo ? host.logoCentre() : outside);
        const QStringList expected =
            opens ? QStringList{QStringLiteral("showAboutDialog false")} : QStringList();
        QCOMPARE(guitest::facade()->calls, expected);

        // The flag goes with every release.
        guitest::facade()->clear();
        // Matters most in the "release outside" row: the press on the logo set the flag and
        // nothing opened, so this release without a press would open the dialog if the flag had
        // survived.
        QTest::mouseRelease(host.bar, mouseButton, {}, host.logoCentre());
        QVERIFY(guitest::facade()->calls.isEmpty());
    }

    void maximisedHidesLayoutButton_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("layoutShown");
        QTest::addColumn<unsigned>("maximizeIcon");
        QTest::newRow("normal") << int(Qt::WindowNoState) << true << icons::kFullScreen;
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << false << icons::kDoubleWindow;
        // The state is a set of flags, so the maximised bit has to count even when other bits are
        // set with it.
        QTest::newRow("maximised and active")
            << int(Qt::WindowMaximized | Qt::WindowActive) << false << icons::kDoubleWindow;
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << true << icons::kFullScreen;
    }

    void maximisedHidesLayoutButton()
    {
        QFETCH(int, state);
        QFETCH(bool, layoutShown);
        QFETCH(unsigned, maximizeIcon);
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        // Starting from maximised makes the normal and minimised rows prove that the button and
        // the icon change back, not just that they have their first values.
        host.bar->onWindowStateChanged(Qt::WindowMaximized);
        host.bar->onWindowStateChanged(Qt::WindowStates(state));
        QCOMPARE(host.bar->layoutButton()->isVisible(), layoutShown);
        QCOMPARE(shownKey(host.bar->maximizeButton()), iconKey(maximizeIcon));
    }

    void maximiseButtonToggles()
    {
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        host.bar->onMaximized();
        // The window system may apply the new state later, so it is awaited. The same slot called
        // again has to restore the window.
        QTRY_VERIFY_WITH_TIMEOUT(host.window.isMaximized(), 5000);
        host.bar->onMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(!host.window.isMaximized(), 5000);
    }

    void layoutModeIcon_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<unsigned>("icon");
        QTest::newRow("normal") << 0 << icons::kCompactMode;
        QTest::newRow("compact") << 1 << icons::kCompactMode2;
        // A mode other than 1 falls back to the normal icon.
        QTest::newRow("other") << 2 << icons::kCompactMode;
    }

    void layoutModeIcon()
    {
        QFETCH(int, mode);
        QFETCH(unsigned, icon);
        Host host;
        // Compact mode first, so that the other two rows have to replace its icon.
        host.bar->setLayoutMode(1);
        host.bar->setLayoutMode(mode);
        QCOMPARE(shownKey(host.bar->layoutButton()), iconKey(icon));
    }

    void logoSpinsWhileHovered()
    {
        // Time moves only through advance, so the angle at a given moment is exact and doesn't
        // depend on the machine's speed.
        guitest::FakeAnimationClock clock;
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        TitleBar* bar = host.bar;
        // A move the bar leaves unaccepted goes on to the window (moves
        // without a button reach only widgets that track the mouse).
        MoveCounter parentMoves;
        host.window.setMouseTracking(true);
        host.window.installEventFilter(&parentMoves);

        QMouseEvent away(QEvent::MouseMove, QPointF(bar->width() / 2, 5),
                         bar->mapToGlobal(QPointF(bar->width() / 2, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &away);
        QCOMPARE(parentMoves.moves, 1);
        QVERIFY(!bar->isLogoSpinning());

        const QPointF logo = host.logoCentre();
        QMouseEvent over(QEvent::MouseMove, logo, bar->mapToGlobal(logo), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &over);
        // The move over the logo also reaches the window: starting the spin doesn't use up the
        // event.
        QCOMPARE(parentMoves.moves, 2);
        QVERIFY(bar->isLogoSpinning());
        clock.advance(400);
        QCOMPARE(bar->logoRotation(), 3);
        guitest::saveScreenshot(bar, QStringLiteral("titlebar_spinning"));
        // It loops.
        clock.advance(450);
        // After 850 ms in all, the logo still spins but its angle is below the 3 it had at 400 ms,
        // so a new round has begun.
        QVERIFY(bar->isLogoSpinning());
        QVERIFY(bar->logoRotation() < 3);

        // Leaving the bar stops the spin at once and puts the logo upright instead of letting the
        // round finish.
        guitest::sendLeave(bar);
        QVERIFY(!bar->isLogoSpinning());
        QCOMPARE(bar->logoRotation(), 0);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestTitleBar)

#include "tst_titlebar.moc"
