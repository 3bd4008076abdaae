// The tile layout: grid cells, the single row ordered by shape, whole tiles
// only and centred, scrolling with the pull-back at the end, and the central
// tile with and without a slot. Tiles show real renderers of the shapes.

#include "gui/callscreens/callvideolayout.h"
#include "gui/callscreens/videowidget.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"

#include <QSet>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using callscreenstest::FrameFeed;
using callscreenstest::Picture;
using crv::gui::CallVideoLayout;
using crv::gui::Color;
using crv::gui::VideoWidget;

// Stands for the surface: lays out again when a scroll has ended.
class LayoutOwner : public QWidget {
    Q_OBJECT

public:
    CallVideoLayout* layout = nullptr;
    QRect area;
    int adjusted = 0;

public slots:
    void adjustLayout()
    {
        ++adjusted;
        layout->layout(area);
    }
};

namespace {

struct Rig {
    LayoutOwner owner;
    QList<VideoWidget*> tiles;
    std::vector<std::unique_ptr<FrameFeed>> feeds;
    std::unique_ptr<CallVideoLayout> layout;

    Rig() { owner.resize(1200, 800); }
    ~Rig()
    {
        layout.reset();
        qDeleteAll(tiles);
    }
    VideoWidget* add(QSize shape)
    {
        feeds.push_back(std::make_unique<FrameFeed>(
            Picture{shape.width(), shape.height(), 0xFF0000, 0x0000FF}, 0));
        feeds.back()->sendFrame();
        auto* tile = new VideoWidget(&owner, tsubscriptionid(tiles.size() + 1),
                                     Color(16, 16, 16, 255), Color(Qt::white));
        tile->setIgnoreRendererSize(false);
        tile->setVideoDisabled(false);
        tile->setRenderer(feeds.back()->renderer());
        feeds.back()->sendFrame();
        tiles.append(tile);
        return tile;
    }
    // Waits until every tile shows its video.
    bool ready()
    {
        for (VideoWidget* tile : tiles)
            if (!tile->hasVideo())
                return false;
        return true;
    }
    void make(bool singleRow, const QRect& area)
    {
        layout = std::make_unique<CallVideoLayout>(&owner, &tiles, 4);
        layout->setSingleRow(singleRow);
        layout->setScrollable(singleRow ? 1 : 0);
        owner.layout = layout.get();
        owner.area = area;
        layout->layout(area);
    }
    QRect placed(int i) const { return QRect(tiles[i]->pos(), tiles[i]->maximumVideoSize()); }
};

}  // namespace

class TestCallVideoLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::initStyle();
        QVERIFY(callscreenstest::initializeLibrary());
    }
    void cleanupTestCase() { callscreenstest::cleanupLibrary(); }

    void grid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRect>>("cells");
        QTest::addColumn<int>("rows");
        // Rows [1, 3] and [2, 4].
        QTest::newRow("four") << 4
                              << QList<QRect>{QRect(4, 4, 494, 294), QRect(4, 302, 494, 294),
                                              QRect(502, 4, 494, 294), QRect(502, 302, 494, 294)}
                              << 2;
        // The second row keeps its one tile at the left edge.
        QTest::newRow("three") << 3
                               << QList<QRect>{QRect(4, 4, 494, 294), QRect(4, 302, 494, 294),
                                               QRect(502, 4, 494, 294)}
                               << 2;
        QTest::newRow("one") << 1 << QList<QRect>{QRect(4, 4, 992, 592)} << 1;
    }
    void grid()
    {
        QFETCH(int, count);
        QFETCH(QList<QRect>, cells);
        QFETCH(int, rows);
        Rig rig;
        for (int i = 0; i < count; ++i)
            rig.add(QSize(640, 360));
        QTRY_VERIFY(rig.ready());
        rig.make(false, QRect(0, 0, 1000, 600));
        QCOMPARE(rig.layout->rowCount(), rows);
        QCOMPARE(rig.layout->contentRect(), QRect(0, 0, 1000, 600));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(rig.placed(i), cells[i]);
            QVERIFY(rig.tiles[i]->flags().testFlag(VideoWidget::FixedSize));
            QVERIFY(!rig.tiles[i]->isHidden());
            // Letterboxed: the tile takes its whole cell.
            QCOMPARE(rig.tiles[i]->size(), cells[i].size());
        }
    }

    // A grid that has no room for its spacing leaves the tiles alone.
    void gridTooSmall()
    {
        Rig rig;
        rig.add(QSize(640, 360))->move(7, 9);
        QTRY_VERIFY(rig.ready());
        rig.make(false, QRect(0, 0, 8, 8));
        QCOMPARE(rig.tiles[0]->pos(), QPoint(7, 9));
        QVERIFY(rig.layout->tileRects().isEmpty());
    }

    // Ordered by increasing shape, as tall as the area less the spacing,
    // centred as a group.
    void singleRowOrder()
    {
        Rig rig;
        VideoWidget* wide = rig.add(QSize(320, 180));
        VideoWidget* classic = rig.add(QSize(320, 240));
        VideoWidget* tall = rig.add(QSize(180, 320));
        QTRY_VERIFY(rig.ready());
        rig.make(true, QRect(0, 0, 1000, 200));
        QCOMPARE(rig.layout->rowCount(), 1);
        QVERIFY(tall->x() < classic->x());
        QVERIFY(classic->x() < wide->x());
        QCOMPARE(tall->size(), QSize(108, 192));
        QCOMPARE(classic->size(), QSize(256, 192));
        QCOMPARE(wide->size(), QSize(341, 192));
        for (VideoWidget* tile : rig.tiles) {
            QCOMPARE(tile->y(), 4);
            QVERIFY(tile->flags().testFlag(VideoWidget::Upscale));
            QVERIFY(!tile->flags().testFlag(VideoWidget::FixedSize));
        }
        // 108 + 256 + 341 and three gaps: 717 wide, centred in 1000.
        QCOMPARE(tall->x(), 141);
        QCOMPARE(classic->x(), 141 + 108 + 4);
        QCOMPARE(rig.layout->contentRect(), QRect(141, 4, 717, 200));
        QVERIFY(!rig.layout->canScrollRight());
        QVERIFY(!rig.layout->canScrollLeft());
    }

    // Only whole tiles show; the arrows scroll by tiles, and the end of the
    // row is pulled back when it would be left of the area's end.
    void singleRowOverflow()
    {
        guitest::FakeAnimationClock clock;
        Rig rig;
        for (int i = 0; i < 4; ++i)
            rig.add(QSize(320, 180));
        QTRY_VERIFY(rig.ready());
        const QRect area(0, 0, 500, 200);
        rig.make(true, area);
        QCOMPARE(rig.layout->tileRects().size(), 4);
        QVERIFY(!rig.tiles[0]->isHidden());
        for (int i = 1; i < 4; ++i)
            QVERIFY(rig.tiles[i]->isHidden());
        // 341 + 4 centred in 500.
        QCOMPARE(rig.tiles[0]->x(), 77);
        QVERIFY(rig.layout->canScrollRight());
        QVERIFY(!rig.layout->canScrollLeft());

        rig.layout->scrollRight();
        clock.advance(210);
        QCOMPARE(rig.layout->scrollOffset(), 689 - 500 + 1);
        QVERIFY(rig.owner.adjusted >= 1);
        QVERIFY(rig.tiles[0]->isHidden());
        QVERIFY(!rig.tiles[1]->isHidden());
        QCOMPARE(rig.tiles[1]->x(), 77);
        QVERIFY(rig.layout->canScrollLeft());

        rig.layout->scrollRight();
        clock.advance(210);
        rig.layout->scrollRight();
        clock.advance(210);
        QCOMPARE(rig.layout->scrollOffset(), 1379 - 500 + 1);
        QVERIFY(!rig.tiles[3]->isHidden());
        QVERIFY(!rig.layout->canScrollRight());

        // One tile fewer: scrolling left ends past the row's end, so the
        // offset is pulled back to the end less the area's width.
        delete rig.tiles.takeLast();
        rig.layout->layout(area);
        rig.layout->scrollLeft();
        clock.advance(210);
        QCOMPARE(rig.layout->scrollOffset(), 4 + 1034 - 500);
    }

    void extremeShapes_data()
    {
        QTest::addColumn<bool>("singleRow");
        QTest::addColumn<QRect>("area");
        QTest::newRow("row") << true << QRect(80, 0, 1000, 130);
        QTest::newRow("grid") << false << QRect(0, 0, 1200, 800);
    }
    // Streams of extreme shapes, portrait, 4K and very wide ones: every shown
    // tile lies wholly in the area without overlapping another, and
    // scrolling the row to its end and back ends.
    void extremeShapes()
    {
        QFETCH(bool, singleRow);
        QFETCH(QRect, area);
        guitest::FakeAnimationClock clock;
        Rig rig;
        for (const QSize shape : {QSize(32, 3072), QSize(4096, 32), QSize(480, 854),
                                  QSize(3840, 2160), QSize(640, 480)})
            rig.add(shape);
        QTRY_VERIFY(rig.ready());
        rig.make(singleRow, area);
        QSet<VideoWidget*> seen;
        const auto check = [&] {
            QList<QRect> shown;
            for (VideoWidget* tile : rig.tiles) {
                if (tile->isHidden())
                    continue;
                seen.insert(tile);
                const QRect r = rig.placed(int(rig.tiles.indexOf(tile)));
                if (!area.contains(r))
                    return false;
                for (const QRect& other : shown)
                    if (other.intersects(r))
                        return false;
                shown.append(r);
            }
            return !shown.isEmpty();
        };
        QVERIFY(check());
        if (!singleRow) {
            for (VideoWidget* tile : rig.tiles)
                QVERIFY(!tile->isHidden());
            return;
        }
        int steps = 0;
        while (rig.layout->canScrollRight() && steps++ < 10) {
            rig.layout->scrollRight();
            clock.advance(210);
            QVERIFY(check());
        }
        QVERIFY(!rig.layout->canScrollRight());
        QCOMPARE(seen.size(), rig.tiles.size());
        steps = 0;
        while (rig.layout->canScrollLeft() && steps++ < 10) {
            rig.layout->scrollLeft();
            clock.advance(210);
            QVERIFY(check());
        }
        QVERIFY(!rig.layout->canScrollLeft());
    }

    void central_data()
    {
        QTest::addColumn<bool>("returning");
        QTest::newRow("left out") << false;
        QTest::newRow("returning") << true;
    }
    void central()
    {
        QFETCH(bool, returning);
        Rig rig;
        VideoWidget* centre = rig.add(QSize(640, 360));
        rig.add(QSize(640, 360));
        rig.add(QSize(640, 360));
        QTRY_VERIFY(rig.ready());
        centre->setGeometry(300, 300, 50, 40);
        centre->hide();
        rig.layout = std::make_unique<CallVideoLayout>(&rig.owner, &rig.tiles, 4);
        rig.layout->setCentralVideo(centre, returning);
        rig.layout->layout(QRect(0, 0, 1000, 600));
        // Untouched either way.
        QCOMPARE(centre->pos(), QPoint(300, 300));
        QVERIFY(centre->isHidden());
        QCOMPARE(rig.layout->tileRects().size(), 2);
        if (!returning) {
            QVERIFY(rig.layout->returnRect().isNull());
            // The cells are shaped for all three tiles; the other two take
            // one row each.
            QCOMPARE(rig.placed(1), QRect(4, 4, 494, 294));
            QCOMPARE(rig.placed(2), QRect(4, 302, 494, 294));
        } else {
            // Three tiles, 2 x 2 cells; the centre's slot is the first cell,
            // its 16:9 picture fitted and centred there.
            QCOMPARE(rig.layout->returnRect(), QRect(4, 12, 494, 277));
            QCOMPARE(rig.placed(1), QRect(4, 302, 494, 294));
            QCOMPARE(rig.placed(2), QRect(502, 4, 494, 294));
        }
    }
};

BRIVOLA_GUI_TEST_MAIN(TestCallVideoLayout)

#include "tst_callvideolayout.moc"
