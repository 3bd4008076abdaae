/*
 * Paints a call device row in a fixed order: hover fill, then the check mark on a selected row,
 * then the name on top. The painter's state is saved first and restored last, so the pen and font
 * set here do not reach the next row.
 */
#include "gui/lists/phonedevicedelegate.h"

#include "gui/lists/modelphonedevices.h"
#include "gui/lists/rowpainting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyle>

namespace crv::gui {

PhoneDeviceDelegate::PhoneDeviceDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), font_(scaled(13, style.scale), 0, 0)
{
}

QSize PhoneDeviceDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Only the height is a real hint; -1 leaves the width unset.
    return QSize(-1, scaled(30, style.scale));
}

void PhoneDeviceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    if (!painter)
        return;
    QPainter& p = *painter;
    const QRect& r = option.rect;
    const RVPixmap* check = style.pixmap(icons::kListCheck);
    const int checkWidth = check ? check->width() : 0;
    p.save();
    rows::fillHover(p, option);
    if (check && (option.state & QStyle::State_Selected))
        rows::drawIcon(p, check, r.left() + style.px6,
                       r.top() + (r.height() - check->height()) / 2);
    // With 6 and 10 for px6 and px10 and a check 16 wide, the name starts 32 right of the row's
    // left edge.
    const QRect text(QPoint(r.left() + style.px6 + checkWidth + style.px10, r.top() + style.px4),
                     QPoint(r.right() - style.px6, r.bottom() - style.px4));
    rows::setPen(p, style.controlText);
    rows::setFont(p, font_);
    p.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        rows::elided(font_, index.data(ModelPhoneDevices::NameRole).toString(), text.width()));
    p.restore();
}

}  // namespace crv::gui
