/*
 * Two kinds of picker live here. The community dialog shows an account's organisations through a
 * search model and a proxy, and a click branches on the registration state of the chosen record.
 * The category dialog shows a fixed set of categories from a model it holds as a member, and
 * reports the chosen id by signal before it closes; the subcategory dialog changes only its title.
 * In both, the list must stop using its model before that model is destroyed.
 */
#include "gui/accountdialogs/organizationsdialog.h"

#include "app/core/uifacade.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/values/peerid.h"
#include "gui/accountdialogs/registerinorganizationdialog.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/lists/modelorganizations.h"
#include "gui/profiles/organizationslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/searchablelist.h"

namespace crv::gui {

namespace {

void showModal(Dialog* dialog)
{
    UiFacade::instance()->showDialog(dialog, true, false);
}

}  // namespace

OrganizationsDialog::OrganizationsDialog(base::PersistentAccount* account)
    : ContextDialog(tr("Select a Community"), QString(), QString(), gui::style.dialog)
{
    // The order of creation follows the data: the account feeds the model, the proxy wraps the
    // model, and the list takes both.
    model_ = new ModelOrganizationsSearch(account, this);
    proxy_ = new ModelProxyOganizations(model_, true, this);
    list_ = new OrganizationsList(proxy_, model_, this);
    list_->setSearchVisible(true);
    setFocusProxy(list_);
    connect(list_, SIGNAL(itemClicked(QModelIndex)), this,
            SLOT(onOrganizationClicked(QModelIndex)));
}

// The list goes before the models it shows.
OrganizationsDialog::~OrganizationsDialog()
{
    delete list_;
}

void OrganizationsDialog::prepare()
{
    if (base::Context* current = context())
        list_->setCurrentOrganization(current->organizationId());
}

int OrganizationsDialog::contentHeight()
{
    return scaled(400, gui::style.scale);
}

void OrganizationsDialog::layoutContent()
{
    list_->setGeometry(0, 0, width(), contentHeight());
}

void OrganizationsDialog::onOrganizationClicked(QModelIndex index)
{
    // The model has to store exactly an RVOrganization pointer under this role, since the cast
    // from void* cannot check it. A row without a record is ignored.
    const auto* organization = static_cast<const base::RVOrganization*>(
        index.data(ModelOrganizations::OrganizationRole).value<void*>());
    if (!organization)
        return;
    const int id = organization->id();
    const QString name = organization->name();
    // The three handled states close the dialog. The refusal leaves it open, so the user can pick
    // another community.
    switch (organization->registrationState()) {
        case base::RVOrganization::Registered:
            if (base::RVAppManager* manager = base::RVAppManager::instance())
                manager->activateContext(id, PeerId(), false);
            close();
            break;
        case base::RVOrganization::RegistrationOpen:
            showModal(new RegisterInOrganizationDialog(id, name));
            close();
            break;
        // An invitation takes two steps: registration opens only from the callback of the
        // invitation dialog, by which time this dialog has been told to close.
        case base::RVOrganization::Invited:
            // The callback keeps copies: the record may be gone by then.
            showModal(new InvitationDialog(
                id, name, [id, name] { showModal(new RegisterInOrganizationDialog(id, name)); }));
            close();
            break;
        default:
            UiFacade::instance()->showInfo(tr("You are not invited to community."), QString());
            break;
    }
}

OrgCategoriesDialog::OrgCategoriesDialog(
    const QList<QSharedPointer<base::BaseOrgCategory>>& categories)
    : Dialog(tr("Select Category"), QString(), QString(), gui::style.smallDialog),
      model_(categories, nullptr)
{
    list_ = new SearchableList(nullptr, scaled(40, gui::style.scale), this);
    list_->setSearchVisible(false);
    list_->setItemDelegate(new OrgCategoryDelegate(nullptr));
    // The model is a member and not a child object, so the list only borrows it.
    list_->setModel(&model_);
    connect(list_, &SearchableList::itemClicked, this, [this](QModelIndex index) {
        // The id is read as an int and then widened, so it has to fit 32 bits. The signal goes out
        // before close(), while the dialog is still open for its receivers.
        emit selected(qint64(index.data(ModelOrganizationCategories::IdRole).toInt()));
        close();
    });
}

// The list lets go of the model before the model goes.
OrgCategoriesDialog::~OrgCategoriesDialog()
{
    // Members are destroyed before the base class deletes the child widgets, so without this the
    // view would outlive the model it points to.
    list_->listView()->setModel(nullptr);
}

int OrgCategoriesDialog::contentHeight()
{
    return list_->preferredHeight();
}

void OrgCategoriesDialog::layoutContent()
{
    list_->setGeometry(0, 0, width(), contentHeight());
}

OrgSubcategoriesDialog::OrgSubcategoriesDialog(
    const QList<QSharedPointer<base::BaseOrgCategory>>& subcategories)
    : OrgCategoriesDialog(subcategories)
{
    // The base constructor has already set the category title; this replaces it and leaves the
    // list and the signal as they are.
    setTitle(tr("Select Subcategory"));
}

OrgSubcategoriesDialog::~OrgSubcategoriesDialog() = default;

}  // namespace crv::gui
