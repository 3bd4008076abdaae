// The main menu in the window as placed at start on a 1280 x 1024 screen
// under a window manager, at this run's interface scale: every button lies
// on the screen and takes a click; a menu too short for its buttons shares
// its height among them, each keeping its icon and text, or its icon alone
// when it is too low for both.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "gui/mainscreen/mainmenu.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/font.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QImage>
#include <QScreen>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cstdlib>

using crv::gui::MainMenu;
using crv::gui::MainMenuButton;
using crv::gui::MainScreen;
using crv::gui::MainWindow;
using mainscreentest::WholePage;
using windowstest::kWait;

namespace {

// The kit's gap between a menu button's icon and its text.
constexpr int kTextSpacing = 3;

int textHeight()
{
    return crv::gui::Font(crv::gui::scaled(12, crv::gui::style.scale), 0, 0)->height;
}

// The icon and the text below it, in the button.
QRect contentBlock(const MainMenuButton* button)
{
    const QRect icon = button->iconRect();
    return QRect(icon.topLeft(), QPoint(icon.right(), icon.bottom() + kTextSpacing + textHeight()));
}

// A button without a counter or check paints nothing outside its icon: no
// part of its text shows.
bool nothingBesideIcon(MainMenuButton* button)
{
    if (button->isChecked() || !button->counterText().isEmpty())
        return true;
    const qreal ratio = button->devicePixelRatioF();
    const QImage image = button->grab().toImage();
    const QRect icon = button->iconRect();
    const QRect iconPixels(
        QPoint(qFloor(icon.left() * ratio), qFloor(icon.top() * ratio)),
        QPoint(qCeil((icon.right() + 1) * ratio), qCeil((icon.bottom() + 1) * ratio)));
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!iconPixels.contains(x, y) && image.pixel(x, y) != background)
                return false;
        }
    }
    return true;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestMainMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        for (int id : {0, 7})
            MainScreen::setPageMaker(id, [id](MainScreen* s) { return new WholePage(s, id); });
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        rig_.appManager->activateContext(7, ::PeerId(), false);
        rig_.facade()->showScreen(4);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(screen() && screen()->isAnimationStopped(), kWait);
    }
    void cleanupTestCase()
    {
        for (int id : {0, 7})
            MainScreen::setPageMaker(id, {});
        rig_.stop();
    }

    // The window as placed at start: each button inside the window's part
    // of the screen's free area, with its icon and text inside it; the last
    // one opens its page.
    void everyButtonOnScreen()
    {
        MainWindow* window = rig_.window();
        const QRect freeArea = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(freeArea.size(), QSize(1280, 1024));
        // The manager has framed and placed the window.
        QTRY_VERIFY_WITH_TIMEOUT(window->windowHandle()->frameMargins().top() > 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(freeArea.contains(window->frameGeometry()), kWait);
        MainMenu* menu = screen()->mainMenu();
        QTRY_COMPARE_WITH_TIMEOUT(menu->height(), window->height(), kWait);
        const QRect visible = freeArea.intersected(window->geometry());
        const QList<MainMenuButton*>& buttons = menu->pageButtons();
        QCOMPARE(buttons.size(), 7);
        for (MainMenuButton* button : buttons) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(visible.contains(onScreen), qPrintable(QStringLiteral("page %1 at %2 in %3")
                                                                .arg(button->pageId())
                                                                .arg(describe(onScreen))
                                                                .arg(describe(visible))));
            QVERIFY2(button->rect().contains(contentBlock(button)),
                     qPrintable(describe(contentBlock(button))));
        }
        MainMenuButton* last = buttons.last();
        QCOMPARE(last->pageId(), 7);
        QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
        QCOMPARE(screen()->currentPageId(), 7);
        QVERIFY(last->isChecked());
        menu->grab().save(guitest::artifactsDir() + QStringLiteral("/mainmenu-at-start.png"));
        screen()->setCurrentPage(0);
    }

    // Tall enough, the buttons keep their own heights; shorter, they share
    // the height below the organisation evenly down to the bottom edge,
    // their icon and text kept whole and in the middle; too low for both,
    // the icon alone.
    void sharedHeight_data()
    {
        // The menu is shorter than its buttons need by pixels plus a part of
        // their own heights.
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("part");
        QTest::addColumn<bool>("squeezed");
        QTest::addColumn<bool>("withText");
        QTest::newRow("room to spare") << -40 << 0.0 << false << true;
        QTest::newRow("just fits") << 0 << 0.0 << false << true;
        QTest::newRow("a pixel short") << 1 << 0.0 << true << true;
        QTest::newRow("a quarter short") << 0 << 0.25 << true << true;
        // Each button lower than its icon over its text.
        QTest::newRow("too short for the texts") << 0 << 0.5 << true << false;
    }
    void sharedHeight()
    {
        QFETCH(int, pixels);
        QFETCH(double, part);
        QFETCH(bool, squeezed);
        QFETCH(bool, withText);
        MainMenu* menu = screen()->mainMenu();
        const int w = menu->width();
        const QList<MainMenuButton*>& buttons = menu->pageButtons();
        int natural = 0;
        for (MainMenuButton* button : buttons)
            natural += button->sizeHint().height();
        const int height = w + natural - pixels - int(natural * part);
        menu->resize(w, height);

        int y = w;
        int lowest = INT_MAX;
        int highest = 0;
        for (MainMenuButton* button : buttons) {
            QCOMPARE(button->geometry().top(), y);
            QCOMPARE(button->width(), w - 1);
            const int h = button->height();
            if (!squeezed)
                QCOMPARE(h, button->sizeHint().height());
            QVERIFY(h <= button->sizeHint().height());
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
            QCOMPARE(button->isTextShown(), withText);
            const QRect block = withText ? contentBlock(button) : button->iconRect();
            QVERIFY2(button->rect().contains(block), qPrintable(describe(block)));
            if (squeezed)
                QVERIFY(std::abs(block.top() - (h - 1 - block.bottom())) <= 1);
            if (!withText)
                QVERIFY2(nothingBesideIcon(button), qPrintable(describe(block)));
            y += h;
        }
        if (squeezed) {
            QCOMPARE(y, height);
            QVERIFY(highest - lowest <= 1);
        } else {
            QCOMPARE(y, w + natural);
        }
        menu->resize(w, screen()->height());
    }

private:
    MainScreen* screen() const
    {
        return static_cast<MainScreen*>(rig_.window()->existingScreen(MainWindow::ScreenMain));
    }

    mainscreentest::MainScreenRig rig_;
};

int main(int argc, char** argv)
{
    guitest::WindowManagerScope windowManager;
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    return windowstest::runTests<TestMainMenu>(argc, argv);
}

#include "tst_mainmenu.moc"
