// The main window's first placement under a window manager on a 1280 x 1024
// screen: the frame the manager adds, title bar included, lies inside the
// screen's free area at every interface scale, and a saved placement whose
// frame fits is kept as it was.
#include "tests/gui/windows/facaderig.h"

#include "config/defaults.h"
#include "gui/theme/style.h"

#include <QScreen>
#include <QWindow>

using crv::gui::MainWindow;
using windowstest::kWait;

namespace {

QRect freeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

}  // namespace

class TestMainWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
        QCOMPARE(freeArea(), QRect(0, 0, 1280, 1024));
        // The manager's frame, once it has taken the window.
        QTRY_VERIFY_WITH_TIMEOUT(frame().top() > 0, kWait);
        kept_ = crv::gui::style.mainWindow;
    }
    void cleanupTestCase()
    {
        crv::gui::style.mainWindow = kept_;
        rig_.tearDown();
        rig_.finish();
    }

    // Shown again after a placement was restored, as at start: the frame
    // within the free area; where the theme's size or the saved one leaves
    // no room for the frame, the window fills the free area.
    void firstPlacement_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("fills");
        QTest::newRow("100 %, nothing saved") << 1.0f << QRect() << false;
        QTest::newRow("125 %, nothing saved") << 1.25f << QRect() << false;
        QTest::newRow("150 %, nothing saved") << 1.5f << QRect() << true;
        QTest::newRow("200 %, nothing saved") << 2.0f << QRect() << true;
        QTest::newRow("200 %, saved at 100 %") << 2.0f << QRect(140, 150, 1000, 700) << true;
        QTest::newRow("200 %, saved over the whole screen")
            << 2.0f << QRect(0, 0, 1280, 1024) << true;
        QTest::newRow("150 %, saved at the top edge") << 1.5f << QRect(200, 0, 900, 980) << false;
    }
    void firstPlacement()
    {
        QFETCH(float, scale);
        QFETCH(QRect, saved);
        QFETCH(bool, fills);
        showPlaced(scale, saved);
        MainWindow* window = rig_.window();
        QTRY_VERIFY_WITH_TIMEOUT(frame().top() > 0, kWait);
        // The window system's frame: the widget's own copy of it is renewed
        // only on a move, and the manager may frame the window where it is.
        QWindow* handle = window->windowHandle();
        QTRY_VERIFY2_WITH_TIMEOUT(freeArea().contains(handle->frameGeometry()),
                                  qPrintable(describe(handle->frameGeometry())), kWait);
        if (fills)
            QTRY_COMPARE_WITH_TIMEOUT(handle->frameGeometry(), freeArea(), kWait);
        else
            QCOMPARE(window->size(), expectedSize(scale, saved));
        // The check after the show runs once the frame is known.
        QTRY_VERIFY_WITH_TIMEOUT(
            window->minimumHeight() + frame().top() + frame().bottom() <= freeArea().height(),
            kWait);
    }

    // A saved placement whose frame fits the free area keeps its size,
    // also at 200 %, where the theme's minimum height is taller than the
    // screen.
    void fittingPlacementKept_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QSize>("shrink");
        QTest::newRow("100 %") << 1.0f << QPoint(100, 60) << QSize(200, 200);
        QTest::newRow("200 %, full height") << 2.0f << QPoint(60, 0) << QSize(120, 0);
        QTest::newRow("200 %, at the bottom right") << 2.0f << QPoint(40, 0) << QSize(40, 0);
    }
    void fittingPlacementKept()
    {
        QFETCH(float, scale);
        QFETCH(QPoint, offset);
        QFETCH(QSize, shrink);
        QTRY_VERIFY_WITH_TIMEOUT(frame().top() > 0, kWait);
        const QMargins m = frame();
        const QRect room = freeArea().marginsRemoved(m);
        const QRect saved(room.topLeft() + offset, room.size() - shrink);
        QVERIFY(freeArea().contains(saved.marginsAdded(m)));
        showPlaced(scale, saved);
        MainWindow* window = rig_.window();
        QTRY_VERIFY_WITH_TIMEOUT(frame().top() > 0, kWait);
        // Neither shrunk nor moved into the screen: the size stays, and the
        // frame lies inside the free area where the manager put it.
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), saved.size(), kWait);
        QWindow* handle = window->windowHandle();
        QTRY_VERIFY2_WITH_TIMEOUT(freeArea().contains(handle->frameGeometry()),
                                  qPrintable(describe(handle->frameGeometry())), kWait);
        QCOMPARE(window->size(), saved.size());
    }

private:
    QMargins frame() const
    {
        QWindow* handle = rig_.window()->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    // Hidden, placed from the record at the scale's theme sizes and shown,
    // as the facade shows the window at start.
    void showPlaced(float scale, const QRect& saved)
    {
        MainWindow* window = rig_.window();
        window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWait);
        // Unmapped as the program has seen it: shown again before that, the
        // late unmap and exposes of the hide land in the next show.
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->isExposed(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!guitest::WindowManagerScope::manages(window->winId()), kWait);
        crv::gui::style.mainWindow = crv::gui::Style(scale).mainWindow;
        crv::config::setWindowPlacement(
            saved.isNull() ? crv::config::WindowPlacement{0, 0, 0, 0, false}
                           : crv::config::WindowPlacement{saved.x(), saved.y(), saved.width(),
                                                          saved.height(), false});
        window->restorePlacement();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The client size when the frame fits: the saved size, at least the
    // theme's minimum, or the theme's default size.
    static QSize expectedSize(float scale, const QRect& saved)
    {
        const crv::gui::MainWindowMetrics metrics = crv::gui::Style(scale).mainWindow;
        if (saved.isNull())
            return QSize(metrics.defaultWidth, metrics.defaultHeight);
        return saved.size().expandedTo(QSize(metrics.minWidth, metrics.minHeight));
    }

    static QString describe(const QRect& r)
    {
        return QStringLiteral("frame %1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }

    windowstest::FacadeRig rig_;
    crv::gui::MainWindowMetrics kept_;
};

int main(int argc, char** argv)
{
    guitest::WindowManagerScope windowManager;
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    return windowstest::runTests<TestMainWindowFrame>(argc, argv);
}

#include "tst_mainwindowframe.moc"
