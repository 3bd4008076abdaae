/*
 * Drives the call manager without a server: tests put its call entity into a state, hand in
 * signaling messages or emit connection signals, then check the resulting state, timers, flags and
 * log lines. A log recorder captures what the code writes, and a line such as "sendDrop() peer not
 * found" stands as proof that a request was attempted, since no peer can be looked up here. The
 * manager is a process-wide singleton that is deleted around each data row, together with a reset
 * of the shared timings. Events from connections and the follow-up of an ended call arrive through
 * the event loop, so those tests wait with QTRY macros or process events before checking.
 * Configuration and timings have to be set before the state is entered, because entering it starts
 * the timers.
 */
#include <QtTest>

#include <memory>

#include "base/callwatcher.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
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

// These two values reappear as text in the expected log lines, where a call id prints as
// 5<rid:201,orgid:7>. Changing either means changing those strings too.
constexpr qint32 kAccount = 7;
const PeerId kPeer{PeerId::User, 201};

// Notes every state it is told of.
class StateWatcher : public CallWatcher {
public:
    // Stored as int so that the list compares directly with a QList<int> of state enumerators, in
    // order and with repeats visible.
    void callStateChanged(crv::CallStates state) override { states.append(int(state)); }
    QList<int> states;
};

// Destroys the next watcher when told of a state, as a call window does with
// the widgets inside it.
class DroppingWatcher : public CallWatcher {
public:
    // The reset runs while the manager is still in the middle of telling its watchers, so the list
    // of watchers shrinks during the notification. The victim has to be built after this object to
    // stand behind it in that list.
    void callStateChanged(crv::CallStates) override { victim.reset(); }
    std::unique_ptr<StateWatcher> victim;
};

// Asks for the singleton anew each time instead of keeping a pointer, because init() and several
// tests delete it. instance() makes a new manager when there is none, so the first use in a test
// also creates it.
CallsManager* manager()
{
    return CallsManager::instance();
}

// Fetched through the current manager on each use. A pointer kept across deleteInstance() would
// refer to the entity of a manager that is gone.
CallEntity* call()
{
    return manager()->callEntity();
}

// Starts an outgoing one-to-one call with a call id, in `state`.
void enter(qint32 state, qint64 callId = 5)
{
    // The identity is set before any state, since state entry already logs and acts on it. A call
    // id of 0 stands for a call that has no id yet, and rows use it to show that no drop request
    // goes out.
    call()->setIdentity(CallId(kAccount, kPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    // Passing through CONNECTING gives the call a regular beginning before the wanted state. If
    // that state is CONNECTING itself, the second setState() repeats it without effect:
    // entryWork() still finds one log line and watchers() one notification. The conference flag is
    // not touched here, so conference tests set it before calling this.
    call()->setState(crv::CONNECTING);
    call()->setState(state);
}

// Lines under the manager's category, without their time stamps.
QStringList managerLines(const LogRecorder& log)
{
    // Works on text of the form "time - INFO - calls::manager - message" and keeps it from the
    // level onwards, giving "INFO - calls::manager - message".
    QStringList out;
    for (const QString& line : log.lines()) {
        // Matches any category that begins with calls::, so lines of calls::rpcsender are kept as
        // well. dropCall() relies on that to see the drop request between two manager lines.
        const qsizetype at = line.indexOf(QLatin1String(" - calls::"));
        if (at < 0)
            continue;
        // The search goes backwards from one character before the category's separator; starting
        // at that separator would find it again instead of the one in front of the level. Adding 3
        // then skips the length of " - ".
        const qsizetype levelStart = line.lastIndexOf(QLatin1String(" - "), at - 1);
        out.append(line.mid(levelStart + 3).trimmed());
    }
    return out;
}

}  // namespace

// QtTest runs init(), the test and cleanup() once for each row of the matching _data slot, or once
// if there is none. initTestCase() and cleanupTestCase() frame the whole run.
class TestCallsManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No sound server: the audio tracks run on OpenAL Soft's null output.
        qputenv("ALSOFT_DRIVERS", "null");
        // The facade is registered before any manager exists, so whiteboard and rating calls of
        // the managers made later land in the recorder.
        crv::UiFacade::registerImplementation(&facade_);
        // A failure here makes QtTest skip the test functions, which could not open connections
        // without the library.
        QVERIFY(crv::calls::initializeCallLibrary());
    }
    void cleanupTestCase()
    {
        // The manager goes first, while the facade and the call library it uses are still in
        // place. Only then is the facade unregistered and the library shut down.
        CallsManager::deleteInstance();
        crv::UiFacade::registerImplementation(nullptr);
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        // Each row starts without a manager, so the next use of manager() builds one with an idle
        // call and stopped timers. The old one is removed before the timings, the configuration
        // and the facade are reset, so that nothing it does on its way out is counted for the new
        // row.
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        facade_.clear();
    }
    void cleanup()
    {
        // QtTest calls this even when a check has returned early from the test, so a failed row
        // leaves behind neither running timers nor shortened timings.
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
    void remoteOffer_data();
    void remoteOffer();
    void offerWithoutSdp();
    void startWhileActive();
    void answer_data();
    void answer();
    void candidates_data();
    void candidates();
    void remoteDrop_data();
    void remoteDrop();
    void remoteVideoNotices_data();
    void remoteVideoNotices();
    void connectionEvents_data();
    void connectionEvents();
    void lateCloseOfReplacedConnection();
    void lateNewsOfReplacedConnection_data();
    void lateNewsOfReplacedConnection();
    void localTextsWaitForAccept();
    void logSafe_data();
    void logSafe();
    void logHidesIcePasswords();
    void acceptTimeoutDrops();
    void acceptTimeoutKeepsItsStart();
    void lateAcceptKeepsEndedCall_data();
    void lateAcceptKeepsEndedCall();
    void conferenceDrop_data();
    void conferenceDrop();
    void conferenceStartWhileActive_data();
    void conferenceStartWhileActive();
    void conferenceNoticesForAnotherCall_data();
    void conferenceNoticesForAnotherCall();
    void deletingLeavesNoManager();

private:
    // One recorder serves the whole run and is registered by address, so it has to stay alive
    // until cleanupTestCase() unregisters it. It counts whiteboard hides and rating dialogs, and
    // rate() plays the user's answer to the dialog offered last.
    callstest::CallsFacade facade_;
};

void TestCallsManager::entryWork_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("line");
    // Which of the ping, call time-out and duration timers run afterwards.
    QTest::addColumn<QList<bool>>("running");
    // The line for this state says "state:", while the other rows expect "call state:". The
    // comparison is on the text, so the difference matters.
    QTest::newRow("connecting") << int(crv::CONNECTING)
                                << "INFO - calls::manager - state: CONNECTING"
                                << QList<bool>{true, true, false};
    QTest::newRow("preactive") << int(crv::PREACTIVE)
                               << "INFO - calls::manager - call state: PREACTIVE"
                               << QList<bool>{true, true, false};
    QTest::newRow("active") << int(crv::ACTIVE) << "INFO - calls::manager - call state: ACTIVE"
                            << QList<bool>{true, false, true};
    // The one row with three running timers: the duration goes on counting from the earlier
    // ACTIVE, while the call time-out runs again to limit the wait for the connection.
    QTest::newRow("reconnecting") << int(crv::RECONNECTING)
                                  << "WARN - calls::manager - call state: RECONNECTING"
                                  << QList<bool>{true, true, true};
    QTest::newRow("error") << int(crv::ERROR) << "ERROR - calls::manager - call state: ERROR"
                           << QList<bool>{false, false, false};
    // DISCONNECTING is logged as FINISHED. Other tests that look for the end of a call in the log
    // use that word too.
    QTest::newRow("disconnecting")
        << int(crv::DISCONNECTING) << "INFO - calls::manager - call state: FINISHED"
        << QList<bool>{false, false, false};
}

// Checks what entering a state does: one log line at the right level, and the right set of running
// timers. The log is opened before the call starts, so that the line of CONNECTING is caught as
// well.
void TestCallsManager::entryWork()
{
    QFETCH(int, state);
    QFETCH(QString, line);
    QFETCH(QList<bool>, running);
    LogRecorder log;
    enter(crv::CONNECTING);
    // The duration timer is started by ACTIVE, not by CONNECTING, so the way to RECONNECTING has
    // to lead through ACTIVE for the third timer to be running.
    if (state == crv::RECONNECTING)
        call()->setState(crv::ACTIVE);
    call()->setState(state);
    QCOMPARE(call()->state(), state);
    QCOMPARE(log.count(line), 1);
    // The order of this list is the order of the "running" column: ping, call time-out, duration.
    // The indices 1 and 2 used below depend on it.
    const QList<bool> timers{manager()->pingTimer().isActive(),
                             manager()->callTimeoutTimer().isActive(),
                             manager()->durationTimer().isActive()};
    QCOMPARE(timers, running);
    // With the default runtime configuration the time-out is 45 seconds; pingInterval() shows that
    // it follows acceptTimeout.
    if (running[1])
        QCOMPARE(manager()->callTimeoutTimer().interval(), 45000);
    if (running[2])
        QCOMPARE(manager()->durationTimer().interval(), 500);
}

// The expected interval is half the time-out in milliseconds, but at least 1000. So 30 seconds
// give 15000, while 1 second would give 500 and is raised to 1000, as is 0. The conference row
// sets the two time-outs apart, 30 and 4, and its 2000 shows that the conference value was taken.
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
    // Given in seconds, and expected below as 3000 on the call time-out timer. It is the same in
    // each row, so the ping settings are shown not to influence it.
    runtime.acceptTimeout = 3;
    crv::config::setRuntimeConfig(runtime);
    // The choice between the two time-outs is made when the state is entered, so both the
    // configuration and the conference flag have to be in place before enter().
    call()->setConference(conference);
    enter(crv::CONNECTING);
    QCOMPARE(manager()->pingTimer().interval(), interval);
    // The ping has to repeat for as long as the call lives, while the call time-out may end a call
    // just once.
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

// ERROR and DISCONNECTING are passing states: a delayed follow-up writes the summary, clears the
// call and brings it to INACTIVE. The test shortens the delay and lets the event loop deliver it.
void TestCallsManager::followUpEndsCall()
{
    QFETCH(int, state);
    // Milliseconds, set before the state change that starts the delay. init() and cleanup()
    // restore the default.
    crv::calls::callsTimings().endFollowUp = 20;
    LogRecorder log;
    enter(crv::ACTIVE, 77);
    // Set so that the summary has something other than a default to report; it comes back as
    // is_accepted = 1.
    call()->setFlags(crv::Accepted, true);
    call()->setState(state);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 5000);
    QCOMPARE(log.count("INFO - calls::manager - call state: INACTIVE"), 1);
    // The summary, then the reset record.
    QCOMPARE(log.count("*           Call Summary             *"), 1);
    QCOMPARE(log.count("call_id = 77"), 1);
    QCOMPARE(log.count("is_accepted = 1"), 1);
    QCOMPARE(log.count("duration = 0"), 1);
    // The identity is empty by now, although the summary named call 77. The summary therefore has
    // to be written before the reset.
    QVERIFY(call()->identity().isEmpty());
    QVERIFY(!manager()->pingTimer().isActive());
    QVERIFY(!manager()->durationTimer().isActive());
    // A lower bound, because more than one state on the way to INACTIVE may hide the whiteboard.
    QVERIFY(facade_.whiteboardHides >= 1);
}

// The follow-up of an ended call is still pending when the next call takes over the same entity.
// When it comes due it must not reset that new call, otherwise a quick redial would be cut off.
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
    // A follow-up that had run its course would have left INACTIVE and an empty identity here. The
    // peer is checked too, since 202 belongs to the second call.
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->peerId().id, qint64(202));
}

// Watchers register and unregister themselves through their lifetime. The first one is built
// before the test asks for a manager, which shows that registration does not depend on one being
// there.
void TestCallsManager::watchers()
{
    StateWatcher early;
    auto gone = std::make_unique<StateWatcher>();
    enter(crv::CONNECTING);
    StateWatcher late;
    call()->setState(crv::ACTIVE);
    // Destroyed between two state changes. If the destructor left the object registered, the next
    // change would call into freed memory.
    gone.reset();
    call()->setState(crv::DISCONNECTING);
    // CONNECTING appears once although enter() sets it twice, because repeating a state notifies
    // nobody.
    QCOMPARE(early.states, (QList<int>{crv::CONNECTING, crv::ACTIVE, crv::DISCONNECTING}));
    // A watcher is not told of the current state when it registers; it hears of the changes that
    // follow.
    QCOMPARE(late.states, (QList<int>{crv::ACTIVE, crv::DISCONNECTING}));
    QCOMPARE(CallWatcher::callEntity(), call());

    // A watcher destroyed by an earlier one is not told; those after it are.
    DroppingWatcher dropper;
    // Built after the dropper and before the last watcher, so it stands between them in the order
    // of notification. The dropper then destroys it just before its turn.
    dropper.victim = std::make_unique<StateWatcher>();
    StateWatcher after;
    call()->setState(crv::ACTIVE);
    QVERIFY(!dropper.victim);
    // Proof that the round of notifications went on past the gap: the watcher behind the destroyed
    // one was still reached, and once.
    QCOMPARE(after.states, (QList<int>{crv::ACTIVE}));
}

void TestCallsManager::dropCall_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<int>("dropType");
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("lines");
    // The id prints as call id, then peer and account. The duration is 0 because the call ends
    // right after it was entered.
    const QString dropped = QStringLiteral(
        "INFO - calls::manager - call was dropped ( [callId] = 5<rid:201,orgid:7>, [call "
        "duration] = 0 )");
    // The drop request of a call without a Context stops at its peer.
    const QString sendDrop = QStringLiteral("ERROR - calls::rpcsender - sendDrop() peer not found");
    const QString finished = QStringLiteral("INFO - calls::manager - call state: FINISHED");
    // Dropping when there is no call changes nothing and writes nothing, so callers may do it
    // without asking for the state first.
    QTest::newRow("inactive") << int(crv::INACTIVE) << qint64(5) << 0 << int(crv::INACTIVE)
                              << QStringList();
    QTest::newRow("active for all") << int(crv::ACTIVE) << qint64(5) << 0 << int(crv::DISCONNECTING)
                                    << QStringList{dropped, sendDrop, finished};
    // Leaving a one-to-one call ends it just as dropping it for all does. The difference between
    // the two matters for conferences, see conferenceDrop().
    QTest::newRow("leave one-to-one")
        << int(crv::CONNECTING) << qint64(5) << 1 << int(crv::DISCONNECTING)
        << QStringList{dropped, sendDrop, finished};
    // With call id 0 there is nothing the other side could be told about, so the sender's line is
    // missing between the drop and the end.
    QTest::newRow("no call id") << int(crv::CONNECTING) << qint64(0) << 0 << int(crv::DISCONNECTING)
                                << QStringList{
                                       QStringLiteral(
                                           "INFO - calls::manager - call was dropped ( [callId] = "
                                           "0<rid:201,orgid:7>, [call duration] = 0 )"),
                                       finished};
}

// Compares the complete list of lines, so order counts: the drop is noted, then the request goes
// out, then the state changes.
void TestCallsManager::dropCall()
{
    QFETCH(int, state);
    QFETCH(qint64, callId);
    QFETCH(int, dropType);
    QFETCH(int, after);
    QFETCH(QStringList, lines);
    // The inactive row leaves the fresh manager untouched, since enter() would take it through
    // CONNECTING first.
    if (state != crv::INACTIVE)
        enter(state, callId);
    // Opened after enter(), otherwise the lines of entering the state would be part of the exact
    // comparison.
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
    // The caller asked for a drop, but a call without an id cannot be named in a request, so the
    // error state is entered without one.
    QTest::newRow("unassigned id")
        << int(crv::CONNECTING) << qint64(0) << true << int(crv::ERROR) << false;
    // An error that arrives after the call has ended is ignored. Turning DISCONNECTING into ERROR
    // would show a failure for a call that ended normally.
    QTest::newRow("ended call") << int(crv::DISCONNECTING) << qint64(5) << true
                                << int(crv::DISCONNECTING) << false;
    // A second error on a failed call sends no second drop and signals no change.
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
    // Created after enter(), so it counts nothing but what setErrorState() causes.
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    manager()->setErrorState(drop);
    QCOMPARE(call()->state(), after);
    QCOMPARE(changes.size(), after == state ? 0 : 1);
    // The attempt to send is recognised by the sender's complaint about the missing peer, which it
    // logs before anything could leave the process.
    QCOMPARE(log.count("sendDrop() peer not found"), dropSent ? 1 : 0);
}

// A stoppedId of -1 stands for an empty CallId, which applies to whatever call is there. Rows with
// 5 name the running call and 6 names another one.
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
    // A stop that names a new peer is a move and not an end: the call goes to UPGRADING and takes
    // on the new peer.
    QTest::newRow("moved") << int(crv::ACTIVE) << qint64(5) << true << int(crv::UPGRADING);
    // While a move is under way a plain stop leaves the state alone, even though the empty id
    // would fit any call. Ending it here would break off the switch to the conference.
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
    // The inactive row sets an identity without a state, to give the check at the end something
    // that has to be cleared.
    if (state != crv::INACTIVE)
        enter(state, 5);
    else
        call()->setIdentity(CallId(kAccount, kPeer, 5));
    const CallId stopped = stoppedId < 0 ? CallId() : CallId(kAccount, kPeer, stoppedId);
    // Organization 0 with a default peer means that the call moves nowhere, so the stop is a plain
    // one.
    const crv::base::OrganizationPeerId moveTo =
        newPeer ? crv::base::OrganizationPeerId{kAccount, PeerId{PeerId::Chat, 30}}
                : crv::base::OrganizationPeerId{0, PeerId()};
    LogRecorder log;
    manager()->stopCall(stopped, moveTo);
    QCOMPARE(call()->state(), after);
    // The request is logged whether or not it has an effect, with the id that was passed in and
    // not the id of the running call.
    QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = %1 )").arg(stopped.toString())), 1);
    // The new identity carries call id 0, because the conference it moves to has not been given an
    // id yet.
    if (newPeer)
        QCOMPARE(call()->identity(), CallId(kAccount, PeerId{PeerId::Chat, 30}, 0));
    // Nothing changed state here, yet the leftover identity is cleared.
    if (state == crv::INACTIVE)
        QVERIFY(call()->identity().isEmpty());
}

// Entering UPGRADING gives up the one-to-one connection and its timers without ending the call. An
// ordinary close would be taken for a failure, so the release has to happen silently.
void TestCallsManager::upgradeEntry()
{
    enter(crv::ACTIVE, 5);
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    // Taken as a baseline, because the states passed so far may have hidden the whiteboard
    // already. The check below then asks for exactly one more.
    const int hides = facade_.whiteboardHides;
    manager()->stopCall(CallId(kAccount, kPeer, 5), {kAccount, PeerId{PeerId::Chat, 30}});
    QCOMPARE(call()->state(), qint32(crv::UPGRADING));
    QVERIFY(!manager()->pingTimer().isActive());
    QVERIFY(!manager()->callTimeoutTimer().isActive());
    QVERIFY(!manager()->durationTimer().isActive());
    QCOMPARE(facade_.whiteboardHides, hides + 1);
    // The released connection reports nothing: no ERROR follows.
    QCoreApplication::processEvents();
    // The single change is the one to UPGRADING. A close event from the old connection would have
    // been delivered by processEvents() and shown up as a second one.
    QCOMPARE(changes.size(), 1);
    // The proxy object is used again for later one-to-one calls. If its signals stayed blocked
    // after the silent release, those calls would hear nothing from their connection.
    QVERIFY(!manager()->proxy(crv::P2P)->signalsBlocked());
}

// The static functions of CallWatcher let code end the call without knowing the manager. The call
// runs through both end states at once: INACTIVE is reached here without the event loop, so the
// usual delay is skipped.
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
    // The static call must not create a manager just to end a call that does not exist.
    QVERIFY(!CallsManager::exists());
}

// The user is asked to rate a call that lasted long enough and lost its connection at least twice.
// With a threshold of 0 the length does not matter, and with 60000 this short call falls below it.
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
    // Changed before the call ends, since the decision is made on the way to INACTIVE.
    crv::calls::callsTimings().ratingThreshold = threshold;
    enter(crv::ACTIVE, 77);
    call()->activate();
    // Counts losses on the entity directly, without going through RECONNECTING, so the state stays
    // ACTIVE until the call ends.
    for (int i = 0; i < losses; ++i)
        call()->countDisconnection();
    LogRecorder log;
    // Goes straight to INACTIVE, which writes the summary, decides about the dialog and resets the
    // call in one step.
    call()->setState(crv::INACTIVE);
    QCOMPARE(facade_.ratingDialogs, offered ? 1 : 0);
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    if (!offered)
        return;
    // The answer comes after the reset; it still names the ended call, whose
    // organisation has no Context here.
    QVERIFY(call()->identity().isEmpty());
    // True means that the stored callback still had a receiver. The sender then fails to find the
    // organisation, which shows that the rating reached it with the data of the ended call.
    QVERIFY(facade_.rate(4.0f));
    QCOMPARE(log.count("ERROR - calls::rpcsender - sendStatsAndRating() context is not found"), 1);
    // The callback goes with its receiver.
    CallsManager::deleteInstance();
    // With the manager deleted the answer is dropped instead of being delivered to a destroyed
    // object, so a dialog may stay open longer than the manager lives.
    QVERIFY(!facade_.rate(4.0f));
}

// The labels in the description decide over the type that was announced with the offer. The flags
// are "disabled" flags, so false means that the remote side sends that picture.
void TestCallsManager::remoteOffer_data()
{
    QTest::addColumn<int>("offeredType");
    QTest::addColumn<QString>("sdp");
    QTest::addColumn<int>("callType");
    // Remote media stream, remote video disabled, remote desktop disabled.
    QTest::addColumn<QList<bool>>("flags");
    // Offered as video, but there is no video track in the text: the call becomes an audio call
    // with both pictures disabled.
    QTest::newRow("audio") << int(crv::Video) << "v=0 msid:CRVSK-media-stream CRVSK-audio-track"
                           << int(crv::Audio) << QList<bool>{true, true, true};
    QTest::newRow("camera") << int(crv::Audio) << "v=0 msid:CRVSK-media-stream CRVSK-camera-track"
                            << int(crv::Video) << QList<bool>{true, false, true};
    // The first video label after the stream label decides. With the screen in front the type is
    // Screen and both pictures count as enabled.
    QTest::newRow("screen before camera")
        << int(crv::Video)
        << "v=0 msid:CRVSK-media-stream CRVSK-screencast-track CRVSK-camera-track"
        << int(crv::Screen) << QList<bool>{true, false, false};
    QTest::newRow("screen only") << int(crv::Audio)
                                 << "v=0 msid:CRVSK-media-stream CRVSK-screencast-track"
                                 << int(crv::Screen) << QList<bool>{true, false, false};
    // With the camera in front of the screen neither pattern applies: the announced type Audio is
    // kept and both pictures stay disabled.
    QTest::newRow("camera before screen keeps the type")
        << int(crv::Audio)
        << "v=0 msid:CRVSK-media-stream CRVSK-camera-track CRVSK-screencast-track"
        << int(crv::Audio) << QList<bool>{true, true, true};
    // Without the stream label the remote stream flag stays off and the announced type is kept,
    // here Video, with the camera picture enabled.
    QTest::newRow("no stream label") << int(crv::Video) << "v=0 CRVSK-camera-track"
                                     << int(crv::Video) << QList<bool>{false, false, true};
}

// An incoming offer is the whole beginning of a call: it sets the identity, the role and the
// flags, stores the payload and starts a connection, all before the user has answered.
void TestCallsManager::remoteOffer()
{
    QFETCH(int, offeredType);
    QFETCH(QString, sdp);
    QFETCH(int, callType);
    QFETCH(QList<bool>, flags);
    const QList<crv::config::TurnConfig> turns{
        crv::config::TurnConfig(QStringLiteral("turn:relay.test:3478"), "u", "p")};
    // Wraps the description in the JSON form that travels between the two sides. The entity has to
    // keep this payload unchanged, as compared below.
    const QString payload = crv::calls::RtcProxy::sessionDescriptionPayload(sdp, true);
    manager()->signalingOfferP2P(CallId(kAccount, kPeer, 91), offeredType, payload, turns, true);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->identity(), CallId(kAccount, kPeer, 91));
    // Incoming and RemoteOffers are separate flags. answer() sets both to show that an answer is
    // refused when the other side is the one making offers.
    QVERIFY(call()->isIncoming());
    QVERIFY(call()->testFlags(crv::RemoteOffers));
    QVERIFY(!call()->isConference());
    QCOMPARE(call()->mediaRole(), qint32(crv::Participant));
    QCOMPARE(call()->offer(crv::P2P), payload);
    QCOMPARE(call()->turnConfigs().size(), 1);
    QVERIFY(call()->testConnectionFlags(crv::RelayOnly));
    QVERIFY(!call()->testConnectionFlags(crv::SeparateDesktopTrack));
    QCOMPARE(call()->callType(), callType);
    const QList<bool> got{call()->testFlags(crv::RemoteMediaStream),
                          call()->testFlags(crv::RemoteVideoDisabled),
                          call()->testFlags(crv::RemoteDesktopDisabled)};
    QCOMPARE(got, flags);
    QVERIFY(call()->testFlags(crv::DesktopMuted));
    // Without a camera the own video stays off whatever the offer.
    if (!crv::calls::hasVideoCaptureDevices())
        QVERIFY(call()->testFlags(crv::CameraMuted));
    // The connection is prepared while the call is still ringing; localTextsWaitForAccept() shows
    // that its results are held back until the user accepts.
    QVERIFY(manager()->proxy(crv::P2P)->isStarted());
}

// The payload is valid JSON but has no sdpMessage, so the offer is refused. The call still takes
// on the offered identity, which lets the drop name it.
void TestCallsManager::offerWithoutSdp()
{
    LogRecorder log;
    manager()->signalingOfferP2P(CallId(kAccount, kPeer, 91), crv::Video,
                                 QStringLiteral(R"({"isOffer":true})"), {}, false);
    QCOMPARE(call()->state(), qint32(crv::ERROR));
    // No type could be derived, and the announced Video is not used in its place.
    QCOMPARE(call()->callType(), -1);
    QCOMPARE(log.count("ERROR - calls::manager - signalingOfferP2P() checkRemoteOffer failed"), 1);
    // The drop was tried for the offered call; no connection was started.
    QCOMPARE(log.count("sendDrop() peer not found"), 1);
    QVERIFY(!manager()->proxy(crv::P2P)->isStarted());
}

// A running call blocks a new one without being disturbed. The first argument is null, so the
// state has to be checked before the argument is used.
void TestCallsManager::startWhileActive()
{
    enter(crv::ACTIVE, 5);
    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    manager()->startCallP2P(nullptr, crv::Audio);
    QCOMPARE(log.count("ERROR - calls::manager - startCallP2P() failed, the call state is active"),
             1);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(call()->identity(), CallId(kAccount, kPeer, 5));
}

void TestCallsManager::answer_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<qint64>("answerId");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("dropSent");
    // The smallest payload that is accepted as an answer. The last row passes the bare "v=0"
    // without the JSON around it and fails for that reason.
    const QString sdp = QStringLiteral(R"({"isOffer":false,"sdpMessage":"v=0"})");
    // An answer for a different call id must not harm the running call: it is logged and no state
    // changes.
    QTest::newRow("another call")
        << int(crv::CONNECTING) << false << qint64(6) << sdp << int(crv::CONNECTING)
        << "ERROR - calls::manager - sig => answer ignored ( another call [callId] = 6 )" << false;
    // In an incoming call this side gives the answer. Receiving one means that the two sides
    // disagree, so the call fails and is dropped.
    QTest::newRow("incoming call")
        << int(crv::CONNECTING) << true << qint64(5) << sdp << int(crv::ERROR)
        << "WARN - calls::manager - sig => answer ignored, unexpected "
           "call state"
        << true;
    // Our offer of an ICE restart is out: its answer is applied.
    QTest::newRow("restart answer in an active call")
        << int(crv::ACTIVE) << false << qint64(5) << sdp << int(crv::ACTIVE)
        << "INFO - calls::manager - sig => answer to the restart offer of the running call"
        << false;
    // The columns equal those of the restart row apart from the outcome. What differs is an extra
    // first answer, which the test sends when the row's name begins with "second", so the name
    // must not be changed alone.
    QTest::newRow("second answer in an active call")
        << int(crv::ACTIVE) << false << qint64(5) << sdp << int(crv::ERROR)
        << "WARN - calls::manager - sig => answer ignored, unexpected call state" << true;
    QTest::newRow("not a description")
        << int(crv::CONNECTING) << false << qint64(5) << "v=0" << int(crv::ERROR)
        << "ERROR - calls::manager - signalingAnswer() setRemoteSdp failed" << true;
}

void TestCallsManager::answer()
{
    QFETCH(int, state);
    QFETCH(bool, incoming);
    QFETCH(qint64, answerId);
    QFETCH(QString, payload);
    QFETCH(int, after);
    QFETCH(QString, line);
    QFETCH(bool, dropSent);
    enter(state, 5);
    // Sets or clears both flags according to the row, because the role of the offering side
    // decides whether an answer is expected.
    call()->setFlags(crv::Incoming | crv::RemoteOffers, incoming);
    // Started after the flags are set, since the connection is made for the role they describe. It
    // gives the answer something to be applied to.
    QVERIFY(manager()->proxy(crv::P2P)->startConnection(*call()));
    // The first answer of an active call was taken already.
    if (QByteArray(QTest::currentDataTag()).startsWith("second"))
        manager()->signalingAnswer(answerId, true, payload);
    // Opened after the extra first answer, so that the count covers the answer under test and not
    // the one that was accepted before it.
    LogRecorder log;
    manager()->signalingAnswer(answerId, true, payload);
    QCOMPARE(call()->state(), after);
    QCOMPARE(log.count(line), 1);
    QCOMPARE(log.count("sendDrop() peer not found"), dropSent ? 1 : 0);
    // Holds in every row, including the restart answer that is applied: an answer alone does not
    // mark the call as accepted here.
    QVERIFY(!call()->isAccepted());
}

void TestCallsManager::candidates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("candidateId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("stored");
    QTest::newRow("another call") << int(crv::CONNECTING) << qint64(6)
                                  << "sig => candidate ignored ( another call [uuid] = 6 )"
                                  << false;
    // The id fits, but the call has ended, so the candidate is refused and the entity stays empty.
    QTest::newRow("ended call") << int(crv::DISCONNECTING) << qint64(5)
                                << "sig => candidate ignored ( inactive state [uuid] = 5 )"
                                << false;
    QTest::newRow("connecting") << int(crv::CONNECTING) << qint64(5)
                                << "sig => candidate received ( [uuid] = 5, [candidate] = c1 )"
                                << true;
    // Candidates still arrive while the connection is being restored, and they are needed for it,
    // so this state takes them like CONNECTING.
    QTest::newRow("reconnecting") << int(crv::RECONNECTING) << qint64(5)
                                  << "sig => candidate received ( [uuid] = 5, [candidate] = c1 )"
                                  << true;
}

void TestCallsManager::candidates()
{
    QFETCH(int, state);
    QFETCH(qint64, candidateId);
    QFETCH(QString, line);
    QFETCH(bool, stored);
    enter(crv::CONNECTING, 5);
    // RECONNECTING is entered from ACTIVE, as when an established connection is lost.
    if (state == crv::RECONNECTING)
        call()->setState(crv::ACTIVE);
    call()->setState(state);
    LogRecorder log;
    manager()->signalingCandidate(candidateId, QStringLiteral("c1"));
    QCOMPARE(log.count(line), 1);
    // No connection was started in this test, so the candidate is looked for in the entity, which
    // keeps it by connection type.
    QCOMPARE(call()->remoteCandidates(crv::P2P),
             stored ? QStringList{QStringLiteral("c1")} : QStringList());
}

void TestCallsManager::remoteDrop_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<qint64>("dropId");
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("byPeer");
    QTest::newRow("dropped") << int(crv::ACTIVE) << false << qint64(5) << false
                             << int(crv::DISCONNECTING) << true;
    // The other side dropped because the call moves to a conference. That is no hang-up: the call
    // waits in UPGRADING and is not marked as dropped by the peer.
    QTest::newRow("upgraded") << int(crv::ACTIVE) << false << qint64(5) << true
                              << int(crv::UPGRADING) << false;
    // A conference has nothing to be upgraded to, so the same notice ends it, still without
    // counting as a drop by the peer.
    QTest::newRow("conference upgraded")
        << int(crv::ACTIVE) << true << qint64(5) << true << int(crv::DISCONNECTING) << false;
    QTest::newRow("another call") << int(crv::ACTIVE) << false << qint64(6) << false
                                  << int(crv::ACTIVE) << false;
    // A call that has failed already keeps its ERROR, so a late drop does not hide the failure.
    QTest::newRow("failed call") << int(crv::ERROR) << false << qint64(5) << false
                                 << int(crv::ERROR) << false;
}

void TestCallsManager::remoteDrop()
{
    QFETCH(int, state);
    QFETCH(bool, conference);
    QFETCH(qint64, dropId);
    QFETCH(bool, upgraded);
    QFETCH(int, after);
    QFETCH(bool, byPeer);
    // Set before enter(), which leaves this flag as it is.
    call()->setConference(conference);
    enter(state, 5);
    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    manager()->signalingDrop(dropId, upgraded);
    // Receipt is logged before the notice is judged, so the line appears for ignored drops too.
    QCOMPARE(log.count(QStringLiteral("sig => drop received ( [callid] = %1 )").arg(dropId)), 1);
    QCOMPARE(call()->state(), after);
    QCOMPARE(manager()->isDroppedByPeer(), byPeer);
    // An upgrade closes the connection without an ERROR.
    QCoreApplication::processEvents();
    // Events queued by the closed connection have been delivered by now. One that was taken for a
    // failure would add a change to ERROR.
    QCOMPARE(changes.size(), after == state ? 0 : 1);
}

// The signal is expected exactly when the flag changes, that is when "before" and "disable"
// differ. A repeated notice therefore does not make the user interface redraw anything.
void TestCallsManager::remoteVideoNotices_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("camera off") << false << false << true << true;
    QTest::newRow("camera on") << false << true << false << true;
    QTest::newRow("camera unchanged") << false << true << true << false;
    QTest::newRow("screen off") << true << false << true << true;
    QTest::newRow("screen unchanged") << true << false << false << false;
}

void TestCallsManager::remoteVideoNotices()
{
    QFETCH(bool, desktop);
    QFETCH(bool, before);
    QFETCH(bool, disable);
    QFETCH(bool, emitted);
    enter(crv::ACTIVE, 5);
    const qint32 flag = desktop ? crv::RemoteDesktopDisabled : crv::RemoteVideoDisabled;
    // Brings the flag to its starting value through the entity, which leaves the manager's signal
    // out of the count.
    call()->setFlags(flag, before);
    QSignalSpy notices(manager(), &CallsManager::videoMuteChanged);
    if (desktop)
        manager()->disableRemoteDesktopVideo(disable);
    else
        manager()->disableRemoteVideo(disable);
    // The flag ends up as requested in all rows, whether or not a signal was sent.
    QCOMPARE(call()->testFlags(flag), disable);
    QCOMPARE(notices.size(), emitted ? 1 : 0);
    if (!emitted)
        return;
    // The first argument tells camera and screen apart, the second carries the new disabled state.
    QCOMPARE(notices[0][0].value<crv::voxalin::VideoRendererType>(),
             desktop ? crv::voxalin::RemoteDesktopVideo : crv::voxalin::RemoteVideo);
    QCOMPARE(notices[0][1].toBool(), disable);
}

// The log prints the connection type as a number: P2P is 0, AudioRoom is 1 and VideoPublish is 2.
// The state follows the connection that carries the call, P2P for one-to-one and AudioRoom for a
// conference; the publishing connection is logged and leaves the state alone.
void TestCallsManager::connectionEvents_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("line");
    QTest::newRow("connected") << int(crv::PREACTIVE) << false << int(crv::P2P) << "connected"
                               << int(crv::ACTIVE) << "<== RTC connected ( [rtcType = 0] )";
    // Coming back from a loss also tells the other side. Here that request ends at the missing
    // peer, and its line is the proof.
    QTest::newRow("reconnected") << int(crv::RECONNECTING) << false << int(crv::P2P) << "connected"
                                 << int(crv::ACTIVE)
                                 << "sendUpdateConnectionState() peer not found";
    // A connection that succeeds after the call has ended must not bring the call back to ACTIVE.
    QTest::newRow("connected after the end")
        << int(crv::DISCONNECTING) << false << int(crv::P2P) << "connected"
        << int(crv::DISCONNECTING)
        << "ERROR - calls::manager - handleConnected() failed, the call state is inactive";
    QTest::newRow("publisher connected")
        << int(crv::PREACTIVE) << true << int(crv::VideoPublish) << "connected"
        << int(crv::PREACTIVE) << "<== RTC connected ( [rtcType = 2] )";
    QTest::newRow("disconnected") << int(crv::ACTIVE) << false << int(crv::P2P) << "disconnected"
                                  << int(crv::RECONNECTING)
                                  << "<== RTC disconnected ( [rtcType = 0] )";
    QTest::newRow("publisher disconnected")
        << int(crv::ACTIVE) << true << int(crv::VideoPublish) << "disconnected" << int(crv::ACTIVE)
        << "<== RTC disconnected ( [rtcType = 2] )";
    QTest::newRow("error") << int(crv::ACTIVE) << false << int(crv::P2P) << "error"
                           << int(crv::ERROR) << "<== RTC error: broken ( [rtcType = 0] )";
    // While the connection is being restored an error is expected news, so the call keeps trying.
    // The call time-out limits how long that lasts.
    QTest::newRow("error while reconnecting")
        << int(crv::RECONNECTING) << false << int(crv::P2P) << "error" << int(crv::RECONNECTING)
        << "<== RTC error: broken ( [rtcType = 0] )";
    // Losing the own video does not end the conference, whose sound runs over another connection.
    QTest::newRow("publisher error")
        << int(crv::ACTIVE) << true << int(crv::VideoPublish) << "error" << int(crv::ACTIVE)
        << "<== RTC error: broken ( [rtcType = 2] )";
    QTest::newRow("closed") << int(crv::ACTIVE) << false << int(crv::P2P) << "closed"
                            << int(crv::ERROR) << "<== RTC closed ( [rtcType = 0] )";
    QTest::newRow("audio room closed")
        << int(crv::ACTIVE) << true << int(crv::AudioRoom) << "closed" << int(crv::ERROR)
        << "<== RTC closed ( [rtcType = 1] )";
    // Late events of the one-to-one connection that a conference replaced.
    QTest::newRow("one-to-one connected in the conference")
        << int(crv::CONNECTING) << true << int(crv::P2P) << "connected" << int(crv::CONNECTING)
        << "<== RTC connected ( [rtcType = 0] )";
    QTest::newRow("one-to-one disconnected in the conference")
        << int(crv::CONNECTING) << true << int(crv::P2P) << "disconnected" << int(crv::CONNECTING)
        << "<== RTC disconnected ( [rtcType = 0] )";
    QTest::newRow("one-to-one error in the conference")
        << int(crv::ACTIVE) << true << int(crv::P2P) << "error" << int(crv::ACTIVE)
        << "<== RTC error: broken ( [rtcType = 0] )";
    QTest::newRow("one-to-one closed in the conference")
        << int(crv::ACTIVE) << true << int(crv::P2P) << "closed" << int(crv::ACTIVE)
        << "<== RTC closed ( [rtcType = 0] )";
}

void TestCallsManager::connectionEvents()
{
    QFETCH(int, state);
    QFETCH(bool, conference);
    QFETCH(int, kind);
    QFETCH(QString, event);
    QFETCH(int, after);
    QFETCH(QString, line);
    call()->setConference(conference);
    enter(crv::CONNECTING, 5);
    // Both states are reached from ACTIVE, so the call has been connected once before the event
    // arrives.
    if (state == crv::RECONNECTING || state == crv::DISCONNECTING)
        call()->setState(crv::ACTIVE);
    call()->setState(state);
    const qint32 losses = call()->disconnectionCount();
    crv::calls::RtcProxy* proxy = manager()->proxy(kind);
    LogRecorder log;
    // The signals are emitted by the test in place of the call library. The current generation
    // goes with them, as otherwise the manager would take them for news of an earlier connection.
    if (event == QLatin1String("connected"))
        emit proxy->connected(proxy->generation());
    else if (event == QLatin1String("disconnected"))
        emit proxy->disconnected(proxy->generation());
    else if (event == QLatin1String("error"))
        emit proxy->error(QStringLiteral("broken"), proxy->generation());
    else
        emit proxy->closed(proxy->generation());
    // The events arrive queued.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(line), 1, 5000);
    QCOMPARE(call()->state(), after);
    // The moment of connecting is recorded on the way to ACTIVE, and the call's duration is
    // counted from it.
    if (after == crv::ACTIVE && state != crv::ACTIVE)
        QVERIFY(call()->activationTime() != 0);
    // In a conference the one-to-one connection is what remains of the call before the upgrade.
    // Its events are logged and otherwise ignored.
    const bool leftOver = conference && kind == crv::P2P;
    // A loss on the publishing connection counts as well, although it does not change the state.
    // Only the leftover connection is not counted.
    if (event == QLatin1String("disconnected"))
        QCOMPARE(call()->disconnectionCount(), losses + (leftOver ? 0 : 1));
    if (leftOver)
        QCOMPARE(log.count(QStringLiteral("ERROR - ")), 0);
    // A failure found on this side has to be reported to the other one, so a drop request
    // accompanies the change to ERROR.
    if (after == crv::ERROR)
        QCOMPARE(log.count("sendDrop() peer not found"), 1);
}

// The close of the audio room connection of a call that ended arrives after
// the next call's connection was made: it leaves the new call alone.
void TestCallsManager::lateCloseOfReplacedConnection()
{
    call()->setConference(true);
    enter(crv::ACTIVE, 5);
    crv::calls::RtcProxy* room = manager()->proxy(crv::AudioRoom);
    LogRecorder log;
    QVERIFY(room->startConnection(*call()));
    // The close of the first connection is delivered through the event loop. By then the second
    // one has been started, so the generation sent with the close no longer matches the proxy's.
    room->releaseConnection();
    QVERIFY(room->startConnection(*call()));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("<== RTC closed, an earlier connection ( [rtcType = 1] )"),
                              1, 5000);
    // The two texts differ right after "closed", by a comma or a space, so the search for one does
    // not find the other.
    QCOMPARE(log.count("<== RTC closed ( [rtcType = 1] )"), 0);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));

    // The current connection's own close still ends the call.
    room->releaseConnection();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("<== RTC closed ( [rtcType = 1] )"), 1, 5000);
    QCOMPARE(call()->state(), qint32(crv::ERROR));
}

// A disconnection or error the library reported for a connection just before
// it was replaced arrives after the replacement: it does not touch the call.
void TestCallsManager::lateNewsOfReplacedConnection_data()
{
    QTest::addColumn<bool>("disconnection");
    QTest::addColumn<QString>("ignored");
    QTest::addColumn<QString>("handled");
    QTest::addColumn<qint32>("stateAfter");
    QTest::newRow("disconnected") << true
                                  << "<== RTC disconnected, an earlier connection ( [rtcType = 1] )"
                                  << "<== RTC disconnected ( [rtcType = 1] )"
                                  << qint32(crv::RECONNECTING);
    QTest::newRow("error") << false << "<== RTC error, an earlier connection ( [rtcType = 1] )"
                           << "<== RTC error: gone ( [rtcType = 1] )" << qint32(crv::ERROR);
}

void TestCallsManager::lateNewsOfReplacedConnection()
{
    QFETCH(bool, disconnection);
    QFETCH(QString, ignored);
    QFETCH(QString, handled);
    QFETCH(qint32, stateAfter);
    call()->setConference(true);
    enter(crv::ACTIVE, 5);
    crv::calls::RtcProxy* room = manager()->proxy(crv::AudioRoom);
    LogRecorder log;
    QVERIFY(room->startConnection(*call()));
    // The generation is passed in and not read inside, so the call shows which connection the news
    // belongs to at the moment it is reported.
    const auto report = [room, disconnection](quint64 generation) {
        if (disconnection)
            emit room->disconnected(generation);
        else
            emit room->error(QStringLiteral("gone"), generation);
    };
    // Emitted while the first connection is still the current one. Delivery is queued, so the
    // manager sees it after the replacement below.
    report(room->generation());
    room->releaseConnection();
    QVERIFY(room->startConnection(*call()));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(ignored), 1, 5000);
    QCOMPARE(log.count(handled), 0);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));

    // The current connection's own news still counts.
    report(room->generation());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(handled), 1, 5000);
    QCOMPARE(call()->state(), stateAfter);
    room->releaseConnection();
}

void TestCallsManager::localTextsWaitForAccept()
{
    // The other side: a connection of its own making a real offer.
    CallEntity otherCall;
    otherCall.setCallType(crv::Audio);
    otherCall.setMediaRole(crv::Participant);
    // A second proxy with its own entity, outside the manager. It plays the caller, so that the
    // incoming call receives an offer the library can really answer.
    crv::calls::RtcProxy other(crv::P2P);
    QSignalSpy offers(&other, &crv::calls::RtcProxy::offerReady);
    QVERIFY(other.createConnection(otherCall));
    other.createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);

    LogRecorder log;
    // The first argument of offerReady is the finished payload, which can be handed to the manager
    // as if it had come over the network.
    const QString offer = offers.first().first().toString();
    manager()->signalingOfferP2P(CallId(kAccount, kPeer, 91), crv::Audio, offer, {}, false);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    // The incoming call's connection answers and gathers; nothing is sent
    // before the user accepts.
    QTRY_VERIFY_WITH_TIMEOUT(!call()->answer(crv::P2P).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!call()->localCandidates(crv::P2P).isEmpty(), 10000);
    QVERIFY(call()->answer(crv::P2P).startsWith(QStringLiteral(R"({"isOffer":false,)")));
    QCOMPARE(call()->offer(crv::P2P), offer);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    // Without a peer any attempt to send would have left an error line of the sender. None at all
    // means that nothing was tried.
    QCOMPARE(log.count("calls::rpcsender"), 0);
    QCOMPARE(log.count("<== RTC local answer ready"), 1);
    // Released explicitly, while the entity it was created with still exists.
    other.releaseConnection();
}

// The password alone is replaced by ***; the user name fragment and the fingerprint stay, since
// they help to read a log.
void TestCallsManager::logSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("raw description")
        << QStringLiteral(
               "v=0\r\na=ice-ufrag:LapJ\r\na=ice-pwd:kR8+/x0AbcdEfgh12345678\r\n"
               "a=fingerprint:sha-256 AB:CD\r\n")
        << QStringLiteral(
               "v=0\r\na=ice-ufrag:LapJ\r\na=ice-pwd:***\r\n"
               "a=fingerprint:sha-256 AB:CD\r\n");
    // In the raw string \r\n is the JSON escape, a backslash and a letter, so the password has to
    // end at the backslash. The first password is split over two literals that the compiler joins,
    // and it must vanish as a whole.
    QTest::newRow("json payload, two media")
        << QStringLiteral(R"({"isOffer":true,"sdpMessage":"m=audio\r\na=ice-pwd:aaaa1111bbbb2222)"
                          R"(cccc3333\r\nm=video\r\na=ice-pwd:dddd4444\r\n","tieBreaker":""})")
        << QStringLiteral(R"({"isOffer":true,"sdpMessage":"m=audio\r\na=ice-pwd:***\r\n)"
                          R"(m=video\r\na=ice-pwd:***\r\n","tieBreaker":""})");
    QTest::newRow("candidate") << QStringLiteral("candidate:1 1 udp 2122 127.0.0.1 5000 typ host")
                               << QStringLiteral("candidate:1 1 udp 2122 127.0.0.1 5000 typ host");
    // With no characters to hide nothing is replaced, and the line break behind the colon is not
    // swallowed.
    QTest::newRow("empty password")
        << QStringLiteral("a=ice-pwd:\r\n") << QStringLiteral("a=ice-pwd:\r\n");
}

void TestCallsManager::logSafe()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(crv::calls::RtcProxy::logSafe(text), logged);
}

namespace {

// The ICE passwords of a session description payload.
QStringList icePasswords(const QString& payload)
{
    QStringList out;
    // The character class holds the characters allowed in an ICE password, so a match ends at a
    // real line break as well as at an escaped one. It works apart from logSafe(), so the test
    // does not check that function against itself.
    static const QRegularExpression password(QStringLiteral("a=ice-pwd:([A-Za-z0-9+/]+)"));
    for (const QRegularExpressionMatch& match : password.globalMatch(payload))
        out.append(match.captured(1));
    return out;
}

}  // namespace

void TestCallsManager::logHidesIcePasswords()
{
    // Shortens the wait for INACTIVE, where the summary with both descriptions is written.
    crv::calls::callsTimings().endFollowUp = 20;
    // With the call library's own lines.
    crv::voxalin::EnableLog(true);
    // A failed check returns from the test at once. The guard switches the library's log off on
    // that path too, so it does not run on into other tests.
    const auto libraryLogOff = qScopeGuard([] { crv::voxalin::EnableLog(false); });
    CallEntity otherCall;
    otherCall.setCallType(crv::Audio);
    otherCall.setMediaRole(crv::Participant);
    crv::calls::RtcProxy other(crv::P2P);
    QSignalSpy offers(&other, &crv::calls::RtcProxy::offerReady);
    QVERIFY(other.createConnection(otherCall));
    other.createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);
    const QString offer = offers.first().first().toString();

    // Opened after the other side has made its offer, so what is recorded begins with the incoming
    // call.
    LogRecorder log;
    manager()->signalingOfferP2P(CallId(kAccount, kPeer, 92), crv::Audio, offer, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(!call()->answer(crv::P2P).isEmpty(), 10000);
    const QString answer = call()->answer(crv::P2P);
    // The call's end writes its summary with both descriptions.
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 10000);
    other.releaseConnection();

    const QStringList secrets = icePasswords(offer) + icePasswords(answer);
    // Without these two checks an empty list would let the loop below pass without having looked
    // for anything.
    QVERIFY(!icePasswords(offer).isEmpty());
    QVERIFY(!icePasswords(answer).isEmpty());
    const QString written = log.lines().join(QLatin1Char('\n'));
    for (const QString& secret : secrets)
        QVERIFY2(!written.contains(secret), qPrintable(secret));
    // The lines stay, with the rest of the descriptions.
    QCOMPARE(log.count("<== RTC local answer ready"), 1);
    // The stars show that a description was really written and masked. A log that left
    // descriptions out would pass the loop but fail here.
    QVERIFY(written.contains(QLatin1String("a=ice-pwd:***")));
    QVERIFY(written.contains(QLatin1String("Answer SDP:")));
    QVERIFY(written.contains(QLatin1String("a=ice-ufrag:")));
    // The library's lines: its parameters and its gathered candidates.
    QVERIFY(written.contains(QLatin1String("pwd: ***")));
    // In the library's candidate lines the password is one of several fields between colons. The
    // pattern asks for *** in its place, followed by three numbers.
    QVERIFY(written.contains(
        QRegularExpression(QStringLiteral(R"(Cand\[[^\n]*:\*\*\*:\d+:\d+:\d+\])"))));
}

void TestCallsManager::acceptTimeoutDrops()
{
    crv::config::RuntimeConfig runtime;
    // With 0 seconds the timer fires as soon as the event loop runs. The value has to be set
    // before enter(), which starts the timer.
    runtime.acceptTimeout = 0;
    crv::config::setRuntimeConfig(runtime);
    LogRecorder log;
    enter(crv::CONNECTING, 5);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::DISCONNECTING), 5000);
    // The text stops in front of the duration, so the check does not depend on how long the call
    // lasted.
    QCOMPARE(log.count("call was dropped ( [callId] = 5<rid:201,orgid:7>"), 1);
}

// The time-out runs its full length from the moment the call began: not
// rounded to a whole second, where the caller's and the callee's of one
// call would end together and either side's drop could come first.
void TestCallsManager::acceptTimeoutKeepsItsStart()
{
    // Both states start the same time-out, so each of them is checked for the full length.
    for (const int state : {int(crv::CONNECTING), int(crv::RECONNECTING)}) {
        enter(crv::CONNECTING, 5);
        if (state == crv::RECONNECTING) {
            call()->setState(crv::ACTIVE);
            call()->setState(crv::RECONNECTING);
        }
        const QTimer& timer = manager()->callTimeoutTimer();
        QVERIFY(timer.isActive());
        // Qt may shift coarser timers to save wake-ups, and its coarsest kind keeps whole seconds
        // only. The precise kind keeps to the millisecond.
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
        // Out of 45000 milliseconds, 100 are left for the code between the start and this line.
        // The failure message shows the value found.
        QVERIFY2(timer.remainingTime() > 44900, qPrintable(QString::number(timer.remainingTime())));
        // Ends the call, so that the second round begins from an idle entity.
        call()->setState(crv::INACTIVE);
    }
}

void TestCallsManager::lateAcceptKeepsEndedCall_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("dropped by the other side") << int(crv::DISCONNECTING);
    QTest::newRow("failed") << int(crv::ERROR);
    QTest::newRow("ended") << int(crv::INACTIVE);
}

// The user may press accept just as the call ends. Accepting must then change nothing: no state,
// no accepted flag and no request to the server.
void TestCallsManager::lateAcceptKeepsEndedCall()
{
    QFETCH(int, state);
    enter(state, 5);
    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    manager()->acceptCall();
    QCOMPARE(call()->state(), state);
    QVERIFY(!call()->isAccepted());
    QCOMPARE(changes.size(), 0);
    QCOMPARE(log.count("acceptCall() ignored, the call has ended"), 1);
    QCOMPARE(log.count("calls::rpcsender"), 0);
    // The refused accept must not cancel the follow-up either, so the ended call still reaches
    // INACTIVE by itself.
    if (state != int(crv::INACTIVE))
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 5000);
}

void TestCallsManager::conferenceDrop_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("dropType");
    QTest::addColumn<int>("after");
    const int moderated = crv::base::ConferenceCallType::Moderated;
    // Without a conference model the call is the user's unless incoming.
    QTest::newRow("own moderated, leave")
        << moderated << false << int(crv::DropLeave) << int(crv::SWITCHING_TO_REGULAR);
    QTest::newRow("own moderated, end for all")
        << moderated << false << int(crv::DropForAll) << int(crv::DISCONNECTING);
    QTest::newRow("another's moderated, leave")
        << moderated << true << int(crv::DropLeave) << int(crv::DISCONNECTING);
    QTest::newRow("own democracy, leave") << int(crv::base::ConferenceCallType::Democracy) << false
                                          << int(crv::DropLeave) << int(crv::DISCONNECTING);
}

void TestCallsManager::conferenceDrop()
{
    QFETCH(int, mode);
    QFETCH(bool, incoming);
    QFETCH(int, dropType);
    QFETCH(int, after);
    call()->setConference(true);
    // The parameters and the flag are set before the call becomes active, as the decision on
    // leaving is based on both.
    call()->setConferenceParams(crv::base::ConferenceCallParams(
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Type(mode), true, false),
        false));
    call()->setFlags(crv::Incoming, incoming);
    enter(crv::ACTIVE, 0);
    // Confirms the precondition of the rows: ownership follows from the Incoming flag here.
    QCOMPARE(call()->isOwn(), !incoming);
    manager()->dropCall(crv::CallDropType(dropType));
    QCOMPARE(call()->state(), after);
}

void TestCallsManager::conferenceStartWhileActive_data()
{
    // The number selects the case in the test's switch, where 3 falls to the default branch.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("line");
    QTest::newRow("start") << 0 << "startConferenceCall() failed, the call state is active";
    QTest::newRow("quick call") << 1 << "startQuickCall() failed, the call state is active";
    QTest::newRow("join") << 2 << "joinConferenceCall() failed, the call state is active";
    QTest::newRow("invitation")
        << 3 << "sig => joinable conference call failed, the call state is active";
}

void TestCallsManager::conferenceStartWhileActive()
{
    QFETCH(int, operation);
    QFETCH(QString, line);
    enter(crv::ACTIVE, 5);
    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    const crv::base::ConferenceCallParams params(
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true), true);
    switch (operation) {
        case 0:
            // Null arguments are passed here and below, so the check for a running call has to
            // come before they are used.
            manager()->startConferenceCall(nullptr, params);
            break;
        case 1:
            manager()->startQuickCall(nullptr, params);
            break;
        case 2:
            manager()->joinConferenceCall(crv::base::JoinableConferenceCall());
            break;
        default:
            manager()->signalingJoinableConferenceCall(nullptr);
            break;
    }
    QCOMPARE(log.count(QStringLiteral("ERROR - calls::manager - ") + line), 1);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(call()->identity(), CallId(kAccount, kPeer, 5));
    // Refused before anything was prepared: the running call has not become a conference and the
    // audio room has no connection.
    QVERIFY(!call()->isConference());
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());
}

void TestCallsManager::conferenceNoticesForAnotherCall_data()
{
    QTest::addColumn<int>("notice");
    QTest::addColumn<QString>("line");
    QTest::newRow("joined") << 0
                            << "signalingConferenceJoined() ignored ( another call; [callId] = "
                               "6<rid:201,orgid:7> )";
    QTest::newRow("audio answer") << 1
                                  << "signalingConferenceCallAnswerAudio() ignored ( another "
                                     "call; [callId] = 6<rid:201,orgid:7> )";
    QTest::newRow("audio candidate") << 2
                                     << "signalingAudioConferenceCallCandidate() ignored ( "
                                        "another call; [callId] = 6<rid:201,orgid:7> )";
    QTest::newRow("changed") << 3
                             << "signalingConferenceCallChanged() ignored ( another call; "
                                "[callId] = 6<rid:201,orgid:7> )";
}

// Notices of a conference carry the id of their call. One that belongs to another call is logged
// as an error and must not touch the answer, the candidates or the type of the running one.
void TestCallsManager::conferenceNoticesForAnotherCall()
{
    QFETCH(int, notice);
    QFETCH(QString, line);
    call()->setConference(true);
    enter(crv::ACTIVE, 5);
    // Account and peer equal those of the running call and only the call id differs, so comparing
    // the peer alone would not be enough.
    const CallId other(kAccount, kPeer, 6);
    LogRecorder log;
    switch (notice) {
        case 0:
            manager()->signalingConferenceCallJoined(other, QStringLiteral("{}"));
            break;
        case 1:
            manager()->signalingConferenceCallAnswerAudio(other, QStringLiteral("{}"));
            break;
        case 2:
            manager()->signalingAudioConferenceCallCandidate(other, QStringLiteral("{}"));
            break;
        default:
            // Moderated differs from the Democracy of the running call, so a change that was
            // applied by mistake would be seen in the last check.
            manager()->signalingConferenceCallChanged(
                other, crv::base::ConferenceCallType(crv::base::ConferenceCallType::Moderated, true,
                                                     false));
            break;
    }
    QCOMPARE(log.count(QStringLiteral("ERROR - calls::manager - ") + line), 1);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QVERIFY(call()->answer(crv::AudioRoom).isEmpty());
    QVERIFY(call()->remoteCandidates(crv::AudioRoom).isEmpty());
    QCOMPARE(int(call()->conferenceParams().type().type()),
             int(crv::base::ConferenceCallType::Democracy));
}

// Deleting has to leave nothing behind that would bring the manager back, for example a reset that
// asks for instance() again.
void TestCallsManager::deletingLeavesNoManager()
{
    // A sender made for an earlier manager is replaced during the reset.
    QVERIFY(crv::calls::CallsRpcSender::instance());
    CallsManager::deleteInstance();
    // A new manager can be made after the deletion, so that the second deletion starts from a
    // manager that met an existing sender.
    QVERIFY(CallsManager::instance());
    CallsManager::deleteInstance();
    QVERIFY(!CallsManager::exists());
    // The sender is a singleton of its own, so the test removes it separately.
    crv::calls::CallsRpcSender::deleteInstance();
}

// Supplies main() with an application object, whose event loop the timers and queued signals need.
// The moc output is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(TestCallsManager)
#include "tst_callsmanager.moc"
