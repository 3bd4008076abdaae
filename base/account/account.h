#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QtGlobal>

#include "base/model/notificationsettings.h"

namespace tl {
class TL_account;
class TLAccountNotifySettings;
class TLPhoto;
}  // namespace tl
namespace tl::core {
template <class T>
class TLptrVector;
}
namespace tl::acl {
class TLTempPermissionSet;
}
namespace tl::administration {
class TL_accountRole;
}
namespace tl::organization {
class TL_organization;
class TL_organizationFull;
}  // namespace tl::organization

namespace crv::base {

class AccountSubscriber;
class PersistentAccount;
class PersistentAccountSubscriber;
class RVOrganization;
class RVTempOrganization;
class TempAccount;

// One role of the account and the permissions it grants.
class AccountRole {
public:
    enum Permission : qint32 {
        NoCode = 0,
        EditRole = 1,
        ManageRole = 2,
        EditUserProfile = 3,
        CreateChannel = 4,
        EditBusinessCategories = 5,
        EditOrganizationSettings = 6,
        InviteUserToOrganization = 7,
        StartP2PCall = 8,
        EditListedChannels = 9,
        StartConferenceCall = 10,
        ManageSubscriptions = 11,
        ManageTickets = 12,
        ReportSpam = 13,
        EditServerConfiguration = 14,
        BlockUser = 15,
        SendBroadcast = 16,
        EditSubscriptions = 17,
    };

    // A permission without a code adds 0.
    explicit AccountRole(const tl::administration::TL_accountRole& role);

    qint64 id() const { return id_; }
    const QString& name() const { return name_; }
    bool hasPermission(qint32 code) const { return permissions_.contains(code); }

private:
    qint64 id_;
    QString name_;
    QSet<qint32> permissions_;
};

// The identity a user signs in with, across organisations. Tells its
// subscribers of changes; they learn its kind through the queries below.
class Account {
public:
    explicit Account(qint64 id = 0) : id_(id) {}
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;
    // Subscribers still here lose their account, then hear of it.
    virtual ~Account();

    virtual bool isPersistent() const { return false; }
    virtual PersistentAccount* asPersistent() { return nullptr; }
    virtual bool isTemp() const { return false; }
    virtual TempAccount* asTemp() { return nullptr; }
    // Gates the meetings features.
    virtual bool isRegisteredInDefaultOrganization() const = 0;
    // Gates the business-profile views.
    virtual bool isBusinessFeatureAvailable() const = 0;
    virtual bool isFeature5Available() const = 0;
    // Home screen or main screen at start.
    virtual bool isHomeScreenAvailable() const = 0;

    qint64 id() const { return id_; }
    bool isNull() const { return id_ == 0; }

    // Called by the subscribers only.
    void addSubscriber(AccountSubscriber* subscriber) { subscribers_.insert(subscriber); }
    void removeSubscriber(AccountSubscriber* subscriber) { subscribers_.remove(subscriber); }

    void notifyUpdated();

    // Empty once the account is gone: for callbacks that may outlive it.
    QWeakPointer<Account*> lifetime() const { return lifetime_; }

protected:
    // The set as it is now, for a pass whose handlers may subscribe,
    // unsubscribe or delete subscribers: check isSubscribed before each call.
    QSet<AccountSubscriber*> subscribers() const { return subscribers_; }
    bool isSubscribed(AccountSubscriber* subscriber) const
    {
        return subscribers_.contains(subscriber);
    }

private:
    QSet<AccountSubscriber*> subscribers_;
    qint64 id_;
    QSharedPointer<Account*> lifetime_ = QSharedPointer<Account*>::create(this);
};

class AccountSubscriber {
public:
    explicit AccountSubscriber(Account* account);
    AccountSubscriber(const AccountSubscriber&) = delete;
    AccountSubscriber& operator=(const AccountSubscriber&) = delete;
    virtual ~AccountSubscriber();

    virtual void onAccountUpdated() {}
    virtual void onAccountDestroyed() {}
    virtual bool isPersistentSubscriber() const { return false; }
    virtual PersistentAccountSubscriber* asPersistentSubscriber() { return nullptr; }

    // Null once the account is gone.
    Account* account() const { return account_; }

private:
    friend class Account;
    Account* account_;
};

class PersistentAccountSubscriber : public AccountSubscriber {
public:
    using AccountSubscriber::AccountSubscriber;

    bool isPersistentSubscriber() const override { return true; }
    PersistentAccountSubscriber* asPersistentSubscriber() override { return this; }
    virtual void onOrganizationAdded(RVOrganization*) {}
    virtual void onOrganizationUpdated(RVOrganization*) {}
    virtual void onOrganizationRemoved(RVOrganization*) {}
    virtual void onOrganizationJoined(RVOrganization*) {}
    virtual void onOrganizationLeft(RVOrganization*) {}

    // The persistent account, or null once detached.
    PersistentAccount* account() const;
};

// The account of a registered user: its organisations (joined, invited or
// left) with the registration state in each, the global roles, the business
// flag, the account-level notification settings and the unread counter. The
// contexts of member organisations come and go through the application
// manager. GUI thread only.
class PersistentAccount : public Account {
public:
    using OrganizationMap = QMap<qint32, QSharedPointer<RVOrganization>>;

    explicit PersistentAccount(qint64 id = 0);
    // Closes every organisation's context (caches stay), telling persistent
    // subscribers of each organisation removed.
    ~PersistentAccount() override;

    bool isPersistent() const override { return true; }
    PersistentAccount* asPersistent() override { return this; }
    bool isRegisteredInDefaultOrganization() const override;
    bool isBusinessFeatureAvailable() const override;
    bool isFeature5Available() const override;
    bool isHomeScreenAvailable() const override;

    // The whole account record; one for another account id changes nothing.
    void update(const tl::TL_account& record);
    // An id already held changes nothing.
    void addOrganization(const tl::organization::TL_organization& record);
    // The operations below do nothing for an organisation not held.
    void updateOrganization(const tl::organization::TL_organization& record);
    void updateOrganizationFull(const tl::organization::TL_organizationFull& record);
    void joinOrganization(qint32 id, const QString& token);
    // The record stays; its context goes with its cache.
    void leaveOrganization(qint32 id);
    void updateOrganizationName(qint32 id, const QString& name);
    void updateOrganizationPhoto(qint32 id, const QSharedPointer<tl::TLPhoto>& photo);
    void setOrganizationRegistrationState(qint32 id, qint32 state);
    void setOrganizationRegistrationType(qint32 id, qint32 type);
    void setOrganizationSearchable(qint32 id, bool searchable);

    // A record of `record` bound to this account but not held by it (search
    // results); the context is not touched.
    QSharedPointer<RVOrganization> makeRecord(const tl::organization::TL_organization& record);
    QSharedPointer<RVOrganization> organization(qint32 id) const;
    // Ascending by id.
    QList<QSharedPointer<RVOrganization>> organizations() const;
    QSharedPointer<RVOrganization> defaultOrganization() const;

    NotificationsSettings& notificationsSettings() { return notificationsSettings_; }
    const NotificationsSettings& notificationsSettings() const { return notificationsSettings_; }
    // Stores one account-level state; every subscriber hears of it, also for
    // a kind it does not map.
    void updateNotifySettings(const QSharedPointer<tl::TLAccountNotifySettings>& settings);
    // Only the settings' subscribers hear of it.
    void resetNotificationsSettings();

    bool isBusiness() const;
    void setBusiness(bool business);

    // Global roles; no notification.
    void addGlobalRole(const QSharedPointer<AccountRole>& role);
    void removeGlobalRole(qint64 id);
    void clearGlobalRoles();
    bool hasGlobalPermission(qint32 code) const;

    // No notification.
    void setUnreadCount(qint32 count) { unreadCount_ = count; }
    qint32 unreadCount() const { return unreadCount_; }

    // Persistent subscribers hear that the record changed; for the default
    // organisation every subscriber also hears that the account changed.
    void notifyOrganizationUpdated(RVOrganization* organization);

private:
    // The organisation of `id` when the map holds a non-null one.
    RVOrganization* known(qint32 id) const;
    template <class Call>
    void notifyPersistent(Call call);

    QMap<qint64, QSharedPointer<AccountRole>> globalRoles_;
    bool business_ = false;
    NotificationsSettings notificationsSettings_;
    OrganizationMap organizations_;
    qint32 unreadCount_ = 0;
};

// The account of a visitor let in by a link: what it may do in each
// organisation, and a temporary context per organisation.
class TempAccount : public Account {
public:
    explicit TempAccount(qint64 id = 0) : Account(id) {}
    // Closes every temporary context with its cache.
    ~TempAccount() override;

    bool isTemp() const override { return true; }
    TempAccount* asTemp() override { return this; }
    bool isRegisteredInDefaultOrganization() const override;
    bool isBusinessFeatureAvailable() const override { return false; }
    bool isFeature5Available() const override { return false; }
    bool isHomeScreenAvailable() const override { return false; }

    // A set for an organisation already held replaces it.
    void addOrganizations(const tl::core::TLptrVector<tl::acl::TLTempPermissionSet>& sets);
    QSharedPointer<RVTempOrganization> organization(qint32 id) const;

private:
    QMap<qint32, QSharedPointer<RVTempOrganization>> organizations_;
};

}  // namespace crv::base
