#include "base/history/historyitem.h"

#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/history/historybase.h"
#include "base/history/historyitemservices.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QPainter>

namespace crv::base {

namespace {

// A tracked item repaints once this many milliseconds have passed.
constexpr qint64 kCursorRepaintMs = 101;

// The kept bounds of the last day found are worked out again after this
// long, so that a change of the time zone is followed.
constexpr qint64 kDayBoundsMs = 1000;

enum class Visit { Take, GoOn, Stop };

// Match is tested before stop on the same candidate.
Visit visit(HistoryItem* candidate, const HistoryItem::ItemPredicate& match,
            const HistoryItem::ItemPredicate& stop)
{
    if (match ? match(candidate) : !candidate->isDeleted())
        return Visit::Take;
    return stop && stop(candidate) ? Visit::Stop : Visit::GoOn;
}

}  // namespace

const HistoryMetrics& historyMetrics()
{
    // The theme's history lengths follow from its scale alone; they are read
    // again whenever the program replaces the theme by one of another scale.
    static HistoryMetrics metrics;
    static float filledScale = 0.0f;
    if (gui::style.scale == filledScale)
        return metrics;
    filledScale = gui::style.scale;
    const gui::HistoryItemsMetrics& h = gui::style.historyItems;
    metrics.dateHeaderHeight = h.value1;
    metrics.dateHeaderWidth = h.value2;
    metrics.unreadBarHeight = h.value3;
    metrics.itemSpacing = h.value4;
    metrics.groupGap = h.value5;
    metrics.bubbleMargin = h.value6;
    metrics.margin = h.value7;
    metrics.paddingX = h.value8;
    metrics.paddingY = h.value9;
    metrics.bubbleRadius = h.value10;
    metrics.skipWidth = h.value13;
    metrics.infoInset = h.value14;
    metrics.avatarGap = h.value15;
    metrics.avatarSize = h.value16;
    metrics.servicePadding = h.value19;
    metrics.serviceRadius = h.value20;
    metrics.statusWidth = h.value25;
    metrics.serviceNarrowPadding = h.value26;
    metrics.replyThumbnail = h.value27;
    metrics.servicePhoto = h.value28;
    metrics.blockGap = h.value29;
    metrics.maxMessageWidth = h.value30;
    metrics.minMessageWidth = h.value31;
    return metrics;
}

const QString& HistoryDateComponent::text() const
{
    if (!formatted_) {
        text_ = formatDateTime(QDateTime::fromSecsSinceEpoch(date_), QStringLiteral("MMMM d"));
        formatted_ = true;
    }
    return text_;
}

int HistoryDateComponent::height() const
{
    return historyMetrics().dateHeaderHeight;
}

void HistoryDateComponent::paint(QPainter* painter, int top, int width) const
{
    if (!painter)
        return;
    const HistoryMetrics& m = historyMetrics();
    const int w = qMin(width, m.dateHeaderWidth);
    const QRect rect((width - w) / 2, top, w, m.dateHeaderHeight);
    if (HistoryItemServices* services = HistoryItemServices::instance())
        services->paintRoundedBox(*painter, rect, gui::style.serviceBubble, gui::Color(),
                                  &gui::style.serviceBubbleCorners);
    painter->setFont(gui::style.fontSemibold13F->font);
    painter->setPen(QColor(Qt::white));
    painter->drawText(rect, Qt::AlignCenter, text());
}

int HistoryUnreadBarComponent::height() const
{
    return historyMetrics().unreadBarHeight;
}

void HistoryUnreadBarComponent::paint(QPainter* painter, int top, int width) const
{
    if (!painter)
        return;
    const QRect rect(0, top, width, height());
    painter->fillRect(rect, QColor(255, 255, 255, 172));
    painter->setPen(gui::style.separator->pen);
    painter->drawLine(0, rect.top(), width - 1, rect.top());
    painter->drawLine(0, rect.bottom(), width - 1, rect.bottom());
    painter->setFont(gui::style.fontRegular13D->font);
    painter->setPen(gui::style.accent->pen);
    painter->drawText(rect, Qt::AlignCenter,
                      QCoreApplication::translate("History", "Unread Messages"));
}

HistoryItem::HistoryItem(HistoryBase* history) : history_(history) {}

HistoryItem::~HistoryItem()
{
    if (block_) {
        block_->removeItem(this);
        block_ = nullptr;
        indexInBlock_ = -1;
    }
    unreadBar_.reset();
    dateHeader_.reset();
    history_->itemRemoved(this);
}

void HistoryItem::setCursorPosition(const QPoint& point)
{
    if (cursorTracking_) {
        cursorPosition_ = point;
        const qint64 now = appClock()->elapsedMs();
        if (now - lastCursorUpdate_ < kCursorRepaintMs)
            return;
        lastCursorUpdate_ = now;
        history_->itemResized(this, false);
        return;
    }
    if (point.isNull() == cursorPosition_.isNull())
        return;
    cursorPosition_ = point;
    history_->itemResized(this, false);
}

void HistoryItem::mousePressed(const QPoint&) {}

void HistoryItem::mouseReleased(const QPoint&) {}

HistoryMessage* HistoryItem::toHistoryMessage()
{
    return nullptr;
}

const HistoryMessage* HistoryItem::toHistoryMessage() const
{
    return nullptr;
}

HistoryServiceMessage* HistoryItem::toHistoryServiceMessage()
{
    return nullptr;
}

const HistoryServiceMessage* HistoryItem::toHistoryServiceMessage() const
{
    return nullptr;
}

bool HistoryItem::isMessage() const
{
    return false;
}

bool HistoryItem::isServiceMessage() const
{
    return false;
}

bool HistoryItem::isSelectable() const
{
    return false;
}

bool HistoryItem::isDeleted() const
{
    return false;
}

void HistoryItem::linkAt(int, int, QSharedPointer<Link>& link, bool* overText) const
{
    link.reset();
    if (overText)
        *overText = false;
}

int HistoryItem::textPositionAt(int, int) const
{
    return 0;
}

bool HistoryItem::hasPoint(int, int) const
{
    return false;
}

void HistoryItem::updateDateText() {}

int HistoryItem::top() const
{
    return block_ ? block_->top() + topInBlock_ : 0;
}

void HistoryItem::setDate(qint32 date)
{
    const bool placed = block_ && date != date_;
    const QDate before = placed ? day() : QDate();
    date_ = date;
    updateDateText();
    if (placed && day() != before)
        history_->itemDayChanged(this);
}

QDateTime HistoryItem::dateTime() const
{
    return QDateTime::fromSecsSinceEpoch(date_);
}

namespace {

// The local day last asked for, with its bounds in seconds since the epoch.
struct DayBounds {
    QDate day;
    qint64 start = 1;
    qint64 end = 0;
    qint64 foundAt = 0;
};

// Items are mostly asked in runs of one day, and every local-time conversion
// is costly: the bounds of the last day found are kept (for a second, so that
// a change of the time zone is seen).
const DayBounds& dayBoundsOf(qint64 date)
{
    static DayBounds bounds;
    const qint64 now = appClock()->elapsedMs();
    if (date < bounds.start || date >= bounds.end || now < bounds.foundAt ||
        now - bounds.foundAt >= kDayBoundsMs) {
        bounds.day = QDateTime::fromSecsSinceEpoch(date).date();
        bounds.start = bounds.day.startOfDay().toSecsSinceEpoch();
        bounds.end = bounds.day.addDays(1).startOfDay().toSecsSinceEpoch();
        bounds.foundAt = now;
    }
    return bounds;
}

}  // namespace

QDate HistoryItem::day() const
{
    return dayBoundsOf(date_).day;
}

QTime HistoryItem::timeOfDay() const
{
    // A day of 24 hours has no change of offset in it.
    const DayBounds& bounds = dayBoundsOf(date_);
    if (bounds.end - bounds.start == 86400)
        return QTime::fromMSecsSinceStartOfDay(int((date_ - bounds.start) * 1000));
    return dateTime().time();
}

void HistoryItem::attachToBlock(HistoryBlock* block)
{
    block_ = block;
    indexInBlock_ = block->append(this);
}

void HistoryItem::attachToBlockAt(HistoryBlock* block, int index)
{
    block_ = block;
    block->insert(index, this);
}

void HistoryItem::detachFromBlock(bool removeFromList)
{
    if (!block_)
        return;
    if (removeFromList)
        block_->removeItem(this);
    block_ = nullptr;
    indexInBlock_ = -1;
    unreadBar_.reset();
    dateHeader_.reset();
}

std::unique_ptr<HistoryItemComponent>& HistoryItem::componentSlot(int kind)
{
    return kind == HistoryItemComponent::UnreadBar ? unreadBar_ : dateHeader_;
}

const std::unique_ptr<HistoryItemComponent>& HistoryItem::componentSlot(int kind) const
{
    return kind == HistoryItemComponent::UnreadBar ? unreadBar_ : dateHeader_;
}

void HistoryItem::setComponent(int kind, bool on, bool relayout)
{
    if (kind != HistoryItemComponent::UnreadBar && kind != HistoryItemComponent::DateHeader)
        return;
    std::unique_ptr<HistoryItemComponent>& slot = componentSlot(kind);
    if (on == bool(slot))
        return;
    if (on) {
        if (kind == HistoryItemComponent::DateHeader)
            slot = std::make_unique<HistoryDateComponent>(date_);
        else
            slot = std::make_unique<HistoryUnreadBarComponent>();
    } else {
        slot.reset();
    }
    if (relayout)
        history_->itemResized(this, true);
}

bool HistoryItem::hasComponent(int kind) const
{
    return component(kind) != nullptr;
}

const HistoryItemComponent* HistoryItem::component(int kind) const
{
    if (kind != HistoryItemComponent::UnreadBar && kind != HistoryItemComponent::DateHeader)
        return nullptr;
    return componentSlot(kind).get();
}

int HistoryItem::componentsHeight() const
{
    const int spacing = historyMetrics().itemSpacing;
    int result = 0;
    if (unreadBar_)
        result += unreadBar_->height() + spacing;
    if (dateHeader_)
        result += dateHeader_->height() + spacing;
    return result;
}

int HistoryItem::componentAt(int, int y) const
{
    const int spacing = historyMetrics().itemSpacing;
    const int barEnd = unreadBar_ ? unreadBar_->height() + spacing : 0;
    if (unreadBar_ && y >= 0 && y < barEnd)
        return HistoryItemComponent::UnreadBar;
    if (dateHeader_ && y >= barEnd && y < barEnd + dateHeader_->height() + spacing)
        return HistoryItemComponent::DateHeader;
    return -1;
}

int HistoryItem::resize(int itemWidth)
{
    height_ = componentsHeight() + layout(itemWidth);
    return height_;
}

void HistoryItem::prefetchLayout(int) const {}

void HistoryItem::repaint(bool relayout)
{
    history_->itemResized(this, relayout);
}

void HistoryItem::paintWithComponents(QPainter* painter, int top, const HistoryPaintArgs& args)
{
    const int spacing = historyMetrics().itemSpacing;
    const int width = history_->width();
    int y = top;
    for (const HistoryItemComponent* c : {unreadBar_.get(), dateHeader_.get()}) {
        if (!c)
            continue;
        c->paint(painter, y + spacing / 2, width);
        y += c->height() + spacing;
    }
    paint(painter, y, args);
}

void HistoryItem::linkAtPoint(int x, int y, QSharedPointer<Link>& link, bool* overText) const
{
    linkAt(x, y - componentsHeight(), link, overText);
}

int HistoryItem::textPositionAtPoint(int x, int y) const
{
    return textPositionAt(x, y - componentsHeight());
}

bool HistoryItem::hasPointAt(int x, int y) const
{
    return hasPoint(x, y - componentsHeight());
}

HistoryItem* HistoryItem::previous(const ItemPredicate& match, const ItemPredicate& stop) const
{
    return walk(-1, match, stop);
}

HistoryItem* HistoryItem::next(const ItemPredicate& match, const ItemPredicate& stop) const
{
    return walk(1, match, stop);
}

HistoryItem* HistoryItem::walk(int step, const ItemPredicate& match,
                               const ItemPredicate& stop) const
{
    HistoryBlock* block = block_;
    int index = indexInBlock_ + step;
    while (block) {
        for (; index >= 0 && index < block->count(); index += step) {
            HistoryItem* candidate = block->itemAt(index);
            switch (visit(candidate, match, stop)) {
                case Visit::Take:
                    return candidate;
                case Visit::Stop:
                    return nullptr;
                case Visit::GoOn:
                    break;
            }
        }
        block = step < 0 ? block->previous() : block->next();
        if (block)
            index = step < 0 ? block->count() - 1 : 0;
    }
    return nullptr;
}

}  // namespace crv::base
