#pragma once

#include "gui/widgets/listview.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/searchfield.h"

#include <QSize>

class QAbstractItemModel;

namespace crv::search {
class ISearchable;
}

namespace crv::gui {

class OrganizationGridDelegate;

// A search field above a wrapping grid of organisation tiles. It has no size
// until the owner's first updateLayout(), which the owner calls on its own
// resize and on layoutChanged().
class OrganizationsGrid : public RVWidget {
    Q_OBJECT

public:
    // The searcher is not owned and may be null.
    OrganizationsGrid(QAbstractItemModel* model, search::ISearchable* searcher, QWidget* parent);
    ~OrganizationsGrid() override;

    ListView* listView() { return &view_; }
    SearchField* searchField() { return &searchField_; }
    // Fixed number of tile rows; 0 as many as needed.
    void setRows(int rows) { rows_ = rows; }
    void updateLayout(QSize available);

signals:
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onQueryChanged(const QString& query);

    OrganizationGridDelegate* delegate_;
    int rows_ = 0;
    search::ISearchable* searcher_;
    SearchField searchField_;
    ListView view_;
};

}  // namespace crv::gui
