// What the histories manager sends for what the user did on loopback:
// reactions refreshes, deletions and hides, and read marks on the real event
// loop and clock. Requests are read from the server's record.

#include "historiesrig.h"

#include "base/history/messagereactions.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errors.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

using namespace histrig;
using crv::base::HistoryMessage;
using testsupport::LogRecorder;
using GetReactions = tl::messages::TLPGetMessagesReactions;
using DeleteMessages = tl::messages::TLPDeleteMessages;
using HideMessages = tl::messages::TLPHideMessages;
using ReadHistory = tl::messages::TLPReadHistory;

namespace {

// Serializes a whole reactions answer with a single emoji counter, in the form setReactions()
// takes for one message. The count is what the tests read back, so messages given 2 and 5 can be
// told apart.
QByteArray reactionsBytes(const QString& emoticon, qint32 count)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> counters;
    counters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
        QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoticon)), TLint(count),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
    return apitest::bytesOf(tl::reactions::TL_messageReactions(counters));
}

// A clock that moves only when told to (milliseconds).
std::atomic<quint64> fakeMs{0};
// Handed to the application clock by address, so the time it reports lives at file level, where
// the test can advance it between calls.
quint64 readFakeMs()
{
    return fakeMs.load();
}

// Takes its list by value and sorts that copy. Messages go to deleteMessages() in a QSet, whose
// iteration order is unspecified, so ids taken from a request are compared only after sorting.
QList<qint32> sorted(QList<qint32> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A line counts only if it has both the error prefix of histories::manager and the given text, so
// the same text logged at another level or by another category is passed over.
int loggedCount(const LogRecorder& log, const QString& text)
{
    int count = 0;
    for (const QString& line : log.lines()) {
        if (line.contains(QLatin1String(" - ERROR - histories::manager - ")) && line.contains(text))
            ++count;
    }
    return count;
}

}  // namespace

// The rig and the recording facade serve all tests in turn. The tests count requests and shown
// messages from zero, so they depend on init() and cleanup() to leave nothing of the test before.
class TestHistoriesManagerRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reactionsApplied();
    void replacedReactionsNeverApplied();
    void onlyOutgoingSendsNothing();
    void deletionLimit_data();
    void deletionLimit();
    void failedHideOnlyLogs();
    void neverLoadedSendsNothing();
    void readMarksQuietPeriod();
    void readMarksTwoHistories();
    void readMarkAlreadySynced();
    void readMarkTemporaryError();
    void readMarksThatNeverPause();

private:
    HistoryMessage* placed(qint32 id, bool outgoing = false);
    // A loaded history whose server mark trails the local one.
    void readable(History* history);

    // Members are destroyed in reverse order, so the directory, declared first, outlives the rig
    // that was started on it.
    QTemporaryDir storage_;
    Rig rig_;
    rig::RecordingFacade facade_;
};

void TestHistoriesManagerRequests::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    // Registered by address before the rig starts; cleanupTestCase() takes the registration back
    // while the object still exists.
    crv::UiFacade::registerImplementation(&facade_);
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestHistoriesManagerRequests::cleanupTestCase()
{
    crv::UiFacade::registerImplementation(nullptr);
}

void TestHistoriesManagerRequests::init()
{
    facade_.shown.clear();
    rig_.begin();
}

void TestHistoriesManagerRequests::cleanup()
{
    rig_.end();
    const QStringList faults = rig_.api.server().faults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// Brings the message in as a page of one and marks the history loaded, because the manager sends
// no deletion for a history that is not. The cast is unchecked and relies on message() building an
// ordinary message.
HistoryMessage* TestHistoriesManagerRequests::placed(qint32 id, bool outgoing)
{
    rig_.history->prependTlMessages({message(kFriend, id, outgoing)});
    rig_.history->setLoaded();
    return static_cast<HistoryMessage*>(rig_.history->findMessage(id));
}

void TestHistoriesManagerRequests::readable(History* history)
{
    // Top id 20 with 15 unread puts both read marks at 20 - 15 = 5, so a later markRead() above 5
    // has something to tell the server.
    history->setDialogState(20, 15);
    history->setLoaded();
    QCOMPARE(history->readMark(History::ServerInbox), 5);
    QCOMPARE(history->localReadMark(), 5);
}

void TestHistoriesManagerRequests::reactionsApplied()
{
    HistoryMessage* one = placed(1);
    HistoryMessage* two = placed(2);
    HistoryMessage* mine = placed(3, true);
    const QByteArray peer = rig_.peerBytes(rig_.history);
    rig_.store->setReactions(peer, 1, reactionsBytes(QStringLiteral("👍"), 2));
    rig_.store->setReactions(peer, 2, reactionsBytes(QStringLiteral("🔥"), 5));

    rig_.manager()->updateReactions(rig_.history, {one, two, mine});
    QVERIFY(rig_.waitRequests(GetReactions::kTypeId, 1));
    QCOMPARE(sorted(rig_.requests(GetReactions::kTypeId).first().ids), QList<qint32>({1, 2}));
    // Both reactions are expected to be in place once the second message has its own, so the first
    // one is then checked without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(two->reactions().size(), 1, apitest::kWait);
    QCOMPARE(one->reactions().size(), 1);
    QCOMPARE(one->reactions().first().count(), 2);
    QCOMPARE(two->reactions().first().count(), 5);
    QVERIFY(mine->reactions().isEmpty());
}

void TestHistoriesManagerRequests::replacedReactionsNeverApplied()
{
    HistoryMessage* one = placed(1);
    HistoryMessage* two = placed(2);
    const QByteArray peer = rig_.peerBytes(rig_.history);
    rig_.store->setReactions(peer, 1, reactionsBytes(QStringLiteral("👍"), 2));
    rig_.store->setReactions(peer, 2, reactionsBytes(QStringLiteral("🔥"), 5));
    rig_.store->setDelay(GetReactions::kTypeId, 300);

    rig_.manager()->updateReactions(rig_.history, {one});
    // Waits until the server has the request. Otherwise the second call could come before anything
    // was sent, and no late answer would be tested.
    QVERIFY(rig_.waitRequests(GetReactions::kTypeId, 1));
    rig_.manager()->updateReactions(rig_.history, {two});
    QTRY_COMPARE_WITH_TIMEOUT(two->reactions().size(), 1, apitest::kWait);
    // Both answers are held back for 300 ms and the first request arrived earlier, so its answer
    // was due before the second one; the extra 200 ms leave room for a straggler.
    Rig::settle(200);
    // The first answer came and was dropped with its request.
    QVERIFY(one->reactions().isEmpty());
}

void TestHistoriesManagerRequests::onlyOutgoingSendsNothing()
{
    HistoryMessage* one = placed(1);
    HistoryMessage* mine = placed(3, true);
    rig_.store->setReactions(rig_.peerBytes(rig_.history), 1,
                             reactionsBytes(QStringLiteral("👍"), 2));
    rig_.store->setDelay(GetReactions::kTypeId, 200);
    rig_.manager()->updateReactions(rig_.history, {one});
    QVERIFY(rig_.waitRequests(GetReactions::kTypeId, 1));

    // Replaces the pending request and sends nothing.
    rig_.manager()->updateReactions(rig_.history, {mine});
    // Longer than the 200 ms delay, so an answer to the replaced request would have had time to
    // show up on the message.
    Rig::settle(500);
    QCOMPARE(rig_.requests(GetReactions::kTypeId).size(), 1);
    QVERIFY(one->reactions().isEmpty());
}

void TestHistoriesManagerRequests::deletionLimit_data()
{
    QTest::addColumn<QList<qint32>>("ids");
    QTest::addColumn<QString>("shown");

    QTest::newRow("one message") << QList<qint32>{4}
                                 << QStringLiteral("Message wasn't deleted due to a limitation");
    QTest::newRow("three messages")
        << QList<qint32>{4, 5, 6}
        << QStringLiteral("Some of the messages weren\u2019t deleted due to a limitation");
}

void TestHistoriesManagerRequests::deletionLimit()
{
    QFETCH(QList<qint32>, ids);
    QFETCH(QString, shown);

    LogRecorder log;
    QSet<HistoryMessage*> messages;
    // Message 5 is placed as outgoing, so the row with three ids mixes own and incoming messages
    // in one request.
    for (qint32 id : ids)
        messages.insert(placed(id, id == 5));
    rig_.store->failNext(DeleteMessages::kTypeId,
                         errorBytes<tl::TL_errorForbiddenActionForMessages>());
    // With true the manager sends TLPDeleteMessages; with false it sends TLPHideMessages, as
    // failedHideOnlyLogs() expects.
    rig_.manager()->deleteMessages(rig_.history, messages, true);
    QVERIFY(rig_.waitRequests(DeleteMessages::kTypeId, 1));
    QCOMPARE(sorted(rig_.requests(DeleteMessages::kTypeId).first().ids), ids);
    QTRY_COMPARE_WITH_TIMEOUT(facade_.shown.size(), 1, apitest::kWait);
    QCOMPARE(facade_.shown.first(), QStringList({QStringLiteral("showInfo"), shown, QString()}));
    QCOMPARE(
        loggedCount(log, QStringLiteral("TLPDeleteMessages Error::ForbiddenActionForMessages")), 1);
    // The history itself is not changed here.
    for (qint32 id : ids)
        QVERIFY(rig_.history->findMessage(id)->block());
}

void TestHistoriesManagerRequests::failedHideOnlyLogs()
{
    LogRecorder log;
    HistoryMessage* one = placed(1);
    rig_.store->failNext(HideMessages::kTypeId,
                         errorBytes<tl::TL_errorForbiddenActionForMessages>());
    rig_.manager()->deleteMessages(rig_.history, {one}, false);
    QVERIFY(rig_.waitRequests(HideMessages::kTypeId, 1));
    QTRY_COMPARE_WITH_TIMEOUT(
        loggedCount(log, QStringLiteral("TLPHideMessages Error::ForbiddenActionForMessages")), 1,
        apitest::kWait);
    // The log line shows that the error was handled; the further 100 ms give a message shown after
    // it time to be recorded.
    Rig::settle(100);
    QVERIFY(facade_.shown.isEmpty());
    QCOMPARE(rig_.requests(DeleteMessages::kTypeId).size(), 0);
}

void TestHistoriesManagerRequests::neverLoadedSendsNothing()
{
    rig_.remember(rig_.history, 1, 2);
    QVERIFY(!rig_.history->isLoaded());
    auto* one = static_cast<HistoryMessage*>(rig_.history->findMessage(1));
    rig_.manager()->deleteMessages(rig_.history, {one}, true);
    rig_.manager()->deleteMessages(rig_.history, {one}, false);
    // Loaded, but nothing to delete.
    placed(3);
    QVERIFY(rig_.history->isLoaded());
    rig_.manager()->deleteMessages(rig_.history, {}, true);
    // There is no event to wait for when nothing should happen, so a wrongly sent request gets 200
    // ms to reach the server.
    Rig::settle(200);
    QCOMPARE(rig_.requests(DeleteMessages::kTypeId).size(), 0);
    QCOMPARE(rig_.requests(HideMessages::kTypeId).size(), 0);
}

// The calls come at about 0, 100 and 300 ms with marks 10, 12 and 11. They must end in one request
// carrying 12, sent more than 400 ms after the last call, although that call did not raise the
// mark, and within a second of the start.
void TestHistoriesManagerRequests::readMarksQuietPeriod()
{
    History* history = rig_.history;
    readable(history);
    QElapsedTimer clock;
    clock.start();
    rig_.manager()->markRead(history, 10);
    QCOMPARE(history->localReadMark(), 10);
    QVERIFY(rig_.manager()->isReadTimerActive());
    // Waits are measured from the common start, so time spent inside the calls does not add up.
    QTest::qWait(100 - int(clock.elapsed()));
    rig_.manager()->markRead(history, 12);
    QTest::qWait(300 - int(clock.elapsed()));
    // Never lowered.
    rig_.manager()->markRead(history, 11);
    QCOMPARE(history->localReadMark(), 12);
    const qint64 lastMark = clock.elapsed();

    QVERIFY(rig_.waitRequests(ReadHistory::kTypeId, 1));
    const qint64 sent = clock.elapsed();
    QVERIFY2(sent - lastMark > 400, qPrintable(QString::number(sent - lastMark)));
    QVERIFY2(sent <= 1000, qPrintable(QString::number(sent)));
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).first().maxId, 12);
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).first().peer, rig_.peerBytes(history));
    // The tick that sent the last waiting mark stopped the timer.
    QVERIFY(!rig_.manager()->isReadTimerActive());
    Rig::settle(300);
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).size(), 1);
    // The server's mark moves only when the server says so.
    QCOMPARE(history->readMark(History::ServerInbox), 5);
}

void TestHistoriesManagerRequests::readMarksTwoHistories()
{
    readable(rig_.history);
    readable(rig_.other);
    QElapsedTimer clock;
    clock.start();
    rig_.manager()->markRead(rig_.history, 8);
    QTest::qWait(200 - int(clock.elapsed()));
    // The second mark comes 200 ms after the first, so the requests are due after more than 400
    // and 600 ms: the two histories share neither a quiet period nor a request.
    rig_.manager()->markRead(rig_.other, 9);
    QVERIFY(rig_.waitRequests(ReadHistory::kTypeId, 1));
    const qint64 first = clock.elapsed();
    QVERIFY(rig_.waitRequests(ReadHistory::kTypeId, 2));
    const qint64 second = clock.elapsed();
    QVERIFY2(first > 400 && second > 600,
             qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));

    const QList<HistoryRequest> requests = rig_.requests(ReadHistory::kTypeId);
    QCOMPARE(requests.at(0).peer, rig_.peerBytes(rig_.history));
    QCOMPARE(requests.at(0).maxId, 8);
    QCOMPARE(requests.at(1).peer, rig_.peerBytes(rig_.other));
    QCOMPARE(requests.at(1).maxId, 9);
    QTRY_VERIFY(!rig_.manager()->isReadTimerActive());
}

void TestHistoriesManagerRequests::readMarkAlreadySynced()
{
    History* history = rig_.history;
    readable(history);
    // The server's mark is already 12 when the user reads up to 12, so the timer has nothing to
    // report and must stop without a request.
    history->applyReadHistory(12, true);
    rig_.manager()->markRead(history, 12);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isReadTimerActive(), 2000);
    Rig::settle(200);
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).size(), 0);
}

void TestHistoriesManagerRequests::readMarkTemporaryError()
{
    LogRecorder log;
    History* history = rig_.history;
    readable(history);
    rig_.store->failNext(ReadHistory::kTypeId, floodWait());
    rig_.manager()->markRead(history, 14);
    QVERIFY(rig_.waitRequests(ReadHistory::kTypeId, 1));
    // Started once the first request has reached the server, so it measures the gap before the
    // repeat and leaves out the first quiet period.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig_.waitRequests(ReadHistory::kTypeId, 2));
    // At once, not after another quiet period.
    QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).last().maxId, 14);
    QCOMPARE(loggedCount(log, QStringLiteral("TLPReadHistory Error::BadRequestFloodWait20")), 1);
    Rig::settle(200);
    QCOMPARE(rig_.requests(ReadHistory::kTypeId).size(), 2);
}

// Messages pouring in at the bottom of the open conversation raise the mark
// every 200 ms, so the history is never quiet: the server still hears of the
// marks while they keep coming, not only after the last one.
void TestHistoriesManagerRequests::readMarksThatNeverPause()
{
    History* history = rig_.history;
    readable(history);
    // Keeps the mark at 100 - 95 = 5 but moves the top to 100, so the ids 6 to 20 marked below all
    // lie under the top.
    history->setDialogState(100, 95);
    QCOMPARE(history->localReadMark(), 5);
    fakeMs = 0;
    crv::appClock()->start(1000000, 1, &readFakeMs);
    // Fifteen marks 200 ms apart cover 3000 ms of the fake clock. The event loop does not run
    // inside this loop, so pending reads are processed by hand after each mark.
    for (qint32 id = 6; id <= 20; ++id) {
        rig_.manager()->markRead(history, id);
        rig_.manager()->processPendingReads();
        fakeMs += 200;
    }
    // The clock stands still from here on: no quiet period ends.
    const bool sent = rig_.waitRequests(ReadHistory::kTypeId, 1);
    // The clock is restarted without the fake source before the first check, because a failed
    // QVERIFY leaves the function at once and would carry the fake time into the next test.
    crv::appClock()->start();
    QVERIFY(sent);
    const qint32 maxId = rig_.requests(ReadHistory::kTypeId).first().maxId;
    // A mark of 20 would mean that only the end of the stream was reported. The timer must still
    // be running because newer marks are waiting.
    QVERIFY2(maxId > 5 && maxId < 20, qPrintable(QString::number(maxId)));
    QVERIFY(rig_.manager()->isReadTimerActive());
}

QTEST_GUILESS_MAIN(TestHistoriesManagerRequests)

#include "tst_historiesmanagerrequests.moc"
