/*
 * Drives a real application manager against a test server and a recording user interface, then
 * compares what reached each side. Server-side results are read from the arrived requests,
 * interface results from counters and lists in the shared ui_ object, which is emptied before each
 * test. Tests that need the network first go through connectService() and then add contexts, whose
 * organisations have to outlive the manager. Much of the work is queued, so checks either poll
 * with a timeout or first let the event loop run once.
 */
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "app/appservicesimpl.h"
#include "app/dumpssender.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/desktopnotifier.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/core/animation.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/account/account.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/updates/difference.h"

using crv::base::RVAppManager;
using crv::base::RVOrganization;
using testsupport::LogRecorder;

namespace {

constexpr quint32 kBoolTrue = 0x997275b5u;

// The caller keeps ownership, while createContext() gets the bare pointer. registered(3) gives a
// registered organisation with id 3 and the name "Org 3".
std::unique_ptr<RVOrganization> registered(qint32 id)
{
    return std::make_unique<RVOrganization>(nullptr, id, QStringLiteral("Org %1").arg(id),
                                            QString(), QString(), QString(), false, nullptr,
                                            nullptr, nullptr, RVOrganization::Registered);
}

// The status requests of one organisation at the server, offline ones marked.
QList<bool> statusesAt(const testserver::SessionServer& sessions, qint32 organizationId)
{
    QList<bool> offline;
    for (const testserver::ClientItem& item :
         sessions.arrivals(tl::account::TLPUpdateStatus::kTypeId)) {
        // A usable request has at least eight bytes: four that are skipped and four for the flag.
        // Shorter ones are left out, so the copy below stays inside the buffer.
        if (item.organizationId != organizationId || item.method.size() < 8)
            continue;
        quint32 flag = 0;
        // memcpy reads the flag without any demand on the alignment of the byte array. The value
        // is taken in the byte order of the host.
        memcpy(&flag, item.method.constData() + 4, 4);
        offline.append(flag == kBoolTrue);
    }
    return offline;
}

// Adds the texts of desktop notifications to what the base records, so a test can compare them as
// a plain list.
class NotificationUi : public appmanagertest::RecordingUi {
public:
    // The notifier owns its popup.
    QObject* createNotificationPopup(crv::DesktopNotifier*) override { return new QObject; }
    void setNotification(QObject*, const crv::DesktopNotification& record) override
    {
        notifications.append(record.text);
    }
    QStringList notifications;
};

}  // namespace

// The application manager's rows beside the accounts: start-up steps, the
// context switch with its status and counters, the stop while connected and
// the restart of the streams on a new server session.
class TestAppManagerRows : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startCase(&ui_); }
    void cleanupTestCase() { endCase(); }

    void init()
    {
        startTest();
        // A plain quit is the starting point for the tests here. initSteps() overwrites it with
        // the reason of its row before it calls init().
        crv::config::setPreviousExitReason(crv::ExitReasonQuit);
        ui_.clear();
        // The list belongs to this subclass, which has no clear() of its own, so it is emptied
        // separately.
        ui_.notifications.clear();
    }
    void cleanup()
    {
        // The manager goes first, since its contexts were created with bare pointers to the
        // organisations that the next line frees.
        manager_.reset();
        organizations_.clear();
        crv::DesktopNotifier::deleteInstance();
        endTest();
    }

    // After a quit no notification is expected. After an update restart there is exactly one, with
    // the running application version in its text.
    void initSteps_data()
    {
        QTest::addColumn<int>("previousReason");
        QTest::addColumn<QStringList>("notifications");
        QTest::newRow("after a quit") << int(crv::ExitReasonQuit) << QStringList();
        QTest::newRow("after an update")
            << int(crv::ExitReasonUpdateRestart)
            << QStringList{QStringLiteral("Brivola updated: %1")
                               .arg(QCoreApplication::applicationVersion())};
    }
    void initSteps()
    {
        QFETCH(int, previousReason);
        QFETCH(QStringList, notifications);
        crv::config::setPreviousExitReason(quint8(previousReason));
        // Both singletons are removed first, so that finding them after init() shows that init()
        // made them. The log recorder is also in place before the call, to catch the sender's
        // message.
        crv::AnimationManager::deleteInstance();
        crv::crashdumps::DumpsSender::deleteInstance();
        LogRecorder log;
        QVERIFY(manager_->init());
        QVERIFY(crv::AnimationManager::exists());
        QCOMPARE(ui_.mainWindowShown, 1);
        QCOMPARE(ui_.notifications, notifications);
        // The dump sender was asked to send (no dumps folder here).
        QVERIFY(crv::crashdumps::DumpsSender::exists());
        QCOMPARE(log.count("dumps root path not found"), 1);
        // Not started after a crash: no box.
        QVERIFY(ui_.confirmations.isEmpty());
        QCOMPARE(manager_->runState(), qint32(RVAppManager::Running));
    }

    // The stop clears the animations.
    void stopClearsAnimations()
    {
        QVERIFY(manager_->start());
        crv::AnimatedValue<int> value(
            crv::easeLinear, [] {}, 0);
        // The animation runs from 0 to 100 over a duration of 1000. The manager's tick is called
        // by hand next, so the test does not depend on when a real timer fires.
        value.start(0, 100, 1000);
        crv::AnimationManager::instance()->onTimer();
        QVERIFY(crv::AnimationManager::instance()->isRunning());
        manager_->stop(crv::ExitReasonSystemQuit);
        QVERIFY(!crv::AnimationManager::instance()->isRunning());
        // The value is still alive here, so its registration must have been removed by the stop
        // and not by its destructor.
        QVERIFY(!crv::AnimationManager::instance()->isRegistered(&value));
    }

    // Connected, 3 → 5: 3 reports offline, 5 its status at once, the windows
    // are reset and the counters refreshed once.
    void switchRefreshesCountersOnce()
    {
        connectService();
        addContexts({3, 5});
        manager_->activateContext(3, ::PeerId(), false);
        // One pass of the event loop lets the queued counter refresh run. Without it the count
        // would still be 0.
        QTest::qWait(0);
        QCOMPARE(ui_.unreadRefreshes, 1);
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 3).size(), 1, 10000);

        manager_->activateContext(5, ::PeerId(), false);
        // True stands for offline, so both requests of 3 are offline ones: one followed its own
        // activation, the other the switch to 5. For 5 just the number is checked.
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 3), (QList<bool>{true, true}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 5).size(), 1, 10000);
        // The statuses can be at the server before the queued refresh ran.
        QTest::qWait(0);
        QCOMPARE(ui_.windowResets, 2);
        QCOMPARE(ui_.unreadRefreshes, 2);

        // The same organisation again: nothing refreshed.
        manager_->activateContext(5, ::PeerId{0, 42}, false);
        QTest::qWait(0);
        // The peer differs this time, but the organisation does not, so the count stays at 2.
        QCOMPARE(ui_.unreadRefreshes, 2);

        // Two switches within one pass of the event loop: one refresh.
        manager_->activateContext(3, ::PeerId(), false);
        manager_->activateContext(5, ::PeerId(), false);
        QTest::qWait(0);
        // The count goes from 2 to 3, not to 4: the second switch joins the refresh that the first
        // one had queued.
        QCOMPARE(ui_.unreadRefreshes, 3);
    }

    // The history shows just when it is asked for and the peer is in the model. The third row asks
    // for it with a peer that was never created there.
    void openHistory_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("openHistory");
        QTest::addColumn<bool>("shown");
        QTest::newRow("known, open") << true << true << true;
        QTest::newRow("known, not asked") << true << false << false;
        QTest::newRow("unknown peer") << false << true << false;
    }
    void openHistory()
    {
        QFETCH(bool, known);
        QFETCH(bool, openHistory);
        QFETCH(bool, shown);
        manager_->createTempContext(3, QStringLiteral("t3"));
        crv::base::Context* context = manager_->findContext(3);
        const ::PeerId peer{::PeerId::Chat, 77};
        crv::base::RVPeerData* data =
            known ? context->model()->findOrCreatePeer(peer.type, peer.id) : nullptr;
        // Cleared after the context and peer are set up, so the lists hold just what the
        // activation itself caused.
        ui_.clear();
        manager_->activateContext(3, peer, openHistory);
        // The peer becomes current in all three rows, even when it is unknown and no history
        // opens.
        QCOMPARE(context->currentPeer(), peer);
        QCOMPARE(ui_.histories.size(), shown ? 1 : 0);
        if (shown)
            QCOMPARE(ui_.histories.first(), data);
        // Without the history the account's screen shows.
        QCOMPARE(ui_.screens, shown ? QList<int>{} : QList<int>{RVAppManager::ScreenMain});
    }

    // A temporary account keeps its screen.
    void temporaryAccountKeepsScreen()
    {
        // The account manager is local and lives through the activation. After reset() its account
        // is a temporary one, which the test confirms before relying on it.
        crv::base::AccountManager accounts;
        accounts.reset();
        QVERIFY(accounts.account()->isTemp());
        manager_->createTempContext(3, QStringLiteral("t3"));
        ui_.clear();
        manager_->activateContext(3, ::PeerId(), false);
        // The switch itself still takes place, with one reset of the windows. Just the change of
        // screen is left out.
        QCOMPARE(manager_->activeContext(), manager_->findContext(3));
        QVERIFY(ui_.screens.isEmpty());
        QCOMPARE(ui_.windowResets, 1);
    }

    // Stopped while connected: every context reports offline before the
    // service goes down.
    void stopWhileConnectedSendsOffline()
    {
        connectService();
        addContexts({3, 5});
        manager_->stop(crv::ExitReasonSystemQuit);
        // Offline only (the controller may send it again when the stop ends
        // the request's session).
        for (qint32 id : {3, 5}) {
            // The server may receive the requests after stop() has returned, so this polls. At
            // least one has to arrive, and none may carry the online flag.
            QTRY_VERIFY_WITH_TIMEOUT(!statusesAt(*rig_.sessions, id).isEmpty(), 10000);
            QVERIFY(!statusesAt(*rig_.sessions, id).contains(false));
        }
        QCOMPARE(rig_.service->state(), qint32(crv::net::ServiceStopped));
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonSystemQuit));
        crv::config::setExitReason(crv::ExitReasonRunning);
    }

    // A new server session asks every running stream for its difference.
    void sessionCreatedRestartsStreams()
    {
        // The update service is attached before connecting, so it can answer the first difference
        // requests. Its tokens "t3" and "t5" match those of the contexts created below.
        testserver::UpdateService updates(*rig_.sessions);
        updates.addOrganization(3, "t3", 4);
        updates.addOrganization(5, "t5", 6);
        connectService();
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->createTempContext(5, QStringLiteral("t5"));
        // Counts the difference requests of one organisation among those the service has received
        // so far.
        const auto differences = [&updates](qint32 organizationId) {
            int n = 0;
            for (const testserver::UpdateRequest& request :
                 updates.requests(tl::updates::TLPGetUserDifference::kTypeId))
                n += request.organizationId == organizationId ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(differences(3), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(differences(5), 1, 10000);
        // The first updates have to finish before the new session is announced, so that the second
        // request can be put down to the announcement.
        QTRY_VERIFY_WITH_TIMEOUT(
            !manager_->findContext(3)->isUpdating() && !manager_->findContext(5)->isUpdating(),
            10000);
        // The slot is called directly, with the connection left as it is. Each stream then goes
        // from one request to two.
        manager_->onSessionCreated();
        QTRY_COMPARE_WITH_TIMEOUT(differences(3), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(differences(5), 2, 10000);
    }

private:
    // A connected service is not enough: the start-up screen must have been shown too, so that it
    // does not mix with what a test records later.
    void connectService()
    {
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(ui_.screens.contains(RVAppManager::ScreenStartup), 30000);
    }

    void addContexts(std::initializer_list<qint32> ids)
    {
        for (qint32 id : ids) {
            // The vector may move its unique pointers when it grows, but the organisations stay
            // where they are, so the bare pointers given to the manager remain valid.
            organizations_.push_back(registered(id));
            manager_->createContext(organizations_.back().get());
            manager_->findContext(id)->setOrganizationToken(QStringLiteral("token-%1").arg(id));
        }
    }

    NotificationUi ui_;
    std::vector<std::unique_ptr<RVOrganization>> organizations_;
};

// A hand-written main is needed because the data folder must be set before the application object
// exists, and the services registered before the tests run. The temporary folder is declared first
// and therefore removed last.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // The program's services: the dump sender is asked through them.
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestAppManagerRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_recordingui.cpp"
#include "tst_appmanagerrows.moc"
