// The floating window beside a real main window under a window manager:
// placement, the windowed size, the second try at a geometry, window flags,
// staying above normal windows, full-screen changes and the header's button.

#include "tests/gui/support/guitest.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/floatingwindow.h"
#include "gui/widgets/iconbutton.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using crv::gui::RVFloatingWindow;

namespace {

// Lets the tests choose the flags and count the full-screen notifications; the flat fill gives the
// screenshots something visible.
class TestWindow : public RVFloatingWindow {
public:
    explicit TestWindow(int flags) : RVFloatingWindow(flags, Qt::Window) {}

    int fullScreenChanges = 0;
    QRect laidOut;

    void layoutContent(const QRect& rect) override { laidOut = rect; }
    void paintContent(QPainter& painter, const QRect& rect) override
    {
        painter.fillRect(rect, QColor(200, 220, 240));
    }
    void fullScreenChanged() override { ++fullScreenChanges; }
};

QPoint centreOf(const QRect& r)
{
    // With right() = left + width - 1, a main window at (200, 150) of 900 by 600 has its centre at
    // ((200 + 1099) / 2, (150 + 749) / 2) = (649, 449).
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// What xprop reads of a property, of a window or (id 0) of the root window.
QString xprop(WId id, const QString& property)
{
    QProcess process;
    QStringList arguments = id ? QStringList{QStringLiteral("-id"), QString::number(id)}
                               : QStringList{QStringLiteral("-root")};
    arguments.append(property);
    process.start(QStringLiteral("xprop"), arguments);
    // A program that does not start, or runs longer than five seconds, gives an empty string.
    // Callers that look for a name in the text then see it as absent, and those inside QTRY_VERIFY
    // ask again.
    if (!process.waitForFinished(5000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window manager's stacking order of the managed windows, bottom first.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString text = xprop(0, QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    // The group leaves out the 0x prefix, and the digits are read in base 16: 0x1a00007 becomes
    // 27262983. The order of the matches is kept, since the position in the list is the stacking
    // level.
    static const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]+)"));
    for (const QRegularExpressionMatch& m : hex.globalMatch(text))
        ids.append(WId(m.captured(1).toULongLong(nullptr, 16)));
    return ids;
}

bool stackedAbove(WId upper, WId lower)
{
    // One snapshot serves both lookups, so the two positions belong to the same moment. The
    // contains() tests matter because indexOf() gives -1 for a missing window, and any listed
    // window would then count as above it.
    const QList<WId> order = stacking();
    return order.contains(upper) && order.contains(lower) &&
           order.indexOf(upper) > order.indexOf(lower);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create an atom that does not exist yet. Waiting for the reply makes
    // this a round trip; the reply is allocated by xcb and has to be freed here, and free()
    // accepts the null of a failed request.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Asks the window manager, as its title-bar buttons do, to close
// (_NET_CLOSE_WINDOW) or to minimise (WM_CHANGE_STATE, IconicState) a window.
void askWindowManager(WId id, const char* request)
{
    // The interface is null unless Qt runs on its xcb platform. A failed QVERIFY in this helper
    // records the failure but returns from the helper alone, so the calling test goes on.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t message;
    // Zeroing first means that the data words not set below are sent as 0, among them the
    // timestamp of a close request.
    std::memset(&message, 0, sizeof(message));
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(id);
    message.type = atom(connection, request);
    QVERIFY(message.type != XCB_ATOM_NONE);
    // The two messages keep their argument in different words: WM_CHANGE_STATE has the wanted
    // state in the first, while _NET_CLOSE_WINDOW has a timestamp there and the source of the
    // request in the second, where 2 stands for a direct user action.
    if (std::strcmp(request, "WM_CHANGE_STATE") == 0)
        message.data.data32[0] = 3;
    else
        message.data.data32[1] = 2;
    // The event goes to the root window with the substructure masks, because that is where a
    // window manager listens; message.window tells it which window is meant.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without the flush the event could stay in this process while the
    // test waits for its effect.
    xcb_flush(connection);
}

}  // namespace

class TestFloatingWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a main window that one test moved or
    // raised is not carried over to the next.
    void init()
    {
        main_ = std::make_unique<QWidget>();
        main_->setWindowTitle(QStringLiteral("main"));
        main_->setGeometry(200, 150, 900, 600);
        QVERIFY(guitest::showAndExpose(main_.get()));
        // Read after the show, since the widget has no window handle before its native window is
        // created.
        guitest::facade()->mainWindow = main_->windowHandle();
        guitest::facade()->minimized = false;
    }

    void cleanup()
    {
        // The facade lets go of the QWindow before the widget that owns it is destroyed.
        guitest::facade()->mainWindow = nullptr;
        guitest::facade()->minimized = false;
        main_.reset();
    }

    void centredOnMainWindow()
    {
        TestWindow window(0);
        // Checks the default delay before the second try; other tests set a shorter one on their
        // own window.
        QCOMPARE(window.geometryRetryDelay(), 250);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The windowed side is 400 scaled and rounded: a scale of 1 gives 400, and 1.25 gives
        // qRound(500.01) = 500.
        const int side = qRound(400 * crv::gui::style.scale + 0.01);
        QCOMPARE(window.size(), QSize(side, side));
        const QPoint centre = centreOf(main_->windowHandle()->geometry());
        // At scale 1, with the main window's centre at (649, 449), this is (449, 249) with a size
        // of 400 by 400.
        QCOMPARE(window.requestedGeometry(),
                 QRect(centre.x() - side / 2, centre.y() - side / 2, side, side));
        QTRY_COMPARE(window.geometry(), window.requestedGeometry());
        QCOMPARE(window.fullScreenChanges, 0);
        QVERIFY(window.header()->isHidden());
        guitest::saveScreenshot(&window, QStringLiteral("floating-windowed"));
    }

    void centredOnScreenWhenMainMinimised()
    {
        // The main window itself stays visible; the floating window learns of the minimised state
        // from the facade.
        guitest::facade()->minimized = true;
        TestWindow window(0);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The centre is that of the whole screen, not of the area left free by panels.
        const QRect screen = window.screen()->geometry();
        const QPoint centre = centreOf(screen);
        const int side = window.width();
        QCOMPARE(window.requestedGeometry().topLeft(),
                 QPoint(centre.x() - side / 2, centre.y() - side / 2));
    }

    // Centred over a main window near the screen's corner, or larger than
    // the screen, the window comes inside the free area, shrunk to it.
    void keptInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("grown");
        // At scale 1 the centre is (1149, 899), so the centred window would reach from (949, 699)
        // to (1348, 1098). A size of (0, 0) is null and keeps the default windowed size.
        QTest::newRow("main window at the bottom right")
            << QRect(700, 600, 900, 600) << QSize(0, 0);
        QTest::newRow("larger than the screen") << QRect(200, 150, 900, 600) << QSize(200, 150);
    }
    void keptInsideTheScreen()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, grown);
        main_->setGeometry(main);
        // The expected place is worked out from the main window's geometry, so the move has to
        // have arrived before anything is computed.
        QTRY_COMPARE(main_->geometry(), main);
        TestWindow window(0);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (!grown.isNull())
            window.setNormalSize(area.size() + grown);
        const QSize size = window.normalSize();
        const QPoint centre = centreOf(main_->windowHandle()->geometry());
        const QRect centred(centre - QPoint(size.width() / 2, size.height() / 2), size);
        // Guards the test itself: on a screen large enough to hold the centred window, the checks
        // below would pass without any shifting or shrinking.
        QVERIFY2(!area.contains(centred), "the centred window fits the screen");
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect placed = window.requestedGeometry();
        QVERIFY(area.contains(placed));
        // boundedTo() takes the smaller value per dimension, so a window that fits keeps its size,
        // and one that is 200 wider and 150 higher than the area comes down to exactly the area.
        QCOMPARE(placed.size(), size.boundedTo(area.size()));
        QTRY_COMPARE(window.geometry(), placed);
    }

    void windowedSizeComesBack()
    {
        TestWindow window(0);
        window.setGeometryRetryDelay(10);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(600, 500);
        QTRY_COMPARE(window.size(), QSize(600, 500));
        // A resize from outside showWindow() must become the new windowed size, which is what the
        // return from full screen uses.
        QTRY_COMPARE(window.normalSize(), QSize(600, 500));
        window.showWindow(true);
        QCOMPARE(window.fullScreenChanges, 1);
        QVERIFY(window.isFullScreen());
        QTRY_COMPARE(window.geometry(), window.screen()->geometry());
        // The full-screen size must not be taken over as the windowed size, or the window would
        // come back as large as the screen.
        QCOMPARE(window.normalSize(), QSize(600, 500));
        // The same state again only raises.
        window.showWindow(true);
        QCOMPARE(window.fullScreenChanges, 1);
        window.showWindow(false);
        QCOMPARE(window.fullScreenChanges, 2);
        const QPoint centre = centreOf(main_->windowHandle()->geometry());
        // 300 and 250 are half of the 600 by 500 set above, so a centre of (649, 449) gives a top
        // left of (349, 199).
        QCOMPARE(window.requestedGeometry(), QRect(centre.x() - 300, centre.y() - 250, 600, 500));
        QTRY_COMPARE(window.geometry(), window.requestedGeometry());
    }

    void movedWindowIsPutBack()
    {
        TestWindow window(0);
        window.setGeometryRetryDelay(100);
        window.showWindow(false);
        const QRect requested = window.requestedGeometry();
        // Shifted right after showing.
        window.setGeometry(requested.translated(37, 23));
        QTRY_COMPARE(window.geometryRetries(), 1);
        QTRY_COMPARE(window.geometry(), requested);

        // Already right: the second try leaves it alone.
        TestWindow right(0);
        right.setGeometryRetryDelay(100);
        right.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        // Moved through setWindowGeometry(), the new place is itself the request, so there is
        // nothing to put back.
        right.setWindowGeometry(right.geometry().translated(5, 0));
        const QRect moved = right.requestedGeometry();
        QTRY_COMPARE(right.geometry(), moved);
        // The checks have to have run before the retry count is read; a 0 seen earlier could just
        // mean that nothing had been compared yet.
        QTRY_VERIFY(right.geometryChecks() >= 2);
        QCOMPARE(right.geometryRetries(), 0);
    }

    void flags()
    {
        // 0x11 joins two bits: 0x1 takes away the close button and 0x10 the minimise and maximise
        // buttons. The cases below go from both bits to none and then to 0x1 alone.
        TestWindow window(0x11);
        const Qt::WindowFlags buttons =
            Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        QCOMPARE(window.windowFlags() & buttons, Qt::WindowFlags());
        QVERIFY(window.header()->isCloseHidden());
        window.setFlags(0);
        QCOMPARE(window.windowFlags() & buttons, buttons);
        QVERIFY(!window.header()->isCloseHidden());
        QVERIFY(window.header()->isHidden());
        window.setFlags(0x1);
        QCOMPARE(window.windowFlags() & buttons,
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    }

    // A shown window keeps showing while its flags change.
    void shownWindowStaysUpWhenFlagsChange()
    {
        TestWindow window(0x11);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Qt::WindowFlags buttons =
            Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        window.setFlags(0);
        // QWidget::setWindowFlags() hides a shown widget, so a flag change has to show the window
        // again; visibility is checked straight after the call.
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowFlags() & buttons, buttons);
        // The widget's flags and those of its native window are compared separately, since the
        // second set is what the platform acts on.
        QCOMPARE(window.windowHandle()->flags() & buttons, buttons);
        window.setFlags(0x11);
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowFlags() & buttons, Qt::WindowFlags());
        QCOMPARE(window.windowHandle()->flags() & buttons, Qt::WindowFlags());
        QVERIFY(window.windowHandle()->isExposed());
    }

    void staysAboveNormalWindows()
    {
        TestWindow window(0);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        // The state is read from the X server rather than from Qt, and with retries, because the
        // property may be written some time after the window is exposed.
        QTRY_VERIFY(xprop(window.winId(), QStringLiteral("_NET_WM_STATE"))
                        .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

        // A normal window shown, raised and activated later stays below it,
        // and so does the main window.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.setGeometry(window.geometry().translated(40, 40));
        QVERIFY(guitest::showAndExpose(&other));
        other.raise();
        other.activateWindow();
        // Seeing the other window above the main one first gives a known order, so that the
        // reversed order after the next raise proves that this raise was handled.
        QTRY_VERIFY(stackedAbove(other.winId(), main_->winId()));
        main_->raise();
        main_->activateWindow();
        // The raise has gone through once the main window is above the other.
        QTRY_VERIFY(stackedAbove(main_->winId(), other.winId()));
        QVERIFY(stackedAbove(window.winId(), main_->winId()));
        QVERIFY(stackedAbove(window.winId(), other.winId()));
        // The other window must not carry the above state itself, or staying above it would say
        // nothing about normal windows.
        QVERIFY(!xprop(other.winId(), QStringLiteral("_NET_WM_STATE"))
                     .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    }

    // The window manager may keep buttons the flags leave out; what they
    // ask for is refused, while the buttons the flags allow still work.
    void windowManagerButtonsFollowFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("refused");
        // Each kind of request appears once refused and once allowed. The allowed rows still set
        // the other bit, which shows that the two bits act independently.
        QTest::newRow("close, no close button") << 0x11 << QByteArray("_NET_CLOSE_WINDOW") << true;
        QTest::newRow("close allowed") << 0x10 << QByteArray("_NET_CLOSE_WINDOW") << false;
        QTest::newRow("minimise, no min-max buttons")
            << 0x10 << QByteArray("WM_CHANGE_STATE") << true;
        QTest::newRow("minimise allowed") << 0x1 << QByteArray("WM_CHANGE_STATE") << false;
    }

    void windowManagerButtonsFollowFlags()
    {
        QFETCH(int, flags);
        QFETCH(QByteArray, request);
        QFETCH(bool, refused);
        TestWindow window(flags);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window manager writes this property for windows it manages, so finding it means the
        // request will not arrive before the window has been taken on.
        QTRY_VERIFY(xprop(window.winId(), QStringLiteral("_NET_WM_ALLOWED_ACTIONS"))
                        .contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
        askWindowManager(window.winId(), request.constData());
        if (!refused) {
            // One condition serves both allowed requests: a close hides the window, and a minimise
            // sets the minimised state.
            QTRY_VERIFY(!window.isVisible() || (window.windowState() & Qt::WindowMinimized));
            return;
        }
        // The refusal is done once an allowed request sent after it has gone
        // through: a second window, closed the same way.
        TestWindow probe(0);
        probe.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        // Something that must not happen cannot be waited for, so this later request, sent over
        // the same connection, marks the point by which the first one has been dealt with.
        askWindowManager(probe.winId(), "_NET_CLOSE_WINDOW");
        QTRY_VERIFY(!probe.isVisible());
        // The retry leaves room for a window that is minimised for a moment and then brought back;
        // what counts is that it ends up neither minimised nor hidden.
        QTRY_VERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        QVERIFY(window.windowHandle()->isExposed());
    }

    void headerButtonFollowsMaximised()
    {
        TestWindow window(0);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = window.header()->fullScreenButton();
        const QImage full =
            crv::gui::style.pixmap(crv::gui::icons::kFullScreen)->pixmap().toImage();
        const QImage twin =
            crv::gui::style.pixmap(crv::gui::icons::kDoubleWindow)->pixmap().toImage();
        // QPixmap has no comparison by content, so both sides are turned into images, which are
        // compared pixel by pixel.
        QCOMPARE(button->currentPixmap().pixmap().toImage(), full);
        window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
        QCOMPARE(button->currentPixmap().pixmap().toImage(), twin);
        window.setWindowState(Qt::WindowNoState);
        // Retried, because the change back to the normal state may reach the button only after the
        // window manager has answered.
        QTRY_COMPARE(button->currentPixmap().pixmap().toImage(), full);
    }

private:
    // Owns the main window of the running test; the facade only borrows its QWindow between init()
    // and cleanup().
    std::unique_ptr<QWidget> main_;
};

// The window manager variant is needed here: the stacking list, the above state and the allowed
// actions read through xprop are maintained by a window manager.
BRIVOLA_GUI_TEST_MAIN_WM(TestFloatingWindow)
#include "tst_floatingwindow.moc"
