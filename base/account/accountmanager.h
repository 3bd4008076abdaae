#pragma once

#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

#include "net/rpcsender.h"

namespace tl {
class TLAccount;
}
namespace tl::account {
class TL_twoAuthPasswordSettings;
}
namespace tl::auth {
class TLAuthorization;
class TLTempAuthorization;
class TLTempUserAuthorization;
}  // namespace tl::auth

namespace crv {
class Error;
}

namespace crv::base {

class Account;
class AccountUpdatesHandler;
class RVBusinessInfo;

// The account's two-step password settings as the server reports them.
class AccountPasswordSettings {
public:
    AccountPasswordSettings() = default;
    explicit AccountPasswordSettings(const tl::account::TL_twoAuthPasswordSettings& settings);

    const QString& hint() const { return hint_; }
    // The recovery address, partly hidden by the server.
    const QString& obfuscatedEmail() const { return obfuscatedEmail_; }
    bool isEmailConfirmed() const { return emailConfirmed_; }

private:
    QString hint_;
    QString obfuscatedEmail_;
    bool emailConfirmed_ = false;
};

// True without an account manager or while its account is a temporary one.
bool isTempAccount();

// The send options of the manager's requests: time-out per send in ms and
// how many sends. Tests may shrink them before sending.
struct AccountRequestTimings {
    rpc::RequestOptions request{5000, 3};
    rpc::RequestOptions logout{2000, 2};
};

// The process-wide record.
AccountRequestTimings& accountRequestTimings();

// Knows who is signed in: owns the current account and its update stream and
// sends the account-level requests that belong to no organisation. One per
// process, GUI thread only; handlers run only while their request is pending.
class AccountManager : public rpc::RpcSender {
public:
    // The last manager made, until it is destroyed.
    static AccountManager* instance();

    AccountManager();
    ~AccountManager() override;

    // Never null.
    Account* account() const { return account_.get(); }
    // Null until a persistent account is signed in, and after reset().
    AccountUpdatesHandler* updatesHandler() const { return updatesHandler_.get(); }

    // Sign-in answers; `kind` is a config::AuthKeyRecord::Kind.
    void updateAuthorization(const QSharedPointer<tl::auth::TLAuthorization>& authorization,
                             int kind);
    void updateAuthorization(const QSharedPointer<tl::auth::TLTempAuthorization>& authorization);
    void updateTempUserAuthorization(
        const QSharedPointer<tl::auth::TLTempUserAuthorization>& authorization);
    // Makes the record the current persistent account (same id: updates it).
    void applyAuthorization(const QSharedPointer<tl::TLAccount>& record);

    // Cancels every request, drops the update stream, leaves an empty
    // temporary account.
    void reset();

    // Account requests.
    void getAccount();
    void deleteAccount(bool force, const QString& password);
    void getPasswordSettings(std::function<void(const AccountPasswordSettings&)> onSettings,
                             std::function<void()> onNoPassword);
    void verifyPassword(const QString& password, std::function<void()> onValid,
                        std::function<void()> onInvalid);
    void authorizeTempAccount(const QString& token, std::function<void(const Error&)> onError);
    void authorizeTempUser(int organizationId, const QString& token,
                           std::function<void(const Error&)> onError);
    // `done` runs once, after the answer or the error.
    void logout(std::function<void()> done);

    // Account-wide state.
    void getBusinessProfileStatus();
    void getNotifySettings();
    void getOAuthToken();
    void getPublicOrganizations(qint32 offset);
    void activateBusinessProfile(const RVBusinessInfo& info);
    void deactivateBusinessProfile();

    // Page size of the public organisations.
    static constexpr qint32 kPublicPageSize = 20;

private:
    // Replaces the current account; the old one is deleted after.
    void setAccount(std::unique_ptr<Account> account);

    std::unique_ptr<AccountUpdatesHandler> updatesHandler_;
    std::unique_ptr<Account> account_;
};

}  // namespace crv::base
