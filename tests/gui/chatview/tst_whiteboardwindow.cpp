// The whiteboard window through the real facade on the test command's X
// server: its placement, the blank page of every show, the end of desktop
// sharing when it closes, and the facade's reset and clean-up.

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/chatview/buttongrids.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"
#include "gui/chatview/whiteboardwindow.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"
#include "tests/gui/chatview/drawingevents.h"
#include "tests/gui/windows/facaderig.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

using crv::UiFacadeImpl;
using crv::gui::PainterWidget;
using crv::gui::WhiteboardWindow;
using drawingtest::drag;
using windowstest::kWait;

// All slots share one rig and thus one facade, so a whiteboard window made by one test is still
// there in the next. Qt Test runs the slots in declaration order, and two places matter:
// showPlacesAndDraws expects that no whiteboard has been made yet, and
// resetClosesAndCleanUpDeletes destroys the window the others reuse.
class TestWhiteboardWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // A failure here makes Qt Test skip the test functions, so none of them runs against a
        // facade without its servers.
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase() { rig_.finish(); }

    void placement_data();
    void placement();
    void showPlacesAndDraws();
    void secondShowReusesWithEmptyPage();
    void toolsPopupBesidePageCorner();
    void toolsPopupFollowsMovedWindow();
    void showingRestoresMinimised_data();
    void showingRestoresMinimised();
    void minimisingKeepsTheDrawing();
    void escapeDropsTypedText();
    void closingStopsDesktopSharing();
    void resetClosesAndCleanUpDeletes();

private:
    UiFacadeImpl* facade() const { return rig_.facade(); }
    // The page is blank and ready once the show's timer has run.
    bool waitForPage(WhiteboardWindow* window) const
    {
        // The popup pointer is tested before its visibility, since the condition may be polled
        // before a popup exists. When kWait runs out the result is false, so callers wrap the call
        // in QVERIFY.
        return QTest::qWaitFor(
            [window] {
                PainterWidget* surface = window->surface();
                return window->isVisible() && surface->mode() == PainterWidget::Draw &&
                       surface->toolsPopup() && surface->toolsPopup()->isVisible();
            },
            kWait);
    }

    windowstest::FacadeRig rig_;
};

void TestWhiteboardWindow::placement_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // A default QRect has no size, so the placement falls back to 400x300 at the origin.
    QTest::newRow("invalid") << QRect() << QRect(0, 0, 400, 300);
    // The corners give a width of 50 - 100 + 1 = -49 with a positive height, so one bad dimension
    // is enough for the fallback.
    QTest::newRow("inverted") << QRect(QPoint(100, 100), QPoint(50, 300)) << QRect(0, 0, 400, 300);
    // The size is 70% of the screen: 1344x756. It is centred on QRect::center(), which rounds down
    // to (959, 539), hence 959 - 672 = 287 and 539 - 378 = 161, one less than halving the free
    // space would give.
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(287, 161, 1344, 756);
    QTest::newRow("640x480") << QRect(0, 0, 640, 480) << QRect(95, 71, 448, 336);
    // The screen's own origin counts: its centre is (499, 349), and taking off half of 560x420
    // gives (219, 139).
    QTest::newRow("moved") << QRect(100, 50, 800, 600) << QRect(219, 139, 560, 420);
}

void TestWhiteboardWindow::placement()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    QCOMPARE(UiFacadeImpl::whiteboardPlacement(screen), expected);
}

void TestWhiteboardWindow::showPlacesAndDraws()
{
    QVERIFY(!facade()->isWhiteboardVisible());
    // Zero stands for no window, which holds only until the first show.
    QCOMPARE(facade()->whiteboardWindowNumber(), 0);
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(facade()->isWhiteboardVisible());
    QCOMPARE(facade()->whiteboardWindowNumber(), qint64(window->winId()));
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" - whiteboard")));
    // Only the size and the screen are compared with the placement, not the position, which a
    // window manager may adjust.
    const QRect expected = UiFacadeImpl::whiteboardPlacement(facade()->screen()->geometry());
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), expected.size(), kWait);
    QCOMPARE(window->screen(), facade()->screen());
    QVERIFY(waitForPage(window));
    PainterWidget* surface = window->surface();
    // The surface's geometry is relative to its parent, so equality with the window's rect means
    // that it fills the page.
    QCOMPARE(surface->geometry(), window->rect());
    QVERIFY(surface->isEmbedded());
    QVERIFY(surface->buttons().isEmpty());
    // A blue square stroke on the white page.
    crv::gui::DrawToolsWidget* tools = surface->tools();
    // The cells are picked by index, so a reordered grid changes the pen or the colour, and the
    // pixel check below would then fail.
    drawingtest::clickCell(tools->penGrid(), 7);
    drawingtest::clickCell(tools->colorGrid(), 6);
    // The stroke runs right along y = 100 and then down along x = 300. The point (200, 100) lies
    // on the first leg, while (200, 200) is 100 pixels from either leg and has to stay white.
    drag(surface, {QPoint(100, 100), QPoint(300, 100), QPoint(300, 250)});
    QCOMPARE(surface->layers().size(), 1);
    // Painting follows the input with a delay, so the blue is polled for. Once it has shown up,
    // the white pixel can be read without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(guitest::pixelAt(surface, QPoint(200, 100)).rgb(),
                              QColor(Qt::blue).rgb(), kWait);
    QCOMPARE(guitest::pixelAt(surface, QPoint(200, 200)).rgb(), QColor(Qt::white).rgb());
    QVERIFY(!guitest::saveScreenshot(window, QStringLiteral("whiteboard-drawing")).isEmpty());
    QVERIFY(!guitest::saveScreenshot(surface->toolsPopup(), QStringLiteral("whiteboard-tools"))
                 .isEmpty());
}

void TestWhiteboardWindow::secondShowReusesWithEmptyPage()
{
    // Hiding first makes the next call a real show with a fresh page, whatever the test before
    // left open.
    facade()->hideWhiteboard();
    facade()->showWhiteboard(true);
    // A QPointer turns null if the window is deleted between the shows, so the later comparison
    // can't pass on a stale address.
    QPointer<WhiteboardWindow> window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    drag(window->surface(), {QPoint(60, 60), QPoint(160, 160)});
    QCOMPARE(window->surface()->layers().size(), 1);
    facade()->hideWhiteboard();
    QVERIFY(!facade()->isWhiteboardVisible());
    QVERIFY(!window->surface()->toolsPopup()->isVisible());
    // The size is noted before the second show, which has to keep it.
    const QSize size = window->size();
    facade()->showWhiteboard(false);
    QCOMPARE(facade()->whiteboardWindow(), window.data());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(waitForPage(window));
    QVERIFY(window->surface()->layers().isEmpty());
    QCOMPARE(window->size(), size);
    // The point (110, 110) is the middle of the stroke drawn before. The empty layer list shows
    // that the data is gone, this pixel that the screen was repainted too.
    QTRY_COMPARE_WITH_TIMEOUT(guitest::pixelAt(window->surface(), QPoint(110, 110)).rgb(),
                              QColor(Qt::white).rgb(), kWait);
}

// Every show opens the tools popup the style's offset inside the page's
// top-left corner, as the surface places it.
void TestWhiteboardWindow::toolsPopupBesidePageCorner()
{
    // The first round passes true and the second false, so the corner rule is checked for both
    // arguments on the same reused window.
    for (int show = 0; show < 2; ++show) {
        facade()->hideWhiteboard();
        facade()->showWhiteboard(show == 0);
        WhiteboardWindow* window = facade()->whiteboardWindow();
        QVERIFY(waitForPage(window));
        PainterWidget* surface = window->surface();
        crv::gui::PainterToolsPopup* popup = surface->toolsPopup();
        const int offset = crv::gui::style.px8;
        // With an offset of zero the comparison below would also accept a popup placed right on
        // the corner.
        QVERIFY(offset > 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            popup->pos(), surface->mapToGlobal(QPoint(0, 0)) + QPoint(offset, offset), kWait);
    }
}

// Moving the page takes the tools popup along, also where the user had
// put it.
void TestWhiteboardWindow::toolsPopupFollowsMovedWindow()
{
    facade()->hideWhiteboard();
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    crv::gui::PainterToolsPopup* popup = window->surface()->toolsPopup();
    // This stands in for the user dragging the popup away from its default place.
    const QPoint placed = popup->pos() + QPoint(30, 20);
    popup->move(placed);
    // The popup must have arrived before the offset is taken, or the offset would describe a place
    // it is just leaving.
    QTRY_COMPARE_WITH_TIMEOUT(popup->pos(), placed, kWait);
    const QPoint offset = popup->pos() - window->pos();
    // The two axes move in opposite directions and by different amounts, so a swapped or dropped
    // coordinate shows up.
    const QPoint target = window->pos() + QPoint(-40, 60);
    window->move(target);
    QTRY_COMPARE_WITH_TIMEOUT(window->pos(), target, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(popup->pos() - window->pos(), offset, kWait);
    QVERIFY(popup->isVisible());
}

void TestWhiteboardWindow::showingRestoresMinimised_data()
{
    QTest::addColumn<bool>("hiddenFirst");
    QTest::newRow("minimised, hidden and shown") << true;
    QTest::newRow("minimised and shown again") << false;
}

// A whiteboard minimised by the user comes back on the screen when it is
// shown again, not only its tools popup.
void TestWhiteboardWindow::showingRestoresMinimised()
{
    QFETCH(bool, hiddenFirst);
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    // Only the minimised bit is added, the window's other state bits stay as they are.
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    QVERIFY(window->windowState() & Qt::WindowMinimized);
    // Qt still counts a minimised window as visible, so without the hide the next show meets a
    // window that is already visible and must restore it all the same.
    if (hiddenFirst)
        facade()->hideWhiteboard();
    facade()->showWhiteboard(false);
    // The state is checked right after the show and again once the page is ready, so the delayed
    // page step must not bring the minimised state back.
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    QVERIFY(waitForPage(window));
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
}

// Minimising the whiteboard while it is shared keeps its drawing and its
// tools popup.
void TestWhiteboardWindow::minimisingKeepsTheDrawing()
{
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    PainterWidget* surface = window->surface();
    crv::gui::PainterToolsPopup* popup = surface->toolsPopup();
    drag(surface, {QPoint(60, 60), QPoint(160, 160)});
    QCOMPARE(surface->layers().size(), 1);
    // The window is minimised and restored directly, without the facade, so no show is involved
    // that would ask for a new page.
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    QVERIFY(popup->isVisible());
    QVERIFY(waitForPage(window));
    // The drawing is still shared, and no new page is on its way.
    QVERIFY(!window->pageTimer().isActive());
    QCOMPARE(surface->layers().size(), 1);
}

// Escape while a text is typed drops the text and keeps the page and the
// window; a second Escape leaves both as they are.
void TestWhiteboardWindow::escapeDropsTypedText()
{
    // QVERIFY and QCOMPARE return from the function on failure. The guard hides the whiteboard on
    // those paths too, so an open text field doesn't reach the next test.
    const auto hide = qScopeGuard([this] { facade()->hideWhiteboard(); });
    facade()->hideWhiteboard();
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    PainterWidget* surface = window->surface();
    drag(surface, {QPoint(60, 60), QPoint(160, 160)});
    QCOMPARE(surface->layers().size(), 1);
    drawingtest::clickCell(surface->tools()->toolGrid(), crv::gui::ToolGrid::Text);
    // With the text tool chosen, a press and release at one point opens the input there. The one
    // layer counted so far is the stroke.
    drawingtest::press(surface, QPoint(200, 200));
    drawingtest::release(surface, QPoint(200, 200));
    crv::gui::LineInput* input = surface->textInput();
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), kWait);
    QTest::keyClicks(input, QStringLiteral("draft"));
    QCOMPARE(input->text(), QStringLiteral("draft"));
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(!input->isVisible());
    QVERIFY(input->text().isEmpty());
    QCOMPARE(surface->layers().size(), 1);
    // The input is hidden by now, so this key goes to the surface itself.
    QTest::keyClick(surface, Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QVERIFY(surface->toolsPopup()->isVisible());
    QCOMPARE(surface->layers().size(), 1);
    // A text typed after that is kept as a layer on the next tool change.
    drawingtest::press(surface, QPoint(220, 260));
    drawingtest::release(surface, QPoint(220, 260));
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), kWait);
    QTest::keyClicks(input, QStringLiteral("kept"));
    // Leaving the text tool turns the typed text into a layer: the stroke and "kept" make two, and
    // "draft" has left none.
    drawingtest::clickCell(surface->tools()->toolGrid(), crv::gui::ToolGrid::Pen);
    QCOMPARE(surface->layers().size(), 2);
}

void TestWhiteboardWindow::closingStopsDesktopSharing()
{
    crv::calls::CallsManager* calls = crv::calls::CallsManager::instance();
    crv::CallEntity* call = calls->callEntity();
    call->setMediaRole(crv::Participant);
    // The call starts with its desktop unmuted, otherwise the flag checked after closing would be
    // set already.
    call->setFlags(crv::DesktopMuted, false);
    facade()->showWhiteboard(true);
    WhiteboardWindow* window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QVERIFY(call->testFlags(crv::DesktopMuted));
    // Closing only hides the window. The facade keeps the same object for the next show.
    QCOMPARE(facade()->whiteboardWindow(), window);
    // The changed call state goes with the instance, so the next test doesn't start from it.
    crv::calls::CallsManager::deleteInstance();
}

void TestWhiteboardWindow::resetClosesAndCleanUpDeletes()
{
    facade()->showWhiteboard(true);
    // The QPointer tells hiding from deletion: it must survive the reset and become null in
    // destroyWindows().
    QPointer<WhiteboardWindow> window = facade()->whiteboardWindow();
    QVERIFY(waitForPage(window));
    facade()->resetWindows();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!facade()->isWhiteboardVisible());
    facade()->destroyWindows();
    QVERIFY(window.isNull());
    QVERIFY(!facade()->whiteboardWindow());
    QCOMPARE(facade()->whiteboardWindowNumber(), 0);
}

int main(int argc, char** argv)
{
    // Placement, moving and minimising of top-level windows on X are carried out by a window
    // manager, so the tests need one running.
    return windowstest::runWithWindowManager<TestWhiteboardWindow>(argc, argv);
}

#include "tst_whiteboardwindow.moc"
