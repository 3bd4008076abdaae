#include "gui/accountdialogs/registerinorganizationdialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/values/peerid.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"

namespace crv::gui {

RegisterInOrganizationDialog::RegisterInOrganizationDialog(int organizationId, const QString& name)
    : Dialog(tr("Registration"), tr("Join"), tr("Cancel"), gui::style.registerDialog),
      organizationId_(organizationId)
{
    nameLabel_ = new Label(this, QStringLiteral("\"%1\"").arg(Label::plainText(name)),
                           gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter, -1);
    firstName_ = new LineInput(this, tr("Name"), -1, gui::style.fontRegular14,
                               gui::style.fontRegular11, 0, LineInput::NoFilter);
    lastName_ = new LineInput(this, tr("Last Name"), -1, gui::style.fontRegular14,
                              gui::style.fontRegular11, 0, LineInput::NoFilter);
    connect(firstName_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(lastName_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(firstName_);
}

RegisterInOrganizationDialog::~RegisterInOrganizationDialog() = default;

bool RegisterInOrganizationDialog::canAccept()
{
    return !firstName_->text().isEmpty();
}

bool RegisterInOrganizationDialog::onAccept()
{
    setBusy(true);
    send(QSharedPointer<tl::auth::TLPRegisterUser>::create(tl::core::TLint(organizationId_),
                                                           tl::core::TLstring(firstName_->text()),
                                                           tl::core::TLstring(lastName_->text())),
         rpc::RpcResultCallback<RegisterInOrganizationDialog, tl::auth::TLAuthorization>::create(
             this, &RegisterInOrganizationDialog::onRegistered,
             &RegisterInOrganizationDialog::onRegisterError),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
    return false;
}

void RegisterInOrganizationDialog::onRegistered(
    QSharedPointer<tl::auth::TLAuthorization> authorization)
{
    setBusy(false);
    // The way the account signed in stays as it is.
    if (base::AccountManager* accounts = base::AccountManager::instance())
        accounts->updateAuthorization(authorization, config::authKeyRecord().kind);
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->activateContext(organizationId_, PeerId(), false);
    close();
}

void RegisterInOrganizationDialog::onRegisterError(Error error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "TLPRegisterUser",
                             error.toString());
    setBusy(false);
    UiFacade::instance()->showError(tr("Failed to register user."), QString());
}

int RegisterInOrganizationDialog::contentHeight()
{
    return nameLabel_->height() + firstName_->height() + lastName_->height() + 2 * gui::style.px16;
}

void RegisterInOrganizationDialog::layoutContent()
{
    const int width = contentWidth();
    firstName_->resize(width, firstName_->height());
    lastName_->resize(width, lastName_->height());
    nameLabel_->move((width - nameLabel_->width()) / 2, 0);
    firstName_->move(0, nameLabel_->geometry().bottom() + gui::style.px16);
    lastName_->move(0, firstName_->geometry().bottom() + gui::style.px16);
}

}  // namespace crv::gui
