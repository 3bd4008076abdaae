// The meetings models, their proxy and the meeting search over a real
// context on loopback: rows kept in step with the context's model, the
// search pages and their retries, the countdown, the three lists with their
// order, day and title filters, and the paging of each list at the server.

#include "meetingrig.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/updates/userupdateshandler.h"
#include "gui/lists/modelmeetings.h"
#include "net/error.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/updates/userupdates.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using crv::BaseMeetingsModel;
using crv::ModelMeetings;
using crv::ModelMeetingsProxy;
using crv::ModelMeetingsSearch;
using ctxtest::kWait;
using namespace meetingrig;

namespace {

// Seconds since 1970, in March 2030. The cases add small offsets to it to put the meetings into a
// known order.
constexpr qint64 kFuture = 1900000000;

// Gives one word for each matching line, its level, so comparing with a one-element list checks at
// once that the line came exactly once and as a warning.
QStringList warnings(const testsupport::LogRecorder& log, const QString& text)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        if (line.contains(text))
            out.append(line.contains(QLatin1String("WARN")) ? QStringLiteral("WARN")
                                                            : QStringLiteral("other"));
    }
    return out;
}

QStringList searchLines(const testsupport::LogRecorder& log)
{
    return ctxtest::logLines(log, {QStringLiteral("search::meetings")});
}

// The start-time offset of a meeting list request (its first field).
qint64 startOffset(const testserver::ClientItem& item)
{
    // A 64-bit value sent as two 32-bit words, the low one first. The start 1900000001 fits into
    // 32 bits, so word 2 holds all of it and word 3 is 0.
    return qint64(nettest::word(item.method, 2)) | qint64(nettest::word(item.method, 3)) << 32;
}

// Writes the requests as "w 0/10, w 10/10", the query with offset and limit, so one comparison
// covers their number, their order and the paging.
QString offsets(const QList<SearchRequest>& requests)
{
    QStringList out;
    for (const SearchRequest& request : requests)
        out.append(
            QStringLiteral("%1 %2/%3").arg(request.query).arg(request.offset).arg(request.limit));
    return out.join(QStringLiteral(", "));
}

}  // namespace

// QTest runs the slots in the order declared here and takes a slot ending in _data as the table of
// its namesake. The cases share one rig, so a case has to end its requests and put back what it
// changes.
class TestMeetingsLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void announcedTwiceKeepsOneRow();
    void rolesOfARow();
    void unknownMeetingWritesAWarning();
    void foundMeetingJoinsBothModels();
    void emptyPageWithMoreFetchesTheNext();
    void knownPageAddsAndFetchesNothing();
    void newQueryDropsTheOldRows();
    void searcherPagesByOffset();
    void emptyAnswerEndsThePaging();
    void knownMeetingComesBackUnchanged();
    void temporaryErrorsResendAtOnce_data();
    void temporaryErrorsResendAtOnce();
    void floodWaitResendsAfterThePause();
    void otherErrorEndsTheSearch();
    void searcherTimingDefaults();
    void countdown_data();
    void countdown();
    void kinds_data();
    void kinds();
    void dayBounds();
    void titleFilter();
    void titleFilterInEitherForm_data();
    void titleFilterInEitherForm();
    void setKindResetsAndChangesMove();
    void updatesMoveMeetings();
    void pagingPerKind_data();
    void pagingPerKind();
    void oddStartsStaySorted();
    void contextResetEmptiesTheRows();

private:
    // Watched like a view from here on; the page the tester asks for is
    // answered before the next case's server counts requests.
    void watchToEnd(ModelMeetingsSearch& search)
    {
        // The tester fetches as soon as it may, so the wait that follows covers a page this line
        // itself has caused.
        rig_.watch(&search);
        QTRY_VERIFY_WITH_TIMEOUT(!search.searcher().hasPendingRequests(), kWait);
    }

    MeetingRig rig_;
};

void TestMeetingsLists::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestMeetingsLists::cleanupTestCase()
{
    rig_.finish();
}

void TestMeetingsLists::init()
{
    rig_.begin();
    // A failed check in init makes QTest pass over the case, so no case starts without a call
    // having gone through.
    QVERIFY(rig_.calls());
}

void TestMeetingsLists::cleanup()
{
    rig_.unwatch();
    rig_.end();
}

void TestMeetingsLists::announcedTwiceKeepsOneRow()
{
    // Added before the model exists, so its row comes from the meetings the context already holds
    // and not from a signal.
    crv::base::meetings::ScheduledMeeting* first = rig_.addMeeting(1, kFuture);
    ModelMeetings model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    QCOMPARE(rowIds(model), (QList<quint64>{1}));
    // A second announcement for a meeting that already has its row. The same is then done with a
    // meeting that arrived by signal, since the two ways into the model must both refuse a
    // duplicate.
    rig_.context->notifyScheduledMeetingAdded(first);
    rig_.addMeeting(2, kFuture);
    rig_.context->notifyScheduledMeetingAdded(
        rig_.model()->scheduledMeeting(2)->toScheduledMeeting());
    // The same record again gives the stored meeting, announced once.
    rig_.addMeeting(2, kFuture + 5);
    QCOMPARE(rowIds(model), (QList<quint64>{1, 2}));
}

void TestMeetingsLists::rolesOfARow()
{
    // Person 55 is known to the context and 77, the author of the third meeting, is not. That
    // difference decides below whether the roles with a name have a value.
    rig_.person(55, QStringLiteral("Ann"));
    rig_.model()->findOrCreateChat(31)->setTitle(QStringLiteral("Team"));
    auto* own = rig_.addMeeting(1, kFuture, 31);
    rig_.model()->addScheduledMeeting(*meetingRecord(2, kFuture, 0, QStringLiteral("Other's"), 55),
                                      true);
    rig_.model()->addScheduledMeeting(
        *meetingRecord(3, kFuture, 0, QStringLiteral("Stranger's"), 77), false);
    ModelMeetings model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    const QModelIndex a = model.index(0, 0);
    QCOMPARE(a.data(256).value<PeerId>(), (PeerId{PeerId::Chat, 31}));
    // The pointer travels as void*, which forgets its type. It has to be converted to this very
    // base class before that, because with several bases the address may change, and a reader
    // casts it back to the same class.
    QCOMPARE(a.data(258).value<void*>(),
             static_cast<void*>(static_cast<crv::base::RVPeerData*>(rig_.model()->chat(31))));
    QCOMPARE(a.data(285).toBool(), true);
    QCOMPARE(a.data(287).toULongLong(), quint64(1));
    // The same rule for the meeting itself: the role holds the address of its ScheduledEvent part.
    QCOMPARE(a.data(288).value<void*>(),
             static_cast<void*>(static_cast<crv::base::ScheduledEvent*>(own)));
    QCOMPARE(a.data(289).toBool(), false);
    QCOMPARE(a.data(290).toBool(), false);
    QCOMPARE(a.data(291).toBool(), true);
    QCOMPARE(a.data(292).toString(), QStringLiteral("Weekly"));
    QCOMPARE(a.data(293).toString(), QStringLiteral("By Me Myself"));
    QCOMPARE(a.data(294).toString(), QStringLiteral("Host: me"));
    QCOMPARE(a.data(295).toBool(), true);
    // The start comes in seconds since 1970. The countdown role next to it has a value only
    // because this start is still ahead.
    QCOMPARE(a.data(296).toLongLong(), kFuture);
    QVERIFY(a.data(297).isValid());

    const QModelIndex b = model.index(1, 0);
    // A meeting without a chat gives no value at all for the two peer roles, not a peer with id 0.
    QVERIFY(!b.data(256).isValid());
    QVERIFY(!b.data(258).isValid());
    QCOMPARE(b.data(289).toBool(), true);
    QCOMPARE(b.data(291).toBool(), false);
    QCOMPARE(b.data(293).toString(), QStringLiteral("By Ann"));
    QCOMPARE(b.data(294).toString(), QStringLiteral("Host: Ann"));
    // Roles 291 and 295 tell the user's own meetings from those of others: true for the first row,
    // false for Ann's.
    QCOMPARE(b.data(295).toBool(), false);

    const QModelIndex c = model.index(2, 0);
    // Without a known author there is no text to build, so the roles stay invalid and do not
    // return a "By" or "Host:" with nothing behind it.
    QVERIFY(!c.data(293).isValid());
    QVERIFY(!c.data(294).isValid());
    // Roles outside the table.
    for (int role : {0, 255, 257, 286, 298})
        QVERIFY2(!a.data(role).isValid(), qPrintable(QString::number(role)));
    // Row 3 is one past the last of the three rows. index() gives an invalid index for it and
    // data() has to answer that with an invalid value.
    QVERIFY(!model.data(model.index(3, 0), 292).isValid());
}

void TestMeetingsLists::unknownMeetingWritesAWarning()
{
    // Nothing was searched, so this model has no rows, yet it hears of changes to every meeting of
    // the context.
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&search);
    ModelMeetings meetings(rig_.context.get(), nullptr);
    auto* meeting = rig_.addMeeting(1, kFuture);
    QSignalSpy changed(&search, &QAbstractItemModel::dataChanged);
    QSignalSpy listed(&meetings, &QAbstractItemModel::dataChanged);
    // Started right before the change, so the log holds only what the change causes.
    testsupport::LogRecorder log;
    meeting->setRequest(true);
    // The list that has the row reports it changed; the empty search only writes its warning. One
    // warning for two models shows which of them did not know the meeting.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(warnings(log, "BaseMeetingsModel::onScheduledMeetingUpdated() meeting not found"),
             QStringList{QStringLiteral("WARN")});
}

void TestMeetingsLists::foundMeetingJoinsBothModels()
{
    MeetingSearchServer server(rig_.server());
    // The server finds meeting 5, which the context has not heard of, while the context holds
    // meeting 1, which the server does not find.
    server.setFound({5}, kFuture);
    rig_.addMeeting(1, kFuture);
    ModelMeetings meetings(rig_.context.get(), nullptr);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&meetings);
    rig_.watch(&search);
    search.search(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(search), (QList<quint64>{5}), kWait);
    // The found meeting is registered in the context and so reaches the list model as well. The
    // other way round nothing happens: meeting 1 does not appear among the search results.
    QCOMPARE(rowIds(meetings), (QList<quint64>{1, 5}));
    QCOMPARE(offsets(server.requests()), QStringLiteral("w 0/10"));
    QVERIFY(!search.canFetchMore(QModelIndex()));
}

void TestMeetingsLists::emptyPageWithMoreFetchesTheNext()
{
    MeetingSearchServer server(rig_.server());
    // Twelve meetings in pages of ten, so two are left after the first answer.
    server.setFound(idsUpTo(12), kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    search.search(QStringLiteral("week"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
    QVERIFY(search.canFetchMore(QModelIndex()));
    // A page that brought nothing while more remain: the next one at once.
    search.onSearchResult({}, true);
    // The case itself asks for nothing here: the second request comes from the model, in reply to
    // the empty page handed to it directly. That page brought no entries, so the request starts at
    // offset 10.
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 12, kWait);
    QCOMPARE(offsets(server.requests()), QStringLiteral("week 0/10, week 10/10"));
    // Checked from here on: the tester fetches like a view.
    watchToEnd(search);
}

void TestMeetingsLists::knownPageAddsAndFetchesNothing()
{
    // The found list holds 21 entries, and offset 10 is where the ten known ones begin again.
    // Meeting 11 would only come with a third page.
    MeetingSearchServer server(rig_.server());
    // The server repeats its first page as the second.
    server.setFound({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    search.search(QStringLiteral("week"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
    // Set up after the first page is in, so it counts the insertions of the second page alone.
    QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
    search.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, kWait);
    // The arrival of the request is not yet its answer. Only once nothing is pending can the
    // missing rows be taken as a result.
    QTRY_VERIFY_WITH_TIMEOUT(!search.searcher().hasPendingRequests(), kWait);
    QCOMPARE(search.rowCount(), 10);
    QCOMPARE(inserted.size(), 0);
    // Nothing asked for the page after it.
    QCOMPARE(search.searcher().offset(), 20);
    // The offset counts the entries received, 10 + 10, though none of the second ten gave a row.
    // Unlike an empty page, a page of known meetings does not make the model ask for the next by
    // itself.
    QCOMPARE(server.requests().size(), 2);
    // Checked from here on: the tester fetches like a view.
    watchToEnd(search);
}

void TestMeetingsLists::newQueryDropsTheOldRows()
{
    MeetingSearchServer server(rig_.server());
    server.setFound({1, 2}, kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&search);
    search.search(QStringLiteral("a"));
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(search), (QList<quint64>{1, 2}), kWait);
    // Exchanged between the two queries, so a row of meeting 1 or 2 after the second search could
    // only be one left from the first.
    server.setFound({3}, kFuture);
    search.search(QStringLiteral("b"));
    // Emptied as the new query starts, before its answer.
    QCOMPARE(search.rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(search), (QList<quint64>{3}), kWait);
    // The same text in other case starts nothing.
    search.search(QStringLiteral("B"));
    // Checked without waiting: a new query empties the rows at once, as seen above, so a row still
    // there means that none was started.
    QCOMPARE(search.rowCount(), 1);
    // The page's clear drops the query too.
    search.clear();
    QCOMPARE(search.rowCount(), 0);
    QVERIFY(search.searcher().query().isEmpty());
    // Two requests in the whole case: neither the text in other case nor the clear has reached the
    // server.
    QCOMPARE(offsets(server.requests()), QStringLiteral("a 0/10, b 0/10"));
}

void TestMeetingsLists::searcherPagesByOffset()
{
    MeetingSearchServer server(rig_.server());
    // Pages of 10, 10 and 5. The third one uses up the list, and only then does canFetchMore turn
    // false.
    server.setFound(idsUpTo(25), kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    search.search(QStringLiteral("m"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
    QCOMPARE(search.searcher().offset(), 10);
    QVERIFY(search.canFetchMore(QModelIndex()));
    // Each fetch is made after the rows of the page before have arrived, so it starts from an
    // offset that has already moved on.
    search.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 20, kWait);
    search.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 25, kWait);
    QVERIFY(!search.canFetchMore(QModelIndex()));
    QCOMPARE(offsets(server.requests()), QStringLiteral("m 0/10, m 10/10, m 20/10"));
    // Found meetings are registered in the context's model.
    QVERIFY(rig_.model()->scheduledMeeting(25));
    // Checked from here on: the tester fetches like a view.
    watchToEnd(search);
}

void TestMeetingsLists::emptyAnswerEndsThePaging()
{
    MeetingSearchServer server(rig_.server());
    // The server answers with no meeting at all. The paging must end on that, or a view would go
    // on asking at offset 0 without end.
    server.setFound({}, kFuture, 5);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    search.search(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!search.canFetchMore(QModelIndex()), kWait);
    QCOMPARE(search.rowCount(), 0);
    QCOMPARE(search.searcher().offset(), 0);
    // The tester fetches whatever canFetchMore allows, so the unchanged number of requests shows
    // that the end holds for a view too.
    rig_.watch(&search);
    QCOMPARE(server.requests().size(), 1);
}

void TestMeetingsLists::knownMeetingComesBackUnchanged()
{
    // Differs from the server's record of the same id in both title and start, so the checks below
    // can tell which of the two is shown.
    auto* known = rig_.addMeeting(1, kFuture - 100, 0, false, QStringLiteral("Old title"));
    MeetingSearchServer server(rig_.server());
    server.setFound({1}, kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&search);
    search.search(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 1, kWait);
    // The row points to the object the context already had and not to a second one made from the
    // answer.
    QCOMPARE(search.index(0, 0).data(288).value<void*>(),
             static_cast<void*>(static_cast<crv::base::ScheduledEvent*>(known)));
    // The stored title and start stay as they were: a search result does not overwrite a meeting
    // that is known.
    QCOMPARE(search.index(0, 0).data(292).toString(), QStringLiteral("Old title"));
    QCOMPARE(search.index(0, 0).data(296).toLongLong(), kFuture - 100);
}

void TestMeetingsLists::temporaryErrorsResendAtOnce_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("time-out") << int(crv::Error::RequestTimeout);
    QTest::newRow("session clean-up") << int(crv::Error::SessionCleanup);
}

void TestMeetingsLists::temporaryErrorsResendAtOnce()
{
    QFETCH(int, code);
    MeetingSearchServer server(rig_.server());
    server.setFound(idsUpTo(12), kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    testsupport::LogRecorder log;
    // The two errors are brought about differently. For the time-out the server really stays
    // silent; the session clean-up is handed to the searcher directly, after its first page.
    if (code == crv::Error::RequestTimeout) {
        // The first send is never answered; one send of 300 ms.
        rig_.shrinkTimeouts(300);
        server.silenceNext();
        search.search(QStringLiteral("w"));
        QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
        // Both requests carry offset 0: the page that was lost is asked again, not passed over.
        QCOMPARE(offsets(server.requests()), QStringLiteral("w 0/10, w 0/10"));
    } else {
        search.search(QStringLiteral("w"));
        QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
        // The next page went down with its session: asked again at once.
        search.searcher().onError(crv::Error(code));
        // The offset stood at 10 after the first page, so the resend brings the remaining two
        // meetings although nothing called fetchMore.
        QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 12, kWait);
        QCOMPARE(offsets(server.requests()), QStringLiteral("w 0/10, w 10/10"));
    }
    // One line for each failure, ending in the name of the error. A second line would mean that
    // the resend had failed as well.
    QCOMPARE(searchLines(log),
             QStringList{QStringLiteral("ERROR search::meetings TLPSearchScheduledMeetings ") +
                         crv::Error::codeName(code)});
    // Checked from here on: the tester fetches like a view, and its page is
    // answered before the next row's server counts requests.
    rig_.watch(&search);
    // After the time-out only ten rows are there and the tester's fetch brings the last two; in
    // the other case all twelve have already arrived.
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 12, kWait);
    QVERIFY(!search.canFetchMore(QModelIndex()));
}

void TestMeetingsLists::floodWaitResendsAfterThePause()
{
    // Replaces the long default pause, which would outlast the waits of the case. It is set before
    // the search, so that the first failure already uses it.
    crv::search::searcherTimings().floodWaitRetryMs = 600;
    MeetingSearchServer server(rig_.server());
    server.setFound({1, 2}, kFuture);
    server.failNext(tl::TL_errorBadRequestFloodWait20());
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&search);
    testsupport::LogRecorder log;
    search.search(QStringLiteral("w"));
    // The log line shows that the error has arrived, so from here on the searcher is in its pause.
    QTRY_COMPARE_WITH_TIMEOUT(searchLines(log).size(), 1, kWait);
    // The view's fetch does not cut the pause short.
    QVERIFY(search.canFetchMore(QModelIndex()));
    search.fetchMore(QModelIndex());
    // More may be fetched, yet the fetch has sent nothing: while the pause runs, the timer alone
    // decides when the request goes out again.
    QVERIFY(!search.searcher().hasPendingRequests());
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 2, kWait);
    const QList<SearchRequest> requests = server.requests();
    // This comparison also guards the next one: with fewer than two requests the case ends here,
    // before requests[1] is read.
    QCOMPARE(offsets(requests), QStringLiteral("w 0/10, w 0/10"));
    // Measured between the arrivals at the server. The limit is 50 ms below the pause of 600 ms,
    // to leave the timer some play.
    QVERIFY2(requests[1].msecs - requests[0].msecs >= 550,
             qPrintable(QString::number(requests[1].msecs - requests[0].msecs)));
}

void TestMeetingsLists::otherErrorEndsTheSearch()
{
    MeetingSearchServer server(rig_.server());
    server.setFound(idsUpTo(12), kFuture);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    search.search(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 10, kWait);
    // Set after the first page has arrived, so that it is the second request that fails, with two
    // meetings still to come.
    server.failNext(tl::TL_errorBadRequestChatNonEmpty());
    testsupport::LogRecorder log;
    search.fetchMore(QModelIndex());
    // An error that is not a temporary one ends the paging, even though the server has more
    // meetings for this query.
    QTRY_VERIFY_WITH_TIMEOUT(!search.canFetchMore(QModelIndex()), kWait);
    // The rows already shown stay; nothing more is asked.
    QCOMPARE(search.rowCount(), 10);
    QCOMPARE(
        searchLines(log),
        QStringList{
            "ERROR search::meetings TLPSearchScheduledMeetings Error::BadRequestChatNonEmpty"});
    search.fetchMore(QModelIndex());
    // One request for the first page and one that failed. Calling fetchMore past a canFetchMore of
    // false must not add a third.
    QCOMPARE(server.requests().size(), 2);
    // Checked from here on: the tester fetches like a view.
    watchToEnd(search);
}

void TestMeetingsLists::searcherTimingDefaults()
{
    // Read from a freshly made object and not from searcherTimings(), whose value the flood wait
    // case changes.
    QCOMPARE(crv::search::SearcherTimings().floodWaitRetryMs, 20000);
    // A searcher on its own, without a model around it; the callbacks do nothing because only its
    // state is looked at.
    crv::search::MeetingsSearcher searcher(
        rig_.context.get(), [](const QList<const crv::base::meetings::ScheduledMeeting*>&, bool) {},
        [] {});
    QCOMPARE(searcher.pageSize(), 10);
    // One character already searches.
    searcher.search(QStringLiteral("x"));
    // Both states are read right after the call, with no event loop in between: a search begins
    // and ends within search() itself, and the empty text drops the query together with the
    // waiting.
    QVERIFY(searcher.isWaiting());
    QCOMPARE(searcher.query(), QStringLiteral("x"));
    searcher.search(QString());
    QVERIFY(searcher.query().isEmpty());
    QVERIFY(!searcher.isWaiting());
}

void TestMeetingsLists::countdown_data()
{
    QTest::addColumn<int>("ahead");
    // A QVariant and not a string, because no countdown means an invalid value and not an empty
    // text.
    QTest::addColumn<QVariant>("text");
    // How far the server's clock is ahead of this machine's.
    QTest::addColumn<int>("serverAhead");
    // Seconds are cut down to whole minutes: 119 / 60 gives 1 and 120 / 60 gives 2. From 60 down
    // to 1 the wording changes to "a minute", and at 0 there is no text any more, so the rows
    // stand on both sides of each border.
    QTest::newRow("119 s") << 119 << QVariant(QStringLiteral("Starts in 1 mins")) << 0;
    QTest::newRow("61 s") << 61 << QVariant(QStringLiteral("Starts in 1 mins")) << 0;
    QTest::newRow("60 s") << 60 << QVariant(QStringLiteral("Starts in a minute")) << 0;
    QTest::newRow("1 s") << 1 << QVariant(QStringLiteral("Starts in a minute")) << 0;
    QTest::newRow("120 s") << 120 << QVariant(QStringLiteral("Starts in 2 mins")) << 0;
    QTest::newRow("at the start") << 0 << QVariant() << 0;
    QTest::newRow("started") << -30 << QVariant() << 0;
    // Counted from the server's present, whatever this machine's clock says.
    QTest::newRow("machine 3 h fast")
        << 1800 << QVariant(QStringLiteral("Starts in 30 mins")) << -3 * 3600;
    // By the server's clock this meeting began 30 seconds ago; by the machine's it starts only in
    // 570 seconds. A countdown taken from the machine would show nine minutes.
    QTest::newRow("machine 10 min slow, started") << -30 << QVariant() << 600;
    // The start lies two days and 90 seconds ahead for the machine but 90 seconds ahead for the
    // server, which makes one whole minute.
    QTest::newRow("machine 2 days slow")
        << 90 << QVariant(QStringLiteral("Starts in 1 mins")) << 2 * 86400;
}

void TestMeetingsLists::countdown()
{
    QFETCH(int, ahead);
    QFETCH(QVariant, text);
    QFETCH(int, serverAhead);
    ModelMeetings model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    // A second boundary between the start and the read gives another try.
    for (qint64 id = 1; id <= 5; ++id) {
        // The second is noted before anything is computed and compared again after the value has
        // been read.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        crv::appClock()->setServerTime(qint32(now + serverAhead));
        // Each try takes a new id. The same id again would return the stored meeting with the
        // start of the earlier try.
        rig_.addMeeting(id, now + serverAhead + ahead);
        // A new meeting goes to the end of the model, so the last row belongs to this try even
        // when earlier ones have left theirs.
        const QVariant value = model.index(model.rowCount() - 1, 0).data(297);
        // Put back before the comparison, because QCOMPARE leaves the function when it fails and
        // the shifted clock would then stay.
        crv::appClock()->setServerTime(qint32(QDateTime::currentSecsSinceEpoch()));
        // If the second has turned, the distance may be one less than meant: 120 would be read as
        // 119 and give another text. Such a try is thrown away.
        if (QDateTime::currentSecsSinceEpoch() != now)
            continue;
        QCOMPARE(value, text);
        return;
    }
    QFAIL("no read within one second");
}

void TestMeetingsLists::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<quint64>>("ids");
    // Invitations and upcoming meetings are sorted with the earliest start first: 4 starts at +20
    // and 2 at +40. The previous ones run the other way, 3 at +30 before 7 at +1.
    QTest::newRow("invitations") << 0 << QList<quint64>{4, 2};
    QTest::newRow("upcoming") << 1 << QList<quint64>{6, 1};
    QTest::newRow("previous") << 2 << QList<quint64>{3, 7};
}

void TestMeetingsLists::kinds()
{
    QFETCH(int, kind);
    QFETCH(QList<quint64>, ids);
    // The starts fall while the ids rise, so rows left in the order of arrival cannot pass for
    // sorted ones.
    rig_.addMeeting(1, kFuture + 50);
    rig_.addMeeting(2, kFuture + 40, 0, true);
    // The chat is what makes a meeting a previous one, not the clock: its start still lies ahead.
    rig_.addMeeting(3, kFuture + 30, 33);
    // An open request with a chat is an invitation.
    rig_.addMeeting(4, kFuture + 20, 34, true);
    // Closed meetings belong to none of the three lists; 5 would otherwise be an invitation and 8
    // a previous meeting.
    rig_.addMeeting(5, kFuture + 10, 0, true)->setClosed(true);
    rig_.addMeeting(6, kFuture + 5);
    rig_.addMeeting(7, kFuture + 1, 35);
    rig_.addMeeting(8, kFuture, 36)->setClosed(true);
    ModelMeetingsProxy proxy(rig_.context.get(), kind, nullptr);
    rig_.watch(&proxy);
    QCOMPARE(rowIds(proxy), ids);
}

void TestMeetingsLists::dayBounds()
{
    const QDate day(2030, 3, 12);
    // The four starts stand close to the borders of the day: half an hour into it, the minute
    // before it, its last second and the first second of the next.
    rig_.addMeeting(1, localSeconds(day, 0, 30));
    rig_.addMeeting(2, localSeconds(day.addDays(-1), 23, 59));
    rig_.addMeeting(3, localSeconds(day, 23, 59, 59));
    rig_.addMeeting(4, localSeconds(day.addDays(1), 0, 0));
    ModelMeetingsProxy proxy(rig_.context.get(), 1, nullptr);
    rig_.watch(&proxy);
    QCOMPARE(rowIds(proxy), (QList<quint64>{2, 1, 3, 4}));
    proxy.setDate(day);
    // The day runs from its first midnight up to, but not including, the next: 23:59:59 is in and
    // 00:00 of the day after is out.
    QCOMPARE(rowIds(proxy), (QList<quint64>{1, 3}));
    // The zone of the run is not UTC: the UTC day would differ.
    QVERIFY(QDateTime::fromSecsSinceEpoch(localSeconds(day, 0, 30)).toUTC().date() != day);
    // A null date takes the filter away again, and all four meetings return.
    proxy.setDate(QDate());
    QCOMPARE(proxy.rowCount(), 4);
}

void TestMeetingsLists::titleFilter()
{
    rig_.addMeeting(1, kFuture, 0, false, QStringLiteral("Weekly Sync"));
    rig_.addMeeting(2, kFuture + 1, 0, false, QStringLiteral("Review"));
    rig_.addMeeting(3, kFuture + 2, 0, false, QStringLiteral("sync-up"));
    ModelMeetingsProxy proxy(rig_.context.get(), 1, nullptr);
    rig_.watch(&proxy);
    // Matched anywhere in the title and without regard to case: at the end of "Weekly Sync" and at
    // the beginning of "sync-up".
    proxy.setFilterText(QStringLiteral("SYNC"));
    QCOMPARE(rowIds(proxy), (QList<quint64>{1, 3}));
    proxy.setFilterText(QString());
    QCOMPARE(rowIds(proxy), (QList<quint64>{1, 2, 3}));
}

void TestMeetingsLists::titleFilterInEitherForm_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // The letter e followed by a combining accent, two characters that show as one letter.
    const QString decomposed = QString::fromUtf8("Cafe\u0301 talk");
    // The typed text is the single capital letter with its accent, a space and a T, so the match
    // has to bridge the form, the case and the gap between the words.
    QTest::newRow("two characters, typed as one")
        << decomposed << QString::fromUtf8("\u00c9 T") << true;
    QTest::newRow("one character, typed as two")
        << QString::fromUtf8("Caf\u00e9 talk") << QString::fromUtf8("cafe\u0301") << true;
    // Typed without the accent the text must not match: ignoring marks altogether would make the
    // first two rows pass and this one fail.
    QTest::newRow("the mark still counts") << decomposed << QStringLiteral("cafe t") << false;
}

// A letter with its mark is found whether the title or the typed text holds
// it as one character or as two.
void TestMeetingsLists::titleFilterInEitherForm()
{
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    rig_.addMeeting(1, kFuture, 0, false, title);
    // A second meeting that fits none of the typed texts, so a filter that lets everything through
    // is noticed.
    rig_.addMeeting(2, kFuture + 1, 0, false, QStringLiteral("Review"));
    ModelMeetingsProxy proxy(rig_.context.get(), 1, nullptr);
    rig_.watch(&proxy);
    proxy.setFilterText(typed);
    QCOMPARE(rowIds(proxy), found ? QList<quint64>{1} : QList<quint64>());
}

void TestMeetingsLists::setKindResetsAndChangesMove()
{
    auto* invitation = rig_.addMeeting(1, kFuture, 0, true);
    auto* upcoming = rig_.addMeeting(2, kFuture + 1);
    ModelMeetingsProxy requests(rig_.context.get(), 0, nullptr);
    ModelMeetingsProxy next(rig_.context.get(), 1, nullptr);
    ModelMeetingsProxy previous(rig_.context.get(), 2, nullptr);
    rig_.watch(&requests);
    rig_.watch(&next);
    rig_.watch(&previous);
    QSignalSpy reset(&next, &QAbstractItemModel::modelReset);
    next.setKind(1);
    // Setting the kind the proxy already has still resets it, so whoever calls setKind has to
    // expect the selection and the scroll position of a view to be lost.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(rowIds(next), (QList<quint64>{2}));

    // Accepted: from the invitations to the upcoming list.
    invitation->setRequest(false);
    // Read straight after the setter, without an event loop: the change runs from the meeting
    // through the source model to each proxy within the call.
    QCOMPARE(rowIds(requests), QList<quint64>());
    // The accepted meeting is put in its place by start, before meeting 2, and not added at the
    // end.
    QCOMPARE(rowIds(next), (QList<quint64>{1, 2}));
    // Its chat opened: from the upcoming to the previous list.
    upcoming->setChatId(40);
    QCOMPARE(rowIds(next), (QList<quint64>{1}));
    QCOMPARE(rowIds(previous), (QList<quint64>{2}));
    // Cancelled: in no list.
    invitation->setClosed(true);
    // The closed meeting was the last one in the upcoming list and had left the invitations
    // before, so both are empty now.
    QCOMPARE(next.rowCount() + requests.rowCount(), 0);

    next.setKind(2);
    QCOMPARE(reset.size(), 2);
    // After the second reset this proxy shows what the previous list showed above: only meeting 2
    // has a chat.
    QCOMPARE(rowIds(next), (QList<quint64>{2}));
}

// The user update stream's own handlers change the meetings; the lists
// follow.
void TestMeetingsLists::updatesMoveMeetings()
{
    namespace up = tl::updates;
    rig_.addMeeting(1, kFuture, 0, true);
    ModelMeetingsProxy requests(rig_.context.get(), 0, nullptr);
    ModelMeetingsProxy next(rig_.context.get(), 1, nullptr);
    ModelMeetingsProxy previous(rig_.context.get(), 2, nullptr);
    crv::base::UserUpdatesHandler* stream = rig_.context->userUpdatesHandler();
    // A generic lambda, because each update is a type of its own. It fills in the organization
    // before the update is applied, which the creating calls below leave out.
    auto apply = [stream](const auto& update) {
        update->organizationId_ = TLint(ctxtest::kOrganization);
        stream->applyUpdate(update);
    };
    // An own new meeting is upcoming at once.
    apply(QSharedPointer<up::TL_userUpdateRequestScheduledMeeting>::create(
        TLint(0), meetingRecord(2, kFuture + 1), TLint(1)));
    // The invitation stays where it was; only the upcoming list has gained a row.
    QCOMPARE(rowIds(requests), (QList<quint64>{1}));
    QCOMPARE(rowIds(next), (QList<quint64>{2}));
    // The invitation accepted.
    apply(QSharedPointer<up::TL_userUpdateAcceptScheduledMeetingRequest>::create(
        TLint(0), meetingRecord(1, kFuture), TLint(ctxtest::kSelfId), TLint(2)));
    QCOMPARE(rowIds(requests), QList<quint64>());
    // Accepted, meeting 1 sorts before meeting 2 by its start, although it came into this list
    // later.
    QCOMPARE(rowIds(next), (QList<quint64>{1, 2}));
    // Meeting 1 started with its chat; meeting 2 cancelled.
    rig_.model()->findOrCreateChat(60);
    // The chat the update names was created just before, so its id belongs to a chat the model
    // knows when the meeting takes it over.
    apply(QSharedPointer<up::TL_userUpdateScheduledMeetingStarted>::create(TLint(0), TLlong(1),
                                                                           TLint(60), TLint(3)));
    apply(QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
        TLint(0), TLlong(2), TLint(ctxtest::kSelfId), TLstring("Weekly"), TLint(4)));
    QCOMPARE(rowIds(next), QList<quint64>());
    QCOMPARE(rowIds(previous), (QList<quint64>{1}));
    // Below the filter both meetings are still rows of the source: a cancelled meeting is hidden
    // by the proxy and not removed from the model.
    QCOMPARE(rowIds(*next.source()), (QList<quint64>{1, 2}));
}

void TestMeetingsLists::pagingPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("method");
    // Every list pages at the server with its own method, so a proxy that asked with another
    // kind's method would get none of the prepared answers and the wait would run out.
    QTest::newRow("invitations") << 0 << mt::TLPGetScheduledMeetingsRequests::kTypeId;
    QTest::newRow("upcoming") << 1 << mt::TLPGetUpcomingScheduledMeetings::kTypeId;
    QTest::newRow("previous") << 2 << mt::TLPGetPreviousScheduledMeetings::kTypeId;
}

void TestMeetingsLists::pagingPerKind()
{
    QFETCH(int, kind);
    QFETCH(quint32, method);
    // Kind 2 lists meetings with a chat, kind 0 requests.
    Vector<mt::TLScheduledMeeting> page;
    page.append(meetingRecord(11, kFuture + 1, kind == 2 ? 50 : 0));
    page.append(meetingRecord(12, kFuture + 2, kind == 2 ? 51 : 0));
    // The slice form of the answer says that more is to come; the plain form used for the second
    // page ends the list.
    rig_.answer(method, mt::TL_getScheduledMeetingsResponseSlice(page, noEntities()));
    ModelMeetingsProxy proxy(rig_.context.get(), kind, nullptr);
    // True on an empty list that has never asked: otherwise a view would not make the first
    // request.
    QVERIFY(proxy.canFetchMore(QModelIndex()));
    proxy.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 2, kWait);
    // The answer lists 11 before 12 for every kind, but the previous meetings are shown with the
    // latest start first, so there the two change places.
    QCOMPARE(rowIds(proxy), kind == 2 ? (QList<quint64>{12, 11}) : (QList<quint64>{11, 12}));
    QVERIFY(proxy.canFetchMore(QModelIndex()));

    // The last page: the list is complete.
    Vector<mt::TLScheduledMeeting> last;
    last.append(meetingRecord(13, kFuture + 3, kind == 2 ? 52 : 0));
    rig_.answer(method, mt::TL_getScheduledMeetingsResponse(last, noEntities()));
    proxy.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 3, kWait);
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
    // The second page was asked from the first page's last start (the
    // earliest for the previous meetings), in pages of the controller's size.
    const qint64 next = kind == 2 ? kFuture + 1 : kFuture + 2;
    // For kind 1 the first page ended at kFuture + 2, so that is the offset looked for; for kind 2
    // it is kFuture + 1, the earlier of the two.
    int fromNext = 0;
    for (const testserver::ClientItem& item : rig_.arrivals(method))
        fromNext += startOffset(item) == next ? 1 : 0;
    // Exactly one request carries this offset. None would mean that the second page was asked from
    // the wrong place, two that it was asked twice.
    QCOMPARE(fromNext, 1);
    // Checked from here on: the tester fetches like a view.
    rig_.watch(&proxy);
}

// A page with starts at both ends of the range, before 1970 and past 2038,
// and one meeting twice: one row each, in start order, a countdown only for
// the starts to come.
void TestMeetingsLists::oddStartsStaySorted()
{
    constexpr qint64 kSmallest = std::numeric_limits<qint64>::min();
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    const quint32 method = mt::TLPGetUpcomingScheduledMeetings::kTypeId;
    Vector<mt::TLScheduledMeeting> page;
    // The records come in no order, so the sorting is left to the proxy.
    page.append(meetingRecord(21, kLargest));
    page.append(meetingRecord(22, 0));
    page.append(meetingRecord(23, kSmallest));
    page.append(meetingRecord(24, 4102444800));
    page.append(meetingRecord(25, -86400));
    // Meeting 22 a second time, now with another start. The first record stands, which is why 22
    // is expected among the early starts and not next to 26.
    page.append(meetingRecord(22, kFuture));
    page.append(meetingRecord(26, kFuture));
    rig_.answer(method, mt::TL_getScheduledMeetingsResponse(page, noEntities()));
    ModelMeetingsProxy proxy(rig_.context.get(), 1, nullptr);
    proxy.fetchMore(QModelIndex());
    // Seven records but six rows, since one id came twice.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 6, kWait);
    rig_.watch(&proxy);
    // By start: the smallest value, a day before 1970, 0, kFuture, the year 2100 and the largest
    // value.
    QCOMPARE(rowIds(proxy), (QList<quint64>{23, 25, 22, 26, 24, 21}));
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const QModelIndex index = proxy.index(row, 0);
        const qint64 start = index.data(296).toLongLong();
        const QVariant countdown = index.data(297);
        // The reference is the application clock's server time, as in the countdown case. Rows 23,
        // 25 and 22 have passed and have no text; 26, 24 and 21 are still to come.
        QCOMPARE(countdown.isValid(), start > crv::appClock()->serverTime());
        if (countdown.isValid())
            QVERIFY(countdown.toString().startsWith(QLatin1String("Starts in ")));
    }
}

void TestMeetingsLists::contextResetEmptiesTheRows()
{
    MeetingSearchServer server(rig_.server());
    server.setFound({7}, kFuture);
    rig_.addMeeting(1, kFuture);
    ModelMeetingsProxy proxy(rig_.context.get(), 1, nullptr);
    ModelMeetingsSearch search(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(&search);
    search.search(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(search.rowCount(), 1, kWait);
    // Meeting 1 was there from the start, and 7 joined when the search found it.
    QCOMPARE(proxy.rowCount(), 2);
    rig_.context->reset();
    QCOMPARE(proxy.rowCount(), 0);
    // The source is empty as well, so the rows are really gone and not just filtered out by the
    // proxy.
    QCOMPARE(proxy.source()->rowCount(), 0);
    QCOMPARE(search.rowCount(), 0);
    // The query goes with the rows, so nothing is left from which the search could page on.
    QVERIFY(search.searcher().query().isEmpty());
    // Rows come back as the model learns of meetings again.
    rig_.model()->init();
    rig_.addMeeting(2, kFuture);
    // The same proxy goes on following the context after the reset, without being made anew, and
    // neither meeting 1 nor 7 comes back with the new one.
    QCOMPARE(rowIds(proxy), (QList<quint64>{2}));
}

MEETINGRIG_TEST_MAIN(TestMeetingsLists)

#include "tst_meetingslists.moc"
