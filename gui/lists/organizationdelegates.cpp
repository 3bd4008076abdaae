/*
 * Paints organisations as list rows or as square grid tiles, reading everything from the index by
 * role number and all measures from the shared style. Both delegates fetch the organisation as an
 * untyped pointer, paint nothing without one, and share the name colours and the unread badge.
 * Painting runs from back to front: background, then name and avatar, with the badge last so that
 * it lies on top.
 */
#include "gui/lists/organizationdelegates.h"

#include "app/core/textutils.h"
#include "base/model/organization.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv::gui {

namespace {

// These numbers must match the roles of the model behind the index, since data() is asked by
// number alone. A mismatch would not fail to compile.
constexpr int kOrganizationRole = 257;
constexpr int kUnreadCountRole = 258;
constexpr int kSeparatorRole = 262;
constexpr int kCounterLimit = 100;
// Any anchor without a name centres the badge on its point.
constexpr int kAnchorCentre = 3;

const base::RVOrganization* organizationOf(const QModelIndex& index)
{
    // A missing value converts to a null pointer, which both paint() methods check. A wrong type
    // behind the pointer would go unnoticed, as the cast cannot test it.
    return static_cast<const base::RVOrganization*>(index.data(kOrganizationRole).value<void*>());
}

// Black when registered, green when invited, the accent while registration
// is open, grey otherwise.
const Color& nameColor(const base::RVOrganization* organization)
{
    switch (organization->registrationState()) {
        case base::RVOrganization::Registered:
            return style.black;
        case base::RVOrganization::Invited:
            return style.green183;
        case base::RVOrganization::RegistrationOpen:
            return style.accent;
        default:
            return style.hintText;
    }
}

// The unread badge of the organisation's context; nothing for none.
void paintUnreadBadge(QPainter& p, const QModelIndex& index, const QPoint& point, int anchor,
                      const Color& border)
{
    // A model without this role gives an invalid variant, which converts to 0 and so draws no
    // badge.
    const int count = index.data(kUnreadCountRole).toInt();
    if (count <= 0)
        return;
    const float scale = style.scale;
    const int size = int(16 * scale);
    // Smooth edges are wanted for the round badge only. The hint is off after this call, whatever
    // it was before.
    p.setRenderHint(QPainter::Antialiasing, true);
    paintCounterBadge(p, point, int(8 * scale), size, size, style.fontRegular10,
                      base::counterText(count, kCounterLimit), anchor, style.unreadCounter,
                      style.white, border);
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

OrganizationDelegate::OrganizationDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize OrganizationDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = style.organizationList.rowHeight;
    // The header takes three quarters of a row. Multiplying first keeps the integer division from
    // losing the fraction: a height of 50 gives 37, while 3 / 4 alone would be 0.
    if (index.data(kSeparatorRole).toBool())
        return QSize(-1, height * 3 / 4);
    return QSize(-1, height);
}

void OrganizationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect& rect = option.rect;
    // Tested before the organisation is fetched, because a row without one is otherwise left
    // blank.
    if (index.data(kSeparatorRole).toBool()) {
        paintSectionHeader(p, rect, tr("Global search result"));
        return;
    }
    const base::RVOrganization* organization = organizationOf(index);
    if (!organization)
        return;
    const OrganizationListMetrics& metrics = style.organizationList;
    const int m = metrics.paddingX;
    const int n = metrics.paddingY;
    const int a = metrics.avatarSize;
    const QRect avatar(rect.left() + m, rect.top() + n, a, a);
    // The fill stops one scaled pixel above the row's bottom, which leaves a thin gap between
    // neighbouring coloured rows.
    const QRect background = rect.adjusted(0, 0, 0, -style.px1);

    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The combined state comes first, or the plain selected branch would take it and hovering over
    // a selected row would show nothing.
    if (selected && hovered)
        p.fillRect(background, static_cast<const QBrush&>(style.listActive.darker(105)));
    else if (selected)
        p.fillRect(background, static_cast<const QBrush&>(style.listActive));
    else if (hovered)
        p.fillRect(background, static_cast<const QBrush&>(style.listHighlight));

    const Font& font = style.fontRegular14;
    // Three paddings are taken off: left of the avatar, between avatar and name, and at the right
    // edge. A width of 300 with padding 10 and avatar 40 leaves 230 for the name. The badge's
    // width is not part of the sum.
    const QString name = rows::elided(font, organization->name(), rect.width() - 3 * m - a);
    paintOrganizationAvatar(p, organization, avatar, style.fontBold16);
    rows::setPen(p, nameColor(organization));
    rows::setFont(p, font);
    // Drawing at a point places the baseline, so the ascent is added to the top of the centred
    // line. Height 60, padding 10, font height 20 and ascent 15 give 10 + 15 + 10 = 35 below the
    // row's top.
    p.drawText(QPoint(rect.left() + m + a + m,
                      rect.top() + n + font->ascent + (rect.height() - 2 * n - font->height) / 2),
               name);

    // The gap to the right equals the gap above and below the badge: at scale 1, a row 48 high
    // puts it (48 - 16) / 2 = 16 pixels from the edge.
    const int badgeRight = rect.right() - (rect.height() - int(16 * style.scale)) / 2;
    paintUnreadBadge(p, index, QPoint(badgeRight, (rect.top() + rect.bottom()) / 2),
                     AnchorRightCenter, Color());
}

OrganizationGridDelegate::OrganizationGridDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
}

QSize OrganizationGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const int size = style.organizationList.gridCellSize;
    return QSize(size, size);
}

void OrganizationGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QPainter& p = *painter;
    const base::RVOrganization* organization = organizationOf(index);
    if (!organization)
        return;
    const QRect& rect = option.rect;
    const int h = style.organizationList.gridSpacingX;
    const int v = style.organizationList.gridSpacingY;
    // The avatar takes three quarters of the height between the paddings and the name gets the
    // rest: a tile 120 high with padding 10 gives 75.
    const int s = int(0.75 * (rect.height() - 2 * v));
    // QRect::right() is the last pixel inside, one less than left plus width, so 1 is added back.
    // A tile 120 wide at 0 with spacing 10 and avatar 75 has 25 pixels free, and the avatar starts
    // at 10 + 12 = 22.
    const int avatarLeft = rect.left() + h + ((rect.right() - h) - (rect.left() + h + s) + 1) / 2;
    const QRect avatar(avatarLeft, rect.top() + v, s, s);
    const QRect text(QPoint(rect.left() + h, rect.top() + v + s),
                     QPoint(rect.right() - h, rect.bottom() - v));

    // The badge's border takes the tile's colour, white on a plain tile.
    const bool selected = option.state & QStyle::State_Selected;
    // The keyboard's current tile shows as a hovered one.
    const bool hovered = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    // Selection wins over hovering here; unlike in the list, a tile with both looks merely
    // selected.
    const Color& tile = selected ? style.listActive : (hovered ? style.listHighlight : style.white);
    if (selected || hovered) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(tile));
        const int inset = style.px2;
        p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), style.px5, style.px5,
                          Qt::AbsoluteSize);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    const Font& font = style.fontRegular14;
    rows::setPen(p, nameColor(organization));
    rows::setFont(p, font);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignBottom,
               rows::elided(font, organization->name(), text.width()));
    paintOrganizationAvatar(p, organization, avatar, style.fontSemibold35);
    // The point is the middle of the avatar's bottom edge, so half of the badge hangs over the
    // name area.
    paintUnreadBadge(p, index, QPoint(avatar.left() + s / 2, avatar.top() + s), kAnchorCentre,
                     tile);
}

}  // namespace crv::gui
