// The calls controller of a Context against the loopback test server: the
// conference calls list, a call's full participant list, the scheduled-call
// and meeting actions and the paged lists, with the words each request
// sends, what the answers change in the model and what the user sees.

#include "callsrig.h"

#include "base/model/rvchat.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/userid.h"

#include <QScopeGuard>
#include <QTranslator>

#include <atomic>
#include <limits>
#include <memory>

using namespace callstest;
using crv::base::ScheduledCallType;
using crv::base::ScheduledMeetingType;
using profiletest::kPersonId;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace sc = tl::calls::scheduled;
namespace mt = tl::calls::scheduled::meeting;
namespace rc = tl::calls::recent;

namespace {

// A column of the current data row.
template <typename T>
T fetch(const char* name)
{
    // qData() looks the column up by name and returns an untyped pointer, so T must be the very
    // type given to addColumn(); nothing is converted here.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
const PeerId kChat5{PeerId::Chat, 5};
const PeerId kChat6{PeerId::Chat, 6};
// Needs more than 32 bits: the id travels as the words 1 and 5 and prints as 21474836481, so a cut
// to 32 bits would show as 1.
const PeerId kAnonymous{PeerId::AnonymousChat, 0x500000001};
// meetingAccept() puts both chats into the model: this one with the user as a member, the next
// with the user as an outsider.
constexpr qint32 kMemberChat = 301;
constexpr qint32 kOutsiderChat = 302;

crv::base::ConferenceCallType democracy()
{
    return crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true);
}

// "<type>:<id>=<call id>" for each of the known conversations holding a call.
QStringList callsOf(crv::base::RVModel* model)
{
    // The order is that of the loop below, not the model's, so expected lists must name chat 5,
    // chat 6 and the anonymous chat in that order. Calls of other conversations don't appear.
    QStringList out;
    for (const PeerId& peer : {kChat5, kChat6, kAnonymous}) {
        if (crv::base::ConferenceCall* call = model->conferenceCall(peer))
            out.append(QStringLiteral("%1:%2=%3").arg(peer.type).arg(peer.id).arg(call->id()));
    }
    return out;
}

// Builds the body of a successful answer. An empty list is still an answer, one saying that no
// calls are running, and not an error.
QByteArray callsAnswer(const QList<QPair<PeerId, qint64>>& calls)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<conf::TLConferenceCall>> list;
    for (const auto& [peer, id] : calls)
        list.append(conferenceCallRecord(peer, id));
    return bytes(conf::TL_getConferenceCallsResponse(list));
}

// Members and outsiders get the same chat except for the role, so a difference in behaviour
// between them comes from the role alone.
QSharedPointer<tl::TLChat> chatRecord(qint32 id, bool member)
{
    auto ring = QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create();
    auto write = QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create();
    QSharedPointer<tl::TLRole> role;
    if (member)
        role = QSharedPointer<tl::TL_roleRegular>::create();
    else
        role = QSharedPointer<tl::TL_roleOutsider>::create();
    return QSharedPointer<tl::TL_chatPublic>::create(
        TLint(id), TLstring(QStringLiteral("Team")), TLstring(QStringLiteral("team")), role,
        TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(3), TLint(1),
        TLint(1600000000), ring, TLstring(QString()), write);
}

// userId decides whether the model finds the peer: scheduledCallUnknownPeer() passes 999 and gets
// an event whose peer() is null.
sc::TL_scheduledCall scheduledCallRecord(qint64 id, qint32 userId, qint64 startAt)
{
    return sc::TL_scheduledCall(
        TLlong(quint64(id)), QSharedPointer<tl::TL_peerUser>::create(TLint(userId)),
        TLint(kPersonId), TLstring(QStringLiteral("Sync")), dateTime(startAt), TLBool(false));
}

// A chatId of 0 makes a meeting without a chat. The token is derived from the id, so meeting 62
// starts with tok-62.
mt::TL_scheduledMeeting meetingRecord(qint64 id, qint32 chatId, qint64 startAt = 1800000000)
{
    return mt::TL_scheduledMeeting(TLlong(quint64(id)), TLint(kPersonId),
                                   TLstring(QStringLiteral("Weekly")), dateTime(startAt),
                                   TLstring(QStringLiteral("tok-%1").arg(id)), TLint(chatId),
                                   TLBool(false), TLBool(false));
}

QByteArray floodWait()
{
    return bytes(tl::TL_errorBadRequestFloodWait20());
}

// This record belongs to the process-wide manager, not to the rig's Context, so a state set by one
// test would carry over. That's why init() resets it.
crv::CallEntity* currentCall()
{
    return crv::calls::CallsManager::instance()->callEntity();
}

}  // namespace

class TestCallsController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase()
    {
        rig_.endCase();
        crv::calls::CallsManager::deleteInstance();
    }
    // Qt Test runs this before each data row as well as before each plain test, so every row
    // starts from a new rig_.begin() and an empty call record.
    void init()
    {
        rig_.begin();
        currentCall()->reset();
    }
    void cleanup() { rig_.end(); }

    void timingDefaults();
    void oneControllerPerContext();
    void startingUpdatesAsksForConferenceCalls();

    void conferenceCalls_data();
    void conferenceCalls();
    void secondRequestSupersedesFirst();
    void requestsUseTheTimingRecord();
    void answerAfterResetOrEnd_data();
    void answerAfterResetOrEnd();

    void fullInfo_data();
    void fullInfo();
    void fullInfoWithoutConferencePeer();

    void scheduledCallAccept();
    void scheduledCallUnknownPeer_data();
    void scheduledCallUnknownPeer();
    void scheduledCallErrors_data();
    void scheduledCallErrors();
    void scheduledCallCancelHoldsOneInput();

    void firstPages_data();
    void firstPages();
    void pages_data();
    void pages();
    void pendingPage_data();
    void pendingPage();
    void askedAgainAfterPassingError_data();
    void askedAgainAfterPassingError();
    void notAskedAgain_data();
    void notAskedAgain();
    void temporaryContextSendsNothing();

    void meetingAccept_data();
    void meetingAccept();
    void joinFromInvitation_data();
    void joinFromInvitation();
    void revokeLinkStoresToken();
    void loadParticipantsReplacesTheList();
    void loadParticipantsMeetingGone();
    void translatedTexts_data();
    void translatedTexts();

private:
    CallsRig rig_;
};

void TestCallsController::timingDefaults()
{
    // A fresh record is read here instead of callsControllerTimings(), which other tests change,
    // so these are the built-in values.
    const crv::calls::CallsControllerTimings defaults;
    QCOMPARE(defaults.send.timeout, quint32(5000));
    QCOMPARE(defaults.send.maxSends, 3);
    QCOMPARE(defaults.floodWaitRetryMs, 20000);
    QCOMPARE(defaults.listRetryMs, 2000);
}

void TestCallsController::oneControllerPerContext()
{
    CallsController* controller = rig_.controller();
    QVERIFY(controller);
    QVERIFY(rig_.calendar());
    QCOMPARE(controller->context(), rig_.api.context.get());
    // The cast gives both sides the interface type. A base's address may differ from that of the
    // whole object, and QCOMPARE() wants matching types.
    QCOMPARE(controller->organizationContext(),
             static_cast<crv::base::IOrganizationContext*>(rig_.api.context.get()));
    // Two controls, matching the calls controller and the calendar looked up above.
    QCOMPARE(rig_.api.context->callsControls().size(), 2);

    apitest::ApiTestContext other(8);
    QVERIFY(CallsController::of(&other));
    // A second Context has a controller of its own, so no request state is shared between the two.
    QVERIFY(CallsController::of(&other) != controller);
}

void TestCallsController::startingUpdatesAsksForConferenceCalls()
{
    // Prepared before startUpdates(), because that call is what sends the request.
    rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer({{kChat5, 900}}));
    rig_.api.context->startUpdates();
    QVERIFY(rig_.waitArrivals(conf::TLPGetConferenceCalls::kTypeId, 1));
    // The request's arrival at the server says nothing about the answer having been handled, so
    // the model is polled until the call is there.
    QTRY_COMPARE_WITH_TIMEOUT(callsOf(rig_.model()), QStringList{"1:5=900"}, apitest::kWait);
    // The update streams' own requests are not this test's business.
    rig_.server().clearRecords();
    rig_.api.context->pauseUpdates();
}

void TestCallsController::conferenceCalls_data()
{
    // before and after use the form of callsOf(): "1:5=900" is call 900 in the conversation of
    // type 1 with id 5.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("lines");

    // All three changes in one answer: chat 5 moves from call 1 to 900, chat 6 loses its call
    // because the answer doesn't list it, and the anonymous chat gains one.
    QTest::newRow("listed calls replace the model's")
        << QStringList{"1:5=1", "1:6=2"} << false << callsAnswer({{kChat5, 900}, {kAnonymous, 901}})
        << QStringList{"1:5=900", "5:21474836481=901"} << QStringList{"loaded"} << QStringList();
    QTest::newRow("the same call stays")
        << QStringList{"1:5=900"} << false << callsAnswer({{kChat5, 900}}) << QStringList{"1:5=900"}
        << QStringList{"loaded"} << QStringList();
    // No calls in the answer means none are running, so both known calls go.
    QTest::newRow("an empty list removes all")
        << QStringList{"1:5=1", "5:21474836481=3"} << false << callsAnswer({}) << QStringList()
        << QStringList{"loaded"} << QStringList();
    // A failed request tells nothing about the running calls: the model stays as it was, and the
    // caller gets the failure callback.
    QTest::newRow("an error") << QStringList{"1:5=1"} << true << apitest::notFound()
                              << QStringList{"1:5=1"} << QStringList{"failed"}
                              << QStringList{"ERROR TLPGetConferenceCalls Error::NotFound"};
}

void TestCallsController::conferenceCalls()
{
    QFETCH(QStringList, before);
    QFETCH(bool, failing);
    QFETCH(QByteArray, reply);
    for (const QString& entry : before) {
        // "1:5=900" splits into 1, 5 and 900: peer type, peer id and call id.
        const QStringList parts = entry.split(QRegularExpression("[:=]"));
        rig_.model()->addConferenceCall(
            PeerId{qint8(parts[0].toInt()), parts[1].toLongLong()}, parts[2].toLongLong(),
            crv::base::CallParticipantId(qint64(kPersonId)), democracy());
    }
    // Confirms the starting point, so that a wrong result later can't come from a call that was
    // never added.
    QCOMPARE(callsOf(rig_.model()), before);
    if (failing)
        rig_.fail(conf::TLPGetConferenceCalls::kTypeId, reply);
    else
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, reply);

    testsupport::LogRecorder log;
    QStringList events;
    rig_.controller()->getConferenceCalls([&] { events.append("loaded"); },
                                          [&] { events.append("failed"); });
    QVERIFY(rig_.settleControllers());
    // Exactly one callback runs: either loaded or failed, once.
    QCOMPARE(events, fetch<QStringList>("events"));
    QCOMPARE(callsOf(rig_.model()), fetch<QStringList>("after"));
    QCOMPARE(categoryLines(log, "calls::controller"), fetch<QStringList>("lines"));
    QCOMPARE(rig_.arrivedWords(conf::TLPGetConferenceCalls::kTypeId),
             (QList<QList<quint32>>{{conf::TLPGetConferenceCalls::kTypeId}}));
}

void TestCallsController::secondRequestSupersedesFirst()
{
    // The delay of 200 ms keeps the first request unanswered while the second one is made.
    rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer({{kChat5, 900}}), 200);
    QStringList events;
    rig_.controller()->getConferenceCalls([&] { events.append("first loaded"); },
                                          [&] { events.append("first failed"); });
    rig_.controller()->getConferenceCalls([&] { events.append("second loaded"); },
                                          [&] { events.append("second failed"); });
    QVERIFY(rig_.settleControllers());
    // Neither callback of the first request runs, not even the failing one. A caller can't count
    // on being called back once another request has followed.
    QCOMPARE(events, QStringList{"second loaded"});
    QCOMPARE(callsOf(rig_.model()), QStringList{"1:5=900"});
}

void TestCallsController::requestsUseTheTimingRecord()
{
    // Shrunk: two sends of 150 ms each, then the time-out error.
    crv::calls::callsControllerTimings().send = crv::rpc::RequestOptions{150, 2};
    // The server takes the request and stays silent, so the only way out is the time-out.
    rig_.server().setRule(conf::TLPGetConferenceCalls::kTypeId, RequestRule(Reply::Silence));
    testsupport::LogRecorder log;
    QStringList events;
    rig_.controller()->getConferenceCalls([&] { events.append("loaded"); },
                                          [&] { events.append("failed"); });
    QVERIFY(rig_.settleControllers());
    // The failure is reported once, after the last send, and not once for each send.
    QCOMPARE(events, QStringList{"failed"});
    // Both arrivals belong to one request, which was sent again after 150 ms without an answer.
    QCOMPARE(rig_.server().arrivals(conf::TLPGetConferenceCalls::kTypeId).size(), 2);
    QCOMPARE(categoryLines(log, "calls::controller"),
             QStringList{"ERROR TLPGetConferenceCalls Error::RequestTimeout"});
}

void TestCallsController::answerAfterResetOrEnd_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("reset") << false;
    QTest::newRow("controller's end") << true;
}

void TestCallsController::answerAfterResetOrEnd()
{
    QFETCH(bool, destroy);
    const quint32 method = conf::TLPGetConferenceCalls::kTypeId;
    // Answers only after 200 ms, which leaves time to reset or destroy while the request is under
    // way.
    rig_.server().setRule(method, RequestRule(Reply::Answer, callsAnswer({{kChat5, 900}}), 200, 1));
    QStringList events;
    rig_.controller()->getConferenceCalls([&] { events.append("late loaded"); },
                                          [&] { events.append("late failed"); });
    // Without this wait the reset could come before the request was sent, and there would be no
    // late answer to test.
    QVERIFY(rig_.waitArrivals(method, 1));
    if (destroy) {
        // The recorder was made for this Context, so it goes before the Context does.
        rig_.member.reset();
        rig_.api.context.reset();
    } else {
        rig_.api.context->reset();
    }
    // The late answer leaves the server before the next request is answered.
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig_.server().sent().isEmpty() &&
            [&] {
                for (const auto& item : rig_.server().sent()) {
                    // Answers are told apart by the type id of their result, as the server may
                    // have sent other items too.
                    if (item.resultId == conf::TL_getConferenceCallsResponse::kTypeId)
                        return true;
                }
                return false;
            }(),
        apitest::kWait);
    // The destroyed Context took its controller along, so a new Context and a new recorder are
    // needed before the next request.
    if (destroy) {
        rig_.api.begin();
        rig_.member = std::make_unique<rig::RecordingMember>(rig_.api.context.get());
    }
    rig_.answer(method, callsAnswer({{kChat6, 7}}));
    rig_.controller()->getConferenceCalls([&] { events.append("next loaded"); }, {});
    QVERIFY(rig_.settleControllers());
    // The list must hold this one entry. A late callback of the first request would have added
    // another to it.
    QCOMPARE(events, QStringList{"next loaded"});
    // Chat 5 was in the late answer only; its absence shows that the answer didn't reach the
    // model.
    QCOMPARE(callsOf(rig_.model()), QStringList{"1:6=7"});
}

void TestCallsController::fullInfo_data()
{
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<QList<quint32>>("peerWords");
    QTest::addColumn<QString>("reply");

    // A chat goes as its type id and one word for the id.
    const QList<quint32> chat{0xb883de11u, 5};
    // An anonymous chat's id takes two words, low half first: 0x500000001 becomes 1 and 5.
    const QList<quint32> anonymous{0x1a13d6f0u, 0x00000001u, 0x5u};
    QTest::newRow("chat, merged") << kChat5 << chat << "full";
    QTest::newRow("anonymous chat, merged") << kAnonymous << anonymous << "full";
    QTest::newRow("not changed") << kChat5 << chat << "notChanged";
    QTest::newRow("call left the model") << kChat5 << chat << "gone";
}

void TestCallsController::fullInfo()
{
    QFETCH(PeerId, peer);
    QFETCH(QList<quint32>, peerWords);
    QFETCH(QString, reply);
    crv::base::ConferenceCall* call = rig_.model()->addConferenceCall(
        peer, 900, crv::base::CallParticipantId(qint64(kPersonId)), democracy());
    QVERIFY(call);
    // Read before the request, because the request carries the version known at that moment.
    const qint32 version = call->version();

    QByteArray answer;
    if (reply == QLatin1String("notChanged")) {
        answer = bytes(conf::TL_conferenceCallFullInfoNotChanged());
    } else {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<conf::TLConferenceCallParticipant>> list;
        auto state = QSharedPointer<conf::TL_callParticipantState>::create(
            TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLBool(false),
            TLBool(true), TLBool(false), TLBool(false), TLBool(false));
        list.append(QSharedPointer<conf::TL_conferenceCallParticipant>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(kPersonId)), state));
        // The answer is five versions ahead of the model, so it counts as newer and its
        // participant list is taken over.
        answer = bytes(conf::TL_conferenceCallFullInfo(conferenceCallRecord(peer, 900), list,
                                                       noMentions(), TLint(version + 5)));
    }
    rig_.answer(conf::TLPGetConferenceCallFullInfo::kTypeId, answer);

    // A refused increment asks through the Context's controller.
    call->requestFullInfo();
    // The call leaves the model while its request is still unanswered. The answer must then be
    // dropped, not merged into a call that no longer exists, and the test itself doesn't touch
    // call again in this row.
    if (reply == QLatin1String("gone"))
        rig_.model()->removeConferenceCall(peer);
    QVERIFY(rig_.settleControllers());

    QList<quint32> expected{conf::TLPGetConferenceCallFullInfo::kTypeId};
    expected += peerWords;
    // The call id is 64 bits wide and takes the words 900 and 0; the version follows as a single
    // word.
    expected += QList<quint32>{900, 0, quint32(version)};
    QCOMPARE(rig_.arrivedWords(conf::TLPGetConferenceCallFullInfo::kTypeId),
             QList<QList<quint32>>{expected});

    crv::base::ConferenceCall* after = rig_.model()->conferenceCall(peer);
    if (reply == QLatin1String("gone")) {
        QCOMPARE(after, nullptr);
        return;
    }
    // The call is updated in place: the model still holds the same object, so pointers to it stay
    // valid.
    QCOMPARE(after, call);
    if (reply == QLatin1String("full")) {
        QCOMPARE(call->participantCount(), 1);
        QVERIFY(call->participant(crv::base::CallParticipantId(qint64(kPersonId))));
    } else {
        // An answer of "not changed" leaves the participants and the version alone.
        QCOMPARE(call->participantCount(), 0);
        QCOMPARE(call->version(), version);
    }
}

void TestCallsController::fullInfoWithoutConferencePeer()
{
    // The model accepts a call in a channel, but the request has no way to name such a peer. The
    // controller logs this and sends nothing.
    crv::base::ConferenceCall* call = rig_.model()->addConferenceCall(
        PeerId{PeerId::Channel, 5}, 900, crv::base::CallParticipantId(qint64(kPersonId)),
        democracy());
    QVERIFY(call);
    testsupport::LogRecorder log;
    rig_.controller()->getConferenceCallFullInfo(call);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(categoryLines(log, "calls::controller"),
             QStringList{"ERROR getConferenceCallFullInfo() no conference peer"});
    QVERIFY(rig_.api.requestMethods().isEmpty());
}

void TestCallsController::scheduledCallAccept()
{
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledCall(scheduledCallRecord(41, kPersonId, 1800000000), 0);
    // Added with 0 as the last argument, the event starts out as an open request, which accept()
    // is expected to close.
    QVERIFY(event && event->isOpenRequest());
    crv::base::ScheduledCall* call = event->toScheduledCall();
    // An empty body will do as the answer: the success itself closes the request, with no data
    // read back.
    rig_.server().setRule(sc::TLPAcceptScheduledCallRequest::kTypeId,
                          RequestRule(Reply::Answer, QByteArray()));
    // Adding the call produces notices of its own. They are flushed out and cleared, so that the
    // count below covers accept() alone.
    rig_.flush();
    rig_.member->calls.clear();

    rig_.controller()->accept(call);
    QVERIFY(rig_.settleControllers());
    // The expected words come from serialising the same request here, with call id 41 and the user
    // peer.
    QCOMPARE(rig_.arrivedWords(sc::TLPAcceptScheduledCallRequest::kTypeId),
             QList<QList<quint32>>{apitest::words(bytes(sc::TLPAcceptScheduledCallRequest(
                 TLlong(41), QSharedPointer<tl::TL_peerUser>::create(TLint(kPersonId)))))});
    QVERIFY(!event->isOpenRequest());
    int changes = 0;
    for (const rig::Call& seen : rig_.member->calls) {
        if (seen.name == QLatin1String("onScheduledCallUpdated") && seen.object == event)
            ++changes;
    }
    // Views must hear of the change exactly once.
    QCOMPARE(changes, 1);
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestCallsController::scheduledCallUnknownPeer_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("accept") << 0;
    QTest::newRow("decline") << 1;
    QTest::newRow("cancel") << 2;
}

void TestCallsController::scheduledCallUnknownPeer()
{
    QFETCH(int, action);
    // No user 999 is in the model, so the call exists without a peer and none of the three actions
    // can build its request.
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledCall(scheduledCallRecord(42, 999, 1800000000), 0);
    QVERIFY(event);
    crv::base::ScheduledCall* call = event->toScheduledCall();
    QCOMPARE(call->peer(), nullptr);
    testsupport::LogRecorder log;
    if (action == 0)
        rig_.controller()->accept(call);
    else if (action == 1)
        rig_.controller()->decline(call);
    else
        rig_.controller()->cancel(call);
    // The refusal comes at once, without a request, so there's nothing to settle before the
    // checks.
    QVERIFY(!rig_.controller()->hasPendingRequests());
    // This text lacks the "Please try again." of a failed request, which scheduledCallErrors()
    // expects.
    QCOMPARE(rig_.facade.shown, (QList<QStringList>{{"showError", "An error occured.", ""}}));
    // The user is told, but nothing is logged, since no request failed.
    QCOMPARE(categoryLines(log, "calls::controller"), QStringList());
    QVERIFY(rig_.api.requestMethods().isEmpty());
}

void TestCallsController::scheduledCallErrors_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("accept, not found")
        << 0 << sc::TLPAcceptScheduledCallRequest::kTypeId << apitest::notFound()
        << "ERROR acceptScheduledCallRequest Error::NotFound";
    // For an action a flood wait is a plain failure: it's logged as an error and shown, and not
    // repeated later as it is for the lists.
    QTest::newRow("decline, flood wait")
        << 1 << sc::TLPDeclineScheduledCallRequest::kTypeId << floodWait()
        << "ERROR declineScheduledCallRequest Error::BadRequestFloodWait20";
    QTest::newRow("cancel, not found")
        << 2 << sc::TLPCancelScheduledCall::kTypeId << apitest::notFound()
        << "ERROR cancelScheduledCall Error::NotFound";
}

void TestCallsController::scheduledCallErrors()
{
    QFETCH(int, action);
    QFETCH(quint32, method);
    QFETCH(QByteArray, error);
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledCall(scheduledCallRecord(43, kPersonId, 1800000000), 0);
    crv::base::ScheduledCall* call = event->toScheduledCall();
    rig_.fail(method, error);
    testsupport::LogRecorder log;
    if (action == 0)
        rig_.controller()->accept(call);
    else if (action == 1)
        rig_.controller()->decline(call);
    else
        rig_.controller()->cancel(call);
    QVERIFY(rig_.settleControllers());
    // The text is the same for all three actions; only the log line tells them apart.
    QCOMPARE(rig_.facade.shown,
             (QList<QStringList>{{"showError", "An error occured. Please try again.", ""}}));
    QCOMPARE(categoryLines(log, "calls::controller"), QStringList{fetch<QString>("line")});
    // After a failure the request stays open in the model, so the user can act on it again.
    QVERIFY(event->isOpenRequest());
}

void TestCallsController::scheduledCallCancelHoldsOneInput()
{
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledCall(scheduledCallRecord(44, kPersonId, 1800000000), 1);
    rig_.server().setRule(sc::TLPCancelScheduledCall::kTypeId, RequestRule(Reply::Answer));
    // One call is cancelled, yet the request takes a list. The words below are its type id, the
    // vector's id, the count 1 and then the single input with call id 44 as two words.
    rig_.controller()->cancel(event->toScheduledCall());
    QVERIFY(rig_.settleControllers());
    // Vector of one: the input with the call id and the user peer.
    QCOMPARE(rig_.arrivedWords(sc::TLPCancelScheduledCall::kTypeId),
             (QList<QList<quint32>>{{sc::TLPCancelScheduledCall::kTypeId, 0x1cb5c415u, 1,
                                     0x309b771du, 44, 0, 0xe18f6db2u, quint32(kPersonId)}}));
    QVERIFY(rig_.facade.shown.isEmpty());
}

// Which list, its loader, its first request and the reply objects.
namespace {

// Naming the six paged lists by one type lets a single test body serve them all: the functions
// below turn a value into its loader, state, request and replies. Data rows carry it as an int and
// the tests cast it back.
enum class List { CallRequests, Calls, MeetingRequests, Upcoming, Previous, Recent };

void load(CallsController* controller, List list)
{
    switch (list) {
        case List::CallRequests:
            controller->loadScheduledCalls(ScheduledCallType::Requests);
            break;
        case List::Calls:
            controller->loadScheduledCalls(ScheduledCallType::Scheduled);
            break;
        case List::MeetingRequests:
            controller->loadMeetings(ScheduledMeetingType::Requests);
            break;
        case List::Upcoming:
            controller->loadMeetings(ScheduledMeetingType::Upcoming);
            break;
        case List::Previous:
            controller->loadMeetings(ScheduledMeetingType::Previous);
            break;
        case List::Recent:
            controller->loadRecentCalls();
            break;
    }
}

// The controller keeps a state for each list, so stopping or finishing one leaves the others
// loadable.
qint32 stateOf(CallsController* controller, List list)
{
    switch (list) {
        case List::CallRequests:
            return controller->scheduledCallsState(ScheduledCallType::Requests);
        case List::Calls:
            return controller->scheduledCallsState(ScheduledCallType::Scheduled);
        case List::MeetingRequests:
            return controller->meetingsState(ScheduledMeetingType::Requests);
        case List::Upcoming:
            return controller->meetingsState(ScheduledMeetingType::Upcoming);
        case List::Previous:
            return controller->meetingsState(ScheduledMeetingType::Previous);
        case List::Recent:
            return controller->recentCallsState();
    }
    return -1;
}

quint32 methodOf(List list)
{
    switch (list) {
        case List::CallRequests:
            return sc::TLPGetScheduledCallsRequests::kTypeId;
        case List::Calls:
            return sc::TLPGetScheduledCalls::kTypeId;
        case List::MeetingRequests:
            return mt::TLPGetScheduledMeetingsRequests::kTypeId;
        case List::Upcoming:
            return mt::TLPGetUpcomingScheduledMeetings::kTypeId;
        case List::Previous:
            return mt::TLPGetPreviousScheduledMeetings::kTypeId;
        case List::Recent:
            return rc::TLPGetRecentCalls::kTypeId;
    }
    return 0;
}

// The two forms differ in what they promise: the complete one says that the list ends here, the
// slice that more could follow. Both are empty, so the resulting state depends on the form alone.
QByteArray emptyReply(List list, bool complete)
{
    switch (list) {
        case List::CallRequests:
        case List::Calls:
            if (complete)
                return bytes(sc::TL_getScheduledCallsResponse({}, noMentions()));
            return bytes(sc::TL_getScheduledCallsResponseSlice({}, noMentions()));
        case List::MeetingRequests:
        case List::Upcoming:
        case List::Previous:
            if (complete)
                return bytes(mt::TL_getScheduledMeetingsResponse({}, noMentions()));
            return bytes(mt::TL_getScheduledMeetingsResponseSlice({}, noMentions()));
        case List::Recent:
            if (complete)
                return bytes(rc::TL_recentCalls({}, noMentions()));
            return bytes(rc::TL_recentCallsSlice({}, noMentions()));
    }
    return {};
}

// A slice that leaves more to load: one new entry (none for the recent calls,
// where an empty slice is not the end).
QByteArray sliceWithNew(List list)
{
    switch (list) {
        case List::CallRequests:
        case List::Calls: {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<sc::TLScheduledCall>> calls;
            // The call is with another user than the test's own and has an id the model doesn't
            // know yet, so it counts as new.
            calls.append(QSharedPointer<sc::TL_scheduledCall>::create(
                scheduledCallRecord(81, kPersonId + 1, 1800000000)));
            return bytes(sc::TL_getScheduledCallsResponseSlice(calls, noMentions()));
        }
        case List::MeetingRequests:
        case List::Upcoming:
        case List::Previous: {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLScheduledMeeting>> meetings;
            meetings.append(QSharedPointer<mt::TL_scheduledMeeting>::create(meetingRecord(82, 0)));
            return bytes(mt::TL_getScheduledMeetingsResponseSlice(meetings, noMentions()));
        }
        case List::Recent:
            return emptyReply(list, false);
    }
    return {};
}

// Six lists share three texts; the default branch covers the three kinds of meetings.
QString failureText(List list)
{
    switch (list) {
        case List::CallRequests:
        case List::Calls:
            return QStringLiteral("Failed to load scheduled calls.");
        case List::Recent:
            return QStringLiteral("Failed to load recent calls.");
        default:
            return QStringLiteral("Failed to load meetings.");
    }
}

}  // namespace

void TestCallsController::firstPages_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QList<quint32>>("fields");
    // The date's type id, its 64-bit value zero as two words, and then 15.
    const QList<quint32> dateZero{0x05f87329u, 0, 0, 15};
    // The greatest positive 64-bit value, low word first. Previous meetings start from it, whereas
    // the other dated lists start from zero.
    const QList<quint32> dateMax{0x05f87329u, 0xffffffffu, 0x7fffffffu, 15};
    QTest::newRow("call requests") << int(List::CallRequests) << dateZero;
    QTest::newRow("scheduled calls") << int(List::Calls) << dateZero;
    QTest::newRow("meeting requests") << int(List::MeetingRequests) << dateZero;
    QTest::newRow("upcoming meetings") << int(List::Upcoming) << dateZero;
    QTest::newRow("previous meetings") << int(List::Previous) << dateMax;
    // Recent calls send their offset as a bare 64-bit number, without a date's type id in front,
    // followed by 10.
    QTest::newRow("recent calls") << int(List::Recent)
                                  << QList<quint32>{0xffffffffu, 0x7fffffffu, 10};
}

void TestCallsController::firstPages()
{
    const List list = List(fetch<int>("list"));
    QFETCH(QList<quint32>, fields);
    // A complete but empty answer, so that the state checked below comes from the answer's form
    // and not from its entries.
    rig_.answer(methodOf(list), emptyReply(list, true));
    load(rig_.controller(), list);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(rig_.arrivedWords(methodOf(list)),
             QList<QList<quint32>>{QList<quint32>{methodOf(list)} + fields});
    QVERIFY(rig_.server().arrivals(methodOf(list)).first().inOrganization);
    // A complete list ends loading, even empty.
    QCOMPARE(stateOf(rig_.controller(), list), qint32(CallsController::AllLoaded));
    // A finished list must not ask the server again. The recent calls aren't held to this, so
    // whatever they send is only waited for before the test ends.
    load(rig_.controller(), list);
    if (list != List::Recent) {
        QVERIFY(!rig_.controller()->hasPendingRequests());
    } else {
        QVERIFY(rig_.settleControllers());
    }
}

void TestCallsController::pages_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("line");

    // One list of each family is enough here. The number in the handler's log text tells the lists
    // of a family apart; for recent calls there is none.
    const struct {
        List list;
        const char* name;
        const char* handler;
        const char* noNew;
    } lists[] = {
        {List::CallRequests, "call requests", "onGetScheduledCallsError: 0",
         "onGetScheduledCalls(): no new calls"},
        {List::Upcoming, "upcoming meetings", "onGetMeetingsError: 1",
         "onGetMeetings(): no new meetings"},
        {List::Recent, "recent calls",
         "onGetRecentCallsError:", "onGetRecentCalls(): no new calls"},
    };
    for (const auto& entry : lists) {
        const int list = int(entry.list);
        // An empty slice is normal for recent calls and leaves them loadable. For the other lists,
        // a slice that promises more but brings nothing new stops the loading, with a log line and
        // a message.
        if (entry.list == List::Recent)
            QTest::addRow("%s, empty slice", entry.name)
                << list << "slice" << int(CallsController::MoreAvailable) << false << QString();
        else
            QTest::addRow("%s, nothing new", entry.name)
                << list << "slice" << int(CallsController::LoadStopped) << true
                << QStringLiteral("ERROR ") + entry.noNew;
        // A flood wait passes by itself: the list stays loadable, the log gets a warning and the
        // user sees nothing.
        QTest::addRow("%s, flood wait", entry.name)
            << list << "flood" << int(CallsController::MoreAvailable) << false
            << QStringLiteral("WARN %1 Error::BadRequestFloodWait20").arg(entry.handler);
        // Any other answer of failure, here "not found", is taken as lasting: the list stops and
        // the user is told.
        QTest::addRow("%s, other error", entry.name)
            << list << "error" << int(CallsController::LoadStopped) << true
            << QStringLiteral("ERROR %1 Error::NotFound").arg(entry.handler);
    }
}

void TestCallsController::pages()
{
    const List list = List(fetch<int>("list"));
    QFETCH(QString, reply);
    QFETCH(bool, shown);
    QFETCH(QString, line);
    // "slice" is a successful answer; the other two replies are errors and differ only in which
    // one is sent.
    if (reply == QLatin1String("slice"))
        rig_.answer(methodOf(list), emptyReply(list, false));
    else
        rig_.fail(methodOf(list),
                  reply == QLatin1String("flood") ? floodWait() : apitest::notFound());
    testsupport::LogRecorder log;
    load(rig_.controller(), list);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(stateOf(rig_.controller(), list), qint32(fetch<int>("state")));
    if (shown)
        QCOMPARE(rig_.facade.shown, (QList<QStringList>{{"showError", failureText(list), ""}}));
    else
        QVERIFY(rig_.facade.shown.isEmpty());
    QCOMPARE(categoryLines(log, "calls::controller"),
             line.isEmpty() ? QStringList() : QStringList{line});

    // A reset makes every list loadable again.
    rig_.api.context->reset();
    // This holds even for a list that had stopped: the stop belongs to the session that reset()
    // ends.
    QCOMPARE(stateOf(rig_.controller(), list), qint32(CallsController::MoreAvailable));
}

void TestCallsController::pendingPage_data()
{
    QTest::addColumn<int>("list");
    // How many requests reach the server when the list is loaded twice in a row: one for lists
    // that wait for the pending page, two for the recent calls.
    QTest::addColumn<int>("sent");
    QTest::newRow("scheduled calls") << int(List::Calls) << 1;
    QTest::newRow("meetings") << int(List::Previous) << 1;
    QTest::newRow("recent calls") << int(List::Recent) << 2;
}

void TestCallsController::pendingPage()
{
    const List list = List(fetch<int>("list"));
    QFETCH(int, sent);
    // The answer takes 150 ms, so the second load() below meets a page still on its way.
    rig_.answer(methodOf(list), emptyReply(list, false), 150);
    load(rig_.controller(), list);
    // Makes sure that the first request is really out before the second load.
    QVERIFY(rig_.waitArrivals(methodOf(list), 1));
    load(rig_.controller(), list);
    QVERIFY(rig_.settleControllers());
    const QList<QList<quint32>> words = rig_.arrivedWords(methodOf(list));
    QCOMPARE(words.size(), sent);
    // The recent calls ask again with the same offset.
    QCOMPARE(words.first(), words.last());
}

void TestCallsController::askedAgainAfterPassingError_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QString>("line");
    // The numbers follow the list's type within its family: 0 for requests, then 1 and, for
    // previous meetings, 2.
    const struct {
        List list;
        const char* name;
        const char* handler;
    } lists[] = {
        {List::CallRequests, "call requests", "onGetScheduledCallsError: 0"},
        {List::Calls, "scheduled calls", "onGetScheduledCallsError: 1"},
        {List::MeetingRequests, "meeting requests", "onGetMeetingsError: 0"},
        {List::Upcoming, "upcoming meetings", "onGetMeetingsError: 1"},
        {List::Previous, "previous meetings", "onGetMeetingsError: 2"},
        {List::Recent, "recent calls", "onGetRecentCallsError:"},
    };
    for (const auto& entry : lists) {
        QTest::addRow("%s, flood wait", entry.name)
            << int(entry.list) << true
            << QStringLiteral("WARN %1 Error::BadRequestFloodWait20").arg(entry.handler);
        QTest::addRow("%s, time-out", entry.name)
            << int(entry.list) << false
            << QStringLiteral("WARN %1 Error::RequestTimeout").arg(entry.handler);
    }
}

// Nobody loads the list again (an empty list's view asks only once); the
// page comes anyway, after the pause that fits the error.
void TestCallsController::askedAgainAfterPassingError()
{
    const List list = List(fetch<int>("list"));
    QFETCH(bool, flood);
    QFETCH(QString, line);
    const quint32 method = methodOf(list);
    // Runs on every way out, including a failed check, so the responder doesn't stay on the server
    // for later tests.
    const auto restore = qScopeGuard([this, method] { rig_.server().setResponder(method, {}); });
    // One send only, so a silent server leads to the time-out after 150 ms. The second arrival
    // counted below is then the list asking again and not the request being resent.
    crv::calls::callsControllerTimings().send = crv::rpc::RequestOptions{150, 1};
    // The pause the other error would take is far beyond the test's patience.
    crv::calls::callsControllerTimings().floodWaitRetryMs = flood ? 100 : 600000;
    // Mirrors the line above: after a time-out the repeat is due in 100 ms, and taking the flood
    // wait's pause by mistake would mean 600000 ms and a failed test.
    crv::calls::callsControllerTimings().listRetryMs = flood ? 600000 : 100;
    const QByteArray page = emptyReply(list, true);
    const QByteArray floodError = floodWait();
    // Shared with the responder, which holds its own copy of the pointer, so the counter lives as
    // long as either needs it. It's atomic because the server may raise it while the test is
    // running.
    auto seen = std::make_shared<std::atomic<int>>(0);
    rig_.server().setResponder(method, [=](const testserver::ClientItem&) {
        testserver::Response response;
        // fetch_add() gives the value before the addition: 0 for the first request, which fails or
        // gets no answer, and 1 for the second, which gets the page.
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
    testsupport::LogRecorder log;
    load(rig_.controller(), list);
    // Waits for the state instead of calling settleControllers(), because no request is pending
    // during the pause between the error and the repeat.
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(rig_.controller(), list), qint32(CallsController::AllLoaded),
                              apitest::kWait);
    // Exactly one repeat: the complete page ends the list, so no third request may follow.
    QCOMPARE(seen->load(), 2);
    const QList<QList<quint32>> words = rig_.arrivedWords(method);
    QCOMPARE(words.size(), 2);
    // The same page again.
    QCOMPARE(words.first(), words.last());
    // A single warning for the first failure; the successful repeat adds nothing to the log.
    QCOMPARE(categoryLines(log, "calls::controller"), QStringList{line});
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestCallsController::notAskedAgain_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("event");
    // One list from each family, each with the three events that must prevent the repeat.
    for (const auto& [list, name] :
         {std::pair{List::Calls, "scheduled calls"}, std::pair{List::Previous, "previous meetings"},
          std::pair{List::Recent, "recent calls"}}) {
        QTest::addRow("%s, reset during the pause", name) << int(list) << "reset";
        QTest::addRow("%s, loaded during the pause", name) << int(list) << "loaded";
        QTest::addRow("%s, lasting error", name) << int(list) << "lasting";
    }
}

void TestCallsController::notAskedAgain()
{
    const List list = List(fetch<int>("list"));
    QFETCH(QString, event);
    const quint32 method = methodOf(list);
    crv::calls::callsControllerTimings().floodWaitRetryMs = 200;
    // The normal answer is a slice that leaves the list loadable. After a complete page the list
    // would refuse a leftover repeat by itself, and the test would prove nothing.
    rig_.answer(method, sliceWithNew(list));
    // Applies to the next request only, so the first load fails and a later one gets the slice.
    rig_.server().failNext(method, event == "lasting" ? apitest::notFound() : floodWait());
    load(rig_.controller(), list);
    // Returns while the 200 ms pause is still running, so the event below falls inside it.
    QVERIFY(rig_.settleControllers());
    if (event == "reset")
        rig_.api.context->reset();
    else if (event == "loaded")
        load(rig_.controller(), list);
    // Another list's late answer outlasts the pause several times over.
    const List other = list == List::Recent ? List::Calls : List::Recent;
    rig_.answer(methodOf(other), emptyReply(other, true), 800);
    // Its 800 ms answer keeps the test waiting long after the 200 ms pause, so a repeat that was
    // wrongly left in place would have arrived by then.
    load(rig_.controller(), other);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(stateOf(rig_.controller(), other), qint32(CallsController::AllLoaded));
    // For "loaded" these are the failed request and the one made by hand; a leftover repeat would
    // make it three. In the other rows only the failed request may be there.
    QCOMPARE(rig_.server().arrivals(method).size(), event == "loaded" ? 2 : 1);
    QCOMPARE(
        stateOf(rig_.controller(), list),
        qint32(event == "lasting" ? CallsController::LoadStopped : CallsController::MoreAvailable));
}

void TestCallsController::temporaryContextSendsNothing()
{
    // On a temporary Context, loading must do nothing at all, which includes leaving the states as
    // they were.
    rig_.api.context->temporary = true;
    for (List list : {List::CallRequests, List::Calls, List::MeetingRequests, List::Upcoming,
                      List::Previous, List::Recent}) {
        load(rig_.controller(), list);
        QCOMPARE(stateOf(rig_.controller(), list), qint32(CallsController::MoreAvailable));
    }
    bool done = false;
    // The meeting is put into the model, so that a missing meeting can't be what keeps
    // loadParticipants() from asking.
    rig_.model()->addScheduledMeeting(meetingRecord(70, 0), false);
    rig_.controller()->loadParticipants(70, [&] { done = true; });
    QVERIFY(!rig_.controller()->hasPendingRequests());
    rig_.flush();
    QVERIFY(rig_.api.requestMethods().isEmpty());
    // The callback isn't run either: no request went out, so there is no result to report.
    QVERIFY(!done);
}

void TestCallsController::meetingAccept_data()
{
    QTest::addColumn<int>("chat");
    QTest::addColumn<bool>("callActive");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<QList<QStringList>>("shown");

    QTest::newRow("no chat") << 0 << false << false
                             << QList<QStringList>{{"showWaitingRoom meeting", "60"}};
    // Without a chat there is no conference to join yet, so an active call doesn't stand in the
    // way of the waiting room.
    QTest::newRow("no chat, during a call")
        << 0 << true << false << QList<QStringList>{{"showWaitingRoom meeting", "60"}};
    // Joining a running conference would need the line, so here the active call wins: the user is
    // asked to drop it and nothing else opens.
    QTest::newRow("chat, during a call")
        << kMemberChat << true << true
        << QList<QStringList>{{"showInfo", "Please drop the active call to continue", ""}};
    // The conference runs, but the user isn't in its chat, so nothing is shown.
    QTest::newRow("chat the user is not in")
        << kOutsiderChat << false << true << QList<QStringList>();
    // The chat is known but holds no call, so the user waits as if there were no chat.
    QTest::newRow("chat without a conference")
        << kMemberChat << false << false << QList<QStringList>{{"showWaitingRoom meeting", "60"}};
    // The order is checked too: the chat's history first, then the main page, then the view for
    // joining call 900.
    QTest::newRow("running conference")
        << kMemberChat << false << true
        << QList<QStringList>{{"showPeerHistory", QString::number(kMemberChat)},
                              {"showMainPage", "0"},
                              {"showConferenceCallJoin", "900", ""}};
}

void TestCallsController::meetingAccept()
{
    QFETCH(int, chat);
    QFETCH(bool, callActive);
    QFETCH(bool, conference);
    // Both chats are present in every row, so the rows differ only in the chat the meeting names,
    // the active call and the conference.
    rig_.model()->addChat(chatRecord(kMemberChat, true));
    rig_.model()->addChat(chatRecord(kOutsiderChat, false));
    if (conference)
        rig_.model()->addConferenceCall(PeerId{PeerId::Chat, chat}, 900,
                                        crv::base::CallParticipantId(qint64(kPersonId)),
                                        democracy());
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledMeeting(meetingRecord(60, chat), true);
    QVERIFY(event);
    if (callActive) {
        // Sets the state on the shared record, which is where the controller looks for an active
        // call.
        currentCall()->setState(crv::ACTIVE);
        QVERIFY(currentCall()->isActive());
    }
    rig_.server().setRule(mt::TLPAcceptScheduledMeetingRequest::kTypeId,
                          RequestRule(Reply::Answer));
    rig_.controller()->accept(event->toScheduledMeeting());
    QVERIFY(rig_.settleControllers());
    // Put back before the checks, as a failing one returns at once and would leave an active call
    // behind.
    currentCall()->reset();
    QCOMPARE(rig_.facade.shown, fetch<QList<QStringList>>("shown"));
    // The request goes out in every row, even where nothing is shown or the user is asked to drop
    // a call: what the user sees is decided apart from accepting. The meeting id 60 takes two
    // words.
    QCOMPARE(rig_.arrivedWords(mt::TLPAcceptScheduledMeetingRequest::kTypeId),
             (QList<QList<quint32>>{{mt::TLPAcceptScheduledMeetingRequest::kTypeId, 60, 0}}));
    // The pre-join view comes without a join request.
    QVERIFY(rig_.server().arrivals(mt::TLPJoinScheduledMeeting::kTypeId).isEmpty());
}

void TestCallsController::joinFromInvitation_data()
{
    QTest::addColumn<bool>("chatKnown");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QList<QStringList>>("shown");
    // Without a running conference the user gets the waiting room whether or not the model knows
    // the chat. It's opened with the invitation's link and not with the meeting's id.
    QTest::newRow("unknown chat") << false << false
                                  << QList<QStringList>{{"showWaitingRoom invitation", "link-7"}};
    QTest::newRow("known chat, no conference")
        << true << false << QList<QStringList>{{"showWaitingRoom invitation", "link-7"}};
    QTest::newRow("error") << false << true
                           << QList<QStringList>{
                                  {"showError", "An error occured. Please try again.", ""}};
}

void TestCallsController::joinFromInvitation()
{
    QFETCH(bool, chatKnown);
    QFETCH(bool, failing);
    if (chatKnown)
        rig_.model()->addChat(chatRecord(kMemberChat, true));
    // The invitation names the member chat but carries the empty conference info, so no call is
    // running yet.
    const mt::TL_invitationInfo info(TLlong(61), TLstring(QStringLiteral("Weekly")), TLBool(false),
                                     dateTime(1800000000), TLint(kMemberChat),
                                     QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create());
    const crv::base::MeetingInvitationInfo invitation(QStringLiteral("link-7"), info);
    if (failing)
        rig_.fail(mt::TLPJoinScheduledMeeting::kTypeId, apitest::notFound());
    else
        rig_.server().setRule(mt::TLPJoinScheduledMeeting::kTypeId, RequestRule(Reply::Answer));
    rig_.controller()->joinScheduledMeeting(invitation);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(rig_.facade.shown, fetch<QList<QStringList>>("shown"));
    // Only the link's token is sent; the meeting id 61 from the invitation isn't part of the
    // request.
    QCOMPARE(rig_.arrivedWords(mt::TLPJoinScheduledMeeting::kTypeId),
             QList<QList<quint32>>{
                 apitest::words(bytes(mt::TLPJoinScheduledMeeting(TLstring("link-7"))))});
}

void TestCallsController::revokeLinkStoresToken()
{
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledMeeting(meetingRecord(62, 0), false);
    auto* meeting = event->toScheduledMeeting();
    // The meeting starts with tok-62, so finding "fresh" afterwards shows that the server's answer
    // was stored.
    rig_.answer(mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId,
                bytes(mt::TL_invitationTokenResponse(TLstring(QStringLiteral("fresh")))));
    rig_.controller()->revokeLink(meeting);
    QVERIFY(rig_.settleControllers());
    QCOMPARE(meeting->invitationToken(), QStringLiteral("fresh"));
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestCallsController::loadParticipantsReplacesTheList()
{
    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledMeeting(meetingRecord(66, 0), false);
    auto* meeting = event->toScheduledMeeting();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLScheduledMeetingParticipant>> list;
    // A negative user id must come through with its sign, as the first entry below shows.
    list.append(QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
        TLint(-7), QSharedPointer<tl::TL_roleOutsider>::create(),
        QSharedPointer<mt::TL_invitationStatusAccepted>::create()));
    list.append(QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
        TLint(kPersonId), QSharedPointer<tl::TL_roleCreator>::create(),
        QSharedPointer<mt::TL_invitationStatusPending>::create()));
    rig_.answer(mt::TLPGetScheduledMeetingParticipants::kTypeId,
                bytes(mt::TL_scheduledMeetingParticipants(list, noMentions())));
    int done = 0;
    rig_.controller()->loadParticipants(66, [&] { ++done; });
    QVERIFY(rig_.settleControllers());
    // The callback runs once, after the answer has been taken over.
    QCOMPARE(done, 1);
    QStringList entries;
    for (const crv::base::meetings::MeetingParticipant& p : meeting->participants())
        entries.append(
            QStringLiteral("%1/%2/%3").arg(p.userId()).arg(p.role()).arg(p.invitationStatus()));
    // Each entry is user id, role and invitation status, in the order of the answer: an outsider
    // who accepted reads 0 and 2, the creator with a pending invitation 6 and 1.
    QCOMPARE(entries, (QStringList{"-7/0/2", QStringLiteral("%1/6/1").arg(kPersonId)}));
}

void TestCallsController::loadParticipantsMeetingGone()
{
    // The answer itself is a valid, empty list, so the failure can only come from the missing
    // meeting.
    rig_.answer(mt::TLPGetScheduledMeetingParticipants::kTypeId,
                bytes(mt::TL_scheduledMeetingParticipants({}, noMentions())));
    bool done = false;
    testsupport::LogRecorder log;
    // No meeting of that id in the model when the answer comes.
    rig_.controller()->loadParticipants(64, [&] { done = true; });
    QVERIFY(rig_.settleControllers());
    // The callback means that the participants are in the model; with no meeting to hold them it
    // must not run.
    QVERIFY(!done);
    QCOMPARE(categoryLines(log, "calls::controller"),
             QStringList{"ERROR CallsController::loadParticipants() meeting not found"});
    // The request was sent although the model had no such meeting: the lookup happens when the
    // answer arrives.
    QCOMPARE(rig_.arrivedWords(mt::TLPGetScheduledMeetingParticipants::kTypeId),
             (QList<QList<quint32>>{{mt::TLPGetScheduledMeetingParticipants::kTypeId, 64, 0}}));
}

void TestCallsController::translatedTexts_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QString>("text");
    // Expected for decline, start and cancel even with the translation installed, whereas the
    // other four actions show translated text.
    const QString english = QStringLiteral("An error occured. Please try again.");
    QTest::newRow("accept") << 0 << mt::TLPAcceptScheduledMeetingRequest::kTypeId
                            << "Fehler. Bitte erneut versuchen.";
    QTest::newRow("join") << 1 << mt::TLPJoinScheduledMeeting::kTypeId
                          << "Fehler. Bitte erneut versuchen.";
    // Revoking a link and loading participants have messages of their own; accept and join share
    // one.
    QTest::newRow("revokeLink") << 2 << mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId
                                << "Ein Fehler ist aufgetreten";
    QTest::newRow("loadParticipants") << 3 << mt::TLPGetScheduledMeetingParticipants::kTypeId
                                      << "Teilnehmer konnten nicht geladen werden.";
    QTest::newRow("decline") << 4 << mt::TLPDeclineScheduledMeetingRequest::kTypeId << english;
    QTest::newRow("start") << 5 << mt::TLPStartScheduledMeeting::kTypeId << english;
    QTest::newRow("cancel") << 6 << mt::TLPCancelScheduledMeeting::kTypeId << english;
}

void TestCallsController::translatedTexts()
{
    QFETCH(int, action);
    QFETCH(quint32, method);
    QFETCH(QString, text);
    QTranslator translator;
    // The path of the compiled translation comes from the build as a macro.
    QVERIFY(translator.load(QStringLiteral(BRIVOLA_CALLS_TEST_QM)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Declared after the translator, so it runs first on the way out and the application lets go
    // of the translator before it's destroyed, also after a failed check.
    auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    crv::base::ScheduledEvent* event =
        rig_.model()->addScheduledMeeting(meetingRecord(65, 0), true);
    auto* meeting = event->toScheduledMeeting();
    // Every action gets the same error, so a difference in the text comes from the action and not
    // from the server.
    rig_.fail(method, apitest::notFound());
    CallsController* controller = rig_.controller();
    switch (action) {
        case 0:
            controller->accept(meeting);
            break;
        case 1: {
            // Joining starts from an invitation and not from the meeting in the model, so one is
            // built with the same id and no chat.
            const mt::TL_invitationInfo info(
                TLlong(65), TLstring(QStringLiteral("Weekly")), TLBool(false), dateTime(1800000000),
                TLint(0), QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create());
            controller->joinScheduledMeeting(crv::base::MeetingInvitationInfo("link-8", info));
            break;
        }
        case 2:
            controller->revokeLink(meeting);
            break;
        case 3:
            // An empty callback is enough here, since the request fails and only the message
            // matters.
            controller->loadParticipants(65, {});
            break;
        case 4:
            controller->decline(meeting);
            break;
        case 5:
            controller->start(meeting);
            break;
        case 6:
            controller->cancel(meeting);
            break;
    }
    QVERIFY(rig_.settleControllers());
    // Exactly one message for each failure, with nothing else opened beside it.
    QCOMPARE(rig_.facade.shown, (QList<QStringList>{{"showError", text, ""}}));
}

QTEST_MAIN(TestCallsController)
#include "tst_callscontroller.moc"
