// The tile layout on its own: justified and fixed rows, the row options,
// refused tiles, the empty text, view culling and merged repaints.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/tilelayout.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

using crv::gui::TileLayout;
using crv::gui::TileLayoutItem;
using crv::gui::TileLayoutRow;

namespace {

// Counts what the layout tells it and paints itself in one colour.
class CountingTile : public TileLayoutItem {
public:
    // The tile does not add itself to the layout. A test must pass it to addItem() and free it if
    // it is refused.
    CountingTile(TileLayout* layout, int w, int h, bool footer = false)
        : TileLayoutItem(layout, w, h, footer)
    {
    }

    void draw(QPainter& painter) override
    {
        ++draws;
        painter.fillRect(rect(), Qt::darkCyan);
    }
    void hiddenFromView() override { order.append(QStringLiteral("hidden")); }
    void farFromView() override { order.append(QStringLiteral("far")); }
    void click() override { ++clicks; }

    // The number of draw() calls. The culling test reads it to tell a painted tile from one that
    // was skipped.
    int draws = 0;
    int clicks = 0;
    // Both notifications go into one list, so a test checks their relative order as well as their
    // number: a far tile must give "far" and then "hidden".
    QStringList order;
};

// Records the hooks.
class RecordingLayout : public TileLayout {
public:
    explicit RecordingLayout(int minRowHeight) : TileLayout(minRowHeight) {}
    // Clearing here, while this class is still whole, lets virtual calls made during clear() reach
    // the overrides and their lists. Once the base destructor runs, such calls would go to the
    // base versions and the lists would be gone.
    ~RecordingLayout() override { clear(); }

    // The rectangle is only recorded and not passed on to the base class, so nothing needs to be
    // shown on a screen.
    void repaintArea(const QRect& rect) override { repaints.append(rect); }
    // The base call keeps the layout's own size right. The list then shows whether an action set a
    // size at all, even an unchanged one.
    void setSize(const QSize& size) override
    {
        TileLayout::setSize(size);
        sizes.append(size);
    }

    QList<QRect> repaints;
    QList<QSize> sizes;
};

// The layout of the worked example: minimum 100, width 400, spacing 5,
// frame 1.
std::unique_ptr<RecordingLayout> exampleLayout(int minRowHeight = 100)
{
    // The widths in the tests follow from these values, so a change here shifts the expected
    // numbers. Tests that need another spacing or frame set it again on the result before they add
    // tiles.
    auto layout = std::make_unique<RecordingLayout>(minRowHeight);
    layout->setSpacing(5);
    layout->setFrameWidth(1);
    layout->setWidth(400, false);
    return layout;
}

// Adds a tile without naming an id. An accepted tile belongs to the layout, and the returned
// pointer is good only while the layout keeps it. A refused tile is still the caller's, so it is
// deleted here and the result is null.
CountingTile* add(TileLayout* layout, int w, int h, bool footer = false)
{
    auto* tile = new CountingTile(layout, w, h, footer);
    if (!layout->addItem(tile)) {
        delete tile;
        return nullptr;
    }
    return tile;
}

// The number of tiles in each row from the top. {3, 1} means that the fourth tile did not fit into
// row 0.
QList<int> rowSizes(const TileLayout& layout)
{
    QList<int> sizes;
    for (const TileLayoutRow* row : layout.rows())
        sizes.append(int(row->items().size()));
    return sizes;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the test it is named after. The tests share no state, since each builds its own layout.
class TestTileLayout : public QObject {
    Q_OBJECT

private slots:
    void workedExample()
    {
        auto layout = exampleLayout();
        CountingTile* t1 = add(layout.get(), 400, 300);
        CountingTile* t2 = add(layout.get(), 300, 400);
        // The candidate height with the second tile is 190.85: it joins.
        QCOMPARE(rowSizes(*layout), (QList<int>{2}));
        CountingTile* t3 = add(layout.get(), 400, 300);
        // 116.08 still reaches the minimum.
        QCOMPARE(rowSizes(*layout), (QList<int>{3}));
        // The aspect sum holds a share for the spacing. The bare ratios 1.333 + 0.75 + 1.333 give
        // 3.417 and a height of 117.07, while the sum with spacing is about 3.442 and gives
        // 116.22.
        QCOMPARE(qRound(400.0f / layout->rows().first()->aspectSum() * 100), 11622);
        CountingTile* t4 = add(layout.get(), 400, 300);
        // 83.48 does not: row 0 closes.
        QCOMPARE(rowSizes(*layout), (QList<int>{3, 1}));

        // The added fourth tile is what closes row 0, so its height is now the one that fills the
        // width.
        const TileLayoutRow* row0 = layout->rows().at(0);
        QCOMPARE(row0->top(), 1);
        QCOMPARE(qRound(row0->height()), 116);
        // The frame puts the first tile at 1, and each next one starts a spacing after the last: 1
        // + 154 + 5 = 160 and 160 + 87 + 5 = 252. The outer parentheses keep the commas in the
        // braces from splitting the macro's arguments.
        QCOMPARE((QList<int>{t1->x(), t2->x(), t3->x()}), (QList<int>{1, 160, 252}));
        // Widths are cut down to whole pixels: 116.22 * 0.75 = 87.17 gives 87. The third tile has
        // the same shape as the first but takes what is left, 400 - 252 = 148, so the row ends
        // exactly at 400.
        QCOMPARE((QList<int>{t1->width(), t2->width(), t3->width()}), (QList<int>{154, 87, 148}));
        QCOMPARE((QList<int>{t1->height(), t2->height(), t3->height()}),
                 (QList<int>{116, 116, 116}));

        const TileLayoutRow* row1 = layout->rows().at(1);
        // Row 0 starts at 1 and is 116 high, and the spacing of 5 follows: 1 + 116 + 5 = 122.
        QCOMPARE(row1->top(), 122);
        QCOMPARE(t4->y(), 122);
        // The last row is still open, so it is not stretched to the width. It has the minimum
        // height of 100, and 100 * 4 / 3 is cut to 133.
        QCOMPARE(QSize(t4->width(), t4->height()), QSize(133, 100));
        // The height is the sum of the rows and the spacing between them, 221. The frame offset of
        // 1 is not part of it.
        QCOMPARE(layout->geometry().size(), QSize(400, 116 + 5 + 100));

        QCOMPARE(layout->itemAtPoint(QPoint(200, 50)), t2);
        QCOMPARE(layout->indexAt(QPoint(10, 150)), 3);
        // The first tile ends at 155 and the second starts at 160, so x = 157 lies in the gap and
        // hits no tile. The point further down, at x = 300, is to the right of the only tile in
        // row 1.
        QCOMPARE(layout->itemAtPoint(QPoint(157, 50)), nullptr);
        QCOMPARE(layout->indexAt(QPoint(300, 150)), -1);
    }

    void maxRowHeightCapsWithoutStretching()
    {
        auto layout = exampleLayout();
        // Three tiles would fill the width at a height of 116, so a maximum of 110 takes effect
        // while the minimum of 100 still holds.
        layout->setMaxRowHeight(110);
        CountingTile* t1 = add(layout.get(), 400, 300);
        CountingTile* t2 = add(layout.get(), 300, 400);
        CountingTile* t3 = add(layout.get(), 400, 300);
        add(layout.get(), 400, 300);
        QCOMPARE(qRound(layout->rows().first()->height()), 110);
        // No tile stretched: the last one keeps its ratio.
        QCOMPARE((QList<int>{t1->width(), t2->width(), t3->width()}), (QList<int>{146, 82, 146}));
        QCOMPARE(t3->x() + t3->width(), 1 + 146 + 5 + 82 + 5 + 146);
        QVERIFY(t3->x() + t3->width() < 400);
    }

    void uniformHeights_data()
    {
        QTest::addColumn<int>("secondHeight");
        QTest::addColumn<int>("rows");
        // The first tile is 300 high, so 333 is 11% more, and 330 and 270 are exactly 10% away.
        // The limit itself still joins, in both directions.
        QTest::newRow("11% taller splits") << 333 << 2;
        QTest::newRow("10% taller joins") << 330 << 1;
        QTest::newRow("10% lower joins") << 270 << 1;
        QTest::newRow("equal joins") << 300 << 1;
    }

    void uniformHeights()
    {
        // QFETCH finds a column by the variable's name and type, so both must match the
        // addColumn() call in the _data slot.
        QFETCH(int, secondHeight);
        QFETCH(int, rows);
        auto layout = exampleLayout();
        layout->setUniformHeights(true);
        add(layout.get(), 100, 300);
        add(layout.get(), 100, secondHeight);
        QCOMPARE(int(layout->rows().size()), rows);
    }

    // Choice buttons: equal heights, widths of a third or two thirds of
    // the row. A row that is full starts a new one all the same.
    void uniformHeightsWrapAFullRow_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("rows");
        // With a spacing of 4 the first two take 130 + 4 + 260 = 394 of the 400, and a third tile
        // would need 528. In the next case three thirds take 398 and stay together.
        QTest::newRow("third, two thirds, third") << QList<int>{130, 260, 130} << QList<int>{2, 1};
        QTest::newRow("three thirds") << QList<int>{130, 130, 130} << QList<int>{3};
        QTest::newRow("two whole rows") << QList<int>{395, 395} << QList<int>{1, 1};
    }

    void uniformHeightsWrapAFullRow()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, rows);
        // The minimum of 30 is just below the tile height of 32, so the tiles can keep their
        // natural height in the rows.
        auto layout = exampleLayout(30);
        layout->setSpacing(4);
        layout->setUniformHeights(true);
        for (int width : std::as_const(widths))
            QVERIFY(add(layout.get(), width, 32));
        QCOMPARE(rowSizes(*layout), rows);
        // Laid out again, as a message does at its width: every row closed.
        layout->relayout();
        QCOMPARE(rowSizes(*layout), rows);
        for (const TileLayoutRow* row : layout->rows()) {
            const TileLayoutItem* last = row->items().last();
            QVERIFY2(last->x() + last->width() <= 400, "a tile stands out of the row");
            QCOMPARE(qRound(row->height()), 32);
        }
    }

    // Tall tiles (wrapped labels) pass the minimum-height rule at any
    // count; a row of uniform heights still ends at the width.
    void uniformRowsNeverOverflow_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("low thirds fit")
            << QList<int>{130, 130, 130} << QList<int>{32, 32, 32} << QList<int>{3};
        QTest::newRow("tall thirds fit")
            << QList<int>{130, 130, 130} << QList<int>{120, 120, 120} << QList<int>{3};
        // 130 + 4 + 266 is exactly 400. A row that fills the width to the last pixel is still
        // allowed, which is why this test sets the frame to 0.
        QTest::newRow("tall third and two thirds fit")
            << QList<int>{130, 266} << QList<int>{90, 90} << QList<int>{2};
        QTest::newRow("two tall whole tiles")
            << QList<int>{400, 400} << QList<int>{120, 120} << QList<int>{1, 1};
        QTest::newRow("tall third, two thirds, third")
            << QList<int>{130, 260, 130} << QList<int>{200, 200, 200} << QList<int>{2, 1};
        // The heights differ by less than 10% and the natural widths add up to exactly 400, so
        // both simple checks would let the tiles join. Scaled to a height of 35, the first becomes
        // about 291 wide, and 291 + 4 + 130 = 425 no longer fits.
        QTest::newRow("a taller neighbour widens the row")
            << QList<int>{266, 130} << QList<int>{32, 35} << QList<int>{1, 1};
        QList<int> widths;
        QList<int> heights;
        QList<int> rows;
        for (int i = 0; i < 300; ++i) {
            widths.append(400);
            // Every seventh tile is 50 times as high as the others. Each tile is as wide as the
            // layout, so each must get a row of its own whatever its height.
            heights.append(i % 7 == 0 ? 20000 : 400);
            rows.append(1);
        }
        QTest::newRow("300 tall whole tiles") << widths << heights << rows;
    }

    void uniformRowsNeverOverflow()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, heights);
        QFETCH(QList<int>, rows);
        auto layout = exampleLayout(30);
        layout->setSpacing(4);
        layout->setFrameWidth(0);
        layout->setUniformHeights(true);
        for (qsizetype i = 0; i < widths.size(); ++i)
            QVERIFY(add(layout.get(), widths.at(i), heights.at(i)));
        // Adding builds the rows tile by tile, while relayout() builds them again from the whole
        // list. The checks below hold for the second result.
        layout->relayout();
        QCOMPARE(rowSizes(*layout), rows);
        QVERIFY2(layout->contentWidth() <= 400,
                 qPrintable(QString::number(layout->contentWidth())));
        for (const TileLayoutRow* row : layout->rows()) {
            const TileLayoutItem* last = row->items().last();
            QVERIFY2(last->x() + last->width() <= 400, "a tile stands out of the row");
        }
    }

    void footerStartsALowerRow()
    {
        auto layout = exampleLayout();
        layout->setFooterMargin(20);
        CountingTile* first = add(layout.get(), 100, 100);
        // The footer margin also moves the very first row down, although its tile is not a footer.
        QCOMPARE(first->y(), 1 + 20);
        // Two squares of 100 would share a row 400 wide, at a height near 195. Only the footer
        // flag makes the second one start a new row.
        CountingTile* footer = add(layout.get(), 100, 100, true);
        QCOMPARE(rowSizes(*layout), (QList<int>{1, 1}));
        const TileLayoutRow* row0 = layout->rows().at(0);
        QCOMPARE(footer->y(), row0->top() + qRound(row0->height()) + 5 + 20 + 1);
    }

    void breakBeforeLandscape_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("landscape breaks") << 400 << 300 << QList<int>{1, 1};
        QTest::newRow("portrait joins") << 300 << 400 << QList<int>{2};
    }

    void breakBeforeLandscape()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, rows);
        auto layout = exampleLayout();
        layout->setBreakBeforeLandscape(true);
        // A portrait tile comes first so that a row is already open. Without the option either
        // second tile would join it, since the height stays well above 100.
        add(layout.get(), 300, 400);
        add(layout.get(), width, height);
        QCOMPARE(rowSizes(*layout), rows);
    }

    void balanceLastRowsPullsATile()
    {
        auto layout = exampleLayout();
        layout->setBalanceLastRows(true);
        CountingTile* t1 = add(layout.get(), 400, 300);
        CountingTile* t2 = add(layout.get(), 300, 400);
        CountingTile* t3 = add(layout.get(), 400, 300);
        CountingTile* t4 = add(layout.get(), 400, 300);
        // Without balancing the same four tiles give {3, 1}, as in the worked example. Here the
        // third tile moves down to keep the last one company.
        QCOMPARE(rowSizes(*layout), (QList<int>{2, 2}));
        QCOMPARE(layout->rows().at(0)->items(), (QList<TileLayoutItem*>{t1, t2}));
        QCOMPARE(layout->rows().at(1)->items(), (QList<TileLayoutItem*>{t3, t4}));
        // Row 0 closed with two tiles, the last row scaled to the full width.
        QCOMPARE(qRound(layout->rows().at(0)->height()), 191);
        // Two tiles of 4:3 across 400 px give 400 / 2.667 = 150, and the share for the spacing
        // brings that down to about 149.
        QCOMPARE(qRound(layout->rows().at(1)->height()), 149);
        QCOMPARE(t4->x() + t4->width(), 400);
        QCOMPARE(t3->y(), 1 + 191 + 5);
    }

    void fixedColumns()
    {
        RecordingLayout layout(100);
        layout.setSpacing(5);
        layout.setColumns(3);
        layout.setWidth(305, false);
        QList<CountingTile*> tiles;
        for (int i = 0; i < 4; ++i)
            tiles.append(add(&layout, 0, 0));
        QCOMPARE(rowSizes(layout), (QList<int>{3, 1}));
        for (const CountingTile* tile : tiles)
            QCOMPARE(QSize(tile->width(), tile->height()), QSize(98, 100));
        QCOMPARE((QList<int>{tiles[0]->x(), tiles[1]->x(), tiles[2]->x()}),
                 (QList<int>{1, 104, 207}));
        layout.relayout();
        for (const TileLayoutRow* row : layout.rows())
            QCOMPARE(qRound(row->height()), 100);
    }

    void maxRowHeightNeverBelowMinimum()
    {
        TileLayout layout(80);
        // A maximum below the minimum is raised to the minimum, so the two limits cannot
        // contradict each other.
        layout.setMaxRowHeight(0);
        QCOMPARE(layout.maxRowHeight(), 80);
        layout.setMaxRowHeight(200);
        QCOMPARE(layout.maxRowHeight(), 200);
    }

    void setWidthRelayoutsOnlyOnChange()
    {
        auto layout = exampleLayout();
        add(layout.get(), 400, 300);
        add(layout.get(), 400, 300);
        layout->repaints.clear();
        layout->sizes.clear();
        // The same width and the same flag must cause neither a new layout nor a repaint.
        layout->setWidth(400, false);
        QVERIFY(layout->repaints.isEmpty());
        QVERIFY(layout->sizes.isEmpty());

        // The width is the same but the flag differs, and that alone counts as a change. The flag
        // takes two spacings and a style margin off the width for tiles, while the layout itself
        // stays 400 wide.
        layout->setWidth(400, true);
        QCOMPARE(layout->availableWidth(), 400 - (2 * 5 + crv::gui::style.px4));
        QVERIFY(layout->repaints.contains(QRect()));
        QCOMPARE(layout->geometry().width(), 400);
    }

    void refusedTiles_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("zero width") << 0 << 100 << false;
        QTest::newRow("zero height") << 100 << 0 << false;
        QTest::newRow("duplicate id") << 100 << 100 << true;
    }

    void refusedTiles()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, duplicate);
        auto layout = exampleLayout();
        // A null tile is refused and does not use up the id: the next call can still add a tile
        // under 7.
        QVERIFY(!layout->addItem(7, nullptr));
        auto* kept = new CountingTile(layout.get(), 100, 100);
        QVERIFY(layout->addItem(7, kept));
        layout->repaints.clear();
        layout->sizes.clear();

        // Refused: the caller frees it.
        auto refused = std::make_unique<CountingTile>(layout.get(), width, height);
        QVERIFY(!layout->addItem(duplicate ? 7 : 8, refused.get()));
        QCOMPARE(layout->count(), 1);
        QCOMPARE(layout->item(7), kept);
        // Index 1 is past the end, since only one tile was kept. The answer is null.
        QCOMPARE(layout->itemAt(1), nullptr);
        QVERIFY(layout->repaints.isEmpty());
        QVERIFY(layout->sizes.isEmpty());
    }

    void negativeNaturalSizes()
    {
        auto layout = exampleLayout();
        CountingTile* tile = add(layout.get(), -1, -1);
        QVERIFY(tile);
        // A negative size is not refused as zero is. It stands for a default: the layout's width
        // for the width and the minimum row height for the height.
        QCOMPARE(tile->naturalWidth(), 400);
        QCOMPARE(tile->naturalHeight(), 100);
        QCOMPARE(QSize(tile->width(), tile->height()), QSize(400, 100));
    }

    // Natural sizes may come from the server: a shape of 2147483647 x 1 (or
    // 1 x 2147483647) still gives every tile some width and height inside
    // the layout, whatever tiles it lies between.
    void extremeShapes_data()
    {
        QTest::addColumn<QList<QSize>>("tiles");
        // This is the largest 32-bit int, so adding even the spacing to it in int arithmetic would
        // overflow.
        const QSize wide(2147483647, 1);
        const QSize tall(1, 2147483647);
        QTest::newRow("wide alone") << QList<QSize>{wide};
        QTest::newRow("wide first") << QList<QSize>{wide, {300, 300}};
        QTest::newRow("wide between") << QList<QSize>{{300, 300}, wide, {300, 300}};
        QTest::newRow("tall alone") << QList<QSize>{tall};
        QTest::newRow("tall between") << QList<QSize>{{300, 300}, tall, {300, 300}};
        QTest::newRow("both") << QList<QSize>{wide, tall, wide};
    }
    void extremeShapes()
    {
        QFETCH(QList<QSize>, tiles);
        auto layout = exampleLayout();
        // Without a frame the tiles lie within the layout's size.
        layout->setFrameWidth(0);
        layout->setMaxRowHeight(800);
        std::vector<CountingTile*> added;
        for (const QSize& size : tiles) {
            added.push_back(add(layout.get(), size.width(), size.height()));
            QVERIFY(added.back());
        }
        layout->relayout();
        const QSize size = layout->geometry().size();
        QVERIFY2(size.height() > 0, qPrintable(QString::number(size.height())));
        for (size_t i = 0; i < added.size(); ++i) {
            const QRect rect = added.at(i)->rect();
            // QRect::isEmpty() is false only if width and height are both at least 1, so a tile
            // squeezed to nothing fails here even if its position is right.
            QVERIFY2(!rect.isEmpty() && QRect(QPoint(0, 0), size).contains(rect),
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                                    .arg(i)
                                    .arg(rect.left())
                                    .arg(rect.top())
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(size.width())
                                    .arg(size.height())));
        }
    }

    void removing()
    {
        auto layout = exampleLayout();
        add(layout.get(), 400, 300);
        layout->repaints.clear();
        // An unknown id gives false and leaves the layout alone, without a repaint.
        QVERIFY(!layout->removeItem(12345));
        QVERIFY(layout->repaints.isEmpty());

        auto* tile = new CountingTile(layout.get(), 300, 300);
        QVERIFY(layout->addItem(99, tile));
        // The tile is hovered first so that its removal has something to undo. The layout must
        // drop its pointer, since the caller may delete the tile next, and the tile must lose its
        // hovered state.
        layout->mouseMove(tile->rect().center());
        QCOMPARE(layout->hoveredItem(), tile);
        QVERIFY(layout->removeItem(99));
        QCOMPARE(layout->hoveredItem(), nullptr);
        QVERIFY(!tile->isHovered());
        QCOMPARE(layout->item(99), nullptr);
        QCOMPARE(layout->count(), 1);
        // Handed back, not deleted.
        delete tile;
    }

    void emptyText()
    {
        TileLayout layout(100);
        layout.setGeometry(QRect(0, 0, 200, 60));
        layout.setEmptyText(QStringLiteral("No photos"));
        QImage image(200, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // Without antialiasing, thin glyph strokes are far more likely to hold pixels of the
            // full text colour, which the count of exact matches needs.
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            layout.paint(painter);
        }
        // The darkest ink is the colour itself; the glyph edges are lighter.
        int grey = 0;
        int ink = 0;
        QRect inked;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == QColor(0xFF999999u).rgb())
                    ++grey;
                if (pixel != QColor(Qt::white).rgb()) {
                    ++ink;
                    // Joining one-pixel rectangles gives the bounding box of all the ink, and its
                    // centre is compared with the middle of the 200 x 60 area.
                    inked |= QRect(x, y, 1, 1);
                    // Only the text's own grey, lighter at its edges.
                    QCOMPARE(qRed(pixel), qGreen(pixel));
                    QCOMPARE(qGreen(pixel), qBlue(pixel));
                    QVERIFY(qRed(pixel) >= 0x99);
                }
            }
        }
        QVERIFY(grey > 0);
        QVERIFY(ink > 50);
        // Centred.
        QVERIFY(qAbs(inked.center().x() - 100) <= 2);
        QVERIFY(qAbs(inked.center().y() - 30) <= 3);

        layout.clear();
        // Clearing drops the text along with the tiles, so the next paint must leave the image
        // white.
        QVERIFY(layout.emptyText().isNull());
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            layout.paint(painter);
        }
        QImage white(200, 60, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QCOMPARE(image, white);
    }

    void farRowsAreToldAndNotPainted()
    {
        RecordingLayout layout(100);
        layout.setSpacing(0);
        layout.setFrameWidth(0);
        layout.setColumns(1);
        layout.setWidth(100, false);
        std::vector<CountingTile*> tiles;
        for (int i = 0; i < 8; ++i)
            tiles.push_back(add(&layout, 0, 0));
        // Rows of 100 px; rows 2 and 3 are visible.
        layout.setVisibleRect(QRect(0, 200, 100, 200));
        QImage image(100, 800, QImage::Format_ARGB32);
        QPainter painter(&image);
        layout.paint(painter);

        const QStringList hidden{QStringLiteral("hidden")};
        const QStringList farAndHidden{QStringLiteral("far"), QStringLiteral("hidden")};
        // A row counts with its spacing: row 1 (100 to 200) still reaches the
        // visible top, row 0 does not. Row 4 starts under the visible bottom
        // (399); rows 6 and 7 start more than one visible height below it.
        const QList<QStringList> expected{hidden, {},     {},           {},
                                          hidden, hidden, farAndHidden, farAndHidden};
        for (size_t i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->order, expected.at(qsizetype(i)));
            QCOMPARE(tiles[i]->draws, expected.at(qsizetype(i)).isEmpty() ? 1 : 0);
            tiles[i]->order.clear();
        }

        // A row hears that it left the view once, until it comes back.
        layout.paint(painter);
        for (const CountingTile* tile : tiles)
            QVERIFY(tile->order.isEmpty());
        QCOMPARE(tiles[2]->draws, 2);

        // Scrolled down by four rows: rows 5 to 7 show, rows 3 and 4 are
        // hidden (row 4 heard it before) and rows 0 to 2 are far.
        layout.setVisibleRect(QRect(0, 600, 100, 200));
        layout.paint(painter);
        // The view now starts at 600. Row 5 ends there and still counts as visible, row 3 ends at
        // 400, exactly one visible height above, and is only hidden, and row 2 ends at 300 and is
        // far.
        const QList<QStringList> scrolled{farAndHidden, farAndHidden, farAndHidden, hidden,
                                          {},           {},           {},           {}};
        for (size_t i = 0; i < tiles.size(); ++i)
            QCOMPARE(tiles[i]->order, scrolled.at(qsizetype(i)));
        QCOMPARE(tiles[7]->draws, 1);
        QCOMPARE(tiles[4]->draws, 0);
    }

    void mergedUpdatesSkipRemovedTiles()
    {
        auto layout = exampleLayout();
        CountingTile* kept = add(layout.get(), 400, 300);
        auto* removed = new CountingTile(layout.get(), 400, 300);
        QVERIFY(layout->addItem(5, removed));
        // Updates are queued by id and not by pointer. The tile behind id 5 is deleted before the
        // queue is delivered, and its entry must then be passed over.
        layout->scheduleItemUpdate(kept->id());
        layout->scheduleItemUpdate(5);
        layout->scheduleItemUpdate(kept->id());
        QVERIFY(layout->removeItem(5));
        delete removed;
        // Repaints from adding and removing are dropped here, so the list holds only what the
        // queued call reports.
        layout->repaints.clear();
        QCoreApplication::sendPostedEvents();
        // Two requests for the same tile become one repaint. Its area is the tile's rectangle
        // grown by the frame width of 1 on each side.
        QCOMPARE(layout->repaints, (QList<QRect>{layout->grownRect(kept)}));
        QCOMPARE(layout->grownRect(kept), kept->rect().adjusted(-1, -1, 1, 1));
    }

    void destroyedWithAQueuedUpdate()
    {
        auto layout = exampleLayout();
        CountingTile* tile = add(layout.get(), 400, 300);
        layout->scheduleItemUpdate(tile->id());
        // This destroys the layout and its tile while the update is still queued. The test has no
        // comparison: it passes if delivering the events touches nothing that was freed.
        layout.reset();
        // The queued call went with the layout's updater.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void maximumHeightAndContentWidth()
    {
        auto layout = exampleLayout();
        layout->setMaxRowHeight(150);
        add(layout.get(), 400, 300);
        add(layout.get(), 300, 400);
        add(layout.get(), 400, 300);
        add(layout.get(), 400, 300);
        // Row 0 (116) and its spacing, then the maximum for the last row.
        QCOMPARE(layout->maximumHeight(), 116 + 5 + 150);
        // The widest row counts, tiles and gaps together: 399. The frame offset is left out.
        QCOMPARE(layout->contentWidth(), 154 + 5 + 87 + 5 + 148);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included
// below, after the full class definition.
BRIVOLA_GUI_TEST_MAIN(TestTileLayout)
#include "tst_tilelayout.moc"
