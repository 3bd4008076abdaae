// The Context: batched reports, immediate fan-outs, reset, the active-context
// test, update intake and the lazily made services, on a real event loop.
#include <QtTest>

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/core/applog.h"
#include "app/platform/peeravatar.h"
#include "base/api/apiwrapper.h"
#include "base/context/callscontrol.h"
#include "base/context/contextmodels.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/updates/transientupdateshandler.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

using namespace rig;

namespace {

// A context whose model can be replaced while it holds pending reports.
class ModelSwappingContext : public TestContext {
public:
    // The new model is stored before the old one is destroyed.
    void replaceModel() { model_ = std::make_unique<RVModel>(this); }
};

// The avatar hook, replaced here so that its calls can be counted.
QList<RVPeerData*> avatarHookCalls;

// Runs the event loop until everything posted so far has been delivered.
void drainQueuedCalls()
{
    // Posted calls of equal priority are delivered in the order they were posted, so once this
    // marker has run, the batches queued before it have run too. What a delivery posts in turn is
    // not waited for.
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}

}  // namespace

namespace crv::platform {

// The definition the Context calls in this program. It stores the pointer without reading through
// it, since most peers here are tokens and not real objects.
void onPeerAvatarChanged(base::RVPeerData* peer)
{
    avatarHookCalls.append(peer);
}

}  // namespace crv::platform

// A call controller as the layer above registers it: told of the reset
// before the model empties and of the start of the updates.
class RecordingCallsControl : public ContextMember, public crv::base::CallsControl {
public:
    // The log belongs to the caller and must outlive this object. Both bases matter: the Context
    // holds it as a member, and callsControls() finds it as a call controller.
    RecordingCallsControl(Context* context, EventLog* log) : ContextMember(context), log_(log) {}
    void resetRequests() override
    {
        // The line is written before the hook runs, so whatever the hook causes appears after it
        // in the log.
        log_->add(QStringLiteral("calls:resetRequests"));
        if (onReset)
            onReset();
    }
    void requestConferenceCalls() override
    {
        log_->add(QStringLiteral("calls:requestConferenceCalls"));
    }
    // Runs inside the Context's reset, which lets a test look at the model at exactly that moment.
    // Empty unless a test sets it.
    std::function<void()> onReset;

private:
    EventLog* log_;
};

class TestContextFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void isCurrentFollowsTheEnvironment();

    void peerReportsMerge();
    void forgottenPeerReportedAgain();
    void reportDuringDeliveryComesNextBatch();
    void historyReportsOnInactiveContextAreDropped();
    void historyItemRemovedDropsPendingItem();
    void historyBatchReachesOnlySubscribers();
    void messageReceivedKeepsTheLatest();
    void backgroundAcknowledgesNothing_data();
    void backgroundAcknowledgesNothing();
    void withoutInterfaceNothingIsAcknowledged();
    void foregroundAcknowledges();

    void fanOuts_data();
    void fanOuts();
    void downloadFailedShownOnActiveContextOnly_data();
    void downloadFailedShownOnActiveContextOnly();

    void resetOrder();
    void requestObjectStaysThroughReset();
    void controllerStaysThroughReset();
    void modelsMadeRightAfterTheController();
    void resetKeepsTokenMembersAndServices();
    void resetMakesNoLazyService();
    void peersBatchQueuedBeforeResetCallsNobody();
    void deletedPeerLeavesPendingBatches_data();
    void deletedPeerLeavesPendingBatches();

    void containersDroppedUnlessHandled_data();
    void containersDroppedUnlessHandled();
    void initializeOpensTheMediaCache();
    void startLoads();

private:
    TestEnvironment environment_;
    EventLog log_;
    // Takes the address of log_, so it has to be declared after it: members are built in this
    // order and destroyed in the reverse one. Sharing one log lets tests compare the order of
    // interface calls and member calls.
    RecordingFacade facade_{&log_};
    QTemporaryDir storage_;
};

void TestContextFrame::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before any Context exists, so that the cache made by initialize() lands in the temporary
    // directory and disappears with it.
    crv::config::setStorageRootPath(storage_.path());
    installEnvironment(&environment_);
    crv::UiFacade::registerImplementation(&facade_);
}

void TestContextFrame::cleanupTestCase()
{
    // Both registrations point at members of this object, so they are withdrawn before it is
    // destroyed.
    crv::UiFacade::registerImplementation(nullptr);
    installEnvironment(nullptr);
}

void TestContextFrame::init()
{
    // The environment, the log and the facade are shared by all tests, so each test and each data
    // row starts from the same state: no active context, no main window, empty records.
    environment_.active = nullptr;
    log_.lines.clear();
    facade_.shown.clear();
    facade_.mainWindow = nullptr;
    facade_.minimized = false;
    avatarHookCalls.clear();
}

void TestContextFrame::isCurrentFollowsTheEnvironment()
{
    TestContext context;
    TestContext other(8);
    QVERIFY(!context.isCurrent());
    environment_.active = &other;
    QVERIFY(!context.isCurrent());
    // Becoming active is a matter of identity: the context is compared with the environment's
    // pointer, and a second one alive at the same time stays inactive.
    environment_.active = &context;
    QVERIFY(context.isCurrent());
    QVERIFY(!other.isCurrent());

    installEnvironment(nullptr);
    // Read into a variable first and checked only after the environment is back. A failing check
    // returns at once and would otherwise leave the following tests without one.
    const bool currentWithoutEnvironment = context.isCurrent();
    installEnvironment(&environment_);
    QVERIFY(!currentWithoutEnvironment);
}

void TestContextFrame::peerReportsMerge()
{
    TestContext context;
    RecordingMember a(&context);
    RecordingMember b(&context);
    RVPeerData* peer = token<RVPeerData>(0);
    // The flags are combined bit by bit: 0x1 | 0x2 | 0x1 = 0x3. Added up they would give 0x4.
    context.peerUpdated(peer, 0x1);
    context.peerUpdated(peer, 0x2);
    context.peerUpdated(peer, 0x1);
    // Nothing is delivered from inside peerUpdated(); the reports wait for the event loop.
    QVERIFY(a.calls.isEmpty());

    drainQueuedCalls();
    for (RecordingMember* member : {&a, &b})
        QCOMPARE(member->calls, (QList<Call>{{"onPeerUpdated", peer, 0x3}}));
    // The hook runs once for the peer, not once for each of the two members.
    QCOMPARE(avatarHookCalls, QList<RVPeerData*>{peer});
}

// Reports alternating between peers, one of them forgotten in between and
// reported again: each is delivered once with what came after its last
// forgetting.
void TestContextFrame::forgottenPeerReportedAgain()
{
    TestContext context;
    RecordingMember member(&context);
    RVPeerData* gone = token<RVPeerData>(0);
    RVPeerData* other = token<RVPeerData>(1);
    // Worked through: the first peer collects 0x1 | 0x4 = 0x5, loses it by being forgotten, then
    // collects 0x8 | 0x10 = 0x18. The other one is not affected and ends with 0x2 | 0x20 = 0x22.
    context.peerUpdated(gone, 0x1);
    context.peerUpdated(other, 0x2);
    context.peerUpdated(gone, 0x4);
    context.forgetPendingPeer(gone);
    context.peerUpdated(gone, 0x8);
    context.peerUpdated(gone, 0x10);
    context.peerUpdated(other, 0x20);

    drainQueuedCalls();
    // The delivery does not follow the reports: the forgotten peer was entered again after the
    // other one and still comes first.
    QCOMPARE(member.calls,
             (QList<Call>{{"onPeerUpdated", gone, 0x18}, {"onPeerUpdated", other, 0x22}}));
}

void TestContextFrame::reportDuringDeliveryComesNextBatch()
{
    TestContext context;
    RecordingMember a(&context, "a", &log_);
    RecordingMember b(&context, "b", &log_);
    // Above the first peer's address: a live walk of the batch would reach it.
    RVPeerData* first = token<RVPeerData>(0);
    RVPeerData* later = token<RVPeerData>(5);
    bool reported = false;
    // Reacts only to the first peer, and only once. Both members get this hook, and the flag is
    // captured by reference, so whichever member is called first makes the one report.
    a.onCall = [&](const Call& call) {
        if (call.object != first || reported)
            return;
        reported = true;
        // Posted before the report: it runs between the two batches.
        QMetaObject::invokeMethod(
            &context, [this] { log_.add("between"); }, Qt::QueuedConnection);
        context.peerUpdated(later, 0x4);
    };
    b.onCall = a.onCall;
    context.peerUpdated(first, 0x1);

    // Two calls for the first peer, the marker, two calls for the later one: five lines with the
    // marker at index 2. Had the later peer joined the running batch, the marker would come last,
    // at index 4.
    QTRY_COMPARE(log_.lines.size(), 5);
    QCOMPARE(log_.lines.mid(2, 1), QStringList{"between"});
    for (RecordingMember* member : {&a, &b})
        QCOMPARE(member->calls,
                 (QList<Call>{{"onPeerUpdated", first, 0x1}, {"onPeerUpdated", later, 0x4}}));
}

void TestContextFrame::historyReportsOnInactiveContextAreDropped()
{
    TestContext context;
    RecordingMember subscriber(&context, QString(), nullptr, true);
    // init() left no context active, so both reports are refused on arrival.
    context.historyUpdated(token<History>(0), 0x1);
    context.historyItemUpdated(token<HistoryItem>(0));
    drainQueuedCalls();
    QVERIFY(subscriber.calls.isEmpty());

    // Not kept for later either.
    environment_.active = &context;
    context.historyUpdated(token<History>(1), 0x2);
    drainQueuedCalls();
    // Only the second history arrives. Had the first been kept while the context was inactive, it
    // would show up in this batch.
    QCOMPARE(subscriber.calls, (QList<Call>{{"onHistoryUpdated", token<History>(1), 0x2}}));
}

void TestContextFrame::historyItemRemovedDropsPendingItem()
{
    environment_.active = nullptr;
    TestContext context;
    environment_.active = &context;
    RecordingMember subscriber(&context, QString(), nullptr, true);
    context.historyItemUpdated(token<HistoryItem>(0));
    context.historyItemUpdated(token<HistoryItem>(1));
    // A removed item must not stay in the batch, which holds bare pointers: delivering it would
    // hand members an object that may be gone. The other pending item is not touched.
    context.historyItemRemoved(token<HistoryItem>(0));
    drainQueuedCalls();
    QCOMPARE(subscriber.calls, (QList<Call>{{"onHistoryItemUpdated", token<HistoryItem>(1), 0}}));
}

void TestContextFrame::historyBatchReachesOnlySubscribers()
{
    TestContext context;
    environment_.active = &context;
    // The last argument makes the member a subscriber to history events; the bystander, made
    // without it, must hear of none of them.
    RecordingMember subscriber(&context, QString(), nullptr, true);
    RecordingMember bystander(&context);
    History* history = token<History>(0);
    // Reported first but expected last: updates to histories and items wait for the batch, while
    // created, cleared and deleted go out during the call. The two flags arrive merged, 0x1 | 0x4
    // = 0x5, and histories come before items.
    context.historyUpdated(history, 0x1);
    context.historyUpdated(history, 0x4);
    context.historyItemUpdated(token<HistoryItem>(0));
    context.notifyHistoryCreated(history);
    context.notifyHistoryCleared(history);
    context.notifyMessageDeleted(token<HistoryBaseMessage>(0));
    drainQueuedCalls();

    QCOMPARE(subscriber.calls, (QList<Call>{{"onHistoryCreated", history, 0},
                                            {"onHistoryCleared", history, 0},
                                            {"onMessageDeleted", token<HistoryBaseMessage>(0), 0},
                                            {"onHistoryUpdated", history, 0x5},
                                            {"onHistoryItemUpdated", token<HistoryItem>(0), 0}}));
    QVERIFY(bystander.calls.isEmpty());
}

void TestContextFrame::messageReceivedKeepsTheLatest()
{
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation is up to the window system and takes effect some time after the request, so the
    // test waits for it.
    QTRY_VERIFY(QApplication::activeWindow());
    // Never shown. The facade hands out its address as the main window, which together with an
    // active window puts the application in front.
    QWindow handle;
    facade_.mainWindow = &handle;

    TestContext context;
    RVPeerData* peer = token<RVPeerData>(0);
    // The latest report wins, not the highest number: 10 and then 7 acknowledges 7, once.
    context.messageReceived(peer, 10);
    context.messageReceived(peer, 7);
    drainQueuedCalls();
    QCOMPARE(context.acknowledged, (QList<Call>{{"onMessageReceived", peer, 7}}));
}

void TestContextFrame::backgroundAcknowledgesNothing_data()
{
    QTest::addColumn<bool>("activeWindow");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<bool>("minimized");
    // Each row breaks one of the three conditions and keeps the other two, so a condition that was
    // no longer checked would fail its own row.
    QTest::newRow("no active window") << false << true << false;
    QTest::newRow("no main window") << true << false << false;
    QTest::newRow("main window minimised") << true << true << true;
}

void TestContextFrame::backgroundAcknowledgesNothing()
{
    QFETCH(bool, activeWindow);
    QFETCH(bool, mainWindow);
    QFETCH(bool, minimized);
    QWidget window;
    if (activeWindow) {
        window.show();
        window.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow());
    } else {
        // A window shown by an earlier test may still be on its way out, so its absence is waited
        // for as well.
        QTRY_VERIFY(!QApplication::activeWindow());
    }
    QWindow handle;
    facade_.mainWindow = mainWindow ? &handle : nullptr;
    facade_.minimized = minimized;

    TestContext context;
    context.messageReceived(token<RVPeerData>(0), 10);
    drainQueuedCalls();
    QVERIFY(context.acknowledged.isEmpty());
    // The batch is emptied even though nothing was acknowledged. Messages received in the
    // background are dropped here, not saved up.
    QCOMPARE(context.pendingMessageCount(), 0);
}

void TestContextFrame::withoutInterfaceNothingIsAcknowledged()
{
    QWidget window;
    window.show();
    window.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow());
    crv::UiFacade::registerImplementation(nullptr);
    // Puts the facade back on each way out of the test, including the early return of a failing
    // check, so that later tests find it registered.
    const auto restore = qScopeGuard([this] { crv::UiFacade::registerImplementation(&facade_); });
    testsupport::LogRecorder recorder;

    TestContext context;
    context.messageReceived(token<RVPeerData>(0), 10);
    drainQueuedCalls();
    QVERIFY(context.acknowledged.isEmpty());
    // Asking for the main window without an interface logs one line and is answered as if there
    // were no window. A second line would mean that the batch asked more than once.
    QCOMPARE(recorder.lines().size(), 1);
    QVERIFY(
        recorder.lines().first().contains("UiFacade::mainWindowHandle: no interface registered"));
}

void TestContextFrame::foregroundAcknowledges()
{
    // The application in front, then with its main window minimised.
    QWidget window;
    window.show();
    window.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow());
    QWindow handle;
    facade_.mainWindow = &handle;

    TestContext context;
    // Two peers in one batch are acknowledged separately, each with its own message.
    context.messageReceived(token<RVPeerData>(0), 3);
    context.messageReceived(token<RVPeerData>(1), 4);
    drainQueuedCalls();
    QCOMPARE(context.acknowledged, (QList<Call>{{"onMessageReceived", token<RVPeerData>(0), 3},
                                                {"onMessageReceived", token<RVPeerData>(1), 4}}));

    facade_.minimized = true;
    context.messageReceived(token<RVPeerData>(2), 5);
    drainQueuedCalls();
    // Gone, not kept for the next foreground batch.
    facade_.minimized = false;
    context.messageReceived(token<RVPeerData>(3), 6);
    drainQueuedCalls();
    // Two from the first batch and one from the last make three. A fourth would be the message
    // received while the window was minimised.
    QCOMPARE(context.acknowledged.size(), 3);
    QCOMPARE(context.acknowledged.last(), (Call{"onMessageReceived", token<RVPeerData>(3), 6}));
}

namespace {

// One immediate notice: the handler it must reach, the call that triggers it, and the object and
// value the handler must be given. historiesOnly marks those that go only to history subscribers.
struct FanOut {
    const char* handler;
    std::function<void(Context&)> notify;
    const void* object;
    qint64 value;
    bool historiesOnly;
};

// A named object because its address is compared: the range is handed on by reference, and members
// must see this very one. Both ends are checked in one number, 100 * 1000 + 200 = 100200.
const TimeRange kRange{100, 200};

// The change notices read the event they are given, so these are real ones.
ScheduledEvent* changedCall()
{
    // Static, so each call gives the same address. The table uses it twice, once to trigger the
    // notice and once as the object expected, and both must agree.
    static ScheduledCall call(nullptr, tl::calls::scheduled::TL_scheduledCall(), false);
    return &call;
}

ScheduledEvent* changedMeeting()
{
    static meetings::ScheduledMeeting meeting(
        nullptr, tl::calls::scheduled::meeting::TL_scheduledMeeting(), false);
    return &meeting;
}

const QList<FanOut>& fanOutTable()
{
    // Built on first use and kept, so an index taken in fanOuts_data() still names the same entry
    // in fanOuts(). The id in the first entry is wider than 32 bits and would not survive being
    // narrowed.
    static const QList<FanOut> table = {
        {"onAvatarPhotoLoaded", [](Context& c) { c.notifyAvatarPhotoLoaded(0xFEDCBA9876ULL); },
         nullptr, qint64(0xFEDCBA9876ULL), false},
        {"onFileMediaLoaded", [](Context& c) { c.notifyFileMediaLoaded(token<RVMediaData>(1)); },
         token<RVMediaData>(1), 0, false},
        {"onFileMediaLoadFailed",
         [](Context& c) { c.notifyFileMediaLoadFailed(token<RVMediaData>(2)); },
         token<RVMediaData>(2), 0, false},
        {"onMessageSent", [](Context& c) { c.notifyMessageSent(token<RVPeerData>(3)); },
         token<RVPeerData>(3), 0, false},
        {"onUserAdded", [](Context& c) { c.notifyUserAdded(token<RVUser>(4)); }, token<RVUser>(4),
         0, false},
        {"onScheduledCallAdded",
         [](Context& c) { c.notifyScheduledCallAdded(token<ScheduledEvent>(5)); },
         token<ScheduledEvent>(5), 0, false},
        {"onScheduledCallUpdated", [](Context& c) { c.notifyScheduledCallChanged(changedCall()); },
         changedCall(), 0, false},
        {"onScheduledCallsChanged", [](Context& c) { c.notifyScheduledCallsChanged(); }, nullptr, 0,
         false},
        {"onRecentCallAdded", [](Context& c) { c.notifyRecentCallAdded(token<RecentCall>(7)); },
         token<RecentCall>(7), 0, false},
        {"onScheduledMeetingAdded",
         [](Context& c) { c.notifyScheduledMeetingAdded(token<meetings::ScheduledMeeting>(8)); },
         token<meetings::ScheduledMeeting>(8), 0, false},
        {"onScheduledMeetingUpdated",
         [](Context& c) { c.notifyScheduledMeetingChanged(changedMeeting()); }, changedMeeting(), 0,
         false},
        {"onScheduledMeetingsChanged", [](Context& c) { c.notifyScheduledMeetingsChanged(); },
         nullptr, 0, false},
        {"onCalendarEventsLoaded", [](Context& c) { c.notifyCalendarEventsLoaded(kRange); },
         &kRange, 100 * 1000 + 200, false},
        {"onBusinessProfileLoaded",
         [](Context& c) { c.notifyBusinessProfileLoaded(token<anonymous::RVAnonymousUser>(10)); },
         token<anonymous::RVAnonymousUser>(10), 0, false},
        {"onRolesChanged", [](Context& c) { c.notifyRolesChanged(); }, nullptr, 0, false},
        {"onHistoryCreated", [](Context& c) { c.notifyHistoryCreated(token<History>(11)); },
         token<History>(11), 0, true},
        {"onHistoryCleared", [](Context& c) { c.notifyHistoryCleared(token<History>(12)); },
         token<History>(12), 0, true},
        {"onMessageDeleted",
         [](Context& c) { c.notifyMessageDeleted(token<HistoryBaseMessage>(13)); },
         token<HistoryBaseMessage>(13), 0, true},
    };
    return table;
}

}  // namespace

void TestContextFrame::fanOuts_data()
{
    QTest::addColumn<int>("row");
    // A row carries only the index, since an entry holds a std::function that is not registered as
    // a meta type. The handler's name serves as row name.
    for (int i = 0; i < fanOutTable().size(); ++i)
        QTest::newRow(fanOutTable()[i].handler) << i;
}

void TestContextFrame::fanOuts()
{
    QFETCH(int, row);
    const FanOut& fanOut = fanOutTable()[row];
    TestContext context;
    RecordingMember a(&context, QString(), nullptr, true);
    RecordingMember b(&context, QString(), nullptr, true);
    RecordingMember bystander(&context);

    fanOut.notify(context);
    // Compared without running the event loop: unlike the batched reports, these calls have
    // arrived by the time the notice returns.
    const QList<Call> expected{{fanOut.handler, fanOut.object, fanOut.value}};
    QCOMPARE(a.calls, expected);
    QCOMPARE(b.calls, expected);
    // The bystander never subscribed to histories, so it tells the two kinds of notice apart: an
    // empty list for history events, the same single call as the others for the rest.
    QCOMPARE(bystander.calls, fanOut.historiesOnly ? QList<Call>() : expected);
}

void TestContextFrame::downloadFailedShownOnActiveContextOnly_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active") << true;
    QTest::newRow("inactive") << false;
}

void TestContextFrame::downloadFailedShownOnActiveContextOnly()
{
    QFETCH(bool, active);
    TestContext context;
    TestContext other(8);
    // In the inactive row another context is active, so the check concerns this context and not
    // merely whether there is an active one.
    environment_.active = active ? &context : &other;
    RecordingMember a(&context, "a", &log_);
    RecordingMember b(&context, "b", &log_);
    context.notifyFileMediaLoadFailed(token<RVMediaData>(0));

    QStringList expected{"a:onFileMediaLoadFailed", "b:onFileMediaLoadFailed"};
    if (active)
        expected.append("showError");
    // The order in which the two members are called is left open, so only the first two lines are
    // sorted. The error message keeps its place, which shows that it comes after both members were
    // told.
    std::sort(expected.begin(), expected.begin() + 2);
    QStringList seen = log_.lines;
    std::sort(seen.begin(), seen.begin() + 2);
    QCOMPARE(seen, expected);
    if (active)
        QCOMPARE(facade_.shown, (QList<QStringList>{{"showError", "Download failed", QString()}}));
    else
        QVERIFY(facade_.shown.isEmpty());
}

void TestContextFrame::resetOrder()
{
    // Registered before the Context is constructed, because the Context makes its factory members
    // itself while it is being built.
    Context::registerMemberFactory("calls", [this](Context* owner) {
        return std::make_unique<RecordingCallsControl>(owner, &log_);
    });
    // Declared before the Context, so it runs after the Context is destroyed. Without it later
    // tests would also get a call controller.
    auto unregister = qScopeGuard([] { Context::registerMemberFactory("calls", nullptr); });
    TestContext context(7, &log_);
    auto* calls = dynamic_cast<RecordingCallsControl*>(context.factoryMember("calls"));
    QVERIFY(calls);
    QCOMPARE(context.callsControls(), (QList<crv::base::CallsControl*>{calls}));
    environment_.active = &context;
    RecordingMember member(&context, "m", &log_);
    // One entry for each of the four batches and one open request below, so that each value in the
    // snapshot changes from 1 to 0 when it is cleared. The context was made active first, or the
    // history reports would be refused.
    context.peerUpdated(token<RVPeerData>(0), 0x1);
    context.historyUpdated(token<History>(0), 0x1);
    context.historyItemUpdated(token<HistoryItem>(0));
    context.messageReceived(token<RVPeerData>(0), 5);
    PendingRequests* requests = context.pendingRequests();
    QCOMPARE(requests->add(), 1);

    // The sizes of the four batches and, as the fifth number, whether the request timer runs.
    // Called from the hooks, it shows the state in the middle of the reset and not only after it.
    auto snapshot = [&] {
        return QList<int>{context.pendingPeerCount(), context.pendingHistoryCount(),
                          context.pendingItemCount(), context.pendingMessageCount(),
                          int(requests->timer().isActive())};
    };
    QList<int> atCancel, atMemberReset;
    context.onCancelRequests = [&] { atCancel = snapshot(); };
    // The call controllers' replies point into the model: they are cancelled
    // while the model still holds its records.
    context.model()->addConferenceCall(
        PeerId{PeerId::Chat, 12}, 99, crv::base::CallParticipantId(qint64(5)),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, false, true));
    bool callPresentAtCallsReset = false;
    calls->onReset = [&] {
        callPresentAtCallsReset = context.model()->conferenceCall(PeerId{PeerId::Chat, 12});
    };
    // The member also hears of the peer-click change at the very start of the reset, so the
    // snapshot is limited to the call that matters.
    member.onCall = [&](const Call& call) {
        if (call.name == "onContextReset")
            atMemberReset = snapshot();
    };
    context.reset();

    // The pending peer-click action goes first, with word to the members.
    QCOMPARE(log_.lines, (QStringList{"m:onPeerClickCallbackChanged", "cancelRequests",
                                      "calls:resetRequests", "m:onContextReset"}));
    QVERIFY(callPresentAtCallsReset);
    QVERIFY(!context.model()->conferenceCall(PeerId{PeerId::Chat, 12}));
    // Requests are cancelled while everything is still pending; members are
    // told once the collections and the services are empty.
    QCOMPARE(atCancel, (QList<int>{1, 1, 1, 1, 1}));
    QCOMPARE(atMemberReset, (QList<int>{0, 0, 0, 0, 0}));
    // The object survives the reset but is emptied: it stays at the same address, and its count
    // starts again at 1. The request added before the reset took 1, so without clearing the next
    // would be 2.
    QCOMPARE(context.pendingRequests(), requests);
    QCOMPARE(requests->add(), 1);
}

// Made with the Context as one of its members, requests in its organisation,
// reset with the Context and kept.
void TestContextFrame::controllerStaysThroughReset()
{
    // Held by pointer so that the test can end the Context while the member is still there to be
    // told.
    auto context = std::make_unique<TestContext>();
    crv::base::ContextController* controller = context->controller();
    QVERIFY(controller);
    QCOMPARE(controller->context(), context.get());
    QCOMPARE(controller->organizationContext(), static_cast<IOrganizationContext*>(context.get()));
    // This is the Context's own reset(). The one written with a dot further down belongs to the
    // unique_ptr and destroys the Context.
    context->reset();
    QCOMPARE(context->controller(), controller);
    QCOMPARE(controller->contactsLoadState(), 0);
    QVERIFY(!controller->hasPendingRequests());

    RecordingMember member(context.get());
    // Kept apart because unique_ptr::reset() clears its pointer before it deletes the object:
    // during onContextDestroyed the smart pointer is already null.
    TestContext* dying = context.get();
    bool presentAtDestroyed = false;
    member.onCall = [&](const Call& call) {
        // The controller must still be reachable when members hear of the end, since they may use
        // it once more to clean up.
        if (call.name == "onContextDestroyed")
            presentAtDestroyed = dying->controller() == controller;
    };
    context.reset();
    QVERIFY(presentAtDestroyed);
}

namespace {

// Notes what the Context holds when its shared models are made; makes none.
class NotingModelsMaker : public crv::base::ContextModels::Maker {
public:
    // Writes down which parts of the Context exist at this point, as 1 or 0. Returning null is
    // allowed and leaves the holder empty.
    crv::ModelUsers* makeUsers(crv::base::Context* context) override
    {
        log.append(QStringLiteral("users controller=%1 handler=%2 calls=%3")
                       .arg(context->controller() != nullptr)
                       .arg(context->transientUpdatesHandler() != nullptr)
                       .arg(context->factoryMember("calls") != nullptr));
        return nullptr;
    }
    crv::ModelUsersSearch* makeUsersSearch(crv::base::Context*) override
    {
        log.append(QStringLiteral("usersSearch"));
        return nullptr;
    }
    void destroy(crv::ModelUsers*) override { log.append(QStringLiteral("destroy users")); }
    void destroy(crv::ModelUsersSearch*) override
    {
        log.append(QStringLiteral("destroy usersSearch"));
    }
    QStringList log;
};

}  // namespace

void TestContextFrame::modelsMadeRightAfterTheController()
{
    // Shared with the holder, so the log can still be read after the Context is gone.
    auto maker = std::make_shared<NotingModelsMaker>();
    crv::base::ContextModels::setMaker(maker);
    Context::registerMemberFactory("calls", [this](Context* owner) {
        return std::make_unique<RecordingCallsControl>(owner, &log_);
    });
    auto unregister = qScopeGuard([] {
        crv::base::ContextModels::setMaker(nullptr);
        Context::registerMemberFactory("calls", nullptr);
    });
    auto context = std::make_unique<TestContext>();
    QVERIFY(context->models());
    // The controller is there, while the transient updates handler and the factory members come
    // later. A maker can therefore rely on the controller in its constructor calls, but not on the
    // other two.
    QCOMPARE(maker->log, (QStringList{"users controller=1 handler=0 calls=0", "usersSearch"}));
    context.reset();
    // Nothing was made, so nothing is deleted.
    QCOMPARE(maker->log.size(), 2);

    // Without a maker the holder stays empty.
    crv::base::ContextModels::setMaker(nullptr);
    TestContext bare;
    // The holder itself exists with or without a maker; only its contents are null, so callers
    // have to check those.
    QVERIFY(bare.models());
    QVERIFY(!bare.models()->users());
    QVERIFY(!bare.models()->usersSearch());
}

// Made with the Context, kept by its reset, there while members hear of the
// Context's end.
void TestContextFrame::requestObjectStaysThroughReset()
{
    // The same pattern as controllerStaysThroughReset(), for the request object: same address
    // after a reset, still reachable during onContextDestroyed.
    auto context = std::make_unique<TestContext>();
    crv::base::ApiWrapper* api = context->apiWrapper();
    QVERIFY(api);
    QCOMPARE(api->context(), context.get());
    QCOMPARE(api->organizationContext(), static_cast<IOrganizationContext*>(context.get()));
    context->reset();
    QCOMPARE(context->apiWrapper(), api);

    RecordingMember member(context.get());
    TestContext* dying = context.get();
    bool presentAtDestroyed = false;
    member.onCall = [&](const Call& call) {
        if (call.name == "onContextDestroyed")
            presentAtDestroyed = dying->apiWrapper() == api;
    };
    context.reset();
    QVERIFY(presentAtDestroyed);
}

void TestContextFrame::resetKeepsTokenMembersAndServices()
{
    TestContext context;
    RecordingMember member(&context);
    // The token and the list of members belong to the session rather than to the loaded data, so a
    // reset must leave them alone.
    context.setOrganizationToken("token-1");
    PendingRequests* requests = context.pendingRequests();
    QCOMPARE(context.pendingRequests(), requests);
    // Two requests, so the count stands at 2 and the next would be 3. After the reset the same
    // object gives 1 again.
    requests->add();
    requests->add();

    context.reset();
    // A context is used again after a reset without being rebuilt, so both steps must work a
    // second time on the same object.
    context.initialize();
    context.start();
    QCOMPARE(context.organizationToken(), QString("token-1"));
    QCOMPARE(context.pendingRequests(), requests);
    QVERIFY(!requests->timer().isActive());
    QCOMPARE(requests->add(), 1);
    // The member was never added again, and receiving this notice shows that the reset kept it.
    context.notifyRolesChanged();
    QCOMPARE(member.names(),
             (QStringList{"onPeerClickCallbackChanged", "onContextReset", "onRolesChanged"}));
}

void TestContextFrame::resetMakesNoLazyService()
{
    // The usual accessors make a service when first asked, so a reset that went through them would
    // create services only to empty them. The checks use the has... calls because asking for the
    // object would itself create it.
    TestContext context;
    context.reset();
    QVERIFY(!context.hasPendingRequestsObject());
    QVERIFY(!context.hasActingPeersManager());
    QVERIFY(!context.hasWebpagesManagerObject());
}

void TestContextFrame::peersBatchQueuedBeforeResetCallsNobody()
{
    TestContext context;
    RecordingMember member(&context);
    // Queues the delivery, which a reset does not take back. It runs later, finds the batches
    // empty and must call nobody.
    context.peerUpdated(token<RVPeerData>(0), 0x1);
    context.messageReceived(token<RVPeerData>(0), 5);
    context.reset();
    drainQueuedCalls();
    QCOMPARE(member.names(), (QStringList{"onPeerClickCallbackChanged", "onContextReset"}));
    QVERIFY(context.acknowledged.isEmpty());

    // The queued call is not stuck: the next report is delivered.
    context.peerUpdated(token<RVPeerData>(1), 0x2);
    drainQueuedCalls();
    QCOMPARE(member.calls.last(), (Call{"onPeerUpdated", token<RVPeerData>(1), 0x2}));
}

void TestContextFrame::deletedPeerLeavesPendingBatches_data()
{
    QTest::addColumn<bool>("byReset");
    // Reported by a member on reset, after the reset emptied the batches
    // and before the model deleted its peers.
    QTest::newRow("reported during reset") << true;
    // No reset takes part in this row, so only the deletion of the peer itself can take it out of
    // the batches.
    QTest::newRow("model replaced") << false;
}

void TestContextFrame::deletedPeerLeavesPendingBatches()
{
    QFETCH(bool, byReset);
    // In front, so that received messages are acknowledged.
    QWidget window;
    window.show();
    window.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow());
    QWindow handle;
    facade_.mainWindow = &handle;

    ModelSwappingContext context;
    RecordingMember member(&context);
    // A real peer of the model and not a token, because the test depends on the model deleting it.
    RVPeerData* gone = context.model()->findOrCreatePeer(::PeerId::User, 5);
    QVERIFY(gone);
    // Not the model's: it stays in the batches.
    RVPeerData* kept = token<RVPeerData>(0);
    auto report = [&] {
        // Both peers go into both batches. The second one shows that just the deleted peer is
        // removed and that the batches are not emptied as a whole.
        context.peerUpdated(gone, 0x1);
        context.peerUpdated(kept, 0x2);
        context.messageReceived(gone, 9);
        context.messageReceived(kept, 4);
    };
    if (byReset) {
        member.onCall = [&](const Call& call) {
            // At this point the batches have been cleared and the old peers still exist. The
            // clearing done by the reset therefore cannot remove this report; the deletion that
            // follows has to.
            if (call.name == QLatin1String("onContextReset"))
                report();
        };
        context.reset();
        member.onCall = nullptr;
    } else {
        report();
        context.replaceModel();
    }
    // One entry left in each batch, the peer that the model does not own.
    QCOMPARE(context.pendingPeerCount(), 1);
    QCOMPARE(context.pendingMessageCount(), 1);
    QVERIFY(!context.model()->findPeer(::PeerId::User, 5));

    // The reset row has recorded its own calls by now, and the other row none. Clearing them lets
    // both rows expect the same list.
    member.calls.clear();
    drainQueuedCalls();
    QCOMPARE(member.calls, (QList<Call>{{"onPeerUpdated", kept, 0x2}}));
    QCOMPARE(context.acknowledged, (QList<Call>{{"onMessageReceived", kept, 4}}));
}

void TestContextFrame::containersDroppedUnlessHandled_data()
{
    QTest::addColumn<bool>("canHandle");
    QTest::addColumn<bool>("transientStarted");
    QTest::newRow("refused") << false << false;
    QTest::newRow("accepted") << true << false;
    QTest::newRow("refused, transient stream started") << false << true;
    QTest::newRow("accepted, transient stream started") << true << true;
}

void TestContextFrame::containersDroppedUnlessHandled()
{
    QFETCH(bool, canHandle);
    QFETCH(bool, transientStarted);
    TestContext context;
    // Started before the recorder exists, so that lines logged by the start are not counted.
    if (transientStarted)
        context.transientUpdatesHandler()->start();
    testsupport::LogRecorder recorder;
    context.canHandle = canHandle;
    const bool userTaken =
        context.handleUserUpdates(QSharedPointer<tl::updates::TL_userUpdatesShort>::create());
    const bool transientTaken = context.handleTransientUpdates(
        QSharedPointer<tl::updates::TL_transientUpdatesShort>::create());
    // Asked once for each container, also when the answer is no.
    QCOMPARE(context.canHandleUpdatesAsked, 2);
    // The user stream is paused until started; a started transient stream
    // takes the container.
    QVERIFY(!userTaken);
    // Both conditions are needed: the context must accept updates and the stream must be running.
    QCOMPARE(transientTaken, canHandle && transientStarted);
    // Accepted, both reach their streams; only paused ones log a skip.
    int skipped = 0;
    for (const QString& line : recorder.lines())
        skipped += line.contains(QStringLiteral("update skipped because of pause"));
    // Refused containers never reach a stream, so there is no skip line. Accepted ones give two
    // lines with both streams paused, and one when the transient stream runs.
    QCOMPARE(skipped, canHandle ? (transientStarted ? 1 : 2) : 0);
    // A running stream may log other things, so the total is compared only while both are paused.
    if (!transientStarted)
        QCOMPARE(recorder.lines().size(), skipped);
}

void TestContextFrame::initializeOpensTheMediaCache()
{
    // The context's id names the directory: 42 gives cache/42 below the storage root set in
    // initTestCase().
    TestContext context(42);
    context.initialize();
    QVERIFY(QDir(storage_.filePath("cache/42")).exists());
    // Written and read back, which shows that the cache is usable and not just that its directory
    // was made.
    context.dataCache()->setLocation(5, "/tmp/five");
    QCOMPARE(context.dataCache()->location(5), QString("/tmp/five"));
}

void TestContextFrame::startLoads()
{
    TestContext context(7, &log_);
    context.start();
    // The list is compared whole, so a second load or any other logged step during start() would
    // fail the test.
    QCOMPARE(log_.lines, QStringList{"load"});
}

// The tests that show a QWidget need a QApplication, which this macro creates when the Widgets
// module is part of the build.
QTEST_MAIN(TestContextFrame)
#include "tst_context.moc"
