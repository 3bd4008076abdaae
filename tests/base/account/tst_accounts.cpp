/*
 * Exercises persistent and temporary accounts against a real RVAppManager: organisations, roles,
 * notification settings, and the contexts and cache folders that follow from them. Helper
 * functions build protocol records, the slots feed these to an account, and small subscriber
 * classes write each callback down as a string so that content and order are compared together.
 * Accounts are never handed the manager, yet their contexts turn up in it, so init() has to create
 * it before an account adds anything. Organisation 3 plays the default organisation throughout,
 * and its updates bring an extra account-wide call. main() redirects the data directory before the
 * suite picks its storage root.
 */
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "base/account/account.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/notificationsettings.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

using crv::base::Account;
using crv::base::AccountRole;
using crv::base::AccountSubscriber;
using crv::base::NotificationsState;
using crv::base::PersistentAccount;
using crv::base::PersistentAccountSubscriber;
using crv::base::RVAppManager;
using crv::base::RVOrganization;
using crv::base::RVTempOrganization;
using crv::base::TempAccount;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace adm = tl::administration;
namespace org = tl::organization;

namespace {

// Constructor ids of the four registration states. The value 0 is not one of them; record() and
// the data tables use it for "no state at all".
constexpr quint32 kNotAllowed = 0xa87e36ff;
constexpr quint32 kOpen = 0xbaec9d26;
constexpr quint32 kInvited = 0xdd31d20d;
constexpr quint32 kRegistered = 0x07088f16;

// A protocol object of a constructor without fields, read from its id.
template <class T>
QSharedPointer<T> fromId(quint32 typeId)
{
    // The object is obtained by writing the id and letting T::create() read it back. The cast to
    // int keeps the 32 bits, so ids above 0x7fffffff such as 0xa87e36ff survive. Nothing follows
    // the id in the stream, so this works only for constructors that read no fields.
    tl::core::TLstream stream;
    stream << int(typeId);
    return T::create(stream);
}

QSharedPointer<org::TL_organization> record(qint32 id, quint32 state,
                                            const QString& name = QString())
{
    auto organization = QSharedPointer<org::TL_organization>::create();
    organization->id = TLint(id);
    organization->email = QSharedPointer<tl::TL_email>::create(
        TLstring(QStringLiteral("org%1@example.org").arg(id)), TLBool(true));
    organization->name = TLstring(name.isEmpty() ? QStringLiteral("Org %1").arg(id) : name);
    organization->description = TLstring(QStringLiteral("About %1").arg(id));
    organization->alias = TLstring(QStringLiteral("org%1").arg(id));
    organization->photo = QSharedPointer<tl::TL_photoEmpty>::create();
    // With state 0 the pointer stays null, which is the "absent" row of registrationStates().
    if (state != 0)
        organization->registrationState = fromId<org::TLRegistrationState>(state);
    organization->editableProfiles = TLBool(true);
    return organization;
}

// Takes permissions as constructor ids. The role type is global even for a role meant for one
// organisation; the scope comes from the context that membership() puts beside the role.
QSharedPointer<adm::TL_accountRole> roleRecord(qint64 id, const QList<quint32>& permissions)
{
    auto role = QSharedPointer<adm::TL_accountRole>::create();
    role->id = TLlong(quint64(id));
    role->name = TLstring(QStringLiteral("role %1").arg(id));
    role->roleType = QSharedPointer<adm::TL_accountRoleTypeGlobal>::create();
    for (quint32 permission : permissions)
        role->permissions.append(fromId<adm::TLPermission>(permission));
    return role;
}

// Organisation 0 stands for the global context.
QSharedPointer<adm::TLMembership> membership(qint64 roleId, const QList<quint32>& permissions,
                                             qint32 organizationId)
{
    QSharedPointer<adm::TLRoleContext> context;
    if (organizationId == 0)
        context = QSharedPointer<adm::TL_roleContextGlobal>::create();
    else
        context = QSharedPointer<adm::TL_roleContextOrganization>::create(TLint(organizationId));
    return QSharedPointer<adm::TL_membership>::create(roleRecord(roleId, permissions), context);
}

// The organisation id is used twice, as the user's organisation and inside the token.
// selfUser(101, 7) therefore carries "token-7", which updateAppliesTheRecord() later reads back
// from context 7.
QSharedPointer<tl::TLUser> selfUser(qint32 id, qint32 organizationId)
{
    return QSharedPointer<tl::TL_userSelf>::create(
        TLint(id), TLint(organizationId), TLstring(QStringLiteral("Own")),
        TLstring(QStringLiteral("User")), TLstring(QString()), TLstring(QString()),
        TLstring(QString()), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false),
        TLstring(QStringLiteral("token-%1").arg(organizationId)),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
}

// An editable outline of an account record. Tests fill the lists, may copy the whole and change
// parts of it, and call build() for each update. The lists hold shared pointers, so a copy such as
// "second = first" refers to the same organisation objects until a list is replaced.
struct AccountRecord {
    // Matches the id the tests give their PersistentAccount. update() ignores a record with any
    // other id, so a test that changes one must change both.
    qint32 id = 42;
    QList<QSharedPointer<org::TL_organization>> joined;
    QList<QSharedPointer<org::TL_organization>> invited;
    QList<QSharedPointer<adm::TLMembership>> roles;
    QList<QSharedPointer<tl::TLUser>> users;

    tl::TL_account build() const
    {
        tl::TL_account account;
        account.id = TLint(id);
        account.phone = TLstring(QStringLiteral("+100200300"));
        account.email = TLstring(QStringLiteral("user@example.org"));
        for (const auto& organization : joined)
            account.joinedOrganizations.append(organization);
        for (const auto& organization : invited)
            account.invitedOrganizations.append(organization);
        for (const auto& role : roles)
            account.roles.append(role);
        for (const auto& user : users)
            account.users.append(user);
        return account;
    }
};

// Writes every call it hears, in order.
class Recorder : public PersistentAccountSubscriber {
public:
    using PersistentAccountSubscriber::PersistentAccountSubscriber;
    // Account-wide calls are stored as a bare word, organisation calls as a word and an id, for
    // example "updated 7". The expected lists in the tests rely on exactly this spelling.
    void onAccountUpdated() override { calls.append(QStringLiteral("account")); }
    void onAccountDestroyed() override { calls.append(QStringLiteral("destroyed")); }
    void onOrganizationAdded(RVOrganization* o) override { note("added", o); }
    void onOrganizationUpdated(RVOrganization* o) override { note("updated", o); }
    void onOrganizationRemoved(RVOrganization* o) override { note("removed", o); }
    void onOrganizationJoined(RVOrganization* o) override { note("joined", o); }
    void onOrganizationLeft(RVOrganization* o) override { note("left", o); }
    QStringList calls;

private:
    // Reads the id while the callback is running and keeps only text, so the entries stay readable
    // after the organisation and the account are gone.
    void note(const char* what, RVOrganization* organization)
    {
        calls.append(QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(organization->id()));
    }
};

// Derives from the general subscriber, which has no organisation callbacks here. Set beside a
// Recorder on the same account, it shows which changes reach subscribers that know nothing about
// organisations.
class PlainRecorder : public AccountSubscriber {
public:
    using AccountSubscriber::AccountSubscriber;
    void onAccountUpdated() override { calls.append(QStringLiteral("account")); }
    void onAccountDestroyed() override { calls.append(QStringLiteral("destroyed")); }
    QStringList calls;
};

// Counts calls only, since the callback carries no detail about what changed. Tests read the
// settings themselves to see the outcome.
class SettingsRecorder : public crv::base::NotificationsSettingsSubscriber {
public:
    void onNotificationsSettingsChanged() override { ++changes; }
    int changes = 0;
};

// Keeps the order of the list, so comparing the result checks the order of the organisations as
// well as their presence.
QList<qint32> idsOf(const QList<QSharedPointer<RVOrganization>>& organizations)
{
    QList<qint32> ids;
    for (const auto& organization : organizations)
        ids.append(organization->id());
    return ids;
}

}  // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around every test
// and every row of a data table. A slot ending in _data fills the table for the slot of the same
// name. State that must not leak between rows therefore has to be renewed in init() or removed in
// cleanup().
class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // writableLocation() follows XDG_DATA_HOME on Linux, so there the root lies inside the
        // temporary directory made in main(). It must be set before a context is opened, because
        // the cache folders are placed below it.
        crv::config::setStorageRootPath(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Brivola/data"));
        QVERIFY(QDir().mkpath(crv::config::storageRootPath()));
        QString reason;
        // A failure here makes Qt Test skip the remaining tests, and the reason filled in by the
        // rig is what gets printed.
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }

    void init()
    {
        // The rig comes first because the manager below is constructed with the service it
        // provides.
        QVERIFY(rig_.setUp(false));
        crv::config::authKeyRecord().reset();
        // Accounts in the tests are built from an id alone and still open contexts in this
        // manager. It has to exist for as long as a test expects contexts; withoutManager() drops
        // it on purpose.
        manager_ = std::make_unique<RVAppManager>(nullptr, rig_.service);
    }
    void cleanup()
    {
        // The manager goes before the rig whose service it was given. The cache is removed last,
        // once no context is left, so that a folder from one test cannot satisfy an exists() check
        // in the next.
        manager_.reset();
        rig_.tearDown();
        QDir(crv::config::storageRootPath() + QStringLiteral("/cache")).removeRecursively();
    }

    // The kind queries and the feature answers with this version's switches.
    void kindsAndFeatures_data()
    {
        // The three persistent rows differ only in the last column: being invited to the default
        // organisation does not count as being registered there. The temporary account counts as
        // registered although no organisation was added to it.
        QTest::addColumn<bool>("persistent");
        QTest::addColumn<quint32>("defaultState");
        QTest::addColumn<bool>("business");
        QTest::addColumn<bool>("feature5");
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("defaultRegistered");
        QTest::newRow("persistent, no default organisation")
            << true << 0u << true << true << false << false;
        QTest::newRow("persistent, invited to the default")
            << true << kInvited << true << true << false << false;
        QTest::newRow("persistent, member of the default")
            << true << kRegistered << true << true << false << true;
        QTest::newRow("temporary") << false << 0u << false << false << false << true;
    }
    void kindsAndFeatures()
    {
        QFETCH(bool, persistent);
        QFETCH(quint32, defaultState);
        std::unique_ptr<Account> account;
        if (persistent) {
            auto own = std::make_unique<PersistentAccount>(42);
            // State 0 means that no default organisation is added, which differs from adding one
            // whose record has no state.
            if (defaultState != 0)
                own->addOrganization(*record(3, defaultState));
            account = std::move(own);
        } else {
            account = std::make_unique<TempAccount>(900);
        }
        QCOMPARE(account->isPersistent(), persistent);
        QCOMPARE(account->isTemp(), !persistent);
        QCOMPARE(account->asPersistent() != nullptr, persistent);
        QCOMPARE(account->asTemp() != nullptr, !persistent);
        QTEST(account->isBusinessFeatureAvailable(), "business");
        QTEST(account->isFeature5Available(), "feature5");
        QTEST(account->isHomeScreenAvailable(), "home");
        QTEST(account->isRegisteredInDefaultOrganization(), "defaultRegistered");
        QVERIFY(!account->isNull());
        // An account built without an id is null, while one built with 42 or 900 is not.
        QVERIFY(PersistentAccount().isNull());
    }

    // Subscribers hear while subscribed; a dead one is forgotten; the
    // account's end detaches the rest once.
    void subscribersAddedRemovedDestroyed()
    {
        // Held by pointer so that the account can be ended while its subscribers are still alive.
        auto account = std::make_unique<PersistentAccount>(42);
        PlainRecorder stays(account.get());
        auto leaves = std::make_unique<Recorder>(account.get());
        QCOMPARE(leaves->account(), account.get());
        account->notifyUpdated();
        QCOMPARE(leaves->calls, QStringList{QStringLiteral("account")});
        // Destroying a subscriber must also take it off the account's list. Otherwise the next
        // notifyUpdated() would call into a freed object.
        leaves.reset();
        account->notifyUpdated();
        QCOMPARE(stays.calls, QStringList({QStringLiteral("account"), QStringLiteral("account")}));

        account->removeSubscriber(&stays);
        account->notifyUpdated();
        QCOMPARE(stays.calls.size(), 2);
        // Subscribing again by hand must work like the constructor did: the recorder hears the
        // account's end once, and its account() then turns null instead of pointing at freed
        // memory.
        account->addSubscriber(&stays);
        account.reset();
        QCOMPARE(stays.calls.last(), QStringLiteral("destroyed"));
        QCOMPARE(stays.calls.count(QStringLiteral("destroyed")), 1);
        QCOMPARE(stays.account(), nullptr);
        // A subscriber of a temporary account sees no persistent account.
        TempAccount temporary(900);
        // Recorder::account() answers with the persistent type, so it gives null for a temporary
        // account although the subscription exists. The base class's account() is hidden by it and
        // has to be named in full to see the temporary one.
        Recorder onTemporary(&temporary);
        QCOMPARE(onTemporary.account(), nullptr);
        QCOMPARE(onTemporary.AccountSubscriber::account(), &temporary);
    }

    void organizationUpdateReachesSubscribers_data()
    {
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QStringList>("persistentCalls");
        QTest::addColumn<QStringList>("plainCalls");
        // A change to the default organisation is also a change of the account: "updated 3" comes
        // first, then "account", and the plain subscriber hears the second. For organisation 7 the
        // plain subscriber hears nothing.
        QTest::newRow("default organisation")
            << 3 << QStringList({QStringLiteral("updated 3"), QStringLiteral("account")})
            << QStringList{QStringLiteral("account")};
        QTest::newRow("other organisation")
            << 7 << QStringList{QStringLiteral("updated 7")} << QStringList();
    }
    void organizationUpdateReachesSubscribers()
    {
        QFETCH(qint32, id);
        PersistentAccount account(42);
        account.addOrganization(*record(id, kOpen));
        // Both subscribe after the organisation was added, so no "added" entry appears in the
        // expected lists.
        Recorder persistent(&account);
        PlainRecorder plain(&account);
        account.updateOrganizationName(id, QStringLiteral("Renamed"));
        QCOMPARE(account.organization(id)->name(), QStringLiteral("Renamed"));
        QTEST(persistent.calls, "persistentCalls");
        QTEST(plain.calls, "plainCalls");
    }

    // The record's state constructor gives the state; only members get a
    // context.
    void registrationStates_data()
    {
        QTest::addColumn<quint32>("constructor");
        QTest::addColumn<qint32>("state");
        QTest::newRow("not allowed") << kNotAllowed << qint32(RVOrganization::NotRegistered);
        QTest::newRow("open") << kOpen << qint32(RVOrganization::RegistrationOpen);
        QTest::newRow("invited") << kInvited << qint32(RVOrganization::Invited);
        QTest::newRow("registered") << kRegistered << qint32(RVOrganization::Registered);
        // Constructor 0 yields a record with a null state, which is read the same way as "not
        // allowed".
        QTest::newRow("absent") << 0u << qint32(RVOrganization::NotRegistered);
    }
    void registrationStates()
    {
        QFETCH(quint32, constructor);
        QFETCH(qint32, state);
        PersistentAccount account(42);
        Recorder recorder(&account);
        account.addOrganization(*record(7, constructor));
        QCOMPARE(account.organization(7)->registrationState(), state);
        QCOMPARE(manager_->findContext(7) != nullptr, state == RVOrganization::Registered);
        // One "added" call is expected whatever the state; opening a context for a member brings
        // no further call.
        QCOMPARE(recorder.calls, QStringList{QStringLiteral("added 7")});
    }

    void updateForAnotherIdChangesNothing()
    {
        PersistentAccount account(42);
        Recorder recorder(&account);
        LogRecorder log;
        AccountRecord other;
        other.id = 43;
        // The rejected record holds a membership in the default organisation. Had any of it been
        // applied, it would show in the organisations, the recorded calls or the manager's
        // contexts, and all three are checked.
        other.joined = {record(3, kRegistered)};
        account.update(other.build());
        QCOMPARE(log.count(QStringLiteral("PersistentAccount::update() different account id")), 1);
        // value(0) gives an empty string when the filter finds nothing, so the check then fails
        // cleanly instead of reading past the end of the list.
        QVERIFY(log.lines()
                    .filter(QStringLiteral("different account id"))
                    .value(0)
                    .contains(QStringLiteral("CRITICAL")));
        QVERIFY(account.organizations().isEmpty());
        QVERIFY(recorder.calls.isEmpty());
        QVERIFY(manager_->contexts().empty());
    }

    void updateAppliesTheRecord()
    {
        // Works in two rounds on one account. The first update creates everything; the second
        // sends a changed record and shows what is refreshed in place, what is rebuilt and what
        // stays.
        PersistentAccount account(42);
        Recorder recorder(&account);
        AccountRecord first;
        first.joined = {record(3, kRegistered), record(7, kRegistered)};
        first.invited = {record(9, kInvited)};
        // Each user belongs to a different organisation. User 102 belongs to organisation 9, which
        // is only invited and has no context, so the two contexts receive 100 and 101.
        first.users = {selfUser(100, 3), selfUser(101, 7), selfUser(102, 9)};
        // One role for each case: global, for organisation 3, and for organisation 99, which the
        // record does not list. The last must leave no trace, which is why ReportSpam is expected
        // to be absent from the global permissions.
        first.roles = {membership(1, {0x19c079c1}, 0), membership(2, {0xca67e5cb, 0x615505a0}, 3),
                       membership(3, {0x60bb9a93}, 99)};
        account.update(first.build());

        QCOMPARE(idsOf(account.organizations()), QList<qint32>({3, 7, 9}));
        // The update is announced once, after all organisations were added. Adding the default
        // organisation brings no "account" call of its own, unlike updating it in the second
        // round.
        QCOMPARE(recorder.calls,
                 QStringList({QStringLiteral("added 3"), QStringLiteral("added 7"),
                              QStringLiteral("added 9"), QStringLiteral("account")}));
        // Kept so that the second round can show that the same object was refreshed, and not
        // replaced by a new one.
        const QSharedPointer<RVOrganization> three = account.organization(3);
        QCOMPARE(three->email(), QStringLiteral("org3@example.org"));
        QCOMPARE(three->alias(), QStringLiteral("org3"));
        QCOMPARE(account.organization(9)->registrationState(), qint32(RVOrganization::Invited));
        QCOMPARE(manager_->contexts().size(), size_t(2));
        QVERIFY(manager_->findContext(3) && manager_->findContext(7));
        // Each member context got its own user.
        QVERIFY(manager_->findContext(3)->model()->user(100));
        // User 101 came with organisation 7, so finding it here would mean that users were spread
        // over all contexts.
        QVERIFY(!manager_->findContext(3)->model()->user(101));
        QVERIFY(manager_->findContext(7)->model()->user(101));
        QCOMPARE(manager_->findContext(7)->organizationToken(), QStringLiteral("token-7"));
        // Roles: organisation 3's own, the global one, none for 99.
        QVERIFY(three->hasPermission(AccountRole::CreateChannel));
        // The second id of role 2, 0x615505a0, has code 0 in permissionCodes(). Such a permission
        // is kept and answers as NoCode.
        QVERIFY(three->hasPermission(AccountRole::NoCode));
        QVERIFY(!account.organization(7)->hasPermission(AccountRole::CreateChannel));
        QVERIFY(account.hasGlobalPermission(AccountRole::EditRole));
        QVERIFY(!account.hasGlobalPermission(AccountRole::ReportSpam));

        // Again, with other roles: only refreshes; organisation roles are
        // rebuilt, a global role the record no longer holds stays.
        crv::base::Context* context3 = manager_->findContext(3);
        recorder.calls.clear();
        // Only the joined organisations, users and roles are changed. The invited organisation 9
        // is carried over, which explains "updated 9" in the calls below.
        AccountRecord second = first;
        second.joined = {record(3, kRegistered, QStringLiteral("Clinic")), record(7, kRegistered)};
        second.users.clear();
        second.roles = {membership(5, {0x60bb9a93}, 3)};
        account.update(second.build());
        // The first "account" belongs to the update of default organisation 3; the second closes
        // the whole update. A record that changes the default organisation therefore notifies
        // account subscribers twice.
        QCOMPARE(recorder.calls,
                 QStringList({QStringLiteral("updated 3"), QStringLiteral("account"),
                              QStringLiteral("updated 7"), QStringLiteral("updated 9"),
                              QStringLiteral("account")}));
        QCOMPARE(account.organization(3), three);
        QCOMPARE(three->name(), QStringLiteral("Clinic"));
        QCOMPARE(manager_->findContext(3), context3);
        QVERIFY(!three->hasPermission(AccountRole::CreateChannel));
        QVERIFY(three->hasPermission(AccountRole::ReportSpam));
        QVERIFY(account.hasGlobalPermission(AccountRole::EditRole));
    }

    void addKnownOrganizationDoesNothing()
    {
        PersistentAccount account(42);
        Recorder recorder(&account);
        account.addOrganization(*record(7, kOpen, QStringLiteral("First")));
        // The second record is ignored as a whole: neither the name nor the state changes, and
        // although it says registered, no context is opened. To refresh a known organisation, use
        // updateOrganization(), as organizationSetters() does.
        account.addOrganization(*record(7, kRegistered, QStringLiteral("Second")));
        QCOMPARE(account.organization(7)->name(), QStringLiteral("First"));
        QCOMPARE(account.organization(7)->registrationState(),
                 qint32(RVOrganization::RegistrationOpen));
        QVERIFY(!manager_->findContext(7));
        QCOMPARE(recorder.calls, QStringList{QStringLiteral("added 7")});
    }

    // A join starts the context with its token; a leave keeps the record and
    // takes the context with its cache folder.
    void joinAndLeave_data()
    {
        // The state after leaving depends on the registration type: with TypeInvitesOnly the user
        // ends as NotRegistered, with TypeNone or TypeOpen as RegistrationOpen.
        QTest::addColumn<qint32>("id");
        QTest::addColumn<qint32>("type");
        QTest::addColumn<qint32>("leftState");
        QTest::addColumn<QStringList>("joinCalls");
        QTest::newRow("open registration")
            << 9 << qint32(RVOrganization::TypeNone) << qint32(RVOrganization::RegistrationOpen)
            << QStringList({QStringLiteral("updated 9"), QStringLiteral("joined 9")});
        QTest::newRow("invites only")
            << 9 << qint32(RVOrganization::TypeInvitesOnly) << qint32(RVOrganization::NotRegistered)
            << QStringList({QStringLiteral("updated 9"), QStringLiteral("joined 9")});
        QTest::newRow("default organisation")
            << 3 << qint32(RVOrganization::TypeOpen) << qint32(RVOrganization::RegistrationOpen)
            << QStringList({QStringLiteral("updated 3"), QStringLiteral("account"),
                            QStringLiteral("joined 3")});
    }
    void joinAndLeave()
    {
        QFETCH(qint32, id);
        QFETCH(qint32, type);
        QFETCH(qint32, leftState);
        PersistentAccount account(42);
        account.addOrganization(*record(id, kInvited));
        // Set before the recorder subscribes, so that this change stays out of the expected join
        // calls.
        account.setOrganizationRegistrationType(id, type);
        Recorder recorder(&account);

        account.joinOrganization(id, QStringLiteral("token-joined"));
        QCOMPARE(account.organization(id)->registrationState(), qint32(RVOrganization::Registered));
        // The state change is announced before the join itself. For the default organisation the
        // "account" call falls between the two.
        QTEST(recorder.calls, "joinCalls");
        crv::base::Context* context = manager_->findContext(id);
        QVERIFY(context);
        QCOMPARE(context->organizationToken(), QStringLiteral("token-joined"));
        const QString folder = cacheFolder(id);
        QVERIFY(QDir(folder).exists());
        // Puts a file into the cache folder, so that leaving has to remove the contents too;
        // removing an empty directory would not be enough.
        QFile leftover(folder + QStringLiteral("/leftover"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        recorder.calls.clear();
        // A QPointer turns null when its object is destroyed. It shows that the context is already
        // gone when leaveOrganization() returns, with no event loop run in between. The plain
        // pointer must not be used after that call.
        QPointer<crv::base::Context> watched = context;
        account.leaveOrganization(id);
        QCOMPARE(account.organization(id)->registrationState(), leftState);
        QCOMPARE(idsOf(account.organizations()), QList<qint32>{id});
        QVERIFY(watched.isNull());
        QVERIFY(!manager_->findContext(id));
        QVERIFY(!QDir(folder).exists());
        // Only the first and last calls are compared, which leaves room for the extra "account"
        // call that an update of the default organisation brings.
        QCOMPARE(recorder.calls.first(), QStringLiteral("updated %1").arg(id));
        QCOMPARE(recorder.calls.last(), QStringLiteral("left %1").arg(id));
    }

    void unknownOrganizationOperationsDoNothing()
    {
        PersistentAccount account(42);
        // A known organisation is present so that an operation on 5 that wrongly hit another entry
        // would be recorded.
        account.addOrganization(*record(7, kOpen));
        Recorder recorder(&account);
        PlainRecorder plain(&account);
        account.joinOrganization(5, QStringLiteral("t"));
        account.leaveOrganization(5);
        // An update for an unknown id must not add it, even when the record says registered. In
        // these tests new organisations enter through addOrganization() or a full account update.
        account.updateOrganization(*record(5, kRegistered));
        account.updateOrganizationName(5, QStringLiteral("n"));
        account.updateOrganizationPhoto(5, QSharedPointer<tl::TL_photoEmpty>::create());
        account.setOrganizationRegistrationState(5, RVOrganization::Registered);
        account.setOrganizationRegistrationType(5, RVOrganization::TypeOpen);
        account.setOrganizationSearchable(5, true);
        org::TL_organizationFull full;
        full.id = TLint(5);
        full.organization = record(5, kRegistered);
        account.updateOrganizationFull(full);
        QVERIFY(recorder.calls.isEmpty());
        QVERIFY(plain.calls.isEmpty());
        QCOMPARE(idsOf(account.organizations()), QList<qint32>{7});
        QVERIFY(!account.organization(5));
        QVERIFY(manager_->contexts().empty());
    }

    void organizationSetters()
    {
        PersistentAccount account(42);
        account.addOrganization(*record(7, kInvited));
        Recorder recorder(&account);

        account.setOrganizationSearchable(7, true);
        QVERIFY(account.organization(7)->isSearchable());
        account.setOrganizationRegistrationState(7, RVOrganization::RegistrationOpen);
        QCOMPARE(account.organization(7)->registrationState(),
                 qint32(RVOrganization::RegistrationOpen));
        // The full record carries its own copy of the organisation and, beside it, the
        // registration type and the searchable flag. All of them are applied with a single
        // "updated" call.
        org::TL_organizationFull full;
        full.id = TLint(7);
        full.organization = record(7, kRegistered, QStringLiteral("Full"));
        full.registrationType = fromId<org::TLRegistrationType>(0xa9032151);
        // Searchable was switched on above, so finding it off afterwards proves that the value
        // came from this record.
        full.searchable = TLBool(false);
        account.updateOrganizationFull(full);
        // Fetched once and read again after the next update, which works because the organisation
        // object is changed in place.
        const QSharedPointer<RVOrganization> seven = account.organization(7);
        QCOMPARE(seven->name(), QStringLiteral("Full"));
        QCOMPARE(seven->registrationType(), qint32(RVOrganization::TypeInvitesOnly));
        QVERIFY(!seven->isSearchable());
        // The full record makes no context; a refreshed member record does.
        QVERIFY(!manager_->findContext(7));
        account.updateOrganization(*record(7, kRegistered, QStringLiteral("Member")));
        QCOMPARE(seven->name(), QStringLiteral("Member"));
        QVERIFY(manager_->findContext(7));
        // Four changes give four calls: searchable, state, full record and plain record. Opening
        // the context at the end adds none.
        QCOMPARE(recorder.calls, QStringList(4, QStringLiteral("updated 7")));
    }

    // A persistent account's end closes its contexts and keeps their caches.
    void persistentAccountDestroyed()
    {
        auto account = std::make_unique<PersistentAccount>(42);
        // Added as 7, 3, 9 but removed as 3, 7, 9: the removal calls follow the ids and not the
        // order of adding.
        account->addOrganization(*record(7, kRegistered));
        account->addOrganization(*record(3, kRegistered));
        account->addOrganization(*record(9, kInvited));
        Recorder recorder(account.get());
        PlainRecorder plain(account.get());
        QCOMPARE(manager_->contexts().size(), size_t(2));
        // Holds a reference beyond the account's life, so that the call at the end of this test
        // runs on an organisation whose account no longer exists.
        const QSharedPointer<RVOrganization> kept = account->organization(7);
        account.reset();
        // Every organisation is reported as removed before "destroyed", including 9, which never
        // had a context. The plain subscriber hears just the end.
        QCOMPARE(recorder.calls,
                 QStringList({QStringLiteral("removed 3"), QStringLiteral("removed 7"),
                              QStringLiteral("removed 9"), QStringLiteral("destroyed")}));
        QCOMPARE(plain.calls, QStringList{QStringLiteral("destroyed")});
        QVERIFY(manager_->contexts().empty());
        // This differs from leaving an organisation and from the end of a temporary account, both
        // of which delete the folder.
        QVERIFY(QDir(cacheFolder(3)).exists());
        QVERIFY(QDir(cacheFolder(7)).exists());
        // A record kept by a reader outlives the account harmlessly.
        kept->notifyUpdated();
    }

    void businessFlag()
    {
        PersistentAccount account(42);
        Recorder recorder(&account);
        QVERIFY(!account.isBusiness());
        // The flag starts as false, so this sets the value it already has. Subscribers are told
        // only when the value really changes, which is why the repeated true further down adds no
        // call either.
        account.setBusiness(false);
        QVERIFY(recorder.calls.isEmpty());
        account.setBusiness(true);
        QVERIFY(account.isBusiness());
        account.setBusiness(true);
        QCOMPARE(recorder.calls, QStringList{QStringLiteral("account")});
        account.setBusiness(false);
        QVERIFY(!account.isBusiness());
        QCOMPARE(recorder.calls.size(), 2);
    }

    // Each account-level constructor reaches its state; every one, mapped or
    // not, tells the account's subscribers.
    void notifySettings_data()
    {
        QTest::addColumn<QSharedPointer<tl::TLAccountNotifySettings>>("settings");
        // Says where the state should land: -1 for the common state, 0 to 3 for the state of one
        // type, -2 for nowhere.
        QTest::addColumn<int>("target");
        using S = QSharedPointer<tl::TLAccountNotifySettings>;
        // Has to differ from the default state, or the comparisons could not tell a changed entry
        // from an untouched one.
        const NotificationsState muted(false, false);
        const auto state = [&muted] { return muted.toTL(); };
        // The conversion to S is needed because Qt Test requires the type of each value to match
        // its column exactly; a pointer to the derived class would be refused.
        QTest::newRow("all") << S(QSharedPointer<tl::TL_accountNotifySettingsAll>::create(state()))
                             << -1;
        QTest::newRow("users") << S(QSharedPointer<tl::TL_accountNotifySettingsUsers>::create(
                                      state()))
                               << 0;
        QTest::newRow("chats") << S(QSharedPointer<tl::TL_accountNotifySettingsChats>::create(
                                      state()))
                               << 1;
        QTest::newRow("channels") << S(QSharedPointer<tl::TL_accountNotifySettingsChannels>::create(
                                         state()))
                                  << 2;
        QTest::newRow("emails") << S(QSharedPointer<tl::TL_accountNotifySettingsEmails>::create(
                                       state()))
                                << 3;
        // A null pointer changes no setting, but the account's subscribers are still told.
        QTest::newRow("none") << S() << -2;
    }
    void notifySettings()
    {
        QFETCH(QSharedPointer<tl::TLAccountNotifySettings>, settings);
        QFETCH(int, target);
        PersistentAccount account(42);
        Recorder recorder(&account);
        SettingsRecorder watcher;
        account.notificationsSettings().addSubscriber(&watcher);
        account.updateNotifySettings(settings);
        const NotificationsState muted(false, false);
        const crv::base::NotificationsSettings& stored = account.notificationsSettings();
        // Setting the common state does not copy it into the single types: in the "all" row,
        // allState() matches and none of the six types does.
        QCOMPARE(stored.allState() == muted, target == -1);
        // Runs over types 4 and 5 too, which no row targets, to catch a state stored under the
        // wrong type.
        for (int type = 0; type < 6; ++type)
            QCOMPARE(stored.state(type) == muted, type == target);
        QCOMPARE(watcher.changes, target == -2 ? 0 : 1);
        QCOMPARE(recorder.calls, QStringList{QStringLiteral("account")});

        // The same state again: the settings stay quiet, the account does not.
        account.updateNotifySettings(settings);
        QCOMPARE(watcher.changes, target == -2 ? 0 : 1);
        QCOMPARE(recorder.calls.size(), 2);

        // A reset tells the settings' subscribers only.
        account.resetNotificationsSettings();
        // In the "none" row the settings still had their default values, and the reset is
        // announced all the same. A reset therefore always counts one change here, whether or not
        // something differed.
        QCOMPARE(watcher.changes, target == -2 ? 1 : 2);
        QCOMPARE(stored.allState(), NotificationsState());
        QCOMPARE(recorder.calls.size(), 2);
        // The watcher was declared after the account and is destroyed before it, so it is taken
        // off the settings while both still exist.
        account.notificationsSettings().removeSubscriber(&watcher);
    }

    void unreadCounterAndGlobalRoles()
    {
        PersistentAccount account(42);
        Recorder recorder(&account);
        QCOMPARE(account.unreadCount(), 0);
        account.setUnreadCount(12);
        QCOMPARE(account.unreadCount(), 12);
        account.setUnreadCount(0);
        QCOMPARE(account.unreadCount(), 0);

        account.addGlobalRole(QSharedPointer<AccountRole>::create(*roleRecord(1, {0x19c079c1})));
        QVERIFY(account.hasGlobalPermission(AccountRole::EditRole));
        // The same id replaces the role.
        account.addGlobalRole(QSharedPointer<AccountRole>::create(*roleRecord(1, {0x25118141})));
        QVERIFY(!account.hasGlobalPermission(AccountRole::EditRole));
        QVERIFY(account.hasGlobalPermission(AccountRole::BlockUser));
        // With two roles held, removing role 1 must take away its permission only; role 2 goes on
        // granting SendBroadcast until the roles are cleared.
        account.addGlobalRole(QSharedPointer<AccountRole>::create(*roleRecord(2, {0xd68c6237})));
        account.removeGlobalRole(1);
        QVERIFY(!account.hasGlobalPermission(AccountRole::BlockUser));
        QVERIFY(account.hasGlobalPermission(AccountRole::SendBroadcast));
        account.clearGlobalRoles();
        QVERIFY(!account.hasGlobalPermission(AccountRole::SendBroadcast));
        // Neither the unread counter nor the global roles notify subscribers. Code that shows them
        // cannot rely on onAccountUpdated() for these changes.
        QVERIFY(recorder.calls.isEmpty());
    }

    // Every permission constructor by its id.
    void permissionCodes_data()
    {
        QTest::addColumn<quint32>("constructor");
        QTest::addColumn<int>("code");
        // Seventeen ids have a code of their own, 1 to 17, and the last three share code 0.
        const QList<QPair<quint32, int>> rows = {
            {0x19c079c1, 1},  {0xb4586fa9, 2},  {0x80096f5b, 3},  {0xca67e5cb, 4},
            {0x083ad0cb, 5},  {0xb4dc38eb, 6},  {0x668b27f6, 7},  {0x139b2e08, 8},
            {0xaea58a68, 9},  {0xc3502897, 10}, {0x432707cd, 11}, {0xb3efc103, 12},
            {0x60bb9a93, 13}, {0x4cd75b7d, 14}, {0x25118141, 15}, {0xd68c6237, 16},
            {0x67ed26b6, 17}, {0x615505a0, 0},  {0x8be4f671, 0},  {0x8c45e420, 0},
        };
        // Rows are named after the id as eight hex digits, so a failure names the constructor
        // directly, for example "083ad0cb".
        for (const auto& row : rows)
            QTest::addRow("%08x", row.first) << row.first << row.second;
    }
    void permissionCodes()
    {
        QFETCH(quint32, constructor);
        QFETCH(int, code);
        const AccountRole role(*roleRecord(77, {constructor}));
        QCOMPARE(role.id(), qint64(77));
        QCOMPARE(role.name(), QStringLiteral("role 77"));
        // Asks for all codes and not just the expected one. For 0x25118141 only 15 may answer
        // true, and for an id with code 0 only 0 may.
        for (int other = 0; other <= 17; ++other)
            QCOMPARE(role.hasPermission(other), other == code);
    }

    void temporaryPermissions_data()
    {
        // Kind 1 asks about a meeting and kind 2 about a conference call. The value is signed for
        // both and converted to unsigned for a meeting.
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("granted");
        QTest::newRow("meeting granted") << 1 << qint64(0x7000000000000001) << true;
        // As an unsigned number -2 is 0xfffffffffffffffe, so the row shows that an id with its top
        // bit set still compares equal after being stored.
        QTest::newRow("meeting, high bit") << 1 << qint64(-2) << true;
        QTest::newRow("meeting not granted") << 1 << qint64(5) << false;
        QTest::newRow("chat call granted") << 2 << qint64(77) << true;
        // The id does not fit in 32 bits. Cut down to them it would become 705032704 and the
        // permission would not be found.
        QTest::newRow("anonymous chat call granted") << 2 << qint64(5000000000) << true;
        QTest::newRow("other peer counts as 0") << 2 << qint64(0) << true;
        QTest::newRow("chat call not granted") << 2 << qint64(78) << false;
        // 77 is granted below, but as a chat call. The kind of a permission is part of the match,
        // not the number alone.
        QTest::newRow("chat id is not a meeting id") << 1 << qint64(77) << false;
    }
    void temporaryPermissions()
    {
        QFETCH(int, kind);
        QFETCH(qint64, value);
        namespace conference = tl::calls::conference;
        tl::core::TLptrVector<tl::acl::TLTempPermission> permissions;
        permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinMeeting>::create(
            TLlong(quint64(0x7000000000000001))));
        permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
            QSharedPointer<conference::TL_conferencePeerChat>::create(TLint(77))));
        permissions.append(
            QSharedPointer<tl::acl::TL_tempPermissionJoinMeeting>::create(TLlong(quint64(-2))));
        permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
            QSharedPointer<conference::TL_conferencePeerAnonymousChat>::create(
                TLlong(quint64(5000000000)))));
        // A call permission without a peer is kept with the value 0, which is what the "other peer
        // counts as 0" row asks for.
        permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
            QSharedPointer<conference::TLConferencePeer>()));
        permissions.append(QSharedPointer<tl::acl::TLTempPermission>());
        const RVTempOrganization temporary(5, QStringLiteral("visit"), permissions);
        QCOMPARE(temporary.id(), 5);
        QCOMPARE(temporary.token(), QStringLiteral("visit"));
        // Six entries were appended and five are kept: the null permission at the end is dropped.
        // The others keep their order, as the next two checks show.
        QCOMPARE(temporary.permissions().size(), 5);
        QCOMPARE(temporary.permissions().first().first, int(RVTempOrganization::JoinMeeting));
        QCOMPARE(temporary.permissions().at(1).second.toLongLong(), qint64(77));
        const bool answer = kind == 1 ? temporary.canJoinMeeting(quint64(value))
                                      : temporary.canJoinConferenceCall(value);
        QTEST(answer, "granted");
    }

    // Each set gets a temporary context; a repeated set replaces its record
    // and asks for the context again; the account's end takes the caches.
    void temporaryAccountContexts()
    {
        const auto set = [](qint32 id, const QString& token, quint64 meeting) {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>> permissions;
            permissions.append(
                QSharedPointer<tl::acl::TL_tempPermissionJoinMeeting>::create(TLlong(meeting)));
            return QSharedPointer<tl::acl::TL_tempPermissionSet>::create(permissions, TLint(id),
                                                                         TLstring(token));
        };
        auto account = std::make_unique<TempAccount>(900);
        tl::core::TLptrVector<tl::acl::TLTempPermissionSet> sets;
        sets.append(set(3, QStringLiteral("token-a"), 11));
        sets.append(set(5, QStringLiteral("token-b"), 12));
        // A null set is skipped, so three entries lead to two contexts.
        sets.append(QSharedPointer<tl::acl::TLTempPermissionSet>());
        account->addOrganizations(sets);
        QCOMPARE(manager_->contexts().size(), size_t(2));
        QVERIFY(manager_->findContext(3)->isTemporary());
        QCOMPARE(manager_->findContext(5)->organizationToken(), QStringLiteral("token-b"));
        QCOMPARE(account->organization(3)->token(), QStringLiteral("token-a"));
        QVERIFY(account->organization(5)->canJoinMeeting(12));
        QVERIFY(!account->organization(7));

        // Starts recording after the first call, so that only messages from the repeated set are
        // counted.
        LogRecorder log;
        tl::core::TLptrVector<tl::acl::TLTempPermissionSet> again;
        again.append(set(3, QStringLiteral("token-c"), 13));
        account->addOrganizations(again);
        // The new record replaces the old one completely: meeting 13 is allowed and 11 no longer
        // is. The permissions of both sets are not merged.
        QCOMPARE(account->organization(3)->token(), QStringLiteral("token-c"));
        QVERIFY(account->organization(3)->canJoinMeeting(13));
        QVERIFY(!account->organization(3)->canJoinMeeting(11));
        QCOMPARE(log.count(QStringLiteral("createTempContext() context already exist: 3")), 1);

        // Checked while the account lives, so that the folder's absence afterwards means that it
        // was removed and not that it was never made.
        QVERIFY(QDir(cacheFolder(3)).exists());
        account.reset();
        QVERIFY(manager_->contexts().empty());
        QVERIFY(!QDir(cacheFolder(3)).exists());
        QVERIFY(!QDir(cacheFolder(5)).exists());
    }

    // Without an application manager the account keeps its records only.
    void withoutManager()
    {
        // Later calls find no manager, and the account must still track its states. cleanup()
        // resets the same pointer again, which does nothing on an empty one.
        manager_.reset();
        PersistentAccount account(42);
        account.addOrganization(*record(3, kRegistered));
        account.joinOrganization(3, QStringLiteral("t"));
        account.leaveOrganization(3);
        // No registration type was set, so leaving ends in the open state, as in the TypeNone row
        // of joinAndLeave().
        QCOMPARE(account.organization(3)->registrationState(),
                 qint32(RVOrganization::RegistrationOpen));
        TempAccount temporary(900);
        tl::core::TLptrVector<tl::acl::TLTempPermissionSet> sets;
        // The permission list is empty; the set is still recorded under its id.
        sets.append(QSharedPointer<tl::acl::TL_tempPermissionSet>::create(
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>>(), TLint(4),
            TLstring(QStringLiteral("x"))));
        temporary.addOrganizations(sets);
        QCOMPARE(temporary.organization(4)->id(), 4);
    }

private:
    // Mirrors the folder layout the contexts use, one folder per organisation id below "cache". If
    // that layout changes, this path and the one in cleanup() have to follow, or the checks for
    // removed folders would pass without proving anything. The root is read on each call because
    // it is set only in initTestCase().
    static QString cacheFolder(qint32 id)
    {
        return crv::config::storageRootPath() + QStringLiteral("/cache/%1").arg(id);
    }

    // Declared before the manager so that it is destroyed after it, the same order that cleanup()
    // follows.
    nettest::ServiceRig rig_;
    std::unique_ptr<RVAppManager> manager_;
};

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the directory outlives the application and the test
    // object, and its contents are deleted when main() ends.
    QTemporaryDir sandbox;
    // Has to be set before initTestCase() asks for the data location; otherwise the cache folders
    // would be created, and deleted, in the real data directory of whoever runs the tests.
    qputenv("XDG_DATA_HOME", sandbox.path().toUtf8());
    QApplication app(argc, argv);
    TestAccounts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accounts.moc"
