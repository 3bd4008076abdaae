/*
 * Keeps an account's organisations, roles and notification settings in step with incoming TL
 * records and tells subscribers about the changes. A persistent account stores one shared record
 * per organisation id; each change edits that record, has RVAppManager create or remove the
 * matching context where needed, and then notifies. A full account record runs through the same
 * add and update steps, followed by a rebuild of the organisations' roles. A temporary account
 * keeps a simpler map of organisation tokens and permissions, with contexts of its own.
 * Notification passes walk a copy of the subscriber set and check the live set before each call,
 * since handlers may change it.
 */
#include "base/account/account.h"

#include "app/core/applog.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "config/defaults.h"
#include "config/runtimeconfig.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/users.h"

namespace crv::base {

namespace {

struct PermissionRow {
    quint32 typeId;
    qint32 code;
};

namespace adm = tl::administration;

// The link between wire types and AccountRole codes. A type without a row is stored as NoCode, so
// a permission added to the schema stays indistinguishable from other unknown ones until it has a
// row here.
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
    // Null becomes type id 0, which is expected to match no row, so a missing permission ends as
    // NoCode too.
    const quint32 typeId = permission ? permission->typeId() : 0;
    for (const PermissionRow& row : kPermissions) {
        if (row.typeId == typeId)
            return row.code;
    }
    return AccountRole::NoCode;
}

// Feature switches the account answers.
constexpr quint32 kBusinessFeature = 3;
constexpr quint32 kFeature5 = 5;
constexpr quint32 kDefaultOrganizationFeature = 8;
constexpr quint32 kHomeScreenFeature = 9;

// A null or unrecognised state counts as NotRegistered, so an unfamiliar record never makes the
// user look like a member.
qint32 registrationStateOf(const QSharedPointer<tl::organization::TLRegistrationState>& state)
{
    namespace org = tl::organization;
    switch (state ? state->typeId() : 0) {
        case org::TL_registrationStateRegistrationOpen::kTypeId:
            return RVOrganization::RegistrationOpen;
        case org::TL_registrationStateRegistrationInvited::kTypeId:
            return RVOrganization::Invited;
        case org::TL_registrationStateRegistered::kTypeId:
            return RVOrganization::Registered;
        default:
            return RVOrganization::NotRegistered;
    }
}

// Null and unknown types both give TypeNone. leaveOrganization treats that like an open
// organisation, because it tests for TypeInvitesOnly alone.
qint32 registrationTypeOf(const QSharedPointer<tl::organization::TLRegistrationType>& type)
{
    namespace org = tl::organization;
    switch (type ? type->typeId() : 0) {
        case org::TL_registrationTypeOpen::kTypeId:
            return RVOrganization::TypeOpen;
        case org::TL_registrationTypeInvitesOnly::kTypeId:
            return RVOrganization::TypeInvitesOnly;
        default:
            return RVOrganization::TypeNone;
    }
}

QString emailText(const QSharedPointer<tl::TLEmail>& email)
{
    // An absent email, or one of a kind that asEmail does not accept, gives an empty string rather
    // than an error.
    tl::TL_email* address = email ? email->asEmail() : nullptr;
    return address ? fromTLstring(address->address) : QString();
}

// The record's fields, in their order; the context is not touched.
void setFields(RVOrganization* organization, const tl::organization::TL_organization& record)
{
    // The same fields that makeRecord passes to the constructor; a field added to one belongs in
    // the other, or new and refreshed records will differ. Searchability and registration type are
    // not among them, as they come with the full record in updateOrganizationFull.
    organization->setName(fromTLstring(record.name));
    organization->setDescription(fromTLstring(record.description));
    organization->setEmail(emailText(record.email));
    organization->setAlias(fromTLstring(record.alias));
    organization->setEditableProfiles(record.editableProfiles.value);
    organization->setCategory(RVOrgCategory(record.category));
    organization->setSubcategory(RVOrgSubcategory(record.subcategory));
    organization->setPhoto(record.photo);
    organization->setRegistrationState(registrationStateOf(record.registrationState));
}

// Can be null outside the application's running time, for instance when an account is destroyed
// late in shutdown, so callers test the result and carry on without contexts.
RVAppManager* appManager()
{
    return RVAppManager::instance();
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
    // Iterating over a copy leaves handlers free to change the live set. Each subscriber is
    // removed before it is told, so none is told twice.
    const QSet<AccountSubscriber*> subscribers = subscribers_;
    for (AccountSubscriber* subscriber : subscribers) {
        // False when an earlier handler already removed or deleted this subscriber. Its pointer in
        // the copy may then dangle and must not be touched.
        if (!subscribers_.remove(subscriber))
            continue;
        // With the pointer cleared first, a subscriber deleted inside its own callback does not
        // try to unsubscribe from an account that is being destroyed.
        subscriber->account_ = nullptr;
        subscriber->onAccountDestroyed();
    }
}

void Account::notifyUpdated()
{
    // A subscriber added by a handler during the pass is not in the copy and first hears of the
    // next change.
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
    // Without the qualification this would call itself. The result is null after detachment, and
    // also when the account is not a persistent one.
    Account* account = AccountSubscriber::account();
    return account ? account->asPersistent() : nullptr;
}

PersistentAccount::PersistentAccount(qint64 id) : Account(id) {}

// Runs `call` on the persistent subscribers only, with the same copy-and-check pass as
// notifyUpdated. The subscription test comes first in the condition because the kind query
// dereferences the pointer. The template is defined here, ahead of its uses in this source file.
template <class Call>
void PersistentAccount::notifyPersistent(Call call)
{
    for (AccountSubscriber* subscriber : subscribers()) {
        if (isSubscribed(subscriber) && subscriber->isPersistentSubscriber())
            call(subscriber->asPersistentSubscriber());
    }
}

PersistentAccount::~PersistentAccount()
{
    // The copied map shares ownership of the records, so they outlive the whole pass even if
    // removing a context or a handler changes organizations_. Subscribers are still attached here;
    // the base destructor detaches them afterwards, so they hear of each removed organisation
    // before they hear that the account is gone.
    const OrganizationMap organizations = organizations_;
    for (auto it = organizations.cbegin(); it != organizations.cend(); ++it) {
        // The context goes before subscribers are told, so a handler must not expect to find it
        // still registered. The flag is false here, whereas leaveOrganization passes true.
        if (RVAppManager* manager = appManager())
            manager->removeContext(it.key(), false);
        RVOrganization* organization = it.value().get();
        notifyPersistent([organization](PersistentAccountSubscriber* subscriber) {
            subscriber->onOrganizationRemoved(organization);
        });
    }
}

bool PersistentAccount::isRegisteredInDefaultOrganization() const
{
    // The feature switch outranks the record: while it is off the answer is false even for an
    // organisation stored as Registered.
    if (!config::isFeatureAvailable(kDefaultOrganizationFeature))
        return false;
    const RVOrganization* organization = known(config::runtimeConfig().defaultOrganizationId);
    return organization && organization->registrationState() == RVOrganization::Registered;
}

bool PersistentAccount::isBusinessFeatureAvailable() const
{
    return config::isFeatureAvailable(kBusinessFeature);
}

bool PersistentAccount::isFeature5Available() const
{
    return config::isFeatureAvailable(kFeature5);
}

bool PersistentAccount::isHomeScreenAvailable() const
{
    return config::isFeatureAvailable(kHomeScreenFeature);
}

// Applies a whole account record. The order matters: organisations first, then the users and roles
// that refer to them, and one account notification at the end. Organisations missing from the
// record are left in the map; this method does not remove them.
void PersistentAccount::update(const tl::TL_account& record)
{
    // A record for another account is refused before anything is changed, and subscribers are not
    // notified.
    if (id() != qint64(record.id.value)) {
        AppLog::instance()->msgv(nullptr, AppLog::Critical, true, LogNormal,
                                 "PersistentAccount::update() different account id");
        return;
    }
    // Shared by the joined and invited lists. With 7 already known and a list of 7 and 9, 7 is
    // refreshed and 9 is added; should 9 also be in the second list, it is by then known and is
    // refreshed from there.
    const auto addOrRefresh = [this](const QSharedPointer<tl::organization::TLOrganization>& item) {
        const tl::organization::TL_organization* organization =
            item ? item->asOrganization() : nullptr;
        if (!organization)
            return;
        if (known(organization->id.value))
            updateOrganization(*organization);
        else
            addOrganization(*organization);
    };
    for (const auto& organization : record.joinedOrganizations)
        addOrRefresh(organization);
    for (const QSharedPointer<tl::TLUser>& user : record.users) {
        if (!user)
            continue;
        // Users follow the joined organisations because adding or refreshing those asks the
        // manager to create their contexts. A user whose organisation has no context at this point
        // is skipped.
        if (Context* context = Context::find(user->organizationId_.value))
            context->model()->addUser(user, false);
    }
    for (const auto& organization : record.invitedOrganizations)
        addOrRefresh(organization);

    // Organisation roles are rebuilt from nothing, so a role no longer in the record disappears.
    // std::as_const keeps the loop from detaching the implicitly shared container.
    for (const QSharedPointer<RVOrganization>& organization : std::as_const(organizations_)) {
        if (organization)
            organization->clearRoles();
    }
    namespace adm = tl::administration;
    for (const QSharedPointer<adm::TLMembership>& item : record.roles) {
        const adm::TL_membership* membership = item ? item->asMembership() : nullptr;
        const adm::TL_accountRole* role =
            membership && membership->role ? membership->role->asAccountRole() : nullptr;
        // A membership needs both a readable role and a context saying where it applies; otherwise
        // it grants nothing.
        if (!role || !membership->context)
            continue;
        if (adm::TL_roleContextOrganization* context =
                membership->context->asRoleContextOrganization()) {
            // Roles are handled after both lists, so organisations first seen in this record are
            // found too. A role for an unknown organisation is dropped.
            if (RVOrganization* organization = known(context->organizationId.value))
                organization->addRole(QSharedPointer<AccountRole>::create(*role));
        } else if (membership->context->asRoleContextGlobal()) {
            addGlobalRole(QSharedPointer<AccountRole>::create(*role));
        }
    }
    notifyUpdated();
}

QSharedPointer<RVOrganization> PersistentAccount::makeRecord(
    const tl::organization::TL_organization& record)
{
    return QSharedPointer<RVOrganization>::create(
        this, record.id.value, fromTLstring(record.name), fromTLstring(record.description),
        emailText(record.email), fromTLstring(record.alias), record.editableProfiles.value,
        record.category, record.subcategory, record.photo,
        registrationStateOf(record.registrationState));
}

// Adds an organisation once; a second call with the same id changes nothing and notifies nobody.
// Use updateOrganization to refresh a known one.
void PersistentAccount::addOrganization(const tl::organization::TL_organization& record)
{
    const qint32 id = record.id.value;
    if (organizations_.contains(id))
        return;
    const QSharedPointer<RVOrganization> organization = makeRecord(record);
    // Stored before the context is created and before handlers run, so a lookup by id from either
    // already finds the record.
    organizations_.insert(id, organization);
    if (RVAppManager* manager = appManager())
        manager->createContext(organization.get());
    RVOrganization* added = organization.get();
    notifyPersistent([added](PersistentAccountSubscriber* subscriber) {
        subscriber->onOrganizationAdded(added);
    });
}

void PersistentAccount::updateOrganization(const tl::organization::TL_organization& record)
{
    RVOrganization* organization = known(record.id.value);
    if (!organization)
        return;
    // The existing object is edited in place, so pointers held by contexts and subscribers remain
    // valid and show the new values.
    setFields(organization, record);
    // Requested for a known organisation as well, after the fields are set, so the manager sees
    // the refreshed registration state.
    if (RVAppManager* manager = appManager())
        manager->createContext(organization);
    notifyOrganizationUpdated(organization);
}

void PersistentAccount::updateOrganizationFull(const tl::organization::TL_organizationFull& record)
{
    RVOrganization* organization = known(record.id.value);
    if (!organization)
        return;
    // The nested basic record is optional. Without it the name, photo and other basic fields keep
    // their values, while searchability and registration type are still applied.
    if (const tl::organization::TL_organization* fields =
            record.organization ? record.organization->asOrganization() : nullptr)
        setFields(organization, *fields);
    organization->setSearchable(record.searchable.value);
    organization->setRegistrationType(registrationTypeOf(record.registrationType));
    notifyOrganizationUpdated(organization);
}

void PersistentAccount::joinOrganization(qint32 id, const QString& token)
{
    RVOrganization* organization = known(id);
    if (!organization)
        return;
    // The state is set first, so both the update handlers and the manager see the organisation as
    // Registered.
    organization->setRegistrationState(RVOrganization::Registered);
    notifyOrganizationUpdated(organization);
    if (RVAppManager* manager = appManager()) {
        // The context is requested before the manager hears of the join with its token, and
        // subscribers get onOrganizationJoined last, when both steps are done.
        manager->createContext(organization);
        manager->onOrganizationJoined(id, token);
    }
    notifyPersistent([organization](PersistentAccountSubscriber* subscriber) {
        subscriber->onOrganizationJoined(organization);
    });
}

// Leaving keeps the record in the map and changes only its state, so the organisation can still be
// shown or joined again. An unknown id does nothing.
void PersistentAccount::leaveOrganization(qint32 id)
{
    // Held for the whole pass: a subscriber may drop the map's entry.
    const QSharedPointer<RVOrganization> held = organization(id);
    RVOrganization* organization = held.get();
    if (!organization)
        return;
    // The state to fall back to depends on how people get in: an invites-only organisation becomes
    // NotRegistered, while other types, TypeNone included, return to RegistrationOpen.
    organization->setRegistrationState(organization->registrationType() ==
                                               RVOrganization::TypeInvitesOnly
                                           ? RVOrganization::NotRegistered
                                           : RVOrganization::RegistrationOpen);
    // Subscribers see the new state while the context is still in place; it is removed next, and
    // onOrganizationLeft follows after that.
    notifyOrganizationUpdated(organization);
    if (RVAppManager* manager = appManager())
        manager->removeContext(id, true);
    notifyPersistent([organization](PersistentAccountSubscriber* subscriber) {
        subscriber->onOrganizationLeft(organization);
    });
}

void PersistentAccount::updateOrganizationName(qint32 id, const QString& name)
{
    // Like the other single-field setters below, this ignores an unknown id and notifies even when
    // the value is unchanged.
    if (RVOrganization* organization = known(id)) {
        organization->setName(name);
        notifyOrganizationUpdated(organization);
    }
}

void PersistentAccount::updateOrganizationPhoto(qint32 id, const QSharedPointer<tl::TLPhoto>& photo)
{
    if (RVOrganization* organization = known(id)) {
        organization->setPhoto(photo);
        notifyOrganizationUpdated(organization);
    }
}

void PersistentAccount::setOrganizationRegistrationState(qint32 id, qint32 state)
{
    if (RVOrganization* organization = known(id)) {
        organization->setRegistrationState(state);
        notifyOrganizationUpdated(organization);
    }
}

void PersistentAccount::setOrganizationRegistrationType(qint32 id, qint32 type)
{
    if (RVOrganization* organization = known(id)) {
        organization->setRegistrationType(type);
        notifyOrganizationUpdated(organization);
    }
}

void PersistentAccount::setOrganizationSearchable(qint32 id, bool searchable)
{
    if (RVOrganization* organization = known(id)) {
        organization->setSearchable(searchable);
        notifyOrganizationUpdated(organization);
    }
}

QSharedPointer<RVOrganization> PersistentAccount::organization(qint32 id) const
{
    // Null for an unknown id. The returned shared pointer keeps the record alive even if the map
    // drops it, which the raw pointer from known() does not.
    return organizations_.value(id);
}

QList<QSharedPointer<RVOrganization>> PersistentAccount::organizations() const
{
    return organizations_.values();
}

QSharedPointer<RVOrganization> PersistentAccount::defaultOrganization() const
{
    // Looks only at the configured id, not at the feature switch, so it may return a record while
    // isRegisteredInDefaultOrganization answers false.
    return organization(config::runtimeConfig().defaultOrganizationId);
}

RVOrganization* PersistentAccount::known(qint32 id) const
{
    // The raw pointer is borrowed from the map and lasts only while the map or another owner holds
    // the record. Code that runs handlers able to drop the entry needs organization() instead.
    return organizations_.value(id).get();
}

void PersistentAccount::updateNotifySettings(
    const QSharedPointer<tl::TLAccountNotifySettings>& settings)
{
    // A record carries either one state for everything or the state of a single group: slot 0
    // users, 1 chats, 2 channels, 3 emails. A channels record therefore changes slot 2 and leaves
    // the other three alone. A null or unknown record changes nothing, yet subscribers are still
    // notified.
    if (settings) {
        if (tl::TL_accountNotifySettingsAll* all = settings->asAccountNotifySettingsAll())
            notificationsSettings_.setAllState(NotificationsState(all->state));
        else if (tl::TL_accountNotifySettingsUsers* users =
                     settings->asAccountNotifySettingsUsers())
            notificationsSettings_.setState(0, NotificationsState(users->state));
        else if (tl::TL_accountNotifySettingsChats* chats =
                     settings->asAccountNotifySettingsChats())
            notificationsSettings_.setState(1, NotificationsState(chats->state));
        else if (tl::TL_accountNotifySettingsChannels* channels =
                     settings->asAccountNotifySettingsChannels())
            notificationsSettings_.setState(2, NotificationsState(channels->state));
        else if (tl::TL_accountNotifySettingsEmails* emails =
                     settings->asAccountNotifySettingsEmails())
            notificationsSettings_.setState(3, NotificationsState(emails->state));
    }
    notifyUpdated();
}

void PersistentAccount::resetNotificationsSettings()
{
    // Unlike updateNotifySettings, this does not notify subscribers.
    notificationsSettings_.reset();
}

bool PersistentAccount::isBusiness() const
{
    // The stored flag counts only while the feature is on; switching the feature off hides it
    // without clearing it.
    return config::isFeatureAvailable(kBusinessFeature) && business_;
}

void PersistentAccount::setBusiness(bool business)
{
    // Compares the stored flag, not isBusiness(), so a change is kept and announced even while the
    // feature is off.
    if (business_ == business)
        return;
    business_ = business;
    notifyUpdated();
}

void PersistentAccount::addGlobalRole(const QSharedPointer<AccountRole>& role)
{
    // Null roles are kept out, which lets hasGlobalPermission dereference the entries without a
    // check.
    if (role)
        globalRoles_.insert(role->id(), role);
}

void PersistentAccount::removeGlobalRole(qint64 id)
{
    globalRoles_.remove(id);
}

void PersistentAccount::clearGlobalRoles()
{
    globalRoles_.clear();
}

// One role granting the code is enough. Roles held within an organisation are not consulted, so a
// permission granted only there gives false here.
bool PersistentAccount::hasGlobalPermission(qint32 code) const
{
    for (const QSharedPointer<AccountRole>& role : globalRoles_) {
        if (role->hasPermission(code))
            return true;
    }
    return false;
}

void PersistentAccount::notifyOrganizationUpdated(RVOrganization* organization)
{
    // Taken once before any handler runs. For the default organisation a persistent subscriber
    // gets two calls, the organisation update and then the account update; other subscribers get
    // only the second.
    const bool isDefault = organization && organization->isDefault();
    for (AccountSubscriber* subscriber : subscribers()) {
        if (isSubscribed(subscriber) && subscriber->isPersistentSubscriber())
            subscriber->asPersistentSubscriber()->onOrganizationUpdated(organization);
        // The first callback may have deleted or unsubscribed this subscriber, so it is checked
        // again.
        if (isDefault && isSubscribed(subscriber))
            subscriber->onAccountUpdated();
    }
}

TempAccount::~TempAccount()
{
    // Works on a copy, so a change to the map while contexts are being removed cannot upset the
    // iteration. No organisation callbacks are sent here, unlike in the persistent account's
    // destructor.
    const auto organizations = organizations_;
    for (auto it = organizations.cbegin(); it != organizations.cend(); ++it) {
        if (RVAppManager* manager = appManager())
            manager->removeContext(it.key(), true);
    }
}

bool TempAccount::isRegisteredInDefaultOrganization() const
{
    // No record is consulted: for a temporary account the feature switch alone decides.
    return config::isFeatureAvailable(kDefaultOrganizationFeature);
}

void TempAccount::addOrganizations(const tl::core::TLptrVector<tl::acl::TLTempPermissionSet>& sets)
{
    for (const QSharedPointer<tl::acl::TLTempPermissionSet>& item : sets) {
        const tl::acl::TL_tempPermissionSet* set = item ? item->asTempPermissionSet() : nullptr;
        if (!set)
            continue;
        const qint32 id = set->organizationId.value;
        const QString token = fromTLstring(set->organizationToken);
        // The token and permissions are stored before the context is requested, so a lookup during
        // its creation finds them. Entries that are null or of another kind were skipped above.
        organizations_.insert(
            id, QSharedPointer<RVTempOrganization>::create(id, token, set->permissions));
        if (RVAppManager* manager = appManager())
            manager->createTempContext(id, token);
    }
}

QSharedPointer<RVTempOrganization> TempAccount::organization(qint32 id) const
{
    // Null when no permission set has been added for this id.
    return organizations_.value(id);
}

}  // namespace crv::base
