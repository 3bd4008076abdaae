/*
 * Draws meeting rows and turns mouse clicks on their painted buttons into signals. No real button
 * widgets exist: paint() and editorEvent() compute the same rectangles from the row and
 * StartShownRole, so drawing and hit testing must keep using the same helpers. A click is a press
 * remembered in the pressed flags and index, followed by a release on the same button of the same
 * row. The meeting comes from the model as an untyped pointer on each paint and is not kept.
 */
#include "gui/callmeetingdialogs/upcomingmeetingdelegate.h"

#include "base/model/scheduledmeeting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {
namespace {

int px(int base)
{
    return scaled(base, gui::style.scale);
}

constexpr int kRowHeight = 110;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 9;
constexpr int kButtonHeight = 28;
constexpr int kStartWidth = 72;
constexpr int kMoreWidth = 32;
constexpr int kButtonGap = 4;
constexpr int kRadius = 5;

// Stored button rectangles count x from the row's right edge, so they are negative. QRect::right()
// is the last pixel inside, hence the 1: in a row 400 wide starting at 0, x of -86 becomes 314.
QRect onRow(const QRect& relative, const QRect& row)
{
    return relative.translated(row.right() + 1, row.top());
}

// The model must store the pointer as a ScheduledEvent* turned into void*. A pointer to a derived
// class stored directly would not be valid for this cast.
base::meetings::ScheduledMeeting* meetingAt(const QModelIndex& index)
{
    auto* event = static_cast<base::ScheduledEvent*>(
        index.data(UpcomingMeetingDelegate::MeetingRole).value<void*>());
    return event ? event->toScheduledMeeting() : nullptr;
}

// Draws one line at the left position and returns its bottom.
int drawLine(QPainter* painter, const QRect& row, int left, int top, const Font& font,
             const QString& text)
{
    // In narrow rows this can fall below zero, so both uses clamp it to 0.
    const int width = row.width() + 1 - 2 * px(kRightMargin) - left;
    painter->setFont(font->font);
    painter->drawText(QRect(row.left() + left, top, qMax(0, width), font->height),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      font->metrics.elidedText(text, Qt::ElideRight, qMax(0, width)));
    return top + font->height;
}

}  // namespace

// Both buttons are placed at the right margin. At scale 1 Start has x -14 - 72 = -86, and the dots
// have x -14 - 32 = -46.
UpcomingMeetingDelegate::UpcomingMeetingDelegate(QObject* parent)
    : QAbstractItemDelegate(parent),
      startText_(tr("Start")),
      startRect_(-px(kRightMargin) - px(kStartWidth), px(kTopMargin), px(kStartWidth),
                 px(kButtonHeight)),
      moreRect_(-px(kRightMargin) - px(kMoreWidth), px(kTopMargin), px(kMoreWidth),
                px(kButtonHeight))
{
}

UpcomingMeetingDelegate::~UpcomingMeetingDelegate() = default;

QRect UpcomingMeetingDelegate::startRect(const QRect& row) const
{
    return onRow(startRect_, row);
}

QRect UpcomingMeetingDelegate::moreRect(const QRect& row, bool startShown) const
{
    const QRect more = onRow(moreRect_, row);
    // Makes room for Start: in a row 400 wide at scale 1, the dots move from 354 to 278. They then
    // end at 310, leaving the gap of 4 before Start at 314.
    return startShown ? more.translated(-px(kStartWidth) - px(kButtonGap), 0) : more;
}

QSize UpcomingMeetingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, px(kRowHeight));
}

void UpcomingMeetingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const QRect row = option.rect;
    const bool startShown = index.data(StartShownRole).toBool();
    const QString startText = startShown ? startText_ : QString();
    base::meetings::ScheduledMeeting* meeting = meetingAt(index);
    // The role holds seconds since the epoch, and the time is shown in the local time zone.
    const QString time = QDateTime::fromSecsSinceEpoch(index.data(StartTimeRole).toLongLong())
                             .toString(QStringLiteral("hh:mm"));
    const QString title = meeting ? meeting->copyTitle() : tr("Unknown");

    // The view uses the same painter for other rows, so pen, brush, font and hints must be
    // restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QColor(Qt::black));
    const int left = px(kRightMargin);
    int y = row.top() + px(kTopMargin);
    // drawLine() returns the bottom of its line, so each line starts 4 scaled pixels below the one
    // before, and a change of font height moves all that follow.
    y = drawLine(painter, row, left, y, gui::style.fontRegular13, time) + px(4);
    y = drawLine(painter, row, left, y, gui::style.fontBold14, title) + px(4);
    y = drawLine(painter, row, left, y, gui::style.fontRegular12,
                 index.data(ThirdLineRole).toString()) +
        px(4);
    drawLine(painter, row, left, y, gui::style.fontRegular12,
             QStringLiteral("Meeting ID: XXX-XXX-XXX"));

    if (startShown && meeting && !meeting->hasChat() && meeting->isOwn()) {
        const QRect start = startRect(row);
        painter->setPen(Qt::NoPen);
        painter->setBrush(static_cast<const QBrush&>(gui::style.accent));
        painter->drawRoundedRect(start, px(kRadius), px(kRadius));
        // The fill was drawn without a pen to avoid an outline, but text needs one, or it would be
        // invisible.
        painter->setPen(QColor(Qt::white));
        painter->setFont(gui::style.fontRegular14->font);
        painter->drawText(start, Qt::AlignCenter, startText);
    }
    const RVPixmap* dots = gui::style.pixmap(icons::kSvgThreeDots);
    if (dots && !dots->isNull()) {
        const QRect more = moreRect(row, startShown);
        // Centres the icon in its button: an icon 16 wide in a button of 32 starts 8 pixels in.
        const QRect at(QPoint(more.left() + (more.width() - dots->width()) / 2,
                              more.top() + (more.height() - dots->height()) / 2),
                       QSize(dots->width(), dots->height()));
        painter->drawPixmap(at, dots->pixmap());
    }
    // Without antialiasing the separator stays one crisp line on the row's last pixel row.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QColor(240, 240, 240));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

void UpcomingMeetingDelegate::clearPress()
{
    startPressed_ = false;
    morePressed_ = false;
    pressedIndex_ = QModelIndex();
}

// Handles press, move and release of one click. A double click's second press has its own event
// type and is passed over here, so the release after it finds no stored press and emits nothing.
bool UpcomingMeetingDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                          const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
    if (!mouse || index.data(IgnorePressRole).toBool())
        return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool startShown = index.data(StartShownRole).toBool();
    const QRect start = startRect(option.rect);
    const QRect dots = moreRect(option.rect, startShown);
    switch (type) {
        case QEvent::MouseButtonPress:
            // Drops whatever is left of an earlier press whose release never arrived here.
            clearPress();
            if (startShown && start.contains(at))
                startPressed_ = true;
            else if (dots.contains(at))
                morePressed_ = true;
            if (startPressed_ || morePressed_)
                pressedIndex_ = index;
            // Claims the press only when it hit a button; elsewhere false leaves it to the view.
            return startPressed_ || morePressed_;
        case QEvent::MouseMove:
            // Leaving the button cancels the click for good: moving back does not arm it again.
            if ((startPressed_ && !start.contains(at)) || (morePressed_ && !dots.contains(at)))
                clearPress();
            return false;
        // Only a release gets here, since other types were filtered out above.
        default: {
            // A press on one row and a release on another is no click, even at the same place
            // within the row.
            const bool sameIndex = pressedIndex_.isValid() && pressedIndex_ == index;
            const bool wasStart = startPressed_;
            const bool wasMore = morePressed_;
            // The state is copied and cleared before the signals, so a slot that causes new events
            // finds no stale press.
            clearPress();
            // Flag and position are checked again, as the row may have changed since the press and
            // the pointer may have moved without a move event arriving here.
            if (sameIndex && wasStart && startShown && start.contains(at))
                emit accepted(index);
            else if (sameIndex && wasMore && dots.contains(at))
                emit more(index);
            return sameIndex && (wasStart || wasMore);
        }
    }
}

}  // namespace crv::gui
