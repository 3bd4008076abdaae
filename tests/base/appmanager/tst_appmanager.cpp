#include <QtTest>

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <utility>

#include "app/core/authkey.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "app/platformenvironment.h"
#include "base/appmanager/rvappmanager.h"
#include "base/callwatcher.h"
#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/model/organization.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/updates/userupdates.h"

using crv::base::RVAppManager;
using testsupport::LogRecorder;

namespace {

// Builds the raw stream a handler would receive, one 32-bit word after another in the order given.
// The cast to int selects the stream's integer operator and keeps the bit pattern of the word.
tl::core::TLstream wordsOf(std::initializer_list<quint32> words)
{
    tl::core::TLstream stream;
    for (quint32 word : words)
        stream << int(word);
    return stream;
}

// Only the id and the registration state vary; organization(3, state) is named "Org 3" and the
// other fields stay empty or null. The caller owns the record and hands out a raw pointer, so it
// has to keep the record alive while a context may use it.
std::unique_ptr<crv::base::RVOrganization> organization(qint32 id, qint32 registrationState)
{
    return std::make_unique<crv::base::RVOrganization>(
        nullptr, id, QStringLiteral("Org %1").arg(id), QString(), QString(), QString(), false,
        nullptr, nullptr, nullptr, registrationState);
}

// The call manager's side of the call seam: each deactivation notes how many
// account deactivations the log held at that moment.
struct CallSeamProbe {
    // The hooks are static and therefore shared by the whole process. Only the second one is
    // filled, and it captures this and the log pointer, so the log must be declared before the
    // probe and so be destroyed after it.
    explicit CallSeamProbe(LogRecorder* log)
    {
        crv::calls::CallWatcher::setHooks(
            {nullptr,
             [this, log] { accountDeactivationsBefore.append(log->count("deactivate account")); }});
    }
    // Clearing the hooks here keeps a later call end from writing into a list that no longer
    // exists.
    ~CallSeamProbe() { crv::calls::CallWatcher::clearHooks(); }
    // One entry per call end. {0} means the call ended once, before an account deactivation was
    // logged; a 1 would mean that the account went first.
    QList<int> accountDeactivationsBefore;
};

}  // namespace

class TestAppManager : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startCase(&facade_); }
    void cleanupTestCase() { endCase(); }

    void init()
    {
        // The recorder is cleared after the set-up, so whatever the set-up made the UI record does
        // not count and each test starts from zero.
        startTest();
        facade_.clear();
    }
    void cleanup() { endTest(); }

    void instanceFollowsLifetime()
    {
        QCOMPARE(RVAppManager::instance(), manager_.get());
        // The static pointer does not own the manager, so destroying the manager has to set it
        // back to null.
        manager_.reset();
        QCOMPARE(RVAppManager::instance(), nullptr);
    }

    // Only registered organisations get a context; a second one is refused.
    void createContextByRegistration_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("created");
        QTest::newRow("not registered") << 0 << false;
        QTest::newRow("state 1") << 1 << false;
        QTest::newRow("state 2") << 2 << false;
        // Registration state 3 is the only one of the four values that yields a context.
        QTest::newRow("registered") << 3 << true;
    }
    void createContextByRegistration()
    {
        QFETCH(int, state);
        QFETCH(bool, created);
        LogRecorder log;
        auto record = organization(3, state);
        manager_->createContext(record.get());
        QCOMPARE(manager_->findContext(3) != nullptr, created);
        QCOMPARE(manager_->contexts().size(), created ? size_t(1) : size_t(0));
        // An unregistered organisation is skipped without a log line, unlike a duplicate, which
        // logs an error.
        QCOMPARE(log.count("createContext()"), 0);
        // The manager goes first because record, which the context was made from, is destroyed
        // when the method returns.
        manager_.reset();
    }

    // Both ways of creating a context check the same set of ids. The second attempt must leave the
    // first context in place, which the pointer comparison shows, and must log one error naming
    // the id.
    void duplicateContextsRefused()
    {
        auto record = organization(3, crv::base::RVOrganization::Registered);
        manager_->createContext(record.get());
        crv::base::Context* first = manager_->findContext(3);
        QVERIFY(first);
        // Recording starts after the first creation, so both counts cover only the refused
        // attempts.
        LogRecorder log;
        manager_->createContext(record.get());
        manager_->createTempContext(3, QStringLiteral("t"));
        QCOMPARE(manager_->findContext(3), first);
        QCOMPARE(log.count("ERROR - app::manager - createContext() context already exist: 3"), 1);
        QCOMPARE(log.count("ERROR - app::manager - createTempContext() context already exist: 3"),
                 1);
        manager_.reset();
    }

    // Id 0 while no context is active is not a switch: the window is not reset and the call mode
    // is not updated, but the empty screen is still requested once.
    void activateNothingOnlyChoosesScreen()
    {
        manager_->activateContext(0, ::PeerId(), false);
        QCOMPARE(facade_.windowResets, 0);
        QCOMPARE(facade_.callModeUpdates, 0);
        QCOMPARE(facade_.screens, QList<int>{RVAppManager::ScreenEmpty});
        QCOMPARE(manager_->activeContext(), nullptr);
    }

    // Walks through 3, 3 with a peer, 5, and the unknown id 9. The window reset count goes 1, 1,
    // 2, 3, so it rises when the active context changes and not when only the peer does.
    void switchContexts()
    {
        manager_->createTempContext(3, QStringLiteral("token-3"));
        manager_->createTempContext(5, QStringLiteral("token-5"));
        crv::PlatformEnvironment environment;
        // Two contexts exist by now, yet none is active: creating a context does not activate it.
        QCOMPARE(environment.activeContext(), nullptr);

        QCOMPARE(crv::base::Context::current(), nullptr);
        QCOMPARE(crv::base::Context::find(5), manager_->findContext(5));
        QCOMPARE(crv::base::Context::find(4), nullptr);
        manager_->activateContext(3, ::PeerId(), false);
        QCOMPARE(manager_->activeContext(), manager_->findContext(3));
        QCOMPARE(crv::base::Context::current(), manager_->findContext(3));
        // The environment returns the interface type, so the cast gives QCOMPARE the same pointer
        // type on both sides.
        QCOMPARE(environment.activeContext(),
                 static_cast<crv::base::IOrganizationContext*>(manager_->findContext(3)));
        QCOMPARE(facade_.windowResets, 1);
        QCOMPARE(facade_.callModeUpdates, 1);

        // The same organisation with a peer: only the current peer changes.
        const ::PeerId peer{0, 42};
        manager_->activateContext(3, peer, false);
        QCOMPARE(manager_->findContext(3)->currentPeer(), peer);
        QCOMPARE(facade_.windowResets, 1);
        QCOMPARE(facade_.callModeUpdates, 1);

        manager_->activateContext(5, ::PeerId(), false);
        QCOMPARE(manager_->activeContext(), manager_->findContext(5));
        // Leaving organisation 3 also clears the peer set above; a later return to it would not
        // reopen that peer by itself.
        QVERIFY(manager_->findContext(3)->currentPeer().isEmpty());
        QCOMPARE(facade_.windowResets, 2);

        // An unknown id leaves none active.
        manager_->activateContext(9, ::PeerId(), false);
        QCOMPARE(manager_->activeContext(), nullptr);
        // Losing the active context without gaining another still resets the window.
        QCOMPARE(facade_.windowResets, 3);
    }

    // Connected, 3 → 5: 3 reports offline, 5 its status at once.
    void switchSendsStatus()
    {
        QVERIFY(manager_->start());
        // The startup screen is used as the sign that the manager has dealt with the connected
        // state, so the contexts are created on a live connection.
        QTRY_VERIFY_WITH_TIMEOUT(facade_.screens.contains(RVAppManager::ScreenStartup), 30000);
        auto three = organization(3, crv::base::RVOrganization::Registered);
        auto five = organization(5, crv::base::RVOrganization::Registered);
        manager_->createContext(three.get());
        manager_->createContext(five.get());
        // createContext() takes no token, unlike createTempContext(), so the tokens are set by
        // hand before activation.
        manager_->findContext(3)->setOrganizationToken(QStringLiteral("token-3"));
        manager_->findContext(5)->setOrganizationToken(QStringLiteral("token-5"));

        manager_->activateContext(3, ::PeerId(), false);
        // Counts the status requests the server has received for one organisation since the
        // session log began, so the expected numbers below are running totals.
        auto statusesOf = [this](qint32 organizationId) {
            int n = 0;
            const auto items = rig_.sessions->arrivals(tl::account::TLPUpdateStatus::kTypeId);
            for (const testserver::ClientItem& item : items)
                n += item.organizationId == organizationId ? 1 : 0;
            return n;
        };
        // The first status of 3 must have arrived before the switch. Otherwise the total of 2
        // awaited below could not be put down to organisation 3 being left.
        QTRY_COMPARE_WITH_TIMEOUT(statusesOf(3), 1, 10000);
        manager_->activateContext(5, ::PeerId(), false);
        QTRY_COMPARE_WITH_TIMEOUT(statusesOf(3), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusesOf(5), 1, 10000);
        QCOMPARE(manager_->lastStatus(), qint32(2));
        QCOMPARE(facade_.windowResets, 2);
        manager_.reset();
    }

    void removeActiveContext_data()
    {
        QTest::addColumn<bool>("clearCache");
        QTest::newRow("keep cache") << false;
        QTest::newRow("clear cache") << true;
    }
    void removeActiveContext()
    {
        QFETCH(bool, clearCache);
        manager_->createTempContext(3, QStringLiteral("token-3"));
        manager_->activateContext(3, ::PeerId(), false);
        // The cache folder is named after the organisation id and must already exist once the
        // context is active, or the check after removal would prove nothing.
        const QString folder = sandbox_.path() + QStringLiteral("/cache/3");
        QVERIFY(QDir(folder).exists());

        // A QPointer turns null when its object is destroyed, so the check below shows that the
        // context was deleted and not merely taken off the list.
        QPointer<crv::base::Context> context = manager_->findContext(3);
        manager_->removeContext(3, clearCache);
        QCOMPARE(manager_->activeContext(), nullptr);
        QVERIFY(context.isNull());
        QVERIFY(manager_->contexts().empty());
        QCOMPARE(QDir(folder).exists(), !clearCache);
        // Clears away the folder that the "keep cache" row leaves behind.
        QDir(folder).removeRecursively();
    }

    // On a manager that was never started, stop() returns without recording the given reason: the
    // exit reason stays at running and the window is untouched.
    void stopBeforeStartDoesNothing()
    {
        manager_->stop(crv::ExitReasonQuit);
        QCOMPARE(manager_->runState(), qint32(RVAppManager::Stopped));
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRunning));
        QCOMPARE(facade_.windowResets, 0);
    }

    void secondResetIgnored()
    {
        QVERIFY(manager_->start());
        // A second start() on a running manager is refused and reports false.
        QVERIFY(!manager_->start());
        manager_->resetAuthorization(false);
        QCOMPARE(manager_->runState(), qint32(RVAppManager::Resetting));
        QVERIFY(manager_->restartTimer().isActive());
        QCOMPARE(manager_->restartTimer().interval(), 1500);
        // The number of screens after the first reset is the baseline. A second reset that did its
        // work would request another screen, so an unchanged count shows that it was ignored
        // although its argument differs.
        const int screens = facade_.screens.size();
        manager_->resetAuthorization(true);
        QCOMPARE(facade_.screens.size(), screens);
        QCOMPARE(facade_.windowResets, 0);
        // The timer's start brings the manager back to running.
        QTRY_COMPARE_WITH_TIMEOUT(manager_->runState(), qint32(RVAppManager::Running), 5000);
    }

    void stopWhileRunning_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("quit") << int(crv::ExitReasonQuit);
        QTest::newRow("system quit") << int(crv::ExitReasonSystemQuit);
    }
    void stopWhileRunning()
    {
        QFETCH(int, reason);
        QVERIFY(manager_->start());
        // The reason passes through the data table as an int, hence the cast back to the enum here
        // and the int comparison below.
        manager_->stop(crv::AppExitReasons(reason));
        QCOMPARE(manager_->runState(), qint32(RVAppManager::Stopped));
        QCOMPARE(int(crv::config::exitReason()), reason);
        QCOMPARE(rig_.service->state(), qint32(crv::net::ServiceStopped));
        QVERIFY(facade_.windowResets >= 1);
        // The exit reason outlives the manager, and stopBeforeStartDoesNothing() expects to find
        // it at running.
        crv::config::setExitReason(crv::ExitReasonRunning);
    }

    // A quit ends the call while the connection still carries its drop.
    void stopEndsCallWhileConnected()
    {
        // The server answers the configuration request with an error. connectWithoutSignIn() shows
        // that the manager then logs it and does not ask again.
        rig_.sessions->setRule(
            tl::config::TLPGetConfig::kTypeId,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        // Takes down the service state at each moment the call is told to end. If stop() shut the
        // network down first, the first entry would not be the connected state.
        QList<qint32> statesAtCallEnd;
        crv::calls::CallWatcher::setHooks(
            {nullptr, [this, &statesAtCallEnd] { statesAtCallEnd.append(rig_.service->state()); }});
        manager_->stop(crv::ExitReasonQuit);
        // The hook refers to a local list, and a failing check returns from the method at once, so
        // the hook is removed before the checks begin.
        crv::calls::CallWatcher::clearHooks();
        QVERIFY(!statesAtCallEnd.isEmpty());
        QCOMPARE(statesAtCallEnd.first(), qint32(crv::net::ServiceConnected));
        QCOMPARE(rig_.service->state(), qint32(crv::net::ServiceStopped));
        crv::config::setExitReason(crv::ExitReasonRunning);
    }

    // Start with no sign-in: key exchange, connected, then the sign-in screen.
    void connectWithoutSignIn()
    {
        LogRecorder log;
        rig_.sessions->setRule(
            tl::config::TLPGetConfig::kTypeId,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        QVERIFY(manager_->start());
        QCOMPARE(facade_.screens.value(0), int(RVAppManager::ScreenEmpty));
        QTRY_VERIFY_WITH_TIMEOUT(facade_.screens.contains(RVAppManager::ScreenStartup), 30000);
        // A non-zero key id shows that the key exchange completed and its result was stored in the
        // record.
        QVERIFY(crv::config::authKeyRecord().key->keyId() != 0);
        QCOMPARE(manager_->activeContext(), nullptr);
        // The configuration is asked for once connected; the server refuses
        // it here, so the error is logged and not retried.
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig_.sessions->arrivals(tl::config::TLPGetConfig::kTypeId).isEmpty(), 10000);
        // The request reaching the server and its error reaching the client are separate moments,
        // so the log line needs a wait of its own. Only after it does the count of one below say
        // something about retries.
        QTRY_VERIFY_WITH_TIMEOUT(log.count("ERROR - app::manager - TLPGetConfig Error::") == 1,
                                 10000);
        QCOMPARE(rig_.sessions->arrivals(tl::config::TLPGetConfig::kTypeId).size(), 1);
    }

    // An expiry of 1000 seconds lies far behind the present server time, so the sign-in counts as
    // expired once the connection is up. The warning must come once, and the reset leaves -1 as
    // the expiry.
    void expiredSignInResets()
    {
        LogRecorder log;
        crv::config::authKeyRecord().expiry = 1000;
        crv::config::authKeyRecord().kind = 1;
        QVERIFY(manager_->start());
        // Past the expiry by the server's time once connected: the record is
        // reset and the sign-in screen follows.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("WARN - app::manager - authkey expired"), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(facade_.screens.contains(RVAppManager::ScreenStartup), 30000);
        QCOMPARE(crv::config::authKeyRecord().expiry, -1);
    }

    // The machine's clock two days ahead of the server at start, past the
    // sign-in's expiry by its own time: the server's time decides once
    // connected, and the sign-in is kept.
    void fastClockKeepsSignIn()
    {
        LogRecorder log;
        const qint32 skew = -2 * 86400;
        // A failed check returns early, so the skew and the learnt server time are restored by a
        // guard that runs on every way out of the method.
        auto restore = qScopeGuard([this] {
            rig_.sessions->setTimeSkew(0);
            crv::appClock()->setServerTime(qint32(crv::appClock()->localTime()));
        });
        rig_.sessions->setTimeSkew(skew);
        // Nothing learnt from the server yet.
        crv::appClock()->setServerTime(qint32(crv::appClock()->localTime()));
        crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
        // With a skew of -172800 s the expiry is local time minus 169200 s: 47 hours past by the
        // machine's clock, but still one hour ahead by the server's.
        const qint32 expiry = qint32(crv::appClock()->localTime()) + skew + 3600;
        record.expiry = expiry;
        record.kind = 1;
        QVERIFY(manager_->start());
        // Checked straight after start(), before the server's time can be known: an expiry that is
        // past only by local time must not reset the record yet.
        QCOMPARE(record.expiry, expiry);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("INFO - app::manager - network state: connected"), 1,
                                  30000);
        // The learnt offset may differ from the skew by up to 5 s, which leaves room for transit
        // time and rounding to whole seconds.
        QVERIFY(qAbs(crv::appClock()->serverTimeOffset() - skew) <= 5);
        QCOMPARE(record.expiry, expiry);
        QCOMPARE(record.kind, 1);
        QVERIFY(record.key->keyId() != 0);
        QCOMPARE(log.count("WARN - app::manager - authkey expired"), 0);
        // A reset would also show as a wiped cache or as the startup screen, so both are ruled out
        // along with the warning.
        QCOMPARE(log.count("INFO - datacache - cleanup all cached data"), 0);
        QVERIFY(!facade_.screens.contains(RVAppManager::ScreenStartup));
    }

    void networkStates_data()
    {
        // Each row gives a state, the screens requested, the number of connection dialogs and the
        // log line. Only "disconnected" opens a dialog and only "stopped" requests a screen; 7 is
        // outside the handled values and is logged as an error.
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("screens");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("line");
        QTest::newRow("stopped") << 0 << QList<int>{0} << 0
                                 << "INFO - app::manager - network state: stopped";
        QTest::newRow("disconnected")
            << 1 << QList<int>{} << 1 << "INFO - app::manager - network state: disconnected";
        QTest::newRow("connecting")
            << 2 << QList<int>{} << 0 << "INFO - app::manager - network state: connecting";
        QTest::newRow("unknown") << 7 << QList<int>{} << 0
                                 << "ERROR - app::manager - network state: unknown";
    }
    void networkStates()
    {
        QFETCH(int, state);
        QFETCH(QList<int>, screens);
        QFETCH(int, dialogs);
        QFETCH(QString, line);
        LogRecorder log;
        // The probe reads the log through a pointer; being declared after it, it is destroyed
        // before it.
        CallSeamProbe calls(&log);
        // The handler is called directly, so the rows need no connection and run without waiting.
        manager_->onNetworkStateChanged(state);
        QCOMPARE(facade_.screens, screens);
        QCOMPARE(facade_.connectionDialogs, dialogs);
        QCOMPARE(log.count(line), 1);
        const bool down = state == 0 || state == 1;
        // Stopped and disconnected both take the account offline; connecting and an unknown state
        // leave it as it is.
        QCOMPARE(log.count("deactivate account"), down ? 1 : 0);
        // The call ends before the account goes.
        QCOMPARE(calls.accountDeactivationsBefore, down ? QList<int>{0} : QList<int>{});
    }

    // The manager watches the call and ends it first on a reset.
    void resetEndsCallFirst()
    {
        const std::vector<crv::calls::CallWatcher*> watchers = crv::calls::CallWatcher::watchers();
        // The list holds base class pointers. Casting the manager first makes the comparison use
        // the address of its CallWatcher part, which can differ from the address of the whole
        // object.
        QVERIFY(std::find(watchers.begin(), watchers.end(),
                          static_cast<crv::calls::CallWatcher*>(manager_.get())) != watchers.end());
        LogRecorder log;
        CallSeamProbe calls(&log);
        manager_->reset(false);
        QCOMPARE(calls.accountDeactivationsBefore, QList<int>{0});
        QCOMPARE(log.count("deactivate account"), 1);
    }

    void watcherLeavesListWhenDestroyed()
    {
        // The pointer is taken while the manager lives and afterwards only compared, never
        // followed.
        auto* watcher = static_cast<crv::calls::CallWatcher*>(manager_.get());
        manager_.reset();
        const std::vector<crv::calls::CallWatcher*> watchers = crv::calls::CallWatcher::watchers();
        QVERIFY(std::find(watchers.begin(), watchers.end(), watcher) == watchers.end());
    }

    // Connected: the stored record decides.
    void connectedRecord_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<qint32>("expiryOffset");
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reset");
        // The expiry here is already a second past, yet the row expects the error about the key
        // and not the expiry warning.
        QTest::newRow("no key") << false << -1 << 1 << "ERROR - app::manager - auth key invalid"
                                << true;
        QTest::newRow("expired") << true << -10 << 1 << "WARN - app::manager - authkey expired"
                                 << true;
        // The expiry is an hour ahead, so it is the kind of 3 that makes this record count as
        // expired.
        QTest::newRow("temporary, unloaded")
            << true << 3600 << 3 << "WARN - app::manager - authkey expired" << true;
        // Without an account manager nothing is fetched or activated.
        QTest::newRow("valid") << true << 3600 << 1
                               << "INFO - app::manager - network state: connected" << false;
    }
    void connectedRecord()
    {
        QFETCH(bool, withKey);
        QFETCH(qint32, expiryOffset);
        QFETCH(qint32, kind);
        QFETCH(QString, line);
        QFETCH(bool, reset);
        QVERIFY(manager_->start());
        // Stopping the service keeps real network events out of the way; the connected state then
        // comes only from the direct call below.
        rig_.service->stop(false);
        // Set after the start, which would drop an expired record itself.
        crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
        // The object from createAuthKey() alone is what the "no key" row uses, and the manager
        // must treat it as invalid. The other rows replace it with a key built from kSize bytes.
        record.key = crv::base::createAuthKey();
        if (withKey) {
            QByteArray key(crv::base::AuthKey::kSize, 'k');
            record.key = crv::base::makeAuthKey(key.constData());
        }
        // Based on the server's time: an offset of -10 is ten seconds past, 3600 an hour ahead.
        record.expiry = crv::appClock()->serverTime() + expiryOffset;
        record.kind = kind;
        // Drops what start and stop made the UI record, just before the call under test.
        facade_.clear();
        LogRecorder log;
        manager_->onNetworkStateChanged(crv::net::ServiceConnected);
        QCOMPARE(log.count(line), 1);
        QCOMPARE(manager_->runState(),
                 qint32(reset ? RVAppManager::Resetting : RVAppManager::Running));
        // Even the row with offset -1 stores the server time minus one, so an expiry of exactly -1
        // can only come from the reset.
        QCOMPARE(record.expiry == -1, reset);
        QCOMPARE(manager_->restartTimer().isActive(), reset);
    }

    // No stream fetching a difference: held notifications are let go.
    void updatingStateReachesNotifier()
    {
        manager_->createTempContext(3, QStringLiteral("t3"));
        QVERIFY(!manager_->findContext(3)->isUpdating());
        // Suppression is switched on by hand, so the handler has something to lift once it finds
        // no context updating.
        crv::DesktopNotifier::instance()->setSuppressed(true);
        manager_->onUpdatesStateChanged();
        QVERIFY(!crv::DesktopNotifier::instance()->isSuppressed());
        // The notifier is a singleton; deleting it keeps its state from reaching later tests.
        crv::DesktopNotifier::deleteInstance();
    }

    // The first word of each row is the type id that the handler routes by. The answer's message
    // id is logged as its two words in stream order, 2 then 1. The "account updates" row wraps the
    // same two words that the "vector" row sends alone. An empty line means that nothing may be
    // logged.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QString>("line");

        auto bytes = [](std::initializer_list<quint32> words) {
            return wordsOf(words).toByteArray();
        };
        QTest::newRow("rpc answer") << bytes({0x0A581E0Bu, 2u, 1u, 0x356AD5B9u})
                                    << "WARN - app::manager - handlerGlobal() unhandled rpc "
                                       "answer, msg id: 00000002 00000001";
        QTest::newRow("vector")
            << bytes({0x1CB5C415u, 0u})
            << "WARN - app::manager - handlerGlobal() unhandled global msg, type id: 1cb5c415";
        QTest::newRow("account updates")
            << bytes({0x7D30B265u, 0x1CB5C415u, 0u})
            << "WARN - app::manager - handlerGlobal() unhandled account updates";
        QTest::newRow("unauthorized")
            << bytes({0x54049D6Cu})
            << "ERROR - app::manager - handlerGlobal() errorUnauthorizedUser";
        QTest::newRow("void") << bytes({0x356AD5B9u}) << QString();
    }
    void routing()
    {
        QFETCH(QByteArray, words);
        QFETCH(QString, line);
        LogRecorder log;
        tl::core::TLstream stream(words.constData(), quint32(words.size()));
        manager_->handlerGlobal(stream);
        // Keeps only lines that name the handler, so other logging during the call does not
        // disturb the count.
        const QStringList lines = log.lines().filter(QStringLiteral("handlerGlobal()"));
        if (line.isEmpty()) {
            QVERIFY(lines.isEmpty());
        } else {
            QCOMPARE(lines.size(), 1);
            // Only the end of the line is compared, which leaves out whatever the logger puts in
            // front of the message.
            QVERIFY2(lines.first().trimmed().endsWith(line), qPrintable(lines.first()));
        }
    }

    // Pushes for an organisation without a context are decoded and dropped.
    void userUpdatesForUnknownOrganization()
    {
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->createTempContext(5, QStringLiteral("t5"));
        // The push is addressed to organisation 7, while contexts exist only for 3 and 5.
        const tl::updates::TL_userUpdatesShort push(
            tl::core::TLint(7), QSharedPointer<tl::updates::TL_userUpdateEmpty>::create(
                                    tl::core::TLint(7), tl::core::TLint(1)));
        tl::core::TLstream stream;
        push.write(stream);
        LogRecorder log;
        manager_->handlerGlobal(stream);
        QVERIFY(log.lines().filter(QStringLiteral("app::manager")).isEmpty());
        // The cursor at the end shows that the whole push was read although nobody received it.
        // Bytes left over would be taken for the start of another message if more followed in the
        // stream.
        QCOMPARE(stream.readCursor(), stream.size());
    }

    // The handler does not swallow a decoding failure: the exception reaches its caller, which has
    // to be ready for it.
    void malformedContainerThrows()
    {
        tl::core::TLstream stream = wordsOf({0x33C962C4u, 7u});
        QVERIFY_THROWS_EXCEPTION(std::exception, manager_->handlerGlobal(stream));
    }

    // A fresh configuration only schedules the next check.
    void configTiming_data()
    {
        QTest::addColumn<qint32>("expires");
        QTest::addColumn<int>("interval");
        // Expires counts from the configuration's date. At server time 1700000100, 100 of the 3600
        // s are used up; 3500 s remain, and with 10 s added the timer is set to 3510000 ms.
        QTest::newRow("an hour") << 3600 << 3510000;
        // Date plus expires is exactly the largest qint32, so the end time still fits. The
        // 447483547 s left do not fit an int once turned into milliseconds, so the interval is
        // capped at the largest int.
        QTest::newRow("long") << std::numeric_limits<qint32>::max() - 1700000000
                              << std::numeric_limits<int>::max();
    }
    void configTiming()
    {
        QFETCH(qint32, expires);
        QFETCH(int, interval);
        crv::appClock()->setServerTime(1700000100);
        crv::config::RuntimeConfig fresh;
        fresh.date = 1700000000;
        fresh.expires = expires;
        crv::config::setRuntimeConfig(fresh);
        bool fresher = false;
        // The callback must run before updateBackendConfig() returns: fresher is a local that is
        // checked on the next line, with no event loop in between.
        manager_->updateBackendConfig([&fresher](bool ok) { fresher = ok; });
        QVERIFY(fresher);
        QVERIFY(manager_->configTimer().isActive());
        QCOMPARE(manager_->configTimer().interval(), interval);
        // Puts the default configuration back, as the stored one is shared with the tests that
        // follow.
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
    }

    void checkIntervals_data()
    {
        QTest::addColumn<qint32>("secondsLeft");
        QTest::addColumn<int>("interval");
        QTest::newRow("expired") << 0 << 10000;
        // Negative time counts as none left: -5 gives the 10000 ms minimum, not 5000.
        QTest::newRow("negative") << -5 << 10000;
        QTest::newRow("3500 s") << 3500 << 3510000;
        // The product with 1000 would overflow 32 bits, so the result has to be held at the
        // largest int and must not wrap to a negative interval.
        QTest::newRow("overflow") << std::numeric_limits<qint32>::max()
                                  << std::numeric_limits<int>::max();
    }
    void checkIntervals()
    {
        QFETCH(qint32, secondsLeft);
        QFETCH(int, interval);
        QCOMPARE(RVAppManager::configCheckInterval(secondsLeft), interval);
    }

    void environmentTexts()
    {
        crv::PlatformEnvironment environment;
        QCOMPARE(environment.deviceModel(), QStringLiteral("PC (Linux)"));
        QCOMPARE(environment.deviceName(), QStringLiteral("Brivola Desktop"));
        // Compared with the application's own version, so the check holds whatever version is set.
        QCOMPARE(environment.applicationVersion(), QCoreApplication::applicationVersion());
        QVERIFY(environment.clock());
    }

    void errorBoxes_data()
    {
        QTest::addColumn<bool>("stream");
        QTest::addColumn<QString>("text");
        QTest::newRow("stream error") << true << "Network stream error";
        QTest::newRow("unsupported layer")
            << false << "Unsupported api version, please update application to latest build.";
    }
    void errorBoxes()
    {
        QFETCH(bool, stream);
        QFETCH(QString, text);
        QVERIFY(manager_->start());
        crv::PlatformEnvironment environment;
        // Raised twice on purpose: the environment passes on each error without filtering repeats,
        // and each request carries the replaceAll flag.
        for (int i = 0; i < 2; ++i)
            stream ? environment.onStreamError() : environment.onUnsupportedLayerError();
        QCOMPARE(facade_.confirmations.size(), 2);
        for (const crv::ConfirmationRequest& request : std::as_const(facade_.confirmations)) {
            QCOMPARE(request.text, text);
            QCOMPARE(request.buttons, 2);
            QCOMPARE(request.colorIndex, 0);
            QVERIFY(request.cancelDisabled);
            QVERIFY(request.replaceAll);
            QVERIFY(request.onConfirm);
        }
        // Runs the handler as a click on the confirm button would. After a stream error it resets
        // the manager; after an unsupported layer it leaves the manager running.
        facade_.confirmations.last().onConfirm();
        QCOMPARE(manager_->runState(),
                 qint32(stream ? RVAppManager::Resetting : RVAppManager::Running));
    }

private:
    appmanagertest::RecordingUi facade_;
};

// The data directory is redirected before the application object and the test exist, so look-ups
// made by either already see the temporary folder. Being declared first, home is destroyed last,
// after everything that might still write there.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    TestAppManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_recordingui.cpp"
#include "tst_appmanager.moc"
