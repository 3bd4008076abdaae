// The server searchers on loopback with their real 300 ms timer: debounce,
// case, guards, offsets, errors, the "@" rule, message filters and the
// business requests.

#include "contextimplrig.h"

#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/searchers.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/businessinfo.h"
#include "base/model/organization.h"
#include "base/model/tltext.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>

using namespace crv::search;
using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The boxed vector of shared pointers that the pages and requests use for their lists.
template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

// Users 60, 61, ... and `empty` records that are left out.
tl::search::TL_searchUsersResponse usersPage(int count, int empty, bool more, int first = 60)
{
    // Found users count up from `first` and the empty records from 90, so the two ranges stay
    // apart for the small pages used here. usersPage(3, 2, true) holds 60, 61, 62 and then 90 and
    // 91: five records, of which three reach the owner.
    Vector<tl::TLUser> users;
    for (int i = 0; i < count; ++i)
        users.append(ctxtest::userRecord(first + i, QStringLiteral("Found%1").arg(i), "", false));
    for (int i = 0; i < empty; ++i)
        users.append(
            QSharedPointer<tl::TL_userEmpty>::create(TLint(90 + i), TLint(ctxtest::kOrganization)));
    return tl::search::TL_searchUsersResponse(users, TLBool(more));
}

// Only the id differs between the bots made here; the other fields are fixed fillers that no test
// looks at.
QSharedPointer<tl::TLUser> bot(qint32 id)
{
    return QSharedPointer<tl::TL_userBot>::create(
        TLint(id), TLint(ctxtest::kOrganization), TLlong(7), TLstring("bot"), TLstring("Bot"),
        TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::bot::TL_botInfo>::create(TLstring(""), TLstring(""),
                                                    Vector<tl::bot::TLCommand>()),
        QSharedPointer<tl::bot::TL_botStateStarted>::create(), TLBool(false));
}

// A bots page has no "more" flag. It gives the total number of hits over all pages, and the
// searcher has to work out from its offset whether anything is left.
tl::bot::TL_searchBotsResponse botsPage(int count, int total, int first)
{
    Vector<tl::TLUser> bots;
    for (int i = 0; i < count; ++i)
        bots.append(bot(first + i));
    return tl::bot::TL_searchBotsResponse(bots, TLint(total));
}

// A page of found messages has to carry this part even when nobody is mentioned.
QSharedPointer<tl::TL_mentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// What the owner of a searcher sees, in order.
struct Owner {
    // The callbacks below write into these lists through a captured `this`. An Owner must
    // therefore outlive its searcher and must not be copied or moved once a callback is taken; the
    // tests declare it before the searcher for that reason.
    QStringList events;
    QList<int> pageSizes;
    AbstractSearcher::Callback reset()
    {
        return [this] { events.append("reset"); };
    }
    AbstractSearcher::Callback started()
    {
        return [this] { events.append("started"); };
    }
    AbstractSearcher::Callback finished()
    {
        return [this] { events.append("finished"); };
    }
    template <typename T>
    std::function<void(QList<T>, bool)> results()
    {
        // The flag is printed as a number, so a last page of two items reads "results 2 0" and a
        // page with more to come "results 2 1". The sizes are kept apart as well, for tests that
        // only care about the pages.
        return [this](QList<T> list, bool more) {
            pageSizes.append(int(list.size()));
            events.append(QStringLiteral("results %1 %2").arg(list.size()).arg(more));
        };
    }
};

// Each as-call gives null unless the filter is of that kind. A kind not listed here adds no name,
// so the list comes out shorter than the filters sent.
QStringList searchFilterNames(const Vector<tl::search::TLSearchMessagesFilter>& filters)
{
    QStringList out;
    for (const auto& filter : filters) {
        if (filter->asSearchMessagesFilterDialogs())
            out.append("dialogs");
        else if (filter->asSearchMessagesFilterRegularChats())
            out.append("regular");
        else if (filter->asSearchMessagesFilterAnonymousChats())
            out.append("anonymous");
        else if (filter->asSearchMessagesFilterChannels())
            out.append("channels");
    }
    return out;
}

}  // namespace

// The searchers run on their real timer, so the tests wait in real time. A wait of 400 ms or more
// after a search is long enough for its 300 ms delay to run out, which is how they prove that no
// request was sent.
class TestSearchers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typingSendsOnlyTheLastText();
    void sameLettersInAnotherCase();
    void shortTextResets();
    void newSearchCancelsTheOneInFlight();
    void fetchGuards();
    void leftOutItemsCountInTheOffset();
    void botsEndByTotalHits();
    void temporaryErrorResendsTheSamePage();
    void lastingErrorOnlyFinishes();
    void oneAtSignIsStripped_data();
    void oneAtSignIsStripped();
    void messageScopes_data();
    void messageScopes();
    void foundMessagesPage();
    void conversationSearchNeedsAPeer();
    void businessRequests_data();
    void businessRequests();
    void cardsWithoutUserAreLeftOut();
    void organisationsWithoutAccountAreLeftOut();
    void organisationsOfTheAccountAreLeftOut();

private:
    // Reads the newest request and needs at least one to have arrived, since last() must not be
    // called on an empty list. The tests wait on usersRequests() or on a page first.
    QSharedPointer<tl::search::TLPSearchUsers> lastUsersRequest()
    {
        return requestOf<tl::search::TLPSearchUsers>(
            rig_.arrivals(tl::search::TLPSearchUsers::kTypeId).last());
    }
    int usersRequests() { return int(rig_.arrivals(tl::search::TLPSearchUsers::kTypeId).size()); }

    ContextRig rig_;
};

void TestSearchers::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestSearchers::cleanupTestCase()
{
    rig_.finish();
}

void TestSearchers::init()
{
    rig_.begin();
}

void TestSearchers::cleanup()
{
    rig_.end();
}

// Three searches about 100 ms apart each start the 300 ms delay again. The first two texts never
// get their full delay, so only "abc" goes out, about 500 ms after the first call.
void TestSearchers::typingSendsOnlyTheLastText()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    searcher.setStartedCallback(owner.started());
    searcher.setFinishedCallback(owner.finished());
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(0, 0, false));
    searcher.search("a");
    QTest::qWait(100);
    searcher.search("ab");
    QTest::qWait(100);
    QElapsedTimer clock;
    // Started right before the last search, so the elapsed time is the delay of that search alone.
    // The bound of 290 leaves a little room for a timer that fires slightly early.
    clock.start();
    searcher.search("abc");
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 1, kWait);
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    auto request = lastUsersRequest();
    QCOMPARE(crv::base::fromTLstring(request->query), QStringLiteral("abc"));
    // Users are asked for in pages of five, and a new text starts at the first one.
    QCOMPARE(request->limit.value, 5);
    QCOMPARE(request->offset.value, 0);
    QTRY_VERIFY_WITH_TIMEOUT(owner.events.size() == 8, kWait);
    // Each search reports reset and started at once, even if its text is never sent. On the last
    // page finished comes before the results, so an owner can already ask isFinished() when it
    // gets them.
    QCOMPARE(owner.events, (QStringList{"reset", "started", "reset", "started", "reset", "started",
                                        "finished", "results 0 0"}));
    QVERIFY(searcher.isFinished());
}

// A text that differs only in case counts as the one already being searched: it neither replaces
// the query nor causes another request.
void TestSearchers::sameLettersInAnotherCase()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(1, 0, true));
    searcher.search("Bob");
    searcher.search("bOB");
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 1, kWait);
    QCOMPARE(searcher.query(), QStringLiteral("Bob"));
    // Longer than the delay, so a second request for "bOB" would have shown up by now.
    QTest::qWait(400);
    QCOMPARE(usersRequests(), 1);

    // After this the comparison with the old text no longer holds the search back. The same
    // letters are taken over in their new case, the offset starts at 0 again and a second request
    // follows.
    searcher.invalidate();
    searcher.search("bOB");
    QCOMPARE(searcher.query(), QStringLiteral("bOB"));
    QCOMPARE(searcher.offset(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 2, kWait);
    QCOMPARE(crv::base::fromTLstring(lastUsersRequest()->query), QStringLiteral("bOB"));
}

// An empty text clears the owner's list and goes no further. It is not a finished search without
// hits: isFinished() stays false, and the query is null, not merely empty.
void TestSearchers::shortTextResets()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    searcher.search("");
    QCOMPARE(owner.events, QStringList{"reset"});
    QVERIFY(!searcher.isFinished());
    QVERIFY(!searcher.hasMore());
    QVERIFY(searcher.query().isNull());
    QTest::qWait(400);
    QCOMPARE(usersRequests(), 0);
}

void TestSearchers::newSearchCancelsTheOneInFlight()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    // The answer takes 600 ms, which leaves time to start the second search while the first
    // request is still open.
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(2, 0, false), 600);
    searcher.search("one");
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 1, kWait);
    const quint64 first = rig_.arrivals(tl::search::TLPSearchUsers::kTypeId).first().msgId;
    searcher.search("two");
    // The client tells the server to drop the answer to the first request, which is recognised
    // here by its message id.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.dropAnswers().contains(first), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{2}, kWait);
    // Longer than the 600 ms of the delayed answer, so a result of the first search would have
    // been added to the list by now. One page has to remain the only one.
    QTest::qWait(700);
    QCOMPARE(owner.pageSizes, QList<int>{2});
    QCOMPARE(crv::base::fromTLstring(lastUsersRequest()->query), QStringLiteral("two"));
}

// A fetch() is ignored in three states: while the delay runs, while a request is open and after
// the last page. One request in total shows that none of the three calls got through.
void TestSearchers::fetchGuards()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(5, 0, false), 500);
    searcher.search("ann");
    searcher.fetch();  // still waiting
    // Half of the 300 ms delay. A fetch() that skipped the wait would have sent its request by
    // now.
    QTest::qWait(150);
    QCOMPARE(usersRequests(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 1, kWait);
    searcher.fetch();  // one pending
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{5}, kWait);
    // The page came with its "more" flag off, which ends the search although the page was full.
    QVERIFY(!searcher.hasMore());
    searcher.fetch();  // after the last page
    QTest::qWait(300);
    QCOMPARE(usersRequests(), 1);
}

// The offset counts what the server sent, not what the owner got. Advancing by the three shown
// users would ask for the next page from 3 and fetch the last two records a second time.
void TestSearchers::leftOutItemsCountInTheOffset()
{
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(3, 2, true));
    searcher.search("x");
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{3}, kWait);
    QCOMPARE(searcher.offset(), 5);
    QVERIFY(searcher.hasMore());
    // Found users are entered into the model, which is where the pointers handed to the owner come
    // from.
    QVERIFY(rig_.model()->user(60));
    searcher.fetch();
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 2, kWait);
    QCOMPARE(lastUsersRequest()->offset.value, 5);
}

void TestSearchers::botsEndByTotalHits()
{
    Owner owner;
    BotsSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                          owner.reset(), false);
    searcher.setFinishedCallback(owner.finished());
    // Users that are not bots are left out of a bots page.
    tl::bot::TL_searchBotsResponse first = botsPage(4, 7, 70);
    // The page now has five records, four of them bots. The person is not passed on but still
    // counts, so the offset becomes 5; that is below the total of 7 and there is more to fetch.
    first.bots.append(ctxtest::userRecord(80, "Person", "", false));
    rig_.answer(tl::bot::TLPSearchBots::kTypeId, first);
    searcher.search("helper");
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{4}, kWait);
    QCOMPARE(searcher.offset(), 5);
    QVERIFY(searcher.hasMore());

    // The second page has to be set up before fetch(). Its two bots take the offset from 5 to 7,
    // which reaches the total and ends the search.
    rig_.answer(tl::bot::TLPSearchBots::kTypeId, botsPage(2, 7, 75));
    searcher.fetch();
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, (QList<int>{4, 2}), kWait);
    QCOMPARE(searcher.offset(), 7);
    QVERIFY(!searcher.hasMore());
    QCOMPARE(owner.events.mid(owner.events.size() - 2), (QStringList{"finished", "results 2 0"}));
    auto request =
        requestOf<tl::bot::TLPSearchBots>(rig_.arrivals(tl::bot::TLPSearchBots::kTypeId).last());
    QCOMPARE(request->offset.value, 5);
}

void TestSearchers::temporaryErrorResendsTheSamePage()
{
    // The test has to sit through one request timeout, which would take too long at its normal
    // length.
    rig_.shrinkTimeouts();
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    auto seen = std::make_shared<std::atomic<int>>(0);
    const QByteArray body = ctxtest::bytesOf(usersPage(1, 0, false));
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(1, 0, false));
    // The first request gets no answer and runs into the timeout; the one after it is answered
    // with `body`.
    rig_.server().setResponder(tl::search::TLPSearchUsers::kTypeId,
                               ctxtest::silenceOnce(body, seen));
    LogRecorder log;
    searcher.search("late");
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{1}, kWait);
    // Takes the responder out again so that it does not answer the requests of later tests.
    rig_.server().setResponder(tl::search::TLPSearchUsers::kTypeId, {});
    QCOMPARE(usersRequests(), 2);
    const auto sent = rig_.arrivals(tl::search::TLPSearchUsers::kTypeId);
    // The failed attempt must not move the offset, or the page would be skipped. Both requests
    // therefore ask from 0, and the owner sees one page and nothing of the failure.
    QCOMPARE(requestOf<tl::search::TLPSearchUsers>(sent[0])->offset.value, 0);
    QCOMPARE(requestOf<tl::search::TLPSearchUsers>(sent[1])->offset.value, 0);
    QCOMPARE(log.count("ERROR - search::users - TLPSearchUsers Error::RequestTimeout"), 1);
}

void TestSearchers::lastingErrorOnlyFinishes()
{
    Owner owner;
    LocationSearcher searcher(rig_.context.get(), owner.results<Location>(), owner.reset());
    searcher.setFinishedCallback(owner.finished());
    rig_.fail(tl::business::TLPSuggestLocation::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;
    searcher.search("Ber");
    QTRY_VERIFY_WITH_TIMEOUT(owner.events.contains("finished"), kWait);
    // No results call follows a lasting error, not even with an empty list. An owner that shows a
    // busy state has to end it on finished. There is no started in the list because the test sets
    // no callback for it.
    QCOMPARE(owner.events, (QStringList{"reset", "finished"}));
    QCOMPARE(log.count("ERROR - search::locations - TLPSuggestLocation Error::NotFound"), 1);
    // Gives a repeated request time to arrive; unlike a timeout, this error must not lead to one.
    QTest::qWait(300);
    QCOMPARE(rig_.arrivals(tl::business::TLPSuggestLocation::kTypeId).size(), 1);
    auto request = requestOf<tl::business::TLPSuggestLocation>(
        rig_.arrivals(tl::business::TLPSuggestLocation::kTypeId).first());
    QCOMPARE(request->limit.value, 15);
}

// A null `sent` means that no request is expected.
void TestSearchers::oneAtSignIsStripped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    // Only one sign is taken off, so "@@bob" still starts with one.
    QTest::newRow("two") << "@@bob"
                         << "@bob";
    QTest::newRow("one") << "@bob"
                         << "bob";
    QTest::newRow("inside") << "b@b"
                            << "b@b";
    // Nothing is left once the sign is gone, so this is handled like an empty text.
    QTest::newRow("alone") << "@" << QString();
}

void TestSearchers::oneAtSignIsStripped()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    Owner owner;
    UsersSearcher searcher(rig_.context.get(), owner.results<const crv::base::RVUser*>(),
                           owner.reset(), false);
    rig_.answer(tl::search::TLPSearchUsers::kTypeId, usersPage(0, 0, false));
    searcher.search(text);
    if (sent.isNull()) {
        QCOMPARE(owner.events, QStringList{"reset"});
        // Past the 300 ms delay, so a request for the lone "@" would have arrived.
        QTest::qWait(400);
        QCOMPARE(usersRequests(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(usersRequests(), 1, kWait);
    QCOMPARE(crv::base::fromTLstring(lastUsersRequest()->query), sent);
}

// The scope number is passed to the searcher as it is, and the row lists the filters the request
// must carry, in that order. Scope 0 covers three kinds of conversation but not channels, which
// have a scope of their own.
void TestSearchers::messageScopes_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("others") << 0 << QStringList{"dialogs", "regular", "anonymous"};
    QTest::newRow("channels") << 1 << QStringList{"channels"};
    QTest::newRow("anonymous chats") << 2 << QStringList{"anonymous"};
}

void TestSearchers::messageScopes()
{
    QFETCH(int, scope);
    QFETCH(QStringList, filters);
    Owner owner;
    GlobalMessagesSearcher searcher(rig_.context.get(), scope,
                                    owner.results<const crv::base::HistoryBaseMessage*>(),
                                    owner.reset());
    // An empty page is enough here, as only the request is checked.
    rig_.answer(tl::search::TLPSearchMessages::kTypeId,
                tl::search::TL_foundMessages({}, noEntities(), TLint(0)));
    searcher.search("word");
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::search::TLPSearchMessages::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::search::TLPSearchMessages>(
        rig_.arrivals(tl::search::TLPSearchMessages::kTypeId).first());
    QCOMPARE(searchFilterNames(request->filters), filters);
    QCOMPARE(request->limit.value, 10);
    QVERIFY(rig_.server().faults().isEmpty());
}

void TestSearchers::foundMessagesPage()
{
    using namespace msgrig;
    // The hits are messages between user 42 and self, so both are put into the model before the
    // page arrives.
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    rig_.addUser(42);
    Owner owner;
    GlobalMessagesSearcher searcher(rig_.context.get(), 0,
                                    owner.results<const crv::base::HistoryBaseMessage*>(),
                                    owner.reset());
    searcher.setFinishedCallback(owner.finished());
    Vector<tl::TLMessage> messages;
    // Four ordinary messages with the ids 200 to 203. With the empty one added below, the page has
    // five records and names a total of 5.
    for (int i = 0; i < 4; ++i)
        messages.append(decoded<tl::TLMessage>(tl::TL_message(
            TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(200 + i),
            senderOf(42), userPeer(ctxtest::kSelfId), TLint(1700000000), richText("hit"),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create())));
    // A constructor the search does not file.
    messages.append(QSharedPointer<tl::TL_messageEmpty>::create(
        TLBool(false), TLBool(false), TLBool(true), TLBool(false), TLBool(false), TLint(299),
        senderOf(42), userPeer(ctxtest::kSelfId), TLint(1700000000)));
    rig_.answer(tl::search::TLPSearchMessages::kTypeId,
                tl::search::TL_foundMessages(messages, noEntities(), TLint(5)));
    searcher.search("hit");
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{4}, kWait);
    // The record that was left out counts here too: the offset reaches 5 of 5 hits, so there is
    // nothing more to fetch although the owner got only four messages.
    QCOMPARE(searcher.offset(), 5);
    QCOMPARE(searcher.totalHits(), 5);
    QVERIFY(!searcher.hasMore());
    QCOMPARE(owner.events.mid(owner.events.size() - 2), (QStringList{"finished", "results 4 0"}));
    // Registered in the model, not shown in the history.
    crv::base::History* history = rig_.model()->history(PeerId{PeerId::User, 42}, false);
    // Either state is fine: no history for the conversation at all, or one without items. Found
    // messages would otherwise appear in a conversation with gaps between them.
    QVERIFY(!history || history->isEmpty());
    searcher.reset();
    // The total belongs to the last search and must not survive it, or the owner would show a hit
    // count for an empty list.
    QCOMPARE(searcher.totalHits(), 0);
}

// Without a peer there is no conversation to search in, so the text alone sends nothing. Once a
// peer is set, the next search goes out as usual.
void TestSearchers::conversationSearchNeedsAPeer()
{
    Owner owner;
    PeerMessagesSearcher searcher(
        rig_.context.get(), owner.results<const crv::base::HistoryBaseMessage*>(), owner.reset());
    rig_.answer(tl::search::TLPSearchConversationMessages::kTypeId,
                tl::search::TL_foundMessages({}, noEntities(), TLint(0)));
    searcher.search("none");
    QTest::qWait(500);
    QVERIFY(rig_.arrivals(tl::search::TLPSearchConversationMessages::kTypeId).isEmpty());

    crv::base::RVUser* user = rig_.addUser(42);
    searcher.setPeer(user->inputPeer());
    searcher.setPeer(user->inputPeer());
    // One reset comes from the search without a peer and one from each setPeer() call. Setting the
    // same peer again is not skipped, unlike setting the same filter on the businesses searcher.
    QCOMPARE(owner.events.count("reset"), 3);
    searcher.search("word");
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.arrivals(tl::search::TLPSearchConversationMessages::kTypeId).size(), 1, kWait);
    auto request = requestOf<tl::search::TLPSearchConversationMessages>(
        rig_.arrivals(tl::search::TLPSearchConversationMessages::kTypeId).first());
    QCOMPARE(crv::base::fromTLstring(request->query), QStringLiteral("word"));
}

// `advanced` names the request expected for the row. One filter is enough to switch from the plain
// request to the advanced one, and with a filter set even an empty text is sent.
void TestSearchers::businessRequests_data()
{
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("availableNow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("advanced");
    QTest::newRow("no filter") << qint64(0) << "" << false << "cafe" << false;
    QTest::newRow("available now, empty text") << qint64(0) << "" << true << "" << true;
    QTest::newRow("category only") << qint64(12) << "" << false << "cafe" << true;
    QTest::newRow("place only") << qint64(0) << "Berlin" << false << "cafe" << true;
}

void TestSearchers::businessRequests()
{
    QFETCH(qint64, category);
    QFETCH(QString, location);
    QFETCH(bool, availableNow);
    QFETCH(QString, text);
    QFETCH(bool, advanced);
    Owner owner;
    BusinessesSearcher searcher(rig_.context.get(),
                                owner.results<QSharedPointer<crv::base::RVBusinessCard>>(),
                                owner.reset());
    const tl::business::TL_searchBusinessesResponse empty({}, {}, TLBool(false));
    // Both requests get the same empty page, so that a search sending the wrong kind fails on the
    // arrival count and not for want of an answer.
    rig_.answer(tl::business::TLPSearchBusinesses::kTypeId, empty);
    rig_.answer(tl::business::TLPSearchBusinessesAdvanced::kTypeId, empty);
    searcher.setFilter({category, location, availableNow});
    // The same filter a second time changes nothing and must not clear the owner's list again. In
    // the first row even the first call equals the initial filter, so no reset is expected there.
    searcher.setFilter({category, location, availableNow});
    // Checked before search(), which reports a reset of its own and would raise the count.
    QCOMPARE(owner.events.count("reset"), advanced ? 1 : 0);
    searcher.search(text);
    const quint32 method = advanced ? tl::business::TLPSearchBusinessesAdvanced::kTypeId
                                    : tl::business::TLPSearchBusinesses::kTypeId;
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method).size(), 1, kWait);
    if (advanced) {
        auto request =
            requestOf<tl::business::TLPSearchBusinessesAdvanced>(rig_.arrivals(method).first());
        QList<qint64> ids;
        for (const auto& id : request->categoryIds)
            ids.append(qint64(id.value));
        // Category 0 means no category and has to be sent as an empty list, not as a list holding
        // 0.
        QCOMPARE(ids, category ? QList<qint64>{category} : QList<qint64>{});
        QCOMPARE(crv::base::fromTLstring(request->location), location);
        QCOMPARE(request->availableNow.value, availableNow);
        QCOMPARE(request->limit.value, 10);
    }
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{0}, kWait);
    // Finished needs a text.
    QCOMPARE(searcher.isFinished(), !text.isEmpty());
}

void TestSearchers::cardsWithoutUserAreLeftOut()
{
    Owner owner;
    QList<QSharedPointer<crv::base::RVBusinessCard>> cards;
    BusinessesSearcher searcher(
        rig_.context.get(),
        [&](QList<QSharedPointer<crv::base::RVBusinessCard>> list, bool) { cards = list; },
        owner.reset());
    Vector<tl::business::TLBusinessCard> items;
    // Name and user id are the only parts that vary. The id links the card to a user record of the
    // same page.
    auto card = [](qint32 user, const QString& name) {
        return QSharedPointer<tl::business::TL_businessCard>::create(
            TLstring(name), QSharedPointer<tl::TL_photoEmpty>::create(), TLlong(12),
            QSharedPointer<tl::business::TL_businessCurrentAvailabilityBusy>::create(),
            TLstring("Main St"), TLint(user));
    };
    items.append(card(61, "Known"));
    items.append(card(62, "Missing"));
    Vector<tl::TLUser> users;
    // Only user 61 comes with the page. The card "Missing" points to 62, which is neither here nor
    // in the model, so it has no peer and is not passed on.
    users.append(ctxtest::userRecord(61, "Owner", "", false));
    rig_.answer(tl::business::TLPSearchBusinesses::kTypeId,
                tl::business::TL_searchBusinessesResponse(items, users, TLBool(true)));
    searcher.search("shop");
    QTRY_COMPARE_WITH_TIMEOUT(cards.size(), 1, kWait);
    QCOMPARE(cards[0]->name(), QStringLiteral("Known"));
    QCOMPARE(cards[0]->address(), QStringLiteral("Main St"));
    QCOMPARE(cards[0]->categoryId(), qint64(12));
    QCOMPARE(cards[0]->availability().type(), qint32(crv::base::RVBusinessAvailability::Busy));
    // The card refers to the very object the model holds for user 61, so the page's users have to
    // be entered before its cards are built.
    QCOMPARE(cards[0]->peer(), static_cast<crv::base::RVPeerData*>(rig_.model()->user(61)));
    // Both cards count, the one left out included, so the next page starts behind them.
    QCOMPARE(searcher.offset(), 2);
    QVERIFY(searcher.hasMore());
}

namespace {

// The records differ only in their id, which is what decides whether an organisation is offered.
Vector<tl::organization::TLOrganization> clubRecords(std::initializer_list<qint32> ids)
{
    Vector<tl::organization::TLOrganization> found;
    for (qint32 id : ids)
        found.append(QSharedPointer<tl::organization::TL_organization>::create(
            TLint(id),
            QSharedPointer<tl::TL_email>::create(TLstring("c@example.org"), TLBool(true)),
            TLstring("Club"), TLstring(""), TLstring("club"),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::organization::TL_registrationStateRegistrationOpen>::create(),
            QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                            TLstring("C")),
            QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(),
            TLBool(false)));
    return found;
}

}  // namespace

// No account manager exists in this test, so there is no account the found organisations could
// belong to, and the owner gets an empty page. The offset still moves by two and the flag for more
// is still passed on.
void TestSearchers::organisationsWithoutAccountAreLeftOut()
{
    Owner owner;
    OrganizationsSearcher searcher(owner.results<QSharedPointer<crv::base::RVOrganization>>(),
                                   owner.reset());
    rig_.answer(
        tl::organization::TLPSearchOrganizations::kTypeId,
        tl::organization::TL_searchOrganizationsResponse(clubRecords({31, 32}), TLBool(true)));
    searcher.search("club");
    QTRY_COMPARE_WITH_TIMEOUT(owner.pageSizes, QList<int>{0}, kWait);
    QCOMPARE(searcher.offset(), 2);
    QVERIFY(searcher.hasMore());
    const auto sent = rig_.arrivals(tl::organization::TLPSearchOrganizations::kTypeId);
    QCOMPARE(sent.size(), 1);
    // This search is sent outside any organisation, which fits a searcher that is created without
    // a context.
    QVERIFY(!sent.first().inOrganization);
}

void TestSearchers::organisationsOfTheAccountAreLeftOut()
{
    // The searcher is never handed this manager, yet its results depend on one being there. It is
    // declared first and so lives until the searcher and the owner are gone.
    crv::base::AccountManager accounts;
    crv::base::PersistentAccount* account = accounts.account()->asPersistent();
    QVERIFY(account);
    // Makes 31 an organisation the account already has. The page below repeats it, and it is the
    // one that must be missing from the offer.
    account->addOrganization(*clubRecords({31}).first()->asOrganization());

    Owner owner;
    QList<QSharedPointer<crv::base::RVOrganization>> offered;
    OrganizationsSearcher searcher(
        [&](QList<QSharedPointer<crv::base::RVOrganization>> list, bool) { offered = list; },
        owner.reset());
    rig_.answer(
        tl::organization::TLPSearchOrganizations::kTypeId,
        tl::organization::TL_searchOrganizationsResponse(clubRecords({31, 32, 33}), TLBool(false)));
    searcher.search("club");
    // Of 31, 32 and 33 the first is filtered out and the others keep their order. The offset
    // counts all three.
    QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 2, kWait);
    QCOMPARE(offered[0]->id(), 32);
    QCOMPARE(offered[1]->id(), 33);
    QCOMPARE(offered[0]->registrationState(), qint32(crv::base::RVOrganization::RegistrationOpen));
    // Offered, not joined: the account still holds only its own one.
    QVERIFY(!account->organization(32));
    QCOMPARE(searcher.offset(), 3);
    QVERIFY(!searcher.hasMore());
}

QTEST_MAIN(TestSearchers)
#include "tst_searchers.moc"
