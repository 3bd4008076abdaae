// Typing indicators: the acting-peers manager of a real context and model,
// its dots stepped on an application clock the test sets, its expiry check
// on the server time.

#include "app/core/clock.h"
#include "base/context/actingpeersmanager.h"
#include "base/history/history.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/useraction.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/core/animation.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/runtimeconfigscope.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace crv::base;

namespace {

// Drives ActingPeersManager through setUserAction and checks what follows in the conversation's
// history, the dots animation, the expiry check and the reports to context members. Two clocks are
// kept apart: tests step the dots with tickAt, which sets fakeNow and runs one animation tick,
// while the age of an action is counted on the server time. init gives each test row a new context
// with two known users, and cleanup puts the shared clock and the animation singleton back. A
// conversation needs a history before an action counts, so most tests take theirs from chat().
// Reports are batched, so deliverBatches must run before recorded calls are read.
constexpr qint32 kOrganization = 7;
// What onPeerUpdated carries for a change of dots. One test compares the whole value, the reset
// test only masks this bit because other updates may be reported there too.
constexpr int kHistoryFlag = 0x20000;

// At namespace scope because fakeTicks is handed to the clock as a plain function pointer and
// cannot carry state of its own.
quint64 fakeNow = 0;

quint64 fakeTicks()
{
    return fakeNow;
}

// One animation tick at that application time.
void tickAt(qint64 ms)
{
    // The time has to be set before onTimer, which steps the animations by what the application
    // clock reads at that moment.
    fakeNow = quint64(ms);
    crv::AnimationManager::instance()->onTimer();
}

// Batched reports go out from the event loop, so a change of dots is not seen by a member until
// this has run. fakeNow stands still meanwhile, so the dots keep their place.
void deliverBatches()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The typing time-out, in seconds, for one scope.
testsupport::RuntimeConfigScope typingTimeout(qint32 seconds)
{
    return testsupport::RuntimeConfigScope(
        [seconds](crv::config::RuntimeConfig& config) { config.typingExpireTimeout = seconds; });
}

RVUserAction typing()
{
    // Dated at the server time of the call, so moving that clock afterwards gives the action an
    // exact age.
    return RVUserAction(RVUserAction::Typing, crv::appClock()->serverTime());
}

RVUserAction cancel()
{
    return RVUserAction(RVUserAction::Cancel, crv::appClock()->serverTime());
}

}  // namespace

class TestActingPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dotsByValue_data();
    void dotsByValue();
    void dotsFollowTheActingText();
    void conversationWithoutHistory();
    void oneOfTwoCancels();
    void secondUpdateKeepsTheDots();
    void expiresAtCheckAfterTimeout_data();
    void expiresAtCheckAfterTimeout();
    void expiresOnTheRunningTimer();
    void refusingHistoryLeavesAtCheck();
    void dotsReportedPerBatch();
    void resetStopsReports_data();
    void resetStopsReports();

private:
    RVModel* model() const { return context_->model(); }
    RVUser* user(int index) const { return model()->user(10 + index); }
    // A group chat the own user writes in, with its history.
    RVPeerData* chat(qint64 id);
    ActingPeersManager* manager() const { return context_->actingPeersManager(); }
    void fillModel();

    QTemporaryDir storage_;
    std::unique_ptr<rig::TestContext> context_;
};

void TestActingPeers::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
}

void TestActingPeers::init()
{
    // The clock is started at tick 0 and stands at 1000 when a test begins. Tests therefore tick
    // first at 1000 and add the elapsed time to it: tickAt(1300) means 300 ms into the loop.
    fakeNow = 0;
    crv::appClock()->start(1000000, 1, &fakeTicks);
    fakeNow = 1000;
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    context_->initialize();
    fillModel();
}

void TestActingPeers::fillModel()
{
    // The ids 10 and 11 are the ones user(0) and user(1) look up, so a test that resets the
    // context has to call this again before using them.
    model()->addUser(msgrig::selfRecord(1, kOrganization), true);
    const QStringList names{"Ann", "Bob"};
    for (int i = 0; i < names.size(); ++i)
        model()->addUser(msgrig::userRecord(10 + i, kOrganization, names[i]), true);
}

void TestActingPeers::cleanup()
{
    // The context goes first, while the animation manager its dots run on and the fake clock still
    // exist. Deleting the singleton keeps animations from reaching the next test, and the clock is
    // started again without fakeTicks.
    context_.reset();
    crv::AnimationManager::deleteInstance();
    crv::appClock()->setServerTime(qint32(crv::appClock()->localTime()));
    crv::appClock()->start();
}

RVPeerData* TestActingPeers::chat(qint64 id)
{
    RVChat* record = model()->findOrCreateChat(id);
    record->setRole(1);
    // This creates the history. Without it history() stays null and setUserAction would leave
    // nothing acting, as conversationWithoutHistory shows.
    model()->history(PeerId::Chat, id, true);
    return record;
}

void TestActingPeers::dotsByValue_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("dots");
    QTest::addColumn<int>("value");
    // The casts are needed: a value must have exactly the type of its column, and a plain 0 would
    // be an int in a qint64 column.
    QTest::newRow("start") << qint64(0) << "" << 0;
    QTest::newRow("149 ms") << qint64(149) << "" << 0;
    // A dot is added every 150 ms of the 600 ms loop: 149 / 150 gives 0, 299 / 150 gives 1, 599 /
    // 150 gives 3, and at 600 the count wraps to 0.
    QTest::newRow("150 ms") << qint64(150) << "." << 1;
    QTest::newRow("299 ms") << qint64(299) << "." << 1;
    QTest::newRow("300 ms") << qint64(300) << ".." << 2;
    QTest::newRow("450 ms") << qint64(450) << "..." << 3;
    QTest::newRow("599 ms") << qint64(599) << "..." << 3;
    QTest::newRow("end of the loop") << qint64(600) << "" << 0;
}

void TestActingPeers::dotsByValue()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, dots);
    QFETCH(int, value);
    QCOMPARE(manager()->dots(), QString());
    manager()->setUserAction(user(0), typing(), chat(40));
    QVERIFY(manager()->dotsAnimation().isLooping());
    QCOMPARE(manager()->dotsAnimation().duration(), qint64(600));
    // The loop counts from its first tick, not from setUserAction, so this tick fixes the zero
    // point for the elapsed time.
    tickAt(1000);
    tickAt(1000 + elapsed);
    QCOMPARE(manager()->dots(), dots);
    QCOMPARE(manager()->dotsAnimation().value(), value);
    // The loop goes on.
    QVERIFY(!manager()->dotsAnimation().isFinished());
}

void TestActingPeers::dotsFollowTheActingText()
{
    RVPeerData* peer = chat(40);
    QCOMPARE(peer->history()->actingText(), QString());
    manager()->setUserAction(user(0), typing(), peer);
    tickAt(1000);
    tickAt(1300);
    QCOMPARE(peer->history()->actingText(), QStringLiteral("Ann is typing.."));
}

void TestActingPeers::conversationWithoutHistory()
{
    RVChat* bare = model()->findOrCreateChat(41);
    bare->setRole(1);
    QVERIFY(!bare->history());
    // Differs from chat() only in the missing history. Neither this call nor the one with a null
    // conversation may start a timer or create a history.
    manager()->setUserAction(user(0), typing(), bare);
    manager()->setUserAction(user(0), typing(), nullptr);
    QCOMPARE(manager()->actingCount(), 0);
    QVERIFY(!manager()->isChecking());
    QVERIFY(manager()->dotsAnimation().isFinished());
    QVERIFY(!crv::AnimationManager::instance()->isRunning());
    QVERIFY(!bare->history());
}

void TestActingPeers::oneOfTwoCancels()
{
    RVPeerData* peer = chat(40);
    manager()->setUserAction(user(0), typing(), peer);
    manager()->setUserAction(user(1), typing(), peer);
    QCOMPARE(peer->history()->actingText(), QStringLiteral("Ann, Bob are typing"));
    manager()->setUserAction(user(0), cancel(), peer);
    QVERIFY(manager()->isActing(peer));
    QVERIFY(manager()->isChecking());
    // The check timer and the dots are shared, so they go on while Bob is still typing. They stop
    // with the last cancel, without waiting for a check.
    QVERIFY(!manager()->dotsAnimation().isFinished());
    QCOMPARE(peer->history()->actingText(), QStringLiteral("Bob is typing"));

    manager()->setUserAction(user(1), cancel(), peer);
    QVERIFY(!manager()->isActing(peer));
    QVERIFY(!manager()->isChecking());
    QVERIFY(manager()->dotsAnimation().isFinished());
    QVERIFY(!peer->history()->hasUserActions());
}

void TestActingPeers::secondUpdateKeepsTheDots()
{
    RVPeerData* first = chat(40);
    RVPeerData* second = chat(42);
    manager()->setUserAction(user(0), typing(), first);
    tickAt(1000);
    tickAt(1300);
    QCOMPARE(manager()->dots(), QStringLiteral(".."));
    manager()->setUserAction(user(1), typing(), second);
    // Neither a new conversation nor a repeated action may restart the loop. Had it restarted, the
    // tick at 1310 would show no dots; instead 310 / 150 still gives two. The three updates count
    // as two conversations.
    manager()->setUserAction(user(0), typing(), first);
    QCOMPARE(manager()->dots(), QStringLiteral(".."));
    tickAt(1310);
    QCOMPARE(manager()->dots(), QStringLiteral(".."));
    tickAt(1450);
    QCOMPARE(manager()->dots(), QStringLiteral("..."));
    QCOMPARE(manager()->actingCount(), 2);
}

void TestActingPeers::expiresAtCheckAfterTimeout_data()
{
    QTest::addColumn<qint32>("later");
    QTest::addColumn<bool>("stays");
    // The limit itself counts as expired: with a time-out of 5 seconds an action aged 4 stays and
    // one aged 5 is gone.
    QTest::newRow("within the time-out") << 4 << true;
    QTest::newRow("at the time-out") << 5 << false;
    QTest::newRow("after it") << 6 << false;
}

void TestActingPeers::expiresAtCheckAfterTimeout()
{
    QFETCH(qint32, later);
    QFETCH(bool, stays);
    // Held in a named local so that the override lasts until the test ends; a temporary would be
    // gone before checkActions reads the time-out.
    const auto timeout = typingTimeout(5);
    RVPeerData* peer = chat(40);
    manager()->setUserAction(user(0), typing(), peer);
    crv::appClock()->setServerTime(crv::appClock()->serverTime() + later);
    manager()->checkActions();
    QCOMPARE(manager()->isActing(peer), stays);
    QCOMPARE(manager()->isChecking(), stays);
    QCOMPARE(manager()->dotsAnimation().isFinished(), !stays);
    QCOMPARE(peer->history()->hasUserActions(), stays);
}

void TestActingPeers::expiresOnTheRunningTimer()
{
    // Nothing here moves fakeNow or calls checkActions, so the test relies on the server time and
    // the manager's own timer advancing in real time.
    const auto timeout = typingTimeout(1);
    RVPeerData* peer = chat(40);
    manager()->setUserAction(user(0), typing(), peer);
    QCOMPARE(manager()->isChecking(), true);
    // Dated at the server time: gone at the first check a second or more later.
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isActing(peer), 5000);
    QVERIFY(!manager()->isChecking());
    QVERIFY(manager()->dotsAnimation().isFinished());
    QCOMPARE(peer->history()->actingText(), QString());
}

// A channel's history records no action: the conversation leaves at the
// first check instead of keeping the timer and the dots running.
void TestActingPeers::refusingHistoryLeavesAtCheck()
{
    RVChannel* channel = model()->findOrCreateChannel(50);
    model()->history(PeerId::Channel, 50, true);
    QVERIFY(channel->history());
    manager()->setUserAction(user(0), typing(), channel);
    QVERIFY(!channel->history()->hasUserActions());
    // The server time has not been moved, so the conversation leaves because its history holds no
    // action, not because of its age.
    manager()->checkActions();
    QVERIFY(!manager()->isActing(channel));
    QVERIFY(!manager()->isChecking());
    QVERIFY(manager()->dotsAnimation().isFinished());
}

void TestActingPeers::dotsReportedPerBatch()
{
    RVPeerData* first = chat(40);
    RVPeerData* second = chat(42);
    RVPeerData* quiet = chat(44);
    manager()->setUserAction(user(0), typing(), first);
    manager()->setUserAction(user(1), typing(), second);
    tickAt(1000);
    deliverBatches();
    // Created after the first batch, so the reports caused by setting up the chats and starting
    // the dots are not counted.
    rig::RecordingMember member(context_.get());

    // Two changes (one dot, two dots) before the batch runs: one report each.
    tickAt(1150);
    tickAt(1300);
    tickAt(1310);  // no change
    deliverBatches();
    // Two calls for two acting chats, although the dots changed twice. The third chat has a
    // history but nobody typing, and must not appear.
    QCOMPARE(member.calls.size(), 2);
    QList<const void*> peers;
    for (const rig::Call& call : member.calls) {
        QCOMPARE(call.name, QStringLiteral("onPeerUpdated"));
        QCOMPARE(call.value, qint64(kHistoryFlag));
        peers.append(call.object);
    }
    QVERIFY(peers.contains(first));
    QVERIFY(peers.contains(second));
    QVERIFY(!peers.contains(quiet));

    // One more change, one more batch.
    member.calls.clear();
    tickAt(1450);
    deliverBatches();
    QCOMPARE(member.calls.size(), 2);
    member.calls.clear();
    // 500 / 150 is still 3, so the dots are the same as at 1450 and nothing is reported.
    tickAt(1500);
    deliverBatches();
    QVERIFY(member.calls.isEmpty());
}

void TestActingPeers::resetStopsReports_data()
{
    QTest::addColumn<bool>("throughContext");
    QTest::newRow("manager") << false;
    QTest::newRow("context reset") << true;
}

void TestActingPeers::resetStopsReports()
{
    QFETCH(bool, throughContext);
    manager()->setUserAction(user(0), typing(), chat(40));
    tickAt(1000);
    tickAt(1300);
    deliverBatches();
    ActingPeersManager* before = manager();
    rig::RecordingMember member(context_.get());
    if (throughContext) {
        context_->reset();
        context_->initialize();
        fillModel();
    } else {
        manager()->reset();
    }
    // A reset empties the manager but keeps the object, so pointers to it stay valid on both
    // paths.
    QCOMPARE(manager(), before);
    QCOMPARE(manager()->actingCount(), 0);
    QVERIFY(!manager()->isChecking());
    QVERIFY(manager()->dotsAnimation().isFinished());
    // Had the loop survived the reset, both ticks would change the dots: 450 ms gives three and
    // 600 ms gives none.
    tickAt(1450);
    tickAt(1600);
    deliverBatches();
    QStringList peerCalls;
    for (const rig::Call& call : member.calls) {
        // Refilling the model reports its new users; the dots would say 0x20000.
        if (call.name == QLatin1String("onPeerUpdated") && (call.value & kHistoryFlag))
            peerCalls.append(call.name);
    }
    QVERIFY(peerCalls.isEmpty());

    // The next update starts everything again from no dots.
    manager()->setUserAction(user(0), typing(), chat(46));
    QVERIFY(manager()->isChecking());
    QCOMPARE(manager()->dots(), QString());
    // The clock stood at 1600 when the action was set. Counted from there, 2150 would be 550 ms
    // and three dots; counted from this first tick it is 150 ms and one dot.
    tickAt(2000);
    tickAt(2150);
    QCOMPARE(manager()->dots(), QStringLiteral("."));
}

QTEST_MAIN(TestActingPeers)
#include "tst_actingpeers.moc"
