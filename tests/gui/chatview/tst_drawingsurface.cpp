// The drawing tool bar and the drawing surface, offscreen: values, the
// visibility of the grids, strokes, shapes, text, undo, selection and the
// blur, checked by pixel samples.

#include "gui/chatview/buttongrids.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"
#include "tests/gui/chatview/drawingevents.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using crv::gui::ButtonGrid;
using crv::gui::DrawToolsWidget;
using crv::gui::PainterWidget;
using crv::gui::ToolGrid;
using drawingtest::clickCell;
using drawingtest::drag;
using drawingtest::move;
using drawingtest::press;
using drawingtest::release;
using drawingtest::send;

namespace {

// Drives the drawing tool bar and the drawing surface with synthetic mouse and key events, then
// checks the results as pixels, layers and modes. init gives each test and data row a new pair: a
// white 240 x 180 surface tied to its tool bar. Tools and settings are picked by clicking grid
// cells, drags on the surface turn into layers, and image() flattens background and layers into
// the picture that is sampled. The helpers build pictures whose colours encode positions, and a
// plain blur to compare the real one with. Unless a test sets a pixel ratio of 2, one point is one
// pixel, so event positions serve directly as sample positions.
constexpr int kWidth = 240;
constexpr int kHeight = 180;

// A grid with a short last row: six cells in rows of four.
class ShortGrid : public ButtonGrid {
public:
    ShortGrid() : ButtonGrid(nullptr, QStringLiteral("Short"), 6, 4, 1) {}
    void drawButton(QPainter* painter, const QRect& rect, int) override
    {
        painter->fillRect(rect, Qt::black);
    }
};

// The pixmap has the size of the surface and a pixel ratio of 1, so a point on the surface is the
// same pixel in the background.
QPixmap filled(const QColor& color)
{
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(color);
    return pixmap;
}

// A picture whose every pixel tells its position.
QPixmap pattern()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Red is x and green is y, which works because both sizes stay below 256; a larger picture
    // would wrap, since qRgb keeps eight bits of each channel. At (20, 30) the colour is (20, 30,
    // 230), as 20 * 7 + 30 * 3 = 230.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) % 256));
    return QPixmap::fromImage(image);
}

// A grab of a surface at two pixels per point whose every pixel tells its
// position.
QPixmap doubledPattern()
{
    QImage image(2 * kWidth, 2 * kHeight, QImage::Format_RGB32);
    // The picture is 480 x 360 pixels, so red and green repeat every 256 pixels: x = 300 gives red
    // 44. Neighbouring pixels still differ, which is what the detail checks need.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, 200));
    QPixmap pixmap = QPixmap::fromImage(image);
    // With the ratio set, the 480 x 360 pixels cover 240 x 180 points, exactly the surface.
    // Without it the surface would get a picture of twice its size in points.
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

// True when some aligned 2 x 2 block of `area` holds different pixels: the
// picture has detail finer than a point there.
bool finerThanPoints(const QImage& image, const QRect& area)
{
    // Clearing the lowest bit starts each block on an even pixel, so that a block is exactly one
    // point at ratio 2; an area starting at 61 is read from 60. A picture drawn at one pixel per
    // point and then doubled has four equal pixels in every such block, and the function returns
    // false for it.
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                return true;
        }
    return false;
}

QRgb at(const QPixmap& pixmap, int x, int y)
{
    // The alpha bits are forced on so that the result can be compared with qRgb, which always has
    // alpha 255. A transparent pixel is therefore not told apart from an opaque one here.
    return pixmap.toImage().pixel(x, y) | 0xff000000u;
}

// The Part's kernel computed again here.
QVector<int> referenceWeights(double level)
{
    // At level 1.0 sigma is 7, the root is about 15.02, k is floor(31.04) = 31, and there are 32
    // weights with d = 16. Level 0.75 gives 24 weights and d = 12, level 0.5 gives 17 and 8, level
    // 0.25 gives 9 and 4. An even count makes the window lopsided: 32 weights cover the offsets
    // -16 to 15.
    const double sigma = level * 7.0;
    const int k = int(std::floor(2.0 * std::sqrt(-2.0 * sigma * sigma * -2.3025851) + 1.0));
    const int n = k + 1;
    const int d = n / 2;
    QVector<double> w(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double x = i - d;
        const auto f = [sigma](double t) { return std::exp(-t * t / (2 * sigma * sigma)); };
        // Simpson's rule: the weight is the mean of the bell curve over the whole pixel, from half
        // a pixel before its centre to half a pixel after, not just the value at the centre.
        w[i] = (f(x - 0.5) + 4 * f(x) + f(x + 0.5)) / 6;
        sum += w[i];
    }
    QVector<int> out(n);
    // Rounding down keeps the sum of the weights at 65535 or below, so a blurred channel cannot
    // pass 255 and the sums, at most 255 * 65535, fit an int. What is lost in rounding can make a
    // flat area come out one step darker.
    for (int i = 0; i < n; ++i)
        out[i] = int(std::floor(w[i] / sum * 65535));
    return out;
}

// The two passes written plainly, pixel by pixel.
QImage referenceBlur(const QImage& source, double level)
{
    // Rows are blurred from `source` into `copy`, then columns within `copy` itself. In the column
    // pass the rows above y already hold their final values, so the direction of the loop is part
    // of the result. blurMatchesReference compares the pictures exactly, so a change to the order
    // of passes or to the rounding here shows up there.
    const QVector<int> w = referenceWeights(level);
    const int n = w.size();
    const int d = n / 2;
    QImage copy = source.copy();
    // A border of d pixels is left as it was, because the window would reach outside the picture
    // there. With 9 weights and d = 4, the last x is width - 5 and its last sample is width - 1. A
    // picture too small for the window comes back unchanged, as the loops never run.
    for (int y = d; y <= source.height() - d - 1; ++y)
        for (int x = d; x <= source.width() - d - 1; ++x) {
            int r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i) {
                const QRgb p = source.pixel(x - d + i, y);
                r += w[i] * qRed(p);
                g += w[i] * qGreen(p);
                b += w[i] * qBlue(p);
            }
            copy.setPixel(x, y, qRgb(r / 65535, g / 65535, b / 65535));
        }
    for (int y = d; y <= source.height() - d - 1; ++y)
        for (int x = d; x <= source.width() - d - 1; ++x) {
            int r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i) {
                const QRgb p = copy.pixel(x, y - d + i);
                r += w[i] * qRed(p);
                g += w[i] * qGreen(p);
                b += w[i] * qBlue(p);
            }
            copy.setPixel(x, y, qRgb(r / 65535, g / 65535, b / 65535));
        }
    return copy;
}

}  // namespace

// The fixture owns the tool bar and the surface. The tests reach the single grids through the bar,
// and the surface reads its settings from the bar it was given.
class TestDrawingSurface : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no tool, layer or mode
    // carries over. The bar comes first because the surface takes a pointer to it.
    void init()
    {
        tools_ = std::make_unique<DrawToolsWidget>(nullptr);
        surface_ = std::make_unique<PainterWidget>(nullptr, tools_.get(), true);
        surface_->resize(kWidth, kHeight);
        surface_->setBackground(filled(Qt::white));
    }
    // The surface goes first, since it refers to the bar. After withoutToolBarNothingDraws the bar
    // is already gone, and resetting an empty pointer does nothing.
    void cleanup()
    {
        surface_.reset();
        tools_.reset();
    }

    void defaults();
    // Qt Test pairs a test with its rows by name: penSizes_data fills the table, then penSizes
    // runs once per row. Renaming one without the other cuts the test off from its data.
    void penSizes_data();
    void penSizes();
    void visibilityPerTool_data();
    void visibilityPerTool();
    void titleRowAndShortRow();
    void opacityAlpha_data();
    void opacityAlpha();
    void eraserDrawsWhite();

    void halfOpacityStrokeIsEven();
    void stampsAreJoined_data();
    void stampsAreJoined();
    void lineAndRectangles_data();
    void lineAndRectangles();
    void arrowWithText();
    void textStaysOnToolChange();
    void undoRules_data();
    void undoRules();
    void undoWithoutLayers();
    void selectionCropsImage();
    void scaledGrabIsCutInPixels();
    void scaledGrabKeepsItsDetail();
    void hidingEmptiesTheSurface();
    void shortReleasesCommitNothing_data();
    void shortReleasesCommitNothing();
    void withoutToolBarNothingDraws();
    void nullBackgroundGivesNullImage();

    void blurKernel();
    void blurMatchesReference();
    void maskNearTheEdge();
    void maskModeTakesToolBarLevel();

    void penStepScales();

private:
    // Goes through a real click on the tool grid, so that the bar's signal is sent and the visible
    // grids and the surface's mode follow, as they do for a user.
    void selectTool(int tool) { clickCell(tools_->toolGrid(), tool); }

    std::unique_ptr<DrawToolsWidget> tools_;
    std::unique_ptr<PainterWidget> surface_;
};

void TestDrawingSurface::defaults()
{
    QCOMPARE(tools_->currentTool(), int(ToolGrid::Pen));
    QCOMPARE(tools_->toolGrid()->title(), QStringLiteral("Tool"));
    QCOMPARE(tools_->penShape(), 0);
    QCOMPARE(tools_->penGrid()->selectedIndex(), 0);
    // Asked directly, a grid gives its value even while it is hidden; the bar's own lineWidth()
    // and blurLevel() further down answer 0 for the same hidden grids. Both behaviours are fixed
    // here.
    QCOMPARE(tools_->lineWidthGrid()->lineWidth(), crv::gui::style.px2);
    QCOMPARE(tools_->fontSizeGrid()->selectedFont().size(),
             crv::gui::scaled(12, crv::gui::style.scale));
    QCOMPARE(tools_->colorGrid()->selectedIndex(), 4);
    QCOMPARE(tools_->color(), QColor(Qt::green));
    QCOMPARE(tools_->opacity(), 1.0f);
    QCOMPARE(tools_->blurLevelGrid()->value(), 0.75f);
    // Hidden grids answer 0 or a null font.
    QCOMPARE(tools_->lineWidth(), 0);
    QVERIFY(tools_->font().isNull());
    QCOMPARE(tools_->blurLevel(), 0.0f);
    const QString shot = guitest::saveScreenshot(tools_.get(), QStringLiteral("tools-default"));
    QVERIFY(!shot.isEmpty());
    // The selected colour cell shows green.
    ButtonGrid* colors = tools_->colorGrid();
    // cellRect is in the grid's coordinates and pixelAt samples the whole bar, so the point has to
    // be mapped.
    const QPoint cell = colors->mapTo(tools_.get(), colors->cellRect(4).center());
    QCOMPARE(guitest::pixelAt(tools_.get(), cell).rgb(), QColor(Qt::green).rgb());
}

void TestDrawingSurface::penSizes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("size");
    // Sizes at scale 1: a cell of 32 less an inset of 4 on each side leaves 24, and the four pens
    // take one to four quarters of it. Cells 4 to 7 are the square pens, so cell 7 has the same
    // size as cell 3.
    QTest::newRow("round 1") << 0 << 0 << 6;
    QTest::newRow("round 2") << 1 << 0 << 12;
    QTest::newRow("round 3") << 2 << 0 << 18;
    QTest::newRow("round 4") << 3 << 0 << 24;
    QTest::newRow("square 4") << 7 << 1 << 24;
}

void TestDrawingSurface::penSizes()
{
    QFETCH(int, index);
    QFETCH(int, shape);
    QFETCH(int, size);
    crv::gui::PenGrid* pens = tools_->penGrid();
    QCOMPARE(pens->cellSize(), crv::gui::scaled(32, crv::gui::style.scale));
    QCOMPARE(pens->cellInset(), crv::gui::scaled(4, crv::gui::style.scale));
    // At another scale the size is computed from the real cell. Halving in whole numbers and
    // doubling again keeps it even: a cell of 40 with an inset of 5 leaves 30, so index 0 gives 30
    // / 4 = 7, then 3, then 6, and index 1 gives 15, 7 and 14.
    if (crv::gui::style.scale != 1.0f)
        size = 2 * ((index % 4 + 1) * (pens->cellSize() - 2 * pens->cellInset()) / 4 / 2);
    clickCell(pens, index);
    QCOMPARE(tools_->penShape(), shape);
    QCOMPARE(tools_->penSize(), size);
    // The cell's picture: the shape's colour at its centre, none in the
    // cell's corner.
    const QImage grid = pens->grab().toImage();
    const QRect cell = pens->cellRect(index);
    QCOMPARE(QColor(grid.pixel(cell.center())).rgb(), crv::gui::style.toolGrid->color.rgb());
    QVERIFY(QColor(grid.pixel(cell.topLeft() + QPoint(1, 1))) != crv::gui::style.toolGrid->color);
}

void TestDrawingSurface::visibilityPerTool_data()
{
    // The words in `shown` must match the names in the grid list of visibilityPerTool, as they are
    // compared as text. A tool's number is also its cell in the tool grid.
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pen") << 0 << QStringLiteral("pen color opacity");
    QTest::newRow("line") << 1 << QStringLiteral("width color opacity");
    QTest::newRow("arrow") << 2 << QStringLiteral("width color opacity");
    QTest::newRow("eraser") << 3 << QStringLiteral("pen");
    QTest::newRow("text") << 4 << QStringLiteral("font color opacity");
    QTest::newRow("empty rectangle") << 5 << QStringLiteral("width color opacity");
    QTest::newRow("filled rectangle") << 6 << QStringLiteral("color opacity");
    QTest::newRow("area mask") << 7 << QStringLiteral("blur");
}

void TestDrawingSurface::visibilityPerTool()
{
    QFETCH(int, tool);
    QFETCH(QString, shown);
    QSignalSpy relayed(tools_.get(), &DrawToolsWidget::buttonSelected);
    selectTool(tool);
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(tools_->currentTool(), tool);
    QCOMPARE(tools_->toolGrid()->title(), ToolGrid::toolName(tool));
    // The order is the order from top to bottom in the bar: the loop below expects each shown grid
    // directly under the shown one before it.
    const QList<std::pair<QString, ButtonGrid*>> grids = {
        {QStringLiteral("pen"), tools_->penGrid()},
        {QStringLiteral("width"), tools_->lineWidthGrid()},
        {QStringLiteral("font"), tools_->fontSizeGrid()},
        {QStringLiteral("color"), tools_->colorGrid()},
        {QStringLiteral("opacity"), tools_->opacityGrid()},
        {QStringLiteral("blur"), tools_->blurLevelGrid()}};
    const QStringList expected = shown.split(QLatin1Char(' '));
    // Shown grids stack under the tool grid, a small margin apart.
    const int m = crv::gui::style.px4;
    const int d = crv::gui::style.px8;
    // QRect::bottom() is the last row inside the rectangle, so a grid at bottom + m leaves m - 1
    // free rows. With m = 4, a grid from 8 with height 100 ends at 107 and the next starts at 111.
    int bottom = tools_->toolGrid()->geometry().bottom();
    int height = tools_->toolGrid()->height() + m;
    QCOMPARE(tools_->toolGrid()->pos(), QPoint(d, d));
    for (const auto& [name, grid] : grids) {
        QCOMPARE(!grid->isHidden(), expected.contains(name));
        if (grid->isHidden())
            continue;
        QCOMPARE(grid->pos(), QPoint(d, bottom + m));
        bottom = grid->geometry().bottom();
        height += grid->height() + m;
    }
    // The sum counts one margin m after every shown grid, the last one included, and the outer
    // margin d above and below. A hidden grid adds nothing, so the bar shrinks and grows with the
    // tool.
    QCOMPARE(tools_->height(), height + 2 * d);
    // Readers follow: hidden settings answer white, 0 or a null font.
    QCOMPARE(tools_->lineWidth() != 0, expected.contains(QStringLiteral("width")));
    QCOMPARE(!tools_->font().isNull(), expected.contains(QStringLiteral("font")));
    QCOMPARE(tools_->blurLevel() != 0.0f, expected.contains(QStringLiteral("blur")));
    if (!expected.contains(QStringLiteral("color")))
        QCOMPARE(tools_->color(), QColor(Qt::white));
    // The background point test follows the shown grids.
    const QPoint over =
        tools_->pos() + tools_->toolGrid()->pos() + tools_->toolGrid()->cellRect(0).center();
    // The bar's position is added because the test takes points in the coordinates around the bar,
    // not inside it. A cell counts as the bar's own; the title row, though drawn on a grid, counts
    // as background.
    QVERIFY(!tools_->isBackgroundPoint(over));
    const QPoint title = tools_->pos() + tools_->toolGrid()->pos() + QPoint(2, 2);
    QVERIFY(tools_->isBackgroundPoint(title));
}

void TestDrawingSurface::titleRowAndShortRow()
{
    ShortGrid grid;
    QSignalSpy selected(&grid, &ButtonGrid::buttonSelected);
    // The press lands in the title row, above the cells. It still sends buttonSelected, with the
    // index that is selected, here 1.
    press(&grid, QPoint(5, grid.cellSize() / 2));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last().at(0).toInt(), 1);
    QCOMPARE(grid.selectedIndex(), 1);
    // The empty tail of the second row picks the last cell.
    press(&grid, grid.cellRect(7).center());
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.last().at(0).toInt(), 5);
    QCOMPARE(grid.selectedIndex(), 5);
    // Hovering marks a cell; leaving clears it.
    move(&grid, grid.cellRect(2).center(), Qt::NoButton);
    QCOMPARE(grid.hoveredIndex(), 2);
    // No real pointer exists here to leave the widget, so the event is sent by hand.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&grid, &leave);
    QCOMPARE(grid.hoveredIndex(), -1);
    // The tool grid's title row keeps the tool.
    ToolGrid* tools = tools_->toolGrid();
    selectTool(ToolGrid::Line);
    QSignalSpy relayed(tools_.get(), &DrawToolsWidget::buttonSelected);
    press(tools, QPoint(3, 3));
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.last().at(0).toInt(), int(ToolGrid::Line));
    QCOMPARE(tools->title(), QStringLiteral("Line"));
    // The tools run from 0 to 7, so 8 is the first number without a name and must give an empty
    // title.
    tools->setToolTitle(8);
    QVERIFY(tools->title().isEmpty());
}

void TestDrawingSurface::opacityAlpha_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("alpha");
    // The alpha is the share of 255 rounded to the nearest: 63.75 becomes 64, 127.5 becomes 128
    // and 191.25 becomes 191.
    QTest::newRow("25") << 0 << 64;
    QTest::newRow("50") << 1 << 128;
    QTest::newRow("75") << 2 << 191;
    QTest::newRow("100") << 3 << 255;
}

void TestDrawingSurface::opacityAlpha()
{
    QFETCH(int, index);
    QFETCH(int, alpha);
    clickCell(tools_->opacityGrid(), index);
    clickCell(tools_->colorGrid(), 6);
    QColor expected(Qt::blue);
    expected.setAlpha(alpha);
    // color() already carries the opacity in its alpha, so whoever paints with it must not apply
    // opacity() a second time.
    QCOMPARE(tools_->color(), expected);
    QCOMPARE(tools_->opacity(), float(index + 1) / 4.0f);
}

void TestDrawingSurface::eraserDrawsWhite()
{
    // On the usual white background an eraser stroke could not be seen, hence black. The eraser
    // hides the colour grid, and a hidden colour grid answers white, which is the colour it draws
    // with.
    surface_->setBackground(filled(Qt::black));
    selectTool(ToolGrid::Eraser);
    QCOMPARE(tools_->color(), QColor(Qt::white));
    clickCell(tools_->penGrid(), 3);
    drag(surface_.get(), {QPoint(40, 90), QPoint(120, 90), QPoint(200, 90)});
    const QPixmap image = surface_->image();
    QCOMPARE(at(image, 120, 90), qRgb(255, 255, 255));
    QCOMPARE(at(image, 120, 40), qRgb(0, 0, 0));
}

// The mask makes the whole stroke one fill, so the crossing is not darker.
void TestDrawingSurface::halfOpacityStrokeIsEven()
{
    clickCell(tools_->penGrid(), 3);
    clickCell(tools_->opacityGrid(), 1);
    clickCell(tools_->colorGrid(), 6);
    // The stroke runs right along y = 90, up, back left and then down along x = 120, so it crosses
    // itself at (120, 90). At (70, 90) it passes only once. Stamps blended one by one would make
    // the crossing darker.
    drag(surface_.get(), {QPoint(20, 90), QPoint(120, 90), QPoint(220, 90), QPoint(220, 20),
                          QPoint(120, 20), QPoint(120, 160)});
    QCOMPARE(surface_->layers().size(), 1);
    const QPixmap image = surface_->image();
    const QRgb crossing = at(image, 120, 90);
    const QRgb single = at(image, 70, 90);
    QVERIFY(single != qRgb(255, 255, 255));
    QCOMPARE(crossing, single);
    QCOMPARE(at(image, 120, 140), single);
    // Half of blue over white.
    QVERIFY(qAbs(qRed(single) - 127) <= 2);
    QCOMPARE(qBlue(single), 255);
    QVERIFY(
        !guitest::saveScreenshot(surface_.get(), QStringLiteral("surface-half-stroke")).isEmpty());
}

void TestDrawingSurface::stampsAreJoined_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("square");
    QTest::newRow("round") << 3 << false;
    QTest::newRow("square") << 7 << true;
}

void TestDrawingSurface::stampsAreJoined()
{
    QFETCH(int, cell);
    QFETCH(bool, square);
    clickCell(tools_->penGrid(), cell);
    clickCell(tools_->colorGrid(), 0);
    const int size = tools_->penSize();
    const int half = size / 2;
    // Two stamps far apart, joined by one step; then a diagonal step.
    drag(surface_.get(), {QPoint(40, 50), QPoint(160, 50), QPoint(200, 140)});
    const QPixmap image = surface_->image();
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(at(image, 100, 50), black);
    // With a pen of 24 and half = 12, the stroke on y = 50 is black at 59 and white at 65. Staying
    // three pixels from the edge keeps smoothed edge pixels out of the check.
    QCOMPARE(at(image, 100, 50 + half - 3), black);
    QCOMPARE(at(image, 100, 50 + half + 3), white);
    // (180, 95) is the middle of the step from (160, 50) to (200, 140), where no mouse event took
    // place; it is black only if the stamps are joined.
    QCOMPARE(at(image, 180, 95), black);
    // A square stamp fills its corner; a round one does not.
    QCOMPARE(at(image, 40 - half + 1, 50 - half + 1) == black, square);
    QCOMPARE(surface_->layers().size(), 1);
    // A layer is only as large as its stroke, and its position is the top left corner of that
    // area, half a pen before the first point.
    QCOMPARE(surface_->layers().first().position, QPoint(40 - half, 50 - half));
}

void TestDrawingSurface::lineAndRectangles_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("inked");
    QTest::addColumn<QPoint>("blank");
    // Drags from (40, 40) to (200, 140).
    QTest::newRow("line") << int(ToolGrid::Line) << QPoint(120, 90) << QPoint(120, 40);
    QTest::newRow("empty rectangle")
        << int(ToolGrid::EmptyRectangle) << QPoint(120, 40) << QPoint(120, 90);
    QTest::newRow("filled rectangle")
        << int(ToolGrid::FilledRectangle) << QPoint(120, 90) << QPoint(120, 150);
}

void TestDrawingSurface::lineAndRectangles()
{
    QFETCH(int, tool);
    QFETCH(QPoint, inked);
    QFETCH(QPoint, blank);
    selectTool(tool);
    QCOMPARE(surface_->mode(), int(PainterWidget::Draw));
    // The filled rectangle hides the width grid, so there is nothing to click for that row.
    if (!tools_->lineWidthGrid()->isHidden())
        clickCell(tools_->lineWidthGrid(), 2);
    clickCell(tools_->colorGrid(), 2);
    // The middle point (120, 100) lies off the straight line between the ends. The line must still
    // pass through (120, 90), so a shape follows the start and the end of the drag, not its path.
    drag(surface_.get(), {QPoint(40, 40), QPoint(120, 100), QPoint(200, 140)});
    QCOMPARE(surface_->layers().size(), 1);
    const QPixmap image = surface_->image();
    QCOMPARE(at(image, inked.x(), inked.y()), qRgb(255, 0, 0));
    QCOMPARE(at(image, blank.x(), blank.y()), qRgb(255, 255, 255));
}

void TestDrawingSurface::arrowWithText()
{
    selectTool(ToolGrid::ArrowWithText);
    clickCell(tools_->lineWidthGrid(), 1);
    clickCell(tools_->colorGrid(), 0);
    const QPoint start(200, 60);
    const QPoint end(60, 60);
    drag(surface_.get(), {start, QPoint(130, 60), end});
    QCOMPARE(surface_->layers().size(), 1);
    const QPixmap image = surface_->image();
    // The head is wide beside the drag start; the shaft is thin at the end.
    const QRgb black = qRgb(0, 0, 0);
    // Pixels near the edge of the head may be only partly covered, so dark is enough here and
    // exact black is not asked for.
    const auto dark = [&image](int x, int y) {
        const QColor c(at(image, x, y));
        return c.red() < 80 && c.green() < 80 && c.blue() < 80;
    };
    QVERIFY(dark(start.x() - 12, start.y() + 5));
    QVERIFY(dark(start.x() - 12, start.y() - 5));
    // Twelve pixels from the drag's end only the shaft is left: black on its axis, already white
    // four pixels below.
    QCOMPARE(at(image, end.x() + 12, end.y() + 4), qRgb(255, 255, 255));
    QCOMPARE(at(image, end.x() + 12, end.y()), black);
    // The input opens centred on the drag end, above it (the arrow does not
    // point down).
    crv::gui::LineInput* input = surface_->textInput();
    QCOMPARE(surface_->mode(), int(PainterWidget::AddText));
    QVERIFY(!input->isHidden());
    QCOMPARE(input->x() + input->width() / 2, end.x());
    QCOMPARE(input->y() + input->height(), end.y());
    QTest::keyClicks(input, QStringLiteral("Look"));
    // Return turns the text into a layer of its own, the second after the arrow. The surface goes
    // back to Draw with the arrow tool still chosen, so the next drag makes another arrow.
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(surface_->layers().size(), 2);
    QVERIFY(input->isHidden());
    QVERIFY(input->text().isEmpty());
    QCOMPARE(surface_->mode(), int(PainterWidget::Draw));
    QCOMPARE(tools_->currentTool(), int(ToolGrid::ArrowWithText));
}

void TestDrawingSurface::textStaysOnToolChange()
{
    selectTool(ToolGrid::Text);
    QCOMPARE(surface_->mode(), int(PainterWidget::AddText));
    clickCell(tools_->colorGrid(), 6);
    press(surface_.get(), QPoint(30, 30));
    release(surface_.get(), QPoint(30, 30));
    crv::gui::LineInput* input = surface_->textInput();
    QVERIFY(!input->isHidden());
    QCOMPARE(input->pos(), QPoint(30, 30));
    QTest::keyClicks(input, QStringLiteral("WWWW"));
    // Choosing another tool while typing keeps the text: it becomes a layer at the place of the
    // input. A right click throws it away instead, see undoRules.
    selectTool(ToolGrid::Pen);
    QCOMPARE(surface_->mode(), int(PainterWidget::Draw));
    QVERIFY(input->isHidden());
    QCOMPARE(surface_->layers().size(), 1);
    QCOMPARE(surface_->layers().first().position, QPoint(30, 30));
    // The text is drawn in the chosen blue.
    const QImage text = surface_->layers().first().pixmap.toImage();
    bool blue = false;
    for (int y = 0; y < text.height() && !blue; ++y)
        for (int x = 0; x < text.width() && !blue; ++x) {
            const QColor c = text.pixelColor(x, y);
            // The edges of letters are smoothed and partly transparent, so one nearly solid blue
            // pixel is enough.
            blue = c.alpha() > 200 && c.blue() > 200 && c.red() < 60;
        }
    QVERIFY(blue);
}

void TestDrawingSurface::undoRules_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("rightClick");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("layers");
    // 0: after a selection; 1: after an arrow; 2: typing; 3: two strokes.
    QTest::newRow("selection, right click") << 0 << true << int(PainterWidget::SelectArea) << 1;
    QTest::newRow("arrow, ctrl+z") << 1 << false << int(PainterWidget::Draw) << 2;
    QTest::newRow("typing, right click") << 2 << true << int(PainterWidget::AddText) << 1;
    QTest::newRow("strokes, ctrl+z") << 3 << false << int(PainterWidget::Draw) << 1;
    QTest::newRow("strokes, right click") << 3 << true << int(PainterWidget::Draw) << 1;
}

void TestDrawingSurface::undoRules()
{
    QFETCH(int, setup);
    QFETCH(bool, rightClick);
    QFETCH(int, mode);
    QFETCH(int, layers);
    // This first stroke is in every row, so that an undo which removes a layer too many is noticed
    // in the count.
    drag(surface_.get(), {QPoint(20, 150), QPoint(60, 150)});
    QCOMPARE(surface_->layers().size(), 1);
    switch (setup) {
        case 0:
            surface_->setMode(PainterWidget::SelectArea);
            drag(surface_.get(), {QPoint(20, 20), QPoint(80, 80)});
            // A completed selection puts the surface into Idle; the undo below must bring it back
            // to SelectArea with the stroke untouched.
            QCOMPARE(surface_->mode(), int(PainterWidget::Idle));
            break;
        case 1:
            selectTool(ToolGrid::ArrowWithText);
            drag(surface_.get(), {QPoint(100, 40), QPoint(160, 100)});
            QCOMPARE(surface_->mode(), int(PainterWidget::AddText));
            break;
        case 2:
            selectTool(ToolGrid::Text);
            press(surface_.get(), QPoint(40, 40));
            release(surface_.get(), QPoint(40, 40));
            QTest::keyClicks(surface_->textInput(), QStringLiteral("gone"));
            break;
        default:
            drag(surface_.get(), {QPoint(20, 100), QPoint(60, 100)});
            break;
    }
    if (rightClick) {
        press(surface_.get(), QPoint(5, 5), Qt::RightButton);
        release(surface_.get(), QPoint(5, 5), Qt::RightButton);
    } else {
        QTest::keyClick(surface_.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    QCOMPARE(surface_->mode(), mode);
    QCOMPARE(surface_->layers().size(), layers);
    if (setup == 2) {
        QVERIFY(surface_->textInput()->isHidden());
        QVERIFY(surface_->textInput()->text().isEmpty());
    }
}

void TestDrawingSurface::undoWithoutLayers()
{
    // With no layers there is nothing to take back: the undo must leave the mode and the white
    // background alone.
    QTest::keyClick(surface_.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(surface_->layers().isEmpty());
    QCOMPARE(surface_->mode(), int(PainterWidget::Draw));
    QCOMPARE(at(surface_->image(), 10, 10), qRgb(255, 255, 255));
}

void TestDrawingSurface::selectionCropsImage()
{
    const QPixmap picture = pattern();
    surface_->setBackground(picture);
    surface_->setMode(PainterWidget::SelectArea);
    drag(surface_.get(), {QPoint(20, 30), QPoint(70, 60), QPoint(120, 90)});
    QCOMPARE(surface_->mode(), int(PainterWidget::Idle));
    QCOMPARE(surface_->selection(), QRect(QPoint(20, 30), QPoint(120, 90)));
    const QPixmap image = surface_->image();
    // Both corners of the selection belong to it: 120 - 20 + 1 = 101 wide and 90 - 30 + 1 = 61
    // high. Pixel (100, 60) of the cut is therefore (120, 90) of the picture.
    QCOMPARE(image.size(), QSize(101, 61));
    QCOMPARE(at(image, 0, 0), at(picture, 20, 30));
    QCOMPARE(at(image, 100, 60), at(picture, 120, 90));
}

// A grab of a screen scaled to 200 % has two pixels per point: the area and
// the drawing land on the pixels under the points the user chose.
void TestDrawingSurface::scaledGrabIsCutInPixels()
{
    QImage grab(2 * kWidth, 2 * kHeight, QImage::Format_RGB32);
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            grab.setPixel(x, y, qRgb(x / 2, y / 2, 200));
    QPixmap picture = QPixmap::fromImage(grab);
    picture.setDevicePixelRatio(2.0);
    surface_->setBackground(picture);
    selectTool(ToolGrid::FilledRectangle);
    drag(surface_.get(), {QPoint(60, 70), QPoint(70, 80), QPoint(80, 90)});
    QCOMPARE(surface_->layers().size(), 1);
    surface_->setMode(PainterWidget::SelectArea);
    drag(surface_.get(), {QPoint(20, 30), QPoint(70, 60), QPoint(120, 90)});
    QCOMPARE(surface_->selection(), QRect(QPoint(20, 30), QPoint(120, 90)));
    const QImage image = surface_->image().toImage();
    // The selection is 101 x 61 points, and image() keeps the grab's resolution, hence twice that
    // in pixels.
    QCOMPARE(image.size(), QSize(202, 122));
    QCOMPARE(image.pixel(0, 0) | 0xff000000u, qRgb(20, 30, 200));
    // Pixel (200, 20) of the cut lies 100 points right of and 10 below the corner (20, 30), so it
    // must show point (120, 40).
    QCOMPARE(image.pixel(200, 20) | 0xff000000u, qRgb(120, 40, 200));
    // The green rectangle drawn at (60, 70)-(80, 90).
    QCOMPARE(image.pixel(2 * (70 - 20), 2 * (80 - 30)) | 0xff000000u, qRgb(0, 255, 0));
    // The rectangle ends at x = 80, so point (90, 80) still shows the grab. A drawing placed at
    // the wrong scale would fail here or on the check before.
    QCOMPARE(image.pixel(2 * (90 - 20), 2 * (80 - 30)) | 0xff000000u, qRgb(90, 80, 200));
}

// On a scaled screen the editor shows the grab pixel for pixel, and what is
// drawn on it is kept at the grab's resolution.
void TestDrawingSurface::scaledGrabKeepsItsDetail()
{
    const QPixmap grab = doubledPattern();
    surface_->setBackground(grab);
    // The target has ratio 2 as well, so render() paints as it would on a screen at 200 %.
    QPixmap shown(2 * kWidth, 2 * kHeight);
    shown.setDevicePixelRatio(2.0);
    shown.fill(Qt::black);
    surface_->render(&shown);
    const QImage screen = shown.toImage();
    // The samples include odd pixels, the second one of a point. If the grab were reduced to
    // points on the way, these would show the value of a neighbour. Past 256 the colours wrap: x =
    // 300 reads red 44.
    for (const QPoint& pixel : {QPoint(50, 30), QPoint(51, 31), QPoint(101, 77), QPoint(300, 201)})
        QCOMPARE(screen.pixel(pixel) | 0xff000000u, qRgb(pixel.x() & 255, pixel.y() & 255, 200));

    // A blurred area of black and white stripes turns grey where it was
    // dragged, and nowhere else.
    QImage stripes(2 * kWidth, 2 * kHeight, QImage::Format_RGB32);
    // Each stripe is four pixels, or two points, wide. The blur window is several stripes wide, so
    // black and white mix to a middle grey.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x / 4) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QPixmap striped = QPixmap::fromImage(stripes);
    striped.setDevicePixelRatio(2.0);
    surface_->setBackground(striped);
    surface_->setMode(PainterWidget::MaskArea);
    // Level 0.75 has 24 weights, so d is 12. It is the margin that a blurred patch may reach
    // beyond the drag.
    const int d = int(PainterWidget::blurWeights(0.75f).size()) / 2;
    drag(surface_.get(), {QPoint(60, 60), QPoint(90, 80), QPoint(120, 100)});
    QCOMPARE(surface_->layers().size(), 1);
    QImage result = surface_->image().toImage();
    QCOMPARE(result.size(), striped.size());
    for (const QPoint& point : {QPoint(62, 62), QPoint(90, 80), QPoint(118, 98)}) {
        const int grey = qRed(result.pixel(point * 2));
        QVERIFY2(
            grey > 64 && grey < 192,
            qPrintable(QStringLiteral("%1 at %2, %3").arg(grey).arg(point.x()).arg(point.y())));
    }
    // These samples lie just outside the drag and its margin of d points. On the left that is 2 *
    // (60 - 12) - 3 = 93, three pixels before pixel 96; on the right it is 2 * (120 + 12) + 4 =
    // 268.
    for (const QPoint& pixel : {QPoint(2 * (60 - d) - 3, 160), QPoint(2 * (120 + d) + 4, 160),
                                QPoint(180, 2 * (100 + d) + 4)})
        QCOMPARE(result.pixel(pixel) | 0xff000000u, stripes.pixel(pixel));

    // A pen stroke and a text on a plain scaled grab.
    QPixmap white(2 * kWidth, 2 * kHeight);
    white.fill(Qt::white);
    white.setDevicePixelRatio(2.0);
    surface_->setBackground(white);
    selectTool(ToolGrid::Pen);
    clickCell(tools_->penGrid(), 2);
    drag(surface_.get(), {QPoint(40, 40), QPoint(70, 52), QPoint(100, 45)});
    selectTool(ToolGrid::Text);
    press(surface_.get(), QPoint(30, 100));
    release(surface_.get(), QPoint(30, 100));
    QTest::keyClicks(surface_->textInput(), QStringLiteral("WWWW"));
    // Leaving the text tool is what turns the typed text into a layer.
    selectTool(ToolGrid::Pen);
    // Only the stroke and the text are counted. The blurred patch from before is gone once the
    // background and the tool have changed.
    QCOMPARE(surface_->layers().size(), 2);
    result = surface_->image().toImage();
    QCOMPARE(result.size(), white.size());
    // Pixel (140, 104) is point (70, 52), the bend of the stroke, in the default green.
    QCOMPARE(result.pixel(140, 104) | 0xff000000u, qRgb(0, 255, 0));
    QVERIFY(finerThanPoints(result, QRect(QPoint(60, 60), QPoint(220, 120))));
    const PainterWidget::Layer& text = surface_->layers().last();
    QCOMPARE(text.position, QPoint(30, 100));
    // The layer's position and logical size are in points, so both are doubled to find the text in
    // the flattened picture.
    QVERIFY(finerThanPoints(
        result, QRect(text.position * 2, text.pixmap.deviceIndependentSize().toSize() * 2)));
}

void TestDrawingSurface::hidingEmptiesTheSurface()
{
    surface_->setBackground(pattern());
    // The surface must really be on screen first: Qt sends no hide event to a widget that was
    // never shown, and then nothing would be emptied.
    QVERIFY(guitest::showAndExpose(surface_.get()));
    drag(surface_.get(), {QPoint(20, 20), QPoint(80, 80)});
    QCOMPARE(surface_->layers().size(), 1);
    surface_->hide();
    QVERIFY(surface_->layers().isEmpty());
    // Hiding drops the background along with the layers, so image() is null until setBackground is
    // called again.
    QVERIFY(surface_->image().isNull());
    QCOMPARE(surface_->mode(), int(PainterWidget::Draw));
    // Shown again, the page is blank white.
    QVERIFY(guitest::showAndExpose(surface_.get()));
    QCOMPARE(guitest::pixelAt(surface_.get(), QPoint(50, 50)).rgb(), qRgb(255, 255, 255));
}

void TestDrawingSurface::shortReleasesCommitNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("layers");
    QTest::newRow("line") << int(PainterWidget::Draw) << int(ToolGrid::Line) << 0;
    QTest::newRow("rectangle") << int(PainterWidget::Draw) << int(ToolGrid::FilledRectangle) << 0;
    // A tool of -1 leaves the tool grid alone, since the mode alone decides what a drag does in
    // these rows.
    QTest::newRow("mask") << int(PainterWidget::MaskArea) << -1 << 0;
    QTest::newRow("selection") << int(PainterWidget::SelectArea) << -1 << 0;
    QTest::newRow("pen click") << int(PainterWidget::Draw) << int(ToolGrid::Pen) << 1;
}

void TestDrawingSurface::shortReleasesCommitNothing()
{
    QFETCH(int, mode);
    QFETCH(int, tool);
    QFETCH(int, layers);
    // The tool comes before the mode because choosing a tool sets a mode too; the other way round
    // it could undo the setMode call.
    if (tool >= 0)
        selectTool(tool);
    surface_->setMode(mode);
    // Half the drag distance stays below what Qt counts as a drag. Shapes, masks and selections
    // must ignore such a release, while the pen leaves a dot even for a mere click.
    const int near = QApplication::startDragDistance() / 2;
    drag(surface_.get(), {QPoint(100, 100), QPoint(100 + near, 100)});
    QCOMPARE(surface_->layers().size(), layers);
    QVERIFY(surface_->selection().isNull());
    if (layers == 1)
        QCOMPARE(at(surface_->image(), 100, 100), qRgb(0, 255, 0));
}

void TestDrawingSurface::withoutToolBarNothingDraws()
{
    // The bar is destroyed while the surface lives on. The surface must notice it, so that tools()
    // becomes null and a drag makes no layer.
    tools_.reset();
    QVERIFY(!surface_->tools());
    drag(surface_.get(), {QPoint(20, 20), QPoint(80, 80)});
    QVERIFY(surface_->layers().isEmpty());
    QCOMPARE(at(surface_->image(), 50, 50), qRgb(255, 255, 255));
}

void TestDrawingSurface::nullBackgroundGivesNullImage()
{
    surface_->setBackground(QPixmap());
    drag(surface_.get(), {QPoint(20, 20), QPoint(80, 80)});
    // Without a background the stroke is still kept as a layer, but there is nothing to flatten it
    // onto, so image() is null. On screen the page is painted white.
    QCOMPARE(surface_->layers().size(), 1);
    QVERIFY(surface_->image().isNull());
    QCOMPARE(guitest::pixelAt(surface_.get(), QPoint(150, 150)).rgb(), qRgb(255, 255, 255));
}

void TestDrawingSurface::blurKernel()
{
    const QVector<int> weights = PainterWidget::blurWeights(1.0f);
    QCOMPARE(weights.size(), 32);
    // Offsets -16 ... 15: the largest weight sits at offset 0, index 16.
    QCOMPARE(int(std::max_element(weights.begin(), weights.end()) - weights.begin()), 16);
    QCOMPARE(weights, referenceWeights(1.0));
    // Offsets -1 and 1 weigh the same, so the bell is even around index 16. Index 0, at offset
    // -16, has no partner on the other side.
    QCOMPARE(weights[15], weights[17]);
    QCOMPARE(PainterWidget::blurWeights(0.5f), referenceWeights(0.5));
}

void TestDrawingSurface::blurMatchesReference()
{
    QImage board(90, 70, QImage::Format_ARGB32);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, ((x / 5 + y / 5) % 2) ? qRgb(250, 20, 90) : qRgb(10, 200, 40));
    // The two levels cover both kinds of window: 9 weights, centred, and 32 weights, with one more
    // on the left. The board is large enough for the wider one, where only x from 16 to 73 and y
    // from 16 to 53 are blurred.
    for (const float level : {0.25f, 1.0f}) {
        const QImage blurred = PainterWidget::blurImage(board, level);
        const QImage expected = referenceBlur(board, level);
        QCOMPARE(blurred.size(), board.size());
        QVERIFY(blurred == expected);
        const int d = int(PainterWidget::blurWeights(level).size()) / 2;
        for (int y = 0; y < board.height(); ++y)
            for (int x = 0; x < board.width(); ++x)
                if (x < d || y < d || x >= board.width() - d || y >= board.height() - d)
                    QCOMPARE(blurred.pixel(x, y), board.pixel(x, y));
        // Makes sure the blur changed something at a pixel inside the border at both levels; a
        // picture returned as it came would pass the border check.
        QVERIFY(blurred.pixel(45, 35) != board.pixel(45, 35));
    }
}

void TestDrawingSurface::maskNearTheEdge()
{
    surface_->setBackground(pattern());
    surface_->setMode(PainterWidget::MaskArea);
    QCOMPARE(surface_->blurLevel(), 0.75f);
    const int d = int(PainterWidget::blurWeights(0.75f).size()) / 2;
    drag(surface_.get(), {QPoint(4, 6), QPoint(30, 30), QPoint(60, 50)});
    QCOMPARE(surface_->layers().size(), 1);
    const PainterWidget::Layer& layer = surface_->layers().first();
    // The patch is grown by d = 12 on every side and is not cut at the edge of the surface, so its
    // corner is (-8, -6).
    QCOMPARE(layer.position, QPoint(4 - d, 6 - d));
    // The drag covers 57 x 45 pixels with both ends counted, and d on each side makes it 81 x 69.
    QCOMPARE(layer.pixmap.size(), QSize(57 + 2 * d, 45 + 2 * d));
    // Inside, the patch is the blur of the base there.
    const QImage grown = pattern().toImage().copy(QRect(layer.position, layer.pixmap.size()));
    QCOMPARE(layer.pixmap.toImage().pixel(d + 20, d + 20) | 0xff000000u,
             PainterWidget::blurImage(grown, 0.75f).pixel(d + 20, d + 20) | 0xff000000u);
    QVERIFY(at(surface_->image(), 30, 30) != at(pattern(), 30, 30));
}

void TestDrawingSurface::maskModeTakesToolBarLevel()
{
    drag(surface_.get(), {QPoint(20, 20), QPoint(80, 80)});
    // A drawing press reads the hidden blur grid as 0.
    QCOMPARE(surface_->blurLevel(), 0.0f);
    // Entering MaskArea picks the area mask tool in the bar, which shows the blur grid again, so
    // the level goes from 0 back to the grid's 0.75.
    surface_->setMode(PainterWidget::MaskArea);
    QCOMPARE(surface_->blurLevel(), 0.75f);
    QCOMPARE(tools_->currentTool(), int(ToolGrid::AreaMask));
    clickCell(tools_->blurLevelGrid(), 0);
    // A click in the blur grid reaches the surface at once, without a new press on it.
    QCOMPARE(surface_->blurLevel(), 0.25f);
}

// One pen step costs about the same on a large surface as on a small one:
// only the stroke's rectangle is repainted.
void TestDrawingSurface::penStepScales()
{
    // Gives the shortest time of one pen step in nanoseconds on a surface of the given size, or -1
    // when it could not be shown.
    const auto stepTime = [this](const QSize& size) {
        // Hiding drops the layers and the background of the call before, so both sizes start
        // equal. It must come before setBackground, which would otherwise be lost.
        surface_->hide();
        surface_->resize(size);
        QPixmap background(size);
        background.fill(Qt::white);
        surface_->setBackground(background);
        // Twenty finished strokes are laid down first, so that the step is timed with layers to
        // repaint and not on an empty page.
        for (int i = 0; i < 20; ++i)
            drag(surface_.get(), {QPoint(10 + i * 20, 10), QPoint(10 + i * 20, 200)});
        if (!guitest::showAndExpose(surface_.get()))
            return qint64(-1);
        press(surface_.get(), QPoint(300, 300));
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        qint64 best = -1;
        for (int i = 0; i < 40; ++i) {
            clock.start();
            move(surface_.get(), QPoint(300 + (i % 2) * 10, 300 + i));
            // The repaint the step asked for.
            QCoreApplication::processEvents();
            const qint64 spent = clock.nsecsElapsed();
            // The shortest of forty steps counts, which leaves out those held up by other work on
            // the machine.
            best = best < 0 ? spent : std::min(best, spent);
        }
        release(surface_.get(), QPoint(300, 340));
        return best;
    };
    const qint64 small = stepTime(QSize(1280, 720));
    const qint64 large = stepTime(QSize(3840, 2160));
    QVERIFY(small > 0 && large > 0);
    // Repainting the whole surface would cost about nine times as much; the
    // margin is for a loaded machine.
    QVERIFY2(large <= small * 3,
             qPrintable(QStringLiteral("%1 ns against %2 ns").arg(large).arg(small)));
}

BRIVOLA_GUI_TEST_MAIN(TestDrawingSurface)

#include "tst_drawingsurface.moc"
