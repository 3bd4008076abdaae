#include "gui/signin/startuporganizationpage.h"

#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/model/organization.h"
#include "base/values/peerid.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/lists/modelorganizations.h"
#include "gui/profiles/organizationsgrid.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/windows/uifacadeimpl.h"

#include <QPointer>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;

void activate(int organizationId)
{
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->activateContext(organizationId, PeerId(), false);
}

}  // namespace

StartupOrganizationPage::StartupOrganizationPage(StartupScreen* screen,
                                                 base::PersistentAccount* account)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton), kNoLimit), account_(account)
{
    setSubtitle(tr("Select a Community"));
    model_ = new ModelOrganizationsSearch(account_, this);
    proxy_ = new ModelProxyOganizations(model_, false, this);
    grid_ = new OrganizationsGrid(proxy_, model_, this);
    connect(grid_->listView(), &QAbstractItemView::clicked, this,
            &StartupOrganizationPage::onOrganizationClicked, Qt::QueuedConnection);
    connect(grid_, &OrganizationsGrid::layoutChanged, this, [this] {
        fitGrid(scaled(36, gui::style.scale));
        updateLayout();
    });
}

StartupOrganizationPage::~StartupOrganizationPage() = default;

StartupOrganizationPage* StartupOrganizationPage::create(StartupScreen* screen)
{
    base::AccountManager* accounts = base::AccountManager::instance();
    base::PersistentAccount* account = accounts ? accounts->account()->asPersistent() : nullptr;
    return account ? new StartupOrganizationPage(screen, account) : nullptr;
}

void StartupOrganizationPage::fitGrid(int sideMargin)
{
    grid_->updateLayout(QSize(width() - 2 * sideMargin, availableContentHeight()));
}

void StartupOrganizationPage::initialize()
{
    StartupPage::initialize();
    fitGrid(scaled(36, gui::style.scale));
    updateLayout();
    int registered = 0;
    int only = 0;
    if (account_) {
        for (const QSharedPointer<base::RVOrganization>& organization : account_->organizations()) {
            if (organization && organization->registrationState() == 3) {
                ++registered;
                only = organization->id();
            }
        }
    }
    if (registered == 1) {
        activate(only);
        return;
    }
    if (base::AccountManager* accounts = base::AccountManager::instance())
        accounts->getPublicOrganizations(0);
}

void StartupOrganizationPage::resizeEvent(QResizeEvent* event)
{
    StartupPage::resizeEvent(event);
    const int back = backButton() ? backButton()->width() : 0;
    fitGrid(back + 2 * gui::style.px5);
    updateLayout();
}

int StartupOrganizationPage::contentHeight()
{
    return grid_->height();
}

void StartupOrganizationPage::layoutContent()
{
    const QRect& content = contentRect();
    grid_->move(content.left() + (content.width() - grid_->width()) / 2, content.top());
}

void StartupOrganizationPage::onOrganizationClicked(QModelIndex index)
{
    auto* organization = static_cast<base::RVOrganization*>(
        index.data(ModelOrganizations::OrganizationRole).value<void*>());
    if (!organization)
        return;
    StartupScreen* owner = screen();
    const int state = organization->registrationState();
    if ((state == 1 || state == 2) && owner) {
        owner->setOrganizationId(organization->id());
        owner->setOrganizationName(organization->name());
        if (StartupPage* signup = owner->page(StartupScreen::OrganizationSignup))
            signup->setOrganization(organization);
    }
    switch (state) {
        case 1:
            if (owner)
                owner->moveToPage(StartupScreen::OrganizationSignup);
            break;
        case 2: {
            QPointer<StartupScreen> target(owner);
            auto* dialog = new InvitationDialog(organization->id(), organization->name(), [target] {
                if (target)
                    target->moveToPage(StartupScreen::OrganizationSignup);
            });
            UiFacade::instance()->showDialog(dialog, true, false);
            break;
        }
        case 3:
            activate(index.data(ModelOrganizations::IdRole).toInt());
            break;
        default:
            UiFacade::instance()->showInfo(
                QStringLiteral("Registration in this community not allowed."), QString());
            break;
    }
}

void StartupOrganizationPage::back()
{
    UiFacadeImpl::instance()->confirmLogout();
}

bool StartupOrganizationPage::done()
{
    return false;
}

void StartupOrganizationPage::finish() {}

}  // namespace crv::gui
