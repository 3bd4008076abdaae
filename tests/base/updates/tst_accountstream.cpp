// The account update stream against the test server's update service over
// the real network service: the state and difference requests outside any
// organisation, slices, full containers with their organisations, every
// account update that changes the account, its organisations, their
// Contexts or shows a notice, and missed account updates signing the user
// out. Notices are read off the real desktop notifier through a recording
// interface; Contexts are those of the real application manager.

#include "app/core/authkey.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/context/contextmember.h"
#include "base/history/desktopnotifier.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "base/updates/accountupdateshandler.h"
#include "base/updates/updatesprocessor.h"
#include "base/updates/userupdateshandler.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "net/rpccallback.h"
#include "net/timings.h"
#include "tests/base/history/messagerig.h"
#include "tests/base/updates/streamrig.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tests/support/unknownrecord.h"
#include "tl/core/tlstream.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using streamrig::LogLines;
using testserver::Container;
using testserver::PushPolicy;
using testserver::UpdateRequest;
using testserver::UpdateService;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace up = tl::updates;
namespace org = tl::organization;
namespace adm = tl::administration;
using OrganizationList = QList<QSharedPointer<org::TLOrganization>>;

namespace {

// Runs an AccountUpdatesHandler through its state request, differences and pushes, and checks what
// reaches the account, the interface and the log. init() connects the network, starts the server's
// account log at 12 and builds the account; startLive() then makes the handler, hooks it into the
// router and waits for the first run to end. A typical test appends an update, waits for the local
// seq to reach 13 and then reads the results, because a seq that has moved on shows the update was
// handled. cleanup() detaches the router before it deletes the handler and the objects beneath it.
constexpr int kWait = 20000;
// Given to the stream as its gap wait in init(). missedUpdatesSignOut() sits it out when update 16
// arrives while 13 to 15 are withheld.
constexpr int kGap = 300;
constexpr qint64 kAccountId = 42;
// init() stores the device's key under this id, so a session that carries it counts as this device
// and one with another id as a foreign sign-in.
constexpr quint64 kOwnKeyId = 0x1122334455667788ull;
// No test gives the account an organisation with this id, so looking it up has to fail.
constexpr qint32 kUnknown = 99;
constexpr qint32 kBotId = 77;

// Notices, the organisation dialogs and the screens, as the interface
// would have shown them.
class Facade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    // A bare object is enough for a popup here; its text arrives separately through
    // setNotification(), which records it.
    QObject* createNotificationPopup(crv::DesktopNotifier*) override { return new QObject(); }
    void setNotification(QObject*, const crv::DesktopNotification& record) override
    {
        notices.append(record.text);
    }
    void showScreen(int screen) override { screens.append(screen); }
    void showOrganizationInvitation(int organizationId, const QString& name,
                                    std::function<void()> onAccept) override
    {
        dialogs.append(QStringLiteral("invitation %1 %2").arg(organizationId).arg(name));
        // Kept instead of called, so that the test decides when the user accepts.
        accept = std::move(onAccept);
    }
    void showOrganizationRegistration(int organizationId, const QString& name) override
    {
        dialogs.append(QStringLiteral("registration %1 %2").arg(organizationId).arg(name));
    }
    void clear()
    {
        notices.clear();
        screens.clear();
        dialogs.clear();
        // The facade outlives the single tests, so a callback left from an earlier one must not
        // stay callable once its account and stream are gone.
        accept = nullptr;
    }

    QStringList notices;
    QList<int> screens;
    QStringList dialogs;
    // Empty until an invitation dialog has been asked for; calling it before that would throw, so
    // tests check it first.
    std::function<void()> accept;
};

// Counts what the account tells its subscribers.
class AccountWatcher : public crv::base::PersistentAccountSubscriber {
public:
    using PersistentAccountSubscriber::PersistentAccountSubscriber;
    // Counts calls without looking at what changed; accountWideUpdates() compares the total with
    // the number expected for the update.
    void onAccountUpdated() override { ++updated; }
    int updated = 0;
};

// A difference of a kind the stream does not know.
using OtherDifference = testsupport::UnknownRecord<up::TLAccountDifference>;

// Pushed account containers to the stream, as the application routes them.
class AccountRouter : public crv::rpc::RpcAbstractCallback {
public:
    // Takes one of two routes: the raw stream goes to the application manager, or the container is
    // parsed here and handed to the test's own handler.
    void onResult(tl::core::TLstream& stream) override
    {
        if (application) {
            // The stream is passed on unread, since the manager parses it from the start. The
            // return below also holds when there is no manager, so a container does not take both
            // routes.
            if (crv::base::RVAppManager* manager = crv::base::RVAppManager::instance())
                manager->handlerGlobal(stream);
            return;
        }
        // The cast gives null for a container of another family, such as user updates, and that
        // container is then dropped. unknownKinds() therefore calls the handler directly.
        const auto container =
            qSharedPointerDynamicCast<up::TLAccountUpdates>(up::TLUpdates::create(stream));
        if (handler && container)
            handler->onUpdates(container);
    }
    void onError(const crv::Error&) override {}

    // Not owned. It has to be cleared before the handler is deleted, because the connection may
    // still deliver a container.
    crv::base::AccountUpdatesHandler* handler = nullptr;
    // Through the application manager instead.
    bool application = false;
};

// What one Context tells its members about roles and peers.
class Listener : public crv::base::ContextMember {
public:
    using ContextMember::ContextMember;
    void onRolesChanged() override { ++rolesChanged; }
    void onPeerUpdated(crv::base::RVPeerData* peer, int flags) override
    {
        // Flags of other peers are left out, so that adding or changing them cannot be taken for a
        // report about the bot.
        if (peer && peer->id() == kBotId)
            botFlags |= flags;
    }
    int rolesChanged = 0;
    // Bits gather over all calls, so a flag once reported stays visible however many reports
    // follow.
    int botFlags = 0;
};

// Picks the state record by number: 1 open, 2 invited, 3 registered, any other value not allowed.
// Organisations added with state 3 are the ones whose Context the application manager makes.
QSharedPointer<org::TLRegistrationState> registrationState(qint32 state)
{
    switch (state) {
        case 1:
            return QSharedPointer<org::TL_registrationStateRegistrationOpen>::create();
        case 2:
            return QSharedPointer<org::TL_registrationStateRegistrationInvited>::create();
        case 3:
            return QSharedPointer<org::TL_registrationStateRegistered>::create();
        default:
            return QSharedPointer<org::TL_registrationStateRegistrationNotAllowed>::create();
    }
}

// The id, name and registration state vary between tests; the other fields are fixed filler that
// no test reads back.
QSharedPointer<org::TL_organization> organizationRecord(qint32 id, const QString& name,
                                                        qint32 state)
{
    return QSharedPointer<org::TL_organization>::create(
        TLint(id), QSharedPointer<tl::TL_email>::create(TLstring("o@example.org"), TLBool(true)),
        TLstring(name), TLstring(""), TLstring("alias"),
        QSharedPointer<tl::TL_photoEmpty>::create(), registrationState(state),
        QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                        TLstring("C")),
        QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(), TLBool(false));
}

QSharedPointer<adm::TLRoleContext> roleContext(qint32 organizationId)
{
    // Id 0 selects the whole account, which lets roles() pass its scope column straight through.
    if (organizationId == 0)
        return QSharedPointer<adm::TL_roleContextGlobal>::create();
    return QSharedPointer<adm::TL_roleContextOrganization>::create(TLint(organizationId));
}

// Role 5, which may edit roles.
QSharedPointer<adm::TL_accountRole> editorRole()
{
    // The one permission is the one roles() asks for before and after the grant.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<adm::TLPermission>> permissions;
    permissions.append(QSharedPointer<adm::TL_permissionEditRole>::create());
    // The revoking update names the role by this id 5 alone. The same record serves the global row
    // too: where the role applies comes from the role context sent with it.
    return QSharedPointer<adm::TL_accountRole>::create(
        TLlong(5), TLstring("Editor"),
        QSharedPointer<adm::TL_accountRoleTypeOrganization>::create(), permissions);
}

// The application, device and location are fixed because the expected notices spell them out; the
// key id alone tells one sign-in from another.
QSharedPointer<tl::auth::TL_authSession> session(quint64 keyId)
{
    return QSharedPointer<tl::auth::TL_authSession>::create(TLlong(keyId), TLstring("Desk"),
                                                            TLstring("Laptop"), TLint(1700000000),
                                                            TLstring("Lyon, France"));
}

QSharedPointer<up::TL_accountUpdateOrganizationName> rename(qint32 id, const QString& name)
{
    return QSharedPointer<up::TL_accountUpdateOrganizationName>::create(TLint(id), TLstring(name),
                                                                        TLint(0));
}

// The service logs such an update without pushing it, so the stream learns of it through a
// difference or an explicit pushAccount().
PushPolicy withheld()
{
    PushPolicy policy;
    policy.withhold = true;
    return policy;
}

}  // namespace

// The storage, the saved settings and the facade last for the whole program, while the objects
// from the router to the log recorder are made anew for each test. A slot ending in _data supplies
// the rows for the slot of the same name.
class TestAccountStream : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stateThenEmptyDifference();
    void sliceThenFullDifference();
    void fullContainerOrganizationsFirst();
    void joinKnownOrganization();
    void leaveKnownOrganization();
    void invitationThenRegistration();
    void missingOrganization_data();
    void missingOrganization();
    void roles_data();
    void roles();
    void passwordChanged_data();
    void passwordChanged();
    void newAuthorization();
    void botInfoInEveryContext();
    void accountWideUpdates_data();
    void accountWideUpdates();
    void unknownKinds();
    void missedUpdatesSignOut();
    void signOutQueued();
    void applicationRoute();

private:
    // Starts the stream and waits until its first run is over.
    bool startLive();
    // Adds the update to the server's log and returns its seq, 13 for the first one after init().
    // Unless the policy withholds it, the update is pushed as well. The organisations given here
    // travel with it in a full container or a difference.
    template <class U>
    qint32 append(const QSharedPointer<U>& update, const PushPolicy& policy = {},
                  const OrganizationList& organizations = {})
    {
        return updates_->appendAccount(update, policy, organizations);
    }
    QList<qint32> differenceSeqs() const;
    int count(const QString& text) const { return log_->count(text); }
    crv::base::RVOrganization* organization(qint32 id) const
    {
        // The account owns the object, and the pointer is null for an id it does not hold. Tests
        // that dereference it directly have added the organisation or received it first.
        return account_->organization(id).data();
    }

    QTemporaryDir storage_;
    crv::net::ConnectionTimings savedTimings_;
    crv::base::UpdatesTimings savedUpdateTimings_;
    crv::LogLevel savedLevel_ = crv::LogNormal;
    nettest::ServiceRig rig_;
    Facade facade_;
    QSharedPointer<AccountRouter> router_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<crv::base::RVAppManager> manager_;
    // The stream is built on a raw pointer to this account, so the account has to be destroyed
    // after it.
    std::unique_ptr<crv::base::PersistentAccount> account_;
    std::unique_ptr<crv::base::AccountUpdatesHandler> stream_;
    std::unique_ptr<LogLines> log_;
    // Goes up once for a state reply and once for each difference taken, slices included. A first
    // run with an empty difference therefore ends at 2.
    int callbacks_ = 0;
};

void TestAccountStream::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    // Saved before the next line changes the shared value, so that cleanupTestCase() can put the
    // original back.
    savedTimings_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
    savedUpdateTimings_ = crv::base::updatesTimings();
    savedLevel_ = crv::AppLog::instance()->logLevel();
    // Many checks count log lines, so the level is set for the whole run instead of depending on
    // the default.
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    crv::UiFacade::registerImplementation(&facade_);
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
}

void TestAccountStream::cleanupTestCase()
{
    // The registered pointer refers to a member of this object, so it is withdrawn before the
    // object is destroyed.
    crv::UiFacade::registerImplementation(nullptr);
    crv::AppLog::instance()->setLogLevel(savedLevel_);
    crv::net::connectionTimings() = savedTimings_;
    crv::base::updatesTimings() = savedUpdateTimings_;
}

void TestAccountStream::init()
{
    // Set again for each test and before any stream exists, because a stream is made with the
    // timings in force at that moment.
    crv::base::updatesTimings().gap = kGap;
    crv::base::updatesTimings().retry = 400;
    // Far beyond the 20000 of a single wait, so no periodic poll adds a request to the lists that
    // the tests compare exactly.
    crv::base::updatesTimings().poll = 600000;
    QVERIFY(rig_.setUp(true));
    router_ = QSharedPointer<AccountRouter>::create();
    // Installed before the connection is made, so that a container pushed right after connecting
    // already has a receiver.
    rig_.service->setGlobalCallback(router_);
    QVERIFY(rig_.startConnected(kWait));
    // Made once connected, so that it starts nothing of its own; the
    // session keeps the router.
    manager_ = std::make_unique<crv::base::RVAppManager>(nullptr, rig_.service);
    crv::config::authKeyRecord().key = crv::config::restoreAuthKey(QByteArray(256, 'k'), kOwnKeyId);
    updates_ = std::make_unique<UpdateService>(*rig_.sessions);
    // The server's account log begins at seq 12, so the first state reports 12 and the first
    // appended update becomes 13. The numbers throughout the tests rest on this.
    updates_->startAccountLog(12);
    updates_->setAccountUnreadCount(7);
    account_ = std::make_unique<crv::base::PersistentAccount>(kAccountId);
    facade_.clear();
    // Made last, so that lines written while the rig was being set up do not enter the counts.
    log_ = std::make_unique<LogLines>();
}

void TestAccountStream::cleanup()
{
    // A failed test shows what the log said.
    if (QTest::currentTestFailed() && log_) {
        for (const QString& line : std::as_const(log_->lines))
            qInfo("%s", qPrintable(line.trimmed().left(300)));
    }
    // The connection is still up at this point. Without this a late push would reach a handler
    // that the next line deletes.
    if (router_)
        router_->handler = nullptr;
    // Goes before the account, to which it holds a raw pointer.
    stream_.reset();
    crv::DesktopNotifier::instance()->clear();
    // Objects released with deleteLater() would otherwise wait for an event loop and could outlive
    // the account and the manager destroyed below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    account_.reset();
    manager_.reset();
    log_.reset();
    // The service works on the rig's session server by reference, so it has to go before the rig
    // is torn down.
    updates_.reset();
    crv::config::authKeyRecord().reset();
    rig_.tearDown();
    router_.reset();
    // startLive() waits for exactly 2 callbacks; a count left over from this test would make the
    // next one wait until it times out.
    callbacks_ = 0;
}

// Needs callbacks_ at 0 and the objects from init(). It returns false on a timeout instead of
// failing the test itself, so callers wrap it in QVERIFY.
bool TestAccountStream::startLive()
{
    // Made here so that the shrunk timings of the test hold.
    stream_ = std::make_unique<crv::base::AccountUpdatesHandler>(account_.get());
    // Set before start(), so that a container pushed during the first run is not dropped by the
    // router.
    router_->handler = stream_.get();
    stream_->setStateCallback([this] { ++callbacks_; });
    stream_->start();
    return QTest::qWaitFor(
        [this] { return stream_->hasState() && !stream_->isUpdating() && callbacks_ == 2; }, kWait);
}

// Lists the seq each difference request started from, in the order the server received them. A
// list of just 12 shows that nothing after the first run needed a difference.
QList<qint32> TestAccountStream::differenceSeqs() const
{
    QList<qint32> out;
    for (const UpdateRequest& request : updates_->requests(up::TLPGetAccountDifference::kTypeId))
        out.append(request.seq);
    return out;
}

// State 12 with 7 unread: the counter goes to the account, a difference from
// 12 follows and, being empty, ends the run. No request names an organisation.
void TestAccountStream::stateThenEmptyDifference()
{
    QVERIFY(startLive());
    QCOMPARE(stream_->localSeq(), 12);
    QCOMPARE(account_->unreadCount(), 7);
    QCOMPARE(updates_->requests(up::TLPGetAccountState::kTypeId).size(), 1);
    QCOMPARE(differenceSeqs(), QList<qint32>{12});
    // A request made outside any organisation carries the id 0.
    for (const UpdateRequest& request : updates_->requests())
        QCOMPARE(request.organizationId, 0);
    QCOMPARE(count(QStringLiteral("updates state -> seq(12), local seq(-1), unreadCount(7)")), 1);
    QCOMPARE(count(QStringLiteral("INFO - updates::account - no differences")), 1);

    // A push in turn is applied at once.
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 1));
    // This update is 13, directly after the local 12, so there is no gap and no further difference
    // is asked for, as the last check of this block confirms.
    append(rename(21, QStringLiteral("Club 2")));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(organization(21)->name(), QStringLiteral("Club 2"));
    QCOMPARE(differenceSeqs(), QList<qint32>{12});

    // Clearing the state clears the counter.
    stream_->reset();
    // Without a state the local seq is -1, the same value the log line above shows for the moment
    // before the first state.
    QCOMPARE(stream_->localSeq(), -1);
    QCOMPARE(account_->unreadCount(), 0);
}

// Five updates while paused, slices of three: a slice then the full
// difference, each bringing its organisations before its updates.
void TestAccountStream::sliceThenFullDifference()
{
    QVERIFY(startLive());
    stream_->pause();
    // The five updates are 13 to 17. The slice brings 13, 14 and 15, and the full difference
    // brings 16 and 17.
    updates_->setSliceSize(3);
    updates_->setAccountUnreadCount(4);
    // The record carries the name A, and the three renames then overwrite it in turn. A final name
    // of A3 shows that they were applied in order.
    append(rename(21, QStringLiteral("A1")), withheld(),
           {organizationRecord(21, QStringLiteral("A"), 1)});
    append(rename(21, QStringLiteral("A2")), withheld());
    append(rename(21, QStringLiteral("A3")), withheld());
    append(rename(22, QStringLiteral("B1")), withheld(),
           {organizationRecord(22, QStringLiteral("B"), 1)});
    append(rename(22, QStringLiteral("B2")), withheld());
    // Forgets the requests of the first run, so that the list compared below holds just what the
    // restart caused.
    updates_->clearRequests();
    callbacks_ = 0;
    stream_->start();
    QTRY_VERIFY_WITH_TIMEOUT(stream_->localSeq() == 17 && !stream_->isUpdating(), kWait);
    // The second request starts at 15, where the slice ended, and not at 12 again.
    QCOMPARE(differenceSeqs(), (QList<qint32>{12, 15}));
    QCOMPARE(callbacks_, 2);
    QCOMPARE(organization(21)->name(), QStringLiteral("A3"));
    QCOMPARE(organization(22)->name(), QStringLiteral("B2"));
    QCOMPARE(account_->unreadCount(), 4);
    // This line would appear if an update were applied before the organisation it names had been
    // taken over.
    QCOMPARE(count(QStringLiteral("not found")), 0);
}

// A full container with two organisations and three updates: both are held
// by the account before any of the updates is applied.
void TestAccountStream::fullContainerOrganizationsFirst()
{
    QVERIFY(startLive());
    const qint32 first = append(rename(31, QStringLiteral("North")), withheld(),
                                {organizationRecord(31, QStringLiteral("N"), 1)});
    // The notice expected below says South and not South 2, so it also proves that the invitation
    // was applied before the rename that follows it.
    append(QSharedPointer<up::TL_accountUpdateNewInvitation>::create(TLint(32), TLint(0)),
           withheld(), {organizationRecord(32, QStringLiteral("South"), 1)});
    append(rename(32, QStringLiteral("South 2")), withheld());
    // The update with seq 13 was withheld, so neither it nor its organisation has reached the
    // account yet.
    QVERIFY(!account_->organization(31));
    updates_->pushAccount({first, first + 1, first + 2}, Container::Full);
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), first + 2, kWait);
    QCOMPARE(organization(31)->name(), QStringLiteral("North"));
    QCOMPARE(organization(32)->name(), QStringLiteral("South 2"));
    QCOMPARE(organization(32)->registrationState(), qint32(crv::base::RVOrganization::Invited));
    QCOMPARE(facade_.notices,
             QStringList{QStringLiteral("You are invited to community \"South\".")});
    QCOMPARE(count(QStringLiteral("not found")), 0);
    // The container continued directly from 12 with 13, 14 and 15, so there was no gap and no
    // difference beyond that of the first run.
    QCOMPARE(differenceSeqs(), QList<qint32>{12});
}

// A join of a listed organisation: member, its Context made and started with
// the token, and the notice.
void TestAccountStream::joinKnownOrganization()
{
    QVERIFY(startLive());
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 1));
    // The server has to know the organisation and its token, because the Context made by the join
    // starts its own stream against the same service.
    updates_->addOrganization(21, "token-21", 0);
    QVERIFY(!manager_->findContext(21));
    append(QSharedPointer<up::TL_accountUpdateJoinOrganization>::create(
        TLint(1), TLint(21), TLstring("token-21"), TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(organization(21)->registrationState(), qint32(crv::base::RVOrganization::Registered));
    crv::base::Context* context = manager_->findContext(21);
    // Checked before use, since findContext() gives null when no Context was made.
    QVERIFY(context);
    QCOMPARE(context->organizationToken(), QStringLiteral("token-21"));
    QVERIFY(!context->userUpdatesHandler()->isPaused());
    QCOMPARE(facade_.notices, QStringList{QStringLiteral("You just joined community \"Club\"")});
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] JoinOrganization")), 1);
}

// Leaving keeps the organisation, closes its Context and tells the user.
void TestAccountStream::leaveKnownOrganization()
{
    QVERIFY(startLive());
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 3));
    // Adding an organisation in the registered state is enough for the manager to make its
    // Context; leaving has to take it away again.
    QVERIFY(manager_->findContext(21));
    append(QSharedPointer<up::TL_accountUpdateLeaveOrganization>::create(TLint(21), TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QVERIFY(account_->organization(21));
    QVERIFY(organization(21)->registrationState() != crv::base::RVOrganization::Registered);
    QVERIFY(!manager_->findContext(21));
    QCOMPARE(facade_.notices, QStringList{QStringLiteral("You just leaved community \"Club\"")});
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] LeaveOrganization")), 1);
}

// An invitation: state 2, the notice, the invitation dialog; accepting it
// asks for the registration in the same organisation.
void TestAccountStream::invitationThenRegistration()
{
    QVERIFY(startLive());
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 1));
    append(QSharedPointer<up::TL_accountUpdateNewInvitation>::create(TLint(21), TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(organization(21)->registrationState(), qint32(crv::base::RVOrganization::Invited));
    QCOMPARE(facade_.notices,
             QStringList{QStringLiteral("You are invited to community \"Club\".")});
    QCOMPARE(facade_.dialogs, QStringList{QStringLiteral("invitation 21 Club")});
    QVERIFY(facade_.accept);
    // Runs the stored callback as if the user had accepted. The registration dialog has to be
    // recorded by the time the call returns.
    facade_.accept();
    QCOMPARE(facade_.dialogs, (QStringList{QStringLiteral("invitation 21 Club"),
                                           QStringLiteral("registration 21 Club")}));

    // Declined: back to no registration.
    append(QSharedPointer<up::TL_accountUpdateInvitationDeclined>::create(TLint(21), TLint(0)));
    // The second update of this test, hence 14.
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 14, kWait);
    QCOMPARE(organization(21)->registrationState(),
             qint32(crv::base::RVOrganization::NotRegistered));
}

// Updates naming an organisation the account does not hold: the ERROR line
// with the id, nothing shown, nothing else changed.
void TestAccountStream::missingOrganization_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("join") << QStringLiteral("JoinOrganization");
    QTest::newRow("leave") << QStringLiteral("LeaveOrganization");
    QTest::newRow("invitation") << QStringLiteral("NewInvitation");
    QTest::newRow("role granted") << QStringLiteral("RoleGranted");
    QTest::newRow("role revoked") << QStringLiteral("RoleRevoked");
}

// The row's name picks the update to send and is also the word expected in its log line, so the
// final branch covers RoleRevoked.
void TestAccountStream::missingOrganization()
{
    QFETCH(QString, line);

    QVERIFY(startLive());
    // A known organisation stands beside the missing one, so the test can show that the failed
    // lookup did not touch it.
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 1));
    if (line == QLatin1String("JoinOrganization"))
        append(QSharedPointer<up::TL_accountUpdateJoinOrganization>::create(
            TLint(1), TLint(kUnknown), TLstring("t"), TLint(0)));
    else if (line == QLatin1String("LeaveOrganization"))
        append(QSharedPointer<up::TL_accountUpdateLeaveOrganization>::create(TLint(kUnknown),
                                                                             TLint(0)));
    else if (line == QLatin1String("NewInvitation"))
        append(
            QSharedPointer<up::TL_accountUpdateNewInvitation>::create(TLint(kUnknown), TLint(0)));
    else if (line == QLatin1String("RoleGranted"))
        append(QSharedPointer<up::TL_accountUpdateRoleGranted>::create(
            editorRole(), roleContext(kUnknown), TLint(0)));
    else
        append(QSharedPointer<up::TL_accountUpdateRoleRevoked>::create(
            TLlong(5), roleContext(kUnknown), TLint(0)));
    // The seq moves on although the organisation is missing, so a failed update does not hold up
    // those that follow it.
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    const QString notFound = QStringLiteral(
                                 "ERROR - updates::account - [update] %1, organization with id = "
                                 "%2 not found")
                                 .arg(line)
                                 .arg(kUnknown);
    QCOMPARE(count(notFound), 1);
    // Together with the check above, this shows that the one line about a missing organisation is
    // the expected one.
    QCOMPARE(count(QStringLiteral("not found")), 1);
    QVERIFY(facade_.notices.isEmpty());
    QVERIFY(facade_.dialogs.isEmpty());
    // The failed lookup must not have created the organisation either.
    QVERIFY(!account_->organization(kUnknown));
    QCOMPARE(organization(21)->registrationState(),
             qint32(crv::base::RVOrganization::RegistrationOpen));
    QVERIFY(!manager_->findContext(kUnknown));
}

// Roles granted and revoked in an organisation (its Context told) or for
// the whole account (no Context told).
void TestAccountStream::roles_data()
{
    QTest::addColumn<qint32>("scope");
    QTest::newRow("organisation") << qint32(21);
    QTest::newRow("global") << qint32(0);
}

void TestAccountStream::roles()
{
    QFETCH(qint32, scope);

    QVERIFY(startLive());
    // State 3 is needed so that a Context exists for the listener, also in the global row where
    // that Context must hear nothing.
    account_->addOrganization(*organizationRecord(21, QStringLiteral("Club"), 3));
    crv::base::Context* context = manager_->findContext(21);
    QVERIFY(context);
    Listener listener(context);
    // Asks the scope under test afresh on each call, so the same lambda serves before the grant,
    // after it and after the revocation.
    const auto granted = [&] {
        return scope ? organization(21)->hasPermission(crv::base::AccountRole::EditRole)
                     : account_->hasGlobalPermission(crv::base::AccountRole::EditRole);
    };
    QVERIFY(!granted());

    append(QSharedPointer<up::TL_accountUpdateRoleGranted>::create(editorRole(), roleContext(scope),
                                                                   TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QVERIFY(granted());
    QCOMPARE(listener.rolesChanged, scope ? 1 : 0);
    // The other scope is untouched.
    QVERIFY(scope ? !account_->hasGlobalPermission(crv::base::AccountRole::EditRole)
                  : !organization(21)->hasPermission(crv::base::AccountRole::EditRole));

    append(QSharedPointer<up::TL_accountUpdateRoleRevoked>::create(TLlong(5), roleContext(scope),
                                                                   TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 14, kWait);
    QVERIFY(!granted());
    // The count is cumulative: one change for the grant and one for the revocation, or none when
    // the scope is the whole account.
    QCOMPARE(listener.rolesChanged, scope ? 2 : 0);
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] RoleGranted")), 1);
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] RoleRevoked")), 1);
}

// A password change made on this device is only logged; one made elsewhere
// is shown with that sign-in's application, device and location.
void TestAccountStream::passwordChanged_data()
{
    QTest::addColumn<quint64>("keyId");
    QTest::addColumn<QStringList>("notices");

    // The key id matches the one stored in init(), so the notice list stays empty.
    QTest::newRow("this device") << kOwnKeyId << QStringList();
    QTest::newRow("another device")
        << quint64(0x99)
        << QStringList{QStringLiteral("Your account password settings has been changed.\n"
                                      "Application: Desk\nDevice: Laptop\nLocation: Lyon, France")};
}

void TestAccountStream::passwordChanged()
{
    QFETCH(quint64, keyId);
    QFETCH(QStringList, notices);

    QVERIFY(startLive());
    append(QSharedPointer<up::TL_accountUpdateTwoAuthPasswordChanged>::create(session(keyId),
                                                                              TLint(0)));
    // Waiting for the seq first gives the empty list in the own-device row its meaning: the update
    // has been handled and still showed nothing.
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] PasswordChanged")), 1);
    QCOMPARE(facade_.notices, notices);
}

// A new sign-in: four bare lines, then the notice.
void TestAccountStream::newAuthorization()
{
    QVERIFY(startLive());
    append(QSharedPointer<up::TL_accountUpdateNewAuthorization>::create(
        session(0x0102030405060708ull), TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(count(QStringLiteral("INFO - updates::account - [update] NewAuthorization")), 1);
    QStringList bare;
    for (const QString& line : std::as_const(log_->lines)) {
        // The four detail lines have no level or source prefix, so they are picked out by the
        // space and equals sign before each value.
        if (line.contains(QLatin1String(" =")))
            bare.append(line.trimmed());
    }
    // The padding after the names is part of the expected text, and the key id is formatted by
    // TLlong itself so that both sides use the same notation.
    QCOMPARE(bare, (QStringList{
                       QStringLiteral("authKeyId = ") + TLlong(0x0102030405060708ull).valueString(),
                       QStringLiteral("appTitle  = Desk"), QStringLiteral("device    = Laptop"),
                       QStringLiteral("location  = Lyon, France")}));
    QCOMPARE(facade_.notices,
             QStringList{QStringLiteral("New authorization detected\nApplication: Desk\n"
                                        "Device: Laptop\nLocation: Lyon, France")});
}

// A bot's record is replaced in every Context that holds the bot, and each
// of those Contexts reports the bot changed.
void TestAccountStream::botInfoInEveryContext()
{
    QVERIFY(startLive());
    std::vector<std::unique_ptr<Listener>> listeners;
    // The Contexts of 21 and 22 get the bot and that of 23 does not. The listeners are stored in
    // the same order, so index 2 belongs to 23.
    for (qint32 id : {21, 22, 23}) {
        account_->addOrganization(*organizationRecord(id, QStringLiteral("O%1").arg(id), 3));
        crv::base::Context* context = manager_->findContext(id);
        QVERIFY(context);
        listeners.push_back(std::make_unique<Listener>(context));
        if (id == 23)
            continue;  // this one does not know the bot
        crv::base::RVUser* bot =
            context->model()->addUser(msgrig::userRecord(kBotId, id, QStringLiteral("Bot")), true);
        // Starts with an empty record, so the texts checked later can have come from the update
        // alone.
        bot->setBotInfo(crv::base::RVBotInfo(tl::bot::TL_botInfo()));
    }
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::bot::TLCommand>> commands;
    append(QSharedPointer<up::TL_accountUpdateBotInfo>::create(
        TLint(kBotId),
        QSharedPointer<tl::bot::TL_botInfo>::create(TLstring("About"), TLstring("Helps"), commands),
        TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    for (qint32 id : {21, 22}) {
        crv::base::RVUser* bot = manager_->findContext(id)->model()->user(kBotId);
        QCOMPARE(bot->botInfo()->about(), QStringLiteral("About"));
        QCOMPARE(bot->botInfo()->description(), QStringLiteral("Helps"));
    }
    // The update replaces the record of a known bot and must not add the bot to a Context that
    // lacked it.
    QVERIFY(!manager_->findContext(23)->model()->user(kBotId));
    // Members may hear of the change later than the seq moves on, since peer reports go through
    // the event loop. Hence the separate wait.
    QTRY_VERIFY_WITH_TIMEOUT(listeners[0]->botFlags & crv::base::RVPeerData::Bot, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(listeners[1]->botFlags & crv::base::RVPeerData::Bot, kWait);
    // Read after both other Contexts have reported, so a report to this listener would have had
    // its chance to arrive.
    QCOMPARE(listeners[2]->botFlags, 0);
    QCOMPARE(count(QStringLiteral("[update]")), 0);
}

// Updates of the account as a whole: each writes its line at its level;
// those that change the account tell its subscribers.
void TestAccountStream::accountWideUpdates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("told");

    const QString info = QStringLiteral("INFO - updates::account - [update] ");
    QTest::newRow("empty") << QStringLiteral("empty")
                           << QStringLiteral("WARN - updates::account - [update] empty update")
                           << 0;
    QTest::newRow("created") << QStringLiteral("created") << info + "OrganizationCreated" << 0;
    QTest::newRow("settings") << QStringLiteral("settings") << info + "OrganizationSettingsUpdated"
                              << 0;
    QTest::newRow("email") << QStringLiteral("email") << info + "EmailConfirmed" << 0;
    // The account was not a business one before, so the upgrade changes it and its subscribers
    // hear of it once.
    QTest::newRow("upgraded") << QStringLiteral("upgraded") << info + "BusinessProfileUpgraded"
                              << 1;
    // Not business before: nothing changes.
    QTest::newRow("downgraded") << QStringLiteral("downgraded")
                                << info + "BusinessProfileDowngraded" << 0;
    // Changing the chat notification setting tells the subscribers once, while the reset in the
    // next row tells them nothing.
    QTest::newRow("notify settings") << QStringLiteral("notify") << info + "NotifySettings" << 1;
    QTest::newRow("reset notify settings")
        << QStringLiteral("reset") << info + "ResetNotifySettings" << 0;
}

void TestAccountStream::accountWideUpdates()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);
    QFETCH(int, told);

    QVERIFY(startLive());
    // Subscribed after the first run, so that the unread counter set by the state reply cannot add
    // to the count.
    AccountWatcher watcher(account_.get());
    const auto when = QSharedPointer<tl::TL_dateTimeEmpty>::create();
    if (kind == QLatin1String("empty"))
        append(QSharedPointer<up::TL_accountUpdateEmpty>::create(TLint(0)));
    else if (kind == QLatin1String("created"))
        append(QSharedPointer<up::TL_accountUpdateOrganizationCreated>::create(TLint(1), TLint(0)));
    else if (kind == QLatin1String("settings"))
        append(QSharedPointer<up::TL_accountUpdateOrganizationSettingsUpdated>::create(
            TLint(1), TLBool(true), TLint(0)));
    else if (kind == QLatin1String("email"))
        append(QSharedPointer<up::TL_accountUpdateTwoAuthEmailConfirmed>::create(TLBool(true),
                                                                                 TLint(0)));
    else if (kind == QLatin1String("upgraded"))
        append(QSharedPointer<up::TL_accountUpdateBusinessProfileUpgraded>::create(
            TLint(0), TLint(int(kAccountId)), when));
    else if (kind == QLatin1String("downgraded"))
        append(QSharedPointer<up::TL_accountUpdateBusinessProfileDowngraded>::create(
            TLint(0), TLint(int(kAccountId)), when));
    else if (kind == QLatin1String("notify"))
        append(QSharedPointer<up::TL_accountUpdateNotifySettings>::create(
            QSharedPointer<tl::TL_accountNotifySettingsChats>::create(
                QSharedPointer<tl::TL_notifySettingStateDisabled>::create(TLBool(false))),
            TLint(0)));
    else
        append(QSharedPointer<up::TL_accountUpdateResetNotifySettings>::create(TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(stream_->localSeq(), 13, kWait);
    QCOMPARE(count(line), 1);
    // No second update line may appear, whatever its level; the check above alone would miss one
    // of another kind.
    QCOMPARE(count(QStringLiteral("[update]")), 1);
    QCOMPARE(watcher.updated, told);
    QVERIFY(facade_.notices.isEmpty());
}

// A container or a difference of another kind: its ERROR line, nothing
// taken, and a run ends.
void TestAccountStream::unknownKinds()
{
    QVERIFY(startLive());
    // Handed to the stream directly, because the router's cast would drop a user container before
    // the stream saw it.
    auto user = QSharedPointer<up::TL_userUpdatesShort>::create(
        TLint(7), QSharedPointer<up::TL_userUpdateEmpty>::create(TLint(7), TLint(13)));
    // False tells the caller that the container was not taken.
    QVERIFY(!stream_->onUpdates(user));
    QCOMPARE(count(QStringLiteral(
                 "ERROR - updates::account - handleUpdates() unknown type id (0x36bf4c63)")),
             1);
    QCOMPARE(stream_->localSeq(), 12);

    // Puts the stream into a run, so that the unknown reply has something to end; the check after
    // it confirms this.
    stream_->requestDifference();
    QVERIFY(stream_->isUpdating());
    stream_->onUpdatesDifference(QSharedPointer<OtherDifference>::create());
    QCOMPARE(count(QStringLiteral(
                 "ERROR - updates::account - onUpdatesDifference() unknown type id (0x0badf00d)")),
             1);
    // If the run stayed open after a reply it cannot read, the stream would go on waiting for an
    // answer that has already come.
    QVERIFY(!stream_->isUpdating());
    QCOMPARE(stream_->localSeq(), 12);
}

// The server no longer holds what the stream misses: CRITICAL, the run
// ends, no other difference, and the user is signed out.
void TestAccountStream::missedUpdatesSignOut()
{
    QVERIFY(startLive());
    // These become 13, 14 and 15, and the stream at 12 hears of none of them.
    for (int i = 0; i < 3; ++i)
        append(QSharedPointer<up::TL_accountUpdateOrganizationCreated>::create(TLint(1), TLint(0)),
               withheld());
    // Raises the start of what the server still holds, so that a difference from 12 can no longer
    // be served.
    updates_->setAccountFloor(14);
    updates_->clearRequests();
    // Pushed as 16 while the stream expects 13. The gap wait runs out, the difference is requested
    // from 12, and the server answers with the missed-updates error.
    append(QSharedPointer<up::TL_accountUpdateResetNotifySettings>::create(TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("app::manager - logout")), 1, kWait);
    const QStringList critical = log_->lines.filter(QStringLiteral("missed account updates"));
    QCOMPARE(critical.size(), 1);
    QVERIFY(critical.first().contains(QStringLiteral("CRITICAL - updates::account")));
    // The critical line has to come before the sign-out it explains. Both filters are known to be
    // non-empty here from the checks above.
    QVERIFY(
        log_->lines.indexOf(critical.first()) <
        log_->lines.indexOf(log_->lines.filter(QStringLiteral("app::manager - logout")).first()));
    QCOMPARE(differenceSeqs(), QList<qint32>{12});
    QVERIFY(!stream_->isUpdating());
    // The update that revealed the gap is not applied, so the seq stays at 12 and not at 16.
    QCOMPARE(stream_->localSeq(), 12);
    QVERIFY(facade_.screens.contains(crv::base::RVAppManager::ScreenEmpty));
}

// The sign-out runs after the handler has returned, so whoever owns the
// stream may delete it then.
void TestAccountStream::signOutQueued()
{
    QVERIFY(startLive());
    // Another error ends the run without signing out.
    stream_->onUpdatesDifferenceError(crv::Error(5));
    // Gives a queued sign-out time to run, so that the zero count below does not come merely from
    // looking too early.
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("app::manager - logout")), 0);

    stream_->onUpdatesDifferenceError(
        crv::Error(QSharedPointer<tl::TL_errorInternalServerErrorMissedAccountUpdates>::create()));
    QCOMPARE(count(QStringLiteral("missed account updates")), 1);
    // The critical line is already written but the sign-out is not, which shows that it waits for
    // the event loop.
    QCOMPARE(count(QStringLiteral("app::manager - logout")), 0);
    // Detached first, for the same reason as in cleanup(): the connection stays up while the
    // stream is deleted.
    router_->handler = nullptr;
    stream_.reset();
    // The sign-out still happens with the stream gone, so the queued call does not depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("app::manager - logout")), 1, kWait);
}

// The application's own route: the account manager makes the stream of the
// signed-in account, the application manager starts and pauses it and hands
// it the pushed containers.
void TestAccountStream::applicationRoute()
{
    // Makes its own account and stream, so the account_ built in init() and startLive() play no
    // part here.
    crv::base::AccountManager accounts;
    router_->application = true;
    auto record = QSharedPointer<tl::TL_account>::create();
    record->id = TLint(int(kAccountId));
    accounts.applyAuthorization(record);
    // The stream belongs to the account manager; the test just looks at it and must not delete it.
    crv::base::AccountUpdatesHandler* handler = accounts.updatesHandler();
    QVERIFY(handler);
    // Signed in: the application activates the account, which starts it.
    QTRY_VERIFY_WITH_TIMEOUT(handler->hasState() && !handler->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), QList<qint32>{12});

    PushPolicy full;
    // A full container brings organisation 41 along with its invitation, so the account holds it
    // when the update is applied.
    full.container = Container::Full;
    append(QSharedPointer<up::TL_accountUpdateNewInvitation>::create(TLint(41), TLint(0)), full,
           {organizationRecord(41, QStringLiteral("Harbour"), 1)});
    QTRY_COMPARE_WITH_TIMEOUT(handler->localSeq(), 13, kWait);
    crv::base::PersistentAccount* account = accounts.account()->asPersistent();
    QVERIFY(account && account->organization(41));
    QCOMPARE(account->organization(41)->registrationState(),
             qint32(crv::base::RVOrganization::Invited));
    QCOMPARE(facade_.notices,
             QStringList{QStringLiteral("You are invited to community \"Harbour\".")});

    manager_->deactivateAccount();
    QVERIFY(handler->isPaused());
    // The account manager is destroyed when this function returns, so a late container must no
    // longer go down this route.
    router_->application = false;
}

// A core application is enough, since the registered facade takes the place of the interface.
QTEST_GUILESS_MAIN(TestAccountStream)
#include "tst_accountstream.moc"
