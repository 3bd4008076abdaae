// The handlers of the account update stream, one per update type.

#include "tl/schema/updates/accountupdates.h"
#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/model/userinfo.h"
#include "base/updates/accountupdateshandler.h"
#include "base/updates/updateslog.h"
#include "config/globalconfig.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/bot/bot.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kAccount;

namespace {

// "[update] <what>", for the extended log.
void logUpdate(const char* what)
{
    AppLog::instance()->msgv(kAccount, AppLog::Info, true, LogExtended,
                             QStringLiteral("[update] %1").arg(QLatin1String(what)));
}

// An update naming an organisation the account does not hold.
void logNotFound(const char* update, qint32 organizationId)
{
    // For example, RoleGranted with id 7 gives "[update] RoleGranted, organization with id = 7 not
    // found".
    AppLog::instance()->msgv(kAccount, AppLog::Error, true, LogNormal,
                             QStringLiteral("[update] %1, organization with id = %2 not found")
                                 .arg(QLatin1String(update))
                                 .arg(organizationId));
}

void notify(const QString& text)
{
    DesktopNotifier::instance()->showMessageNotification(text);
}

// The application, device and location of another sign-in, one per line.
QString sessionText(const tl::auth::TL_authSession& session)
{
    // All three texts go into a single arg() call. With chained calls a device that calls itself
    // "%3" would be taken for a placeholder and replaced by the location.
    return QStringLiteral("Application: %1\nDevice: %2\nLocation: %3")
        .arg(fromTLstring(session.appTitle), fromTLstring(session.deviceTitle),
             fromTLstring(session.authLocation));
}

}  // namespace

void AccountUpdatesHandler::handler(const up::TL_accountUpdateBotInfo* update) const
{
    const tl::bot::TL_botInfo* info = update->info ? update->info->asBotInfo() : nullptr;
    if (!account_ || !info)
        return;
    // Each organisation's context has its own model, so the same bot can be known in several of
    // them and every copy has to be refreshed.
    for (const QSharedPointer<RVOrganization>& organization : account_->organizations()) {
        // An organisation without a context has no model to refresh and is passed over, as is one
        // whose model does not know the bot.
        Context* context = organization ? Context::find(organization->id()) : nullptr;
        RVUser* user = context ? context->model()->user(update->botId.value) : nullptr;
        RVBotInfo* bot = user && user->isBot() ? user->botInfo() : nullptr;
        if (!bot)
            continue;
        // The info is changed before the context is told, so whoever reacts to peerUpdated() reads
        // the new values.
        bot->update(*info);
        context->peerUpdated(user, RVPeerData::Bot);
    }
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateBusinessProfileDowngraded*) const
{
    // Logged before the account is checked, so the update leaves a trace even when there is no
    // account to apply it to. The other handlers that call logUpdate() keep the same order.
    logUpdate("BusinessProfileDowngraded");
    if (account_)
        account_->setBusiness(false);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateBusinessProfileUpgraded*) const
{
    logUpdate("BusinessProfileUpgraded");
    if (account_)
        account_->setBusiness(true);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateEmpty*) const
{
    AppLog::instance()->msgv(kAccount, AppLog::Warn, true, LogNormal, "[update] empty update");
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateInvitationDeclined* update) const
{
    logUpdate("InvitationDeclined");
    // Takes back the Invited state that a NewInvitation update sets.
    if (account_)
        account_->setOrganizationRegistrationState(update->organizationId.value,
                                                   RVOrganization::NotRegistered);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateJoinOrganization* update) const
{
    logUpdate("JoinOrganization");
    if (!account_)
        return;
    const qint32 id = update->organizationId.value;
    // Joining comes before the lookup, which then shows whether the account holds the
    // organisation; only in that case is there a name for the notice. Records that arrive in the
    // same full container were added before its updates, so a new organisation can be found here.
    account_->joinOrganization(id, fromTLstring(update->organizationToken));
    if (const QSharedPointer<RVOrganization> organization = account_->organization(id))
        notify(QStringLiteral("You just joined community \"%1\"").arg(organization->name()));
    else
        logNotFound("JoinOrganization", id);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateLeaveOrganization* update) const
{
    logUpdate("LeaveOrganization");
    const qint32 id = update->organizationId.value;
    // This shared pointer keeps the organisation alive through leaveOrganization(), so its name
    // can still be read for the notice afterwards.
    const QSharedPointer<RVOrganization> organization =
        account_ ? account_->organization(id) : nullptr;
    // A missing account ends here as well and is logged in the same way.
    if (!organization) {
        logNotFound("LeaveOrganization", id);
        return;
    }
    account_->leaveOrganization(id);
    notify(QStringLiteral("You just leaved community \"%1\"").arg(organization->name()));
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateNewAuthorization* update) const
{
    logUpdate("NewAuthorization");
    const tl::auth::TL_authSession* session =
        update->session ? update->session->asAuthSession() : nullptr;
    // Without a readable session there is nothing to describe, so no notice is shown either.
    if (!session)
        return;
    AppLog* log = AppLog::instance();
    // The key id goes to the log only; sessionText() leaves it out of the notice.
    log->msgv(nullptr, AppLog::None, false, LogExtended,
              "authKeyId =", session->authKeyId.valueString());
    log->msgv(nullptr, AppLog::None, false, LogExtended,
              "appTitle  =", fromTLstring(session->appTitle));
    log->msgv(nullptr, AppLog::None, false, LogExtended,
              "device    =", fromTLstring(session->deviceTitle));
    log->msgv(nullptr, AppLog::None, false, LogExtended,
              "location  =", fromTLstring(session->authLocation));
    notify(QStringLiteral("New authorization detected\n") + sessionText(*session));
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateNewInvitation* update) const
{
    logUpdate("NewInvitation");
    const qint32 id = update->organizationId.value;
    const QSharedPointer<RVOrganization> organization =
        account_ ? account_->organization(id) : nullptr;
    // The invitation is shown under the organisation's name, which the update does not provide
    // here, so an organisation the account does not hold stops the handler before any state
    // changes.
    if (!organization) {
        logNotFound("NewInvitation", id);
        return;
    }
    // Set before the dialog is shown, so the account already reads as invited when the user
    // answers.
    account_->setOrganizationRegistrationState(id, RVOrganization::Invited);
    const QString name = organization->name();
    notify(QStringLiteral("You are invited to community \"%1\".").arg(name));
    // The callback captures the id and the name by value, so it depends neither on the update nor
    // on the organisation staying alive until the user accepts.
    UiFacade::instance()->showOrganizationInvitation(
        id, name, [id, name] { UiFacade::instance()->showOrganizationRegistration(id, name); });
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateNotifySettings* update) const
{
    logUpdate("NotifySettings");
    if (account_)
        account_->updateNotifySettings(update->notifySettings);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateOrganizationCreated*) const
{
    // Only logged; the account is left as it is.
    logUpdate("OrganizationCreated");
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateOrganizationName* update) const
{
    logUpdate("OrganizationName");
    if (account_)
        account_->updateOrganizationName(update->organizationId.value, fromTLstring(update->name));
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateOrganizationPhoto* update) const
{
    logUpdate("OrganizationPhoto");
    if (account_)
        account_->updateOrganizationPhoto(update->organizationId.value, update->photo);
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateOrganizationSettingsUpdated*) const
{
    logUpdate("OrganizationSettingsUpdated");
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateResetNotifySettings*) const
{
    logUpdate("ResetNotifySettings");
    if (account_)
        account_->resetNotificationsSettings();
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateRoleGranted* update) const
{
    logUpdate("RoleGranted");
    const tl::administration::TL_accountRole* record =
        update->role ? update->role->asAccountRole() : nullptr;
    // The account, a readable role record and a scope are all needed; if one is missing, the
    // update ends with its log line.
    if (!account_ || !record || !update->context)
        return;
    const auto role = QSharedPointer<AccountRole>::create(*record);
    // The scope decides who holds the role: the named organisation, or the account itself for a
    // global role. Any other kind of scope changes nothing. The RoleRevoked handler must pick the
    // holder by the same test, or a granted role could not be taken away again.
    if (const auto* scope = update->context->asRoleContextOrganization()) {
        const qint32 id = scope->organizationId.value;
        const QSharedPointer<RVOrganization> organization = account_->organization(id);
        if (!organization) {
            logNotFound("RoleGranted", id);
            return;
        }
        // The role is stored before the context is told, so a listener that reads the roles again
        // finds the new one. An organisation without a context still gets the role, with nobody to
        // notify.
        organization->addRole(role);
        if (Context* context = Context::find(id))
            context->notifyRolesChanged();
    } else if (update->context->asRoleContextGlobal()) {
        account_->addGlobalRole(role);
    }
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateRoleRevoked* update) const
{
    logUpdate("RoleRevoked");
    if (!account_ || !update->context)
        return;
    // A revocation names the role by its id alone, unlike a grant, which brings the whole record.
    // Both removal calls below take this signed form.
    const qint64 roleId = qint64(update->roleId.value);
    if (const auto* scope = update->context->asRoleContextOrganization()) {
        const qint32 id = scope->organizationId.value;
        const QSharedPointer<RVOrganization> organization = account_->organization(id);
        if (!organization) {
            logNotFound("RoleRevoked", id);
            return;
        }
        // Same order as for a grant: the list changes first, then the context is told.
        organization->removeRole(roleId);
        if (Context* context = Context::find(id))
            context->notifyRolesChanged();
    } else if (update->context->asRoleContextGlobal()) {
        account_->removeGlobalRole(roleId);
    }
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateTwoAuthEmailConfirmed*) const
{
    // Only logged; no notice is shown.
    logUpdate("EmailConfirmed");
}

void AccountUpdatesHandler::handler(const up::TL_accountUpdateTwoAuthPasswordChanged* update) const
{
    logUpdate("PasswordChanged");
    const tl::auth::TL_authSession* session =
        update->info ? update->info->asAuthSession() : nullptr;
    // Without a readable session the change cannot be compared with this device or described, so
    // it passes without a notice.
    if (!session)
        return;
    // The sign-in is compared by key id: if the session carries 5 and our own key is 5, the change
    // was made here; if our key is 6, the notice is shown. With no key of our own nothing can
    // match, so the notice is shown too.
    const AuthKeyPtr& key = config::authKeyRecord().key;
    // Changed from this device: nothing to tell.
    if (key && session->authKeyId.value == key->keyId())
        return;
    notify(QStringLiteral("Your account password settings has been changed.\n") +
           sessionText(*session));
}

}  // namespace crv::base
