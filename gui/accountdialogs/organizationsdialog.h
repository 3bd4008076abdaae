#pragma once

#include "gui/lists/orgcategories.h"
#include "gui/widgets/dialog.h"

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>

namespace crv {
class ModelOrganizationsSearch;
class ModelProxyOganizations;
namespace base {
class BaseOrgCategory;
class PersistentAccount;
}  // namespace base
}  // namespace crv

namespace crv::gui {

class OrganizationsList;
class SearchableList;

// The communities of the signed-in account. A click switches to a
// registered one, opens the registration of an open one, the invitation of
// one the user is invited to, and refuses the rest.
class OrganizationsDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit OrganizationsDialog(base::PersistentAccount* account);
    ~OrganizationsDialog() override;

    // Marks the current context's community.
    void prepare() override;
    int contentHeight() override;
    void layoutContent() override;

    OrganizationsList* list() const { return list_; }
    ModelProxyOganizations* proxy() const { return proxy_; }

public slots:
    void onOrganizationClicked(QModelIndex index);

private:
    ModelOrganizationsSearch* model_;
    ModelProxyOganizations* proxy_;
    OrganizationsList* list_;
};

// Picks one of the given community categories; a click reports its id and
// closes.
class OrgCategoriesDialog : public Dialog {
    Q_OBJECT

public:
    explicit OrgCategoriesDialog(const QList<QSharedPointer<base::BaseOrgCategory>>& categories);
    ~OrgCategoriesDialog() override;

    int contentHeight() override;
    void layoutContent() override;

    SearchableList* list() const { return list_; }

signals:
    void selected(qint64 id);

private:
    ModelOrganizationCategories model_;
    SearchableList* list_;
};

// The same picker over the subcategories of one category.
class OrgSubcategoriesDialog : public OrgCategoriesDialog {
    Q_OBJECT

public:
    explicit OrgSubcategoriesDialog(
        const QList<QSharedPointer<base::BaseOrgCategory>>& subcategories);
    ~OrgSubcategoriesDialog() override;
};

}  // namespace crv::gui
