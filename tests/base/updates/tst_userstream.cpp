// The user update stream of a real Context against the test server's update
// service over the real network service: state and difference requests
// within the organisation, pushed containers in and out of turn, refusals
// while a request is in flight, slices, missed updates, request faults, the
// poll and a server that forgot its session. What the stream did is read
// from the Context's chat history, its unread counters and the server's
// request log.

#include "app/core/clock.h"
#include "base/context/contextcontroller.h"
#include "base/history/desktopnotifier.h"
#include "base/updates/updatesprocessor.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "net/networkservice.h"
#include "net/timings.h"
#include "tests/base/updates/streamrig.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tests/support/unknownrecord.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/updates/difference.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
using ::PeerId;
using testserver::FaultKind;
using testserver::PushPolicy;
using testserver::RequestFault;
using testserver::UpdateRequest;
using testserver::UpdateService;
namespace up = tl::updates;

namespace {

constexpr int kWait = 20000;
constexpr int kGap = 300;
constexpr int kRetry = 400;

// Restarts the Context's streams when the server made a new session, as
// the application does.
class SessionWatcher : public crv::NetworkServiceSubscriber {
public:
    using NetworkServiceSubscriber::NetworkServiceSubscriber;
    void onSessionCreated() override
    {
        if (context)
            context->restartUpdates();
    }
    crv::base::Context* context = nullptr;
};

// A difference of a kind the stream does not know.
using OtherDifference = testsupport::UnknownRecord<up::TLUserDifference>;

PushPolicy withheld()
{
    PushPolicy policy;
    policy.withhold = true;
    return policy;
}

}  // namespace

class TestUserStream : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stateThenLivePushes();
    void reorderedWithinGap();
    void holeClosedByDifference();
    void pausedThenSlices();
    void refusedDuringRequests_data();
    void refusedDuringRequests();
    void repeatedContainers();
    void missedUpdatesStartOver();
    void differenceErrors_data();
    void differenceErrors();
    void silentDifference();
    void stateErrorRetried();
    void silentPollTime();
    void forgottenSession();
    void pausedPushSkipped();
    void containerDuringDifferenceApply();
    void pauseDuringRun();
    void startTwice();
    void undecodableDifference();
    void unknownKinds();
    void sentMessageEcho_data();
    void sentMessageEcho();

private:
    // Starts the Context and waits until its first run is over.
    bool startLive();
    QList<qint32> differenceSeqs() const;
    int stateRequests() const
    {
        return int(updates_->requests(up::TLPGetUserState::kTypeId).size());
    }
    qint32 append(qint32 messageId, const PushPolicy& policy = {})
    {
        return updates_->appendUser(kOrganization, incoming(messageId), policy, mentionsFriend());
    }
    crv::base::History* friendHistory() const
    {
        return context_->model()->history(PeerId::User, kFriend, false);
    }
    // The friend's history with its newest messages loaded, so that new
    // ones are placed in it.
    void loadFriendHistory()
    {
        context_->model()->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("F")),
                                   true);
        context_->model()->history(PeerId::User, kFriend, true)->setBottomLoaded(1);
    }
    crv::base::UserUpdatesHandler* stream() const { return context_->userUpdatesHandler(); }

    QTemporaryDir storage_;
    crv::net::ConnectionTimings savedTimings_;
    crv::base::UpdatesTimings savedUpdateTimings_;
    nettest::ServiceRig rig_;
    QSharedPointer<Router> router_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<StreamContext> context_;
    std::unique_ptr<SessionWatcher> watcher_;
    std::unique_ptr<LogLines> log_;
    int callbacks_ = 0;
};

void TestUserStream::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    savedTimings_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
    crv::net::connectionTimings().floodPause = 200;
    savedUpdateTimings_ = crv::base::updatesTimings();
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
}

void TestUserStream::cleanupTestCase()
{
    crv::net::connectionTimings() = savedTimings_;
    crv::base::updatesTimings() = savedUpdateTimings_;
}

void TestUserStream::init()
{
    crv::base::updatesTimings().gap = kGap;
    crv::base::updatesTimings().retry = kRetry;
    crv::base::updatesTimings().poll = 60000;
    crv::base::updatesTimings().request = savedUpdateTimings_.request;
    QVERIFY(rig_.setUp(true));
    router_ = QSharedPointer<Router>::create();
    rig_.service->setGlobalCallback(router_);
    QVERIFY(rig_.startConnected(kWait));
    updates_ = std::make_unique<UpdateService>(*rig_.sessions);
    updates_->addOrganization(kOrganization, kToken, 10);
    log_ = std::make_unique<LogLines>();
}

void TestUserStream::cleanup()
{
    watcher_.reset();
    // The notices point at the Context's messages: they go first, then the
    // histories while the Context is whole.
    crv::DesktopNotifier::instance()->clear();
    crv::DesktopNotifier::instance()->setSuppressed(false);
    if (context_)
        context_->model()->clear();
    context_.reset();
    log_.reset();
    updates_.reset();
    rig_.environment.context = nullptr;
    rig_.tearDown();
    router_.reset();
    callbacks_ = 0;
}

bool TestUserStream::startLive()
{
    // Made here so that the shrunk timings of the test hold.
    context_ = std::make_unique<StreamContext>(kOrganization);
    context_->setOrganizationToken(QString::fromLatin1(kToken));
    context_->initialize();
    loadFriendHistory();
    router_->context = context_.get();
    rig_.environment.context = context_.get();
    stream()->setStateCallback([this] {
        ++callbacks_;
        // The application passes the updating state on to the notifier.
        crv::DesktopNotifier::instance()->setSuppressed(context_->isUpdating());
    });
    context_->start();
    return QTest::qWaitFor(
        [this] { return stream()->hasState() && !stream()->isUpdating() && callbacks_ == 2; },
        kWait);
}

QList<qint32> TestUserStream::differenceSeqs() const
{
    QList<qint32> out;
    for (const UpdateRequest& request : updates_->requests(up::TLPGetUserDifference::kTypeId))
        out.append(request.seq);
    return out;
}

// State 10 with its counters, an empty difference, then pushes in order:
// applied at once, no other request.
void TestUserStream::stateThenLivePushes()
{
    updates_->setUserCounters(kOrganization, {3, 2, 1, 4, 6, 8});
    QVERIFY(startLive());
    QCOMPARE(stateRequests(), 1);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
    for (const UpdateRequest& request : updates_->requests())
        QCOMPARE(request.organizationId, kOrganization);
    crv::base::RVModel* model = context_->model();
    // Anonymous chats, without a list of their own, count with the chats.
    QCOMPARE(model->unreadCount(0), 6);
    QCOMPARE(model->unreadCount(1), 4);
    QCOMPARE(model->unreadCount(2), 0);
    QCOMPARE(log_->count(QStringLiteral("updates state -> seq(10), local seq(-1), unreadCount(9)")),
             crv::AppLog::instance()->logLevel() == crv::LogExtended ? 1 : 0);

    for (qint32 id = 11; id <= 15; ++id)
        append(id);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 15, kWait);
    QCOMPARE(historyIds(friendHistory()), range(11, 15));
    QCOMPARE(router_->userTaken, QList<bool>(5, true));
    QTest::qWait(kGap * 2);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
    QCOMPARE(stateRequests(), 1);
    QCOMPARE(callbacks_, 2);
}

// 16, 18, 17 within the gap time: applied in order, nothing requested.
void TestUserStream::reorderedWithinGap()
{
    QVERIFY(startLive());
    append(11, withheld());
    updates_->clearRequests();
    stream()->requestDifference();
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 11, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!stream()->isUpdating(), kWait);
    updates_->clearRequests();

    PushPolicy later;
    later.reorder = true;
    append(12);
    append(13, later);
    append(14);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 14, kWait);
    QCOMPARE(historyIds(friendHistory()), range(11, 14));
    QTest::qWait(kGap * 2);
    QVERIFY(updates_->requests().isEmpty());
}

// 19 and 21 with 20 withheld: one difference from 19 after the gap time
// brings 20 and 21, each once.
void TestUserStream::holeClosedByDifference()
{
    updates_->addOrganization(kOrganization, kToken, 18);
    QVERIFY(startLive());
    append(19);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 19, kWait);
    updates_->clearRequests();
    append(20, withheld());
    append(21);
    QTest::qWait(kGap / 2);
    QCOMPARE(stream()->localSeq(), 19);
    QVERIFY(updates_->requests().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 21, kWait);
    QCOMPARE(differenceSeqs(), QList<qint32>{19});
    QCOMPARE(historyIds(friendHistory()), range(19, 21));
    QTRY_VERIFY_WITH_TIMEOUT(!stream()->isUpdating(), kWait);
    QTest::qWait(kGap * 2);
    QCOMPARE(differenceSeqs(), QList<qint32>{19});
}

// 50 updates while paused, slices of 20: three differences in a row, the
// updating state on then off once, notifications held back meanwhile.
void TestUserStream::pausedThenSlices()
{
    QVERIFY(startLive());
    context_->pauseUpdates();
    updates_->setSliceSize(20);
    for (qint32 id = 11; id <= 60; ++id)
        append(id);
    QTRY_COMPARE_WITH_TIMEOUT(log_->count(QStringLiteral("update skipped because of pause")), 50,
                              kWait);
    updates_->clearRequests();
    callbacks_ = 0;
    bool suppressedDuringRun = false;
    stream()->setStateCallback([&] {
        ++callbacks_;
        crv::DesktopNotifier::instance()->setSuppressed(context_->isUpdating());
        if (context_->isUpdating())
            suppressedDuringRun = crv::DesktopNotifier::instance()->isSuppressed();
    });
    context_->startUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 60 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 30, 50}));
    QCOMPARE(callbacks_, 2);
    QVERIFY(suppressedDuringRun);
    QVERIFY(!crv::DesktopNotifier::instance()->isSuppressed());
    QCOMPARE(historyIds(friendHistory()), range(11, 60));
}

// Pushes while the state or the difference reply is late are refused; the
// run ends in one more difference and everything is applied once.
void TestUserStream::refusedDuringRequests_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QList<qint32>>("differences");

    // The state's own difference clears the gap and brings them.
    QTest::newRow("state reply late") << up::TLPGetUserState::kTypeId << QList<qint32>{10};
    QTest::newRow("difference reply late")
        << up::TLPGetUserDifference::kTypeId << QList<qint32>{10, 10};
}

void TestUserStream::refusedDuringRequests()
{
    QFETCH(quint32, method);
    QFETCH(QList<qint32>, differences);

    updates_->setFault(method, RequestFault{FaultKind::Delay, 800, {}, 1});
    context_ = std::make_unique<StreamContext>(kOrganization);
    context_->setOrganizationToken(QString::fromLatin1(kToken));
    context_->initialize();
    loadFriendHistory();
    router_->context = context_.get();
    rig_.environment.context = context_.get();
    context_->start();
    QTRY_COMPARE_WITH_TIMEOUT(updates_->requests(method).size(), 1, kWait);
    append(11);
    append(12);
    QTRY_VERIFY_WITH_TIMEOUT(stream()->hasGap(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 12 && !stream()->isUpdating(), kWait);
    // Refused while the request was in flight; the difference brought them.
    QCOMPARE(router_->userTaken, (QList<bool>{false, false}));
    QTest::qWait(kGap * 2);
    QCOMPARE(differenceSeqs(), differences);
    QCOMPARE(historyIds(friendHistory()), range(11, 12));
    QVERIFY(!stream()->hasGap());
}

// A container pushed twice, an update pushed again after a difference
// brought it, a full container of applied seqs: each update once.
void TestUserStream::repeatedContainers()
{
    QVERIFY(startLive());
    PushPolicy twice;
    twice.twice = true;
    append(11, twice);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 11, kWait);
    append(12, withheld());
    append(13);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 13, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!stream()->isUpdating(), kWait);
    updates_->clearRequests();
    updates_->pushUser(kOrganization, {13}, testserver::Container::Short);
    updates_->pushUser(kOrganization, {11, 12, 13}, testserver::Container::Full);
    append(14);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 14, kWait);
    QTest::qWait(kGap * 2);
    QCOMPARE(historyIds(friendHistory()), range(11, 14));
    QVERIFY(updates_->requests().isEmpty());
}

// A floor above the local seq: 104, the Context starts over with a new
// state, and nothing shows twice.
void TestUserStream::missedUpdatesStartOver()
{
    QVERIFY(startLive());
    for (qint32 id = 11; id <= 25; ++id)
        append(id, withheld());
    updates_->setUserFloor(kOrganization, 20);
    updates_->clearRequests();
    append(26);
    QTRY_COMPARE_WITH_TIMEOUT(context_->loads, 2, kWait);
    QCOMPARE(log_->count(QStringLiteral("missed user updates")), 1);
    QVERIFY(log_->lines.filter(QStringLiteral("missed user updates"))
                .first()
                .contains(QStringLiteral("CRITICAL")));
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 26 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 26}));
    QCOMPARE(stateRequests(), 1);
    QVERIFY(historyIds(friendHistory()).isEmpty());
    loadFriendHistory();
    PushPolicy full;
    full.container = testserver::Container::Full;
    append(27, full);
    QTRY_COMPARE_WITH_TIMEOUT(historyIds(friendHistory()), QList<qint32>{27}, kWait);
}

// A flood wait sends the difference again after the session's pause; any
// other error ends the run, and the next push out of turn starts another.
void TestUserStream::differenceErrors_data()
{
    QTest::addColumn<FaultKind>("kind");
    QTest::addColumn<bool>("retried");

    QTest::newRow("flood wait") << FaultKind::Flood << true;
    QTest::newRow("another error") << FaultKind::Error << false;
}

void TestUserStream::differenceErrors()
{
    QFETCH(FaultKind, kind);
    QFETCH(bool, retried);

    QVERIFY(startLive());
    append(11, withheld());
    updates_->clearRequests();
    RequestFault fault{kind, 0, {}, 1};
    fault.errorBody = nettest::serializedBytes(tl::TL_errorInternalServerError());
    updates_->setFault(up::TLPGetUserDifference::kTypeId, fault);
    stream()->requestDifference();
    if (retried) {
        QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
        QCOMPARE(differenceSeqs(), (QList<qint32>{10, 10}));
        const QList<UpdateRequest> log = updates_->requests(up::TLPGetUserDifference::kTypeId);
        QVERIFY(log[1].msecs - log[0].msecs >= 150);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!stream()->isUpdating(), kWait);
    QTest::qWait(kGap * 2);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
    QCOMPARE(stream()->localSeq(), 10);
    QCOMPARE(log_->count(QStringLiteral("<7> TLPGetUserDifference")), 1);
    append(12);
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 12 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 10}));
    QCOMPARE(historyIds(friendHistory()), range(11, 12));
}

// A difference request the server never answers fails after its sends with
// the time-out, and is sent again at once.
void TestUserStream::silentDifference()
{
    QVERIFY(startLive());
    append(11, withheld());
    updates_->clearRequests();
    updates_->setFault(up::TLPGetUserDifference::kTypeId,
                       RequestFault{FaultKind::Silence, 0, {}, 3});
    crv::base::updatesTimings().request = 300;
    stream()->requestDifference();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QCOMPARE(log_->count(QStringLiteral("<7> TLPGetUserDifference Error::RequestTimeout")), 1);
    QCOMPARE(historyIds(friendHistory()), QList<qint32>{11});
}

// A failed state request is sent again after the retry time.
void TestUserStream::stateErrorRetried()
{
    RequestFault fault{FaultKind::Error, 0, {}, 1};
    fault.errorBody = nettest::serializedBytes(tl::TL_errorInternalServerError());
    updates_->setFault(up::TLPGetUserState::kTypeId, fault);
    QVERIFY(startLive());
    const QList<UpdateRequest> log = updates_->requests(up::TLPGetUserState::kTypeId);
    QCOMPARE(log.size(), 2);
    QVERIFY(log[1].msecs - log[0].msecs >= kRetry - 50);
    QCOMPARE(log_->count(QStringLiteral("<7> TLPGetUserState")), 1);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
}

// A live stream that hears nothing for the poll time asks once.
void TestUserStream::silentPollTime()
{
    crv::base::updatesTimings().poll = 700;
    QVERIFY(startLive());
    append(11, withheld());
    updates_->clearRequests();
    QTRY_COMPARE_WITH_TIMEOUT(differenceSeqs(), QList<qint32>{10}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QTest::qWait(300);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
}

// The server forgot the session: the restart drops what is held and asks
// once from the local seq.
void TestUserStream::forgottenSession()
{
    QVERIFY(startLive());
    watcher_ = std::make_unique<SessionWatcher>(rig_.service);
    watcher_->context = context_.get();
    append(11);
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 11, kWait);
    append(12, withheld());
    append(13);
    QTest::qWait(kGap / 3);
    updates_->clearRequests();
    rig_.sessions->forgetSessions();
    append(14);
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 14 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs().first(), 11);
    QCOMPARE(historyIds(friendHistory()), range(11, 14));
}

// A paused stream skips pushes and catches up when started.
void TestUserStream::pausedPushSkipped()
{
    QVERIFY(startLive());
    context_->pauseUpdates();
    context_->restartUpdates();
    QVERIFY(stream()->isPaused());
    append(11);
    QTRY_COMPARE_WITH_TIMEOUT(log_->count(QStringLiteral("update skipped because of pause")), 1,
                              kWait);
    QCOMPARE(router_->userTaken, QList<bool>{false});
    QCOMPARE(stream()->localSeq(), 10);
    updates_->clearRequests();
    context_->startUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), QList<qint32>{10});
    QCOMPARE(historyIds(friendHistory()), QList<qint32>{11});
}

// A container handed in while a difference reply is being applied (here by
// a member that the reply's new user reaches) is refused as if the request
// were in flight; the run ends in one more difference, nothing twice.
void TestUserStream::containerDuringDifferenceApply()
{
    QVERIFY(startLive());
    auto stranger = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    stranger->users.append(msgrig::userRecord(9, kOrganization, QStringLiteral("S")));
    updates_->appendUser(kOrganization, incoming(11), withheld(), stranger);
    updates_->clearRequests();

    rig::RecordingMember member(context_.get());
    int refused = 0;
    bool gapSeen = false;
    member.onCall = [&](const rig::Call& call) {
        if (call.name != QLatin1String("onUserAdded"))
            return;
        auto update = incoming(11);
        update->seq_ = 11;
        auto container =
            QSharedPointer<up::TL_userUpdatesShort>::create(TLint(kOrganization), update);
        if (!stream()->onUpdates(container))
            ++refused;
        gapSeen = stream()->hasGap();
    };
    stream()->requestDifference();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QCOMPARE(refused, 1);
    QVERIFY(gapSeen);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 11}));
    QCOMPARE(historyIds(friendHistory()), QList<qint32>{11});
}

// Pausing during a run: its reply never arrives, the updating state stays
// on, and the next start asks again without another state change.
void TestUserStream::pauseDuringRun()
{
    QVERIFY(startLive());
    append(11, withheld());
    updates_->clearRequests();
    updates_->setFault(up::TLPGetUserDifference::kTypeId,
                       RequestFault{FaultKind::Delay, 500, {}, 1});
    stream()->requestDifference();
    QCOMPARE(callbacks_, 3);
    QTRY_COMPARE_WITH_TIMEOUT(differenceSeqs().size(), 1, kWait);
    context_->pauseUpdates();
    QTest::qWait(900);
    QVERIFY(stream()->isUpdating());
    QCOMPARE(stream()->localSeq(), 10);
    context_->startUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 10}));
    QCOMPARE(callbacks_, 4);
}

// A second start before any reply: no second state request; with a state,
// the second difference is refused with its line.
void TestUserStream::startTwice()
{
    updates_->setFault(up::TLPGetUserState::kTypeId, RequestFault{FaultKind::Delay, 300, {}, 1});
    context_ = std::make_unique<StreamContext>(kOrganization);
    context_->setOrganizationToken(QString::fromLatin1(kToken));
    context_->initialize();
    router_->context = context_.get();
    rig_.environment.context = context_.get();
    context_->start();
    context_->startUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->hasState() && !stream()->isUpdating(), kWait);
    QCOMPARE(stateRequests(), 1);
    updates_->setFault(up::TLPGetUserDifference::kTypeId,
                       RequestFault{FaultKind::Delay, 300, {}, 1});
    context_->startUpdates();
    context_->startUpdates();
    QCOMPARE(log_->count(QStringLiteral("difference already requested")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!stream()->isUpdating(), kWait);
    QCOMPARE(differenceSeqs(), (QList<qint32>{10, 10}));
}

// A difference reply that cannot be read: the session reports the stream
// error, nothing is applied and the local seq stays.
void TestUserStream::undecodableDifference()
{
    QVERIFY(startLive());
    append(11, withheld());
    rig_.environment.clear();
    updates_->setFault(up::TLPGetUserDifference::kTypeId,
                       RequestFault{FaultKind::Undecodable, 0, {}, 1});
    stream()->requestDifference();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.environment.streamErrors > 0, kWait);
    QTest::qWait(kGap);
    QCOMPARE(stream()->localSeq(), 10);
    QVERIFY(historyIds(friendHistory()).isEmpty());
}

// A container of another kind is refused with its line; so is a difference
// reply of an unknown kind, which ends the run.
void TestUserStream::unknownKinds()
{
    QVERIFY(startLive());
    QVERIFY(!stream()->onUpdates(QSharedPointer<up::TL_transientUpdatesShort>::create()));
    QCOMPARE(log_->count(QStringLiteral("<7> handleUpdates() unknown type id (0xef5b87a3)")), 1);
    QCOMPARE(stream()->localSeq(), 10);

    stream()->setUpdating(true);
    stream()->onUpdatesDifference(
        qSharedPointerDynamicCast<up::TLUserDifference>(QSharedPointer<OtherDifference>::create()));
    QCOMPARE(log_->count(QStringLiteral("<7> onUpdatesDifference() unknown type id (0x0badf00d)")),
             1);
    QVERIFY(!stream()->isUpdating());
}

// A message sent through the Context's controller is completed in place by
// its echo, pushed or brought by a difference: one item, the server's id.
void TestUserStream::sentMessageEcho_data()
{
    QTest::addColumn<bool>("pushed");
    // How far this client's idea of the server's time is ahead of it.
    QTest::addColumn<int>("clockAhead");
    QTest::newRow("echo pushed") << true << 0;
    QTest::newRow("echo in a difference") << false << 0;
    // The pending copy's date came from a clock set forward: the chat's
    // last message time follows the server's date once it is known.
    QTest::newRow("echo pushed, clock an hour ahead") << true << 3600;
    QTest::newRow("echo in a difference, clock a year ahead") << false << 365 * 86400;
}

void TestUserStream::sentMessageEcho()
{
    QFETCH(bool, pushed);
    QFETCH(int, clockAhead);

    QVERIFY(startLive());
    context_->model()->addUser(msgrig::selfRecord(1, kOrganization), true);
    // The own user's record brings a token of its own.
    context_->setOrganizationToken(QString::fromLatin1(kToken));
    updates_->setNextMessageId(kOrganization, 500);
    if (!pushed)
        updates_->setEchoPolicy(kOrganization, withheld());
    updates_->clearRequests();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    crv::appClock()->setServerTime(qint32(before + clockAhead));
    const bool sent = context_->controller()->sendMessage(PeerId{PeerId::User, kFriend},
                                                          QStringLiteral("hello"), {}, {});
    crv::appClock()->setServerTime(qint32(QDateTime::currentSecsSinceEpoch()));
    QVERIFY(sent);
    crv::base::HistoryBaseMessage* pending = friendHistory()->lastMessage();
    QVERIFY(pending);
    QVERIFY(pending->isPending());
    QVERIFY(friendHistory()->lastMessageSecs() >= before + clockAhead);
    QTRY_COMPARE_WITH_TIMEOUT(updates_->requests().size(), 1, kWait);
    if (!pushed)
        stream()->requestDifference();
    QTRY_VERIFY_WITH_TIMEOUT(stream()->localSeq() == 11 && !stream()->isUpdating(), kWait);
    QCOMPARE(historyIds(friendHistory()), QList<qint32>{500});
    QCOMPARE(friendHistory()->lastMessage(), pending);
    QCOMPARE(pending->id(), 500);
    QCOMPARE(pending->text(), QStringLiteral("hello"));
    QVERIFY(context_->model()->sentMessages(PeerId{PeerId::User, kFriend}).isEmpty());
    QVERIFY(pending->date() >= before && pending->date() <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(friendHistory()->lastMessageSecs(), qint64(pending->date()));
}

QTEST_GUILESS_MAIN(TestUserStream)
#include "tst_userstream.moc"
