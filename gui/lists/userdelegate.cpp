/*
 * Paints and measures user rows. paint() turns the row rectangle into one UserRowGeometry and then
 * draws back to front: background, check mark, avatar, online dot, name with badge, action and
 * status line. Row data comes from the model through the role numbers below, while fonts, colours
 * and distances come from the global style. The helpers outside the class take plain geometry, so
 * a person row can be drawn without the delegate.
 */
#include "gui/lists/userdelegate.h"

#include "base/model/rvuser.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv::gui {

namespace {

constexpr int kCheckedRole = 262;
constexpr int kSeparatorRole = 278;
constexpr int kHasActionRole = 286;
constexpr int kUserRole = 259;
// Must equal ModelConversationMembers::AdminRole, which answers it; an invalid answer reads as
// false, so no badge.
constexpr int kAdminRole = 1256;

}  // namespace

const RVPixmap* loadedPixmap(unsigned slot)
{
    const RVPixmap* pixmap = style.pixmap(slot);
    return pixmap && !pixmap->isNull() ? pixmap : nullptr;
}

void paintUserName(QPainter& p, const UserRowGeometry& row, const QString& name,
                   const RVPixmap* badge)
{
    const Font& font = style.fontSemibold13;
    // The badge's room is taken from the name before eliding. With inclusive edges 60 and 259 the
    // line is 200 wide; a 16 wide badge, px6 of 6 and px9 of 9 leave 200 - 22 - 9 = 169 for the
    // text.
    const int reserve = badge ? badge->width() + style.px6 : 0;
    const QString shown =
        rows::elided(font, name, row.textRight - row.textStart + 1 - reserve - style.px9);
    const int top = row.lineTop + style.px3;
    rows::setPen(p, style.black);
    rows::setFont(p, font);
    p.drawText(QPoint(row.textStart, top + style.fontRegular13->ascent), shown);
    if (badge)
        rows::drawIcon(p, badge, row.textStart + font->metrics.horizontalAdvance(shown) + style.px5,
                       top + (font->height - badge->height()) / 2);
}

UserRowGeometry::UserRowGeometry(const QRect& row)
{
    const UserListMetrics& m = style.userList;
    avatar = QRect(row.left() + m.paddingX + style.px4, row.top() + m.paddingY + style.px3,
                   m.avatarSize, m.avatarSize);
    const int d = m.statusPadding;
    // QRect edges are inclusive: with avatar.right() at 49 and d of 10 the dot covers 39 to 48.
    dot = QRect(avatar.right() - d, avatar.bottom() - d, d, d);
    textStart = row.left() + 2 * m.paddingX + m.avatarSize + style.px10;
    textRight = row.right() - 2 * m.paddingX;
    lineTop = row.top() + m.paddingY;
    background = QRect(row.topLeft(), QPoint(row.right(), row.bottom() - style.px1));
}

void paintOnlineDot(QPainter& p, const base::RVUser* user, const QRect& dot)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    if (user->isOnline()) {
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(style.online));
        p.drawEllipse(dot);
    }
    // Antialiasing is left off, not restored, so a caller that wants it must set it again.
    p.setRenderHint(QPainter::Antialiasing, false);
}

QRect userRowActionRect(const QRect& row, const QRect& textRect)
{
    QRect out(QPoint(0, 0), textRect.size());
    out.moveBottomRight(
        QPoint(row.right() - style.px8, row.bottom() - style.fontRegular13->descent));
    return out;
}

UserDelegate::UserDelegate(bool checkable, bool showAdminBadge, QObject* parent)
    : AbstractActionDelegate(parent, true), checkable_(checkable), showAdminBadge_(showAdminBadge)
{
}

QSize UserDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = style.userList.rowHeight;
    // Separator rows are shorter, cut to whole pixels: a height of 52 gives int(31.2) = 31. The -1
    // leaves the width unset.
    if (index.data(kSeparatorRole).toBool())
        return QSize(-1, int(height * 0.6));
    return QSize(-1, height);
}

bool UserDelegate::hasAction(const QModelIndex& index) const
{
    return index.data(kHasActionRole).toBool();
}

QRect UserDelegate::actionRect(const QStyleOptionViewItem& option) const
{
    return userRowActionRect(option.rect, actionTextRect());
}

void UserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect& row = option.rect;
    if (index.data(kSeparatorRole).toBool()) {
        paintSectionHeader(p, row, tr("Global search result"));
        return;
    }
    auto* user = static_cast<base::RVUser*>(index.data(kUserRole).value<void*>());
    if (!user)
        return;
    const UserRowGeometry g(row);
    const base::PeerStatus status = user->statusText();

    const RVPixmap* badge = nullptr;
    // One badge at most: the administrator's wins, and if its pixmap is not loaded the public
    // contact's is not tried.
    if (showAdminBadge_ && index.data(kAdminRole).toBool())
        badge = loadedPixmap(icons::kBadgeAdmin);
    else if (user->contactLinkFlag2())
        badge = loadedPixmap(icons::kBadgePublicContact);

    const bool checked = index.data(kCheckedRole).toBool();
    // The set flips the model's checked state, so this is an exclusive or: a row counts as marked
    // when it is checked and not in the set, or unchecked and in it. A checked row that was
    // toggled gets no mark.
    const bool changed = checkable_ && toggledIds_ && checked != toggledIds_->contains(user->id());
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (changed) {
        const Color fill = hovered ? style.accentLight.darker(105) : style.accentLight;
        p.fillRect(g.background, static_cast<const QBrush&>(fill));
    } else if (hovered) {
        p.fillRect(g.background, static_cast<const QBrush&>(style.userListHighlight));
    }

    if (changed) {
        if (const RVPixmap* check = loadedPixmap(icons::kListCheck)) {
            // v is the vertical margin and is used again on the right: a 52 high row and a 20 high
            // icon give (51 - 20 + 1) / 2 = 16.
            const int v = (row.bottom() - row.top() - check->height() + 1) / 2;
            const qreal opacity = p.opacity();
            if (checked)
                p.setOpacity(0.65);
            rows::drawIcon(p, check, g.textRight + style.px16 - check->width() - v + 1,
                           row.top() + v);
            // Restored, or the avatar and the texts below would be drawn faded too.
            p.setOpacity(opacity);
        }
    }

    paintPeerAvatar(p, user, g.avatar, style.fontBold16, 0, 0);
    paintOnlineDot(p, user, g.dot);

    paintUserName(p, g, user->name(), badge);

    // Drawn before the status, because only its result tells whether the status must be shortened
    // to keep clear of it.
    const bool actionDrawn = paintAction(painter, option, index);

    if (!status.isEmpty()) {
        const Font& font = style.fontRegular13;
        QString text = status.text();
        if (actionDrawn)
            text = rows::elided(font, text,
                                g.textRight - g.textStart - actionRect(option).width() - style.px4);
        rows::setPen(p, status.color());
        rows::setFont(p, font);
        p.drawText(QPoint(g.textStart,
                          row.bottom() - (style.userList.paddingY + font->descent + style.px5)),
                   text);
    }
}

}  // namespace crv::gui
