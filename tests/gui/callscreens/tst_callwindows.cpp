// The call window in each of its modes and the screen sharing dialog over
// the real screens and windows of a private X server with a window manager,
// on the real main window with organisation 7 signed in.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"

#include "app/core/uifacade.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/callwindow.h"
#include "gui/callscreens/screensharingdialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/chatview/whiteboardwindow.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/toolbox.h"
#include "tests/support/x11testwindow.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>
#include <memory>

// Last: the X headers' macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::gui::CallScreen;
using crv::gui::CallWindow;
using crv::gui::MainWindow;
using B = crv::gui::CallControlPanel;
namespace gm = crv::gui;
using crv::gui::ScreenCaptureSourcesModel;
using crv::gui::ScreenSharingDialog;
using crv::gui::ScreenSharingDialogContent;
using dialogtest::kWait;

Q_DECLARE_METATYPE(Situation)

namespace {

const std::string kFirstTitle = "Quarterly figures";
const std::string kSecondTitle = "Release notes";

int px(int n)
{
    return crv::gui::scaled(n, crv::gui::style.scale);
}

// A source list as the library hands it out: screens first, then windows.
crv::voxalin::DesktopCaptureSourceList listOf(const QList<QPair<int, QSize>>& entries)
{
    auto list = std::make_shared<std::vector<crv::voxalin::DesktopCaptureSource>>();
    int index[2] = {0, 0};
    for (const auto& [type, size] : entries) {
        crv::voxalin::DesktopCaptureSource source;
        source.id = {type, 100 + qint64(list->size()), index[type]++};
        source.title = type == 0 ? "screen" : "window " + std::to_string(list->size());
        source.thumbnailWidth = size.width();
        source.thumbnailHeight = size.height();
        source.thumbnailStride = size.width() * 4;
        source.thumbnail = new uint32_t[size_t(size.width()) * size_t(size.height())]();
        list->push_back(std::move(source));
    }
    return list;
}

// The camera's buttons show only where the machine has a camera.
QList<int> withVideo(QList<int> buttons)
{
    if (!crv::calls::hasVideoCaptureDevices())
        buttons.removeAll(B::VideoButton);
    return buttons;
}

// The frame extents (left, right, top, bottom) the window manager puts on a
// window it manages; empty before it does.
QList<long> frameExtents(WId window)
{
    QList<long> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    const Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, ::Window(window), atom, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == 0 &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(values[i]);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return out;
}

// Runs xdotool on the test's display: real pointer events, which the window
// manager sees too.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Sees the native window's presses before the window does.
class PressWatch : public QObject {
public:
    explicit PressWatch(QWindow* window) { window->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

bool pointerTo(const QPoint& global)
{
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

}  // namespace

class TestCallWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new CallScreen(window, context);
                                   });
        crv::gui::CallSidePanel::setChatPanelMaker([](QWidget* parent, CallScreen* screen) {
            return new crv::gui::CallChatPanel(parent, screen);
        });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.manager();
    }
    void cleanupTestCase()
    {
        rig_.stop();
        crv::gui::CallSidePanel::setChatPanelMaker({});
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
        crv::calls::cleanupCallLibrary();
    }
    void cleanup()
    {
        crv::UiFacadeImpl* facade = rig_.facade();
        gm::CallWidget::timings() = gm::CallWidget::Timings();
        QVERIFY(rig_.clearOverlay());
        QVERIFY(rig_.leave());
        facade->setCallGuiMode(gm::NoCallGui);
        if (facade->isMainWindowMinimized())
            facade->activateMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!facade->isMainWindowMinimized(), kWait);
    }

    void ringingWindowHasFixedSize();
    void acceptedWindowResizes_data();
    void acceptedWindowResizes();
    void avatarFitsTheVideoArea_data();
    void avatarFitsTheVideoArea();
    void windowIsFrameless_data();
    void windowIsFrameless();
    void edgesResizeWindow_data();
    void edgesResizeWindow();
    void sourceModelsSplitTheList();
    void cellWidthAndAllowance();
    void sharingRealWindows();
    void closingWindow_data();
    void closingWindow();
    void moreMenuLeavesFloatingWindow_data();
    void moreMenuLeavesFloatingWindow();
    void fullScreenChatOpensMainWindow();
    void fullScreenBarHidesOverTallVideo();
    void remoteStreamChangesShape_data();
    void remoteStreamChangesShape();
    void whiteboardReopensInPlace();
    void whiteboardAboveFullScreenCall();
    // Last: it empties the organisation's model.
    void contextResetLeavesNoPeerToDraw();

private:
    // The window manager's stacking order, bottom first.
    static QList<quint64> stacking()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QList<quint64> out;
        if (!xprop.waitForFinished(5000))
            return out;
        const QByteArray text = xprop.readAllStandardOutput();
        for (const QByteArray& item : text.mid(text.indexOf('#') + 1).split(','))
            out.append(item.trimmed().toULongLong(nullptr, 16));
        return out;
    }
    static bool isAbove(QWidget* upper, QWidget* lower)
    {
        const QList<quint64> order = stacking();
        const qsizetype up = order.indexOf(quint64(upper->winId()));
        const qsizetype low = order.indexOf(quint64(lower->winId()));
        return up >= 0 && low >= 0 && up > low;
    }
    // Whether `holds` comes to be true at two looks in a row: the stacking
    // is read live, and the manager restacks on its own while it hands the
    // focus on, so one look can fall between two of its steps.
    template <class Condition>
    static bool settles(Condition holds)
    {
        bool before = false;
        return QTest::qWaitFor(
            [&] {
                const bool now = holds();
                const bool twice = before && now;
                before = now;
                return twice;
            },
            kWait);
    }

    // The indexes of the window body's shown buttons, left to right.
    static QList<int> shownButtons(CallWindow* window)
    {
        QList<int> out;
        B* panel = window->body()->controlPanel();
        for (int i = 0; i < B::kButtonCount; ++i) {
            if (panel->isButtonShown(i) && !panel->isButtonInMenu(i))
                out.append(i);
        }
        return out;
    }

    // The call window of the mode: a window of its own while ringing (kept
    // in `own`), else the facade's for an accepted call.
    QPointer<CallWindow> openWindow(int mode, bool ringing, std::unique_ptr<CallWindow>& own)
    {
        if (ringing) {
            rig_.enter(Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING});
            own = std::make_unique<CallWindow>(mode);
            own->activate();
            return own.get();
        }
        rig_.enter(Situation{});
        rig_.facade()->setCallGuiMode(mode);
        return rig_.facade()->callWindow();
    }

    CallViewRig rig_;
};

void TestCallWindows::ringingWindowHasFixedSize()
{
    rig_.enter(Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING});
    CallWindow window(crv::gui::Floating);
    window.activate();
    QVERIFY(window.body()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWait);
    const int m = window.body()->controlPanelMinimumWidth();
    const QSize fixed((m + crv::gui::style.px16) * 2, window.body()->controlPanelHeight() +
                                                          4 * crv::gui::style.px16 +
                                                          int(2.0 * m / (4.0 / 3.0)));
    QCOMPARE(window.minimumSize(), fixed);
    QCOMPARE(window.maximumSize(), fixed);
    // Shown at that size, centred on the main window.
    QCOMPARE(window.normalSize(), fixed);
    QWindow* main = crv::UiFacade::instance()->mainWindowHandle();
    QVERIFY(main && main->isVisible());
    const QRect around = main->geometry();
    const QPoint centre((around.left() + around.right()) / 2, (around.top() + around.bottom()) / 2);
    const QRect wanted(centre.x() - fixed.width() / 2, centre.y() - fixed.height() / 2,
                       fixed.width(), fixed.height());
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), wanted, kWait);
    // Not accepted: the header has no close button.
    QCOMPARE(window.flags() & 0x3, 1);
    QVERIFY(dialogtest::DialogRig::save(&window, QStringLiteral("callwindow_ringing")));
    window.deactivate();
    QVERIFY(!window.isVisible());
}

void TestCallWindows::acceptedWindowResizes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("floating") << int(crv::gui::Floating);
    QTest::newRow("sharing strip") << int(crv::gui::ScreenSharing);
    QTest::newRow("full screen") << int(crv::gui::FullScreen);
}

void TestCallWindows::acceptedWindowResizes()
{
    QFETCH(int, mode);
    rig_.enter(Situation{});
    CallWindow window(mode);
    window.activate();
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWait);
    QCOMPARE(window.flags() & 0x3, 2);
    const int m = window.body()->controlPanelMinimumWidth();
    if (mode == crv::gui::ScreenSharing) {
        const int h = window.body()->controlPanelHeight();
        QCOMPARE(window.minimumSize(), QSize(m + px(120), h));
        QCOMPARE(window.maximumSize(), QSize(16777215, h));
    } else {
        // Full screen widens the bar after the limits were taken.
        if (mode != crv::gui::FullScreen)
            QCOMPARE(window.minimumWidth(), m);
        QCOMPARE(window.minimumHeight(),
                 window.body()->controlPanelMinimumHeight() + crv::gui::style.px16 + px(260));
        QCOMPARE(window.maximumSize(), QSize(16777215, 16777215));
    }
    QCOMPARE(window.normalSize(), window.minimumSize());
    QCOMPARE(window.isFullScreen(), mode == crv::gui::FullScreen);
    QVERIFY(dialogtest::DialogRig::save(&window, QStringLiteral("callwindow_mode%1").arg(mode)));
    window.deactivate();
}

void TestCallWindows::avatarFitsTheVideoArea_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fullSize");
    QTest::newRow("ringing window") << QSize(632, 573) << true;
    // As low as the smallest window where the bar has few buttons: less
    // room than the whole group needs.
    QTest::newRow("low body") << QSize(340, 370) << false;
    QTest::newRow("tall body") << QSize(300, 900) << true;
}

void TestCallWindows::avatarFitsTheVideoArea()
{
    QFETCH(QSize, size);
    QFETCH(bool, fullSize);
    rig_.enter(Situation{});
    QWidget host;
    host.resize(px(size.width()), px(size.height()));
    auto* body = new gm::CallWidget(&host, crv::gui::Floating, QSize(px(64), px(64)));
    body->setGeometry(host.rect());
    body->activate();
    // Laid out as a shown body is, without a window of its own on screen.
    body->layoutContent();
    QTRY_VERIFY_WITH_TIMEOUT(!body->avatarViewRect().isEmpty(), kWait);
    const QRect area = body->videoSurface()->geometry();
    const QRect avatar = body->avatarViewRect();
    QCOMPARE(avatar.width(), avatar.height());
    // The avatar and its glow are whole inside the video area.
    const int glow = crv::gui::style.px16;
    QVERIFY2(area.contains(avatar.adjusted(-glow, -glow, glow, glow)),
             qPrintable(QStringLiteral("avatar at %1,%2 side %3 in area %4,%5 %6x%7")
                            .arg(avatar.x())
                            .arg(avatar.y())
                            .arg(avatar.width())
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())));
    QCOMPARE(avatar.width() == crv::gui::style.callScreen.value3, fullSize);
    body->deactivate();
}

void TestCallWindows::windowIsFrameless_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ringing");
    QTest::newRow("floating") << int(crv::gui::Floating) << false;
    QTest::newRow("sharing strip") << int(crv::gui::ScreenSharing) << false;
    QTest::newRow("full screen") << int(crv::gui::FullScreen) << false;
    QTest::newRow("floating, ringing then accepted") << int(crv::gui::Floating) << true;
}

// The facade's call window has no frame of the window manager in any mode,
// also after the call's acceptance changed the header's flags; the small
// ones are tool windows above the others.
void TestCallWindows::windowIsFrameless()
{
    QFETCH(int, mode);
    QFETCH(bool, ringing);
    // The facade makes a new window when the call is accepted: the change
    // of a window's own flags needs a window of its own.
    std::unique_ptr<CallWindow> own;
    QPointer<CallWindow> window = openWindow(mode, ringing, own);
    QVERIFY(window);
    QCOMPARE(window->callGuiMode(), mode);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    if (ringing) {
        QCOMPARE(window->flags() & 0x3, 1);
        rig_.call()->setFlags(crv::Accepted, true);
        rig_.call()->setState(crv::ACTIVE);
        QCOMPARE(window->flags() & 0x3, 2);
        window->showWindow(false);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    }
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(window->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->windowType(), mode == crv::gui::FullScreen ? Qt::Window : Qt::Tool);
    if (mode != crv::gui::FullScreen)
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QList<long> extents;
    QTRY_VERIFY_WITH_TIMEOUT(!(extents = frameExtents(window->winId())).isEmpty(), kWait);
    QCOMPARE(extents, QList<long>({0, 0, 0, 0}));
    if (own)
        own->deactivate();
}

void TestCallWindows::edgesResizeWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ringing");
    QTest::addColumn<int>("edges");
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<QSize>("growth");
    const int left = int(Qt::LeftEdge);
    const int bottom = int(Qt::BottomEdge);
    QTest::newRow("floating, bottom left corner")
        << int(gm::Floating) << false << (left | bottom) << QPoint(-60, 40) << QSize(60, 40);
    QTest::newRow("floating, left edge")
        << int(gm::Floating) << false << left << QPoint(-50, 0) << QSize(50, 0);
    QTest::newRow("sharing strip, only wider")
        << int(gm::ScreenSharing) << false << (left | bottom) << QPoint(-80, 30) << QSize(80, 0);
    QTest::newRow("ringing, fixed")
        << int(gm::Floating) << true << (left | bottom) << QPoint(-60, 40) << QSize(0, 0);
}

// The frameless window is resized by a press at its edges and the pointer's
// travel, within its limits; a press inside goes on moving it.
void TestCallWindows::edgesResizeWindow()
{
    QFETCH(int, mode);
    QFETCH(bool, ringing);
    QFETCH(int, edges);
    QFETCH(QPoint, travel);
    QFETCH(QSize, growth);
    std::unique_ptr<CallWindow> own;
    QPointer<CallWindow> window = openWindow(mode, ringing, own);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::WindowManagerScope::manages(window->winId()), kWait);
    // Centred, placed in the corner (not while ringing), and the kit's
    // second try at each geometry is over.
    QTRY_VERIFY_WITH_TIMEOUT(window->geometryChecks() >= (ringing ? 1 : 2), kWait);
    const QRect before = window->geometry();
    const QRect inner = window->rect();
    QPoint press((edges & Qt::LeftEdge) ? 1 : inner.center().x(),
                 (edges & Qt::BottomEdge) ? inner.bottom() - 1 : inner.center().y());
    const Qt::Edges expected = ringing ? Qt::Edges() : Qt::Edges(edges);
    Qt::Edges wanted = expected;
    if (mode == gm::ScreenSharing)
        wanted &= ~Qt::Edges(Qt::BottomEdge);
    QCOMPARE(window->resizeEdgesAt(press), wanted);
    QCOMPARE(window->resizeEdgesAt(inner.center()), Qt::Edges());
    if (!expected) {
        // A fixed window has no edge to take.
        if (own)
            own->deactivate();
        return;
    }
    const QPoint start = window->mapToGlobal(press);
    PressWatch watch(window->windowHandle());
    QVERIFY(pointerTo(start));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    // A failed check lets go of the button too, for the tests after it.
    auto release = qScopeGuard([] { xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); });
    QTRY_COMPARE_WITH_TIMEOUT(watch.presses, 1, kWait);
    // The window manager takes the pointer a moment after the press: the
    // pointer goes on moving until the window follows, then to the end.
    const QPoint middle = start + travel / 2;
    int nudge = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        pointerTo(middle + QPoint(0, ++nudge % 2)) && window->size() != before.size(), kWait);
    QVERIFY(pointerTo(start + travel));
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), before.size() + growth, kWait);
    release.dismiss();
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    // The edges across from the pressed ones stay.
    QCOMPARE(window->geometry().right(), before.right());
    QCOMPARE(window->geometry().top(), before.top());
    QVERIFY(pointerTo(QPoint(0, 0)));
    if (own)
        own->deactivate();
}

void TestCallWindows::sourceModelsSplitTheList()
{
    ScreenCaptureSourcesModel screens(nullptr);
    ScreenCaptureSourcesModel windows(nullptr);
    const auto mixed = listOf(
        {{0, {1920, 1080}}, {0, {1280, 1024}}, {1, {640, 480}}, {1, {300, 200}}, {1, {200, 300}}});
    screens.setSources(mixed, 0);
    windows.setSources(mixed, 1);
    QCOMPARE(screens.rowCount(), 2);
    QCOMPARE(windows.rowCount(), 3);
    QCOMPARE(screens.index(0).data(ScreenCaptureSourcesModel::NameRole).toString(),
             QStringLiteral("Screen 1"));
    QCOMPARE(screens.index(1).data(ScreenCaptureSourcesModel::NameRole).toString(),
             QStringLiteral("Screen 2"));
    QCOMPARE(windows.index(0).data(ScreenCaptureSourcesModel::NameRole).toString(),
             QStringLiteral("window 2"));
    QCOMPARE(windows.index(2)
                 .data(ScreenCaptureSourcesModel::IdRole)
                 .value<crv::voxalin::DesktopCaptureSourceId>()
                 .id,
             qint64(104));
    QCOMPARE(windows.index(0).data(ScreenCaptureSourcesModel::PixelsRole).toByteArray().size(),
             640 * 4 * 480);
    // Outside the rows: nothing.
    QVERIFY(!windows.index(3).data(ScreenCaptureSourcesModel::NameRole).isValid());

    const auto onlyScreens = listOf({{0, {800, 600}}, {0, {800, 600}}});
    screens.setSources(onlyScreens, 0);
    windows.setSources(onlyScreens, 1);
    QCOMPARE(screens.rowCount(), 2);
    QCOMPARE(windows.rowCount(), 0);
    const auto onlyWindows = listOf({{1, {800, 600}}});
    screens.setSources(onlyWindows, 0);
    windows.setSources(onlyWindows, 1);
    QCOMPARE(screens.rowCount(), 0);
    QCOMPARE(windows.rowCount(), 1);
}

void TestCallWindows::cellWidthAndAllowance()
{
    QCOMPARE(ScreenSharingDialogContent::cellWidthFor(627), 297);
    QCOMPARE(ScreenSharingDialogContent::cellWidthFor(300), 180);
    // Under one cell the layout still has a column.
    ScreenSharingDialogContent content(nullptr);
    content.layoutFor(120);
    QCOMPARE(content.width(), 120);
}

void TestCallWindows::sharingRealWindows()
{
    QVERIFY(crv::calls::initializeCallLibrary());
    testsupport::X11TestWindow first;
    testsupport::X11TestWindow second;
    QVERIFY2(first.show(kFirstTitle, 0xc03030, 40, 40, 400, 300), first.error().c_str());
    QVERIFY2(second.show(kSecondTitle, 0x3030c0, 500, 60, 320, 240), second.error().c_str());

    // The bar of the call in the main window opens the dialog.
    rig_.enter(Situation{});
    rig_.call()->setFlags(crv::DesktopMuted, true);
    crv::UiFacadeImpl* facade = rig_.facade();
    callviewtest::BodyHost main(gm::InMainWindow, QSize(1400, 700));
    main.host->show();
    main.body->activate();
    QVERIFY(main.shown().contains(B::ScreencastButton));
    QTest::mouseClick(main.icon(B::ScreencastButton), Qt::LeftButton);
    auto* dialog = rig_.waitFor<ScreenSharingDialog>();
    QVERIFY(dialog);
    QSignalSpy picked(dialog, &ScreenSharingDialog::sourceSelected);
    ScreenSharingDialogContent* content = dialog->content();
    QVERIFY(content->screensModel()->rowCount() >= 1);
    QCOMPARE(content->screensModel()->index(0).data(ScreenCaptureSourcesModel::NameRole).toString(),
             QStringLiteral("Screen 1"));
    int firstRow = -1;
    QStringList titles;
    for (int row = 0; row < content->windowsModel()->rowCount(); ++row) {
        const QModelIndex index = content->windowsModel()->index(row);
        const QString title = index.data(ScreenCaptureSourcesModel::NameRole).toString();
        titles.append(title);
        if (title == QString::fromStdString(kFirstTitle)) {
            firstRow = row;
            QVERIFY(index.data(ScreenCaptureSourcesModel::WidthRole).toInt() > 0);
        }
    }
    QVERIFY2(firstRow >= 0, qPrintable(titles.join(QLatin1Char(','))));
    QVERIFY(titles.contains(QString::fromStdString(kSecondTitle)));
    if (crv::gui::style.scale == 1.0f)
        QCOMPARE(content->screensView()->gridSize().width(), 297);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("screensharing_dialog")));

    crv::gui::ListView* view = content->windowsView();
    const QRect cell = view->visualRect(content->windowsModel()->index(firstRow));
    QVERIFY(cell.isValid());
    view->scrollTo(content->windowsModel()->index(firstRow));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(content->windowsModel()->index(firstRow)).center());
    QTRY_COMPARE_WITH_TIMEOUT(picked.size(), 1, kWait);
    const auto id = picked.first().first().value<crv::voxalin::DesktopCaptureSourceId>();
    QCOMPARE(id.type, 1);
    QCOMPARE(id.id, first.id());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ScreenSharingDialog>(), kWait);

    // Sharing the window runs in the strip.
    QCOMPARE(facade->callGuiMode(), int(gm::ScreenSharing));
    CallWindow* strip = facade->callWindow();
    QVERIFY(strip);
    QCOMPARE(strip->body()->callGuiMode(), int(gm::ScreenSharing));
    QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), kWait);
    QCOMPARE(shownButtons(strip), withVideo({B::BackButton, B::ScreencastButton, B::MicButton,
                                             B::VideoButton, B::EndCallButton}));
    QVERIFY(!rig_.call()->testFlags(crv::DesktopMuted));
    QCOMPARE(rig_.call()->desktopCaptureSourceId().type, 1);
    QCOMPARE(rig_.call()->desktopCaptureSourceId().id, first.id());
    // The main window steps aside without asking to quit the application,
    // and the strip keeps the top right corner of the screen.
    QVERIFY(!rig_.current<crv::gui::MessageBox>());
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->isVisible(), kWait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(facade->isMainWindowMinimized(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(strip->geometryChecks() > 0, kWait);
    const QRect area = strip->screen()->geometry();
    // The window manager's frame, when it was already known, sits between
    // the corner and the client area.
    const QRect client = strip->geometry();
    const int right = area.right() - px(8) - client.right();
    const int top = client.top() - (area.top() + px(8));
    QVERIFY2(right >= 0 && right <= 4 && top >= 0 && top <= 40,
             qPrintable(QStringLiteral("%1,%2").arg(right).arg(top)));
    QVERIFY(dialogtest::DialogRig::save(strip, QStringLiteral("callwindow_sharing_strip")));
}

void TestCallWindows::closingWindow_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("main window minimised") << true;
    QTest::newRow("main window shown") << false;
}

// Closing the floating window of an accepted call brings a minimised main
// window back, or moves the call into the shown one; either way the call
// ends up in the main window.
void TestCallWindows::closingWindow()
{
    QFETCH(bool, minimised);
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    if (minimised) {
        rig_.window()->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(facade->isMainWindowMinimized(), kWait);
    }
    facade->setCallGuiMode(gm::Floating);
    QPointer<CallWindow> window = facade->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    QCOMPARE(facade->callWindow(), window.data());
    window->close();
    // The shown main window takes the call.
    QTRY_VERIFY_WITH_TIMEOUT(!facade->isMainWindowMinimized(), kWait);
    QVERIFY(rig_.window()->isVisible());
    QVERIFY(!window);
    QCOMPARE(facade->callGuiMode(), int(gm::InMainWindow));
    QCOMPARE(rig_.window()->currentScreenId(), MainWindow::ScreenCall);
}

void TestCallWindows::moreMenuLeavesFloatingWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mode");
    QTest::newRow("back") << int(B::BackButton) << int(gm::InMainWindow);
    QTest::newRow("full screen") << int(B::FullScreenButton) << int(gm::FullScreen);
}

// In the narrow floating window every button sits in the More menu; a row
// that changes the call GUI mode deletes the window with its bar and menu
// while the click is still being handled, and the call moves on.
void TestCallWindows::moreMenuLeavesFloatingWindow()
{
    QFETCH(int, button);
    QFETCH(int, mode);
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(gm::Floating);
    QPointer<CallWindow> window = facade->callWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    B* panel = window->body()->controlPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isButtonInMenu(button), kWait);
    panel->showMoreMenu();
    crv::gui::MenuToolBox* menu = panel->moreMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    crv::gui::MenuToolBoxItem* row = nullptr;
    for (crv::gui::MenuToolBoxItem* item : menu->items()) {
        if (item->id() == button)
            row = item;
    }
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->isVisible(), kWait);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(facade->callGuiMode(), mode);
    QVERIFY(!window);
    QVERIFY(rig_.manager()->callEntity()->isActive());
}

// Chat in the full-screen window leaves full screen for the main window's
// call screen with its chat open.
void TestCallWindows::fullScreenChatOpensMainWindow()
{
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(gm::FullScreen);
    CallWindow* window = facade->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    QVERIFY(shownButtons(window).contains(B::ChatButton));
    QTest::mouseClick(window->body()->controlPanel()->button(B::ChatButton)->iconButton(),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(facade->callGuiMode(), int(gm::InMainWindow), kWait);
    QVERIFY(!facade->callWindow());
    QCOMPARE(rig_.window()->currentScreenId(), MainWindow::ScreenCall);
    auto* screen = qobject_cast<CallScreen*>(rig_.window()->screen(MainWindow::ScreenCall));
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->sidePanel()->isHistoryOpen(), kWait);
    QVERIFY(screen->callWidget()->controlPanel()->button(B::ChatButton)->iconButton()->isChecked());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callwindow_chat_in_main")));
}

// Over a central remote video taller than the room above the bar, the
// full-screen bar slides away after the idle delay, comes back when the
// pointer nears the bottom and goes again once the pointer rests higher up.
void TestCallWindows::fullScreenBarHidesOverTallVideo()
{
    constexpr int kIdleMs = 200;
    gm::CallWidget::timings().hideMs = kIdleMs;
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(gm::FullScreen);
    QPointer<CallWindow> window = facade->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isFullScreen(), kWait);
    gm::CallWidget* body = window->body();
    const int ph = body->controlPanel()->preferredHeight();
    QTRY_VERIFY_WITH_TIMEOUT(body->height() > 2 * ph, kWait);

    callscreenstest::FrameFeed feed(callscreenstest::Picture{640, body->height() * 3 / 2}, 15);
    feed.sendFrame();
    emit rig_.manager()->rendererChanged(feed.renderer(), crv::voxalin::RemoteVideo);
    feed.sendFrame();
    // A click on the remote tile puts it in the centre and arms the delay.
    gm::CallVideoSurface* surface = body->videoSurface();
    QTRY_VERIFY_WITH_TIMEOUT(surface->remoteVideo(gm::CallVideoSurface::kOneToOne) &&
                                 surface->remoteVideo(gm::CallVideoSurface::kOneToOne)->hasVideo(),
                             kWait);
    gm::VideoWidget* tile = surface->remoteVideo(gm::CallVideoSurface::kOneToOne);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(surface->centralVideoSize().height() > body->height(), kWait);
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(body->panelHeightValue(), 0, kWait);
    QVERIFY(clock.elapsed() >= kIdleMs * 9 / 10);
    QCOMPARE(body->controlPanel()->y(), body->height());

    // The pointer in the bottom band brings it back.
    QTest::mouseMove(body, QPoint(body->width() / 2, body->height() - ph / 2));
    QTRY_COMPARE_WITH_TIMEOUT(body->panelHeightValue(), ph, kWait);
    QCOMPARE(body->controlPanel()->y(), body->height() - ph);

    // Resting higher up, it goes again.
    QTest::mouseMove(body, QPoint(body->width() / 2, ph));
    QTRY_COMPARE_WITH_TIMEOUT(body->panelHeightValue(), 0, kWait);
    emit rig_.manager()->rendererChanged(nullptr, crv::voxalin::RemoteVideo);
}

void TestCallWindows::remoteStreamChangesShape_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("floating") << int(gm::Floating);
    QTest::newRow("full screen") << int(gm::FullScreen);
}

// The other side's stream changes size, shape and rotation during the call:
// the window keeps its size, and the remote tile stays in the surface,
// centred, with the picture's aspect; sizes the tile does not accept leave
// the last picture's size.
void TestCallWindows::remoteStreamChangesShape()
{
    QFETCH(int, mode);
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(mode);
    QPointer<CallWindow> window = facade->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    gm::CallWidget* body = window->body();
    gm::CallVideoSurface* surface = body->videoSurface();
    callscreenstest::FrameFeed feed(callscreenstest::Picture{}, 0);
    feed.sendFrame();
    emit rig_.manager()->rendererChanged(feed.renderer(), crv::voxalin::RemoteVideo);
    const auto done = qScopeGuard(
        [this] { emit rig_.manager()->rendererChanged(nullptr, crv::voxalin::RemoteVideo); });
    feed.sendFrame();
    QTRY_VERIFY_WITH_TIMEOUT(surface->remoteVideo(gm::CallVideoSurface::kOneToOne) &&
                                 surface->remoteVideo(gm::CallVideoSurface::kOneToOne)->hasVideo(),
                             kWait);
    gm::VideoWidget* tile = surface->remoteVideo(gm::CallVideoSurface::kOneToOne);
    const QSize windowSize = window->size();
    struct Step {
        int width, height, rotation;
        QSize upright;
    };
    const QList<Step> steps = {
        {640, 480, 0, QSize(640, 480)},     {1920, 1080, 0, QSize(1920, 1080)},
        {320, 240, 0, QSize(320, 240)},     {480, 854, 0, QSize(480, 854)},
        {640, 480, 90, QSize(480, 640)},    {640, 480, 270, QSize(480, 640)},
        {3840, 2160, 0, QSize(3840, 2160)}, {32, 3072, 0, QSize(32, 3072)},
        {4096, 32, 0, QSize(4096, 32)},     {1, 1000, 0, QSize(4096, 32)},
        {4000, 16, 0, QSize(4096, 32)},     {640, 480, 180, QSize(640, 480)},
    };
    for (const Step& step : steps) {
        const QString what =
            QStringLiteral("%1x%2 turned %3").arg(step.width).arg(step.height).arg(step.rotation);
        feed.setPicture({step.width, step.height, 0xFF0000, 0x0000FF, step.rotation});
        feed.sendFrame();
        QTRY_VERIFY2(tile->videoSize() == step.upright, qPrintable(what));
        QTRY_VERIFY2(tile->isVisible() && surface->rect().contains(tile->geometry()),
                     qPrintable(what));
        const QPoint middle = tile->geometry().center();
        QVERIFY2(std::abs(middle.x() - surface->rect().center().x()) <= 1 &&
                     std::abs(middle.y() - surface->rect().center().y()) <= 1,
                 qPrintable(what));
        QCOMPARE(window->size(), windowSize);
        QVERIFY(!window->grab().isNull());
    }
}

// The whiteboard, closed and opened again for sharing, comes back where the
// facade placed it the first time: the manager's frame does not move it.
void TestCallWindows::whiteboardReopensInPlace()
{
    crv::UiFacadeImpl* facade = rig_.facade();
    const QRect placed = crv::UiFacadeImpl::whiteboardPlacement(facade->screen()->geometry());
    facade->showWhiteboard(true);
    QPointer<crv::gui::WhiteboardWindow> window = facade->whiteboardWindow();
    QVERIFY(window);
    const auto restore = qScopeGuard([facade] { facade->hideWhiteboard(); });
    for (int round = 0; round < 3; ++round) {
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::WindowManagerScope::manages(window->winId()), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(window->windowHandle()->frameMargins().top() > 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), placed, kWait);
        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::WindowManagerScope::manages(window->winId()), kWait);
        facade->showWhiteboard(true);
        QCOMPARE(facade->whiteboardWindow(), window.data());
    }
}

// The whiteboard shared from a full-screen call window comes above it, and
// stays above when the call window is activated again.
void TestCallWindows::whiteboardAboveFullScreenCall()
{
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(gm::FullScreen);
    QPointer<CallWindow> call = facade->callWindow();
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(call->isVisible() && call->isFullScreen(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::WindowManagerScope::manages(call->winId()), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(call->isActiveWindow(), kWait);

    facade->showWhiteboard(true);
    QPointer<crv::gui::WhiteboardWindow> board = facade->whiteboardWindow();
    QVERIFY(board);
    const quint64 boardId = board->winId();
    // Hidden until the manager lets go, so that the next show maps it.
    const auto restore = qScopeGuard([facade, boardId] {
        facade->hideWhiteboard();
        if (!QTest::qWaitFor(
                [boardId] { return !testsupport::WindowManagerScope::manages(boardId); }, kWait))
            qWarning("the window manager still manages the whiteboard");
    });
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::WindowManagerScope::manages(boardId), kWait);
    QVERIFY(settles([&] { return isAbove(board, call); }));

    // A click on the call window activates it.
    QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
    call->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(focus.begin(), focus.end(),
                                         [&call](const QList<QVariant>& args) {
                                             return args.value(0).value<QWindow*>() ==
                                                    call->windowHandle();
                                         }),
                             kWait);
    QVERIFY(settles([&] { return board->isActiveWindow() && isAbove(board, call); }));
    QVERIFY(call->isFullScreen());
}

// A floating call window that outlives its call (the facade keeps the call
// mode while the application is locked) and the reset of the organisation's
// model, as on signing out from the lock screen: the window's body forgets
// the peer it drew, and painting it again reads nothing freed.
void TestCallWindows::contextResetLeavesNoPeerToDraw()
{
    rig_.enter(Situation{});
    crv::UiFacadeImpl* facade = rig_.facade();
    facade->setCallGuiMode(gm::Floating);
    QPointer<CallWindow> window = facade->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    gm::CallWidget* body = window->body();
    QCOMPARE(body->peer(), rig_.model()->findPeer(PeerId::User, callviewtest::kOther));
    QVERIFY(body->peer());

    rig_.context()->reset();
    QVERIFY(window);
    QCOMPARE(body->peer(), nullptr);
    QVERIFY(!body->grab().isNull());
}

int main(int argc, char** argv)
{
    // A window manager marks the test windows as managed.
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), true);
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return windowstest::runTests<TestCallWindows>(argc, argv);
}

#include "tst_callwindows.moc"
