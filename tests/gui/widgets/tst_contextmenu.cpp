// The context menu on a real X server: placement, rows, fades and clean-up.

#include "tests/gui/support/guitest.h"
#include "tests/gui/widgets/testscreens.h"

#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"

#include <QtGui/qguiapplication_platform.h>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

#include <xcb/xcb.h>

using crv::gui::Color;
using crv::gui::ContextMenu;
using crv::gui::RVAnimatedWidget;
using crv::gui::RVWidgetShadowImpl;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The menu has no owner. Once shown and then hidden it deletes itself, which is why the tests hold
// it in a QPointer and wait for null. A menu that a test never shows, or leaves open, has to be
// deleted by that test.
ContextMenu* makeMenu(int rows = 2)
{
    auto* menu = new ContextMenu(st().px10 * 16, Color(Qt::white), Color(Qt::black),
                                 st().fontRegular13E, true);
    for (int i = 0; i < rows; ++i)
        menu->addAction(QStringLiteral("Action %1").arg(i));
    return menu;
}

// This is the whole screen, not the part that panels leave free: the menus are expected to keep to
// the screen's real edges.
QRect screenRect(QScreen* screen)
{
    return screen->geometry();
}

// Owns the first screen's _NET_WM_CM_S0 selection on the application's
// connection while it lives, as a compositing manager does.
class CompositorSelection {
public:
    // When the connection, the screen or the atom is missing, window_ stays 0. isOwned() is then
    // false and the destructor has nothing to undo.
    CompositorSelection()
    {
        // Null when the application does not run on X11.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const char name[] = "_NET_WM_CM_S0";
        // The length leaves out the closing zero: sizeof gives 14, the name has 13 characters. The
        // 0 before it (only_if_exists) lets the server create the atom if nobody has used the name
        // yet. The reply is allocated by xcb and has to be freed.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, sizeof(name) - 1, name), nullptr);
        if (!screen || !atom)
            return;
        atom_ = atom->atom;
        free(atom);
        window_ = xcb_generate_id(connection_);
        // A selection needs a window as its owner. This one is 1 x 1, input only and never mapped,
        // so it does not show and cannot cover a menu.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window_, atom_, XCB_CURRENT_TIME);
        // xcb keeps requests in a buffer; without the flush the server might not see them while
        // the test waits for the result.
        xcb_flush(connection_);
    }
    ~CompositorSelection()
    {
        if (!window_)
            return;
        // The selection is given up first and the window destroyed after it. The flush sends both
        // now, so that the test can wait for the selection to be free again.
        xcb_set_selection_owner(connection_, XCB_NONE, atom_, XCB_CURRENT_TIME);
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }
    // A copy would give up the selection and destroy the window a second time.
    CompositorSelection(const CompositorSelection&) = delete;
    CompositorSelection& operator=(const CompositorSelection&) = delete;

    // Tells that the window was made and the requests went out. Whether the application has
    // noticed is a separate question, which withCompositorWholeWindow() answers by polling
    // isComposited().
    bool isOwned() const { return window_ != 0; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t atom_ = XCB_NONE;
    xcb_window_t window_ = 0;
};

// A frameless window of one colour under where the menus open.
class Backdrop : public QWidget {
public:
    Backdrop()
    {
        // Bypassing the window manager keeps the window free of a frame and at exactly the
        // geometry set below. That covers x 100 to 699 and y 100 to 599, around the menus opened
        // at (300, 300).
        setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour());
        setPalette(palette);
        setGeometry(100, 100, 600, 500);
    }
    // The menus are white with black text, so a pixel of this colour shows that the backdrop is
    // visible there.
    static QColor colour() { return QColor(255, 0, 255); }
};

// The colour the screen shows at a global point.
QColor screenPixel(QScreen* screen, const QPoint& global)
{
    // grabWindow() counts from the screen's own corner: on a screen that starts at x 1920, the
    // global x 1950 becomes 30. Unlike QWidget::grab(), which paints the widget anew, it reads
    // what the server really shows.
    const QPoint at = global - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

}  // namespace

// The tests open menus at global points and check where they land, which row a point hits and how
// they go away. Most set a FakeAnimationClock before popup() and move the fades on by hand, while
// window exposure, drawing and deletion take real time and are polled. The server that main()
// starts is expected to have no compositing manager, so the menus are cut to shape except while
// withCompositorWholeWindow() holds a CompositorSelection.
class TestContextMenu : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each table row, also after a failed check, so the screen override
    // of a placement test does not move the menus of the next.
    void cleanup()
    {
        guitest::facade()->screenOverride = nullptr;
        crv::AnimationManager::instance()->shutdown();
    }

    void size()
    {
        QPointer<ContextMenu> menu = makeMenu(0);
        QVERIFY(menu->isEmpty());
        const int b = menu->border();
        QCOMPARE(b, st().shadow.size);
        // The width given to makeMenu() is that of the content, and the shadow comes on top: 160
        // and a band of 10 would give 180. Without rows the height is the two bands and px3 of
        // padding above and below.
        QCOMPARE(menu->size(), QSize(st().px10 * 16 + 2 * b, 2 * b + 2 * st().px3));
        menu->addAction(QStringLiteral("One"));
        // The menu grows as soon as the action is added, before it is ever shown.
        QCOMPARE(menu->height(), 2 * b + 2 * st().px3 + menu->rowHeight());
        QCOMPARE(menu->rowHeight(), st().contextMenu.itemPadding + st().fontRegular13E->height);
        delete menu;
    }

    // A negative offset counts back from the screen's right or bottom edge, others are global
    // coordinates. The row for the second screen uses negative offsets on both axes, so it does
    // not depend on where that screen starts.
    void placement_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<QPoint>("offset");  // from the screen's bottom right when negative
        QTest::addColumn<bool>("shiftX");
        QTest::addColumn<bool>("shiftY");
        QTest::newRow("inside") << false << QPoint(100, 100) << false << false;
        QTest::newRow("right edge") << false << QPoint(-10, 100) << true << false;
        QTest::newRow("bottom edge") << false << QPoint(100, -10) << false << true;
        QTest::newRow("corner") << false << QPoint(-1, -1) << true << true;
        QTest::newRow("left top") << false << QPoint(0, 0) << false << false;
        QTest::newRow("second screen corner") << true << QPoint(-5, -5) << true << true;
    }

    void placement()
    {
        QFETCH(bool, small);
        QFETCH(QPoint, offset);
        QFETCH(bool, shiftX);
        QFETCH(bool, shiftY);
        guitest::FakeAnimationClock clock;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (small) {
            // The test X server's second screen, 640 x 480.
            const QList<QScreen*> screens = QGuiApplication::screens();
            QScreen* other = nullptr;
            for (QScreen* s : screens) {
                if (s->size() == QSize(640, 480))
                    other = s;
            }
            // Without the second screen the test fails and is not skipped, and the message says
            // what the server lacks.
            QVERIFY2(other, "the X server has no 640 x 480 screen");
            screen = other;
            guitest::facade()->screenOverride = other;
        }
        const QRect area = screenRect(screen);
        // right() is the last column inside the screen, so on 1920 x 1080 the offset (-10, 100)
        // gives the point (1909, 100).
        const QPoint at(offset.x() < 0 ? area.right() + offset.x() : offset.x(),
                        offset.y() < 0 ? area.bottom() + offset.y() : offset.y());
        // Drops the calls recorded so far. A "screen" found after popup() then comes from this
        // menu.
        guitest::facade()->clear();
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(at);
        QVERIFY(guitest::facade()->calls.contains(QStringLiteral("screen")));
        // Each axis shifts on its own: a point near the right edge changes x and keeps y. A
        // shifted menu starts at its width before the screen's last column.
        const QPoint expected(shiftX ? area.right() - menu->width() : at.x(),
                              shiftY ? area.bottom() - menu->height() : at.y());
        QCOMPARE(menu->pos(), expected);
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(120);
        QVERIFY(menu->isAnimationStopped());
        menu->hide();
        // hide() leads to the menu's deletion through the event loop, so the test has to wait for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    // The main window on the small screen, the point only on the large one
    // (a call window there): the menu keeps to the large screen's edges.
    void placementOnOtherScreen_data()
    {
        QTest::addColumn<QPoint>("offset");  // from the large screen's bottom right
        QTest::addColumn<bool>("shift");
        QTest::newRow("inside") << QPoint(-900, -400) << false;
        QTest::newRow("corner") << QPoint(-3, -3) << true;
    }

    void placementOnOtherScreen()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, shift);
        guitest::FakeAnimationClock clock;
        const QString seen = testscreens::mismatch();
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QScreen* large = testscreens::screenAt(0);
        QScreen* small = testscreens::screenAt(1);
        // The facade reports the small screen, but the point decides: a menu that kept to the
        // small screen would be moved in both rows of the table.
        guitest::facade()->screenOverride = small;
        const QRect area = screenRect(large);
        // On a 1920 x 1080 screen at the origin, (-900, -400) gives (1019, 679), with room for the
        // menu, and (-3, -3) gives (1916, 1076), where both axes have to shift.
        const QPoint at = area.bottomRight() + offset;
        // Guards the premise: a point that were on the small screen too would prove nothing about
        // the choice between them.
        QVERIFY(!screenRect(small).contains(at));
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(at);
        const QPoint expected =
            shift ? QPoint(area.right() - menu->width(), area.bottom() - menu->height()) : at;
        QCOMPARE(menu->pos(), expected);
        clock.advance(120);
        menu->hide();
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    // Painted rows start px3 below the shadow band, the rows that take the mouse px5 below it.
    // With a band of 10, px3 as 3, px5 as 5 and rows of 25, row 0 is painted over y 13 to 37 but
    // hit over 15 to 39. So y 13 and 14 hit nothing, 38 still hits row 0 and 40 is the first to
    // hit row 1.
    void hitRowsStartBelowPaintedRows()
    {
        QPointer<ContextMenu> menu = makeMenu(2);
        const int b = menu->border();
        const int h = menu->rowHeight();
        QCOMPARE(menu->rowRect(0).top(), b + st().px3);
        // The top 2 px of a painted row belong to the row above.
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px3)), -1);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5 - 1)), -1);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5)), 0);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px3 + h)), 0);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5 + h)), 1);
        // The height is right for row 1, but x lies in the shadow band, where no row is hit.
        QCOMPARE(menu->rowAt(QPoint(b - 1, b + st().px5 + h)), -1);
        // The last pixel line of the window belongs to the lower shadow band.
        QCOMPARE(menu->rowAt(QPoint(b + 5, menu->height() - 1)), -1);
        delete menu;
    }

    void rightClickLeavesOpen()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy toggled(menu->actions().at(0), &QAction::toggled);
        menu->popup(QPoint(200, 200));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-normal"));
        const QPoint row = menu->rowRect(0).center();
        // The server's pointer may rest on the row already: move off first.
        QTest::mouseMove(menu, QPoint(1, 1));
        // Seeing -1 first makes sure that the 0 below comes from the move onto the row and not
        // from where the pointer was before.
        QTRY_COMPARE_WITH_TIMEOUT(menu->hoveredRow(), -1, 2000);
        QTest::mouseMove(menu, row);
        QTRY_COMPARE_WITH_TIMEOUT(menu->hoveredRow(), 0, 2000);
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-hovered"));
        QTest::mouseClick(menu, Qt::RightButton, {}, row);
        // Longer than the 120 a chosen row takes to fade, so a fade begun by the right click would
        // have hidden the menu by now.
        clock.advance(200);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->isAnimationStopped());
        QCOMPARE(toggled.count(), 0);
        // The menu is still open and has not deleted itself.
        delete menu;
    }

    void leftClickChoosesAndFades()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy first(menu->actions().at(0), &QAction::toggled);
        QSignalSpy second(menu->actions().at(1), &QAction::toggled);
        menu->popup(QPoint(300, 300));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center());
        // The action reports on the click itself, with the clock standing still; the fade runs
        // after the choice and does not delay it.
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.at(0).at(0).toBool(), true);
        QCOMPARE(first.count(), 0);
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Hiding));
        // A chosen row fades over 120: at 110 the menu is still visible, and 10 more hide it. A
        // click outside the rows takes only 50, see clickOutsideRowsCloses().
        clock.advance(110);
        QVERIFY(menu->isVisible());
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-pressed"));
        clock.advance(10);
        QVERIFY(!menu->isVisible());
        // Hidden once, deleted.
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    // Without a compositing manager the band's transparent pixels would show
    // black: the window is cut to its rounded background, and the screen
    // shows what lies below in the band.
    void withoutCompositorCutToBackground()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        // The premise of the test: with a compositing manager the window would not be cut.
        QVERIFY(!RVWidgetShadowImpl::isComposited(screen));
        // Shown before the menu, so that the menu opens above it.
        Backdrop backdrop;
        QVERIFY(guitest::showAndExpose(&backdrop));
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(QPoint(300, 300));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const int b = menu->border();
        // Keeps the sample point at b / 2 inside the band: with 3 it is column 1, between the
        // window's edge and the content.
        QVERIFY(b > 2);
        const QPoint band = menu->mapToGlobal(QPoint(b / 2, menu->height() / 2));
        // One pixel below the band and above the first row, which starts at px3, so only plain
        // background is there.
        const QPoint content = menu->mapToGlobal(QPoint(menu->width() / 2, b + 1));
        // An exposed window need not have its pixels on the screen yet, so both colours are
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(screenPixel(screen, content), QColor(Qt::white), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(screenPixel(screen, band), Backdrop::colour(), 3000);
        const QRect inner(b, b, menu->width() - 2 * b, menu->height() - 2 * b);
        QCOMPARE(menu->mask().boundingRect(), inner);
        // The corners of the rounded background are cut too.
        QVERIFY(!menu->mask().contains(inner.topLeft()));
        QVERIFY(menu->mask().contains(inner.center()));
        // and show either the white background or what lies below: no edge
        // pixel comes out darkened.
        const QImage shown =
            screen
                ->grabWindow(0, menu->x() - screen->geometry().x(),
                             menu->y() - screen->geometry().y(), menu->width(), menu->height())
                .toImage();
        // 3 px more than the radius, so that each square holds the whole curve and a piece of the
        // straight edges: a radius of 6 gives squares of 9 x 9 pixels.
        const int side = st().common.radius + 3;
        // Each point is the top left of its square. topRight() is the last column inside, so going
        // back side - 1 makes the square end exactly there; the lower corners work the same way.
        const QList<QPoint> corners = {inner.topLeft(), inner.topRight() - QPoint(side - 1, 0),
                                       inner.bottomLeft() - QPoint(0, side - 1),
                                       inner.bottomRight() - QPoint(side - 1, side - 1)};
        for (const QPoint& corner : corners) {
            for (int x = corner.x(); x < corner.x() + side; ++x) {
                for (int y = corner.y(); y < corner.y() + side; ++y) {
                    // A smoothed edge pixel would be a mix and match neither colour. Only a mask
                    // that keeps or drops whole pixels passes.
                    const QColor c = shown.pixelColor(x, y);
                    QVERIFY2(c == QColor(Qt::white) || c == Backdrop::colour(),
                             qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name()).arg(x).arg(y)));
                }
            }
        }
        // Takes 20 px around the menu on each side, hence 40 more in both sizes, counted from the
        // screen's corner as grabWindow() needs.
        const QRect area(menu->mapToGlobal(QPoint(-20, -20)) - screen->geometry().topLeft(),
                         menu->size() + QSize(40, 40));
        // QPixmap::save() does not create missing directories.
        QDir().mkpath(guitest::artifactsDir());
        QVERIFY(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(QDir(guitest::artifactsDir())
                              .filePath(QStringLiteral("contextmenu-no-compositor.png"))));
        menu->hide();
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    // Without a compositing manager a translucent pixel shows darkened, so the
    // fades paint at full opacity: the background is white and the band shows
    // what lies below at every step of the fade-in and of the fade-out.
    void withoutCompositorFadesStayOpaque_data()
    {
        // elapsed counts from popup() for the fade-in, which lasts 120, and from the closing click
        // for the fade-out, which lasts 50. All three values fall before the end of their fade.
        QTest::addColumn<bool>("hiding");
        QTest::addColumn<int>("elapsed");
        QTest::newRow("fade-in start") << false << 0;
        QTest::newRow("fade-in middle") << false << 60;
        QTest::newRow("fade-out middle") << true << 20;
    }

    void withoutCompositorFadesStayOpaque()
    {
        QFETCH(bool, hiding);
        QFETCH(int, elapsed);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(!RVWidgetShadowImpl::isComposited(screen));
        Backdrop backdrop;
        QVERIFY(guitest::showAndExpose(&backdrop));
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(QPoint(300, 300));
        if (hiding) {
            // The fade-in has to be over first, so that the click at (1, 1), in the shadow band,
            // starts a fade-out from full opacity.
            clock.advance(120);
            QVERIFY(menu->isAnimationStopped());
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(1, 1));
        }
        // The rest of the fade follows at the end of the test, so each row adds up to a full one:
        // 0 + 120, 60 + 60 and 20 + 30.
        clock.advance(elapsed);
        QCOMPARE(menu->animationState(),
                 int(hiding ? RVAnimatedWidget::Hiding : RVAnimatedWidget::Showing));
        // The animation's own value is below 1 here, so the pure white and the pure backdrop
        // colour found below show that the painting does not follow it.
        QVERIFY(menu->opacity() < 1.0f);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const int b = menu->border();
        const QPoint content = menu->mapToGlobal(QPoint(menu->width() / 2, b + 1));
        const QPoint band = menu->mapToGlobal(QPoint(b / 2, menu->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(screenPixel(screen, content), QColor(Qt::white), 3000);
        // Read once, as the wait before it has already seen the menu's own pixels arrive.
        QCOMPARE(screenPixel(screen, band), Backdrop::colour());
        // The waits above took real time; an unchanged state shows that the fade moves with the
        // fake clock alone.
        QCOMPARE(menu->animationState(),
                 int(hiding ? RVAnimatedWidget::Hiding : RVAnimatedWidget::Showing));
        // The fade keeps its time.
        clock.advance(hiding ? 50 - elapsed : 120 - elapsed);
        if (hiding) {
            // The menu may have deleted itself by now, so the pointer is tested before it is used.
            QVERIFY(menu.isNull() || !menu->isVisible());
        } else {
            QVERIFY(menu->isAnimationStopped());
            menu->hide();
        }
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    // With a compositing manager the menu keeps its whole window: the band is
    // drawn translucent over what lies below.
    void withCompositorWholeWindow()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        {
            // Lives for this block only: its end gives the selection back, and the second half of
            // the test runs without a manager.
            CompositorSelection compositor;
            QVERIFY(compositor.isOwned());
            // The application may learn of the new owner a little later, so this is polled. The
            // menu must not open before that, or it would be cut.
            QTRY_VERIFY_WITH_TIMEOUT(RVWidgetShadowImpl::isComposited(screen), 3000);
            guitest::FakeAnimationClock clock;
            QPointer<ContextMenu> menu = makeMenu();
            menu->popup(QPoint(300, 300));
            clock.advance(120);
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
            // An empty mask means that the window is not cut at all.
            QVERIFY(menu->mask().isEmpty());
            menu->hide();
            QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
        }
        // The manager gone, the next menu is cut again.
        QTRY_VERIFY_WITH_TIMEOUT(!RVWidgetShadowImpl::isComposited(screen), 3000);
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(QPoint(300, 300));
        // Checked straight after popup(): the cut has to be in place from the start and not only
        // once the fade is over.
        QVERIFY(!menu->mask().isEmpty());
        menu->hide();
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    void clickOutsideRowsCloses()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy toggled(menu->actions().at(0), &QAction::toggled);
        menu->popup(QPoint(300, 300));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // (1, 1) is in the shadow band, inside the window but on no row.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Hiding));
        // Closing without a choice fades over 50, so no more than that is given here.
        clock.advance(50);
        QVERIFY(menu.isNull() || !menu->isVisible());
        QCOMPARE(toggled.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }
};

// Its own server, with the test display's two screens: a window of another
// test over the menu would take the pointer.
int main(int argc, char** argv)
{
    // Has to come before QApplication, which connects to the display when it is made. Being
    // declared first it is also destroyed last, after the application has closed its connection.
    // The two sizes are the large and the small screen the placement tests look for.
    guitest::WindowManagerScope windowManager(QStringLiteral("1920x1080x24"), true,
                                              QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestContextMenu test;
    // qExec() returns the number of failed tests, so the process ends with 0 only when none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contextmenu.moc"
