/*
 * Shows the business categories in a searchable list and reports the one clicked. The categories
 * pass from the context into a model, then through a proxy that sorts and filters them, and from
 * there to the list. Typing in the search field sets the proxy's filter directly; a click emits
 * categorySelected with the category's id and closes the dialog.
 */
#include "gui/profiles/businesscategoriesdialog.h"

#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchablelist.h"
#include "gui/widgets/searchfield.h"

#include <QPainter>

namespace crv::gui {

namespace {

QList<QSharedPointer<base::RVBusinessCategory>> categoriesOf(base::Context* context)
{
    // Without a context the list is empty, and the dialog shows its empty text.
    return context ? context->model()->businessCategories()->list()
                   : QList<QSharedPointer<base::RVBusinessCategory>>();
}

}  // namespace

BusinessCategoriesProxyModel::BusinessCategoriesProxyModel(QAbstractItemModel* source,
                                                           QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
    setSortRole(ModelBusinessCategories::NameRole);
    setFilterRole(ModelBusinessCategories::NameRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    sort(0, Qt::AscendingOrder);
}

void BusinessCategoriesProxyModel::search(const QString&) {}

// The base method of this name is not virtual, so this one hides it: a call through a
// QSortFilterProxyModel pointer would reach the base version and bypass the composed filter.
void BusinessCategoriesProxyModel::setFilterFixedString(const QString& text)
{
    setComposedFilter(*this, text);
}

bool BusinessCategoriesProxyModel::filterAcceptsRow(int sourceRow,
                                                    const QModelIndex& sourceParent) const
{
    return composedFilterAccepts(*this, sourceRow, sourceParent);
}

void BusinessCategoriesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const int inset = scaled(6, gui::style.scale);
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, QColor(232, 237, 242));
    const FontData* font = gui::style.fontRegular13.data();
    // The inset is taken off both sides: a row 300 wide with an inset of 6 leaves 288 for the name
    // before it is elided.
    const QString text =
        font->metrics.elidedText(index.data(ModelBusinessCategories::NameRole).toString(),
                                 Qt::ElideRight, row.width() - 2 * inset);
    painter->setFont(font->font);
    painter->setPen(Qt::black);
    // drawText with a point takes the baseline, hence the ascent: a row at 30 with a padding of 6
    // and an ascent of 12 draws at 48.
    painter->drawText(row.left() + inset, row.top() + scaled(6, gui::style.scale) + font->ascent,
                      text);
}

QSize BusinessCategoriesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, gui::style.px30);
}

BusinessCategoriesDialog::BusinessCategoriesDialog()
    : ContextDialog(tr("Business Specializations"), QString(), QString(), gui::style.dialog)
{
    model_ = new ModelBusinessCategories(categoriesOf(context()));
    // The model's constructor is given no parent, so this makes the dialog its owner.
    model_->setParent(this);
    proxy_ = new BusinessCategoriesProxyModel(model_, this);
    list_ = new SearchableList(proxy_, scaled(54, gui::style.scale), this);
    list_->setEmptyText(tr("No business categories found"));
    list_->setModel(proxy_);
    list_->setItemDelegate(new BusinessCategoriesDelegate(this));
    connect(list_->searchField(), &SearchField::queryChanged, proxy_,
            &BusinessCategoriesProxyModel::setFilterFixedString);
    connect(list_->listView(), &QAbstractItemView::clicked, this,
            &BusinessCategoriesDialog::onCategoryItemClicked);
}

BusinessCategoriesDialog::~BusinessCategoriesDialog() = default;

void BusinessCategoriesDialog::prepare() {}

bool BusinessCategoriesDialog::onAccept()
{
    return true;
}

void BusinessCategoriesDialog::layoutContent()
{
    list_->setGeometry(0, 0, width(), height());
}

void BusinessCategoriesDialog::onCategoryItemClicked(QModelIndex index)
{
    // A click counts only while the pointer is over the dialog and the index belongs to a model.
    if (!testAttribute(Qt::WA_UnderMouse) || !index.isValid() || !index.model())
        return;
    // The id is read through the proxy's index by role, so no mapping to the source model is
    // needed. It is copied before the signal, whose receivers may change the model.
    const auto id = index.data(ModelBusinessCategories::IdRole).toULongLong();
    emit categorySelected(id);
    close();
}

}  // namespace crv::gui
