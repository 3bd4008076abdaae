// The message search models over a real context on loopback: the header
// and status rows, paging past empty pages, resets and server errors.

#include "listrig.h"

#include "base/context/context.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modelmessagessearch.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QSignalSpy>
#include <QTest>

using crv::ModelMessagesSearch;
using crv::ModelPeerMessagesSearch;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using namespace listrig;
using testsupport::LogRecorder;

// Drives the two message search models against a loopback server and checks the rows, roles,
// signals and requests that result. The shared rig is started once, and begin and end bracket each
// test. A test typically puts records into the store, starts a search and waits with the QTRY
// macros, since replies arrive through the event loop. The search over all conversations gains its
// header together with its first messages, so these start at row 1. The search in one conversation
// has its header as soon as a peer is set and a status row once a search ends, so its messages
// start at row 2.
class TestMessagesSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void headerComesWithTheFirstPage();
    void emptyFirstPageFetchesTheNext();
    void overlappingPageListsNoMessageTwice_data();
    void overlappingPageListsNoMessageTwice();
    void zeroLengthQueryEmpties();
    void contextResetEmpties();
    void errorKeepsTheRowsShown();
    void peerSearchRows_data();
    void peerSearchRows();
    void peerSearchWithoutPeer();
    void peerSearchErrorShowsTheStatusRow();
    void peerSearchAcrossContextReset();

private:
    ListRig rig_;
};

// A failure here makes Qt Test skip the test functions, so none of them runs against a rig that
// did not start.
void TestMessagesSearch::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestMessagesSearch::cleanupTestCase()
{
    rig_.finish();
}

// User 42 is registered anew for each test, after begin, because the tests look it up in the rig's
// model and expect the found messages to belong to it.
void TestMessagesSearch::init()
{
    rig_.begin();
    rig_.addUser(42);
}

// Runs after the test function has returned, when a model it watched, being a local, is already
// destroyed. It also follows tests that watched nothing.
void TestMessagesSearch::cleanup()
{
    rig_.unwatch();
    rig_.end();
}

void TestMessagesSearch::headerComesWithTheFirstPage()
{
    ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    rig_.watch(&model);
    // The spy has to exist before the search starts, or the first insertion would be missed.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    rig_.store->setMessages(messages(12));
    model.search("hit");
    // The search only sends a request here; rows need the event loop, so even the header is still
    // absent.
    QCOMPARE(model.rowCount(), 0);
    // Pages of ten, fetched as the model is read.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 13, kWait);
    // Two pages give two insertions. The first covers rows 0 to 10, the header and ten messages in
    // one step; the second covers rows 11 and 12, the remaining two messages.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 10);
    QCOMPARE(inserted.at(1).at(1).toInt(), 11);
    QCOMPARE(inserted.at(1).at(2).toInt(), 12);
    const auto sent = rig_.requests(tl::search::TLPSearchMessages::kTypeId);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).limit, 10);
    QCOMPARE(sent.at(0).query, QStringLiteral("hit"));
    // The next page starts after the ten records already received. The header is a row but not a
    // record, so it does not count towards the offset.
    QCOMPARE(sent.at(1).offset, 10);
    QVERIFY(!model.canFetchMore({}));

    // The header is a row that can be neither selected nor enabled, and it has no peer id. Its
    // comparator time of -1 is below the time of 1 that the message in row 2 carries.
    const QModelIndex header = model.index(0, 0);
    QVERIFY(header.data(279).toBool());
    QVERIFY(!(model.flags(header) & Qt::ItemIsSelectable));
    QVERIFY(!(model.flags(header) & Qt::ItemIsEnabled));
    QCOMPARE(header.data(264).value<crv::DialogsComparator>().time, -1);
    QCOMPARE(header.data(264).value<crv::DialogsComparator>().group, 2);
    QVERIFY(!header.data(256).isValid());
    // Roles 270, the number of hits, and 275 are answered for the whole search: the header row
    // returns the same values as the message rows, and 275 works even with an invalid index.
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.index(row, 0).data(270).toInt(), 12);
        QVERIFY(model.index(row, 0).data(275).toBool());
    }
    QVERIFY(model.data(QModelIndex(), 275).toBool());
    // The ids made by messages() start at 200 and row 0 is the header, so row 2 is the second
    // message, 201, and row 12 is the last one, 211.
    const QModelIndex second = model.index(2, 0);
    QCOMPARE(second.data(271).toInt(), 201);
    QCOMPARE(second.data(256).value<PeerId>(), user(42));
    QCOMPARE(second.data(263).toInt(), 0);
    QVERIFY(second.data(266).toBool());
    QVERIFY(second.data(260).value<void*>());
    QCOMPARE(second.data(264).value<crv::DialogsComparator>().time, 1);
    QCOMPARE(second.data(264).value<crv::DialogsComparator>().peerId, qint64(42));
    QVERIFY(model.flags(second) & Qt::ItemIsSelectable);
    QVERIFY(!second.data(279).isValid());
    QVERIFY(!second.data(1000).isValid());
    QCOMPARE(model.index(12, 0).data(271).toInt(), 211);
    // Row 13 is one past the end, so index() gives an invalid index and the data read through it
    // is empty.
    QVERIFY(!model.index(13, 0).data(271).isValid());
}

// A page without any usable record must not end the search. Ten skipped records fill the first
// page, the second brings messages 300 and 301, and with the header that makes three rows.
void TestMessagesSearch::emptyFirstPageFetchesTheNext()
{
    // The first page holds only records the search leaves out.
    rig_.store->setMessages(skippedMessages(10) + messages(2, 300));
    ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    rig_.watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, kWait);
    const auto sent = rig_.requests(tl::search::TLPSearchMessages::kTypeId);
    QCOMPARE(sent.size(), 2);
    // The skipped records still count for the offset: the second request starts at 10 although no
    // row had been listed.
    QCOMPARE(sent.at(1).offset, 10);
    // The empty page announced nothing.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.index(1, 0).data(271).toInt(), 300);
}

void TestMessagesSearch::overlappingPageListsNoMessageTwice_data()
{
    QTest::addColumn<bool>("onePeer");
    QTest::newRow("all conversations") << false;
    QTest::newRow("one conversation") << true;
}

// Newer matches that arrive between two pages push the older ones down: the
// next page starts with messages the first one brought.
void TestMessagesSearch::overlappingPageListsNoMessageTwice()
{
    QFETCH(bool, onePeer);
    // Both models are built, but only the chosen one is searched. The pointers let a single test
    // body drive either through the same interfaces, with the first message row and the message id
    // role adjusted to the model.
    ModelMessagesSearch all(rig_.context.get(), 0, nullptr);
    ModelPeerMessagesSearch conversation(rig_.context.get(), nullptr);
    QAbstractItemModel* model = &all;
    crv::search::ISearchable* searchable = &all;
    int firstRow = 1;
    int idRole = 271;
    if (onePeer) {
        conversation.setPeer(rig_.model()->user(42));
        model = &conversation;
        searchable = &conversation;
        firstRow = 2;
        idRole = 262;
    }
    rig_.store->setMessages(messages(12));
    searchable->search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), firstRow + 10, kWait);
    // The model was not handed to the rig's watch, so the second page is left for the explicit
    // fetchMore below. That leaves time to change the store between the two pages.
    QVERIFY(model->canFetchMore({}));
    // The store now holds 212 to 214, then 200 to 211. A page starting at offset 10 begins with
    // 207, so 207, 208 and 209 come a second time and only 210 and 211 are new: 10 + 2 = 12
    // messages.
    rig_.store->setMessages(messages(3, 212) + messages(12));
    model->fetchMore({});
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.requests(onePeer ? tl::search::TLPSearchConversationMessages::kTypeId
                              : tl::search::TLPSearchMessages::kTypeId)
            .size(),
        2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), firstRow + 12, kWait);
    QList<int> ids;
    for (int row = firstRow; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data(idRole).toInt());
    QList<int> expected;
    for (int id = 200; id < 212; ++id)
        expected.append(id);
    // Comparing the whole list catches a repeated id, a lost one and a changed order alike.
    QCOMPARE(ids, expected);
    // The end is reached with 12 messages listed while the server holds 15, so it cannot depend on
    // the number of rows matching the server's total.
    QVERIFY(!model->canFetchMore({}));
}

void TestMessagesSearch::zeroLengthQueryEmpties()
{
    ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    rig_.watch(&model);
    rig_.store->setMessages(messages(2));
    model.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, kWait);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Clearing works at once, with a single model reset. No request goes out, so the count below
    // stays at the one sent for "hit".
    model.search("");
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.size(), 1);
    QVERIFY(!model.searcher().isWaiting());
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(rig_.requests(tl::search::TLPSearchMessages::kTypeId).size(), 1);
}

void TestMessagesSearch::contextResetEmpties()
{
    ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    rig_.watch(&model);
    rig_.store->setMessages(messages(2));
    model.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, kWait);
    // The model follows the reset synchronously, so the checks need no waiting. Row 0 no longer
    // exists, and its index is invalid.
    rig_.context->reset();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.data(model.index(0, 0), 270), QVariant());
    QCOMPARE(model.searcher().totalHits(), 0);
}

void TestMessagesSearch::errorKeepsTheRowsShown()
{
    ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    rig_.watch(&model);
    rig_.store->setMessages(messages(15));
    // The first request is served and the second is answered with the error. Of 15 messages the
    // first ten stay listed, which with the header makes 11 rows, the last of them 209.
    rig_.store->failNext(tl::search::TLPSearchMessages::kTypeId,
                         ctxtest::bytesOf(tl::TL_errorNotFound()), 1, 1);
    LogRecorder log;
    model.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 11, kWait);
    // After the error the model offers no further page; otherwise a watched model would go on
    // asking. The request count of 2 below confirms that nothing is retried.
    QTRY_VERIFY_WITH_TIMEOUT(!model.canFetchMore({}), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("ERROR - search::messages - TLPSearchMessages Error::NotFound"), 1, kWait);
    QCOMPARE(rig_.requests(tl::search::TLPSearchMessages::kTypeId).size(), 2);
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(model.index(10, 0).data(271).toInt(), 209);
}

// The expected row count is the number of messages plus two, for the header and the status row.
void TestMessagesSearch::peerSearchRows_data()
{
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0 << 2;
    QTest::newRow("three") << 3 << 5;
}

void TestMessagesSearch::peerSearchRows()
{
    QFETCH(int, found);
    QFETCH(int, rows);
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    const crv::base::RVPeerData* peer = rig_.model()->user(42);
    model.reset();
    model.setPeer(peer);
    QCOMPARE(model.rowCount(), 1);
    rig_.store->setMessages(messages(found));
    // The delayed reply keeps the search running long enough to observe it. The request is first
    // seen at the server with only the header shown, and the other rows follow with the reply.
    rig_.store->setDelay(tl::search::TLPSearchConversationMessages::kTypeId, 300);
    model.search("hit");
    // Running: the header only.
    QCOMPARE(model.rowCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.requests(tl::search::TLPSearchConversationMessages::kTypeId).size(), 1, kWait);
    QCOMPARE(model.rowCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), rows, kWait);
    QVERIFY(model.searcher().isFinished());

    const QModelIndex header = model.index(0, 0);
    // Role numbers belong to each model: 256 marks the header here, while in the other model it
    // returns a peer id.
    QVERIFY(header.data(256).toBool());
    QCOMPARE(header.data(258).value<PeerId>(), user(42));
    QCOMPARE(header.data(259).value<void*>(),
             static_cast<void*>(const_cast<crv::base::RVPeerData*>(peer)));
    QVERIFY(!(model.flags(header) & Qt::ItemIsEnabled));
    QVERIFY(model.index(1, 0).data(257).toBool());
    QVERIFY(model.flags(model.index(1, 0)) & Qt::ItemIsEnabled);
    // The status row carries the number found, also when it is 0, and unlike the header it is
    // enabled.
    QCOMPARE(model.index(1, 0).data(261).toInt(), found);
    if (found > 0) {
        QCOMPARE(model.index(2, 0).data(262).toInt(), 200);
        QCOMPARE(model.index(4, 0).data(258).value<PeerId>(), user(42));
        QVERIFY(model.index(4, 0).data(260).value<void*>());
        QVERIFY(!model.index(4, 0).data(257).isValid());
    }
    QVERIFY(!model.index(rows, 0).data(262).isValid());
    QVERIFY(!header.data(262).isValid());

    // A zero-length query empties the results; the header stays.
    model.search("");
    QCOMPARE(model.rowCount(), 1);
    // No peer, no rows.
    model.setPeer(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// Without a peer a search shows neither header nor status row, even though the store holds a
// match.
void TestMessagesSearch::peerSearchWithoutPeer()
{
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    rig_.store->setMessages(messages(1));
    model.search("hit");
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data(256).isValid());
    QVERIFY(!model.canFetchMore({}));
}

void TestMessagesSearch::peerSearchErrorShowsTheStatusRow()
{
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    model.setPeer(rig_.model()->user(42));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    LogRecorder log;
    rig_.store->failNext(tl::search::TLPSearchConversationMessages::kTypeId,
                         ctxtest::bytesOf(tl::TL_errorNotFound()));
    model.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, kWait);
    // The header was there before the spy, so the one insertion is the status row at row 1. A
    // failed search thus ends with the same two rows as one that finds nothing.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QVERIFY(model.index(1, 0).data(257).toBool());
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(log.count("ERROR - search::messages - TLPSearchMessages Error::NotFound"), 1);
}

void TestMessagesSearch::peerSearchAcrossContextReset()
{
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    const crv::base::RVPeerData* peer = rig_.model()->user(42);
    model.setPeer(peer);
    rig_.store->setMessages(messages(2));
    model.search("hit");
    // Header, status row and two messages make four rows.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 4, kWait);
    // The reset deletes the model's peers: the found messages and the
    // conversation go with it, and no row reads them afterwards.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    rig_.context->reset();
    // At least one reset signal is enough; the test does not fix how many the model emits while
    // the context is torn down.
    QVERIFY(reset.size() >= 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.peer());
    QVERIFY(!model.index(0, 0).data(ModelPeerMessagesSearch::PeerIdRole).isValid());
    // The same conversation, registered anew, can be searched again.
    rig_.addUser(42);
    // The earlier pointer refers to a deleted peer, so the new one must be looked up after the
    // user is registered again.
    const crv::base::RVPeerData* again = rig_.model()->user(42);
    QVERIFY(again);
    model.setPeer(again);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data(ModelPeerMessagesSearch::PeerIdRole).value<PeerId>(),
             (PeerId{PeerId::User, 42}));
}

QTEST_MAIN(TestMessagesSearch)
#include "tst_messagessearch.moc"
