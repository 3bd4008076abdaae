/*
 * Places tiles in rows of a common width, paints them, follows the pointer over them and tells
 * tiles when their row leaves the view. A new tile goes through placeItem to appendItem, which
 * adds it to the current row or closes that row and opens another; in automatic mode tiles have
 * provisional sizes until their row is closed with setHeight. relayout drops the rows, places the
 * tiles again in insertion order and closes the last row too. Positions are kept relative to
 * geometry_, and painting uses cached row offsets that are rebuilt when a height or the set of
 * rows changes. mouseMove has to run before mouseRelease, which acts on the tile hovered last.
 */
#include "gui/widgets/tilelayout.h"

#include "app/core/numbers.h"
#include "app/core/singlequeuedcall.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace crv::gui {
namespace {

// Tiles keep their natural shape up to this ratio of their sides: sizes
// come from the server, and one of 2147483647 x 1 would close its row at no
// height, or give its neighbours widths past any int.
constexpr float kMaxAspect = 200.0f;

// Half away from zero, kept inside the int range.
int roundOf(double value)
{
    // The clamp comes before the rounding because neither lround nor the cast to int has a defined
    // result for a value outside its range.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::lround(std::clamp(value, lowest, highest)));
}

// A missing pixmap and a null one both come back as nullptr, so callers test one condition.
const RVPixmap* icon(int slot)
{
    const RVPixmap* pixmap = style.pixmaps[slot];
    return pixmap && !pixmap->isNull() ? pixmap : nullptr;
}

// A missing icon counts as 0 x 0. closeArea then yields an empty rectangle that contains no point,
// and the close mark is never set.
QSize iconSize(const RVPixmap* pixmap)
{
    return pixmap ? QSize(pixmap->width(), pixmap->height()) : QSize(0, 0);
}

// Divides by the natural height, so it needs a tile with real sides; addItem refuses zero sides in
// automatic mode, the mode that uses aspects. A 4000 x 10 tile has ratio 400 and counts as 200.
float aspectOf(const TileLayoutItem* item)
{
    const float aspect = float(item->naturalWidth()) / float(item->naturalHeight());
    return std::clamp(aspect, 1.0f / kMaxAspect, kMaxAspect);
}

}  // namespace

// ---- TileLayoutItem

TileLayoutItem::TileLayoutItem(TileLayout* layout, int naturalWidth, int naturalHeight,
                               bool hasFooter)
    : layout_(layout),
      naturalWidth_(naturalWidth),
      naturalHeight_(naturalHeight),
      hasFooter_(hasFooter)
{
    // A first size at the minimum row height, in proportion: 300 x 200 with a minimum of 100 gives
    // 150 x 100. Without a layout or with a natural height of 0 or less, the size stays 0 x 0
    // until a row takes the tile.
    if (naturalHeight > 0 && layout) {
        const int w = naturalWidth < 0 ? layout->availableWidth() : naturalWidth;
        const int minHeight = layout->minRowHeight();
        height_ = minHeight;
        width_ = roundOf(float(w) * float(minHeight) / float(naturalHeight));
    }
}

TileLayoutItem::~TileLayoutItem() = default;

// A negative width is resolved at each call, so the tile follows a later setWidth of the layout.
// Without a layout the negative number itself is returned.
int TileLayoutItem::naturalWidth() const
{
    return naturalWidth_ < 0 && layout_ ? layout_->availableWidth() : naturalWidth_;
}

int TileLayoutItem::naturalHeight() const
{
    return naturalHeight_ < 0 && layout_ ? layout_->minRowHeight() : naturalHeight_;
}

// The geometry's corner is added on each call, so moving the layout with setGeometry needs no new
// placement of tiles.
int TileLayoutItem::left() const
{
    return (layout_ ? layout_->geometry().left() : 0) + x_;
}

int TileLayoutItem::top() const
{
    return (layout_ ? layout_->geometry().top() : 0) + y_;
}

void TileLayoutItem::update()
{
    if (layout_)
        layout_->repaintArea(layout_->grownRect(this));
}

int TileLayoutItem::closeIconTop() const
{
    const bool small = layout_ && layout_->hasSmallCloseIcon();
    const QSize size =
        iconSize(icon(small ? TileLayout::kCloseSmallSlot : TileLayout::kCloseBlueSlot));
    // A tile tall enough for twice the icon and its margin has the icon at the margin; a lower one
    // has it centred. With px5 at 5 and an icon 10 high the limit is 30, and a tile 24 high gives
    // (24 - 10) / 2 = 7.
    if (height_ >= 2 * (size.height() + style.px5))
        return style.px5;
    return (height_ - size.height()) / 2;
}

// ---- TileLayoutRow

TileLayoutRow::TileLayoutRow(TileLayout* layout, int index, int top, int width)
    : layout_(layout), index_(index), top_(top), width_(width), height_(layout->minRowHeight())
{
}

TileLayoutRow::~TileLayoutRow()
{
    items_.clear();
}

// Appends the tile at the row's present height. In automatic mode this size is provisional, and
// setHeight sets positions and widths again when the row closes. The x comes from the previous
// tile's width, so tiles must be added from left to right.
void TileLayoutRow::addItem(TileLayoutItem* item)
{
    const int frame = layout_->frameWidth();
    const int spacing = layout_->spacing();
    int x = frame;
    if (!items_.isEmpty()) {
        const TileLayoutItem* previous = items_.last();
        x = previous->x() + previous->width() + spacing;
    }
    item->setX(x);
    item->setY(top_);
    items_.append(item);

    const int columns = layout_->columns();
    if (columns > 0) {
        // The gaps are taken off before the division: a width of 310 with 3 columns and a spacing
        // of 5 gives (310 - 10) / 3 = 100.
        item->setWidth((width_ - (columns - 1) * spacing) / columns);
        item->setHeight(roundOf(height_));
        return;
    }
    const float aspect = aspectOf(item);
    // aspectSum_ holds the tiles' aspects plus spacing / width for each gap, so width / aspectSum_
    // estimates the height at which the row fills its width. Two square tiles in 205 with a
    // spacing of 5 give 205 / 2.024, about 101.
    aspectSum_ += aspect;
    if (items_.size() >= 2)
        aspectSum_ += float(spacing) / float(width_);
    // The narrowest shapes keep a pixel in a low row.
    item->setWidth(std::max(1, int(aspect * height_)));
    item->setHeight(roundOf(height_));
}

// Undoes what addItem added to aspectSum_, including one gap as long as a tile remains. The other
// tiles are not moved here; placeItem takes out the last tile and then closes the row, which
// places the rest.
void TileLayoutRow::removeItem(TileLayoutItem* item)
{
    if (!items_.removeOne(item))
        return;
    if (layout_->columns() > 0)
        return;
    aspectSum_ -= aspectOf(item);
    if (!items_.isEmpty())
        aspectSum_ -= float(layout_->spacing()) / float(width_);
}

void TileLayoutRow::setHeight(float height)
{
    height_ = height;
    // Painting caches the row offsets, and a new height shifts all rows below this one.
    layout_->rowOffsetsDirty_ = true;
    if (layout_->columns() > 0)
        return;
    const int spacing = layout_->spacing();
    const int maxHeight = layout_->maxRowHeight();
    // The last tile absorbs the rounding and the estimated gaps, unless heights are uniform or the
    // row is at the maximum height, where stretching could distort a lone tile badly. In the
    // example of 205 at height 101, the first tile is 101 wide and the last gets 205 - 106 = 99.
    const bool stretch =
        !layout_->uniformHeights() && !(maxHeight != 0 && maxHeight <= roundOf(height));
    int x = layout_->frameWidth();
    float sum = 0.0f;
    for (int i = 0; i < items_.size(); ++i) {
        TileLayoutItem* item = items_.at(i);
        item->setX(x);
        if (i == items_.size() - 1 && stretch) {
            item->setWidth(roundOf(float(width_) - sum));
        } else {
            // The narrowest shapes keep a pixel in a low row.
            const float width = std::max(1.0f, aspectOf(item) * height);
            item->setWidth(int(width));
            sum += float(spacing) + width;
        }
        item->setHeight(roundOf(height));
        x += item->width() + spacing;
    }
}

void TileLayoutRow::paint(QPainter& painter)
{
    for (TileLayoutItem* item : std::as_const(items_))
        layout_->paintItem(painter, item);
}

// Counts a spacing on both ends with margins and only the gaps between tiles without: tiles of 100
// and 50 with a spacing of 5 give 165 or 155.
int TileLayoutRow::contentWidth() const
{
    const int spacing = layout_->spacing();
    const bool margins = layout_->withMargins();
    int width = margins ? spacing : 0;
    for (const TileLayoutItem* item : items_)
        width += item->width() + spacing;
    return margins ? width : width - spacing;
}

// ---- TileLayoutItemUpdater

TileLayoutItemUpdater::TileLayoutItemUpdater(TileLayout* layout)
    : layout_(layout), call_(new SingleQueuedCall(this, "handleItemsUpdate"))
{
}

TileLayoutItemUpdater::~TileLayoutItemUpdater() = default;

void TileLayoutItemUpdater::schedule()
{
    call_->schedule();
}

// The queued call is given this slot's name as a string, so the two must be renamed together.
void TileLayoutItemUpdater::handleItemsUpdate()
{
    layout_->processPendingUpdates();
}

// ---- TileLayout

TileLayout::TileLayout(int minRowHeight)
    : minRowHeight_(minRowHeight),
      spacing_(style.px5),
      marginReserve_(style.px4),
      frameWidth_(style.px1)
{
}

TileLayout::~TileLayout()
{
    // Only the rows are deleted here. The tiles are merely forgotten, so an owner that wants the
    // layout to delete them calls clear() first.
    qDeleteAll(rows_);
    rows_.clear();
    itemsById_.clear();
    items_.clear();
    pendingUpdates_.clear();
    // Deleted at once: a deleted object drops the queued call it posted, so
    // a merged repaint cannot reach this layout after it is gone.
    delete updater_;
    updater_ = nullptr;
}

void TileLayout::itemSelected(quint64) {}

void TileLayout::itemHovered(quint64) {}

void TileLayout::itemClosed(quint64) {}

void TileLayout::repaintArea(const QRect&) {}

// updateSize compares its result with geometry_.size(), so an override has to keep geometry_ up to
// date or the size will look changed every time.
void TileLayout::setSize(const QSize& size)
{
    geometry_.setSize(size);
}

// The result is at least the minimum row height, so passing 0 does not restore the initial 0 that
// means no maximum. Rows already placed keep their heights until a relayout.
void TileLayout::setMaxRowHeight(int height)
{
    maxRowHeight_ = qMax(height, minRowHeight_);
}

// As in the setters below, an unchanged value returns early, because relayout places every tile
// again and asks for a full repaint.
void TileLayout::setSpacing(int spacing)
{
    if (spacing_ == spacing)
        return;
    spacing_ = spacing;
    relayout();
}

void TileLayout::setFooterMargin(int margin)
{
    if (footerMargin_ == margin)
        return;
    footerMargin_ = margin;
    relayout();
}

void TileLayout::setFrameWidth(int width)
{
    if (frameWidth_ == width)
        return;
    frameWidth_ = width;
    relayout();
}

void TileLayout::setWidth(int width, bool withMargins)
{
    // updateSize adds the same reserve back. With a spacing of 5 and a margin reserve of 4, a
    // width of 300 leaves 286 for the rows, and the layout reports 300 again.
    const int reserve = withMargins ? 2 * spacing_ + marginReserve_ : 0;
    const int available = width - reserve;
    if (available == availableWidth_ && withMargins == withMargins_)
        return;
    availableWidth_ = available;
    withMargins_ = withMargins;
    relayout();
}

void TileLayout::setEmptyHeight(int height)
{
    emptyHeight_ = height;
    updateSize();
}

void TileLayout::setEmptyText(const QString& text, const Color& color, int flags)
{
    emptyText_ = text;
    emptyTextColor_ = color.isNull() ? style.secondaryText : color;
    emptyTextFlags_ = flags;
}

// All checks come before the first change, so a refused tile leaves no trace. Zero sides are
// refused only in automatic mode, since fixed columns do not use the aspect.
bool TileLayout::addItem(quint64 id, TileLayoutItem* item)
{
    if (!item)
        return false;
    if (columns_ <= 0 && (item->naturalWidth() == 0 || item->naturalHeight() == 0))
        return false;
    if (itemsById_.contains(id))
        return false;
    item->id_ = id;
    item->index_ = int(items_.size());
    itemsById_.insert(id, item);
    items_.append(item);
    placeItem(item);
    return true;
}

// The caller can read the chosen id from the tile afterwards.
bool TileLayout::addItem(TileLayoutItem* item)
{
    quint64 id = 0;
    base::randomBytes(&id, sizeof(id));
    return addItem(id, item);
}

bool TileLayout::removeItem(quint64 id)
{
    TileLayoutItem* item = itemsById_.take(id);
    if (!item)
        return false;
    // The tile has to be out of items_ before relayout, which places whatever that list holds.
    // Until then the old rows still point to it.
    items_.removeOne(item);
    if (hoveredItem_ == item)
        hoveredItem_ = nullptr;
    item->setHovered(false);
    item->setCloseHovered(false);
    relayout();
    return true;
}

TileLayoutItem* TileLayout::itemAt(int index) const
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.at(index);
}

// Looks at hidden tiles too, unlike mouseMove, which skips them.
TileLayoutItem* TileLayout::itemAtPoint(const QPoint& point) const
{
    for (TileLayoutItem* item : itemsById_) {
        if (item->rect().contains(point))
            return item;
    }
    return nullptr;
}

int TileLayout::indexAt(const QPoint& point) const
{
    const TileLayoutItem* item = itemAtPoint(point);
    return item ? item->index() : -1;
}

// Appends the tile, then evens out the last rows if asked to. A footer forces a new row; so does a
// landscape tile arriving second, when breakBeforeLandscape_ is set and the first row holds a
// single tile.
void TileLayout::placeItem(TileLayoutItem* item)
{
    bool forced = item->hasFooter();
    if (!forced && breakBeforeLandscape_ && rows_.size() == 1 && rows_.first()->items().size() == 1)
        forced = item->naturalWidth() > item->naturalHeight();
    appendItem(item, forced);

    if (balanceLastRows_) {
        // A lone tile in the last row gets company from the row above: rows of 3 and 1 become 2
        // and 2. If the row above has only one tile itself, the lone tile gets its own row again.
        if (placedCount_ >= 3 && rows_.size() >= 2 && rows_.last()->items().size() == 1) {
            TileLayoutRow* last = rows_.takeLast();
            TileLayoutItem* orphan = last->items().first();
            delete last;
            rowsChanged();
            // currentRow_ may have pointed to the row just deleted. The check for two rows above
            // guarantees that one is left.
            currentRow_ = rows_.last();
            if (currentRow_->items().size() >= 2) {
                TileLayoutItem* moved = currentRow_->items().last();
                currentRow_->removeItem(moved);
                appendItem(moved, true);
                appendItem(orphan, false);
            } else {
                appendItem(orphan, true);
            }
        }
        if (columns_ <= 0 && !rows_.isEmpty()) {
            TileLayoutRow* last = rows_.last();
            // The open last row is scaled to fill the width at once, without the cap of the
            // maximum height; closing it later computes the height anew.
            last->setHeight(float(roundOf(float(availableWidth_) / last->aspectSum())));
        }
    }
    updateSize();
}

// The height at which a row is closed: the tallest natural height with uniform heights, otherwise
// the height that fills the width, capped by the maximum. A width of 400 with an aspect sum of 2
// gives 200, or 150 under a maximum of 150.
float TileLayout::closingHeight(const TileLayoutRow* row) const
{
    if (uniformHeights_) {
        int largest = 0;
        for (const TileLayoutItem* item : row->items())
            largest = qMax(largest, item->naturalHeight());
        return float(largest);
    }
    int height = roundOf(float(row->width()) / row->aspectSum());
    if (maxRowHeight_ != 0)
        height = qMin(height, maxRowHeight_);
    return float(height);
}

void TileLayout::appendItem(TileLayoutItem* item, bool forced)
{
    bool needed = false;
    if (columns_ > 0) {
        needed = !currentRow_ || currentRow_->items().size() >= columns_;
    } else {
        needed = forced || !currentRow_;
        if (!needed && uniformHeights_) {
            const double height = item->naturalHeight();
            for (const TileLayoutItem* other : currentRow_->items()) {
                const double otherHeight = other->naturalHeight();
                // The tolerance is a tenth of the height of the tile already in the row: beside
                // one of 100, a height of 108 stays and 112 starts a new row.
                if (std::fabs(otherHeight - height) > otherHeight * 0.1) {
                    needed = true;
                    break;
                }
            }
        }
        // Equal heights do not save a row that is already full.
        if (!needed) {
            // The height the row would have with this tile added; below the minimum the tile goes
            // to a new row. A width of 400, a sum of 3 and a 200 x 100 tile with a spacing of 5
            // give 400 / 5.05, about 79. The 64-bit sum keeps a huge natural width from
            // overflowing.
            const float candidate =
                float(currentRow_->width()) /
                (currentRow_->aspectSum() +
                 float(qint64(item->naturalWidth()) + spacing_) / float(item->naturalHeight()));
            needed = float(minRowHeight_) > candidate;
        }
        if (!needed)
            needed = !fitsUnstretched(currentRow_, item);
        // The old row must be closed before the new one is made, because the new row's top is
        // computed from the old row's final height.
        if (needed && currentRow_)
            currentRow_->setHeight(closingHeight(currentRow_));
    }

    if (needed) {
        int top = frameWidth_ + footerMargin_;
        if (!rows_.isEmpty()) {
            const TileLayoutRow* previous = rows_.last();
            top = previous->top() + roundOf(previous->height()) + spacing_;
            if (item->hasFooter())
                top += frameWidth_ + footerMargin_;
        }
        currentRow_ = new TileLayoutRow(this, int(rows_.size()), top, availableWidth_);
        rows_.append(currentRow_);
        rowsChanged();
    }

    const float before = currentRow_->height();
    currentRow_->addItem(item);
    if (currentRow_->items().size() == 1 || roundOf(currentRow_->height()) != roundOf(before))
        updateSize();
    ++placedCount_;
}

bool TileLayout::fitsUnstretched(const TileLayoutRow* row, const TileLayoutItem* item) const
{
    // A row of uniform heights closes at its tallest tile, each tile keeping
    // its aspect: tall tiles (wrapped labels) pass the minimum-height rule
    // while their row at that height is wider than the layout.
    if (uniformHeights_) {
        // Example: a 90 x 60 tile beside one of aspect 2 gives a height of 60 and widths of 90 and
        // 120; with a spacing of 5 that is 215, too wide for a row of 200.
        int height = item->naturalHeight();
        for (const TileLayoutItem* other : row->items())
            height = qMax(height, other->naturalHeight());
        int right = int(aspectOf(item) * float(height));
        for (const TileLayoutItem* other : row->items())
            right += int(aspectOf(other) * float(height)) + spacing_;
        return right <= row->width();
    }
    // A row that stretches its last tile always fills the width exactly;
    // only one closed at the maximum height keeps its widths.
    const float sum = row->aspectSum() + aspectOf(item) + float(spacing_) / float(row->width());
    // With no maximum, or one above the height the row would close at, the last tile stretches and
    // the widths need no check. A width of 500 and a sum of 2 give 250, so a maximum of 200 leads
    // to the check below.
    if (maxRowHeight_ == 0 || maxRowHeight_ > roundOf(float(row->width()) / sum))
        return true;
    const float height = float(maxRowHeight_);
    // Unstretched tiles keep their widths: every gap counts.
    int right = frameWidth_;
    for (const TileLayoutItem* other : row->items())
        right += int(aspectOf(other) * height) + spacing_;
    right += int(aspectOf(item) * height);
    return right <= row->width();
}

// Deletes rows, not tiles. It also resets the visible rectangle, which relayout saves beforehand
// and puts back.
void TileLayout::clearRows()
{
    qDeleteAll(rows_);
    rows_.clear();
    hoveredItem_ = nullptr;
    currentRow_ = nullptr;
    placedCount_ = 0;
    visibleRect_ = QRect();
    rowsChanged();
}

void TileLayout::rowsChanged()
{
    // New rows, or tiles in other rows: everything is told afresh.
    rowOffsetsDirty_ = true;
    rowStates_.clear();
    untold_ = true;
}

void TileLayout::ensureRowOffsets()
{
    const qsizetype count = rows_.size();
    if (!rowOffsetsDirty_ && rowOffsets_.size() == count)
        return;
    rowOffsets_.resize(count);
    rowExtents_.resize(count);
    // After a change of height alone the states are kept, so tiles are not told again what they
    // already know.
    if (rowStates_.size() != count) {
        rowStates_.fill(0, count);
        untold_ = true;
    }
    int y = footerMargin_;
    for (qsizetype i = 0; i < count; ++i) {
        // Heights of 100 and 80 with a spacing of 5 and no footer margin give offsets 0 and 105
        // and extents 105 and 85.
        const int extent = roundOf(rows_.at(i)->height()) + spacing_;
        rowOffsets_[i] = y;
        rowExtents_[i] = extent;
        y += extent;
    }
    rowOffsetsDirty_ = false;
}

// Each change to state 1 or 2 calls hiddenFromView, so a row going from hidden to far hears
// farFromView and then hiddenFromView again. A change to 0 calls nothing.
void TileLayout::tellRow(int index, quint8 state)
{
    if (rowStates_.at(index) == state)
        return;
    rowStates_[index] = state;
    const QList<TileLayoutItem*>& items = rows_.at(index)->items();
    if (state == 2) {
        for (TileLayoutItem* item : items)
            item->farFromView();
    }
    if (state != 0) {
        for (TileLayoutItem* item : items)
            item->hiddenFromView();
    }
}

void TileLayout::clear()
{
    // Rows go first, as they point to the tiles deleted next; this also drops the hovered tile.
    // Neither the size nor the screen is updated here.
    clearRows();
    qDeleteAll(itemsById_);
    itemsById_.clear();
    items_.clear();
    emptyText_ = QString();
}

void TileLayout::relayout()
{
    const QRect visible = visibleRect_;
    clearRows();
    // Goes through items_ because the hash has no stable order.
    for (TileLayoutItem* item : std::as_const(items_)) {
        item->setHovered(false);
        item->setCloseHovered(false);
        placeItem(item);
    }
    // appendItem closes a row only when another one starts, so the last row is still open here.
    // Its height may change, hence the second updateSize below.
    if (!rows_.isEmpty() && columns_ <= 0)
        rows_.last()->setHeight(closingHeight(rows_.last()));
    updateSize();
    visibleRect_ = visible;
    repaintArea(QRect());
}

// Each row counts with a spacing below it; the end then gains one more with margins or loses the
// surplus one without. Heights of 100 and 80 with a spacing of 5 give 195 or 185. Without rows, an
// empty height of 0 keeps the present height.
void TileLayout::updateSize()
{
    int height = 0;
    if (!rows_.isEmpty()) {
        height = footerMargin_;
        for (const TileLayoutRow* row : std::as_const(rows_))
            height += roundOf(row->height()) + spacing_;
        height += withMargins_ ? spacing_ : -spacing_;
    } else {
        height = emptyHeight_ != 0 ? emptyHeight_ : geometry_.height();
    }
    const int width = availableWidth_ + (withMargins_ ? 2 * spacing_ + marginReserve_ : 0);
    if (QSize(width, height) == geometry_.size())
        repaintArea(QRect());
    else
        setSize(QSize(width, height));
}

// The height if the last row grew to the maximum: with rows of 100 and 60, a spacing of 5, a
// maximum of 120, and no margins or footers, it is 105 + 120 = 225. Without a maximum, all rows
// count as they are.
int TileLayout::maximumHeight() const
{
    int height = footerMargin_ + (withMargins_ ? spacing_ : 0);
    for (int i = 0; i < rows_.size(); ++i) {
        if (maxRowHeight_ != 0 && i == rows_.size() - 1)
            break;
        const TileLayoutRow* row = rows_.at(i);
        height += roundOf(row->height()) + spacing_;
        if (!row->items().isEmpty() && row->items().first()->hasFooter())
            height += footerMargin_;
    }
    height += maxRowHeight_ + (withMargins_ ? spacing_ : 0);
    if (maxRowHeight_ != 0 && !rows_.isEmpty() && !rows_.last()->items().isEmpty() &&
        rows_.last()->items().first()->hasFooter())
        height += footerMargin_;
    return height;
}

int TileLayout::contentWidth() const
{
    int width = 0;
    for (const TileLayoutRow* row : rows_)
        width = qMax(width, row->contentWidth());
    return width;
}

void TileLayout::paint(QPainter& painter)
{
    if (geometry_.isNull())
        return;
    if (rows_.isEmpty()) {
        if (!emptyText_.isEmpty()) {
            painter.setFont(style.fontRegular14->font);
            painter.setPen(emptyTextColor_.isNull() ? QPen() : QPen(emptyTextColor_->color));
            painter.drawText(geometry_, emptyTextFlags_ ? emptyTextFlags_ : int(Qt::AlignCenter),
                             emptyText_);
        }
        return;
    }
    // Has to run before the lambdas below, which read the offsets and extents by row index.
    ensureRowOffsets();
    const int base = geometry_.top();
    const int geometryBottom = geometry_.top() + geometry_.height();
    const int count = int(rows_.size());
    const auto paintable = [&](int i) {
        const int y = base + rowOffsets_.at(i);
        return geometry_.top() - rowExtents_.at(i) <= y && y < geometryBottom;
    };
    const QRect& visible = visibleRect_;
    if (visible.isNull()) {
        // Everything is visible: nothing to tell, and what was told is
        // looked at again once a visible rectangle is set.
        for (int i = 0; i < count; ++i) {
            if (paintable(i))
                rows_.at(i)->paint(painter);
        }
        rowStates_.fill(0);
        untold_ = true;
        return;
    }

    // The rows are in order, so the ones that end at or below a line and
    // those that start at or above one are found by halving.
    const auto firstEndingBelow = [&](int line) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (base + rowOffsets_.at(mid) + rowExtents_.at(mid) < line)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    const auto lastStartingAbove = [&](int line) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (base + rowOffsets_.at(mid) <= line)
                low = mid + 1;
            else
                high = mid;
        }
        return low - 1;
    };
    const int visibleHeight = visible.height();
    const int shownFirst = firstEndingBelow(visible.top());
    const int shownLast = lastStartingAbove(visible.bottom());
    // Near means within one visible height above or below: a view from 200 to 299 makes rows
    // touching 100 to 399 near.
    const int nearFirst = firstEndingBelow(visible.top() - visibleHeight);
    const int nearLast = lastStartingAbove(visible.bottom() + visibleHeight);

    // Rows that leave the view tell their tiles, far ones first that they
    // are far. A row's tiles hear it once until the row comes back; only
    // rows near the view now or at the last paint can have changed.
    const auto update = [&](int i) {
        if (i >= shownFirst && i <= shownLast)
            rowStates_[i] = 0;
        else
            tellRow(i, i >= nearFirst && i <= nearLast ? 1 : 2);
    };
    if (untold_) {
        for (int i = 0; i < count; ++i)
            update(i);
        untold_ = false;
    } else {
        // The old range catches rows that have since become far, the new one rows that came
        // closer. A row in both ranges is visited twice, but the second visit finds its state
        // unchanged.
        for (int i = qMax(0, nearFirst_); i <= qMin(count - 1, nearLast_); ++i)
            update(i);
        for (int i = qMax(0, nearFirst); i <= qMin(count - 1, nearLast); ++i)
            update(i);
    }
    nearFirst_ = nearFirst;
    nearLast_ = nearLast;

    for (int i = qMax(0, shownFirst); i <= qMin(count - 1, shownLast); ++i) {
        if (paintable(i))
            rows_.at(i)->paint(painter);
    }
}

void TileLayout::paintItem(QPainter& painter, TileLayoutItem* item) const
{
    item->draw(painter);
    if (item->isHovered()) {
        const QRect rect = item->rect();
        painter.fillRect(rect, QColor(255, 255, 255, 32));
        const int f = frameWidth_;
        if (f > 0) {
            painter.save();
            painter.setBrush(Qt::NoBrush);
            QPen pen(style.accent->color, f, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(pen);
            // This outline reaches outside the tile, which is why hover changes repaint grownRect
            // and not just rect.
            const QPoint outerTopLeft(rect.left() - f, rect.top() - f);
            painter.drawRect(QRect(outerTopLeft.x(), outerTopLeft.y(),
                                   rect.right() - outerTopLeft.x(),
                                   rect.bottom() - outerTopLeft.y()));
            pen.setColor(QColor(255, 255, 255, 160));
            painter.setPen(pen);
            painter.drawRect(QRect(rect.left(), rect.top(), rect.right() - f - rect.left(),
                                   rect.bottom() - f - rect.top()));
            painter.restore();
        }
    }
    // Mode 2 shows the icon on every tile, mode 1 on the hovered one.
    if (closeMode_ == 2 || (closeMode_ == 1 && item->isHovered()))
        paintCloseIcon(painter, item);
}

// Measured with the blue icon even while the white one is drawn, so the sensitive area does not
// change under the pointer. The close mode is not looked at here; mouseRelease checks it.
QRect TileLayout::closeArea(const TileLayoutItem* item) const
{
    const QSize size = iconSize(icon(smallCloseIcon_ ? kCloseSmallSlot : kCloseBlueSlot));
    const QRect rect = item->rect();
    return QRect(rect.right() - style.px5 - size.width(), rect.top() + item->closeIconTop(),
                 size.width(), size.height());
}

void TileLayout::paintCloseIcon(QPainter& painter, const TileLayoutItem* item) const
{
    const QRect rect = item->rect();
    const int top = rect.top() + item->closeIconTop();
    if (!smallCloseIcon_) {
        const RVPixmap* drawn = icon(item->isCloseHovered() ? kCloseWhiteSlot : kCloseBlueSlot);
        if (!drawn)
            return;
        painter.drawPixmap(rect.right() - style.px5 - drawn->width(), top, drawn->pixmap());
        return;
    }
    const RVPixmap* small = icon(kCloseSmallSlot);
    if (!small)
        return;
    const QRect area(rect.right() - style.px5 - small->width(), top, small->width(),
                     small->height());
    const Color fill = item->isCloseHovered() ? style.controlIcon.darker(115) : style.controlIcon;
    // The fill goes first, since it shows through the cut-out cross of the pixmap.
    painter.fillRect(area, fill->color);
    painter.drawPixmap(area.topLeft(), small->pixmap());
}

// The corners are inclusive: with a frame of 1, a tile from 10 to 19 grows to 9 to 20.
QRect TileLayout::grownRect(const TileLayoutItem* item) const
{
    const QRect rect = item->rect();
    const int f = frameWidth_;
    return QRect(QPoint(rect.left() - f, rect.top() - f),
                 QPoint(rect.right() + f, rect.bottom() + f));
}

void TileLayout::unhover()
{
    if (!hoveredItem_)
        return;
    TileLayoutItem* item = hoveredItem_;
    hoveredItem_ = nullptr;
    item->setHovered(false);
    item->setCloseHovered(false);
    repaintArea(grownRect(item));
}

void TileLayout::mouseMove(const QPoint& point)
{
    TileLayoutItem* found = nullptr;
    for (TileLayoutItem* item : std::as_const(itemsById_)) {
        if (item->isVisible() && item->rect().contains(point)) {
            found = item;
            break;
        }
    }
    if (!found) {
        unhover();
        return;
    }
    const bool onClose = closeArea(found).contains(point);
    if (found != hoveredItem_) {
        unhover();
        found->setHovered(true);
        repaintArea(grownRect(found));
        // Set before the hook runs, so itemHovered can already ask for hoveredItem().
        hoveredItem_ = found;
        itemHovered(found->id());
        return;
    }
    if (onClose != found->isCloseHovered()) {
        found->setCloseHovered(onClose);
        repaintArea(grownRect(found));
    }
}

// Takes no position and relies on the marks left by mouseMove. A release on the close icon reports
// only itemClosed, any other one clicks and then selects.
void TileLayout::mouseRelease()
{
    TileLayoutItem* item = hoveredItem_;
    if (!item)
        return;
    if (closeMode_ != 0 && item->isCloseHovered()) {
        itemClosed(item->id());
        return;
    }
    // The id is copied first because click() is up to the subclass and the tile may be gone
    // afterwards.
    const quint64 id = item->id();
    item->click();
    itemSelected(id);
}

void TileLayout::leave()
{
    unhover();
}

// The set merges repeated requests for a tile, and ids rather than pointers are kept because the
// tile may be removed before the call runs.
void TileLayout::scheduleItemUpdate(quint64 id)
{
    pendingUpdates_.insert(id);
    if (!updater_)
        updater_ = new TileLayoutItemUpdater(this);
    updater_->schedule();
}

void TileLayout::processPendingUpdates()
{
    // The set is emptied before the loop, so a hook that schedules another update adds to a fresh
    // set and not to the one being walked. Ids that no longer have a tile are skipped.
    const QSet<quint64> pending = std::exchange(pendingUpdates_, QSet<quint64>());
    for (quint64 id : pending) {
        if (const TileLayoutItem* item = itemsById_.value(id, nullptr))
            repaintArea(grownRect(item));
    }
}

// Measures the blue icon, whatever setSmallCloseIcon chose for a particular layout.
QSize TileLayout::closeIconSize()
{
    return iconSize(icon(kCloseBlueSlot));
}

int TileLayout::closeIconMargin()
{
    return style.px5;
}

}  // namespace crv::gui
