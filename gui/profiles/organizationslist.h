#pragma once

#include "gui/widgets/searchablelist.h"

#include <QModelIndex>

class QAbstractItemModel;

namespace crv::search {
class ISearchable;
}

namespace crv::gui {

class OrganizationDelegate;

// A searchable list of communities with one of them marked as current by
// the program; the user cannot select rows. The owner reacts to
// itemClicked().
class OrganizationsList : public SearchableList {
    Q_OBJECT

public:
    // The searcher is not owned and may be null. The search field starts
    // hidden.
    OrganizationsList(QAbstractItemModel* model, search::ISearchable* searcher, QWidget* parent);
    ~OrganizationsList() override;

    // 0 clears the mark; an id no row has leaves the previous one.
    void setCurrentOrganization(int id);
    int currentOrganization() const { return currentOrganization_; }

public slots:
    void onItemClicked(QModelIndex index) override;

private:
    OrganizationDelegate* delegate_;
    int currentOrganization_ = 0;
};

}  // namespace crv::gui
