#include "gui/widgets/searchablelist.h"

#include "base/context/searchers.h"
#include "gui/lists/composedtext.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

#include <QAbstractItemDelegate>
#include <QSortFilterProxyModel>

namespace crv::gui {

SearchableList::SearchableList(search::ISearchable* searcher, int rowHeight, QWidget* parent)
    : RVWidget(parent),
      searcher_(searcher),
      rowHeight_(rowHeight),
      searchField_(this, gui::style.pixmap(icons::kSearch), Color(Qt::black),
                   gui::style.placeholderText, gui::style.inputBorder),
      listView_(this, ListView::HandCursor | ListView::HideScrollBarOnLeave |
                          ListView::BottomLineWhenMore)
{
    listView_.setSelectionMode(QAbstractItemView::NoSelection);
    // Row delegates follow the pointer.
    listView_.setMouseTracking(true);
    listView_.viewport()->setMouseTracking(true);
    listView_.adjustSize();
    // Focus given to the list lands where typing filters it.
    setFocusProxy(&searchField_);
    if (searcher_)
        searcher_->search(QString());
    connect(&listView_, &QAbstractItemView::clicked, this, &SearchableList::onItemClicked);
    connect(&listView_, &QAbstractItemView::clicked, this, &SearchableList::itemClicked);
    connect(&searchField_, &SearchField::queryChanged, this, &SearchableList::onQueryChanged);
}

SearchableList::~SearchableList() = default;

void SearchableList::onQueryChanged(const QString& query)
{
    if (searcher_)
        searcher_->search(query);
}

void SearchableList::onItemClicked(QModelIndex) {}

void SearchableList::setSearchVisible(bool visible)
{
    searchField_.setEnabled(visible);
    searchField_.setVisible(visible);
    setFocusProxy(visible ? &searchField_ : nullptr);
}

void SearchableList::setModel(QAbstractItemModel* model)
{
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model))
        connect(&searchField_, &SearchField::queryChanged, proxy,
                [proxy](const QString& query) { setComposedFilter(*proxy, query); });
    listView_.setModel(model);
}

void SearchableList::setItemDelegate(QAbstractItemDelegate* delegate)
{
    if (delegate)
        delegate->setParent(&listView_);
    listView_.setItemDelegate(delegate);
}

void SearchableList::setEmptyText(const QString& text)
{
    listView_.setEmptyText(text);
}

void SearchableList::updateList()
{
    listView_.viewport()->update();
}

void SearchableList::scrollToTop()
{
    listView_.scrollToTop();
}

int SearchableList::searchSpace() const
{
    return isSearchVisible() ? gui::style.px8 + gui::style.searchableList.searchFieldHeight : 0;
}

int SearchableList::heightForRows(int rows) const
{
    return rows * rowHeight_ + searchSpace();
}

int SearchableList::preferredHeight() const
{
    const QAbstractItemModel* model = listView_.model();
    const int count = model ? model->rowCount() : 0;
    return heightForRows(count >= 5 ? count : 4);
}

void SearchableList::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    if (!isSearchVisible()) {
        listView_.setGeometry(0, 0, w, h);
        return;
    }
    const int field = gui::style.searchableList.searchFieldHeight;
    searchField_.setGeometry(0, 0, w, field);
    listView_.setGeometry(0, field - 1 + gui::style.px8, w, h - field - gui::style.px8);
}

}  // namespace crv::gui
