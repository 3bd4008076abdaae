// Dragging a floating window with the mouse where the window allows it.
// Offscreen, the window system does not move windows, so the window follows
// the mouse's travel itself.

#include "tests/gui/support/guitest.h"

#include "gui/widgets/floatingwindow.h"

#include <QPainter>
#include <QWindow>

using crv::gui::RVFloatingWindow;

namespace {

// Presses in the top 40 px may move it, the rest is content.
class DragWindow : public RVFloatingWindow {
public:
    DragWindow() : RVFloatingWindow(0, Qt::Window) {}

    bool isDragArea(const QPoint& point) override { return point.y() < 40; }
    void layoutContent(const QRect&) override {}
    void paintContent(QPainter& painter, const QRect& rect) override
    {
        painter.fillRect(rect, Qt::gray);
    }
};

}  // namespace

class TestFloatingWindowDrag : public QObject {
    Q_OBJECT

private slots:
    void drag_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("drag area") << QPoint(100, 20) << Qt::LeftButton << true;
        QTest::newRow("content") << QPoint(100, 200) << Qt::LeftButton << false;
        QTest::newRow("right button") << QPoint(100, 20) << Qt::RightButton << false;
    }

    void drag()
    {
        QFETCH(QPoint, press);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);
        DragWindow window;
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();

        // The mouse travels over the screen; the window may move under it.
        const QPoint pressed = window.mapToGlobal(press);
        auto moveTo = [&window](const QPoint& global) {
            QTest::mouseMove(&window, window.mapFromGlobal(global));
        };
        QTest::mousePress(&window, button, Qt::NoModifier, press);
        moveTo(pressed + QPoint(30, 10));
        QCOMPARE(window.pos(), moves ? start + QPoint(30, 10) : start);
        moveTo(pressed + QPoint(60, 25));
        QCOMPARE(window.pos(), moves ? start + QPoint(60, 25) : start);
        QTest::mouseRelease(&window, button, Qt::NoModifier,
                            window.mapFromGlobal(pressed + QPoint(60, 25)));

        // After the release, the mouse no longer takes the window along.
        const QPoint released = window.pos();
        moveTo(pressed + QPoint(90, 40));
        QCOMPARE(window.pos(), released);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestFloatingWindowDrag)
#include "tst_floatingwindowdrag.moc"
