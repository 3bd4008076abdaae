#pragma once

#include "gui/widgets/listview.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/searchfield.h"

#include <QModelIndex>

class QAbstractItemDelegate;
class QAbstractItemModel;

namespace crv::search {
class ISearchable;
}

namespace crv::gui {

// A list with a search field above it. Every query goes to the searcher
// and, when the model is a sort-filter proxy, to its fixed-string filter.
class SearchableList : public RVWidget {
    Q_OBJECT

public:
    // The searcher is not owned and may be null.
    SearchableList(search::ISearchable* searcher, int rowHeight, QWidget* parent = nullptr);
    ~SearchableList() override;

    ListView* listView() { return &listView_; }
    SearchField* searchField() { return &searchField_; }
    // A hidden search field is also disabled.
    void setSearchVisible(bool visible);
    bool isSearchVisible() const { return !searchField_.isHidden(); }
    void setModel(QAbstractItemModel* model);
    // Reparented to the list view.
    void setItemDelegate(QAbstractItemDelegate* delegate);
    void setEmptyText(const QString& text);
    void updateList();
    void scrollToTop();
    int heightForRows(int rows) const;
    // Four rows for 0 to 4, else all rows.
    int preferredHeight() const;

signals:
    void itemClicked(QModelIndex index);

public slots:
    virtual void onItemClicked(QModelIndex index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onQueryChanged(const QString& query);
    int searchSpace() const;

    search::ISearchable* searcher_;
    int rowHeight_;
    SearchField searchField_;
    ListView listView_;
};

}  // namespace crv::gui
