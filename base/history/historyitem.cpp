/*
 * Keeps what history entries have in common: a place in a block, a local day and time, the strips
 * stacked above the content, and the search for neighbours. Height, painting and hit testing share
 * one layout, with an optional unread bar first, then an optional date header, then the item's own
 * content, so its order and spacing must stay the same in them. Changes of size, look or day are
 * passed on to the history object. Days and time texts come from small static caches, whose clock
 * and locale checks HeldLocalDays holds still for a scope.
 */
#include "base/history/historyitem.h"

#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/history/historybase.h"
#include "base/history/historyitemservices.h"
#include "base/history/localdays.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>

#include <array>

namespace crv::base {

namespace {

// A tracked item repaints once this many milliseconds have passed.
constexpr qint64 kCursorRepaintMs = 101;

// The kept bounds of a day are worked out again after this long, so that a
// change of the time zone is followed.
constexpr qint64 kDayBoundsMs = 1000;

enum class Visit { Take, GoOn, Stop };

// Match is tested before stop on the same candidate.
Visit visit(HistoryItem* candidate, const HistoryItem::ItemPredicate& match,
            const HistoryItem::ItemPredicate& stop)
{
    // An empty match takes the first candidate that is not deleted. A given match replaces that
    // test altogether, so it can also take deleted items.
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
    // The refill happens on the first call after the scale changes, not at the change itself.
    // Callers share one static object, so a reference taken earlier shows the new lengths too.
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
    // A flag marks the text as made, so the formatting runs once in the life of the component.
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
    // In a view narrower than the header the box shrinks to the full width. Otherwise it is
    // centred: a width of 500 with a header of 200 puts the left edge at 150.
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
    // QRect::bottom() is top plus height minus one, so this line is still inside the bar: with a
    // top of 0 and a height of 30 it lies at 29.
    painter->drawLine(0, rect.bottom(), width - 1, rect.bottom());
    painter->setFont(gui::style.fontRegular13D->font);
    painter->setPen(gui::style.accent->pen);
    painter->drawText(rect, Qt::AlignCenter,
                      QCoreApplication::translate("History", "Unread Messages"));
}

HistoryItem::HistoryItem(HistoryBase* history) : history_(history) {}

HistoryItem::~HistoryItem()
{
    // The item leaves its block first and tells the history last. The derived part is already gone
    // here, so virtual calls made on this pointer from either one reach only this class's
    // versions.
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
    // A tracked item stores each position but asks for a repaint at most once per interval. After
    // a repaint at 1000 ms, a move at 1050 is only stored and one at 1101 repaints.
    if (cursorTracking_) {
        cursorPosition_ = point;
        const qint64 now = appClock()->elapsedMs();
        if (now - lastCursorUpdate_ < kCursorRepaintMs)
            return;
        lastCursorUpdate_ = now;
        history_->itemResized(this, false);
        return;
    }
    // Without tracking, only a change between null and not null counts, and moves in between are
    // not even stored. QPoint calls (0, 0) null, so that point reads as no cursor.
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
    // Both outputs are cleared, so a caller that reuses its variables does not keep the link of an
    // earlier hit.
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
    // An item outside a block answers 0, which is also a valid position.
    return block_ ? block_->top() + topInBlock_ : 0;
}

void HistoryItem::setDate(qint32 date)
{
    const bool placed = block_ && date != date_;
    // The old day must be read before date_ is overwritten, since day() works from that field. The
    // history hears only of a changed day: 23:59 to 00:01 is reported, 10:00 to 11:00 of one day
    // is not.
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

// A local day, with its bounds in seconds since the epoch.
struct DayBounds {
    // The default bounds have the end before the start, so no date falls inside an unused entry.
    QDate day;
    qint64 start = 1;
    qint64 end = 0;
    qint64 foundAt = 0;

    bool isEmpty() const { return end <= start; }
};

// The clock as HeldLocalDays last read it, while any lives; the count of
// the outermost ones so far.
int heldDays = 0;
qint64 heldNow = 0;
quint64 holds = 0;

// Items are mostly asked in runs of one day, and every local-time conversion
// is costly: the bounds of the last few days found are kept (each for a
// second, so that a change of the time zone is seen). A few, as the items
// about a change of day are asked for both days in turn.
const DayBounds& dayBoundsOf(qint64 date)
{
    static std::array<DayBounds, 4> kept;
    const qint64 now = heldDays > 0 ? heldNow : appClock()->elapsedMs();
    DayBounds* oldest = &kept[0];
    for (DayBounds& bounds : kept) {
        // Within a held scope the time stands still, so entries do not age there.
        const bool fresh = now >= bounds.foundAt && now - bounds.foundAt < kDayBoundsMs;
        if (!fresh) {
            // Stale bounds are worked out again before any are trusted.
            bounds.start = 1;
            bounds.end = 0;
        } else if (date >= bounds.start && date < bounds.end) {
            return bounds;
        }
        // An empty slot is preferred, and stale ones were just emptied; failing that, the slot
        // found longest ago is reused.
        if (bounds.isEmpty() || (!oldest->isEmpty() && bounds.foundAt < oldest->foundAt))
            oldest = &bounds;
    }
    const QDate day = QDateTime::fromSecsSinceEpoch(date).date();
    // A kept neighbouring day gives one bound without a conversion.
    qint64 start = 0;
    qint64 end = 0;
    bool haveStart = false;
    bool haveEnd = false;
    // The first loop ran to its end without a hit, so whatever is still filled here is fresh. The
    // bounds are copied out because the slot about to be overwritten may be the neighbour itself.
    for (const DayBounds& bounds : kept) {
        if (bounds.isEmpty())
            continue;
        if (!haveStart && bounds.day.addDays(1) == day) {
            start = bounds.end;
            haveStart = true;
        } else if (!haveEnd && bounds.day.addDays(-1) == day) {
            end = bounds.start;
            haveEnd = true;
        }
    }
    DayBounds& bounds = *oldest;
    bounds.day = day;
    // Midnights are asked of the calendar, not reached by adding 86400, as a day with a clock
    // change can last 23 or 25 hours. The end is exclusive and equals the start of the next day.
    bounds.start = haveStart ? start : day.startOfDay().toSecsSinceEpoch();
    bounds.end = haveEnd ? end : day.addDays(1).startOfDay().toSecsSinceEpoch();
    bounds.foundAt = now;
    // The reference points into the static array, and a later call may overwrite that slot, so
    // callers use it at once.
    return bounds;
}

}  // namespace

HeldLocalDays::HeldLocalDays()
{
    // Only the outermost holder reads the clock and starts a new hold; nested ones just count.
    if (heldDays++ == 0) {
        heldNow = appClock()->elapsedMs();
        ++holds;
    }
}

HeldLocalDays::~HeldLocalDays()
{
    --heldDays;
}

QDate HistoryItem::day() const
{
    return dayBoundsOf(date_).day;
}

QTime HistoryItem::timeOfDay() const
{
    // A day of 24 hours has no change of offset in it.
    const DayBounds& bounds = dayBoundsOf(date_);
    // An item 3661 seconds after the start of a 24-hour day gives 01:01:01 by subtraction alone.
    // Days of another length take the full conversion, where seconds since midnight and the clock
    // differ.
    if (bounds.end - bounds.start == 86400)
        return QTime::fromMSecsSinceStartOfDay(int((date_ - bounds.start) * 1000));
    return dateTime().time();
}

QString timeOfDayText(const HistoryItem& item)
{
    // One text a minute of the day, kept for the locale they were made in;
    // the locale is looked at once while local days are held.
    struct Texts {
        QLocale locale;
        quint64 checkedIn = 0;
        std::array<QString, 24 * 60> byMinute;
    };
    static Texts texts;
    if (heldDays == 0 || texts.checkedIn != holds) {
        const QLocale locale;
        if (locale != texts.locale) {
            texts.locale = locale;
            texts.byMinute.fill(QString());
        }
        // Holds are numbered from 1, so the 0 stored outside a hold matches none, and the next
        // hold looks at the locale again.
        texts.checkedIn = heldDays > 0 ? holds : 0;
    }
    const QTime time = item.timeOfDay();
    // The slot is the minute of the day: 13:05 gives 13 * 60 + 5 = 785. A null string marks a text
    // not made yet.
    QString& text = texts.byMinute[size_t(time.hour() * 60 + time.minute())];
    if (text.isNull())
        text = texts.locale.toString(time, QStringLiteral("hh:mm"));
    return text;
}

void HistoryItem::attachToBlock(HistoryBlock* block)
{
    block_ = block;
    indexInBlock_ = block->append(this);
}

void HistoryItem::attachToBlockAt(HistoryBlock* block, int index)
{
    // Unlike attachToBlock, nothing here sets indexInBlock_, from which walk() starts; that is
    // left to the block.
    block_ = block;
    block->insert(index, this);
}

void HistoryItem::detachFromBlock(bool removeFromList)
{
    if (!block_)
        return;
    // With removeFromList false the block's list still holds this item, so the caller has to deal
    // with that entry. The strips are dropped in both cases, without a notice to the history.
    if (removeFromList)
        block_->removeItem(this);
    block_ = nullptr;
    indexInBlock_ = -1;
    unreadBar_.reset();
    dateHeader_.reset();
}

std::unique_ptr<HistoryItemComponent>& HistoryItem::componentSlot(int kind)
{
    // Any other kind lands on the date header, so callers check the kind before they ask.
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
    // Asking for the state already present does nothing: an existing component is not rebuilt and
    // no relayout is requested.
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
    // The stored height stays as it was until resize() runs. Passing false leaves the request for
    // a new layout to the caller.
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
    // Each strip owns its spacing, and its end is exclusive. With a bar of 30, a header of 26 and
    // a spacing of 4, y from 0 to 33 is the bar, 34 to 63 the header, and 64 gives -1.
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
        // Half of the spacing goes above the component and the rest below: 5 gives 2 and 3. After
        // the loop y equals top plus componentsHeight(), where the content begins.
        c->paint(painter, y + spacing / 2, width);
        y += c->height() + spacing;
    }
    paint(painter, y, args);
}

void HistoryItem::linkAtPoint(int x, int y, QSharedPointer<Link>& link, bool* overText) const
{
    // Points arrive relative to the top of the whole item and are shifted to the content: with
    // strips of 64, y 70 becomes 6. Over a strip the value is negative.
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
    // The search starts beside this item, so it never returns the item itself. Without a block it
    // ends at once with null.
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
                    // This leaves only the switch; the for loop goes on to the next candidate.
                    break;
            }
        }
        block = step < 0 ? block->previous() : block->next();
        // Going back enters a block at its last item, going forward at its first. Stepping back
        // from index 0 into a block of 5 continues at 4. An empty block fails the loop condition
        // and is passed over.
        if (block)
            index = step < 0 ? block->count() - 1 : 0;
    }
    return nullptr;
}

}  // namespace crv::base
