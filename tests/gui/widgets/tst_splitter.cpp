// The splitter's layout from ratio and limits, and dragging its handle.

#include "tests/gui/support/guitest.h"

#include "gui/widgets/splitter.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

using crv::gui::Splitter;

namespace {

// Sends a move with the left button held at a point of the parent.
void dragTo(Splitter* splitter, const QPoint& parentPoint)
{
    // Mouse events carry widget coordinates while the tests name targets in the parent's, so the
    // point is mapped through the handle's current position. This has to happen before the send,
    // because the drag itself can move the handle.
    const QPointF local = splitter->mapFromParent(parentPoint);
    // A move names no button as its cause and lists the held left button in the argument after it;
    // that second value is what makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, local, splitter->mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(splitter, &move);
}

// The host owns both panes, and also any splitter created with new on it. It stays the first
// member because the pane initialisers already need it as parent. The raw pane pointers become
// invalid once the host is gone.
struct Panes {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QWidget* first = new QWidget(host.get());
    QWidget* second = new QWidget(host.get());
};

}  // namespace

class TestSplitter : public QObject {
    Q_OBJECT

private slots:
    void halfOfOddLength()
    {
        Panes panes;
        panes.host->resize(400, 200);
        auto* splitter = new Splitter(panes.host.get(), 0, panes.first, panes.second, 6, 0);
        splitter->setRatio(0.5f);
        splitter->setArea(QRect(10, 20, 301, 100));
        // The fraction of the first size is cut off: 301 * 0.5 = 150.5 gives 150. The second pane
        // takes the rest, 301 - 150 = 151, so the odd pixel is not lost and the panes meet at x =
        // 160.
        QCOMPARE(panes.first->geometry(), QRect(10, 20, 150, 100));
        QCOMPARE(panes.second->geometry(), QRect(160, 20, 151, 100));
        // The handle is centred on that boundary, half its thickness of 6 before it: 160 - 3 =
        // 157. It therefore overlaps the edge pixels of both panes.
        QCOMPARE(splitter->geometry(), QRect(10 + 150 - 3, 20, 6, 100));
        QVERIFY(guitest::showAndExpose(panes.host.get()));
        guitest::saveScreenshot(panes.host.get(), QStringLiteral("splitter-half"));
    }

    void limits_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("secondSize");
        // First raised to 200, then lowered to 400 - 300.
        QTest::newRow("side by side") << 0 << 100 << 300;
        // Stacked: the second widget's minimum is not consulted.
        QTest::newRow("stacked") << 1 << 200 << 200;
    }

    void limits()
    {
        QFETCH(int, orientation);
        QFETCH(int, firstSize);
        QFETCH(int, secondSize);
        Panes panes;
        auto* splitter =
            new Splitter(panes.host.get(), orientation, panes.first, panes.second, 4, 1);
        splitter->setFirstSizeLimits(200, -1);
        splitter->setSecondSizeLimits(300, -1);
        // A ratio of 0 asks for an empty first pane, so the sizes checked below come from the
        // limits alone.
        splitter->setRatio(0.0f);
        splitter->setArea(QRect(0, 0, 400, 400));
        if (orientation == 0) {
            QCOMPARE(panes.first->width(), firstSize);
            QCOMPARE(panes.second->width(), secondSize);
            // The last constructor argument shifts the handle from its centred place: 100 - 4 / 2
            // + 1 = 99.
            QCOMPARE(splitter->pos(), QPoint(firstSize - 2 + 1, 0));
        } else {
            QCOMPARE(panes.first->height(), firstSize);
            QCOMPARE(panes.second->height(), secondSize);
            QCOMPARE(panes.second->y(), firstSize);
            QCOMPARE(splitter->size(), QSize(400, 4));
        }
    }

    void nullAreaMovesNothing()
    {
        Panes panes;
        panes.first->setGeometry(1, 2, 3, 4);
        auto* splitter = new Splitter(panes.host.get(), 0, panes.first, panes.second, 4, 0);
        // The handle's geometry before any area is set is the reference; neither the new ratio nor
        // the swapped widgets may change it.
        const QRect handle = splitter->geometry();
        splitter->setRatio(0.7f);
        splitter->setWidgets(panes.second, panes.first);
        QCOMPARE(panes.first->geometry(), QRect(1, 2, 3, 4));
        QCOMPARE(splitter->geometry(), handle);
        // The ratio is stored even though there was no area to lay out with it.
        QCOMPARE(splitter->ratio(), 0.7f);
    }

    void ratioIsClamped()
    {
        Panes panes;
        // This splitter is on the stack although it has a parent. Declared after panes, it is
        // destroyed first and leaves the host's child list; in the other order the host would
        // delete it.
        Splitter splitter(panes.host.get(), 0, panes.first, nullptr, 4, 0);
        splitter.setRatio(1.5f);
        QCOMPARE(splitter.ratio(), 1.0f);
        splitter.setRatio(-2.0f);
        QCOMPARE(splitter.ratio(), 0.0f);
    }

    void dragPastEnds_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<float>("ratio");
        // Area (50, 30) to (249, 129): 200 wide, 100 high.
        QTest::newRow("right of the end") << 0 << QPoint(900, 60) << 199.0f / 200.0f;
        QTest::newRow("left of the start") << 0 << QPoint(-40, 60) << 0.0f;
        // The point is 50 pixels into an area that starts at x = 50, hence 50 / 200 = 0.25.
        // Targets beyond the far edge count as its last pixel, 199 or 99, so a drag stops just
        // short of ratio 1.
        QTest::newRow("inside") << 0 << QPoint(100, 60) << 50.0f / 200.0f;
        QTest::newRow("below the end") << 1 << QPoint(60, 500) << 99.0f / 100.0f;
        QTest::newRow("above the start") << 1 << QPoint(60, 0) << 0.0f;
    }

    void dragPastEnds()
    {
        QFETCH(int, orientation);
        QFETCH(QPoint, point);
        QFETCH(float, ratio);
        Panes panes;
        panes.host->resize(300, 200);
        auto* splitter =
            new Splitter(panes.host.get(), orientation, panes.first, panes.second, 6, 0);
        // Starting from the middle, each target row changes the ratio, so one moved signal is due
        // in every case.
        splitter->setRatio(0.5f);
        splitter->setArea(QRect(50, 30, 200, 100));
        QSignalSpy pressed(splitter, &Splitter::pressed);
        QSignalSpy moved(splitter, &Splitter::moved);
        QSignalSpy released(splitter, &Splitter::released);
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(pressed.size(), 1);
        dragTo(splitter, point);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(splitter->ratio(), ratio);
        const int length = orientation == 0 ? 200 : 100;
        // The expected size repeats the layout's arithmetic, a float product with the fraction cut
        // off: 0.25 * 200 = 50.
        const int firstSize = int(ratio * float(length));
        QCOMPARE(orientation == 0 ? panes.first->width() : panes.first->height(), firstSize);
        // A release that names the right button still yields the released signal.
        QTest::mouseRelease(splitter, Qt::RightButton, {}, QPoint(2, 2));
        QCOMPARE(released.size(), 1);
    }

    void withoutWidgetsNoReaction()
    {
        QWidget host;
        host.resize(300, 200);
        auto* splitter = new Splitter(&host, 0, nullptr, nullptr, 6, 0);
        splitter->setRatio(0.5f);
        splitter->setArea(QRect(0, 0, 200, 100));
        QSignalSpy pressed(splitter, &Splitter::pressed);
        QSignalSpy moved(splitter, &Splitter::moved);
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 2));
        dragTo(splitter, QPoint(150, 10));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(splitter->ratio(), 0.5f);
        // And it paints nothing.
        const QImage image = splitter->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixelColor(3, y).alpha(), 0);
    }

    void emptyAreaDragMovesNothing()
    {
        Panes panes;
        auto* splitter = new Splitter(panes.host.get(), 0, panes.first, panes.second, 6, 0);
        // Both widgets are present but setArea is not called, so there is no length to turn the
        // drag point into a ratio. The old ratio has to survive and no signal may go out.
        splitter->setRatio(0.25f);
        QSignalSpy moved(splitter, &Splitter::moved);
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 1));
        dragTo(splitter, QPoint(40, 5));
        QCOMPARE(splitter->ratio(), 0.25f);
        QCOMPARE(moved.size(), 0);
    }

    void hoverColour()
    {
        Panes panes;
        panes.host->resize(300, 200);
        auto* splitter = new Splitter(panes.host.get(), 0, panes.first, panes.second, 6, 0);
        splitter->setColors(crv::gui::Color(0xFFFF0000), crv::gui::Color(0xFF0000FF));
        splitter->setRatio(0.5f);
        splitter->setArea(QRect(0, 0, 200, 100));
        // No hover event has been sent, so the first of the two colours is due. The point lies in
        // the middle of the 6 by 100 handle.
        QCOMPARE(guitest::pixelAt(splitter, QPoint(3, 50)), QColor(Qt::red));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestSplitter)
#include "tst_splitter.moc"
