#include <QtTest>

#include "base/callwatcher.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/runtimeconfig.h"
#include "tests/calls/callsfacade.h"
#include "tests/support/logrecorder.h"

using crv::CallEntity;
using crv::CallId;
using crv::calls::CallsManager;
using crv::calls::CallWatcher;
using testsupport::LogRecorder;

namespace {

constexpr qint32 kAccount = 7;
const PeerId kPeer{PeerId::User, 201};

// Notes every state it is told of.
class StateWatcher : public CallWatcher {
public:
    void callStateChanged(crv::CallStates state) override { states.append(int(state)); }
    QList<int> states;
};

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

// Starts an outgoing one-to-one call with a call id, in `state`.
void enter(qint32 state, qint64 callId = 5)
{
    call()->setIdentity(CallId(kAccount, kPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(state);
}

// Lines under the manager's category, without their time stamps.
QStringList managerLines(const LogRecorder& log)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        const qsizetype at = line.indexOf(QLatin1String(" - calls::"));
        if (at < 0)
            continue;
        const qsizetype levelStart = line.lastIndexOf(QLatin1String(" - "), at - 1);
        out.append(line.mid(levelStart + 3).trimmed());
    }
    return out;
}

}  // namespace

class TestCallsManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { crv::UiFacade::registerImplementation(&facade_); }
    void cleanupTestCase()
    {
        CallsManager::deleteInstance();
        crv::UiFacade::registerImplementation(nullptr);
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        facade_.clear();
    }
    void cleanup()
    {
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
    }

    void entryWork_data();
    void entryWork();
    void pingInterval_data();
    void pingInterval();
    void followUpEndsCall_data();
    void followUpEndsCall();
    void followUpSparesNextCall();
    void watchers();
    void dropCall_data();
    void dropCall();
    void setErrorState_data();
    void setErrorState();
    void stopCall_data();
    void stopCall();
    void upgradeEntry();
    void deactivateThroughSeam();
    void rating_data();
    void rating();

private:
    callstest::CallsFacade facade_;
};

void TestCallsManager::entryWork_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("line");
    // Which of the ping, call time-out and duration timers run afterwards.
    QTest::addColumn<QList<bool>>("running");
    QTest::newRow("connecting") << int(crv::CONNECTING)
                                << "INFO - calls::manager - state: CONNECTING"
                                << QList<bool>{true, true, false};
    QTest::newRow("preactive") << int(crv::PREACTIVE)
                               << "INFO - calls::manager - call state: PREACTIVE"
                               << QList<bool>{true, true, false};
    QTest::newRow("active") << int(crv::ACTIVE) << "INFO - calls::manager - call state: ACTIVE"
                            << QList<bool>{true, false, true};
    QTest::newRow("reconnecting") << int(crv::RECONNECTING)
                                  << "WARN - calls::manager - call state: RECONNECTING"
                                  << QList<bool>{true, true, true};
    QTest::newRow("error") << int(crv::ERROR) << "ERROR - calls::manager - call state: ERROR"
                           << QList<bool>{false, false, false};
    QTest::newRow("disconnecting")
        << int(crv::DISCONNECTING) << "INFO - calls::manager - call state: FINISHED"
        << QList<bool>{false, false, false};
}

void TestCallsManager::entryWork()
{
    QFETCH(int, state);
    QFETCH(QString, line);
    QFETCH(QList<bool>, running);
    LogRecorder log;
    enter(crv::CONNECTING);
    if (state == crv::RECONNECTING)
        call()->setState(crv::ACTIVE);
    call()->setState(state);
    QCOMPARE(call()->state(), state);
    QCOMPARE(log.count(line), 1);
    const QList<bool> timers{manager()->pingTimer().isActive(),
                             manager()->callTimeoutTimer().isActive(),
                             manager()->durationTimer().isActive()};
    QCOMPARE(timers, running);
    if (running[1])
        QCOMPARE(manager()->callTimeoutTimer().interval(), 45000);
    if (running[2])
        QCOMPARE(manager()->durationTimer().interval(), 500);
}

void TestCallsManager::pingInterval_data()
{
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("callTimeout");
    QTest::addColumn<int>("conferenceTimeout");
    QTest::addColumn<int>("interval");
    QTest::newRow("defaults") << false << 30 << 30 << 15000;
    QTest::newRow("one second") << false << 1 << 30 << 1000;
    QTest::newRow("zero") << false << 0 << 30 << 1000;
    QTest::newRow("conference") << true << 30 << 4 << 2000;
}

void TestCallsManager::pingInterval()
{
    QFETCH(bool, conference);
    QFETCH(int, callTimeout);
    QFETCH(int, conferenceTimeout);
    QFETCH(int, interval);
    crv::config::RuntimeConfig runtime;
    runtime.callTimeout = callTimeout;
    runtime.conferenceTimeout = conferenceTimeout;
    runtime.acceptTimeout = 3;
    crv::config::setRuntimeConfig(runtime);
    call()->setConference(conference);
    enter(crv::CONNECTING);
    QCOMPARE(manager()->pingTimer().interval(), interval);
    QVERIFY(!manager()->pingTimer().isSingleShot());
    QCOMPARE(manager()->callTimeoutTimer().interval(), 3000);
    QVERIFY(manager()->callTimeoutTimer().isSingleShot());
}

void TestCallsManager::followUpEndsCall_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("error") << int(crv::ERROR);
    QTest::newRow("disconnecting") << int(crv::DISCONNECTING);
}

void TestCallsManager::followUpEndsCall()
{
    QFETCH(int, state);
    crv::calls::callsTimings().endFollowUp = 20;
    LogRecorder log;
    enter(crv::ACTIVE, 77);
    call()->setFlags(crv::Accepted, true);
    call()->setState(state);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 5000);
    QCOMPARE(log.count("INFO - calls::manager - call state: INACTIVE"), 1);
    // The summary, then the reset record.
    QCOMPARE(log.count("*           Call Summary             *"), 1);
    QCOMPARE(log.count("call_id = 77"), 1);
    QCOMPARE(log.count("is_accepted = 1"), 1);
    QCOMPARE(log.count("duration = 0"), 1);
    QVERIFY(call()->identity().isEmpty());
    QVERIFY(!manager()->pingTimer().isActive());
    QVERIFY(!manager()->durationTimer().isActive());
    QVERIFY(facade_.whiteboardHides >= 1);
}

void TestCallsManager::followUpSparesNextCall()
{
    crv::calls::callsTimings().endFollowUp = 30;
    enter(crv::ACTIVE, 5);
    call()->setState(crv::DISCONNECTING);
    // The next call begins before the first one's follow-up is due.
    call()->setIdentity(CallId(kAccount, PeerId{PeerId::User, 202}, 0));
    call()->setState(crv::CONNECTING);
    // Started after the follow-up with the same delay, so it fires after it.
    bool followUpDue = false;
    QTimer::singleShot(30, [&followUpDue] { followUpDue = true; });
    QTRY_VERIFY_WITH_TIMEOUT(followUpDue, 5000);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->peerId().id, qint64(202));
}

void TestCallsManager::watchers()
{
    StateWatcher early;
    auto gone = std::make_unique<StateWatcher>();
    enter(crv::CONNECTING);
    StateWatcher late;
    call()->setState(crv::ACTIVE);
    gone.reset();
    call()->setState(crv::DISCONNECTING);
    QCOMPARE(early.states, (QList<int>{crv::CONNECTING, crv::ACTIVE, crv::DISCONNECTING}));
    QCOMPARE(late.states, (QList<int>{crv::ACTIVE, crv::DISCONNECTING}));
    QCOMPARE(CallWatcher::callEntity(), call());
}

void TestCallsManager::dropCall_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<int>("dropType");
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("lines");
    const QString dropped = QStringLiteral(
        "INFO - calls::manager - call was dropped ( [callId] = 5<rid:201,orgid:7>, [call "
        "duration] = 0 )");
    // The drop request of a call without a Context stops at its peer.
    const QString sendDrop = QStringLiteral("ERROR - calls::rpcsender - sendDrop() peer not found");
    const QString finished = QStringLiteral("INFO - calls::manager - call state: FINISHED");
    QTest::newRow("inactive") << int(crv::INACTIVE) << qint64(5) << 0 << int(crv::INACTIVE)
                              << QStringList();
    QTest::newRow("active for all") << int(crv::ACTIVE) << qint64(5) << 0 << int(crv::DISCONNECTING)
                                    << QStringList{dropped, sendDrop, finished};
    QTest::newRow("leave one-to-one")
        << int(crv::CONNECTING) << qint64(5) << 1 << int(crv::DISCONNECTING)
        << QStringList{dropped, sendDrop, finished};
    QTest::newRow("no call id") << int(crv::CONNECTING) << qint64(0) << 0 << int(crv::DISCONNECTING)
                                << QStringList{
                                       QStringLiteral(
                                           "INFO - calls::manager - call was dropped ( [callId] = "
                                           "0<rid:201,orgid:7>, [call duration] = 0 )"),
                                       finished};
}

void TestCallsManager::dropCall()
{
    QFETCH(int, state);
    QFETCH(qint64, callId);
    QFETCH(int, dropType);
    QFETCH(int, after);
    QFETCH(QStringList, lines);
    if (state != crv::INACTIVE)
        enter(state, callId);
    LogRecorder log;
    manager()->dropCall(crv::CallDropType(dropType));
    QCOMPARE(call()->state(), after);
    QCOMPARE(managerLines(log), lines);
}

void TestCallsManager::setErrorState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("dropSent");
    QTest::newRow("active, drop") << int(crv::ACTIVE) << qint64(5) << true << int(crv::ERROR)
                                  << true;
    QTest::newRow("active, no drop")
        << int(crv::ACTIVE) << qint64(5) << false << int(crv::ERROR) << false;
    QTest::newRow("unassigned id")
        << int(crv::CONNECTING) << qint64(0) << true << int(crv::ERROR) << false;
    QTest::newRow("ended call") << int(crv::DISCONNECTING) << qint64(5) << true
                                << int(crv::DISCONNECTING) << false;
    QTest::newRow("failed call") << int(crv::ERROR) << qint64(5) << true << int(crv::ERROR)
                                 << false;
}

void TestCallsManager::setErrorState()
{
    QFETCH(int, state);
    QFETCH(qint64, callId);
    QFETCH(bool, drop);
    QFETCH(int, after);
    QFETCH(bool, dropSent);
    enter(state, callId);
    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    manager()->setErrorState(drop);
    QCOMPARE(call()->state(), after);
    QCOMPARE(changes.size(), after == state ? 0 : 1);
    QCOMPARE(log.count("sendDrop() peer not found"), dropSent ? 1 : 0);
}

void TestCallsManager::stopCall_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("stoppedId");
    QTest::addColumn<bool>("newPeer");
    QTest::addColumn<int>("after");
    QTest::newRow("another call") << int(crv::ACTIVE) << qint64(6) << false << int(crv::ACTIVE);
    QTest::newRow("this call") << int(crv::ACTIVE) << qint64(5) << false << int(crv::DISCONNECTING);
    QTest::newRow("any call") << int(crv::CONNECTING) << qint64(-1) << false
                              << int(crv::DISCONNECTING);
    QTest::newRow("moved") << int(crv::ACTIVE) << qint64(5) << true << int(crv::UPGRADING);
    QTest::newRow("while upgrading")
        << int(crv::UPGRADING) << qint64(-1) << false << int(crv::UPGRADING);
    QTest::newRow("inactive") << int(crv::INACTIVE) << qint64(-1) << false << int(crv::INACTIVE);
}

void TestCallsManager::stopCall()
{
    QFETCH(int, state);
    QFETCH(qint64, stoppedId);
    QFETCH(bool, newPeer);
    QFETCH(int, after);
    if (state != crv::INACTIVE)
        enter(state, 5);
    else
        call()->setIdentity(CallId(kAccount, kPeer, 5));
    const CallId stopped = stoppedId < 0 ? CallId() : CallId(kAccount, kPeer, stoppedId);
    const crv::base::OrganizationPeerId moveTo =
        newPeer ? crv::base::OrganizationPeerId{kAccount, PeerId{PeerId::Chat, 30}}
                : crv::base::OrganizationPeerId{0, PeerId()};
    LogRecorder log;
    manager()->stopCall(stopped, moveTo);
    QCOMPARE(call()->state(), after);
    QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = %1 )").arg(stopped.toString())), 1);
    if (newPeer)
        QCOMPARE(call()->identity(), CallId(kAccount, PeerId{PeerId::Chat, 30}, 0));
    if (state == crv::INACTIVE)
        QVERIFY(call()->identity().isEmpty());
}

void TestCallsManager::upgradeEntry()
{
    enter(crv::ACTIVE, 5);
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    const int hides = facade_.whiteboardHides;
    manager()->stopCall(CallId(kAccount, kPeer, 5), {kAccount, PeerId{PeerId::Chat, 30}});
    QCOMPARE(call()->state(), qint32(crv::UPGRADING));
    QVERIFY(!manager()->pingTimer().isActive());
    QVERIFY(!manager()->callTimeoutTimer().isActive());
    QVERIFY(!manager()->durationTimer().isActive());
    QCOMPARE(facade_.whiteboardHides, hides + 1);
    // The released connection reports nothing: no ERROR follows.
    QCoreApplication::processEvents();
    QCOMPARE(changes.size(), 1);
    QVERIFY(!manager()->proxy(crv::P2P)->signalsBlocked());
}

void TestCallsManager::deactivateThroughSeam()
{
    enter(crv::ACTIVE, 5);
    LogRecorder log;
    CallWatcher::deactivateCall();
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    QCOMPARE(log.count("sendDrop() peer not found"), 1);
    QCOMPARE(log.count("call state: FINISHED"), 1);
    QCOMPARE(log.count("call state: INACTIVE"), 1);
    // Without a manager nothing is left to end.
    CallsManager::deleteInstance();
    QCOMPARE(CallWatcher::callEntity(), nullptr);
    CallWatcher::deactivateCall();
    QVERIFY(!CallsManager::exists());
}

void TestCallsManager::rating_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("losses");
    QTest::addColumn<bool>("offered");
    QTest::newRow("due") << 0 << 2 << true;
    QTest::newRow("one loss") << 0 << 1 << false;
    QTest::newRow("too short") << 60000 << 2 << false;
}

void TestCallsManager::rating()
{
    QFETCH(int, threshold);
    QFETCH(int, losses);
    QFETCH(bool, offered);
    crv::calls::callsTimings().ratingThreshold = threshold;
    enter(crv::ACTIVE, 77);
    call()->activate();
    for (int i = 0; i < losses; ++i)
        call()->countDisconnection();
    LogRecorder log;
    call()->setState(crv::INACTIVE);
    QCOMPARE(facade_.ratingDialogs, offered ? 1 : 0);
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    if (!offered)
        return;
    // The answer comes after the reset; it still names the ended call, whose
    // organisation has no Context here.
    QVERIFY(call()->identity().isEmpty());
    QVERIFY(facade_.rate(4.0f));
    QCOMPARE(log.count("ERROR - calls::rpcsender - sendStatsAndRating() context is not found"), 1);
    // The callback goes with its receiver.
    CallsManager::deleteInstance();
    QVERIFY(!facade_.rate(4.0f));
}

QTEST_MAIN(TestCallsManager)
#include "tst_callsmanager.moc"
