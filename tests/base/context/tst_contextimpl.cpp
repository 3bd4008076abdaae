// The organisation context and the temporary one: what a start sends, the
// own-user and business-category answers and errors, receipts, the
// navigation state and the requests' organisation.

#include "contextimplrig.h"

#include "app/core/clock.h"
#include "base/context/tempcontextimpl.h"
#include "base/model/businessinfo.h"
#include "base/model/tltext.h"
#include "tl/schema/account/account.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/users/users.h"

#include <QTest>

#include <atomic>
#include <memory>

using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Lists in the answers hold shared pointers to the abstract schema type, so one list can take
// records of different concrete constructors, such as online and offline statuses.
template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

// Turns id and name pairs into a server answer, keeping their order and any repeated id, so a test
// can check how the client deals with duplicates. An empty list still gives a valid answer, one
// that names no category.
tl::business::TL_businessCategoriesResponse categories(const QList<QPair<qint64, QString>>& list)
{
    Vector<tl::business::TLBusinessCategory> items;
    for (const auto& entry : list)
        items.append(QSharedPointer<tl::business::TL_businessCategory>::create(
            TLlong(quint64(entry.first)), TLstring(entry.second)));
    return tl::business::TL_businessCategoriesResponse(items);
}

// Keeps the model's own order, so a comparison checks the order as well as the names. The polling
// macros call it again on each try and so see the list as it changes.
QStringList categoryNames(crv::base::RVModel* model)
{
    QStringList out;
    for (const auto& category : model->businessCategories()->list())
        out.append(category->name());
    return out;
}

}  // namespace

// Drives a real context against the rig's loopback server. A test scripts the answers by request
// type, calls the context, then reads the outcome in four places: the requests that arrived, the
// model, the calls recorded by the facade and the log. Scripts have to be in place before the call
// that sends the request. Work is asynchronous, so results are polled for, and the absence of a
// request is checked only after a fixed wait.
class TestContextImpl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void organisationAnswers();
    void loadWithoutOwnUserAsksForIt();
    void loadWithOwnUserSkipsTheRequest();
    void emptyOwnUserAnswerOnlyLogs();
    void ownUserErrorShowsOnce();
    void laterStartReloadsStatuses();
    void categoriesFillTheListInOrder();
    void categoriesTimeoutResendsAtOnce();
    void categoriesLastingErrorShowsOnce();
    void cancelledCategoriesChangeNothing();
    void receiptCarriesTheMaxId();
    void navigationStateIsConversations();
    void temporaryContext();

private:
    // The start's other requests answered so they leave no faults.
    void answerStart();
    // The own user's detail requests the server saw, in order.
    QList<quint32> detailRequests();

    // One rig serves all the slots; begin() and end() run around each of them, while start() and
    // finish() run once.
    ContextRig rig_;
};

// A failure here makes Qt Test skip the test slots, so a server that can't start is reported once
// with its reason.
void TestContextImpl::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestContextImpl::cleanupTestCase()
{
    rig_.finish();
}

void TestContextImpl::init()
{
    rig_.begin();
}

void TestContextImpl::cleanup()
{
    rig_.end();
}

// Adds one entry per arrival and not per type: a full-user request sent twice would appear twice.
// That lets callers check the count, the order and unwanted repeats with one list.
QList<quint32> TestContextImpl::detailRequests()
{
    QList<quint32> out;
    for (const testserver::ClientItem& item : rig_.server().items()) {
        if (item.methodId == tl::users::TLPGetFullUser::kTypeId ||
            item.methodId == tl::business::TLPGetBusinessProfile::kTypeId ||
            item.methodId == tl::business::TLPGetExtendedUserProfile::kTypeId)
            out.append(item.methodId);
    }
    return out;
}

// Scripts what a start sends, except for TLPGetUsers, which the tests set themselves because that
// is where they differ. Call it first: a test may then replace a single answer, as
// laterStartReloadsStatuses does with the statuses.
void TestContextImpl::answerStart()
{
    rig_.silence(tl::users::TLPGetFullUser::kTypeId);
    rig_.silence(tl::business::TLPGetBusinessProfile::kTypeId);
    rig_.silence(tl::business::TLPGetExtendedUserProfile::kTypeId);
    rig_.answer(tl::business::TLPGetBusinessCategories::kTypeId, categories({}));
    // "Not modified" completes the contacts load without bringing any users into the model, and
    // the statuses are still asked for afterwards.
    rig_.answer(tl::contacts::TLPGetContacts::kTypeId, tl::contacts::TL_contactsNotModified());
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId, tl::TL_usersStatuses());
    // The update streams' first request, left unanswered.
    rig_.silence(tl::updates::TLPGetUserState::kTypeId);
}

void TestContextImpl::organisationAnswers()
{
    crv::base::ContextImpl* context = rig_.context.get();
    QCOMPARE(context->organizationId(), ctxtest::kOrganization);
    QCOMPARE(context->organizationName(), QStringLiteral("Org"));
    QCOMPARE(context->organization(), rig_.organization.get());
    QVERIFY(context->hasEditableProfiles());
    QVERIFY(!context->isTemporary());
    QVERIFY(context->canHandleUpdates());
    QCOMPARE(context->organizationContext(),
             static_cast<crv::base::IOrganizationContext*>(context));
    // The timings are shared state that tests can shorten, so these default values also show that
    // no shortened ones are in force here.
    QCOMPARE(crv::base::contextRequestTimings().request.timeout, quint32(5000));
    QCOMPARE(crv::base::contextRequestTimings().request.maxSends, 3);
    QCOMPARE(crv::base::contextRequestTimings().status.timeout, quint32(2000));
    QCOMPARE(crv::base::contextRequestTimings().status.maxSends, 3);
}

// Follows the whole chain: with no own user in the model, start() asks for it, the answer makes it
// the model's own user, and the three detail requests come after that. Contacts and categories are
// asked for once each.
void TestContextImpl::loadWithoutOwnUserAsksForIt()
{
    answerStart();
    rig_.answer(tl::users::TLPGetUsers::kTypeId,
                tl::users::TL_users(Vector<tl::TLUser>{ctxtest::selfRecord()}));
    rig_.context->start();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->selfUser(), kWait);
    QCOMPARE(rig_.model()->selfUserId(), qint64(ctxtest::kSelfId));
    const auto sent = rig_.arrivals(tl::users::TLPGetUsers::kTypeId);
    QCOMPARE(sent.size(), 1);
    // The request has to carry the organisation's id and token, or the server could not tell which
    // organisation it is meant for.
    QVERIFY(sent.first().inOrganization);
    QCOMPARE(sent.first().organizationId, ctxtest::kOrganization);
    QCOMPARE(sent.first().organizationToken, ctxtest::organizationToken());
    auto request = requestOf<tl::users::TLPGetUsers>(sent.first());
    QCOMPARE(request->inputUsers.size(), 1);
    // The client has no own id to ask with yet, so it names itself with the "self" constructor
    // instead of a user id.
    QVERIFY(request->inputUsers.first()->asInputUserSelf());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::business::TLPGetBusinessCategories::kTypeId).size(),
                              1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).size(), 1,
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(detailRequests().size(), 3, kWait);
    QVERIFY2(rig_.server().faults().isEmpty(), qPrintable(rig_.server().faults().join("; ")));
}

void TestContextImpl::loadWithOwnUserSkipsTheRequest()
{
    answerStart();
    // Having the own user in the model before start() is the one condition that makes the context
    // skip TLPGetUsers and go straight to the details.
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    rig_.silence(tl::users::TLPGetUsers::kTypeId);
    rig_.context->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).size(), 1,
                              kWait);
    const QList<quint32> details{tl::users::TLPGetFullUser::kTypeId,
                                 tl::business::TLPGetBusinessProfile::kTypeId,
                                 tl::business::TLPGetExtendedUserProfile::kTypeId};
    // Compares the full list, so the order counts too: full user, business profile, extended
    // profile.
    QTRY_COMPARE_WITH_TIMEOUT(detailRequests(), details, kWait);
    // A missing request can only be shown by waiting. By now the start's other requests have
    // arrived, so a stray one would have had its chance.
    QTest::qWait(200);
    QVERIFY(rig_.arrivals(tl::users::TLPGetUsers::kTypeId).isEmpty());
}

// An answer without records is a success at protocol level, so it takes a different path from an
// error: one log line, no message to the user and no own user. The detail requests depend on the
// own user and must stay unsent.
void TestContextImpl::emptyOwnUserAnswerOnlyLogs()
{
    answerStart();
    rig_.answer(tl::users::TLPGetUsers::kTypeId, tl::users::TL_users());
    LogRecorder log;
    rig_.context->start();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR TLPGetUsers(self) not found"), 1, kWait);
    QVERIFY(!rig_.model()->selfUser());
    QVERIFY(rig_.facade.shown.isEmpty());
    QTest::qWait(200);
    QVERIFY(detailRequests().isEmpty());
}

void TestContextImpl::ownUserErrorShowsOnce()
{
    answerStart();
    rig_.fail(tl::users::TLPGetUsers::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;
    rig_.context->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.shown.size(), 1, kWait);
    // The recorded call is compared whole: the method's name, the text shown and an empty last
    // argument.
    QCOMPARE(rig_.facade.shown.first(),
             (QStringList{"showError", "Failed to get user info.", QString()}));
    QCOMPARE(log.count("ERROR TLPGetUsers(self) Error::NotFound"), 1);
    // Not found is a lasting error, so it must not be repeated the way a time-out is. The wait
    // gives a wrong resend time to arrive before the count is checked.
    QTest::qWait(300);
    QCOMPARE(rig_.arrivals(tl::users::TLPGetUsers::kTypeId).size(), 1);
}

// The account starts its contexts again on every connect; presence pushed
// while the connection was down is not pushed again, so the statuses are
// asked for again while the contacts are not.
void TestContextImpl::laterStartReloadsStatuses()
{
    answerStart();
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    crv::base::RVUser* peer = rig_.addUser(51);
    // Times are taken relative to the server clock because isOnline() depends on the current time;
    // fixed dates would make the result change with the day of the run.
    const qint32 now = crv::appClock()->serverTime();
    // Wraps a status in an answer for user 51, the id added to the model above; the two must match
    // for the status to reach that user.
    const auto statusesOf = [](QSharedPointer<tl::TLUserStatus> status) {
        Vector<tl::TLUserStatusContainer> list;
        list.append(QSharedPointer<tl::TL_userStatusContainer>::create(TLint(51), status));
        return tl::TL_usersStatuses(list);
    };
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId,
                statusesOf(QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now - 600))));
    rig_.context->start();
    // An offline status stores the time the user left, here 600 seconds ago. An online one stores
    // when it runs out, here 300 seconds ahead, which is why the same field later reads as online.
    QTRY_COMPARE_WITH_TIMEOUT(peer->status(), now - 600, kWait);

    // Online meanwhile, while this client was away.
    rig_.answer(tl::contacts::TLPGetStatuses::kTypeId,
                statusesOf(QSharedPointer<tl::TL_userStatusOnline>::create(TLint(now + 300))));
    rig_.context->start();
    QTRY_COMPARE_WITH_TIMEOUT(peer->status(), now + 300, kWait);
    QVERIFY(peer->isOnline());
    // Two starts give two status requests but one contacts request, because the contacts count as
    // loaded after the first.
    QCOMPARE(rig_.arrivals(tl::contacts::TLPGetStatuses::kTypeId).size(), 2);
    QCOMPARE(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).size(), 1);
}

// Three rules in one answer: old entries go, the server's order stays and the first entry for an
// id wins. Ids 3, 1, 3 therefore give "Shops" and "Cafés", neither sorted by id nor renamed to
// "Again".
void TestContextImpl::categoriesFillTheListInOrder()
{
    rig_.model()->businessCategories()->add(99, "stale");
    rig_.answer(tl::business::TLPGetBusinessCategories::kTypeId,
                categories({{3, "Shops"}, {1, "Cafés"}, {3, "Again"}}));
    rig_.context->loadBusinessCategories();
    // Must come before any wait: the answer is handled only once the event loop runs, so an empty
    // list here proves that the call itself clears it.
    QVERIFY(rig_.model()->businessCategories()->list().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(categoryNames(rig_.model()),
                              (QStringList{"Shops", QStringLiteral("Caf\u00e9s")}), kWait);
}

// The first request gets no answer and times out; the repeat gets the "Late" category. The user
// sees nothing of this, only the log does.
void TestContextImpl::categoriesTimeoutResendsAtOnce()
{
    rig_.shrinkTimeouts();
    // Counts the requests the responder saw. It is shared because both the responder and the test
    // hold it, and atomic so that it can be read while the server is still counting.
    auto seen = std::make_shared<std::atomic<int>>(0);
    const QByteArray body = ctxtest::bytesOf(categories({{5, "Late"}}));
    rig_.answer(tl::business::TLPGetBusinessCategories::kTypeId, categories({}));
    rig_.server().setResponder(tl::business::TLPGetBusinessCategories::kTypeId,
                               ctxtest::silenceOnce(body, seen));
    LogRecorder log;
    rig_.context->loadBusinessCategories();
    QTRY_COMPARE_WITH_TIMEOUT(categoryNames(rig_.model()), QStringList{"Late"}, kWait);
    // Removed before the remaining checks, since a failing QCOMPARE leaves the function at once
    // and would otherwise leave the responder set.
    rig_.server().setResponder(tl::business::TLPGetBusinessCategories::kTypeId, {});
    QCOMPARE(seen->load(), 2);
    QCOMPARE(log.count("ERROR TLPGetBusinessCategories Error::RequestTimeout"), 1);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// Unlike a time-out, this error ends the load: one message, no second request. Both counts are
// read after a wait so that a repeat would show.
void TestContextImpl::categoriesLastingErrorShowsOnce()
{
    rig_.fail(tl::business::TLPGetBusinessCategories::kTypeId, tl::TL_errorNotFound());
    rig_.context->loadBusinessCategories();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.shown.size(), 1, kWait);
    QCOMPARE(rig_.facade.shown.first(),
             (QStringList{"showError", "Failed to load data.", QString()}));
    QTest::qWait(300);
    QCOMPARE(rig_.facade.shown.size(), 1);
    QCOMPARE(rig_.arrivals(tl::business::TLPGetBusinessCategories::kTypeId).size(), 1);
}

void TestContextImpl::cancelledCategoriesChangeNothing()
{
    // The 600 ms delay leaves room to cancel after the request has arrived but before its answer
    // is sent.
    rig_.answer(tl::business::TLPGetBusinessCategories::kTypeId, categories({{5, "Late"}}), 600);
    rig_.context->loadBusinessCategories();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::business::TLPGetBusinessCategories::kTypeId).size(),
                              1, kWait);
    rig_.context->cancelRequests();
    // The server must be told to drop exactly this message, so its id is looked up among the
    // arrivals.
    const quint64 sent =
        rig_.arrivals(tl::business::TLPGetBusinessCategories::kTypeId).first().msgId;
    QTRY_VERIFY_WITH_TIMEOUT(rig_.dropAnswers().contains(sent), kWait);
    // Longer than the answer's 600 ms delay, so an answer that still came would have been handled
    // before the list is checked.
    QTest::qWait(1000);
    QVERIFY(rig_.model()->businessCategories()->list().isEmpty());
}

// The server answers with an error on purpose: its log line marks the moment the reply was
// handled, and it shows that a failed receipt is logged but never shown to the user.
void TestContextImpl::receiptCarriesTheMaxId()
{
    crv::base::RVUser* user = rig_.addUser(42);
    rig_.fail(tl::messages::TLPReceiveMessages::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;
    rig_.context->onMessageReceived(user, 55);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR TLPReceiveMessages Error::NotFound"), 1, kWait);
    auto request = requestOf<tl::messages::TLPReceiveMessages>(
        rig_.arrivals(tl::messages::TLPReceiveMessages::kTypeId).first());
    QCOMPARE(request->maxId.value, 55);
    QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->peer.data())->userId.value, 42);
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestContextImpl::navigationStateIsConversations()
{
    rig_.answerDefault(tl::account::TLPUpdateNavigationState::kTypeId);
    rig_.context->sendNavigationState();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPUpdateNavigationState::kTypeId).size(),
                              1, kWait);
    auto request = requestOf<tl::account::TLPUpdateNavigationState>(
        rig_.arrivals(tl::account::TLPUpdateNavigationState::kTypeId).first());
    QCOMPARE(request->states.size(), 1);
    QVERIFY(request->states.first()->asNavigationStateConversations());
}

// A temporary context knows its id and token but has no organisation object, an empty name and no
// editable profiles. Calls that make an ordinary context send requests must leave the server
// without any.
void TestContextImpl::temporaryContext()
{
    crv::base::TempContextImpl temporary(9, QStringLiteral("guest-token"));
    QCOMPARE(temporary.organizationId(), 9);
    QCOMPARE(temporary.organizationToken(), QStringLiteral("guest-token"));
    QCOMPARE(temporary.organizationName(), QString());
    QVERIFY(!temporary.organization());
    QVERIFY(!temporary.hasEditableProfiles());
    QVERIFY(temporary.isTemporary());
    QVERIFY(temporary.canHandleUpdates());
    temporary.model()->init();
    crv::base::RVUser* user = temporary.model()->findOrCreateUser(42);
    temporary.onMessageReceived(user, 5);
    temporary.sendNavigationState();
    temporary.start();
    temporary.reset();
    // The slot never starts the rig's own context, so a request arriving in this time would point
    // to the temporary one.
    QTest::qWait(300);
    QVERIFY(rig_.arrivals(tl::messages::TLPReceiveMessages::kTypeId).isEmpty());
    QVERIFY(rig_.arrivals(tl::account::TLPUpdateNavigationState::kTypeId).isEmpty());
    QVERIFY(rig_.arrivals(tl::contacts::TLPGetContacts::kTypeId).isEmpty());
    QVERIFY(rig_.arrivals(tl::users::TLPGetUsers::kTypeId).isEmpty());
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestContextImpl)
#include "tst_contextimpl.moc"
