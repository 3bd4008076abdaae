/*
 * Offers a fixed set of organisation categories as a list model, together with the delegate that
 * draws their names. The delegate asks the model for NameRole by its enum value, so it works only
 * with this model or a proxy that passes the role through.
 */
#include "gui/lists/orgcategories.h"

#include "base/model/organization.h"
#include "gui/lists/rowpainting.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

ModelOrganizationCategories::ModelOrganizationCategories(
    const QList<QSharedPointer<base::BaseOrgCategory>>& categories, QObject* parent)
    : RecordListModel(categories, parent)
{
}

QVariant ModelOrganizationCategories::data(const QModelIndex& index, int role) const
{
    const base::BaseOrgCategory* category = recordAt(index);
    if (!category)
        return QVariant();
    switch (role) {
        case IdRole:
            // The cast fixes the type stored in the variant, whatever integer type id() returns.
            return QVariant::fromValue(quint64(category->id()));
        case NameRole:
            return category->name();
        case PriorityRole:
            return category->priority();
        // Qt::DisplayRole ends here too, so a view with a standard delegate would show empty rows.
        default:
            return QVariant();
    }
}

namespace gui {

namespace {

constexpr int kRowHeightBase = 40;

}  // namespace

OrgCategoryDelegate::OrgCategoryDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize OrgCategoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, scaled(kRowHeightBase, style.scale));
}

void OrgCategoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect text = option.rect.adjusted(style.px6, style.px4, -style.px6, -style.px4);
    // Selection changes only the background and hovering only the text colour, so a row can show
    // both at once.
    if (option.state & QStyle::State_Selected)
        p.fillRect(option.rect, static_cast<const QBrush&>(style.listHighlight));
    const Font& font = style.fontRegular14;
    rows::setPen(p, option.state & QStyle::State_MouseOver ? style.accent : style.black);
    rows::setFont(p, font);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               rows::elided(font, index.data(ModelOrganizationCategories::NameRole).toString(),
                            text.width()));
}

}  // namespace gui
}  // namespace crv
