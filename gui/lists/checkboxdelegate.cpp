/*
 * Paints a row of a multiple-choice list as hover background, check mark and elided text, all
 * placed from the row's rectangle and the global style.
 */
#include "gui/lists/checkboxdelegate.h"

#include "gui/lists/rowpainting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyle>

namespace crv::gui {

CheckboxDelegate::CheckboxDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize CheckboxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width of -1 states no preference; only the height is fixed.
    return QSize(-1, style.px30);
}

void CheckboxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (!painter)
        return;
    QPainter& p = *painter;
    const QRect& r = option.rect;
    const int x = r.left() + style.px10;
    const QRect content(QPoint(x, r.top() + style.px5),
                        QPoint(r.right() - style.px10, r.bottom() - style.px5));
    const RVPixmap* check = style.pixmap(icons::kListCheck);
    // The width is reserved on unselected rows too, which is what keeps the texts aligned. Without
    // a pixmap it is 0.
    const int checkWidth = check ? check->width() : 0;
    p.save();
    rows::fillHover(p, option);
    // bottom() is the last row inside, so both heights are taken less one: a row of 30 with a
    // check of 12 gives (29 - 11) / 2 = 9.
    if (check && (option.state & QStyle::State_Selected))
        rows::drawIcon(p, check, x, r.top() + (r.bottom() - r.top() - (check->height() - 1)) / 2);
    const QRect text(QPoint(x + checkWidth + style.px10, content.top()), content.bottomRight());
    const Font& font = style.fontRegular14C;
    rows::setPen(p, style.text);
    rows::setFont(p, font);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               rows::elided(font, index.data(Qt::DisplayRole).toString(), text.width()));
    p.restore();
}

}  // namespace crv::gui
