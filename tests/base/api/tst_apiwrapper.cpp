// The request object end to end on loopback: one row per method (the call,
// the words the server receives, the envelope, the answer and what follows),
// then the frame's own behaviour: reset, destruction, cancelled and
// replaced handles, wrong answers, time-outs, refused sends and the
// Context's order around the request object.

#include "apirig.h"

#include "config/globalconfig.h"
#include "net/networkserviceimpl.h"
#include "net/rpccallbacks.h"
#include "tl/schema/abuse/abuse.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/users/users.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using apitest::apiLines;
using apitest::ApiRig;
using apitest::bytesOf;
using apitest::Events;
using apitest::kWait;
using apitest::notFound;
using apitest::wordBytes;
using apitest::words;
using crv::base::ApiWrapper;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

using Call = std::function<void(ApiWrapper*, Events*)>;
// Both types are columns of methods_data(), and QtTest stores and fetches column values through
// the meta-type system.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(testserver::RequestRule)

namespace {

// The first number has eight different bytes, so swapped halves or a lost upper half would show in
// the words the server receives.
QSharedPointer<tl::TLInputPhoto> photo()
{
    return QSharedPointer<tl::TL_inputPhoto>::create(TLlong(0x1122334455667788ull), TLlong(0x99));
}

QSharedPointer<tl::TLInputPeer> peer()
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(TLint(42), TLlong(0x77));
}

// The crop expected with a business profile photo; the caller passes only the photo, so the
// request object has to add it.
QSharedPointer<tl::TLInputPhotoCrop> autoCrop()
{
    return QSharedPointer<tl::TL_inputPhotoCropAuto>::create();
}

// A well-formed answer is needed here because this method's answer is decoded before it is
// dropped, as wrongAnswerTypeRunsNoHandler() shows.
QByteArray readStatus()
{
    return bytesOf(tl::messages::TL_messageReadStatus(
        {}, QSharedPointer<tl::TL_mentionedUserEntities>::create()));
}

}  // namespace

// A test gives the server a rule for a method, calls the request object and waits for the arrival.
// It then compares up to three records: what the server received, the lines logged under "api" and
// which of the caller's functions ran. The servers and the connection serve the whole class, while
// the Context and its request object are new for each test.
class TestApiWrapper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void methods_data();
    void methods();

    void optionWords();
    void contextOwnsTheRequestObject();
    void contextResetCancelsBetweenItsSteps();
    void replyAfterResetRunsNothing();
    void replyAfterDestructionRunsNothing();
    void cancelledJoinRunsNeither();
    void navigationStateReplacesThePrevious();
    void navigationStateOnTemporaryContextSendsNothing();
    void organizationPhotoSendsNothing();
    void finishScheduledMeetingInfoNeedsExtendedLog();
    void wrongAnswerTypeRunsNoHandler();
    void emptyResultFunctionConsumesWithoutDecoding();
    void errorOnlyCallbackWithoutFunction();
    void unhandledErrorOfResultCallback();
    void refusedWithoutServiceOrContext();
    void silenceTimesOutAfterThreeSends();

private:
    // Sends a navigation state; true once the server has `arrivals` of them.
    bool navigate(const QSharedPointer<tl::account::TLNavigationState>& state, int arrivals);

    ApiRig rig_;
    QTemporaryDir storage_;
};

void TestApiWrapper::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before the rig starts, so the service comes up with the temporary folder already in
    // place.
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestApiWrapper::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestApiWrapper::init()
{
    // The timings are shared state that silenceTimesOutAfterThreeSends() changes, so each test
    // begins by restoring the defaults.
    crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
    rig_.begin();
}

void TestApiWrapper::cleanup()
{
    // replyAfterDestructionRunsNothing() has called end() already; a second call only clears what
    // is empty.
    rig_.end();
    // A fault the server noted fails the test even when the test's own checks passed.
    QCOMPARE(rig_.server().faults(), QStringList());
}

// "wrapped" tells whether the request must travel inside the organisation's envelope, "lines" what
// the log must hold under "api" and "events" which of the caller's functions must have run, in
// order.
void TestApiWrapper::methods_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<RequestRule>("rule");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("events");

    const RequestRule answered(Reply::Answer);
    const RequestRule failing(Reply::Error, notFound());
    // Rows that leave out lines and events expect none: an unexpected log line or callback fails
    // them.
    auto row = [&](const char* name, Call call, quint32 method, const QByteArray& request,
                   bool wrapped, const RequestRule& rule, const QStringList& lines = {},
                   const QStringList& events = {}) {
        // The values must follow the order of the addColumn() calls above.
        QTest::newRow(name) << call << method << request << wrapped << rule << lines << events;
    };
    // A method whose errors only write the common line: one answered row, one
    // failing row.
    auto logged = [&](const char* name, Call call, quint32 method, const QByteArray& request,
                      bool wrapped, const QString& text) {
        row(qPrintable(QStringLiteral("%1 answered").arg(QLatin1String(name))), call, method,
            request, wrapped, answered);
        // The logged text is passed apart from the row's name because the two differ:
        // updateUserAlias logs "TLPUpdateAlias(TL_aliasTypeUser)".
        row(qPrintable(QStringLiteral("%1 failing").arg(QLatin1String(name))), call, method,
            request, wrapped, failing, {QStringLiteral("ERROR %1 Error::NotFound").arg(text)});
    };

    using namespace tl;
    logged(
        "editBusinessProfilePhoto",
        [](ApiWrapper* api, Events*) { api->editBusinessProfilePhoto(photo()); },
        business::TLPEditBusinessProfilePhoto::kTypeId,
        bytesOf(business::TLPEditBusinessProfilePhoto(photo(), autoCrop())), true,
        "TLPEditBusinessProfilePhoto");
    logged(
        "addBusinessProfileGalleryPhoto",
        [](ApiWrapper* api, Events*) { api->addBusinessProfileGalleryPhoto(photo()); },
        business::TLPAddBusinessProfileGalleryPhoto::kTypeId,
        bytesOf(business::TLPAddBusinessProfileGalleryPhoto(photo())), true,
        "TLPAddBusinessProfileGalleryPhoto");
    // The expected words are written by hand, so they do not depend on the schema's writer. A
    // 64-bit id goes out low word first: 0x1122334455667788 becomes 0x55667788, 0x11223344.
    logged(
        "delBusinessProfileGalleryPhoto",
        [](ApiWrapper* api, Events*) { api->delBusinessProfileGalleryPhoto(0x1122334455667788); },
        business::TLPDelBusinessProfileGalleryPhoto::kTypeId,
        wordBytes({0xb0c29584, 0x55667788, 0x11223344}), true, "TLPDelBusinessProfileGalleryPhoto");

    const auto readStatusCall = [](ApiWrapper* api, Events*) {
        api->getMessageReadStatus(peer(), 17);
    };
    const QByteArray readStatusRequest =
        bytesOf(messages::TLPGetMessageReadStatus(peer(), TLint(17)));
    // Not made with logged(), because the answered row needs a body that can be decoded.
    row("getMessageReadStatus answered", readStatusCall, messages::TLPGetMessageReadStatus::kTypeId,
        readStatusRequest, true, RequestRule(Reply::Answer, readStatus()));
    row("getMessageReadStatus failing", readStatusCall, messages::TLPGetMessageReadStatus::kTypeId,
        readStatusRequest, true, failing, {"ERROR TLPGetMessageReadStatus Error::NotFound"});

    const auto join = [](ApiWrapper* api, Events* events) {
        api->joinConversationByToken("invite-token", events->done(), events->failed());
    };
    const QByteArray joinRequest =
        bytesOf(conversation::TLPJoinConversation(TLstring("invite-token")));
    row("joinConversationByToken answered", join, conversation::TLPJoinConversation::kTypeId,
        joinRequest, true, answered, {}, {"done"});
    // The failure goes to the caller's function and is not logged, so the row expects no line. 109
    // is the code that function gets for the not-found error.
    row("joinConversationByToken failing", join, conversation::TLPJoinConversation::kTypeId,
        joinRequest, true, failing, {}, {"failed 109"});
    const auto joinAnonymous = [](ApiWrapper* api, Events* events) {
        api->joinAnonymousConversationByToken("invite-token", "Guest", events->done(),
                                              events->failed());
    };
    // Token first, then the name; the two strings differ, so an exchange would be noticed.
    const QByteArray joinAnonymousRequest =
        wordBytes({0x57786872}) + bytesOf(TLstring("invite-token")) + bytesOf(TLstring("Guest"));
    row("joinAnonymousConversationByToken answered", joinAnonymous,
        anonymous::TLPJoinAnonymousConversationByToken::kTypeId, joinAnonymousRequest, true,
        answered, {}, {"done"});
    row("joinAnonymousConversationByToken failing", joinAnonymous,
        anonymous::TLPJoinAnonymousConversationByToken::kTypeId, joinAnonymousRequest, true,
        failing, {}, {"failed 109"});

    using calls::scheduled::meeting::TLPFinishScheduledMeeting;
    // The id has its top bit set, so it must pass through as a full unsigned 64-bit value: words 9
    // and 0x80000000.
    const auto finish = [](ApiWrapper* api, Events* events) {
        api->finishScheduledMeeting(0x8000000000000009ull, events->done(), events->failed());
    };
    // Empty functions are allowed; the log lines must be the same as with functions.
    const auto finishQuietly = [](ApiWrapper* api, Events*) {
        api->finishScheduledMeeting(0x8000000000000009ull, {}, {});
    };
    const QByteArray finishRequest = wordBytes({0xbfade964, 9, 0x80000000});
    // Unlike the joins, this method both logs and calls the caller's functions, on success as well
    // as on failure.
    row("finishScheduledMeeting answered", finish, TLPFinishScheduledMeeting::kTypeId,
        finishRequest, true, answered, {"INFO TLPFinishScheduledMeeting"}, {"done"});
    row("finishScheduledMeeting failing", finish, TLPFinishScheduledMeeting::kTypeId, finishRequest,
        true, failing, {"ERROR TLPFinishScheduledMeeting Error::NotFound"}, {"failed 109"});
    row("finishScheduledMeeting answered without functions", finishQuietly,
        TLPFinishScheduledMeeting::kTypeId, finishRequest, true, answered,
        {"INFO TLPFinishScheduledMeeting"});
    row("finishScheduledMeeting failing without functions", finishQuietly,
        TLPFinishScheduledMeeting::kTypeId, finishRequest, true, failing,
        {"ERROR TLPFinishScheduledMeeting Error::NotFound"});

    // Only the low 32 bits of the user id are sent, so 0x100000005 arrives as 5. The block,
    // unblock, spam and delete rows use ids of the same kind.
    logged(
        "editContact",
        [](ApiWrapper* api, Events*) { api->editContact(0x100000005, "Ann", "Lee"); },
        contacts::TLPEditContact::kTypeId,
        bytesOf(contacts::TLPEditContact(TLint(5), TLstring("Ann"), TLstring("Lee"))), true,
        "TLPEditContact");
    // A single contact is sent as a vector: the vector's word, a count of 1, then the id 6.
    logged(
        "deleteContact", [](ApiWrapper* api, Events*) { api->deleteContact(0x100000006); },
        contacts::TLPDeleteContacts::kTypeId, wordBytes({0xedb9ce0d, 0x1cb5c415, 1, 6}), true,
        "TLPDeleteContacts");
    // One more word follows the photo, although the caller gives nothing but the photo.
    logged(
        "updateProfilePhoto", [](ApiWrapper* api, Events*) { api->updateProfilePhoto(photo()); },
        photos::TLPEditProfilePhoto::kTypeId,
        wordBytes({0xa4f00618}) + bytesOf(*photo()) + wordBytes({0xfaf3d6e8}), true,
        "TLPEditProfilePhoto");
    logged(
        "updateUserAlias", [](ApiWrapper* api, Events*) { api->updateUserAlias("ann.lee"); },
        alias::TLPUpdateAlias::kTypeId,
        wordBytes({0xbb27b0c9, 0x0806b293}) + bytesOf(TLstring("ann.lee")), true,
        "TLPUpdateAlias(TL_aliasTypeUser)");
    // The one state is wrapped in a vector of one (count 1, the state's word, 12), and an empty
    // vector follows it. navigationStateReplacesThePrevious() relies on this layout.
    logged(
        "updateNavigationState",
        [](ApiWrapper* api, Events*) {
            api->updateNavigationState(
                QSharedPointer<account::TL_navigationStateChatInfo>::create(TLint(12)));
        },
        account::TLPUpdateNavigationState::kTypeId,
        wordBytes({0x3ea3965b, 0x1cb5c415, 1, 0xca4ed579, 12, 0x1cb5c415, 0}), true,
        "TLPUpdateNavigationState");

    logged(
        "editChatHistoryVisibility",
        [](ApiWrapper* api, Events*) { api->editChatHistoryVisibility(peer(), true); },
        conversation::TLPEditChatHistoryVisibility::kTypeId,
        bytesOf(conversation::TLPEditChatHistoryVisibility(peer(), tl::core::TLBool(true))), true,
        "TLPEditChatHistoryVisibility");
    logged(
        "resetNotifySettings", [](ApiWrapper* api, Events*) { api->resetNotifySettings(); },
        users::TLPResetUserNotifySettings::kTypeId, wordBytes({0x86b77e2a}), true,
        "TLPResetUserNotifySettings");

    // Blocking and unblocking are sent without the organisation's envelope, hence false here and
    // in the next entry.
    logged(
        "blockUser", [](ApiWrapper* api, Events*) { api->blockUser(0x100000005); },
        account::TLPBlock::kTypeId, wordBytes({0xf13c3406, 5}), false, "TLPBlock");
    logged(
        "unblockUser", [](ApiWrapper* api, Events*) { api->unblockUser(0x100000005); },
        account::TLPUnblock::kTypeId, wordBytes({0x975c4b9b, 5}), false, "TLPUnblock");
    logged(
        "reportSpam", [](ApiWrapper* api, Events*) { api->reportSpam(0x100000005); },
        abuse::TLPReportSpam::kTypeId, wordBytes({0x3c9ce2a2, 5}), true, "TLPReportSpam");
    // A negative id keeps its bits: -2 goes out as 0xfffffffe.
    logged(
        "startBot", [](ApiWrapper* api, Events*) { api->startBot(-2); }, bot::TLPStartBot::kTypeId,
        wordBytes({0x4cd58a98, 0xfffffffe}), true, "TLPStartBot");
    logged(
        "stopBot", [](ApiWrapper* api, Events*) { api->stopBot(0x7fffffff); },
        bot::TLPStopBot::kTypeId, wordBytes({0xbb550cce, 0x7fffffff}), true, "TLPStopBot");
}

void TestApiWrapper::methods()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, request);
    QFETCH(bool, wrapped);
    QFETCH(RequestRule, rule);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, events);

    // The rule has to be in place before the call, because the strict server wants a responder for
    // every method sent.
    rig_.server().setRule(method, rule);
    LogRecorder log;
    Events seen;
    call(rig_.api(), &seen);

    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(method).first();
    // Compared as lists of words, so a mismatch is reported by the position of the word.
    QCOMPARE(words(arrival.method), words(request));
    QCOMPARE(arrival.inOrganization, wrapped);
    if (wrapped) {
        QCOMPARE(arrival.organizationId, apitest::kOrganization);
        QCOMPARE(arrival.organizationToken, apitest::organizationToken());
    }
    // A wrapped request is recorded under the envelope's constructor with the method inside it; an
    // unwrapped one is the method itself.
    QCOMPARE(arrival.constructorId, wrapped ? quint32(0x99ed7f32) : method);

    // The log and the events are complete only once the answer has been handled, so they are
    // compared after nothing is pending.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(apiLines(log), lines);
    QCOMPARE(seen.seen, events);
}

// An options word holds the number of sends in its upper 32 bits and the time-out in milliseconds
// in the lower ones. The usual word is thus 3 sends of 5000 ms, the alias word 2 sends of 2000 ms.
void TestApiWrapper::optionWords()
{
    const crv::rpc::RequestOptions usual = crv::base::requestOptions(crv::base::kRequestOptions);
    QCOMPARE(usual.timeout, quint32(5000));
    QCOMPARE(usual.maxSends, 3);
    const crv::rpc::RequestOptions alias =
        crv::base::requestOptions(crv::base::kAliasRequestOptions);
    QCOMPARE(alias.timeout, quint32(2000));
    QCOMPARE(alias.maxSends, 2);
    // Freshly built timings must carry the same two words, since init() restores them this way.
    const crv::base::ApiRequestTimings defaults;
    QCOMPARE(defaults.request, crv::base::kRequestOptions);
    QCOMPARE(defaults.alias, crv::base::kAliasRequestOptions);
}

void TestApiWrapper::contextOwnsTheRequestObject()
{
    ApiWrapper* api = rig_.api();
    QVERIFY(api);
    QCOMPARE(api->context(), rig_.context.get());
    // The cast makes both sides the same pointer type; a base class pointer may also hold another
    // address than the object's own.
    QCOMPARE(api->organizationContext(),
             static_cast<crv::base::IOrganizationContext*>(rig_.context.get()));
    QVERIFY(!api->hasPendingRequests());

    // A request object without a Context is allowed; refusedWithoutServiceOrContext() sends
    // through one.
    ApiWrapper alone(nullptr);
    QCOMPARE(alone.organizationContext(), nullptr);
}

// The Context cancels its own requests while the request object's are still
// pending, and its members hear of the reset once those are gone.
void TestApiWrapper::contextResetCancelsBetweenItsSteps()
{
    // A held request stays pending, so there is something to cancel while the reset runs.
    rig_.server().setRule(tl::account::TLPBlock::kTypeId, RequestRule(Reply::Hold));
    rig_.api()->blockUser(1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(tl::account::TLPBlock::kTypeId).size(), 1,
                              kWait);
    // -1 stands for a hook that never ran, which a plain bool could not tell from "nothing
    // pending".
    int pendingAtCancel = -1;
    int pendingAtMembers = -1;
    rig_.context->onCancelRequests = [&] {
        pendingAtCancel = int(rig_.api()->hasPendingRequests());
    };
    rig::RecordingMember member(rig_.context.get());
    member.onCall = [&](const rig::Call& call) {
        if (call.name == "onContextReset")
            pendingAtMembers = int(rig_.api()->hasPendingRequests());
    };
    rig_.context->reset();
    QCOMPARE(pendingAtCancel, 1);
    QCOMPARE(pendingAtMembers, 0);
    const quint64 msgId = rig_.server().arrivals(tl::account::TLPBlock::kTypeId).first().msgId;
    // The cancelled request is also withdrawn at the server, by its own message id.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    rig_.server().releaseHeld();
}

void TestApiWrapper::replyAfterResetRunsNothing()
{
    using Request = tl::calls::scheduled::meeting::TLPFinishScheduledMeeting;
    using Navigation = tl::account::TLPUpdateNavigationState;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Hold));
    // The navigation request is kept in a handle of its own, so the reset has to reach it
    // separately from the ordinary one.
    rig_.server().setRule(Navigation::kTypeId, RequestRule(Reply::Hold));
    LogRecorder log;
    Events seen;
    rig_.api()->finishScheduledMeeting(1, seen.done(), seen.failed());
    rig_.api()->updateNavigationState(
        QSharedPointer<tl::account::TL_navigationStateConversations>::create());
    // Both requests must have reached the server before the reset, so that there are two answers
    // to drop.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 2, kWait);
    QVERIFY(rig_.api()->hasPendingRequests());

    // The pending request and the one in the navigation handle both go.
    rig_.api()->reset();
    QVERIFY(!rig_.api()->hasPendingRequests());
    QList<quint64> sent{rig_.server().arrivals(Request::kTypeId).first().msgId,
                        rig_.server().arrivals(Navigation::kTypeId).first().msgId};
    // The order in which the drops arrive is not part of the rule, so both lists are sorted before
    // they are compared.
    std::sort(sent.begin(), sent.end());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers().size(), 2, kWait);
    QList<quint64> dropped = rig_.dropAnswers();
    std::sort(dropped.begin(), dropped.end());
    QCOMPARE(dropped, sent);
    rig_.server().releaseHeld();
    // Nothing signals that a reply was ignored, so the released answers get a fixed time to arrive
    // before the checks for silence.
    QTest::qWait(300);
    QCOMPARE(seen.seen, QStringList());
    QCOMPARE(apiLines(log), QStringList());
}

void TestApiWrapper::replyAfterDestructionRunsNothing()
{
    using Request = tl::calls::scheduled::meeting::TLPFinishScheduledMeeting;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Hold));
    LogRecorder log;
    Events seen;
    rig_.api()->finishScheduledMeeting(1, seen.done(), seen.failed());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    const quint64 msgId = rig_.server().arrivals(Request::kTypeId).first().msgId;

    // Destroys the Context and the request object with it. From here on rig_.api() has no Context
    // to ask, but the server and its records stay usable.
    rig_.end();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    rig_.server().releaseHeld();
    QTest::qWait(300);
    QCOMPARE(seen.seen, QStringList());
    QCOMPARE(apiLines(log), QStringList());
}

void TestApiWrapper::cancelledJoinRunsNeither()
{
    rig_.server().setRule(tl::conversation::TLPJoinConversation::kTypeId, RequestRule(Reply::Hold));
    Events seen;
    crv::AbstractAsyncOp handle =
        rig_.api()->joinConversationByToken("t", seen.done(), seen.failed());
    // The handle is live while the server holds the answer, which gives the cancel below a running
    // request to act on.
    QVERIFY(!handle.isNull());
    QVERIFY(!handle.isFinished());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);

    handle.cancel();
    // Cancelling through the caller's handle also removes the request from the request object's
    // pending ones, at once.
    QVERIFY(!rig_.api()->hasPendingRequests());
    const quint64 msgId =
        rig_.server().arrivals(tl::conversation::TLPJoinConversation::kTypeId).first().msgId;
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    rig_.server().releaseHeld();
    QTest::qWait(300);
    // A cancel is not reported as a failure: neither function hears of it.
    QCOMPARE(seen.seen, QStringList());
}

// The number is the total since the records were cleared, not the count of new arrivals, so a
// second call in the same test passes 2.
bool TestApiWrapper::navigate(const QSharedPointer<tl::account::TLNavigationState>& state,
                              int arrivals)
{
    rig_.api()->updateNavigationState(state);
    return QTest::qWaitFor(
        [&] {
            return rig_.server().arrivals(tl::account::TLPUpdateNavigationState::kTypeId).size() ==
                   arrivals;
        },
        kWait);
}

// A second navigation state cancels the first, whose failure is never heard.
void TestApiWrapper::navigationStateReplacesThePrevious()
{
    using Request = tl::account::TLPUpdateNavigationState;
    // The error comes late, so the first request is still pending when the second state is sent.
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Error, notFound(), 400));
    LogRecorder log;
    QVERIFY(navigate(QSharedPointer<tl::account::TL_navigationStateConversations>::create(), 1));
    QVERIFY(navigate(QSharedPointer<tl::account::TL_navigationStateChatInfo>::create(TLint(3)), 2));
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(Request::kTypeId);
    // The method's word, the vector's word and the count come first; words 3 and 4 are the state's
    // own word and its value 3, which proves that the second state arrived.
    QCOMPARE(words(arrivals[1].method).mid(3, 2), (QList<quint32>{0xca4ed579, 3}));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{arrivals[0].msgId}, kWait);

    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    // Waits past the delay of the first error, which would have been logged by now if it were
    // still heard.
    QTest::qWait(600);
    // Two requests went out but one line is logged, that of the second.
    QCOMPARE(apiLines(log), QStringList{"ERROR TLPUpdateNavigationState Error::NotFound"});
}

// On a temporary Context nothing goes out and the request held before stays
// pending: its failure is still heard.
void TestApiWrapper::navigationStateOnTemporaryContextSendsNothing()
{
    using Request = tl::account::TLPUpdateNavigationState;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Error, notFound(), 500));
    LogRecorder log;
    QVERIFY(navigate(QSharedPointer<tl::account::TL_navigationStateConversations>::create(), 1));

    // Switched only now, because the first state could not have been sent from a temporary
    // Context.
    rig_.context->temporary = true;
    rig_.api()->updateNavigationState(
        QSharedPointer<tl::account::TL_navigationStateSettings>::create());
    // The earlier request survives the refused call, so the handle must not be cancelled before
    // the Context is found to be temporary.
    QVERIFY(rig_.api()->hasPendingRequests());
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log),
                              QStringList{"ERROR TLPUpdateNavigationState Error::NotFound"}, kWait);
    QCOMPARE(rig_.server().arrivals(Request::kTypeId).size(), 1);
    // No drop was asked for either, so the first request ended by its own error.
    QCOMPARE(rig_.dropAnswers(), QList<quint64>());
}

void TestApiWrapper::organizationPhotoSendsNothing()
{
    rig_.server().setRule(tl::account::TLPBlock::kTypeId, RequestRule(Reply::Answer));
    LogRecorder log;
    rig_.api()->updateOrganizationPhoto(photo());
    QVERIFY(!rig_.api()->hasPendingRequests());
    // A marker request: once it has arrived, a photo request sent before it should be among the
    // records too, so the list of methods below proves that none went out.
    rig_.api()->blockUser(8);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(tl::account::TLPBlock::kTypeId).size(), 1,
                              kWait);
    QCOMPARE(rig_.requestMethods(), QList<quint32>{tl::account::TLPBlock::kTypeId});
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(apiLines(log), QStringList());
}

void TestApiWrapper::finishScheduledMeetingInfoNeedsExtendedLog()
{
    using Request = tl::calls::scheduled::meeting::TLPFinishScheduledMeeting;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    LogRecorder log;
    crv::AppLog::instance()->setLogLevel(crv::LogNormal);
    Events seen;
    rig_.api()->finishScheduledMeeting(2, seen.done(), seen.failed());
    // The caller's function runs at either log level; only the INFO line depends on it.
    QTRY_COMPARE_WITH_TIMEOUT(seen.seen, QStringList{"done"}, kWait);
    // The level belongs to the one AppLog instance, so it is put back for the tests that follow.
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    QCOMPARE(apiLines(log), QStringList());
}

// The factory refuses the answer inside the session's dispatch, which
// reports a stream error; neither function runs.
void TestApiWrapper::wrongAnswerTypeRunsNoHandler()
{
    using Request = tl::calls::scheduled::meeting::TLPFinishScheduledMeeting;
    // The first word is not the type this method answers with, so the answer cannot be built.
    rig_.server().setRule(Request::kTypeId,
                          RequestRule(Reply::Answer, wordBytes({0x12345678, 0, 0})));
    LogRecorder log;
    Events seen;
    rig_.api()->finishScheduledMeeting(3, seen.done(), seen.failed());
    // The wait is on the stream error, as no callback will run to signal the end.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.environment.streamErrors, 1, kWait);
    // The request counts as finished although nobody was told its result.
    QVERIFY(!rig_.api()->hasPendingRequests());
    QCOMPARE(seen.seen, QStringList());
    QCOMPARE(apiLines(log), QStringList());
    QCOMPARE(log.count("CRITICAL"), 1);
    // The critical line names the word that was refused.
    QCOMPARE(log.count("0x12345678"), 1);

    // The read status is decoded before it is dropped.
    using ReadStatus = tl::messages::TLPGetMessageReadStatus;
    rig_.server().setRule(ReadStatus::kTypeId,
                          RequestRule(Reply::Answer, wordBytes({0x12345678, 0, 0})));
    rig_.api()->getMessageReadStatus(peer(), 4);
    // The counter goes on from the first half of the test, so this second error makes it 2.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.environment.streamErrors, 2, kWait);
    QVERIFY(!rig_.api()->hasPendingRequests());
    QCOMPARE(apiLines(log), QStringList());
}

// Through a sender of its own: the maker's callback with no result function
// claims the answer and does not decode it (a wrong type would be reported).
void TestApiWrapper::emptyResultFunctionConsumesWithoutDecoding()
{
    using Request = tl::messages::TLPGetMessageReadStatus;
    // An answer of the wrong type makes decoding visible: any attempt would add a stream error.
    rig_.server().setRule(Request::kTypeId,
                          RequestRule(Reply::Answer, wordBytes({0x12345678, 0, 0})));
    nettest::TestSender sender;
    // The read status request travels within the organisation, so the sender needs a Context for
    // it.
    sender.context = rig_.context.get();
    int errors = 0;
    sender.send(QSharedPointer<Request>::create(peer(), TLint(1)),
                crv::rpc::makeCallback<Request::Answer>({}, [&](crv::Error) { ++errors; }),
                crv::rpc::RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!sender.hasPendingRequests(), kWait);
    // Leaves time for a late stream error before the zero is checked.
    QTest::qWait(100);
    QCOMPARE(rig_.service.environment.streamErrors, 0);
    QCOMPARE(errors, 0);
}

void TestApiWrapper::errorOnlyCallbackWithoutFunction()
{
    rig_.server().setRule(tl::account::TLPBlock::kTypeId, RequestRule(Reply::Error, notFound()));
    nettest::TestSender sender;
    LogRecorder log;
    // This sender has no Context and needs none, since blocking is sent outside the organisation's
    // envelope.
    sender.send(QSharedPointer<tl::account::TLPBlock>::create(TLint(1)),
                crv::rpc::makeErrorCallback({}), crv::rpc::RequestOptions{});
    QTRY_VERIFY_WITH_TIMEOUT(!sender.hasPendingRequests(), kWait);
    QCOMPARE(log.count("RpcCallbackErrorEx() unhandled rpc error: Error::NotFound"), 1);
    // The first count shows that the text was logged once at any level, this one that the line was
    // an ERROR.
    QCOMPARE(log.count("ERROR RpcCallbackErrorEx() unhandled rpc error: Error::NotFound"), 1);
}

void TestApiWrapper::unhandledErrorOfResultCallback()
{
    using Request = tl::conversation::TLPJoinConversation;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Silence));
    nettest::TestSender sender;
    sender.context = rig_.context.get();
    LogRecorder log;
    bool answered = false;
    sender.send(QSharedPointer<Request>::create(TLstring("t")),
                crv::rpc::makeCallback<Request::Answer>(
                    [&](QSharedPointer<Request::Answer>) { answered = true; }, {}),
                crv::rpc::RequestOptions{300, 1});
    QTRY_VERIFY_WITH_TIMEOUT(!sender.hasPendingRequests(), kWait);
    const QString text = QStringLiteral(
        "RpcCallbackResultEx() unhandled rpc error: "
        "Error::RequestTimeout");
    QCOMPARE(log.count(text), 1);
    // An unhandled time-out is written as WARN, while the not-found error of the previous test is
    // an ERROR.
    QCOMPARE(log.count(QStringLiteral("WARN ") + text), 1);
    QVERIFY(!answered);
}

// No service: nothing goes out and nothing runs. No Context: the sender
// refuses the organisation's request and the handler gets code 3.
void TestApiWrapper::refusedWithoutServiceOrContext()
{
    LogRecorder log;
    Events seen;
    crv::rpc::setNetworkService(nullptr);
    const crv::AbstractAsyncOp handle =
        rig_.api()->joinConversationByToken("t", seen.done(), seen.failed());
    rig_.api()->blockUser(1);
    // Restored before the first check: a failing QVERIFY returns from the function and would leave
    // later tests without a service.
    crv::rpc::setNetworkService(rig_.service.service);
    // A null handle is how the caller learns that the join was never sent.
    QVERIFY(handle.isNull());
    QVERIFY(!rig_.api()->hasPendingRequests());

    ApiWrapper alone(nullptr);
    alone.reportSpam(4);
    QVERIFY(!alone.hasPendingRequests());
    QCOMPARE(log.count("CRITICAL - rpc - unable to send request with null context"), 1);
    // The refusal reaches the method's usual error handler, so it is logged like an error from the
    // server.
    QCOMPARE(apiLines(log),
             QStringList{QStringLiteral("ERROR TLPReportSpam ") + crv::Error::codeName(3)});
    QTest::qWait(200);
    // Even the failed function stays silent when there is no service.
    QCOMPARE(seen.seen, QStringList());
    QCOMPARE(rig_.requestMethods(), QList<quint32>());
}

// The usual options word: three sends, the session doubling the wait after
// each (5 s, 10 s, 15 s), then code 1.
void TestApiWrapper::silenceTimesOutAfterThreeSends()
{
    // Three sends of 500 ms, the time-out growing with each send.
    crv::base::apiRequestTimings().request = 3ull << 32 | 500;
    // The server records each send but never answers, so the request can end only by its own
    // time-out.
    rig_.server().setRule(tl::account::TLPBlock::kTypeId, RequestRule(Reply::Silence));
    LogRecorder log;
    rig_.api()->blockUser(0x100000005);
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log), QStringList{"ERROR TLPBlock Error::RequestTimeout"},
                              kWait);
    const QList<testserver::ClientItem> arrivals =
        rig_.server().arrivals(tl::account::TLPBlock::kTypeId);
    QCOMPARE(arrivals.size(), 3);
    // The waits are about 500 ms and then 1000 ms; the limits sit 50 ms lower to allow for timer
    // jitter. There is no upper limit, so a slow machine does not fail the test.
    QVERIFY(arrivals[1].msecs - arrivals[0].msecs >= 450);
    QVERIFY(arrivals[2].msecs - arrivals[1].msecs >= 950);
}

QTEST_MAIN(TestApiWrapper)
#include "tst_apiwrapper.moc"
