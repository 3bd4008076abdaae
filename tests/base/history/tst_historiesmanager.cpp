// The histories manager end to end on loopback: slice loads with what the
// model already holds, their replies, errors and subscriber order; quoted
// messages; media pages; and the clearing and reset of a history while its
// loads are under way. Requests are read from the server's record.

#include "historiesrig.h"

#include "config/globalconfig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/documents.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace histrig;
using testsupport::LogRecorder;
using GetHistory = tl::messages::TLPGetHistory;
using GetMessages = tl::messages::TLPGetMessages;
using GetMedia = tl::conversation::TLPGetMedia;

// Lets lists of ids travel through QVariant, which is how addColumn and QFETCH hand a table row's
// values to a test. It has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<qint32>)

namespace {

// Writes a request as "(offset, limit)", the form used in the data tables, so a failed comparison
// prints readable pairs. The sign of the limit gives the direction: positive asks for older
// messages, negative for newer ones.
QString slice(const HistoryRequest& request)
{
    return QStringLiteral("(%1, %2)").arg(request.offset).arg(request.limit);
}

// Keeps the order in which the requests were recorded, so a comparison checks the sequence and the
// number of requests as well as their values.
QStringList slices(const QList<HistoryRequest>& requests)
{
    QStringList out;
    for (const HistoryRequest& request : requests)
        out.append(slice(request));
    return out;
}

// Serialized photo type with two uses: the type a media request must carry, and the tag under
// which the store lists messages for media requests.
QByteArray photoType()
{
    return apitest::bytesOf(tl::conversation::TL_inputMediaTypePhoto());
}

// Level, logger name and text must all be found in the same line. The same text logged at another
// level or by another logger does not count.
bool logged(const LogRecorder& log, const QString& level, const QString& text)
{
    for (const QString& line : log.lines()) {
        if (line.contains(QStringLiteral(" - %1 - histories::manager - ").arg(level)) &&
            line.contains(text))
            return true;
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and pairs a test with its table
// through the _data suffix. The tests share one rig, which init() and cleanup() begin and end
// around each row, so a test should not rely on what an earlier one left in a history.
class TestHistoriesManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void topSlices_data();
    void topSlices();
    void completeTopClosesHistory();
    void newestSliceOfUnlistedHistory_data();
    void newestSliceOfUnlistedHistory();
    void bottomSlices_data();
    void bottomSlices();
    void bottomSlicesAtTheLastId_data();
    void bottomSlicesAtTheLastId();
    void conversationsReloadKeepsTheLoadedWindow();
    void bottomSliceOfEmptyHistory_data();
    void bottomSliceOfEmptyHistory();
    void aroundSlices_data();
    void aroundSlices();
    void aroundInNonEmptyHistory();
    void subscriberOrderAndPending();
    void notFoundClosesBothEnds();
    void otherErrorIsNotRetried();
    void quotedMessage();
    void quotedMessageTemporaryErrors();
    void mediaPages_data();
    void mediaPages();
    void mediaPendingAndComplete();
    void mediaTemporaryErrorResent();
    void mediaPageOfUnindexedItems();
    void clearedHistoryIgnoresReplies();
    void contextResetCancelsEverything();
    void contextOwnsTheManager();
    void nullHandleLeavesNoTrace();

private:
    // Declared before the rig so that it is destroyed after it: members go in reverse order, and
    // the directory stays on disk until the rig is gone.
    QTemporaryDir storage_;
    Rig rig_;
};

// The storage root is set before the rig starts, so whatever the rig creates already finds the
// temporary directory.
void TestHistoriesManager::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestHistoriesManager::init()
{
    rig_.begin();
}

// Qt Test calls this even after a failed test. The rig ends first and the server's faults are read
// afterwards, so a fault recorded while ending still fails the test that caused it.
void TestHistoriesManager::cleanup()
{
    rig_.end();
    const QStringList faults = rig_.api.server().faults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestHistoriesManager::topSlices_data()
{
    // With a top message id, the history is emptied around a message first
    // (nothing loaded, the top id kept).
    QTest::addColumn<QList<qint32>>("placed");
    QTest::addColumn<qint32>("topMessageId");
    QTest::addColumn<qint32>("modelFrom");
    QTest::addColumn<qint32>("modelTo");
    QTest::addColumn<int>("prepended");
    QTest::addColumn<QStringList>("asked");

    // The model range 0 to -1 is empty, so nothing is prepended and a full slice of 40 is asked
    // for below id 1.
    QTest::newRow("lowest loaded 1")
        << QList<qint32>{1} << 1 << 0 << -1 << 0 << QStringList{QStringLiteral("(1, 40)")};
    // The model holds 61 to 99, which is 39 messages. One is missing from a slice of 40, so the
    // request asks for 1 below id 61.
    QTest::newRow("model 61-99 below top 100")
        << QList<qint32>{} << 100 << 61 << 99 << 39 << QStringList{QStringLiteral("(61, 1)")};
    // The model holds 50 messages but a slice takes 40 of them: 99 down to 60. The slice is full,
    // so no request goes out.
    QTest::newRow("model fills the slice")
        << QList<qint32>{} << 100 << 50 << 99 << 40 << QStringList{};
    // With no loaded message and no top id there is nothing to start below, and the offset is 0.
    QTest::newRow("nothing known")
        << QList<qint32>{} << -1 << 0 << -1 << 0 << QStringList{QStringLiteral("(0, 40)")};
    // Ids 70 to 79 join the loaded 80 and supply 10 of the 40. The remaining 30 are asked for
    // below 70.
    QTest::newRow("gap below the loaded window")
        << QList<qint32>{80} << 80 << 70 << 79 << 10 << QStringList{QStringLiteral("(70, 30)")};
}

void TestHistoriesManager::topSlices()
{
    QFETCH(QList<qint32>, placed);
    QFETCH(qint32, topMessageId);
    QFETCH(qint32, modelFrom);
    QFETCH(qint32, modelTo);
    QFETCH(int, prepended);
    QFETCH(QStringList, asked);

    History* history = rig_.history;
    if (!placed.isEmpty())
        rig_.place(history, placed);
    if (topMessageId > 0) {
        history->setDialogState(topMessageId, 0);
        // The jump leaves the history empty but keeps its top id, so the load has to start from
        // that id and not from a loaded message. It is done before the model is filled below.
        if (placed.isEmpty())
            history->setAroundMessageId(topMessageId);
    }
    rig_.remember(history, modelFrom, modelTo);

    rig_.manager()->loadTopMessages(history);
    // Nothing has been waited for yet, so what is found here came from the model during the call
    // itself. For an empty range modelTo is -1 and the lookup must return null.
    QCOMPARE(history->findMessage(modelTo) != nullptr, modelTo >= modelFrom);
    if (prepended > 0) {
        // The prepended run ends at modelTo, so its lowest id follows from the count: 99 - 39 + 1
        // = 61, or 99 - 40 + 1 = 60 when the slice is full.
        QCOMPARE(history->minLoadedId(), modelTo - prepended + 1);
        // The part taken from the model is announced before the request's "loading", so "loaded"
        // comes first.
        QCOMPARE(rig_.subscriber->events.first(), QStringLiteral("loaded 2"));
    }
    QCOMPARE(rig_.manager()->isLoading(history), !asked.isEmpty());
    if (!asked.isEmpty())
        QVERIFY(rig_.waitRequests(GetHistory::kTypeId, asked.size()));
    // Waiting for a number of requests cannot show that no further one follows. The pause gives a
    // surplus request time to reach the server, and it is the only wait in the row that expects
    // none.
    Rig::settle(100);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), asked);
}

// Nothing lies below id 1, so the reply comes back with no older message and closes the top. The
// second call must then return without sending, which the unchanged list of one request shows.
void TestHistoriesManager::completeTopClosesHistory()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 1);
    rig_.place(history, {1});
    rig_.manager()->loadTopMessages(history);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(history->topLoaded(), 1);

    rig_.manager()->loadTopMessages(history);
    QVERIFY(!rig_.manager()->isLoading(history));
    Rig::settle(100);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), QStringList{QStringLiteral("(1, 40)")});
}

// A chat the list never showed (a first message to a contact, the saved
// messages): the slice of its newest messages reaches its end, so what is
// sent or received next is shown.
void TestHistoriesManager::newestSliceOfUnlistedHistory_data()
{
    QTest::addColumn<qint32>("stored");
    QTest::newRow("no messages yet") << 0;
    QTest::newRow("three messages") << 3;
}

void TestHistoriesManager::newestSliceOfUnlistedHistory()
{
    QFETCH(qint32, stored);

    History* history = rig_.history;
    if (stored > 0)
        rig_.serve(history, 1, stored);
    rig_.manager()->loadTopMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), QStringList{QStringLiteral("(0, 40)")});
    // The load was asked for at the top end, yet it closes the bottom too: a slice from offset 0
    // begins at the newest message, so nothing newer is missing.
    QCOMPARE(history->bottomLoaded(), 1);

    // The next id after the stored ones, 1 or 4, stands for a message arriving live.
    HistoryBaseMessage* live =
        rig_.model()->addMessage(message(rig_.peerOf(history), stored + 1), false);
    QVERIFY(live);
    // A block means the message was placed in the history's view and not just kept in the model.
    // That happens because the bottom is closed; the two checks below confirm it became the last
    // item.
    QVERIFY(live->block());
    QCOMPARE(history->lastMessageItem(), live);
    QCOMPARE(history->maxLoadedId(), stored + 1);
}

// The loaded message is 500 and the model continues from 501. Ids 501 to 540 fill the slice of 40,
// so nothing is asked; 501 to 510 supply 10 and leave 30 to ask for above 510; modelTo 500 gives
// an empty range and a full request.
void TestHistoriesManager::bottomSlices_data()
{
    QTest::addColumn<qint32>("modelTo");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("model 501-540") << 540 << QStringList{};
    QTest::newRow("model 501-510") << 510 << QStringList{QStringLiteral("(510, -30)")};
    QTest::newRow("nothing above") << 500 << QStringList{QStringLiteral("(500, -40)")};
}

void TestHistoriesManager::bottomSlices()
{
    QFETCH(qint32, modelTo);
    QFETCH(QStringList, asked);

    History* history = rig_.history;
    rig_.place(history, {500});
    rig_.remember(history, 501, modelTo);
    rig_.manager()->loadBottomMessages(history);
    // Checked before any wait, so the messages up to modelTo must have been appended from the
    // model within the call.
    QCOMPARE(history->maxLoadedId(), modelTo);
    if (!asked.isEmpty())
        QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    Rig::settle(100);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), asked);
}

void TestHistoriesManager::bottomSlicesAtTheLastId_data()
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    QTest::addColumn<qint32>("placed");
    QTest::addColumn<QStringList>("asked");
    // No id can follow the last one, so the model supplies nothing, and the full 40 are still
    // asked for.
    QTest::newRow("last id placed") << kMax << QStringList{QStringLiteral("(2147483647, -40)")};
    // The placed id is 5 below the maximum, so the model supplies 5 messages and 35 remain to be
    // asked for.
    QTest::newRow("model up to the last id")
        << kMax - 5 << QStringList{QStringLiteral("(2147483647, -35)")};
}

// Ids from the server may reach the last 32-bit id: the walk over the model
// stops there.
void TestHistoriesManager::bottomSlicesAtTheLastId()
{
    QFETCH(qint32, placed);
    QFETCH(QStringList, asked);

    History* history = rig_.history;
    rig_.place(history, {placed});
    // For the last id, placed + 1 would overflow a signed integer, so the model is filled just for
    // the lower one.
    if (placed < std::numeric_limits<qint32>::max())
        rig_.remember(history, placed + 1, std::numeric_limits<qint32>::max());
    rig_.manager()->loadBottomMessages(history);
    QCOMPARE(history->maxLoadedId(), std::numeric_limits<qint32>::max());
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), asked);
}

// The chat list fetched again while a history holds loaded pages: its window
// stays, and scrolling up still asks for what lies below it.
void TestHistoriesManager::conversationsReloadKeepsTheLoadedWindow()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 100);
    history->setDialogState(100, 0);
    rig_.manager()->loadTopMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    const qint32 lowest = history->minLoadedId();
    // Makes sure the first slice did not reach the start of the history. Otherwise there would be
    // nothing left below the window for the second load to fetch.
    QVERIFY(lowest > 1);
    QVERIFY(history->findMessage(lowest));

    // The same state a second time is what a repeated chat list fetch delivers. Neither the window
    // nor its two end flags may change: the top stays open and the bottom stays closed.
    history->setDialogState(100, 0);
    QCOMPARE(history->minLoadedId(), lowest);
    QCOMPARE(history->maxLoadedId(), 100);
    QCOMPARE(history->topLoaded(), 0);
    QCOMPARE(history->bottomLoaded(), 1);
    rig_.manager()->loadTopMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 2));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QVERIFY(history->minLoadedId() < lowest);

    // Newer messages than the placed ones, not held: the bottom loads them.
    rig_.serve(history, 101, 103);
    // The top id moves to 103 while the window ends at 100, so the bottom can no longer count as
    // closed. Without reopening it, 101 to 103 would not be asked for.
    history->setDialogState(103, 0);
    QCOMPARE(history->bottomLoaded(), 0);
    QCOMPARE(history->topMessageId(), 103);
    rig_.manager()->loadBottomMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(history->maxLoadedId(), 103);
    QVERIFY(history->findMessage(103));
}

// An emptied history (a jump back from a distant slice) loads its newer end
// from the top message itself, from the model first.
void TestHistoriesManager::bottomSliceOfEmptyHistory_data()
{
    QTest::addColumn<bool>("inModel");
    QTest::addColumn<QStringList>("asked");
    // The model supplies message 100, one of the 40, so the request continues above 100 for the
    // other 39.
    QTest::newRow("top message in the model") << true << QStringList{QStringLiteral("(100, -39)")};
    // The offset itself is not part of the reply, so asking from 99 is what brings message 100 in.
    QTest::newRow("nothing in the model") << false << QStringList{QStringLiteral("(99, -40)")};
}

void TestHistoriesManager::bottomSliceOfEmptyHistory()
{
    QFETCH(bool, inModel);
    QFETCH(QStringList, asked);

    History* history = rig_.history;
    rig_.serve(history, 61, 100);
    history->setDialogState(100, 0);
    // A jump away and back to the newest messages empties it.
    history->setAroundMessageId(80);
    // The jump to 80 emptied the history, and this takes the jump back without loading anything.
    // The history is then empty with its bottom open, which the checks below confirm before the
    // load.
    history->setAroundMessageId(History::kNoAroundMessage);
    if (inModel)
        rig_.remember(history, 100, 100);
    QVERIFY(history->isEmpty());
    QCOMPARE(history->bottomLoaded(), 0);
    rig_.manager()->loadBottomMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), asked);
    QCOMPARE(history->maxLoadedId(), 100);
    // The top message must itself be loaded. A slice that started above it would leave a hole at
    // 100 even with the right highest id.
    QVERIFY(history->isLoadedId(100));
    QCOMPARE(history->bottomLoaded(), 1);
}

void TestHistoriesManager::aroundSlices_data()
{
    QTest::addColumn<qint32>("messageId");
    QTest::addColumn<QString>("asked");

    // An around slice has 40 messages on either side plus the message itself, 81 in all, and
    // starts one below the lowest wanted id. For 30 that would be 30 - 41 = -11, which is raised
    // to -1.
    QTest::newRow("id 30") << 30 << QStringLiteral("(-1, -81)");
    // The boundary: 40 - 41 is exactly -1, the same offset that lower ids are raised to.
    QTest::newRow("id 40") << 40 << QStringLiteral("(-1, -81)");
    // 1000 - 41 = 959, so the slice covers ids 960 to 1040 with the wanted message in the middle.
    QTest::newRow("id 1000") << 1000 << QStringLiteral("(959, -81)");
}

void TestHistoriesManager::aroundSlices()
{
    QFETCH(qint32, messageId);
    QFETCH(QString, asked);

    History* history = rig_.history;
    rig_.serve(history, 1, 30);
    rig_.manager()->loadAroundMessage(history, messageId);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), QStringList{asked});
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    // The store answers every id above the offset it holds, completely.
    if (messageId <= 40) {
        QCOMPARE(history->maxLoadedId(), 30);
        QCOMPARE(history->bottomLoaded(), 1);
    }
}

void TestHistoriesManager::aroundInNonEmptyHistory()
{
    LogRecorder log;
    History* history = rig_.history;
    rig_.place(history, {500});
    // The delay keeps both loads unanswered while the around load starts, so it has something to
    // cancel.
    rig_.store->setDelay(GetHistory::kTypeId, 300);
    rig_.manager()->loadTopMessages(history);
    rig_.manager()->loadBottomMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 2));
    // Drops the events of the first two loads, so the comparison at the end sees what the around
    // load causes and nothing before it.
    rig_.subscriber->events.clear();

    rig_.manager()->loadAroundMessage(history, 1000);
    QVERIFY(logged(log, QStringLiteral("WARN"),
                   QStringLiteral("trying to load messages slice in non-empty history")));
    // The loaded message 500 is discarded during the call, before the new slice arrives; otherwise
    // 500 and the messages around 1000 would sit in one window with a gap between them.
    QVERIFY(history->isEmpty());
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    // Longer than the 300 ms delay, so late replies to the cancelled loads would have arrived by
    // now and shown up in the events.
    Rig::settle(400);
    // Only the around load started and ended: the cancelled loads' replies
    // never ran.
    QCOMPARE(rig_.subscriber->events,
             QStringList({QStringLiteral("loading 2"), QStringLiteral("idle 2"),
                          QStringLiteral("loaded 2")}));
}

void TestHistoriesManager::subscriberOrderAndPending()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 9);
    rig_.place(history, {10});
    history->setDialogState(10, 3);
    // The read mark is the top id less the unread count: 10 - 3 = 7. Just message 10 is loaded, so
    // the unread ones do not yet all lie in the window.
    QCOMPARE(history->readMark(History::ServerInbox), 7);
    QVERIFY(!history->isUnreadLoaded());

    rig_.manager()->loadTopMessages(history);
    // A second call while the first is under way must neither send nor announce anything. The
    // single "loading" and the single request below prove it.
    rig_.manager()->loadTopMessages(history);
    QVERIFY(rig_.manager()->isLoading(history));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    // The unread messages become loaded when the window reaches down past 7, and that is told
    // first. "idle" precedes "loaded", so a subscriber reacting to "loaded" already sees the load
    // as finished.
    QCOMPARE(rig_.subscriber->events,
             QStringList({QStringLiteral("loading 2"), QStringLiteral("unread 2"),
                          QStringLiteral("idle 2"), QStringLiteral("loaded 2")}));
    QCOMPARE(slices(rig_.requests(GetHistory::kTypeId)), QStringList{QStringLiteral("(10, 40)")});
    QCOMPARE(history->minLoadedId(), 1);
    // The store had 9 older messages for a request of 40, so the reply is complete and the top
    // closes.
    QCOMPARE(history->topLoaded(), 1);
}

// A conversation the server does not know has nothing to load in either direction. Both ends close
// although the top alone was asked for, and later loads have no reason to ask again.
void TestHistoriesManager::notFoundClosesBothEnds()
{
    LogRecorder log;
    History* history = rig_.history;
    rig_.store->failNext(GetHistory::kTypeId, notFoundConversation());
    rig_.manager()->loadTopMessages(history);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    QCOMPARE(history->topLoaded(), 1);
    QCOMPARE(history->bottomLoaded(), 1);
    QCOMPARE(rig_.subscriber->events,
             QStringList({QStringLiteral("loading 2"), QStringLiteral("idle 2"),
                          QStringLiteral("failed 2")}));
    QVERIFY(logged(log, QStringLiteral("ERROR"),
                   QStringLiteral("TLPGetHistory Error::NotFoundConversation")));
}

// Unlike a not-found error, this one leaves both ends open, so the slice can be asked for again
// later. The manager does not resend by itself: after the pause there is still one request, and
// the subscriber has been told of the failure.
void TestHistoriesManager::otherErrorIsNotRetried()
{
    History* history = rig_.history;
    rig_.place(history, {500});
    rig_.store->failNext(GetHistory::kTypeId, floodWait());
    rig_.manager()->loadBottomMessages(history);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->isLoading(history), apitest::kWait);
    Rig::settle(200);
    QCOMPARE(rig_.requests(GetHistory::kTypeId).size(), 1);
    QCOMPARE(history->topLoaded(), 0);
    QCOMPARE(history->bottomLoaded(), 0);
    QCOMPARE(rig_.subscriber->events.last(), QStringLiteral("failed 2"));
}

void TestHistoriesManager::quotedMessage()
{
    History* history = rig_.history;
    rig_.serve(history, 5, 5);
    rig_.place(history, {20});
    // Message 21 quotes message 5, which the store has but the model does not. The cast is
    // unchecked and relies on addMessage building a HistoryMessage for this record.
    auto* reply = static_cast<crv::base::HistoryMessage*>(
        rig_.model()->addMessage(message(kFriend, 21, false, 5), false));
    QVERIFY(reply);
    // Read before any wait, so the quote cannot have arrived and the reply block still shows its
    // placeholder.
    QCOMPARE(reply->replyBlock()->name, QStringLiteral("Message unavailable"));

    // The reply asked for its quote itself.
    QVERIFY(rig_.waitRequests(GetMessages::kTypeId, 1));
    QCOMPARE(rig_.requests(GetMessages::kTypeId).first().ids, QList<qint32>{5});
    QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->message({history->peerId(), 5}), apitest::kWait);
    HistoryBaseMessage* quoted = rig_.model()->message({history->peerId(), 5});
    // The quoted message lives in the model without a block. If it were placed in the history, the
    // window would stretch from 5 to 20 with a gap, so the lowest loaded id has to stay 20.
    QVERIFY(!quoted->block());
    QCOMPARE(history->minLoadedId(), 20);
    // The arrival of the quote updates the reply that was waiting for it, replacing the
    // placeholder with the text of message 5.
    QVERIFY(reply->replyBlock()->hasTarget);
    QCOMPARE(reply->replyBlock()->preview, QStringLiteral("text 5"));
}

void TestHistoriesManager::quotedMessageTemporaryErrors()
{
    LogRecorder log;
    History* history = rig_.history;
    rig_.serve(history, 5, 5);
    // Two failures and then a success make three requests. A quoted message is resent after the
    // error that ends a slice load at once.
    rig_.store->failNext(GetMessages::kTypeId, floodWait(), 2);
    rig_.manager()->getHistoryMessage(history, 5);
    QVERIFY(rig_.waitRequests(GetMessages::kTypeId, 3));
    QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->message({history->peerId(), 5}), apitest::kWait);
    // Shows that resending stops with the success: the count must still be three after the pause.
    Rig::settle(200);
    QCOMPARE(rig_.requests(GetMessages::kTypeId).size(), 3);
    QVERIFY(logged(log, QStringLiteral("ERROR"),
                   QStringLiteral("TLPGetMessages Error::BadRequestFloodWait20")));
}

void TestHistoriesManager::mediaPages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<qint32>>("indexed");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("photos, none indexed")
        << 0 << QList<qint32>{} << QStringList{QStringLiteral("(0, 15)")} << photoType();
    // The next page starts below the lowest indexed id, 120, and not below the newest one.
    QTest::newRow("photos 120, 300, 450")
        << 0 << QList<qint32>{120, 300, 450} << QStringList{QStringLiteral("(120, 15)")}
        << photoType();
    QTest::newRow("meeting minutes")
        << 2 << QList<qint32>{} << QStringList{QStringLiteral("(0, 15)")}
        << apitest::bytesOf(tl::conversation::TL_inputMediaTypeDocument(
               QSharedPointer<tl::TL_documentTypeMeetingMinutes>::create()));
    QTest::newRow("geo points") << 10 << QList<qint32>{} << QStringList{QStringLiteral("(0, 15)")}
                                << apitest::bytesOf(tl::conversation::TL_inputMediaTypeGeoPoint());
    // Neither 11 nor -1 stands for a media type, so the call must return without a request or an
    // out-of-range access. The empty type is not compared in these rows.
    QTest::newRow("kind 11") << 11 << QList<qint32>{} << QStringList{} << QByteArray();
    QTest::newRow("kind -1") << -1 << QList<qint32>{} << QStringList{} << QByteArray();
}

void TestHistoriesManager::mediaPages()
{
    QFETCH(int, kind);
    QFETCH(QList<qint32>, indexed);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, type);

    History* history = rig_.history;
    for (qint32 id : indexed)
        history->addMediaId(kind, id);
    rig_.manager()->loadMedia(history, kind);
    if (!asked.isEmpty()) {
        QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 1));
        QCOMPARE(rig_.requests(GetMedia::kTypeId).first().mediaTypes, QList<QByteArray>{type});
        // The whole list is compared, so the page must bring exactly one event, carrying the kind
        // it was asked for. An empty page is reported as well.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.subscriber->events,
                                  QStringList{QStringLiteral("media %1 2").arg(kind)},
                                  apitest::kWait);
    }
    Rig::settle(100);
    QCOMPARE(slices(rig_.requests(GetMedia::kTypeId)), asked);
}

void TestHistoriesManager::mediaPendingAndComplete()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 20, photoType());
    rig_.store->setDelay(GetMedia::kTypeId, 100);
    rig_.manager()->loadMedia(history, 0);
    // Pending loads are tracked by kind: the repeated call for kind 0 is dropped, while kind 6
    // sends its own request. Three calls therefore make two requests.
    rig_.manager()->loadMedia(history, 0);
    rig_.manager()->loadMedia(history, 6);
    QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 2));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.subscriber->events.size(), 2, apitest::kWait);
    Rig::settle(100);
    QCOMPARE(rig_.requests(GetMedia::kTypeId).size(), 2);

    // 15 of 20: a slice, the kind stays open and asks again from the lowest.
    QVERIFY(!history->isMediaLoaded(0));
    QCOMPARE(history->mediaCount(0), 15);
    // The store has nothing for kind 6, so its empty reply is complete and closes the kind.
    QVERIFY(history->isMediaLoaded(6));
    rig_.manager()->loadMedia(history, 0);
    QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 3));
    // The first page brought 20 down to 6. The next one goes below 6 and finds 5 to 1, fewer than
    // 15, which closes the kind with 20 items.
    QCOMPARE(slice(rig_.requests(GetMedia::kTypeId).last()), QStringLiteral("(6, 15)"));
    QTRY_VERIFY_WITH_TIMEOUT(history->isMediaLoaded(0), apitest::kWait);
    QCOMPARE(history->mediaCount(0), 20);
    // Complete: asked no more.
    rig_.manager()->loadMedia(history, 0);
    Rig::settle(200);
    QCOMPARE(rig_.requests(GetMedia::kTypeId).size(), 3);
}

void TestHistoriesManager::mediaTemporaryErrorResent()
{
    History* history = rig_.history;
    history->addMediaId(0, 300);
    rig_.store->failNext(GetMedia::kTypeId, floodWait());
    rig_.manager()->loadMedia(history, 0);
    // The error makes the manager send the same page again, with offset 300 both times. The
    // subscriber hears of the final result alone, as the single event shows.
    QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 2));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.subscriber->events, QStringList{QStringLiteral("media 0 2")},
                              apitest::kWait);
    QCOMPARE(slices(rig_.requests(GetMedia::kTypeId)),
             QStringList({QStringLiteral("(300, 15)"), QStringLiteral("(300, 15)")}));

    // Not found: the kind is complete, nobody is told.
    rig_.subscriber->events.clear();
    rig_.store->failNext(GetMedia::kTypeId, notFoundConversation());
    rig_.manager()->loadMedia(history, 1);
    QTRY_VERIFY_WITH_TIMEOUT(history->isMediaLoaded(1), apitest::kWait);
    QCOMPARE(rig_.subscriber->events, QStringList());
}

// A page may bring only messages the history does not index under the kind
// (a long text sent as a file is listed with the files): the next page is
// asked below it, not the same page again, and the older media come in.
void TestHistoriesManager::mediaPageOfUnindexedItems()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 5, photoType());
    // These 20 plain messages are listed under the photo type but hold no photo, so the history
    // will not index them. They are newer than the real photos and fill the first page.
    for (qint32 id = 6; id <= 25; ++id)
        rig_.store->addMessage(rig_.peerBytes(history), id, messageBytes(rig_.peerOf(history), id),
                               photoType());
    rig_.manager()->loadMedia(history, 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.subscriber->events.size(), 1, apitest::kWait);
    // The page held 25 down to 11 and indexed none of them. A page offset taken from the index
    // alone would still be 0 and would fetch the same page for ever.
    QCOMPARE(history->mediaCount(0), 0);
    QVERIFY(!history->isMediaLoaded(0));
    rig_.manager()->loadMedia(history, 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.subscriber->events.size(), 2, apitest::kWait);
    // The second page starts below 11 and brings 10 to 1: five plain messages and the five photos.
    // Ten items are fewer than 15, so the kind is complete.
    QCOMPARE(slices(rig_.requests(GetMedia::kTypeId)),
             QStringList({QStringLiteral("(0, 15)"), QStringLiteral("(11, 15)")}));
    QVERIFY(history->isMediaLoaded(0));
    QCOMPARE(history->mediaCount(0), 5);
}

void TestHistoriesManager::clearedHistoryIgnoresReplies()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 99, photoType());
    rig_.place(history, {100});
    // Both replies are held back so that they arrive after the history has been cleared.
    rig_.store->setDelay(GetHistory::kTypeId, 200);
    rig_.store->setDelay(GetMedia::kTypeId, 200);
    rig_.manager()->loadTopMessages(history);
    rig_.manager()->loadMedia(history, 0);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 1));
    // Starts the read timer without sending yet, which leaves a read mark waiting when the history
    // is cleared.
    rig_.manager()->markRead(history, 100);
    QVERIFY(rig_.manager()->isReadTimerActive());

    history->clearItems();
    // The load is forgotten within the call, not when its reply comes. The events are emptied
    // after this, so whatever a late reply reported would be seen.
    QVERIFY(!rig_.manager()->isLoading(history));
    rig_.subscriber->events.clear();
    // Well beyond the 200 ms delay, so the replies have had time to arrive; none may refill the
    // history or the media index.
    Rig::settle(600);
    QCOMPARE(rig_.subscriber->events, QStringList());
    QVERIFY(history->isEmpty());
    QCOMPARE(history->mediaCount(0), 0);
    // Its read mark waits no more.
    QVERIFY(!rig_.manager()->isReadTimerActive());
    QCOMPARE(rig_.requests(tl::messages::TLPReadHistory::kTypeId).size(), 0);
}

void TestHistoriesManager::contextResetCancelsEverything()
{
    History* history = rig_.history;
    rig_.serve(history, 1, 99);
    rig_.place(history, {100});
    history->setLoaded();
    rig_.store->setDelay(GetHistory::kTypeId, 200);
    rig_.manager()->loadTopMessages(history);
    // Puts a quoted message under way beside the slice, so the reset is checked against both kinds
    // of load and the read timer together.
    rig_.manager()->getHistoryMessage(history, 50);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    rig_.manager()->markRead(history, 100);

    rig_.manager()->onContextReset();
    QVERIFY(!rig_.manager()->isReadTimerActive());
    QVERIFY(!rig_.manager()->isLoading(history));
    rig_.subscriber->events.clear();
    Rig::settle(700);
    QCOMPARE(rig_.subscriber->events, QStringList());
    // The slice would have brought message 99, and the quote load message 50. Neither may reach
    // the history or the model after the reset.
    QVERIFY(!history->findMessage(99));
    QVERIFY(!rig_.model()->message({history->peerId(), 50}));
    QCOMPARE(rig_.requests(tl::messages::TLPReadHistory::kTypeId).size(), 0);
}

void TestHistoriesManager::contextOwnsTheManager()
{
    HistoriesManager* manager = rig_.manager();
    QCOMPARE(rig_.context()->historiesManager(), manager);
    QCOMPARE(manager->context(), rig_.context());
    QVERIFY(manager->isHistoriesSubscriber());
    QCOMPARE(manager->organizationContext(), rig_.context());
    // A reset empties the state but keeps the same manager object, so pointers to the manager stay
    // valid across it.
    rig_.context()->reset();
    QCOMPARE(rig_.context()->historiesManager(), manager);

    // Destroyed with its Context, which withdraws what it still waits for.
    rig_.model()->addUser(friendRecord(kFriend, QStringLiteral("Friend")), true);
    // The user is added and the history fetched anew after the reset; the pointer held by the rig
    // from before it is not used here.
    History* history = rig_.model()->history(PeerId::User, kFriend, true);
    QVERIFY(history);
    // The server leaves this request unanswered, so it is certain to be still waiting when the
    // Context is destroyed.
    rig_.store->silenceNext(GetHistory::kTypeId);
    manager->loadTopMessages(history);
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
    rig_.subscriber.reset();
    // The environment's pointer is cleared before the Context goes, so nothing reached through the
    // service can find a dangling one. The subscriber is released earlier for the same reason of
    // order.
    rig_.api.service.environment.context = nullptr;
    rig_.api.context.reset();
    // One withdrawal must reach the server, for the one request left without an answer.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.api.dropAnswers().size(), 1, apitest::kWait);
}

void TestHistoriesManager::nullHandleLeavesNoTrace()
{
    History* history = rig_.history;
    rig_.place(history, {100});
    history->setLoaded();
    // Kept so that the service can be put back below; the second half of the test needs it to
    // send.
    crv::NetworkService* service = crv::rpc::networkService();
    crv::rpc::setNetworkService(nullptr);
    rig_.manager()->loadTopMessages(history);
    rig_.manager()->loadBottomMessages(history);
    rig_.manager()->loadAroundMessage(history, 100);
    rig_.manager()->loadMedia(history, 0);
    // A load that could not be sent must not stay marked as under way, or later calls would take
    // it for pending and return. For the same reason no "loading" is announced, since no "idle"
    // would follow.
    QVERIFY(!rig_.manager()->isLoading(history));
    QCOMPARE(rig_.subscriber->events, QStringList());
    crv::rpc::setNetworkService(service);

    // Nothing is left to wait for: the next calls send.
    rig_.manager()->loadMedia(history, 0);
    rig_.manager()->loadTopMessages(history);
    QVERIFY(rig_.manager()->isLoading(history));
    QVERIFY(rig_.waitRequests(GetMedia::kTypeId, 1));
    QVERIFY(rig_.waitRequests(GetHistory::kTypeId, 1));
}

// Runs the tests with an event loop but no GUI, which the timers and loopback sockets need. The
// moc file is included because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestHistoriesManager)

#include "tst_historiesmanager.moc"
