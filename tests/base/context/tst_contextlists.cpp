// Contacts, statuses, conversation pages and the own status of a context,
// end to end on loopback.

#include "contextimplrig.h"

#include "app/core/clock.h"
#include "base/context/tempcontextimpl.h"
#include "base/model/tltext.h"
#include "net/timings.h"
#include "tl/schema/account/account.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userstatus.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>

using crv::base::ContextController;
using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;
using testsupport::LogRecorder;
using tl::core::TLint;

namespace {

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

// Only the user list is filled; the other two parts stay empty. A test that finds the user in the
// model afterwards has shown that the user records alone are enough.
tl::contacts::TL_contacts contactsWith(const QList<QSharedPointer<tl::TLUser>>& users)
{
    Vector<tl::TLUser> list;
    for (const auto& user : users)
        list.append(user);
    return tl::contacts::TL_contacts({}, list, {});
}

// Each conversations answer gets its own empty entities object, so the field is present even when
// there is nothing to mention.
QSharedPointer<tl::TL_mentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// Names the filters in the order sent. An unknown type becomes "?" instead of being left out, so
// an unexpected filter breaks the comparison and can't go unnoticed.
QStringList filterNames(const Vector<tl::conversation::TLConversationsFilter>& filters)
{
    QStringList out;
    for (const auto& filter : filters) {
        if (filter->asConversationsFilterDialogs())
            out.append("dialogs");
        else if (filter->asConversationsFilterRegularChats())
            out.append("regular");
        else if (filter->asConversationsFilterAnonymousChats())
            out.append("anonymous");
        else if (filter->asConversationsFilterBots())
            out.append("bots");
        else if (filter->asConversationsFilterChannels())
            out.append("channels");
        else
            out.append("?");
    }
    return out;
}

}  // namespace

// Tests the controller's loads through their state: 0 while a load is still open, 1 once it is
// complete, 2 after a lasting failure. Contacts have one such state, conversations one per
// category. States 1 and 2 make further load calls do nothing, while a passing error leaves the
// state at 0. Each slot scripts the server, calls the controller and then compares state,
// arrivals, log and facade.
class TestContextLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void contactsLoadOncePerLife();
    void notModifiedStillLoadsStatuses();
    void statusesStoreTheirTimes();
    void statusGoneOfflineNowIsOffline();
    void contactsTemporaryErrorReloads();
    void contactsLastingErrorFails();
    void temporaryContextSendsNothing();
    void firstConversationsPage_data();
    void firstConversationsPage();
    void stuckSliceFails();
    void movingSliceStaysOpen();
    void completePageCloses();
    void conversationsTemporaryErrorStaysLoadable();
    void conversationsAskedAgainAfterPassingError_data();
    void conversationsAskedAgainAfterPassingError();
    void conversationsNotAskedAgain_data();
    void conversationsNotAskedAgain();
    void ownStatus_data();
    void ownStatus();
    void secondStatusCancelsTheFirst();

private:
    // Shared by all the slots, with begin() and end() around each one, and around each row of the
    // slots that have data.
    ContextRig rig_;
};

void TestContextLists::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestContextLists::cleanupTestCase()
{
    rig_.finish();
}

void TestContextLists::init()
{
    rig_.begin();
}

void TestContextLists::cleanup()
{
    rig_.end();
}

// Covers the three moments at which a repeated call could send again: while the first request is
// pending, after it has succeeded and after a reset. Only the last one may send.
void TestContextLists::contactsLoadOncePerLife()
{
    ContextController* controller = rig_.controller();
    // The 300 ms delay keeps the first request pending while the second call is made; with an
    // immediate answer the two cases could not be told apart.
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId,
                contactsWith({ctxtest::userRecord(50, "Ann", "1", true)}), 300);
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses());
    controller->loadContacts();
    controller->loadContacts();
    // A pending load still reads 0, so the state alone does not tell a caller whether a request is
    // already on its way.
    QCOMPARE(controller->contactsLoadState(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(controller->contactsLoadState(), 1, kWait);
    QVERIFY(rig_.model()->user(50));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::contacts::TLPGetStatuses::kTypeId).size(), 1,
                              kWait);
    controller->loadContacts();
    QTest::qWait(300);
    const auto sent = rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId);
    QCOMPARE(sent.size(), 1);
    auto request = requestOf<tl::contacts::TLPGetContacts>(sent.first());
    // Nothing has been loaded before, so the hash is empty and the server has nothing to compare
    // its list with.
    QCOMPARE(crv::base::fromTLstring(request->hash), QString());

    // A reset takes the state from 1 back to 0, which opens the way for a second contacts request.
    controller->reset();
    QCOMPARE(controller->contactsLoadState(), 0);
    controller->loadContacts();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).size(), 2,
                              kWait);
    QVERIFY(rig_.server().faults().isEmpty());
}

// "Not modified" is a success without a list: the load has to reach state 1 all the same, and the
// statuses, which the answer says nothing about, still have to be fetched.
void TestContextLists::notModifiedStillLoadsStatuses()
{
    LogRecorder log;
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId, tl::contacts::TL_contactsNotModified());
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses());
    rig_.controller()->loadContacts();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.controller()->contactsLoadState(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::contacts::TLPGetStatuses::kTypeId).size(), 1,
                              kWait);
    QCOMPARE(log.count("INFO - context::controller - TLPGetContacts: not modified"), 1);
}

void TestContextLists::statusesStoreTheirTimes()
{
    crv::base::RVUser* online = rig_.addUser(51);
    crv::base::RVUser* offline = rig_.addUser(52);
    crv::base::RVUser* vague = rig_.addUser(53);
    // A leftover value that must be overwritten. Without it, the 0 expected below could not be
    // told from a status that was never touched.
    vague->setStatus(99);
    Vector<tl::TLUserStatusContainer> statuses;
    auto add = [&](qint32 id, QSharedPointer<tl::TLUserStatus> status) {
        statuses.append(QSharedPointer<tl::TL_userStatusContainer>::create(TLint(id), status));
    };
    add(51, QSharedPointer<tl::TL_userStatusOnline>::create(TLint(1700000100)));
    add(52, QSharedPointer<tl::TL_userStatusOffline>::create(TLint(1700000050)));
    add(53, QSharedPointer<tl::TL_userStatusRecently>::create());
    // No user 99 is in the model. This status must be ignored and must not create the user.
    add(99, QSharedPointer<tl::TL_userStatusOnline>::create(TLint(5)));
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId, tl::contacts::TL_contactsNotModified());
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses(statuses));
    QTest::qWait(50);  // the peer reports of adding the users go first
    // Attached only after the wait, so it records just the reports caused by the statuses and not
    // those from adding the users.
    rig::RecordingMember member(rig_.context.get());

    rig_.controller()->loadContacts();
    QTRY_COMPARE_WITH_TIMEOUT(online->status(), 1700000100, kWait);
    // No further waiting is needed: all the statuses come in one answer, and user 51, the first in
    // the list, already has its value by now.
    QCOMPARE(offline->status(), 1700000050);
    // "Recently" carries no time, so it is stored as 0, replacing the 99 set above.
    QCOMPARE(vague->status(), 0);
    QVERIFY(!rig_.model()->user(99));
    // Four statuses came in but only three reports go out, one for each known user; the unknown id
    // 99 causes none.
    QTRY_COMPARE_WITH_TIMEOUT(member.calls.size(), 3, kWait);
    for (const rig::Call& call : member.calls) {
        QCOMPARE(call.name, QStringLiteral("onPeerUpdated"));
        QCOMPARE(call.value, qint64(0x40));
    }
}

// An offline status stamped with the server's current second, or with one
// this client's server clock has not reached, reads as offline at once.
void TestContextLists::statusGoneOfflineNowIsOffline()
{
    crv::base::RVUser* justGone = rig_.addUser(54);
    crv::base::RVUser* ahead = rig_.addUser(55);
    // Both test times are built from the same clock that the client uses to decide who is online,
    // so one lies exactly on the border and the other 30 seconds past it.
    const qint32 now = crv::appClock()->serverTime();
    Vector<tl::TLUserStatusContainer> statuses;
    statuses.append(QSharedPointer<tl::TL_userStatusContainer>::create(
        TLint(54), QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now))));
    // A status time in the future otherwise means "online until then". Stored as it came, now + 30
    // would show this user as online for half a minute after leaving.
    statuses.append(QSharedPointer<tl::TL_userStatusContainer>::create(
        TLint(55), QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now + 30))));
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId, tl::contacts::TL_contactsNotModified());
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses(statuses));
    rig_.controller()->loadContacts();
    // Waits only for values other than 0 and does not compare them with the times sent; what
    // counts is how the stored value reads, which the checks below cover.
    QTRY_VERIFY_WITH_TIMEOUT(justGone->status() != 0 && ahead->status() != 0, kWait);
    QVERIFY(!justGone->isOnline());
    QVERIFY(!ahead->isOnline());
    QVERIFY(justGone->statusText().text().startsWith(QStringLiteral("last seen")));
    QVERIFY(ahead->statusText().text().startsWith(QStringLiteral("last seen")));
}

// A time-out is a passing error: the controller asks again by itself, without another loadContacts
// call, and the load ends in state 1. The log has a warning, not an error, and nothing is shown.
void TestContextLists::contactsTemporaryErrorReloads()
{
    rig_.shrinkTimeouts();
    auto seen = std::make_shared<std::atomic<int>>(0);
    // Leaves the first request without an answer and replies to the next with "not modified",
    // while the counter records how many came in.
    rig_.server().setResponder(
        tl::contacts::TLPGetContacts::kTypeId,
        ctxtest::silenceOnce(ctxtest::bytesOf(tl::contacts::TL_contactsNotModified()), seen));
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId, tl::contacts::TL_contactsNotModified());
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses());
    LogRecorder log;
    rig_.controller()->loadContacts();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.controller()->contactsLoadState(), 1, kWait);
    // Cleared before the checks, because a failing QCOMPARE returns at once and would leave the
    // responder in place.
    rig_.server().setResponder(tl::contacts::TLPGetContacts::kTypeId, {});
    QCOMPARE(seen->load(), 2);
    QCOMPARE(log.count("WARN - context::controller - TLPGetContacts Error::RequestTimeout"), 1);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// Not found ends the load in state 2. The user is told once, and a later loadContacts call sends
// nothing, so a view that keeps asking cannot repeat the message.
void TestContextLists::contactsLastingErrorFails()
{
    rig_.fail(tl::contacts::TLPGetContacts::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;
    rig_.controller()->loadContacts();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.controller()->contactsLoadState(), 2, kWait);
    QCOMPARE(rig_.facade.shown,
             (QList<QStringList>{{"showError", "Error during the contacts loading.", QString()}}));
    QCOMPARE(log.count("ERROR - context::controller - TLPGetContacts Error::NotFound"), 1);
    rig_.controller()->loadContacts();
    QTest::qWait(300);
    QCOMPARE(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).size(), 1);
}

void TestContextLists::temporaryContextSendsNothing()
{
    // Uses the same organisation id and token as the rig, so the credentials don't explain the
    // silence; being temporary does.
    crv::base::TempContextImpl temporary(ctxtest::kOrganization,
                                         QString::fromLatin1(ctxtest::organizationToken()));
    temporary.model()->init();
    ContextController* controller = temporary.controller();
    controller->loadContacts();
    controller->loadConversations(crv::base::OrdinaryConversations);
    controller->updateMyStatus(crv::Online);
    temporary.start();
    // Read before the event loop runs, this shows that no request was even queued. The arrivals
    // checked after the wait show the same from the server's side.
    QVERIFY(!controller->hasPendingRequests());
    QTest::qWait(300);
    QVERIFY(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).isEmpty());
    QVERIFY(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).isEmpty());
    QVERIFY(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).isEmpty());
}

// The numbers are cast to the category type in the test. Anonymous chats belong to two categories:
// they are part of the ordinary list and also have one of their own.
void TestContextLists::firstConversationsPage_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("ordinary") << 0 << QStringList{"dialogs", "regular", "anonymous", "bots"};
    QTest::newRow("channels") << 1 << QStringList{"channels"};
    QTest::newRow("anonymous chats") << 2 << QStringList{"anonymous"};
}

void TestContextLists::firstConversationsPage()
{
    QFETCH(int, category);
    QFETCH(QStringList, filters);
    // Without an answer the first request stays pending, which is what makes the second
    // loadConversations call below a repeat that must be dropped.
    rig_.silence(tl::conversation::TLPGetConversations::kTypeId);
    const auto which = crv::base::ConversationCategories(category);
    rig_.controller()->loadConversations(which);
    rig_.controller()->loadConversations(which);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).size(),
                              1, kWait);
    auto request = requestOf<tl::conversation::TLPGetConversations>(
        rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).first());
    // The largest 32-bit signed value stands for "no limit yet": every date lies before it, so the
    // first page begins with the newest conversations.
    QCOMPARE(request->offsetDate.value, 2147483647);
    QCOMPARE(request->limit.value, 30);
    QCOMPARE(filterNames(request->filters), filters);
    // The first arrival alone does not rule out a second one just behind it, so the count is read
    // again after a pause.
    QTest::qWait(200);
    QCOMPARE(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).size(), 1);
}

// A slice says that more conversations exist, yet an empty one does not move the oldest date. The
// next request would use the same offset and could get the same page for ever, so the controller
// gives up with state 2.
void TestContextLists::stuckSliceFails()
{
    rig_.answer(tl::conversation::TLPGetConversations::kTypeId,
                tl::conversation::TL_conversationsSlice({}, {}, {}, noEntities()));
    LogRecorder log;
    rig_.controller()->loadConversations(crv::base::ChannelConversations);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.controller()->conversationsLoadState(crv::base::ChannelConversations), 2, kWait);
    QCOMPARE(rig_.facade.shown,
             (QList<QStringList>{{"showError", "Failed to load conversations.", QString()}}));
    QCOMPARE(log.count("ERROR - context::controller - TLPGetConversations: min top message date "
                       "has not changed"),
             1);
    // The other categories are untouched.
    QCOMPARE(rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 0);
}

// Two pages in a row. The first is a slice with one conversation, which moves the offset from
// 2147483647 to 1700000000 and leaves the state at 0. The second is a complete answer, which
// closes the category even though it is empty.
void TestContextLists::movingSliceStaysOpen()
{
    // The page below brings a conversation with user 42 but no user records, so the user is put
    // into the model first.
    rig_.addUser(42);
    Vector<tl::conversation::TLConversation> page;
    page.append(QSharedPointer<tl::conversation::TL_conversation>::create(
        msgrig::userPeer(42), TLint(9), TLint(1700000000), TLint(1700000000), TLint(0),
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create()));
    rig_.answer(tl::conversation::TLPGetConversations::kTypeId,
                tl::conversation::TL_conversationsSlice(page, {}, {}, noEntities()));
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    // The offset is polled and not the state, because the state is 0 both before and after this
    // page and would not show that it was handled.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.model()->conversationsOffset(0), 1700000000, kWait);
    QCOMPARE(rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 0);
    QVERIFY(rig_.model()->history(PeerId{PeerId::User, 42}, false));

    // The next page starts at the oldest date seen.
    rig_.answer(tl::conversation::TLPGetConversations::kTypeId,
                tl::conversation::TL_conversations({}, {}, {}, noEntities()));
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).size(),
                              2, kWait);
    // Taken with last(), as the first arrival is the request for the first page.
    auto request = requestOf<tl::conversation::TLPGetConversations>(
        rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).last());
    QCOMPARE(request->offsetDate.value, 1700000000);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 1, kWait);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// The lists are as empty as in stuckSliceFails, but this constructor means that the list is
// complete. The type of the answer decides, not its size: state 1 here, state 2 there.
void TestContextLists::completePageCloses()
{
    rig_.answer(tl::conversation::TLPGetConversations::kTypeId,
                tl::conversation::TL_conversations({}, {}, {}, noEntities()));
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 1, kWait);
    // The category is closed, so this call must not reach the server.
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    QTest::qWait(200);
    QCOMPARE(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).size(), 1);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// After a time-out the category is neither closed nor failed: it stays at 0, nothing is shown, and
// an ordinary call can still load it.
void TestContextLists::conversationsTemporaryErrorStaysLoadable()
{
    rig_.shrinkTimeouts();
    rig_.silence(tl::conversation::TLPGetConversations::kTypeId);
    LogRecorder log;
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    // The warning marks the end of the first attempt. The state can't serve for that, since it
    // stays at 0 throughout.
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("WARN - context::controller - TLPGetConversations Error::RequestTimeout"), 1,
        kWait);
    QCOMPARE(rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 0);
    QVERIFY(rig_.facade.shown.isEmpty());
    // From here on the server answers, so the next request can complete the load.
    rig_.answer(tl::conversation::TLPGetConversations::kTypeId,
                tl::conversation::TL_conversations({}, {}, {}, noEntities()));
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 1, kWait);
}

// Both errors pass with time, but each has its own waiting time before the page is asked for
// again, hence one row for each.
void TestContextLists::conversationsAskedAgainAfterPassingError_data()
{
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QString>("warning");
    QTest::newRow("time-out") << false << "Error::RequestTimeout";
    QTest::newRow("flood") << true << "Error::BadRequestFloodWait20";
}

// Nobody calls loadConversations again (an empty list view asks only once);
// the page comes anyway, after the wait that fits the error.
void TestContextLists::conversationsAskedAgainAfterPassingError()
{
    QFETCH(bool, flood);
    QFETCH(QString, warning);
    rig_.shrinkTimeouts();
    // These timings are shared by the whole process. The copy is taken after shrinkTimeouts, so
    // the guard undoes only what is changed from here on.
    const crv::net::ConnectionTimings saved = crv::net::connectionTimings();
    // A guard is used because a failing check returns from the middle of the test; the responder
    // and the timings are put back on that path too.
    const auto restore = qScopeGuard([this, saved] {
        rig_.server().setResponder(tl::conversation::TLPGetConversations::kTypeId, {});
        crv::net::connectionTimings() = saved;
    });
    crv::net::connectionTimings().floodPause = 20;
    // The wait the other error would take is far beyond the test's patience.
    crv::base::contextRequestTimings().conversationsRetry = flood ? 600000 : 100;
    // Each row gives its own error the short wait of 100 and the other one 600000. If the
    // controller mixed up the two, the page would come long after the 5000 ms allowed below and
    // the row would fail.
    crv::base::contextRequestTimings().conversationsFloodRetry = flood ? 100 : 600000;
    const QByteArray page = ctxtest::bytesOf(tl::conversation::TL_conversations(
        {}, {}, {}, QSharedPointer<tl::TL_mentionedUserEntities>::create()));
    const QByteArray floodError = ctxtest::bytesOf(tl::TL_errorBadRequestFloodWait20());
    auto seen = std::make_shared<std::atomic<int>>(0);
    // The counter decides the answer: the first request finds 0 and gets the flood error or
    // silence, later ones find 1 or more and get the complete page. Everything is captured by
    // copy, so the responder doesn't depend on the locals of this function.
    rig_.server().setResponder(tl::conversation::TLPGetConversations::kTypeId,
                               [=](const testserver::ClientItem&) {
                                   testserver::Response response;
                                   if (seen->fetch_add(1) > 0) {
                                       response.body = page;
                                   } else if (flood) {
                                       response.error = true;
                                       response.body = floodError;
                                   } else {
                                       response.silence = true;
                                   }
                                   return response;
                               });
    LogRecorder log;
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    // State 1 can only come from a second request, as the first one never receives a page, and the
    // test itself called the controller just once.
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations), 1, 5000);
    // Exactly two: the attempt that failed and one repeat. A third would mean that the controller
    // goes on asking after the page has come.
    QCOMPARE(seen->load(), 2);
    QCOMPARE(log.count("WARN - context::controller - TLPGetConversations " + warning), 1);
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestContextLists::conversationsNotAskedAgain_data()
{
    QTest::addColumn<bool>("lasting");
    QTest::newRow("reset during the wait") << false;
    QTest::newRow("lasting error") << true;
}

// The counterpart of the test above: two cases in which the automatic repeat must not happen.
// Either a reset comes while the repeat is waiting, or the error is a lasting one and no repeat is
// planned.
void TestContextLists::conversationsNotAskedAgain()
{
    QFETCH(bool, lasting);
    rig_.shrinkTimeouts();
    // Short enough for a wrong repeat to fall well inside the 500 ms wait below; with a long delay
    // the test would pass without proving anything.
    crv::base::contextRequestTimings().conversationsRetry = 100;
    if (lasting)
        rig_.fail(tl::conversation::TLPGetConversations::kTypeId, tl::TL_errorNotFound(), -1, 0);
    else
        rig_.silence(tl::conversation::TLPGetConversations::kTypeId);
    LogRecorder log;
    rig_.controller()->loadConversations(crv::base::OrdinaryConversations);
    // Waits for the failure to be handled first. Only after the time-out warning is there a
    // waiting repeat that the reset can call off.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(lasting ? "ERROR - context::controller - "
                                                  "TLPGetConversations Error::NotFound"
                                                : "WARN - context::controller - "
                                                  "TLPGetConversations Error::RequestTimeout"),
                              1, kWait);
    if (!lasting)
        rig_.controller()->reset();
    QTest::qWait(500);
    QCOMPARE(rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId).size(), 1);
    // The lasting error leaves the category failed at 2, while the reset leaves it at 0, open for
    // a new load.
    QCOMPARE(rig_.controller()->conversationsLoadState(crv::base::OrdinaryConversations),
             lasting ? 2 : 0);
}

// The request carries the opposite of what the caller might expect, a flag for being offline:
// status 1 (online) has to send false and status 2 (offline) true.
void TestContextLists::ownStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("offline");
    QTest::newRow("online") << 1 << false;
    QTest::newRow("offline") << 2 << true;
}

void TestContextLists::ownStatus()
{
    QFETCH(int, status);
    QFETCH(bool, offline);
    rig_.answerDefault(tl::account::TLPUpdateStatus::kTypeId);
    rig_.controller()->updateMyStatus(crv::OnlineStatus(status));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::account::TLPUpdateStatus>(
        rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).first());
    QCOMPARE(request->offline.value, offline);
}

// Only the newest status matters, so an older request still on its way is dropped when the next
// one is sent. Otherwise a late "online" could overtake the "offline" that followed it.
void TestContextLists::secondStatusCancelsTheFirst()
{
    // Leaves the first request unanswered, since one that had already finished would leave nothing
    // to cancel.
    rig_.silence(tl::account::TLPUpdateStatus::kTypeId);
    rig_.controller()->updateMyStatus(crv::Online);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).size(), 1,
                              kWait);
    // The id is read before the second call, while there is a single arrival and no doubt about
    // which request it belongs to.
    const quint64 first = rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).first().msgId;
    rig_.controller()->updateMyStatus(crv::Offline);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).size(), 2,
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.dropAnswers().contains(first), kWait);
    const quint64 second = rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId).last().msgId;
    // The cancelling must hit the first request alone; dropping the second as well would lose the
    // status the user ended on.
    QVERIFY(!rig_.dropAnswers().contains(second));
}

// The test class sits in this source file and uses Q_OBJECT, so its generated .moc code has to be
// included at the end.
QTEST_MAIN(TestContextLists)
#include "tst_contextlists.moc"
