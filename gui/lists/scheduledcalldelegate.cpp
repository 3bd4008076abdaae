/*
 * Paints the rows of the calls page and turns mouse clicks on their buttons into signals. Painting
 * first reads the roles to choose the icon, the second line and the button text, then lays out and
 * draws the row. The mouse handling places the same button rectangles on the row as the painting
 * does, so the clickable areas match what is drawn. A press is remembered in the delegate until a
 * release or a move off the button ends it.
 */
#include "gui/lists/scheduledcalldelegate.h"

#include "app/core/textutils.h"
#include "base/model/peerdata.h"
#include "gui/lists/callmodels.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {

namespace {

using Recent = ModelRecentCalls;
using Scheduled = ModelScheduledCalls;

bool flag(const QModelIndex& index, int role)
{
    return index.data(role).toBool();
}

base::RVPeerData* peerOf(const QModelIndex& index)
{
    const QVariant value = index.data(Scheduled::PeerRole);
    // Only a variant that holds exactly void* is accepted; a missing or different value gives null
    // instead of being converted. The cast back expects a pointer that was stored as RVPeerData*.
    if (value.metaType() != QMetaType::fromType<void*>())
        return nullptr;
    return static_cast<base::RVPeerData*>(value.value<void*>());
}

QPoint eventPoint(const QMouseEvent* event)
{
    return event->position().toPoint();
}

}  // namespace

ScheduledCallDelegate::ScheduledCallDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
    // The x values are negative, counted from the row's right coordinate. With inset 10 and button
    // width 70 the button starts at -80; on a row whose right is 399 it covers x 319 to 388. The
    // style metrics are read once, so they must be set before the delegate is built.
    const auto& m = style.scheduledCallList;
    acceptRect_ = QRect(-(m.inset + m.buttonWidth), m.top, m.buttonWidth, m.buttonHeight);
    moreRect_ = QRect(-(m.inset + m.moreWidth), m.top, m.moreWidth, m.buttonHeight);
}

QSize ScheduledCallDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.scheduledCallList.rowHeight);
}

bool ScheduledCallDelegate::hasAcceptButton(const QModelIndex& index)
{
    return flag(index, Scheduled::ScheduledRole) && flag(index, Scheduled::OpenRequestRole);
}

bool ScheduledCallDelegate::isScheduledRow(const QModelIndex& index)
{
    return flag(index, Scheduled::ScheduledRole);
}

QRect ScheduledCallDelegate::moreButtonRect(const QModelIndex& index) const
{
    const auto& m = style.scheduledCallList;
    // Without an accept button the "more" button takes the rightmost place. With one it moves left
    // by that button's width and the spacing, 76 for 70 and 6.
    return hasAcceptButton(index) ? moreRect_.translated(-(m.buttonWidth + m.spacing), 0)
                                  : moreRect_;
}

QRect ScheduledCallDelegate::placed(const QRect& relative, const QRect& row)
{
    return relative.translated(row.right(), row.top());
}

void ScheduledCallDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!painter)
        return;
    base::RVPeerData* peer = peerOf(index);
    unsigned icon = 0;
    QString buttonText;
    QString secondLine;
    // Scheduled rows are sorted out first, then started calls by direction. What is neither
    // scheduled nor started shows the missed icon.
    if (flag(index, Scheduled::ScheduledRole)) {
        const bool open = flag(index, Scheduled::OpenRequestRole);
        icon = open ? icons::kSvgBadgeInvitation : icons::kSvgBadgeMeeting;
    } else if (flag(index, Recent::StartedRole)) {
        icon = flag(index, Recent::OutgoingRole) ? icons::kSvgRecentCallOutgoing
                                                 : icons::kSvgRecentCallIncoming;
    } else {
        icon = icons::kSvgRecentCallMissed;
    }
    if (flag(index, Recent::RecentRole)) {
        secondLine = index.data(Recent::TitleRole).toString();
    } else {
        if (flag(index, Scheduled::OpenRequestRole))
            buttonText = tr("Accept");
        secondLine = index.data(Scheduled::TitleRole).toString();
    }
    // Seconds since the epoch. The scheduled model's start and peer roles are read for recent rows
    // too, so both kinds of row depend on them.
    const qint64 time = index.data(Scheduled::StartAtRole).toLongLong();
    painter->save();
    paintRow(*painter, option, index, buttonText, peer, secondLine, time, icon);
    painter->restore();
}

void ScheduledCallDelegate::paintRow(QPainter& p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const QString& buttonText,
                                     base::RVPeerData* peer, const QString& secondLine, qint64 time,
                                     unsigned iconId) const
{
    const auto& m = style.scheduledCallList;
    const QRect& r = option.rect;
    const int width = r.width();
    const bool accept = hasAcceptButton(index);

    const int textTop = r.top() + m.top;
    // Centred in the height between the top and bottom margins. For a row 80 high, margin 8 and
    // avatar 48, the avatar starts (80 - 16 - 48) / 2 = 8 below the text top, 16 below the row's
    // top.
    const QRect avatar(r.left() + m.inset, textTop + (r.height() - 2 * m.top - m.avatarSize) / 2,
                       m.avatarSize, m.avatarSize);
    const int textLeft = avatar.right() + m.inset;
    // The third line begins with the call icon at the text column, so its text starts a scaled 20
    // further right.
    const int timeX = textLeft + scaled(20, style.scale);
    const int acceptSpace = accept ? m.buttonWidth + m.spacing : 0;
    // Widths from the row's left edge.
    const int textOffset = textLeft - r.left();

    const Font& regular = style.fontRegular14;
    const Font& semibold = style.fontSemibold14;
    const QString timeText = rows::elided(
        regular,
        formatDateTime(QDateTime::fromSecsSinceEpoch(time), QStringLiteral("hh:mm dddd, MMMM d")),
        width - (timeX - r.left()) - m.inset);
    const QString second = rows::elided(regular, secondLine, width - textOffset - m.inset);

    rows::fillHover(p, option);

    // Only the name gives up room to the buttons; the two lines below run to the right inset. The
    // "more" button's width is kept free even on rows without one. With width 400, text offset 70,
    // inset 10, spacing 6 and a "more" width of 24 the name gets 290, or 214 when 76 more go to
    // the accept button.
    const int nameWidth = width - textOffset - m.inset - m.spacing - m.moreWidth - acceptSpace;
    QString name;
    if (peer) {
        name = rows::elided(semibold, peer->name(), nameWidth);
        paintPeerAvatar(p, peer, avatar, style.fontBold16, 0, AvatarShape::Ellipse);
    } else {
        // A row without a peer still gets its text lines and buttons, but no avatar.
        name = rows::elided(semibold, tr("Unknown"), nameWidth);
    }

    int badgeWidth = 0;
    const RVPixmap* badge = peer && peer->isChat() ? style.pixmap(icons::kBadgeGroup) : nullptr;
    if (badge && !badge->isNull()) {
        rows::drawIcon(p, badge, textLeft,
                       textTop + (semibold->height - badge->height()) / 2 + style.px1);
        badgeWidth = badge->width() + style.px6;
    }

    rows::setPen(p, style.black);
    rows::setFont(p, semibold);
    p.drawText(QPoint(textLeft + badgeWidth, textTop + semibold->ascent), name);

    // Each line's top is the one above plus its font height and the spacing. The ascent is added
    // on drawing, because the text is placed by its baseline.
    const int line2Top = textTop + semibold->height + m.spacing;
    rows::setPen(p, style.mediaInfoText);
    rows::setFont(p, regular);
    p.drawText(QPoint(textLeft, line2Top + regular->ascent), second);

    const int line3Top = line2Top + regular->height + m.spacing;
    p.drawText(QPoint(timeX, line3Top + regular->ascent), timeText);
    if (const RVPixmap* icon = style.pixmap(iconId); icon && !icon->isNull())
        rows::drawIcon(p, icon, textLeft, line3Top + (regular->height - icon->height()) / 2);

    p.setRenderHint(QPainter::Antialiasing, true);
    if (accept) {
        const QRect button = placed(acceptRect_, r);
        // Without a pen the rounded shape is a plain fill with no outline. The pen has to be set
        // again before the label, or the text would not show.
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(style.accent));
        p.drawRoundedRect(button, m.buttonRadius, m.buttonRadius, Qt::AbsoluteSize);
        rows::setPen(p, style.white);
        rows::setFont(p, regular);
        p.drawText(button, Qt::AlignCenter, buttonText);
    }
    if (isScheduledRow(index)) {
        const RVPixmap* dots = style.pixmap(icons::kSvgThreeDots);
        if (dots && !dots->isNull()) {
            const QRect button = placed(moreButtonRect(index), r);
            // The +1 makes up for the inclusive right and bottom edges. In a button from 0 to 23,
            // dots 16 wide start at 11 - 8 + 1 = 4 and leave 4 pixels on both sides.
            rows::drawIcon(p, dots, (button.left() + button.right()) / 2 - dots->width() / 2 + 1,
                           (button.top() + button.bottom()) / 2 - dots->height() / 2 + 1);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    rows::setPen(p, style.black);
}

bool ScheduledCallDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (!event)
        return false;
    const QRect& row = option.rect;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QPoint at = eventPoint(static_cast<QMouseEvent*>(event));
            // A closed call cannot start an accept press, even where the button's area is hit. The
            // row's roles are checked as well as the position, since the rectangle exists for rows
            // that have no button.
            if (!flag(index, Scheduled::ClosedRole) && placed(acceptRect_, row).contains(at) &&
                hasAcceptButton(index)) {
                pressedOnAccept_ = true;
                pressedOnMore_ = false;
                pressedIndex_ = index;
                return true;
            }
            if (isScheduledRow(index) && placed(moreButtonRect(index), row).contains(at)) {
                pressedOnAccept_ = false;
                pressedOnMore_ = true;
                pressedIndex_ = index;
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            const QPoint at = eventPoint(static_cast<QMouseEvent*>(event));
            // The press is copied and cleared before a signal goes out, so a slot that causes
            // further events finds no press pending. It also ends the press wherever the button is
            // let go.
            const QModelIndex pressed = pressedIndex_;
            const bool onAccept = pressedOnAccept_;
            const bool onMore = pressedOnMore_;
            pressedOnAccept_ = false;
            pressedOnMore_ = false;
            pressedIndex_ = QModelIndex();
            // The row and its state are tested again, because the request may have changed since
            // the press.
            if (onAccept && index == pressed && placed(acceptRect_, row).contains(at) &&
                hasAcceptButton(index)) {
                emit accepted(pressed);
                return true;
            }
            if (onMore && index == pressed && placed(moreButtonRect(index), row).contains(at)) {
                emit more(pressed);
                return true;
            }
            return false;
        }
        case QEvent::MouseMove: {
            const QPoint at = eventPoint(static_cast<QMouseEvent*>(event));
            // Leaving the button cancels the press for good; moving back does not restore it. The
            // test uses the row this event is for, so a move straight onto the same button of
            // another row is caught only by the index comparison on release.
            if (pressedOnAccept_ && !placed(acceptRect_, row).contains(at)) {
                pressedOnAccept_ = false;
                pressedIndex_ = QModelIndex();
            } else if (pressedOnMore_ && !placed(moreButtonRect(index), row).contains(at)) {
                pressedOnMore_ = false;
                pressedIndex_ = QModelIndex();
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace crv::gui
