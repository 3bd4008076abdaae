/*
 * Turns TL role records into permission codes and carries account changes to subscribers. A
 * subscriber enrols itself when constructed and withdraws when destroyed, so the account holds
 * plain pointers and owns none of them. Notification passes walk a copy of the subscriber set and
 * look in the live set before each call, because a handler may delete or unsubscribe others
 * midway.
 */
#include "base/account.h"

#include "base/organization.h"
#include "base/tltext.h"
#include "tl/schema/administration/roles.h"

namespace crv::base {

namespace {

struct PermissionRow {
    quint32 typeId;
    qint32 code;
};

namespace adm = tl::administration;

// A permission type missing here maps to NoCode, so a new one needs a row as well as an enum
// value.
constexpr PermissionRow kPermissions[] = {
    {adm::TL_permissionEditRole::kTypeId, AccountRole::EditRole},
    {adm::TL_permissionManageRole::kTypeId, AccountRole::ManageRole},
    {adm::TL_permissionEditUserProfile::kTypeId, AccountRole::EditUserProfile},
    {adm::TL_permissionCreateChannel::kTypeId, AccountRole::CreateChannel},
    {adm::TL_permissionEditBusinessCategories::kTypeId, AccountRole::EditBusinessCategories},
    {adm::TL_permissionEditOrganizationSettings::kTypeId, AccountRole::EditOrganizationSettings},
    {adm::TL_permissionInviteUserToOrganization::kTypeId, AccountRole::InviteUserToOrganization},
    {adm::TL_permissionStartP2PCall::kTypeId, AccountRole::StartP2PCall},
    {adm::TL_permissionEditListedChannels::kTypeId, AccountRole::EditListedChannels},
    {adm::TL_permissionStartConferenceCall::kTypeId, AccountRole::StartConferenceCall},
    {adm::TL_permissionManageSubscriptions::kTypeId, AccountRole::ManageSubscriptions},
    {adm::TL_permissionManageTickets::kTypeId, AccountRole::ManageTickets},
    {adm::TL_permissionReportSpam::kTypeId, AccountRole::ReportSpam},
    {adm::TL_permissionEditServerConfiguration::kTypeId, AccountRole::EditServerConfiguration},
    {adm::TL_permissionBlockUser::kTypeId, AccountRole::BlockUser},
    {adm::TL_permissionSendBroadcast::kTypeId, AccountRole::SendBroadcast},
    {adm::TL_permissionEditSubscriptions::kTypeId, AccountRole::EditSubscriptions},
};

qint32 permissionCode(const QSharedPointer<adm::TLPermission>& permission)
{
    // A null permission gets type id 0, which is expected to match no row and so falls through to
    // NoCode.
    const quint32 typeId = permission ? permission->typeId() : 0;
    for (const PermissionRow& row : kPermissions) {
        if (row.typeId == typeId)
            return row.code;
    }
    return AccountRole::NoCode;
}

}  // namespace

AccountRole::AccountRole(const tl::administration::TL_accountRole& role)
    : id_(qint64(role.id.value)), name_(fromTLstring(role.name))
{
    for (const QSharedPointer<adm::TLPermission>& permission : role.permissions)
        permissions_.insert(permissionCode(permission));
}

Account::~Account()
{
    const QSet<AccountSubscriber*> subscribers = subscribers_;
    for (AccountSubscriber* subscriber : subscribers) {
        // If A's handler deletes B, B's destructor takes it out of the live set; remove then
        // returns false and the dangling pointer from the copy is skipped.
        if (!subscribers_.remove(subscriber))
            continue;
        // Cleared before the callback, so a subscriber that deletes itself there does not call
        // back into the dying account.
        subscriber->account_ = nullptr;
        subscriber->onAccountDestroyed();
    }
}

void Account::notifyUpdated()
{
    for (AccountSubscriber* subscriber : subscribers()) {
        if (isSubscribed(subscriber))
            subscriber->onAccountUpdated();
    }
}

AccountSubscriber::AccountSubscriber(Account* account) : account_(account)
{
    if (account_)
        account_->addSubscriber(this);
}

AccountSubscriber::~AccountSubscriber()
{
    if (account_)
        account_->removeSubscriber(this);
}

PersistentAccount* PersistentAccountSubscriber::account() const
{
    // The qualified name reaches the base getter; a plain account() would call this function again
    // without end.
    Account* account = AccountSubscriber::account();
    return account ? account->asPersistent() : nullptr;
}

void PersistentAccount::notifyOrganizationUpdated(RVOrganization* organization)
{
    // Read once before the pass, so the loop itself needs no further access to the record. A null
    // organisation counts as not default.
    const bool isDefault = organization && organization->isDefault();
    for (AccountSubscriber* subscriber : subscribers()) {
        if (isSubscribed(subscriber) && subscriber->isPersistentSubscriber())
            subscriber->asPersistentSubscriber()->onOrganizationUpdated(organization);
        // Asked again because onOrganizationUpdated may just have deleted this subscriber.
        if (isDefault && isSubscribed(subscriber))
            subscriber->onAccountUpdated();
    }
}

}  // namespace crv::base
