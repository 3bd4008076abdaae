// The transient update stream of a real Context, fed over the real network
// service by the test server's pushes: useq order, holes waited for and
// then skipped, old and repeated containers, the entities of full
// containers, pause, reset and restart, and the typing update's checks.
// Typing updates far in the past record the order of application: each
// logs its date.

#include "app/core/clock.h"
#include "base/context/actingpeersmanager.h"
#include "base/history/desktopnotifier.h"
#include "base/model/rvmodel.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/updatesprocessor.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "net/timings.h"
#include "tests/base/updates/streamrig.h"
#include "tests/net/servicerig.h"
#include "tl/schema/root/userstatus.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
namespace up = tl::updates;

namespace {

constexpr int kWait = 20000;
constexpr int kGap = 600;
constexpr qint32 kStranger = 9;
constexpr qint32 kChannel = 40;

QSharedPointer<up::TLTransientUpdate> typingUpdate(qint32 date, qint32 sender = kFriend,
                                                   bool channelSender = false)
{
    QSharedPointer<tl::TLSenderId> from = msgrig::senderOf(sender);
    if (channelSender)
        from = QSharedPointer<tl::TL_senderIdChannel>::create(TLint(kChannel));
    return QSharedPointer<up::TL_transientUpdateTyping>::create(
        TLint(kOrganization), from, msgrig::userPeer(kFriend),
        QSharedPointer<tl::TL_sendMessageActionTyping>::create(), TLint(date));
}

}  // namespace

class TestTransientStream : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sequencing_data();
    void sequencing();
    void fullContainers();
    void lifecycle();
    void pausedContainersLost();
    void typing_data();
    void typing();

private:
    // A short container ("S<useq>") or a full one ("F<useq>") whose updates
    // are old typing updates dated `dates`.
    void push(bool full, qint32 useq, const QList<qint32>& dates,
              const QSharedPointer<tl::TL_mentionedUserEntities>& mentioned = {});
    // The dates the stream applied, in order.
    QList<qint32> applied() const;
    crv::base::TransientUpdatesHandler* stream() const
    {
        return context_->transientUpdatesHandler();
    }

    QTemporaryDir storage_;
    crv::net::ConnectionTimings savedTimings_;
    crv::base::UpdatesTimings savedUpdateTimings_;
    crv::LogLevel savedLevel_ = crv::LogNormal;
    nettest::ServiceRig rig_;
    QSharedPointer<Router> router_;
    std::unique_ptr<StreamContext> context_;
    std::unique_ptr<LogLines> log_;
};

void TestTransientStream::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    savedTimings_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
    savedUpdateTimings_ = crv::base::updatesTimings();
    crv::base::updatesTimings().gap = kGap;
    savedLevel_ = crv::AppLog::instance()->logLevel();
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
}

void TestTransientStream::cleanupTestCase()
{
    crv::net::connectionTimings() = savedTimings_;
    crv::base::updatesTimings() = savedUpdateTimings_;
    crv::AppLog::instance()->setLogLevel(savedLevel_);
}

void TestTransientStream::init()
{
    QVERIFY(rig_.setUp(true));
    router_ = QSharedPointer<Router>::create();
    rig_.service->setGlobalCallback(router_);
    QVERIFY(rig_.startConnected(kWait));
    context_ = std::make_unique<StreamContext>(kOrganization);
    context_->initialize();
    context_->model()->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("F")),
                               true);
    router_->context = context_.get();
    // The transient stream alone: the user stream stays paused.
    context_->transientUpdatesHandler()->start();
    log_ = std::make_unique<LogLines>();
}

void TestTransientStream::cleanup()
{
    // The histories go while the Context is whole.
    crv::DesktopNotifier::instance()->clear();
    context_->model()->clear();
    context_.reset();
    log_.reset();
    rig_.tearDown();
    router_.reset();
}

void TestTransientStream::push(bool full, qint32 useq, const QList<qint32>& dates,
                               const QSharedPointer<tl::TL_mentionedUserEntities>& mentioned)
{
    if (!full) {
        rig_.sessions->push(nettest::serializedBytes(up::TL_transientUpdatesShort(
            TLint(kOrganization), typingUpdate(dates.value(0)), TLint(useq))));
        return;
    }
    up::TL_transientUpdates container;
    container.organizationId = kOrganization;
    for (qint32 date : dates)
        container.updates.append(typingUpdate(date));
    container.mentionedUserEntities =
        mentioned ? mentioned : QSharedPointer<tl::TL_mentionedUserEntities>::create();
    container.useq = useq;
    rig_.sessions->push(nettest::serializedBytes(container));
}

QList<qint32> TestTransientStream::applied() const
{
    static const QRegularExpression stamp(QStringLiteral("update timestamp: (\\d+)"));
    QList<qint32> out;
    for (const QString& line : std::as_const(log_->lines)) {
        const QRegularExpressionMatch match = stamp.match(line);
        if (match.hasMatch())
            out.append(match.captured(1).toInt());
    }
    return out;
}

// pushes: "S<useq>" or "F<useq>" (a full container of three updates dated
// useq*10, +1, +2), "wait" for the gap time. A short container is dated
// with its useq, "S<useq>b" with useq + 100 (a second copy).
void TestTransientStream::sequencing_data()
{
    QTest::addColumn<QString>("pushes");
    QTest::addColumn<QList<qint32>>("order");
    QTest::addColumn<qint32>("localSeq");
    QTest::addColumn<QString>("logged");

    QTest::newRow("next in turn, then the same again")
        << "S0 S1 S1" << QList<qint32>{0, 1} << 1 << "tupdates short seq(1) <= lseq(1)";
    QTest::newRow("hole filled in time") << "S0 F3 S1 S2" << QList<qint32>{0, 1, 2, 30, 31, 32} << 3
                                         << "tupdates seq difference = 3";
    QTest::newRow("hole given up")
        << "S0 F3 wait" << QList<qint32>{0, 30, 31, 32} << 3 << "tupdates seq difference = 3";
    QTest::newRow("late one after the hole was given up")
        << "S0 S2 wait S1" << QList<qint32>{0, 2} << 2 << "tupdates short seq(1) <= lseq(2)";
    QTest::newRow("first one ahead waits for the gap time")
        << "S41 wait" << QList<qint32>{41} << 41 << "";
    QTest::newRow("later arrival under one useq wins")
        << "S0 S2 S2b S1" << QList<qint32>{0, 1, 102} << 2 << "";
    QTest::newRow("old full container dropped")
        << "S0 S1 F1" << QList<qint32>{0, 1} << 1 << "tupdates seq(1) <= lseq(1)";
}

void TestTransientStream::sequencing()
{
    QFETCH(QString, pushes);
    QFETCH(QList<qint32>, order);
    QFETCH(qint32, localSeq);
    QFETCH(QString, logged);

    for (const QString& step : pushes.split(QLatin1Char(' '))) {
        if (step == QLatin1String("wait")) {
            QTest::qWait(kGap * 2);
            continue;
        }
        const bool full = step.startsWith(QLatin1Char('F'));
        const bool second = step.endsWith(QLatin1Char('b'));
        const qint32 useq = step.mid(1, step.size() - (second ? 2 : 1)).toInt();
        const qint32 date = second ? useq + 100 : useq;
        push(full, useq,
             full ? QList<qint32>{useq * 10, useq * 10 + 1, useq * 10 + 2} : QList<qint32>{date});
        // Pushes keep their order on the connection; the pause lets each
        // arrive before a wait step starts.
        QTest::qWait(50);
    }
    QTRY_COMPARE_WITH_TIMEOUT(applied(), order, kWait);
    QCOMPARE(stream()->localSeq(), localSeq);
    if (!logged.isEmpty())
        QCOMPARE(log_->count(QStringLiteral("<7> ") + logged), 1);
    if (pushes.startsWith(QLatin1String("S41")))
        QCOMPARE(log_->count(QStringLiteral("seq difference")), 0);
    QTest::qWait(kGap * 2);
    QCOMPARE(applied(), order);
}

// A full container's entities reach the model before its updates run; an
// old one adds nothing.
void TestTransientStream::fullContainers()
{
    auto stranger = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    stranger->users.append(msgrig::userRecord(kStranger, kOrganization, QStringLiteral("S")));
    push(false, 0, {0});
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 0, kWait);
    push(true, 0, {1, 2, 3}, stranger);
    QTRY_COMPARE_WITH_TIMEOUT(log_->count(QStringLiteral("tupdates seq(0) <= lseq(0)")), 1, kWait);
    QVERIFY(!context_->model()->user(kStranger));

    // The stranger types in the friend's conversation: only known once its
    // container's entities were added.
    up::TL_transientUpdates container;
    container.organizationId = kOrganization;
    container.updates.append(typingUpdate(10, kStranger));
    container.updates.append(typingUpdate(11));
    container.updates.append(typingUpdate(12));
    container.mentionedUserEntities = stranger;
    container.useq = 1;
    rig_.sessions->push(nettest::serializedBytes(container));
    QTRY_COMPARE_WITH_TIMEOUT(applied(), (QList<qint32>{0, 10, 11, 12}), kWait);
    QVERIFY(context_->model()->user(kStranger));
    QCOMPARE(log_->count(QStringLiteral("Typing: user/peer not found")), 0);
    // The old container was taken too, its updates dropped.
    QCOMPARE(router_->transientTaken, (QList<bool>{true, true, true}));
}

// Pause drops what is held and keeps the useq; reset forgets it; restart
// keeps a paused stream paused.
void TestTransientStream::lifecycle()
{
    push(false, 0, {0});
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 0, kWait);
    push(false, 2, {2});
    QTRY_COMPARE_WITH_TIMEOUT(log_->count(QStringLiteral("tupdates short seq difference = 2")), 1,
                              kWait);
    stream()->pause();
    QCOMPARE(log_->count(QStringLiteral("<7> onPause, lseq(0)")), 1);
    stream()->start();
    QCOMPARE(log_->count(QStringLiteral("<7> onStart, lseq(0)")), 1);
    QTest::qWait(kGap * 2);
    QCOMPARE(applied(), QList<qint32>{0});
    QCOMPARE(stream()->localSeq(), 0);

    stream()->restart();
    QVERIFY(!stream()->isPaused());
    QCOMPARE(log_->count(QStringLiteral("<7> onReset, lseq(0)")), 1);
    QCOMPARE(log_->count(QStringLiteral("<7> onStart, lseq(-1)")), 1);
    QCOMPARE(stream()->localSeq(), -1);
    push(false, 0, {100});
    QTRY_COMPARE_WITH_TIMEOUT(applied(), (QList<qint32>{0, 100}), kWait);

    stream()->pause();
    stream()->restart();
    QVERIFY(stream()->isPaused());
    QCOMPARE(stream()->localSeq(), -1);
    QCOMPARE(log_->count(QStringLiteral("onStart, lseq(-1)")), 1);
}

// Containers of a paused stream are lost: start goes on from where it was.
void TestTransientStream::pausedContainersLost()
{
    push(false, 0, {0});
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 0, kWait);
    stream()->pause();
    push(false, 1, {1});
    QTRY_COMPARE_WITH_TIMEOUT(log_->count(QStringLiteral("update skipped because of pause")), 1,
                              kWait);
    stream()->start();
    push(false, 2, {2});
    QTest::qWait(kGap / 3);
    QCOMPARE(applied(), QList<qint32>{0});
    QTRY_COMPARE_WITH_TIMEOUT(applied(), (QList<qint32>{0, 2}), kWait);
    QCOMPARE(router_->transientTaken, (QList<bool>{true, false, true}));
}

// age: seconds before the server time; "old": the WARN line, "shown": the
// friend acts in the conversation, "missing": the ERROR line.
void TestTransientStream::typing_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("channelSender");
    QTest::addColumn<QString>("outcome");

    const int expiry = crv::config::runtimeConfig().typingExpireTimeout;
    QTest::newRow("fresh") << 0 << false << "shown";
    // Well inside the expiry: the time the update takes to arrive adds to
    // its age, and the friend must still be acting when the test looks.
    QTest::newRow("half the expiry") << expiry / 2 << false << "shown";
    QTest::newRow("exactly at expiry") << expiry << false << "old";
    QTest::newRow("a channel as sender") << 0 << true << "missing";
}

void TestTransientStream::typing()
{
    QFETCH(int, age);
    QFETCH(bool, channelSender);
    QFETCH(QString, outcome);

    const qint32 date = crv::appClock()->serverTime() - age;
    context_->model()->history(::PeerId::User, kFriend, true);
    rig_.sessions->push(nettest::serializedBytes(up::TL_transientUpdatesShort(
        TLint(kOrganization), typingUpdate(date, kFriend, channelSender), TLint(0))));
    QTRY_COMPARE_WITH_TIMEOUT(stream()->localSeq(), 0, kWait);
    crv::base::RVPeerData* conversation = context_->model()->findPeer(::PeerId::User, kFriend);
    QCOMPARE(context_->actingPeersManager()->isActing(conversation), outcome == "shown");
    QCOMPARE(log_->count(QStringLiteral("Typing old update, now:")), outcome == "old" ? 1 : 0);
    QCOMPARE(log_->count(QStringLiteral("<7> Typing: user/peer not found")),
             outcome == "missing" ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestTransientStream)
#include "tst_transientstream.moc"
