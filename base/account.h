#pragma once

#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QtGlobal>

namespace tl::administration {
class TL_accountRole;
}

namespace crv::base {

class AccountSubscriber;
class PersistentAccount;
class PersistentAccountSubscriber;
class RVOrganization;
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

// The account of a registered user.
class PersistentAccount : public Account {
public:
    explicit PersistentAccount(qint64 id = 0) : Account(id) {}

    bool isPersistent() const override { return true; }
    PersistentAccount* asPersistent() override { return this; }

    // Persistent subscribers hear that the record changed; for the default
    // organisation every subscriber also hears that the account changed.
    void notifyOrganizationUpdated(RVOrganization* organization);
};

}  // namespace crv::base
