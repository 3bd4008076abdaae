/*
 * Places the video tiles of a surface either as a grid or, with singleRow_, as a strip that
 * scrolls sideways. layout() gets the tiles' aspect ratios, lets buildRows() share the tiles out,
 * then computes a rectangle for each and moves, shows or hides the widgets. The unscrolled
 * rectangles stay in tileRects_, from which the scroll methods find their targets. A running
 * scroll calls layout() again at each step, and its end asks the surface to adjust itself.
 */
#include "gui/callscreens/callvideolayout.h"

#include "gui/callscreens/videowidget.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace crv::gui {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v)
{
    return int(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

}  // namespace

// The tile list is kept as a pointer, not copied: changes to it show at the next layout(), and it
// must outlive this object.
CallVideoLayout::CallVideoLayout(QObject* surface, const QList<VideoWidget*>* tiles, int spacing)
    : surface_(surface),
      tiles_(tiles),
      spacing_(spacing),
      scrollAnimation_(
          &easeOutCubicRoot, [this] { scrollStep(); }, 0),
      opacityAnimation_(
          &easeOutCirc, [this] { opacityStep(); }, 1.0f)
{
    scrollStep();
    opacityStep();
}

// A central tile takes no cell unless returning is set. Then a cell is reserved and its place
// stored in returnRect_, but the tile itself is not moved.
void CallVideoLayout::setCentralVideo(VideoWidget* tile, bool returning)
{
    centralVideo_ = tile;
    returning_ = returning;
}

// In a single row each tile has its stream's own ratio, and one without a video size gets no
// entry. In the grid all tiles share the ratio of one cell.
void CallVideoLayout::updateRatios()
{
    ratios_.clear();
    if (singleRow_) {
        for (VideoWidget* tile : *tiles_) {
            const QSize size = tile->videoSize();
            if (size.width() > 0 && size.height() > 0)
                ratios_.insert(tile, float(size.width()) / float(size.height()));
        }
        return;
    }
    const qsizetype n = tiles_->size();
    columns_ = 1;
    rows_ = 1;
    // Columns and rows grow in turn, columns first. Five tiles go through 1 x 1, 2 x 1 and 2 x 2
    // to 3 columns and 2 rows.
    while (n > qsizetype(columns_) * rows_) {
        if (columns_ == rows_)
            ++columns_;
        else
            ++rows_;
    }
    const int cellWidth = area_.width() - (columns_ + 1) * spacing_;
    const int cellHeight = area_.height() - (rows_ + 1) * spacing_;
    if (cellWidth <= 0 || cellHeight <= 0)
        return;
    const float ratio = (float(cellWidth) / columns_) / (float(cellHeight) / rows_);
    for (VideoWidget* tile : *tiles_)
        ratios_.insert(tile, ratio);
}

// Greedy: the shortest row takes the narrowest tile left that fits. Lengths are in units of the
// row height, so ratios can be added up directly. Three grid tiles in 1280 x 720 with spacing 10
// have a ratio of 1.81. Starting from one row, the first fills it, the second finds no room and
// opens a new row, which halves the row height; the first row then has 1.86 left and takes the
// third.
QList<QList<VideoWidget*>> CallVideoLayout::buildRows() const
{
    QList<VideoWidget*> remaining;
    for (VideoWidget* tile : *tiles_)
        if (tile != centralVideo_ || returning_)
            remaining.append(tile);
    const int w = area_.width();
    const int h = area_.height();
    const int s = spacing_;
    const float unit = w != 0 ? float(s) / float(w) : 0.0f;

    QList<QList<VideoWidget*>> rows(std::max(1, scrollable_));
    QList<float> lengths(rows.size(), 0.0f);
    while (!remaining.isEmpty()) {
        qsizetype shortest = 0;
        for (qsizetype i = 1; i < lengths.size(); ++i)
            if (lengths[i] < lengths[shortest])
                shortest = i;
        float room = std::numeric_limits<float>::infinity();
        if (!singleRow_) {
            // Worked out anew on each pass, because every added row makes all rows lower and so
            // leaves more room in each.
            const int rowHeight = (h - s) / int(rows.size()) - s;
            room = (rowHeight != 0 ? float(w - s) / float(rowHeight) : 0.0f) - lengths[shortest];
        }
        qsizetype picked = -1;
        for (qsizetype i = 0; i < remaining.size(); ++i) {
            const float ratio = ratioOf(remaining[i]);
            // An empty row takes any tile, however wide, which guarantees that the loop ends.
            // Otherwise a tile is let in while its ratio is under 1.25 times the room left.
            if (!rows[shortest].isEmpty() && ratio * 0.8f >= room)
                continue;
            if (picked < 0 || ratio < ratioOf(remaining[picked]))
                picked = i;
        }
        if (picked < 0) {
            if (singleRow_)
                break;
            rows.append(QList<VideoWidget*>());
            lengths.append(0.0f);
            continue;
        }
        VideoWidget* tile = remaining.takeAt(picked);
        rows[shortest].append(tile);
        lengths[shortest] += ratioOf(tile) + unit;
    }
    return rows;
}

void CallVideoLayout::layout(const QRect& area)
{
    area_ = area;
    contentRect_ = singleRow_ ? QRect(QPoint(0, 0), QPoint(-1, -1)) : area;
    updateRatios();
    // With no ratios the tiles, tileRects_ and rowCount_ stay as the last layout left them.
    if (ratios_.isEmpty())
        return;
    const QList<QList<VideoWidget*>> rows = buildRows();
    const int n = int(rows.size());
    const int w = area.width();
    const int h = area.height();
    const int s = spacing_;
    // Height of one row, with spacing above, between and below. For 720, spacing 10 and two rows
    // it is 710 / 2 - 10 = 345, so the rows start at 10 and 365.
    const int t = (h - s) / n - s;
    tileRects_.clear();
    const int shift = singleRow_ ? scrollOffset_ : 0;

    int y = s;
    for (const QList<VideoWidget*>& row : rows) {
        QList<int> widths;
        if (singleRow_) {
            // No wider than the area, or a very wide stream's tile would
            // never be shown whole.
            for (VideoWidget* tile : row)
                widths.append(std::min(w - s, roundHalfAway(ratioOf(tile) * t)));
        } else {
            int sum = 0;
            for (VideoWidget* tile : row) {
                const int natural = std::min(w - s, roundHalfAway(ratioOf(tile) * t));
                widths.append(natural);
                sum += natural;
            }
            sum += s * std::max(0, int(row.size()) - 1);
            if (w - s < sum) {
                for (qsizetype i = 0; i < row.size(); ++i)
                    widths[i] =
                        roundHalfAway(ratioOf(row[i]) / (float(sum) / float(t)) * float(w - s));
            }
        }
        QList<VideoWidget*> visible;
        int x = s;
        for (qsizetype i = 0; i < row.size(); ++i) {
            VideoWidget* tile = row[i];
            const QRect cell(x, y, widths[i], t);
            x += widths[i] + s;
            QRect r = cell;
            if (singleRow_) {
                const QSize fitted = tile->videoSize().scaled(cell.size(), Qt::KeepAspectRatio);
                // QRect's right and bottom are inclusive, hence the - 1. A cell from 10 to 109 has
                // its middle at 59, and a picture 50 wide starts at 59 - 24 = 35, with 25 free on
                // both sides.
                r = QRect((cell.left() + cell.right()) / 2 - (fitted.width() - 1) / 2,
                          (cell.top() + cell.bottom()) / 2 - (fitted.height() - 1) / 2,
                          fitted.width(), fitted.height());
            }
            if (tile == centralVideo_) {
                if (!singleRow_) {
                    const QSize video = tile->videoSize();
                    // Bounding the cell by the video's own size keeps a small video from being
                    // enlarged: 320 x 240 in a cell of 625 x 345 stays 320 x 240.
                    const QSize bound = cell.size().boundedTo(video);
                    const QSize fitted = video.scaled(bound, Qt::KeepAspectRatio);
                    r = QRect((cell.left() + cell.right()) / 2 - (fitted.width() - 1) / 2,
                              (cell.top() + cell.bottom()) / 2 - (fitted.height() - 1) / 2,
                              fitted.width(), fitted.height());
                }
                returnRect_ = r.translated(area.topLeft());
                continue;
            }
            // Stored before the scroll shift and relative to the area, since the scroll methods
            // compare these rectangles with scrollOffset_.
            tileRects_.append(r);
            const QRect placed = r.translated(area.topLeft() - QPoint(shift, 0));
            // A tile shows only when it lies wholly inside the area; one cut by the edge is
            // hidden.
            const bool fits = area.contains(placed);
            if (fits) {
                tile->move(placed.topLeft());
                tile->setUpscale(singleRow_);
                tile->setMaximumVideoSize(placed.size(), !singleRow_);
                tile->setRounded(true);
                tile->setSquareBottom(false);
                tile->setHoverable(true);
                tile->raise();
                visible.append(tile);
            }
            tile->setVisible(fits);
        }
        // The tiles that fit are moved as a group to the middle of the area. total includes a gap
        // after the last tile: two of 300 with spacing 10 give 620, so in an area 1000 wide
        // starting at 0 the first goes to x = 190.
        if (singleRow_ && !visible.isEmpty()) {
            int total = 0;
            for (VideoWidget* tile : visible)
                total += tile->maximumVideoSize().width() + s;
            VideoWidget* first = visible.first();
            const int dx = (area.right() - area.left() - total + 1) / 2 + area.left() - first->x();
            for (VideoWidget* tile : visible)
                tile->move(tile->x() + dx, tile->y());
            // Over several rows this keeps the smallest left and top and the largest width; a left
            // or top of 0 counts as not yet set.
            if (!(contentRect_.left() > 0 && contentRect_.left() <= first->x()))
                contentRect_.setLeft(first->x());
            if (!(contentRect_.top() > 0 && contentRect_.top() <= first->y()))
                contentRect_.setTop(first->y());
            if (contentRect_.width() <= 0 || contentRect_.width() < total)
                contentRect_.setRight(contentRect_.left() + total - 1);
        }
        y += t + s;
    }
    if (singleRow_)
        contentRect_.setBottom(contentRect_.top() + (s + n * (t + s)) - 1);
    rowCount_ = n;
}

bool CallVideoLayout::canScrollLeft() const
{
    for (const QRect& r : tileRects_)
        if (r.left() < scrollOffset_)
            return true;
    return false;
}

bool CallVideoLayout::canScrollRight() const
{
    for (const QRect& r : tileRects_)
        if (r.right() > scrollOffset_ + area_.width())
            return true;
    return false;
}

void CallVideoLayout::startScroll(int to)
{
    scrollAnimation_.start(scrollOffset_, to, 200);
}

// Searches from the end for the nearest tile that starts before the visible part. With left edges
// 10, 320 and 630 and an offset of 500 it scrolls to 320.
void CallVideoLayout::scrollLeft()
{
    for (qsizetype i = tileRects_.size() - 1; i >= 0; --i) {
        if (tileRects_[i].left() < scrollOffset_) {
            startScroll(tileRects_[i].left());
            return;
        }
    }
}

void CallVideoLayout::scrollRight()
{
    for (const QRect& r : tileRects_) {
        if (r.right() > scrollOffset_ + area_.width()) {
            // The + 1 puts the tile's last pixel on the area's last column: a right edge of 929 in
            // a width of 800 gives 130, and 929 - 130 = 799.
            startScroll(r.right() - area_.width() + 1);
            return;
        }
    }
}

// Called by the scroll animation. Until layout() has been given a real area there is nothing to
// place, so it returns at once.
void CallVideoLayout::scrollStep()
{
    if (area_.right() < area_.left() || area_.bottom() < area_.top())
        return;
    scrollOffset_ = scrollAnimation_.value();
    if (!scrollAnimation_.isFinished()) {
        layout(area_);
        return;
    }
    const int w = area_.width();
    // Takes back an offset that leaves empty space after the last tile, as can happen when tiles
    // go away. With a last right edge of 929, spacing 10 and width 800, an offset of 200 becomes
    // 139. A strip shorter than the area goes back to its first tile.
    if (singleRow_ && !tileRects_.isEmpty() &&
        spacing_ + tileRects_.last().right() < scrollOffset_ + w) {
        scrollOffset_ =
            std::max(tileRects_.first().left(), spacing_ + tileRects_.last().right() - w);
    }
    // The method is looked up by name at run time, so renaming it on the surface still compiles
    // but breaks this call.
    if (surface_)
        QMetaObject::invokeMethod(surface_, "adjustLayout");
}

void CallVideoLayout::opacityStep()
{
    if (opacityAnimation_.isFinished())
        return;
    for (VideoWidget* tile : *tiles_) {
        if (tile == centralVideo_)
            continue;
        tile->setOpacity(opacityAnimation_.value());
        tile->update();
    }
}

void CallVideoLayout::fadeIn()
{
    if (tiles_->isEmpty())
        return;
    opacityAnimation_.start(opacityAnimation_.value(), 1.0f, 300);
}

}  // namespace crv::gui
