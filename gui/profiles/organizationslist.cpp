/*
 * Fills a searchable list with communities and marks one of them by id on the program's request.
 * The public organisations are requested once the search field first gets the focus.
 */
#include "gui/profiles/organizationslist.h"

#include "base/account/accountmanager.h"
#include "gui/lists/organizationdelegates.h"
#include "gui/theme/style.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace crv::gui {

OrganizationsList::OrganizationsList(QAbstractItemModel* model, search::ISearchable* searcher,
                                     QWidget* parent)
    : SearchableList(searcher, gui::style.organizationList.rowHeight, parent),
      delegate_(new OrganizationDelegate(nullptr))
{
    setModel(model);
    listView()->setItemDelegate(delegate_);
    setSearchVisible(false);
    setEmptyText(tr("No communities found"));
    connect(searchField(), &SearchField::firstFocus, this, [] {
        if (base::AccountManager* accounts = base::AccountManager::instance())
            accounts->getPublicOrganizations(0);
    });
    // This stops selection by the user only; setCurrentOrganization() still selects through the
    // selection model.
    listView()->setSelectionMode(QAbstractItemView::NoSelection);
}

OrganizationsList::~OrganizationsList()
{
    // The delegate has no parent and is deleted here, so the view, which is still alive, must drop
    // it first.
    listView()->setItemDelegate(nullptr);
    delete delegate_;
}

void OrganizationsList::onItemClicked(QModelIndex) {}

// The id is stored before the rows are searched, so currentOrganization() returns it even if no
// row matches. Rows are compared by the number under Qt::UserRole, and the first match is selected
// and scrolled into view.
void OrganizationsList::setCurrentOrganization(int id)
{
    currentOrganization_ = id;
    QItemSelectionModel* selection = listView()->selectionModel();
    if (!selection)
        return;
    if (id == 0) {
        selection->clear();
        return;
    }
    const QAbstractItemModel* model = listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole).toInt() == id) {
            selection->select(index, QItemSelectionModel::Select);
            listView()->scrollTo(index);
            return;
        }
    }
}

}  // namespace crv::gui
