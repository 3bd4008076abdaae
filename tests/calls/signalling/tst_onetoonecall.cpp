/*
 * Drives one-to-one calls from start to hang-up: the calls manager sends real requests to a test
 * server that records them and replies by rule, while a second RtcProxy in the same process plays
 * the other user. What a server would push to the client is not pushed here; the tests call the
 * manager's signaling methods themselves, and relay() carries answers and candidates between the
 * two ends. init() gives each test a connected app manager, one organization with two users and
 * standing replies, and cleanup() takes all of it down again. Most results come through the event
 * loop, so the tests poll with time-outs before they read a recorded request.
 */
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "app/appservicesimpl.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/tltext.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/globalconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/signalling/signallingitems.h"
#include "tests/net/sessionrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

using callstest::requestOf;
using crv::CallEntity;
using crv::CallId;
using crv::base::RVOrganization;
using crv::calls::CallsManager;
using crv::calls::CallsRpcSender;
using crv::calls::RtcProxy;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
namespace sig = tl::calls;

namespace {

// The ids show up in log text and identities: call 77 with this organization and kUser prints as
// "77<rid:201,orgid:3>".
constexpr qint32 kOrg = 3;
constexpr qint32 kUser = 201;
// Stands for the party of a second call, so that the busy tests can tell the two calls apart by
// peer as well as by call id.
constexpr qint32 kOtherUser = 202;
const PeerId kPeer{PeerId::User, kUser};

// Looked up on each use, because cleanup() deletes the instance after a test; a pointer kept from
// one test would dangle in the next.
CallsManager* manager()
{
    return CallsManager::instance();
}

// The entity exists before a call starts: outgoingCall() attaches its spy to it first and only
// then dials.
CallEntity* call()
{
    return manager()->callEntity();
}

// The other user's end of the call: a connection of its own. What the server
// would relay between the two ends is handed over by the test.
struct FarEnd {
    // Type and role are set up front because makeOffer() and answer() both pass this entity to
    // createConnection(). Candidates are only collected here, since they can turn up before the
    // manager has a call to add them to; relay() hands them over later.
    FarEnd() : proxy(crv::P2P)
    {
        call.setCallType(crv::Audio);
        call.setMediaRole(crv::Participant);
        QObject::connect(&proxy, &RtcProxy::candidateReady, &proxy,
                         [this](const QString& candidate) { candidates.append(candidate); });
    }
    // Releases the connection while all members still exist. Members are destroyed in reverse
    // order, so without this the candidates list, which the handler above writes to, would be gone
    // before the proxy had let go of its connection.
    ~FarEnd() { proxy.releaseConnection(); }

    // Its own offer, once made.
    QString makeOffer()
    {
        // The spy is in place before the offer is asked for, so the signal can't be missed. A
        // failed connection or no offer within 10 seconds gives an empty string, which callers
        // have to check.
        QSignalSpy offers(&proxy, &RtcProxy::offerReady);
        if (!proxy.createConnection(call))
            return QString();
        proxy.createOffer();
        if (!QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000))
            return QString();
        return offers.first().first().toString();
    }

    // Its answer to `offer`, once made.
    QString answer(const QString& offer)
    {
        // Nothing asks for the answer explicitly: applying a remote offer leads to answerReady, so
        // the spy must exist before setRemoteDescription(). As in makeOffer(), an empty string
        // means failure.
        QSignalSpy answers(&proxy, &RtcProxy::answerReady);
        // The flag true marks the description as an offer; relay() passes false when it applies an
        // answer.
        if (!proxy.createConnection(call) || !proxy.setRemoteDescription(offer, true))
            return QString();
        if (!QTest::qWaitFor([&] { return !answers.isEmpty(); }, 10000))
            return QString();
        return answers.first().first().toString();
    }

    // Declared before the proxy and so destroyed after it, because the proxy is handed this entity
    // when it connects.
    CallEntity call;
    RtcProxy proxy;
    QStringList candidates;
    // Index of the next entry of candidates that the manager has not been given yet.
    qsizetype candidatesSent = 0;
    // Index into the candidate requests recorded by the server: how many of this side's candidates
    // the far end has been given.
    qsizetype candidatesTaken = 0;
    // Set only when the answer was applied successfully, so a failed attempt is repeated on the
    // next relay() pass.
    bool answerTaken = false;
};

// Builds an organization already in the Registered state and named after its id, here "Org 3". The
// caller owns it and must keep it alive while a context made from it exists.
std::unique_ptr<RVOrganization> registered(qint32 id)
{
    return std::make_unique<RVOrganization>(nullptr, id, QStringLiteral("Org %1").arg(id),
                                            QString(), QString(), QString(), false, nullptr,
                                            nullptr, nullptr, RVOrganization::Registered);
}

}  // namespace

// The facade and the call library last for the whole case, while the app manager, the organization
// and the calls singletons are replaced for each test. Timings and the custom TURN server are
// process-wide settings, so a test may change them freely only because cleanup() puts the defaults
// back.
class TestOneToOneCall : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No sound server: the audio tracks run on OpenAL Soft's null output.
        qputenv("ALSOFT_DRIVERS", "null");
        // The variable above is set before the call library starts, because OpenAL Soft reads it
        // when it picks its output.
        startCase(&facade_);
        QVERIFY(crv::calls::initializeCallLibrary());
    }
    void cleanupTestCase()
    {
        // The manager goes before cleanupCallLibrary(), so that no call outlives the library it
        // runs on.
        CallsManager::deleteInstance();
        endCase();
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        startTest();
        facade_.clear();
        // callsTimings() gives access to one shared object, so assigning a fresh one restores the
        // defaults.
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        QVERIFY(manager_->start());
        // The tests wait for requests to reach the server, so the connection has to be up before
        // anything is dialled.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        organization_ = registered(kOrg);
        // The context is created from a raw pointer; organization_ keeps the ownership and is
        // released only after manager_.
        manager_->createContext(organization_.get());
        crv::base::Context* context = manager_->findContext(kOrg);
        QVERIFY(context);
        context->setOrganizationToken(QStringLiteral("token-%1").arg(kOrg));
        // Both users must be in the model, since peer() looks them up there.
        for (qint32 user : {kUser, kOtherUser})
            QVERIFY(context->model()->addUser(profiletest::personRecord(user, 0x0a0b), false));
        // An empty server list will do, because both ends run on this machine and can reach each
        // other without a relay.
        answer(sig::TLPGetTurnConfig::kTypeId,
               sig::TL_turnConfigs(tl::core::TLBool(false),
                                   tl::core::TLptrVector<sig::TLTurnConfig>()));
        // Each offer that is sent gets call id 77 in reply, which is where the 77 of the outgoing
        // calls comes from.
        answer(sig::TLPSendOffer::kTypeId, sig::TL_sendOfferResponse(quint64(77)));
    }
    void cleanup()
    {
        // The order matters: first the two singletons that work with the contexts, then the app
        // manager that holds them, and last the organization that the context was created from.
        CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        // The custom TURN server set by customTurnServer() would otherwise change the first
        // request of the tests that run after it.
        crv::config::setCustomTurnConfig(crv::config::TurnConfig());
        manager_.reset();
        organization_.reset();
        endTest();
    }

    void outgoingCall();
    void incomingCall();
    void busyDuringCall();
    void answerFaults();
    void unansweredCallTimesOut();
    void customTurnServer();
    void scheduledCallWhileBusy_data();
    void scheduledCallWhileBusy();
    void scheduledCallOwnOffer();
    void scheduledCallAwaitsOffer();
    void signalsBeforeCallIdIgnored();
    void repeatedOfferKeepsCall();

private:
    // Sets the reply for a method. A rule set later for the same method takes its place, as
    // signalsBeforeCallIdIgnored() does with the offer.
    void answer(quint32 method, const tl::core::RVLObject& object)
    {
        rig_.sessions->setRule(method,
                               RequestRule(Reply::Answer, nettest::serializedBytes(object)));
    }
    QList<testserver::ClientItem> arrivals(quint32 method)
    {
        // Returns what has arrived so far and does not wait. Callers poll until the list is filled
        // before they take first(), which must not be called on an empty list.
        return rig_.sessions->arrivals(method);
    }
    // The signalling requests, in their order of arrival.
    QList<quint32> callMethods() { return callstest::signallingMethods(*rig_.sessions); }
    crv::base::RVPeerData* peer(qint32 user)
    {
        return manager_->findContext(kOrg)->model()->findPeer(PeerId::User, user);
    }

    // Hands over what arrived since the last call: the answer and candidates
    // of this side to the far end, the far end's candidates to the manager.
    bool relay(FarEnd& far, qint64 callId)
    {
        // The answer is handled before the candidates, because a peer connection needs its remote
        // description before it can take remote candidates. When the far end is the one that
        // answers, this side sends no answer and this step does nothing.
        const QList<testserver::ClientItem> answers = arrivals(sig::TLPSendAnswer::kTypeId);
        if (!far.answerTaken && !answers.isEmpty()) {
            const auto request = requestOf<sig::TLPSendAnswer>(answers.first());
            far.answerTaken = far.proxy.setRemoteDescription(
                crv::base::fromTLstring(request->answer->payload_), false);
        }
        const QList<testserver::ClientItem> sent = arrivals(sig::TLPSendCandidate::kTypeId);
        // Continues where the last pass stopped: with 3 requests recorded and 1 taken, it passes
        // on the entries at 1 and 2 and leaves the count at 3. No candidate is delivered twice.
        for (; far.candidatesTaken < sent.size(); ++far.candidatesTaken) {
            const auto request = requestOf<sig::TLPSendCandidate>(sent[far.candidatesTaken]);
            far.proxy.addRemoteCandidate(crv::base::fromTLstring(request->candidate));
        }
        // The same in the other direction, under the id the caller gives; the id must be that of
        // the current call.
        for (; far.candidatesSent < far.candidates.size(); ++far.candidatesSent)
            manager()->signalingCandidate(callId, far.candidates[far.candidatesSent]);
        // The constant result lets relay() stand inside a polled condition: each poll first moves
        // the new signals, then looks at the call state.
        return true;
    }

    // A call with the user booked by `scheduledBy`, as the model holds it.
    std::unique_ptr<crv::base::ScheduledCall> scheduledCall(qint64 scheduledBy)
    {
        // The record's own id, 500, is not the call id; tests pass 601 separately to
        // startScheduledCall(). The peer is kUser whoever booked the call, so scheduledBy changes
        // only which side has to make the offer.
        const tl::calls::scheduled::TL_scheduledCall record(
            tl::core::TLlong(quint64(500)), QSharedPointer<tl::TL_peerUser>::create(kUser),
            tl::core::TLint(qint32(scheduledBy)), tl::core::TLstring(QStringLiteral("Weekly")),
            QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(1700000000))),
            tl::core::TLBool(true));
        return std::make_unique<crv::base::ScheduledCall>(manager_->findContext(kOrg)->model(),
                                                          record, false);
    }
    // Decides the role in a scheduled call: a booking by selfId() makes this side offer, while
    // selfId() + 1 stands for a booking by somebody else.
    qint64 selfId() { return manager_->findContext(kOrg)->model()->selfUserId(); }

    // Handed to startCase() by address and kept for all tests; init() clears it so that each test
    // sees only its own errors.
    callstest::CallsFacade facade_;
    std::unique_ptr<RVOrganization> organization_;
};

void TestOneToOneCall::outgoingCall()
{
    // A short follow-up lets the ended call reach INACTIVE within the wait at the end of this
    // test. scheduledCallWhileBusy() sets a long one for the opposite effect.
    crv::calls::callsTimings().endFollowUp = 50;
    // Attached before dialling so that the first change, to CONNECTING, is recorded as well; the
    // whole sequence is compared at the end.
    QSignalSpy states(call(), &CallEntity::stateChanged);
    LogRecorder log;
    manager()->startCallP2P(peer(kUser), crv::Audio);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    // An outgoing call starts with id 0 and keeps it until the server's reply to the offer brings
    // 77.
    QCOMPARE(call()->identity(), CallId(kOrg, kPeer, 0));
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    QCOMPARE(call()->identity().toString(), QStringLiteral("77<rid:201,orgid:3>"));

    // The TURN servers first, then the offer, then a ping at once.
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPPing::kTypeId).isEmpty(), 20000);
    // Only the first three are compared, because the candidates that follow have no fixed number
    // or time.
    QCOMPARE(callMethods().mid(0, 3),
             (QList<quint32>{sig::TLPGetTurnConfig::kTypeId, sig::TLPSendOffer::kTypeId,
                             sig::TLPPing::kTypeId}));
    const testserver::ClientItem offerItem = arrivals(sig::TLPSendOffer::kTypeId).first();
    QCOMPARE(offerItem.organizationId, kOrg);
    const auto offer = requestOf<sig::TLPSendOffer>(offerItem);
    QVERIFY(offer);
    // A call dialled by hand carries the regular context; scheduledCallOwnOffer() checks for the
    // scheduled one.
    QVERIFY(offer->context.dynamicCast<sig::TL_offerContextRegularCall>());
    QVERIFY(offer->offer->audioOnly.value);
    const QString offerPayload = crv::base::fromTLstring(offer->offer->payload_);
    // What went over the wire must be the same text as the offer the entity keeps.
    QCOMPARE(offerPayload, call()->offer(crv::P2P));
    QVERIFY(offerPayload.contains(QLatin1String("CRVSK-media-stream")));

    // The far end answers; the answer accepts the call.
    FarEnd far;
    // The far end is fed the payload as the server received it, so a description damaged on the
    // way would fail here.
    const QString farAnswer = far.answer(offerPayload);
    QVERIFY(!farAnswer.isEmpty());
    // The manager handles the answer within this call, so the state can be checked next without
    // waiting.
    manager()->signalingAnswer(77, true, farAnswer);
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QVERIFY(call()->isAccepted());
    QCOMPARE(call()->answer(crv::P2P), farAnswer);
    // PREACTIVE means accepted but not yet connected. ACTIVE needs candidates to reach both ends,
    // which is why every poll relays first.
    QTRY_VERIFY_WITH_TIMEOUT(relay(far, 77) && call()->state() == crv::ACTIVE, 20000);
    QVERIFY(call()->activationTime() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPUpdateConnectionState::kTypeId).isEmpty(), 20000);
    const auto connected = requestOf<sig::TLPUpdateConnectionState>(
        arrivals(sig::TLPUpdateConnectionState::kTypeId).first());
    QVERIFY(connected->connected.value);
    QCOMPARE(connected->callId.value, quint64(77));
    // Every candidate went out with the call's id.
    QVERIFY(!arrivals(sig::TLPSendCandidate::kTypeId).isEmpty());
    // Candidates can be found while the call id is still 0. An id other than 77 here would mean
    // that one was sent too early.
    for (const testserver::ClientItem& item : arrivals(sig::TLPSendCandidate::kTypeId))
        QCOMPARE(requestOf<sig::TLPSendCandidate>(item)->callId.value, quint64(77));

    // Hang-up.
    manager()->dropCall();
    // The state changes at once, while the drop request still has to travel to the server and is
    // therefore polled for.
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    const auto drop = requestOf<sig::TLPSendDrop>(arrivals(sig::TLPSendDrop::kTypeId).first());
    QCOMPARE(drop->callId.value, quint64(77));
    // A hang-up by the user is reported as cancel; busy is kept for calls that were refused
    // because another one was running.
    QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonCancel>());
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 5000);
    QCOMPARE(log.count("call_id = 77"), 1);
    QCOMPARE(log.count("is_accepted = 1"), 1);
    QList<int> seen;
    // Comparing the full list also catches a repeated state or a step back, which checks of the
    // current state would miss.
    for (const QList<QVariant>& change : states)
        seen.append(int(change.first().value<crv::CallStates>()));
    QCOMPARE(seen, (QList<int>{crv::CONNECTING, crv::PREACTIVE, crv::ACTIVE, crv::DISCONNECTING,
                               crv::INACTIVE}));
    QVERIFY(facade_.errors.isEmpty());
}

void TestOneToOneCall::incomingCall()
{
    // A real offer is needed, since the manager has to produce a working answer to it before the
    // user accepts.
    FarEnd far;
    const QString offer = far.makeOffer();
    QVERIFY(!offer.isEmpty());
    manager()->signalingOfferP2P(CallId(kOrg, kPeer, 88), crv::Audio, offer, {}, false);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->isIncoming());
    QCOMPARE(call()->callId(), qint64(88));

    // The answer and the own candidates wait for the user.
    QTRY_VERIFY_WITH_TIMEOUT(!call()->answer(crv::P2P).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!call()->localCandidates(crv::P2P).isEmpty(), 10000);
    // A ping marks what the server had seen by now.
    CallsRpcSender::instance()->sendPing();
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPPing::kTypeId).isEmpty(), 20000);
    // Checked only after the ping has arrived. Without that mark an empty list would prove
    // nothing, because an answer could still be on its way.
    QVERIFY(arrivals(sig::TLPSendAnswer::kTypeId).isEmpty());
    QVERIFY(arrivals(sig::TLPSendCandidate::kTypeId).isEmpty());
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));

    manager()->acceptCall();
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QTRY_VERIFY_WITH_TIMEOUT(relay(far, 88) && call()->state() == crv::ACTIVE, 20000);
    // The stored answer went first, then the stored candidates.
    const QList<quint32> methods = callMethods();
    // indexOf() gives the first position: for ping, answer, candidate it is 1 for the answer and 2
    // for the candidate. A missing candidate gives -1, which fails the later comparison because
    // answerAt is at least 0.
    const qsizetype answerAt = methods.indexOf(sig::TLPSendAnswer::kTypeId);
    QVERIFY(answerAt >= 0);
    QCOMPARE(methods.count(sig::TLPSendAnswer::kTypeId), 1);
    QVERIFY(methods.indexOf(sig::TLPSendCandidate::kTypeId) > answerAt);
    const auto sentAnswer =
        requestOf<sig::TLPSendAnswer>(arrivals(sig::TLPSendAnswer::kTypeId).first());
    QCOMPARE(sentAnswer->callId.value, quint64(88));
    // Accepting must send the answer prepared while the call was ringing; a new one would not
    // match the candidates already stored.
    QCOMPARE(crv::base::fromTLstring(sentAnswer->answer->payload_), call()->answer(crv::P2P));
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPUpdateConnectionState::kTypeId).isEmpty(), 20000);

    // The far end hangs up.
    manager()->signalingDrop(88, false);
    // A drop from the other side also passes through DISCONNECTING; isDroppedByPeer() is what
    // tells it from an own hang-up.
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QVERIFY(manager()->isDroppedByPeer());
}

void TestOneToOneCall::busyDuringCall()
{
    // The running call is put together by hand and has no connection behind it, so the drop found
    // below can only come from the refused offer.
    call()->setIdentity(CallId(kOrg, kPeer, 77));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(crv::ACTIVE);
    // Created after the two state changes above, so its count starts at zero and must stay there.
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    LogRecorder log;
    // A stub description is enough, because the offer is turned down on the state of the running
    // call.
    manager()->signalingOfferP2P(CallId(kOrg, PeerId{PeerId::User, kOtherUser}, 99), crv::Video,
                                 QStringLiteral(R"({"isOffer":true,"sdpMessage":"v=0"})"), {},
                                 false);
    QCOMPARE(log.count("WARN - calls::manager - sig => offer received, but unexpected call state"),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    const testserver::ClientItem item = arrivals(sig::TLPSendDrop::kTypeId).first();
    QCOMPARE(item.organizationId, kOrg);
    const auto drop = requestOf<sig::TLPSendDrop>(item);
    // The drop must carry the refused id 99. Sent with 77, it would end the call that is running.
    QCOMPARE(drop->callId.value, quint64(99));
    QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonBusy>());
    // The running call goes on.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(call()->identity(), CallId(kOrg, kPeer, 77));
    QCOMPARE(arrivals(sig::TLPSendDrop::kTypeId).size(), 1);
}

void TestOneToOneCall::answerFaults()
{
    manager()->startCallP2P(peer(kUser), crv::Audio);
    // The id is awaited first, because while it is still 0 an answer for 77 would count as one for
    // another call.
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    LogRecorder log;
    // An answer for 78 while the call is 77 is logged and leaves the state alone.
    manager()->signalingAnswer(78, true, QStringLiteral(R"({"sdpMessage":"v=0"})"));
    QCOMPARE(log.count("ERROR - calls::manager - sig => answer ignored ( another call [callId] = "
                       "78 )"),
             1);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    // Here the id fits but the payload has no sdpMessage. That is fatal to the call: it goes to
    // ERROR and the server is sent a drop for 77.
    manager()->signalingAnswer(77, true, QStringLiteral(R"({"isOffer":false})"));
    QCOMPARE(log.count("ERROR - calls::manager - signalingAnswer() setRemoteSdp failed"), 1);
    QCOMPARE(call()->state(), qint32(crv::ERROR));
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    QCOMPARE(requestOf<sig::TLPSendDrop>(arrivals(sig::TLPSendDrop::kTypeId).first())->callId.value,
             quint64(77));
}

void TestOneToOneCall::unansweredCallTimesOut()
{
    // The limit is read when the call starts, so it has to be changed before dialling. It counts
    // seconds and the timer milliseconds: 2 gives an interval of 2000.
    const testsupport::RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.acceptTimeout = 2; });
    manager()->startCallP2P(peer(kUser), crv::Audio);
    QCOMPARE(manager()->callTimeoutTimer().interval(), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    // Nobody answers: the time-out drops the call for everybody.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::DISCONNECTING), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    const auto drop = requestOf<sig::TLPSendDrop>(arrivals(sig::TLPSendDrop::kTypeId).first());
    QCOMPARE(drop->callId.value, quint64(77));
    // A time-out is reported with the same cancel reason as a hang-up by the user.
    QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonCancel>());
}

void TestOneToOneCall::customTurnServer()
{
    // The TURN server of the call settings is used as it is: the server is
    // not asked for its own.
    crv::config::setCustomTurnConfig(
        crv::config::TurnConfig(QStringLiteral("turn:127.0.0.1:3478"), "user", "secret"));
    manager()->startCallP2P(peer(kUser), crv::Audio);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendOffer::kTypeId).isEmpty(), 20000);
    // In outgoingCall() the first request asks for the TURN servers; with a custom one set, the
    // offer itself comes first.
    QCOMPARE(callMethods().first(), sig::TLPSendOffer::kTypeId);
    QVERIFY(arrivals(sig::TLPGetTurnConfig::kTypeId).isEmpty());
    const auto offer = requestOf<sig::TLPSendOffer>(arrivals(sig::TLPSendOffer::kTypeId).first());
    QVERIFY(offer);
    // The offer carries the TURN server along, so the setting must show up in the request and not
    // only on this side. Naming a server does not force the traffic through it: relayOnly stays
    // false.
    const auto turns = offer->offer->turnConfigs;
    QVERIFY(!turns->relayOnly.value);
    QCOMPARE(turns->turns.size(), 1);
    QCOMPARE(crv::base::fromTLstring(turns->turns[0]->url), QStringLiteral("turn:127.0.0.1:3478"));
    QCOMPARE(crv::base::fromTLstring(turns->turns[0]->username), QStringLiteral("user"));
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
}

void TestOneToOneCall::scheduledCallWhileBusy_data()
{
    // Each row is a state in which the running call still occupies the user; DISCONNECTING counts
    // too, although that call is about to end.
    QTest::addColumn<qint32>("state");
    QTest::newRow("ringing") << qint32(crv::CONNECTING);
    QTest::newRow("active") << qint32(crv::ACTIVE);
    QTest::newRow("reconnecting") << qint32(crv::RECONNECTING);
    QTest::newRow("disconnecting") << qint32(crv::DISCONNECTING);
}

void TestOneToOneCall::scheduledCallWhileBusy()
{
    QFETCH(qint32, state);
    // A call that is ending still stands while the busy goes out.
    crv::calls::callsTimings().endFollowUp = 60000;
    // The running call is with the other user, so the peer in the busy shows which call it was
    // built from: 201 for the scheduled one, 202 for this one.
    const CallId running(kOrg, PeerId{PeerId::User, kOtherUser}, 77);
    call()->setIdentity(running);
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    // All rows start from CONNECTING, as a real call does; for the ringing row this sets the same
    // state again.
    call()->setState(state);
    const auto scheduled = scheduledCall(selfId());
    LogRecorder log;
    // The scheduled call is passed as a plain pointer and stays owned by the test until it
    // returns.
    manager()->startScheduledCall(scheduled.get(), QStringLiteral("join-token"), 601, crv::Audio);
    QCOMPARE(log.count("WARN - calls::manager - scheduled call start: the call state is active, "
                       "send busy"),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    QCOMPARE(arrivals(sig::TLPSendDrop::kTypeId).size(), 1);
    const testserver::ClientItem item = arrivals(sig::TLPSendDrop::kTypeId).first();
    QCOMPARE(item.organizationId, kOrg);
    const auto drop = requestOf<sig::TLPSendDrop>(item);
    QCOMPARE(drop->callId.value, quint64(601));
    QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonBusy>());
    // The busy names the scheduled call's peer, not the running call's.
    QVERIFY(drop->peer && drop->peer->asInputPeerUser());
    QCOMPARE(drop->peer->asInputPeerUser()->userId.value, kUser);
    QCOMPARE(call()->identity(), running);
    QCOMPARE(call()->state(), state);
    // The refused start must leave nothing behind on the running call, not even the scheduled
    // mark.
    QVERIFY(!call()->isScheduledCall());
}

void TestOneToOneCall::scheduledCallOwnOffer()
{
    // Booked by the user: accepting makes the offer.
    const auto scheduled = scheduledCall(selfId());
    manager()->startScheduledCall(scheduled.get(), QStringLiteral("join-token"), 601, crv::Audio);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->identity(), CallId(kOrg, kPeer, 601));
    QVERIFY(call()->isScheduledCall());
    // The call is incoming, as the user has to accept it, and yet this side makes the offer. The
    // two are independent: RemoteOffers is what tells who offers.
    QVERIFY(call()->isIncoming());
    QVERIFY(!call()->testFlags(crv::RemoteOffers));
    QCOMPARE(call()->joinToken(), QStringLiteral("join-token"));
    // Nothing is negotiated before the user accepts.
    CallsRpcSender::instance()->sendPing();
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPPing::kTypeId).isEmpty(), 20000);
    QVERIFY(arrivals(sig::TLPGetTurnConfig::kTypeId).isEmpty());

    manager()->acceptCall();
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendOffer::kTypeId).isEmpty(), 20000);
    // The servers are asked for only after accepting, and only once.
    QCOMPARE(arrivals(sig::TLPGetTurnConfig::kTypeId).size(), 1);
    const auto offer = requestOf<sig::TLPSendOffer>(arrivals(sig::TLPSendOffer::kTypeId).first());
    // The offer refers to the booking by 601 and the join token. The reply then gives the call its
    // own id, so the identity moves from 601 to 77.
    const auto context = offer->context.dynamicCast<sig::TL_offerContextScheduledCall>();
    QVERIFY(context);
    QCOMPARE(context->callId.value, quint64(601));
    QCOMPARE(crv::base::fromTLstring(context->token), QStringLiteral("join-token"));
    QCOMPARE(crv::base::fromTLstring(offer->offer->payload_), call()->offer(crv::P2P));
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    // Getting the id is not an answer, so the call stays at PREACTIVE.
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
}

void TestOneToOneCall::scheduledCallAwaitsOffer()
{
    // Booked by the other user: the offer is theirs, and accepting before it
    // comes only sets PREACTIVE.
    const auto scheduled = scheduledCall(selfId() + 1);
    // selfId() + 1 differs from the own id, which is enough to make the offer the other side's
    // task.
    manager()->startScheduledCall(scheduled.get(), QStringLiteral("join-token"), 601, crv::Audio);
    QVERIFY(call()->isAwaitingOffer());
    manager()->acceptCall();
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));

    FarEnd far;
    const QString offer = far.makeOffer();
    QVERIFY(!offer.isEmpty());
    // The same peer's offer of another call is not this call's: busy.
    {
        // The block gives this recorder its own lifetime, so the one warning expected here is not
        // mixed with the zero expected from the recorder below.
        LogRecorder busy;
        // The peer and the offer text are right and only the id differs, 602 against 601. The peer
        // alone must not be enough to match the awaited call.
        manager()->signalingOfferP2P(CallId(kOrg, kPeer, 602), crv::Audio, offer, {}, false);
        QVERIFY(call()->isAwaitingOffer());
        QCOMPARE(busy.count("unexpected call state"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(sig::TLPSendDrop::kTypeId).size(), 1, 20000);
        const auto drop = requestOf<sig::TLPSendDrop>(arrivals(sig::TLPSendDrop::kTypeId).first());
        QCOMPARE(drop->callId.value, quint64(602));
        QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonBusy>());
        QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    }
    LogRecorder log;
    // With the awaited id, the same offer is taken in the same state that led to a busy just
    // before.
    manager()->signalingOfferP2P(CallId(kOrg, kPeer, 601), crv::Audio, offer, {}, false);
    QCOMPARE(log.count("unexpected call state"), 0);
    QCOMPARE(call()->offer(crv::P2P), offer);
    QVERIFY(!call()->isAwaitingOffer());
    // The offer is applied at once: the answer goes out.
    QTRY_VERIFY_WITH_TIMEOUT(relay(far, 601) && call()->state() == crv::ACTIVE, 20000);
    QCOMPARE(arrivals(sig::TLPSendAnswer::kTypeId).size(), 1);
    // The side that waits for the offer only answers: it neither asks for TURN servers nor sends
    // an offer of its own.
    QVERIFY(arrivals(sig::TLPGetTurnConfig::kTypeId).isEmpty());
    QVERIFY(arrivals(sig::TLPSendOffer::kTypeId).isEmpty());
}

// Until the server gives the outgoing call its id, no answer, candidate or
// drop names it.
void TestOneToOneCall::signalsBeforeCallIdIgnored()
{
    // Replaces the reply set in init() with one that is held until releaseHeld(), which keeps the
    // call at id 0 for as long as the test needs.
    rig_.sessions->setRule(
        sig::TLPSendOffer::kTypeId,
        RequestRule(Reply::Hold, nettest::serializedBytes(sig::TL_sendOfferResponse(quint64(77)))));
    manager()->startCallP2P(peer(kUser), crv::Audio);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(sig::TLPSendOffer::kTypeId).size(), 1, 20000);
    QCOMPARE(call()->callId(), qint64(0));
    FarEnd far;
    // A genuine answer to this call's offer, so that nothing but the missing id can be the reason
    // for refusing it.
    const QString farAnswer = far.answer(call()->offer(crv::P2P));
    QVERIFY(!farAnswer.isEmpty());

    LogRecorder log;
    // The id 0 equals the call's current one, so a plain comparison would let these signals
    // through. Zero has to count as no id at all, for the answer, the candidate and the drop
    // alike.
    manager()->signalingAnswer(0, true, farAnswer);
    manager()->signalingCandidate(
        0,
        RtcProxy::candidatePayload(QStringLiteral("candidate:1 1 udp 1 127.0.0.1 9 typ host"), 0));
    manager()->signalingDrop(0, false);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->answer(crv::P2P).isEmpty());
    QVERIFY(call()->remoteCandidates(crv::P2P).isEmpty());
    QVERIFY(!manager()->isDroppedByPeer());
    QCOMPARE(log.count("ERROR - calls::manager - sig => answer ignored ( another call [callId] = "
                       "0 )"),
             1);

    // Numbered, the call takes its own answer.
    rig_.sessions->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    // The text that was refused under 0 is accepted under 77, so the id alone made the difference.
    manager()->signalingAnswer(77, true, farAnswer);
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QCOMPARE(call()->answer(crv::P2P), farAnswer);
}

// The offer of the ringing or accepted call delivered again is no second
// call: no busy goes out for it, and the call goes on.
void TestOneToOneCall::repeatedOfferKeepsCall()
{
    FarEnd far;
    const QString offer = far.makeOffer();
    QVERIFY(!offer.isEmpty());
    const CallId identity(kOrg, kPeer, 88);
    manager()->signalingOfferP2P(identity, crv::Audio, offer, {}, false);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    LogRecorder log;
    // The first repeat comes while the call rings, the second after it was accepted; each adds one
    // line to the count of 2 checked below.
    manager()->signalingOfferP2P(identity, crv::Audio, offer, {}, false);
    manager()->acceptCall();
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    manager()->signalingOfferP2P(identity, crv::Audio, offer, {}, false);
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QCOMPARE(call()->identity(), identity);
    // Whatever went out before this ping has arrived with it.
    const qsizetype pings = arrivals(sig::TLPPing::kTypeId).size();
    CallsRpcSender::instance()->sendPing();
    QTRY_VERIFY_WITH_TIMEOUT(arrivals(sig::TLPPing::kTypeId).size() > pings, 20000);
    QVERIFY(arrivals(sig::TLPSendDrop::kTypeId).isEmpty());
    QCOMPARE(log.count("WARN - calls::manager - sig => offer of the current call ignored"), 2);
    // Reaching ACTIVE shows that the repeats did not disturb the negotiation begun with the first
    // offer.
    QTRY_VERIFY_WITH_TIMEOUT(relay(far, 88) && call()->state() == crv::ACTIVE, 20000);
}

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the directory is removed only after the application
    // and the services are gone. The variable is set before they are created, so that they find
    // the temporary directory from the start.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    // Registers the address of a local object, which therefore has to live until the tests have
    // run.
    crv::AppServices::registerImplementation(&services);
    TestOneToOneCall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onetoonecall.moc"
