#include "gui/signin/startuporganizationsignuppage.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/values/peerid.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/signin/signinfailure.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"

namespace crv::gui {
namespace {

const rpc::RequestOptions kRequestOptions{5000, 3};

void activate(int organizationId)
{
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->activateContext(organizationId, PeerId(), false);
}

}  // namespace

StartupOrganizationSignupPage::StartupOrganizationSignupPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(), scaled(300, gui::style.scale))
{
    setTitle(tr("Registration"), gui::style.fontSemibold24);
    firstName_ = new LineInput(this, tr("Name"), -1, gui::style.fontRegular17,
                               gui::style.fontRegular11, 0, LineInput::NoFilter);
    lastName_ = new LineInput(this, tr("Last Name"), -1, gui::style.fontRegular17,
                              gui::style.fontRegular11, 0, LineInput::NoFilter);
    connect(firstName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { setDoneActive(!text.isEmpty()); });
    setFocusProxy(firstName_);
}

StartupOrganizationSignupPage::~StartupOrganizationSignupPage() = default;

void StartupOrganizationSignupPage::initialize()
{
    StartupPage::initialize();
    setBusy(false);
    setDoneActive(false);
    firstName_->clear();
    lastName_->clear();
    if (StartupScreen* owner = screen())
        setSubtitle(
            QStringLiteral("\"%0\"").replace(QLatin1String("%0"), owner->organizationName()));
    updateLayout();
}

int StartupOrganizationSignupPage::contentHeight()
{
    return firstName_->sizeHint().height() + scaled(24, gui::style.scale) +
           lastName_->sizeHint().height();
}

void StartupOrganizationSignupPage::layoutContent()
{
    const QRect& content = contentRect();
    const int x = (width() - content.width()) / 2;
    firstName_->setGeometry(x, content.top(), content.width(), firstName_->sizeHint().height());
    lastName_->setGeometry(x, firstName_->geometry().bottom() + 1 + scaled(24, gui::style.scale),
                           content.width(), lastName_->sizeHint().height());
}

void StartupOrganizationSignupPage::back()
{
    if (StartupScreen* owner = screen())
        owner->back();
}

bool StartupOrganizationSignupPage::done()
{
    if (firstName_->text().isEmpty())
        return false;
    StartupScreen* owner = screen();
    if (!owner)
        return false;
    setBusy(true);
    send(QSharedPointer<tl::auth::TLPRegisterUser>::create(tl::core::TLint(owner->organizationId()),
                                                           tl::core::TLstring(firstName_->text()),
                                                           tl::core::TLstring(lastName_->text())),
         rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(
             [this](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
                 onRegistered(authorization);
             },
             [this](const Error& error) { onRegisterError(error); }),
         kRequestOptions, 0, nullptr);
    return false;
}

void StartupOrganizationSignupPage::finish()
{
    if (StartupScreen* owner = screen())
        activate(owner->organizationId());
}

void StartupOrganizationSignupPage::onRegistered(
    const QSharedPointer<tl::auth::TLAuthorization>& authorization)
{
    setBusy(false);
    if (base::AccountManager* accounts = base::AccountManager::instance())
        accounts->updateAuthorization(authorization, config::authKeyRecord().kind);
    finish();
}

void StartupOrganizationSignupPage::onRegisterError(const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "TLPRegisterUser",
                             error.toString());
    setBusy(false);
    if (logoutIfAlreadyAuthorized(error))
        return;
    UiFacade::instance()->showError(tr("Failed to register user."), QString());
}

}  // namespace crv::gui
