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

#include <memory>

using crv::gui::RVFloatingWindow;

namespace {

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
    if (!process.waitForFinished(5000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window manager's stacking order of the managed windows, bottom first.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString text = xprop(0, QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    static const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]+)"));
    for (const QRegularExpressionMatch& m : hex.globalMatch(text))
        ids.append(WId(m.captured(1).toULongLong(nullptr, 16)));
    return ids;
}

bool stackedAbove(WId upper, WId lower)
{
    const QList<WId> order = stacking();
    return order.contains(upper) && order.contains(lower) &&
           order.indexOf(upper) > order.indexOf(lower);
}

}  // namespace

class TestFloatingWindow : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        main_ = std::make_unique<QWidget>();
        main_->setWindowTitle(QStringLiteral("main"));
        main_->setGeometry(200, 150, 900, 600);
        QVERIFY(guitest::showAndExpose(main_.get()));
        guitest::facade()->mainWindow = main_->windowHandle();
        guitest::facade()->minimized = false;
    }

    void cleanup()
    {
        guitest::facade()->mainWindow = nullptr;
        guitest::facade()->minimized = false;
        main_.reset();
    }

    void centredOnMainWindow()
    {
        TestWindow window(0);
        QCOMPARE(window.geometryRetryDelay(), 250);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int side = qRound(400 * crv::gui::style.scale + 0.01);
        QCOMPARE(window.size(), QSize(side, side));
        const QPoint centre = centreOf(main_->windowHandle()->geometry());
        QCOMPARE(window.requestedGeometry(),
                 QRect(centre.x() - side / 2, centre.y() - side / 2, side, side));
        QTRY_COMPARE(window.geometry(), window.requestedGeometry());
        QCOMPARE(window.fullScreenChanges, 0);
        QVERIFY(window.header()->isHidden());
        guitest::saveScreenshot(&window, QStringLiteral("floating-windowed"));
    }

    void centredOnScreenWhenMainMinimised()
    {
        guitest::facade()->minimized = true;
        TestWindow window(0);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->geometry();
        const QPoint centre = centreOf(screen);
        const int side = window.width();
        QCOMPARE(window.requestedGeometry().topLeft(),
                 QPoint(centre.x() - side / 2, centre.y() - side / 2));
    }

    void windowedSizeComesBack()
    {
        TestWindow window(0);
        window.setGeometryRetryDelay(10);
        window.showWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(600, 500);
        QTRY_COMPARE(window.size(), QSize(600, 500));
        QTRY_COMPARE(window.normalSize(), QSize(600, 500));
        window.showWindow(true);
        QCOMPARE(window.fullScreenChanges, 1);
        QVERIFY(window.isFullScreen());
        QTRY_COMPARE(window.geometry(), window.screen()->geometry());
        QCOMPARE(window.normalSize(), QSize(600, 500));
        // The same state again only raises.
        window.showWindow(true);
        QCOMPARE(window.fullScreenChanges, 1);
        window.showWindow(false);
        QCOMPARE(window.fullScreenChanges, 2);
        const QPoint centre = centreOf(main_->windowHandle()->geometry());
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
        right.setWindowGeometry(right.geometry().translated(5, 0));
        const QRect moved = right.requestedGeometry();
        QTRY_COMPARE(right.geometry(), moved);
        QTRY_VERIFY(right.geometryChecks() >= 2);
        QCOMPARE(right.geometryRetries(), 0);
    }

    void flags()
    {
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
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowFlags() & buttons, buttons);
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
        QTRY_VERIFY(stackedAbove(other.winId(), main_->winId()));
        main_->raise();
        main_->activateWindow();
        // The raise has gone through once the main window is above the other.
        QTRY_VERIFY(stackedAbove(main_->winId(), other.winId()));
        QVERIFY(stackedAbove(window.winId(), main_->winId()));
        QVERIFY(stackedAbove(window.winId(), other.winId()));
        QVERIFY(!xprop(other.winId(), QStringLiteral("_NET_WM_STATE"))
                     .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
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
        QCOMPARE(button->currentPixmap().pixmap().toImage(), full);
        window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
        QCOMPARE(button->currentPixmap().pixmap().toImage(), twin);
        window.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(button->currentPixmap().pixmap().toImage(), full);
    }

private:
    std::unique_ptr<QWidget> main_;
};

BRIVOLA_GUI_TEST_MAIN_WM(TestFloatingWindow)
#include "tst_floatingwindow.moc"
