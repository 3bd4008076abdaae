#include "base/account/accountmanager.h"

#include <QCoreApplication>

#include <utility>

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "base/updates/accountupdateshandler.h"
#include "config/authkeyrecord.h"
#include "config/defaults.h"
#include "config/globalconfig.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/account/account.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/notify.h"

namespace crv::base {
namespace {

const char* const kLog = "account::manager";
constexpr quint32 kFeatureOAuthToken = 11;

// Error codes the handlers tell apart.
constexpr int kAuthkeyProbationPeriod = 20;
constexpr int kChannelNonEmpty = 22;
constexpr int kChatNonEmpty = 23;
constexpr int kPasswordInvalid = 51;
constexpr int kPasswordProbationPeriod = 52;
constexpr int kPasswordUnset = 53;

AccountManager* current = nullptr;

void logError(const char* label, const Error& error)
{
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, label, error.toString());
}

template <typename... Args>
void logVerbose(const Args&... args)
{
    AppLog::instance()->msgv(kLog, AppLog::Info, true, LogExtended, args...);
}

// The manager's texts have a translation context of their own.
struct AccountTexts {
    Q_DECLARE_TR_FUNCTIONS(AccountManager)
};

void saveSecureSettings()
{
    AppServices::instance()->saveSettings(AppServices::SecureSettings);
}

}  // namespace

AccountPasswordSettings::AccountPasswordSettings(
    const tl::account::TL_twoAuthPasswordSettings& settings)
    : hint_(fromTLstring(settings.hint)),
      obfuscatedEmail_(fromTLstring(settings.obfuscatedEmail)),
      emailConfirmed_(settings.flagConfirmed.value)
{
}

AccountRequestTimings& accountRequestTimings()
{
    static AccountRequestTimings timings;
    return timings;
}

bool isTempAccount()
{
    AccountManager* manager = AccountManager::instance();
    return !manager || manager->account()->isTemp();
}

AccountManager* AccountManager::instance()
{
    return current;
}

AccountManager::AccountManager() : account_(std::make_unique<PersistentAccount>(0))
{
    current = this;
}

AccountManager::~AccountManager()
{
    if (current == this)
        current = nullptr;
    updatesHandler_.reset();
    account_.reset();
}

void AccountManager::setAccount(std::unique_ptr<Account> account)
{
    // A move assignment stores the new account before deleting the old one.
    account_ = std::move(account);
}

void AccountManager::updateAuthorization(
    const QSharedPointer<tl::auth::TLAuthorization>& authorization, int kind)
{
    tl::auth::TL_authorization* answer = authorization ? authorization->asAuthorization() : nullptr;
    if (!answer)
        return;
    tl::TL_account* record = answer->account ? answer->account->asAccount() : nullptr;
    logVerbose("AccountManager::updateAuthorization() account id =", record ? record->id.value : 0);

    config::AuthKeyRecord& stored = config::authKeyRecord();
    stored.expiry = answer->expires.value;
    stored.kind = kind;
    saveSecureSettings();

    applyAuthorization(answer->account);
}

void AccountManager::updateAuthorization(
    const QSharedPointer<tl::auth::TLTempAuthorization>& authorization)
{
    tl::auth::TL_tempAuthorization* answer =
        authorization ? authorization->asTempAuthorization() : nullptr;
    if (!answer)
        return;
    logVerbose("AccountManager::updateAuthorization() temp account id =",
               QString::number(answer->tempAccountId.value));

    config::AuthKeyRecord& stored = config::authKeyRecord();
    stored.expiry = answer->expires.value;
    stored.kind = config::AuthKeyRecord::Temporary;
    saveSecureSettings();

    auto account = std::make_unique<TempAccount>(qint64(answer->tempAccountId.value));
    TempAccount* temp = account.get();
    setAccount(std::move(account));
    temp->addOrganizations(answer->permissions);

    if (RVAppManager* manager = RVAppManager::instance())
        manager->onAuthorized();
}

void AccountManager::updateTempUserAuthorization(
    const QSharedPointer<tl::auth::TLTempUserAuthorization>& authorization)
{
    tl::auth::TL_tempUserAuthorization* answer =
        authorization ? authorization->asTempUserAuthorization() : nullptr;
    if (!answer)
        return;
    logVerbose("AccountManager::updateTempUserAuthorization() temp user id =",
               QString::number(answer->tempUserId.value));
    tl::acl::TL_tempPermissionSet* set =
        answer->permissions ? answer->permissions->asTempPermissionSet() : nullptr;
    if (!set)
        return;
    if (RVAppManager* manager = RVAppManager::instance())
        manager->createTempContext(set->organizationId.value, fromTLstring(set->organizationToken));
}

void AccountManager::applyAuthorization(const QSharedPointer<tl::TLAccount>& record)
{
    tl::TL_account* fields = record ? record->asAccount() : nullptr;
    if (!fields)
        return;
    const qint64 id = qint64(fields->id.value);

    PersistentAccount* persistent = account_->asPersistent();
    if (persistent && !persistent->isNull() && persistent->id() == id) {
        persistent->update(*fields);
        return;
    }

    auto account = std::make_unique<PersistentAccount>(id);
    persistent = account.get();
    setAccount(std::move(account));
    persistent->update(*fields);

    updatesHandler_ = std::make_unique<AccountUpdatesHandler>(persistent);
    updatesHandler_->setStateCallback([] {
        if (RVAppManager* manager = RVAppManager::instance())
            manager->onUpdatesStateChanged();
    });

    if (RVAppManager* manager = RVAppManager::instance())
        manager->onAuthorized();

    getNotifySettings();
    getBusinessProfileStatus();
    if (config::isFeatureAvailable(kFeatureOAuthToken))
        getOAuthToken();
}

void AccountManager::reset()
{
    cancelAllRequests();
    updatesHandler_.reset();
    setAccount(std::make_unique<TempAccount>(0));
}

void AccountManager::getAccount()
{
    if (config::authKeyRecord().kind == config::AuthKeyRecord::Temporary)
        return;
    auto onResult = [this](QSharedPointer<tl::TLAccount> record) { applyAuthorization(record); };
    auto onError = [this](const Error& error) {
        logError("TLPGetCurrentAccount", error);
        if (!error.isTemporary()) {
            if (RVAppManager* manager = RVAppManager::instance())
                manager->resetAuthorization(true);
            return;
        }
        UiFacade::instance()->showError(AccountTexts::tr("Failed to retrieve the account"),
                                        QStringLiteral("dlg_failed_getaccount"));
        getAccount();
    };
    send(QSharedPointer<tl::account::TLPGetCurrentAccount>::create(),
         rpc::RpcCallbackEx<tl::TLAccount>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::deleteAccount(bool force, const QString& password)
{
    auto onResult = [](QSharedPointer<tl::auth::TLLogoutResponse>) {
        if (RVAppManager* manager = RVAppManager::instance())
            manager->resetAuthorization(false);
    };
    auto onError = [force, password](const Error& error) {
        logError("TLPDeleteAccount", error);
        switch (error.code()) {
            case kPasswordInvalid:
                UiFacade::instance()->askAccountPassword([force](const QString& typed) {
                    if (AccountManager* manager = AccountManager::instance())
                        manager->deleteAccount(force, typed);
                });
                return;
            case kChannelNonEmpty:
            case kChatNonEmpty:
                UiFacade::instance()->confirmDeleteAccount(true, password);
                return;
            case kAuthkeyProbationPeriod:
            case kPasswordProbationPeriod:
                UiFacade::instance()->showInfo(
                    AccountTexts::tr("Unable to delete account right now. Please repeat later"),
                    QStringLiteral("dlg_unable_delete_account"));
                return;
            default:
                UiFacade::instance()->showError(AccountTexts::tr("Failed to delete account"),
                                                QStringLiteral("dlg_failed_delete_account"));
                return;
        }
    };
    send(QSharedPointer<tl::account::TLPDeleteAccount>::create(tl::core::TLBool(force),
                                                               tl::core::TLstring(password)),
         rpc::RpcCallbackEx<tl::auth::TLLogoutResponse>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::getPasswordSettings(
    std::function<void(const AccountPasswordSettings&)> onSettings,
    std::function<void()> onNoPassword)
{
    auto onResult = [onSettings,
                     onNoPassword](QSharedPointer<tl::account::TLTwoAuthPasswordSettings> answer) {
        if (tl::account::TL_twoAuthPasswordSettings* settings =
                answer ? answer->asTwoAuthPasswordSettings() : nullptr) {
            onSettings(AccountPasswordSettings(*settings));
            return;
        }
        if (onNoPassword)
            onNoPassword();
    };
    auto onError = [](const Error& error) {
        logError("TLPGetPasswordSettings", error);
        UiFacade::instance()->showError(QStringLiteral("Error happened"), QString());
    };
    send(QSharedPointer<tl::account::TLPGetTwoAuthPasswordSettings>::create(),
         rpc::RpcCallbackEx<tl::account::TLTwoAuthPasswordSettings>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::verifyPassword(const QString& password, std::function<void()> onValid,
                                    std::function<void()> onInvalid)
{
    auto onResult =
        [onValid, onInvalid](QSharedPointer<tl::account::TLVerifyTwoAuthPasswordResponse> answer) {
            tl::account::TL_verifyTwoAuthPasswordResponse* response =
                answer ? answer->asVerifyTwoAuthPasswordResponse() : nullptr;
            if (response && response->isValid.value)
                onValid();
            else if (onInvalid)
                onInvalid();
        };
    auto onError = [onInvalid](const Error& error) {
        logError("TLPVerifyPassword", error);
        if (error.code() == kPasswordInvalid || error.code() == kPasswordUnset) {
            if (onInvalid)
                onInvalid();
            return;
        }
        UiFacade::instance()->showError(
            QCoreApplication::translate("QApplication", "Error happened"), QString());
    };
    send(
        QSharedPointer<tl::account::TLPVerifyTwoAuthPassword>::create(tl::core::TLstring(password)),
        rpc::RpcCallbackEx<tl::account::TLVerifyTwoAuthPasswordResponse>::create(onResult, onError),
        accountRequestTimings().request, 0, nullptr);
}

void AccountManager::authorizeTempAccount(const QString& token,
                                          std::function<void(const Error&)> onError)
{
    auto onResult = [this](QSharedPointer<tl::auth::TLTempAuthorization> answer) {
        updateAuthorization(answer);
    };
    auto onFailure = [onError](const Error& error) {
        logError("TLPAuthorizeTempAccount", error);
        onError(error);
    };
    send(QSharedPointer<tl::auth::TLPAuthorizeTempAccount>::create(tl::core::TLstring(token)),
         rpc::RpcCallbackEx<tl::auth::TLTempAuthorization>::create(onResult, onFailure),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::authorizeTempUser(int organizationId, const QString& token,
                                       std::function<void(const Error&)> onError)
{
    auto onResult = [this](QSharedPointer<tl::auth::TLTempUserAuthorization> answer) {
        updateTempUserAuthorization(answer);
    };
    auto onFailure = [onError](const Error& error) {
        logError("TLPAuthorizeTempUser", error);
        onError(error);
    };
    send(QSharedPointer<tl::auth::TLPAuthorizeTempUser>::create(tl::core::TLint(organizationId),
                                                                tl::core::TLstring(token)),
         rpc::RpcCallbackEx<tl::auth::TLTempUserAuthorization>::create(onResult, onFailure),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::logout(std::function<void()> done)
{
    auto onResult = [done](QSharedPointer<tl::auth::TLLogoutResponse>) { done(); };
    auto onError = [done](const Error& error) {
        logError("AccountManager::logout()", error);
        done();
    };
    send(QSharedPointer<tl::auth::TLPLogOut>::create(),
         rpc::RpcCallbackEx<tl::auth::TLLogoutResponse>::create(onResult, onError),
         accountRequestTimings().logout, 0, nullptr);
}

void AccountManager::getBusinessProfileStatus()
{
    if (!account_->asPersistent())
        return;
    auto onResult = [this](QSharedPointer<tl::business::TLBusinessProfileStatus> answer) {
        PersistentAccount* persistent = account_->asPersistent();
        if (!persistent)
            return;
        persistent->setBusiness(
            answer && answer->typeId() == tl::business::TL_businessProfileStatusActive::kTypeId);
    };
    auto onError = [this](const Error& error) {
        logError("getBusinessProfileStatus()", error);
        if (error.isTemporary()) {
            getBusinessProfileStatus();
            return;
        }
        UiFacade::instance()->showError(
            AccountTexts::tr("Failed to retrieve the business profile status"),
            QStringLiteral("dlg_failed_getprofilestatus"));
    };
    send(QSharedPointer<tl::business::TLPGetBusinessProfileStatus>::create(),
         rpc::RpcCallbackEx<tl::business::TLBusinessProfileStatus>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::getNotifySettings()
{
    if (!account_->asPersistent())
        return;
    auto onResult = [this](QSharedPointer<tl::account::TLGetNotifySettingsResponse> answer) {
        tl::account::TL_getNotifySettingsResponse* response =
            answer ? answer->asGetNotifySettingsResponse() : nullptr;
        if (!response)
            return;
        if (PersistentAccount* persistent = account_->asPersistent()) {
            for (const auto& item : std::as_const(response->accountSettings))
                persistent->updateNotifySettings(item);
        }
        for (const auto& item : std::as_const(response->userSettings)) {
            tl::TL_userNotifySettings* settings = item ? item->asUserNotifySettings() : nullptr;
            if (!settings)
                continue;
            if (Context* context = Context::find(settings->organizationId.value))
                context->model()->updateNotifySettings(*settings);
        }
    };
    auto onError = [this](const Error& error) {
        logError("getNotifySettings()", error);
        if (error.isTemporary())
            getNotifySettings();
    };
    send(QSharedPointer<tl::account::TLPGetNotifySettings>::create(),
         rpc::RpcCallbackEx<tl::account::TLGetNotifySettingsResponse>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::getOAuthToken()
{
    auto onResult = [](QSharedPointer<tl::auth::TLOAuthToken> answer) {
        tl::auth::TL_oAuthToken* token = answer ? answer->asOAuthToken() : nullptr;
        config::setOAuthToken(token ? fromTLstring(token->token) : QString());
    };
    auto onError = [this](const Error& error) {
        logError("getOAuthToken()", error);
        if (error.isTemporary()) {
            getOAuthToken();
            return;
        }
        config::setOAuthToken(QString());
        UiFacade::instance()->showError(QObject::tr("Failed to obtain authorization token"),
                                        QString());
    };
    send(QSharedPointer<tl::auth::TLPGetOAuthToken>::create(),
         rpc::RpcCallbackEx<tl::auth::TLOAuthToken>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::getPublicOrganizations(qint32 offset)
{
    auto onResult =
        [this, offset](QSharedPointer<tl::organization::TLSearchOrganizationsResponse> answer) {
            PersistentAccount* persistent = account_->asPersistent();
            tl::organization::TL_searchOrganizationsResponse* page =
                answer ? answer->asSearchOrganizationsResponse() : nullptr;
            if (!persistent || !page)
                return;
            for (const auto& organization : std::as_const(page->organizations)) {
                if (tl::organization::TL_organization* fields =
                        organization ? organization->asOrganization() : nullptr)
                    persistent->addOrganization(*fields);
            }
            // An empty page would ask for the same offset again and again.
            if (page->moreAvailable.value && !page->organizations.isEmpty())
                getPublicOrganizations(offset + qint32(page->organizations.size()));
        };
    auto onError = [this, offset](const Error& error) {
        logError("TLPGetPublicOrganizations", error);
        if (error.isTemporary())
            getPublicOrganizations(offset);
    };
    send(QSharedPointer<tl::organization::TLPGetPublicOrganizations>::create(
             tl::core::TLint(kPublicPageSize), tl::core::TLint(offset)),
         rpc::RpcCallbackEx<tl::organization::TLSearchOrganizationsResponse>::create(onResult,
                                                                                     onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::activateBusinessProfile(const RVBusinessInfo& info)
{
    auto onResult = [this](QSharedPointer<tl::RVLVoid>) {
        if (PersistentAccount* persistent = account_->asPersistent())
            persistent->setBusiness(true);
    };
    auto onError = [](const Error& error) {
        logError("TLPUpgradeToBusiness", error);
        UiFacade::instance()->showError(QObject::tr("Failed upgrade to Business account"),
                                        QString());
    };
    send(QSharedPointer<tl::business::TLPUpgradeToBusiness>::create(info.toTL()),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

void AccountManager::deactivateBusinessProfile()
{
    auto onResult = [this](QSharedPointer<tl::RVLVoid>) {
        if (PersistentAccount* persistent = account_->asPersistent())
            persistent->setBusiness(false);
        UiFacade::instance()->showInfo(AccountTexts::tr("Account downgraded to Basic successfully"),
                                       QString());
    };
    auto onError = [](const Error& error) {
        logError("TLPDowngradeFromBusiness", error);
        UiFacade::instance()->showError(QObject::tr("Failed downgrade to Basic account"),
                                        QString());
    };
    send(QSharedPointer<tl::business::TLPDowngradeFromBusiness>::create(),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(onResult, onError),
         accountRequestTimings().request, 0, nullptr);
}

}  // namespace crv::base
