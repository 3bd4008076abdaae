#include "gui/lists/meetingdelegate.h"

#include "app/core/textutils.h"
#include "base/model/scheduledevent.h"
#include "gui/lists/modelmeetings.h"
#include "gui/lists/rowpainting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {

namespace {

using Roles = BaseMeetingsModel;

// The row's rectangles are kept relative to its right edge and top.
QRect onRow(const QRect& relative, const QRect& row)
{
    return relative.translated(row.x() + row.width(), row.y());
}

}  // namespace

MeetingDelegate::MeetingDelegate(bool compact, QObject* parent)
    : QAbstractItemDelegate(parent), compact_(compact)
{
    const MeetingListMetrics& m = metrics();
    buttonRect_ = QRect(-(m.buttonWidth + m.inset), m.top, m.buttonWidth, m.buttonHeight);
    moreRect_ = QRect(-(m.moreWidth + m.inset), m.top, m.moreWidth, m.buttonHeight);
}

MeetingDelegate::~MeetingDelegate() = default;

const MeetingListMetrics& MeetingDelegate::metrics() const
{
    return compact_ ? style.upcomingMeetingList : style.meetingList;
}

int MeetingDelegate::badgeColumn()
{
    return scaled(20, style.scale);
}

bool MeetingDelegate::hasActionButton(const QModelIndex& index)
{
    if (index.data(Roles::HasChatRole).toBool())
        return false;
    return index.data(Roles::OwnRole).toBool() || index.data(Roles::OpenRequestRole).toBool();
}

QRect MeetingDelegate::moreRect(const QModelIndex& index) const
{
    if (!hasActionButton(index))
        return moreRect_;
    return moreRect_.translated(-(buttonRect_.width() + metrics().spacing), 0);
}

QSize MeetingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, metrics().rowHeight);
}

void MeetingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QString buttonText;
    if (index.data(Roles::OpenRequestRole).toBool())
        buttonText = tr("Join");
    else if (index.data(Roles::OwnRole).toBool())
        buttonText = tr("Start");
    painter->save();
    paintRow(painter, option, index, buttonText);
    painter->restore();
}

void MeetingDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index, const QString& buttonText) const
{
    QPainter& p = *painter;
    const MeetingListMetrics& m = metrics();
    const QRect& r = option.rect;
    const int P = m.inset;
    const int G = m.spacing;
    const int W = r.width();
    const int badge = badgeColumn();
    const Font& regular = style.fontRegular14;
    const Font& semibold = style.fontSemibold14;
    const bool action = hasActionButton(index);

    const QDateTime start =
        QDateTime::fromSecsSinceEpoch(index.data(Roles::StartTimeRole).toLongLong());
    const QString time =
        rows::elided(regular,
                     formatDateTime(start, compact_ ? QStringLiteral("hh:mm |")
                                                    : QStringLiteral("hh:mm dddd, MMMM d")),
                     W - (P + badge + P));
    QString countdown;
    int countdownX = 0;
    if (compact_) {
        countdownX = P + badge + regular->metrics.horizontalAdvance(time) + style.px7;
        countdown =
            rows::elided(regular, index.data(Roles::CountdownRole).toString(), W - countdownX - P);
    }
    const auto* event =
        static_cast<const base::ScheduledEvent*>(index.data(Roles::EventRole).value<void*>());
    const QString title =
        rows::elided(semibold, event ? event->copyTitle() : tr("Unknown"),
                     W - 2 * P - (G + m.moreWidth) - (action ? m.buttonWidth + G : 0));
    const QString host = rows::elided(regular, index.data(Roles::HostRole).toString(), W - 2 * P);

    const int x0 = r.x() + P;
    const int y0 = r.y() + m.top;
    rows::setFont(p, semibold);
    rows::setPen(p, style.black);
    p.drawText(x0, y0 + semibold->ascent, title);

    const int y1 = y0 + semibold->height + 2 * G;
    rows::setFont(p, regular);
    rows::setPen(p, style.mediaInfoText);
    p.drawText(x0 + badge, y1 + regular->ascent, time);
    if (!countdown.isEmpty()) {
        rows::setPen(p, style.accent);
        p.drawText(r.x() + countdownX, y1 + regular->ascent, countdown);
    }
    const RVPixmap* icon =
        style.pixmap(index.data(Roles::OpenRequestRole).toBool() ? icons::kSvgBadgeInvitation
                                                                 : icons::kSvgBadgeMeeting);
    if (icon)
        rows::drawIcon(p, icon, x0, y1 + (regular->height - icon->height()) / 2);
    rows::setPen(p, style.mediaInfoText);
    p.drawText(x0, y1 + regular->height + G + regular->ascent, host);

    p.setRenderHint(QPainter::Antialiasing, true);
    if (action) {
        const QRect button = onRow(buttonRect_, r);
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(style.accent));
        p.drawRoundedRect(button, m.buttonRadius, m.buttonRadius, Qt::AbsoluteSize);
        p.setPen(Qt::white);
        p.drawText(button, Qt::AlignCenter, buttonText);
    }
    const QRect dots = onRow(moreRect(index), r);
    if (const RVPixmap* three = style.pixmap(icons::kSvgThreeDots)) {
        const int x = (dots.left() + dots.right()) / 2 - three->width() / 2 + 1;
        const int y = (dots.top() + dots.bottom()) / 2 - three->height() / 2 + 1;
        rows::drawIcon(p, three, x, y);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

bool MeetingDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QRect button = onRow(buttonRect_, option.rect);
    const QRect dots = onRow(moreRect(index), option.rect);
    const bool action = hasActionButton(index);

    if (type == QEvent::MouseButtonPress) {
        pressedOnButton_ = action && button.contains(pos);
        pressedOnMore_ = !pressedOnButton_ && dots.contains(pos);
        pressedIndex_ = index;
        return true;
    }
    if (type == QEvent::MouseMove) {
        if (pressedOnButton_ && !button.contains(pos)) {
            pressedOnButton_ = false;
            pressedIndex_ = QModelIndex();
        } else if (pressedOnMore_ && !dots.contains(pos)) {
            pressedOnMore_ = false;
            pressedIndex_ = QModelIndex();
        }
        return false;
    }

    const bool sameRow = pressedIndex_.isValid() && index == pressedIndex_;
    const bool onButton = pressedOnButton_;
    const bool onMore = pressedOnMore_;
    pressedOnButton_ = false;
    pressedOnMore_ = false;
    pressedIndex_ = QModelIndex();
    if (!sameRow)
        return false;
    if (onButton && button.contains(pos) && action)
        emit accepted(index);
    else if (onMore && dots.contains(pos))
        emit more(index);
    else
        emit clicked(index);
    return true;
}

}  // namespace crv::gui
