/*
 * Runs the one-to-one call signalling sender against a loopback server and compares two sides: the
 * requests that arrived there and what became of the shared call record. A test first sets reply
 * rules at the server, then puts the call into a state with enter() or enterScheduled(), calls the
 * sender or the manager, and waits for arrivals or record changes. Replies can be held or left
 * out, which lets a test change the call while a request is still open. To show that something was
 * not sent, a later marker request is awaited first. The call manager and the sender are
 * process-wide instances, so cleanup() deletes them between tests.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/appservicesimpl.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "config/globalconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/signalling/signallingitems.h"
#include "tests/net/sessionrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/errorsbadrequest.h"

using callstest::requestOf;
using crv::CallEntity;
using crv::CallId;
using crv::base::RVOrganization;
using crv::calls::CallsManager;
using crv::calls::CallsRpcSender;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
namespace sig = tl::calls;

namespace {

// init() creates a context for these two organisations and no other, which is why id 9 can serve
// as the organisation without a context in the busy test.
constexpr qint32 kOrgA = 3;
constexpr qint32 kOrgB = 5;
constexpr qint32 kUser = 201;
// Compared with the last 32-bit word of a serialized drop request, so a change in the order of
// that request's fields breaks these checks too.
constexpr quint32 kReasonCancel = 0xfbdf019fu;
constexpr quint32 kReasonBusy = 0x5ce1d4e6u;
const PeerId kPeer{PeerId::User, kUser};

// The caller must keep the result alive for as long as a context made from it exists, because
// createContext() is handed the bare pointer.
std::unique_ptr<RVOrganization> registered(qint32 id)
{
    return std::make_unique<RVOrganization>(nullptr, id, QStringLiteral("Org %1").arg(id),
                                            QString(), QString(), QString(), false, nullptr,
                                            nullptr, nullptr, RVOrganization::Registered);
}

// Looked up anew on each use: cleanup() deletes the manager after every test, so a pointer kept
// from one test to the next could outlive it.
CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

CallsRpcSender* signalling()
{
    return CallsRpcSender::instance();
}

// A one-to-one call with the user in organisation `org`, in `state`.
void enter(qint32 org, qint32 state, qint64 callId = 5)
{
    // Identity, type and role are in place before the first state change, and CONNECTING comes
    // before the wanted state, so a state such as ACTIVE is entered from a call being set up.
    // Passing callId 0 gives a call that the server has not named yet.
    call()->setIdentity(CallId(org, kPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(state);
}

// A scheduled call with the user, accepted: its own offer made, or the
// other side's still awaited.
void enterScheduled(bool ownOffer)
{
    // The id 601 is the scheduled call's own. It travels in the context of the first offer, and
    // the id in the server's answer then replaces it in the record. With RemoteOffers set the call
    // counts as awaiting an offer, and no offer of its own is stored.
    enter(kOrgA, crv::PREACTIVE, 601);
    call()->setFlags(crv::Scheduled | crv::Incoming, true);
    call()->setFlags(crv::RemoteOffers, !ownOffer);
    call()->setJoinToken(QStringLiteral("join-token"));
    if (ownOffer)
        call()->setOffer(crv::P2P, QStringLiteral("v=0 CRVSK-media-stream"));
}

// The reply body that names the call: the id given here is the one the call record takes over once
// the answer is handled.
QByteArray offerAnswer(quint64 callId)
{
    return nettest::serializedBytes(sig::TL_sendOfferResponse(callId));
}

// A reply with exactly one server, so tests can compare the size of the stored list with 1 and
// look at its first entry. The relay flag is a separate field of the reply, beside the list.
QByteArray turnAnswer(const QString& url, bool relayOnly)
{
    tl::core::TLptrVector<sig::TLTurnConfig> turns;
    turns.append(QSharedPointer<sig::TL_turnConfig>::create(
        tl::core::TLstring(url), tl::core::TLstring("user"), tl::core::TLstring("secret")));
    return nettest::serializedBytes(sig::TL_turnConfigs(tl::core::TLBool(relayOnly), turns));
}

}  // namespace

// Each test starts with a connected service, two registered organisations that both know the user,
// and no errors recorded by the facade. Test data comes from the matching _data() method, whose
// columns are read back by name with QFETCH.
class TestCallsRpcSender : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startCase(&facade_); }
    // The call library is released once after the last test and not in cleanup(), since the tests
    // of this process share it.
    void cleanupTestCase()
    {
        endCase();
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        startTest();
        facade_.clear();
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        for (qint32 id : {kOrgA, kOrgB}) {
            // The organisation is stored before its address is handed out. The vector may move its
            // unique_ptr elements when it grows, but the objects they point to stay where they
            // are, so the pointer given to the first context remains valid after the second push.
            organizations_.push_back(registered(id));
            manager_->createContext(organizations_.back().get());
            crv::base::Context* context = manager_->findContext(id);
            QVERIFY(context);
            context->setOrganizationToken(QStringLiteral("token-%1").arg(id));
            // The user is added to both models, so a call with kPeer can be entered in either
            // organisation.
            QVERIFY(context->model()->addUser(profiletest::personRecord(kUser, 0x0a0b), false));
        }
    }
    // The order matters: the sender and the call manager go first, then the application manager
    // with its contexts, and the organisations last because the contexts were given bare pointers
    // to them. Timings and the custom TURN server are global, so they are put back here even when
    // a test returned early on a failed check.
    void cleanup()
    {
        CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        crv::config::setCustomTurnConfig(crv::config::TurnConfig());
        manager_.reset();
        organizations_.clear();
        endTest();
    }

    void busyNamesOtherCallsOrganization_data();
    void busyNamesOtherCallsOrganization();
    void dropSendsCancel();
    void inactiveCallSendsNothing_data();
    void inactiveCallSendsNothing();
    void offerAnswerAssignsIdAndPings();
    void offerErrorFailsCall();
    void secondOfferCancelsFirst();
    void offerAnsweredAfterHangUpDrops_data();
    void offerAnsweredAfterHangUpDrops();
    void scheduledOffersDrawNewRandomIds();
    void scheduledOfferRefusedWhileAwaiting();
    void silencedCandidateSentAgain_data();
    void silencedCandidateSentAgain();
    void turnServers_data();
    void turnServers();
    void customTurnServerOutsideConnecting();
    void lateTurnReply_data();
    void lateTurnReply();

private:
    // Returns a list of its own on each call, so a test that waits has to call it again; a list
    // fetched earlier does not grow with later arrivals.
    QList<testserver::ClientItem> arrivals(quint32 method)
    {
        return rig_.sessions->arrivals(method);
    }
    // Covers only the methods listed in signallingMethods(). The rating request is not among them,
    // which lets a test await the rating and still expect this list to be empty.
    QList<quint32> signallingArrivals() { return callstest::signallingMethods(*rig_.sessions); }

    callstest::CallsFacade facade_;
    std::vector<std::unique_ptr<RVOrganization>> organizations_;
};

void TestCallsRpcSender::busyNamesOtherCallsOrganization_data()
{
    QTest::addColumn<qint32>("otherOrg");
    QTest::addColumn<bool>("sent");
    QTest::newRow("other organisation") << kOrgB << true;
    QTest::newRow("same organisation") << kOrgA << true;
    QTest::newRow("no context") << 9 << false;
}

// The current call is in organisation 3 while the busy answer names call 88 in the organisation of
// the row. The drop must go out in the organisation of the named call, not in that of the current
// one, and without a context for it there must be one log line and no request.
void TestCallsRpcSender::busyNamesOtherCallsOrganization()
{
    QFETCH(qint32, otherOrg);
    QFETCH(bool, sent);
    enter(kOrgA, crv::ACTIVE);
    LogRecorder log;
    signalling()->sendBusy(CallId(otherOrg, kPeer, 88));
    // A marker in the current call's organisation shows what went before.
    signalling()->sendUpdateConnectionState(true);
    const quint32 marker = tl::calls::TLPUpdateConnectionState::kTypeId;
    // The marker was sent after the busy answer, so once it is here the list of drops can be read
    // without a further wait, and an empty list means that none was sent.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(marker).size(), 1, 20000);
    const QList<testserver::ClientItem> drops = arrivals(tl::calls::TLPSendDrop::kTypeId);
    if (!sent) {
        QVERIFY(drops.isEmpty());
        QCOMPARE(log.count("ERROR - calls::rpcsender - sendBusy() context not found"), 1);
        return;
    }
    QCOMPARE(drops.size(), 1);
    QVERIFY(drops[0].inOrganization);
    QCOMPARE(drops[0].organizationId, otherOrg);
    // The request as 32-bit words: the type id is first and the reason last. The 64-bit call id
    // takes the two words before the reason, low half first, so 88 stands at size - 3 and its zero
    // high half at size - 2.
    const QList<quint32> words = apitest::words(drops[0].method);
    QCOMPARE(words.first(), tl::calls::TLPSendDrop::kTypeId);
    QCOMPARE(words.last(), kReasonBusy);
    // The other call's id, just before the reason.
    QCOMPARE(words[words.size() - 3], 88u);
    QCOMPARE(arrivals(marker)[0].organizationId, kOrgA);
}

// Goes through the manager's dropCall() and not the sender's sendDrop(). The state is
// DISCONNECTING as soon as the call returns, while the request reaches the server later and has to
// be awaited.
void TestCallsRpcSender::dropSendsCancel()
{
    enter(kOrgA, crv::ACTIVE, 77);
    CallsManager::instance()->dropCall();
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPSendDrop::kTypeId).size(), 1, 20000);
    // Copied by value because arrivals() returns a temporary list; a reference to its element
    // would dangle after this statement.
    const testserver::ClientItem drop = arrivals(tl::calls::TLPSendDrop::kTypeId)[0];
    QCOMPARE(drop.organizationId, kOrgA);
    const QList<quint32> words = apitest::words(drop.method);
    QCOMPARE(words.last(), kReasonCancel);
    QCOMPARE(words[words.size() - 3], 77u);
}

// The row names double as keys of the operations map in the test. A name without an entry there
// makes at() throw std::out_of_range.
void TestCallsRpcSender::inactiveCallSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const char* name : {"getTurnConfig", "sendOffer", "sendAnswer", "sendCandidate",
                             "sendPing", "sendDrop", "sendUpdateConnectionState"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestCallsRpcSender::inactiveCallSendsNothing()
{
    QFETCH(QString, operation);
    // An ended call sends nothing more and runs no handler; its rating still
    // goes out, in the organisation of the call it names.
    call()->setIdentity(CallId(kOrgA, kPeer, 77));
    // An offer and an answer are stored so that sendOffer() and sendAnswer() have something to
    // send and cannot stop merely for lack of text.
    call()->setOffer(crv::P2P, QStringLiteral("v=0 CRVSK-media-stream"));
    call()->setAnswer(crv::P2P, QStringLiteral("v=0 answer"));
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    // The identity names organisation 3, which does have a context, yet the sender reports none:
    // the call's state decides here, not its identity.
    QCOMPARE(signalling()->context(), nullptr);
    int turnCallbacks = 0;
    const std::map<QString, std::function<void()>> operations{
        {"getTurnConfig",
         [&] {
             signalling()->getTurnConfig([&turnCallbacks](const QList<crv::config::TurnConfig>&,
                                                          bool) { ++turnCallbacks; });
         }},
        {"sendOffer", [] { signalling()->sendOffer(); }},
        {"sendAnswer", [] { signalling()->sendAnswer(); }},
        {"sendCandidate",
         [] {
             signalling()->sendCandidate(
                 QStringLiteral("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host"));
         }},
        {"sendPing", [] { signalling()->sendPing(); }},
        {"sendDrop", [] { signalling()->sendDrop(); }},
        {"sendUpdateConnectionState", [] { signalling()->sendUpdateConnectionState(true); }},
    };
    LogRecorder log;
    operations.at(operation)();
    // It passed its own checks: the request sender refused it.
    QCOMPARE(log.count("unable to send request with null context"), 1);
    // Takes the call's id as an argument, so it does not depend on the current call. Its arrival
    // is also the marker: after it the list of signalling requests is read without waiting.
    signalling()->sendStatsAndRating(CallId(kOrgA, kPeer, 77), 4.0f, QStringLiteral("{}"));
    const quint32 rating = sig::stats::TLPSetStatsAndRating::kTypeId;
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(rating).size(), 1, 20000);
    QCOMPARE(arrivals(rating)[0].organizationId, kOrgA);
    QCOMPARE(signallingArrivals(), QList<quint32>());
    QCOMPARE(log.count("ERROR - calls::rpcsender"), 0);
    QVERIFY(facade_.errors.isEmpty());
    QCOMPARE(turnCallbacks, 0);
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
}

// Follows a first offer from a call with id 0: the server's answer supplies 77, the identity keeps
// organisation and peer, and a ping follows without the test asking for one.
void TestCallsRpcSender::offerAnswerAssignsIdAndPings()
{
    rig_.sessions->setRule(
        tl::calls::TLPSendOffer::kTypeId,
        RequestRule(Reply::Answer,
                    nettest::serializedBytes(tl::calls::TL_sendOfferResponse(quint64(77)))));
    enter(kOrgA, crv::CONNECTING, 0);
    call()->setFlags(crv::CameraMuted | crv::DesktopMuted, true);
    call()->setOffer(crv::P2P, QStringLiteral("v=0 CRVSK-media-stream"));
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    QCOMPARE(call()->identity(), CallId(kOrgA, kPeer, 77));
    // The text form puts the call id first, then the peer's id and the organisation: 77, 201 and
    // 3.
    QCOMPARE(call()->identity().toString(), QStringLiteral("77<rid:201,orgid:3>"));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPPing::kTypeId).size(), 1, 20000);
    const testserver::ClientItem offer = arrivals(tl::calls::TLPSendOffer::kTypeId)[0];
    QCOMPARE(offer.organizationId, kOrgA);
    QVERIFY(offer.method.contains("CRVSK-media-stream"));
    QVERIFY(facade_.errors.isEmpty());
}

// An error reply to the offer ends the call in ERROR, with one message shown and one line logged.
// This call still has id 0, so there is nothing a drop could name.
void TestCallsRpcSender::offerErrorFailsCall()
{
    rig_.sessions->setRule(
        tl::calls::TLPSendOffer::kTypeId,
        RequestRule(Reply::Error,
                    nettest::serializedBytes(tl::TL_errorBadRequestWrongCallService())));
    enter(kOrgA, crv::CONNECTING, 0);
    LogRecorder log;
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), 20000);
    QCOMPARE(facade_.errors.size(), 1);
    QVERIFY(facade_.errors[0].startsWith(QStringLiteral("Error happened: Error::")));
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPSendOffer Error::"), 1);
    // No drop: the call never had an id.
    QVERIFY(arrivals(tl::calls::TLPSendDrop::kTypeId).isEmpty());
}

void TestCallsRpcSender::offerAnsweredAfterHangUpDrops_data()
{
    QTest::addColumn<bool>("afterReset");
    QTest::newRow("while disconnecting") << false;
    QTest::newRow("after the reset, another call connecting") << true;
}

// The follow-up time picks the row's path. With 50 the ended call is reset during the test and a
// new one is started in organisation 5; with 600000 it is still DISCONNECTING when the answer
// comes. In both rows the drop must name call 77 in organisation 3, taken from the offer's answer
// and not from the current record.
void TestCallsRpcSender::offerAnsweredAfterHangUpDrops()
{
    QFETCH(bool, afterReset);
    // The user hangs up while the server has not answered the first offer
    // yet: the call it then names is dropped, so the other side stops ringing.
    crv::calls::callsTimings().endFollowUp = afterReset ? 50 : 600000;
    const quint32 method = sig::TLPSendOffer::kTypeId;
    rig_.sessions->setRule(method, RequestRule(Reply::Hold, offerAnswer(77), 0, 1));
    enter(kOrgA, crv::CONNECTING, 0);
    call()->setOffer(crv::P2P, QStringLiteral("v=0 first"));
    signalling()->sendOffer();
    // Hanging up must wait until the offer is held at the server. Otherwise the call could end
    // before the request had gone out, which is a different case.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 1, 20000);
    CallsManager::instance()->dropCall();
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    if (afterReset) {
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 20000);
        enter(kOrgB, crv::CONNECTING, 0);
    }
    // No drop can have gone out yet, because the id it has to carry is only in the answer still
    // being held.
    QVERIFY(arrivals(sig::TLPSendDrop::kTypeId).isEmpty());
    rig_.sessions->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(sig::TLPSendDrop::kTypeId).size(), 1, 20000);
    const testserver::ClientItem drop = arrivals(sig::TLPSendDrop::kTypeId)[0];
    QCOMPARE(drop.organizationId, kOrgA);
    QCOMPARE(requestOf<sig::TLPSendDrop>(drop)->callId.value, quint64(77));
    QCOMPARE(apitest::words(drop.method).last(), kReasonCancel);
    // The call in progress keeps its own state and has no id.
    QCOMPARE(call()->callId(), qint64(0));
    QCOMPARE(call()->state(), qint32(afterReset ? crv::CONNECTING : crv::DISCONNECTING));
    QVERIFY(facade_.errors.isEmpty());
}

// Two offers are open at the same time, and only the answer to the second may change the call. The
// first answer, with id 77, is released after id 78 has been taken over.
void TestCallsRpcSender::secondOfferCancelsFirst()
{
    const quint32 method = sig::TLPSendOffer::kTypeId;
    // The first offer's answer waits at the server; the second is answered.
    rig_.sessions->setRule(method, RequestRule(Reply::Hold, offerAnswer(77), 0, 1));
    enter(kOrgA, crv::CONNECTING, 0);
    call()->setOffer(crv::P2P, QStringLiteral("v=0 first"));
    LogRecorder log;
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 1, 20000);
    // Replacing the rule affects later requests only. The answer already held stays queued and
    // goes out with releaseHeld().
    rig_.sessions->setRule(method, RequestRule(Reply::Answer, offerAnswer(78)));
    call()->setOffer(crv::P2P, QStringLiteral("v=0 second"));
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(78), 20000);
    // Reads the arrivals anew on each call, so the waiting macro below sees pings that come in
    // while it polls.
    const auto pingedIds = [this] {
        QList<quint64> ids;
        for (const testserver::ClientItem& item : arrivals(sig::TLPPing::kTypeId))
            ids.append(requestOf<sig::TLPPing>(item)->callId.value);
        return ids;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pingedIds().contains(78), 20000);

    // The first answer comes late; the TURN reply behind it marks when it
    // has been read.
    rig_.sessions->releaseHeld();
    rig_.sessions->setRule(
        sig::TLPGetTurnConfig::kTypeId,
        RequestRule(Reply::Answer, turnAnswer(QStringLiteral("turn:relay.test:3478"), false)));
    int turnCallbacks = 0;
    signalling()->getTurnConfig(
        [&turnCallbacks](const QList<crv::config::TurnConfig>&, bool) { ++turnCallbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(turnCallbacks, 1, 20000);

    // It found no handler: the call keeps the second answer's id.
    QCOMPARE(call()->identity(), CallId(kOrgA, kPeer, 78));
    // A ping for 77 would show that the late answer had been handled as well, even if the record
    // had been set back to 78 since.
    QCOMPARE(pingedIds(), QList<quint64>{78});
    const QList<testserver::ClientItem> offers = arrivals(method);
    QCOMPARE(offers.size(), 2);
    QVERIFY(offers[0].method.contains("v=0 first"));
    QVERIFY(offers[1].method.contains("v=0 second"));
    // Checks that the server really sent a response to the given message. Without this the test
    // would also pass if the held answer had never left the server.
    const auto answered = [this](quint64 msgId) {
        for (const testserver::ServerItem& item : rig_.sessions->sent()) {
            if (item.reqMsgId == msgId && item.resultId == sig::TL_sendOfferResponse::kTypeId)
                return true;
        }
        return false;
    };
    QVERIFY(answered(offers[0].msgId));
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(facade_.errors.isEmpty());
    QCOMPARE(log.count("TLPSendOffer Error::"), 0);
}

// Both offers are for the same scheduled call, but each must carry a fresh random id in its
// context, while the join token stays the same. The call remains PREACTIVE and takes id 77 from
// the answers.
void TestCallsRpcSender::scheduledOffersDrawNewRandomIds()
{
    const quint32 method = sig::TLPSendOffer::kTypeId;
    rig_.sessions->setRule(method, RequestRule(Reply::Answer, offerAnswer(77)));
    enterScheduled(true);
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(method).size(), 2, 20000);
    // Waits until the second answer has been taken as well, so the state and identity checked at
    // the end are the final ones.
    QTRY_VERIFY_WITH_TIMEOUT(!signalling()->hasPendingRequests(), 20000);

    QList<quint64> randomIds;
    for (const testserver::ClientItem& item : arrivals(method)) {
        const auto offer = requestOf<sig::TLPSendOffer>(item);
        QVERIFY(offer);
        const auto context = offer->context.dynamicCast<sig::TL_offerContextScheduledCall>();
        QVERIFY(context);
        QCOMPARE(crv::base::fromTLstring(context->token), QStringLiteral("join-token"));
        randomIds.append(context->randomId.value);
    }
    QCOMPARE(requestOf<sig::TLPSendOffer>(arrivals(method)[0])
                 ->context.dynamicCast<sig::TL_offerContextScheduledCall>()
                 ->callId.value,
             quint64(601));
    QVERIFY2(randomIds[0] != randomIds[1], qPrintable(QString::number(randomIds[0])));
    QCOMPARE(call()->state(), qint32(crv::PREACTIVE));
    QCOMPARE(call()->identity(), CallId(kOrgA, kPeer, 77));
}

// A scheduled call with RemoteOffers set must not make an offer of its own. sendOffer() ends the
// call before it returns, and the drop carries the scheduled call's id 601, since no other id was
// ever assigned.
void TestCallsRpcSender::scheduledOfferRefusedWhileAwaiting()
{
    crv::calls::callsTimings().endFollowUp = 60000;
    enterScheduled(false);
    QVERIFY(call()->isAwaitingOffer());
    LogRecorder log;
    signalling()->sendOffer();
    // The call ends, with a drop: the other side makes the offer.
    QCOMPARE(call()->state(), qint32(crv::ERROR));
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPSendDrop::kTypeId).isEmpty(), 20000);
    const auto drop = requestOf<sig::TLPSendDrop>(arrivals(sig::TLPSendDrop::kTypeId)[0]);
    QVERIFY(drop);
    QCOMPARE(drop->callId.value, quint64(601));
    QVERIFY(drop->reason.dynamicCast<sig::TL_dropReasonCancel>());
    // Comparing the whole list shows two things at once: no offer went out, and exactly one drop
    // did.
    QCOMPARE(signallingArrivals(), QList<quint32>{sig::TLPSendDrop::kTypeId});
    QCOMPARE(log.count("ERROR - calls::rpcsender"), 0);
    QVERIFY(facade_.errors.isEmpty());
}

void TestCallsRpcSender::silencedCandidateSentAgain_data()
{
    QTest::addColumn<int>("silentSends");
    QTest::addColumn<bool>("timesOut");
    // The session sends the request again itself; the second send is answered.
    QTest::newRow("first send silent") << 1 << false;
    // All three sends of 2, 4 and 6 s unanswered: the sender sends it anew.
    QTest::newRow("every send silent") << 3 << true;
}

// Two layers can repeat a candidate: the session resends an unanswered message, and after the
// session gives up the sender issues a new request. The message ids at the server tell the two
// apart.
void TestCallsRpcSender::silencedCandidateSentAgain()
{
    QFETCH(int, silentSends);
    QFETCH(bool, timesOut);
    const quint32 method = tl::calls::TLPSendCandidate::kTypeId;
    // The last argument limits the rule to that many arrivals. With 3, the first three stay
    // unanswered and the fourth gets its reply.
    rig_.sessions->setRule(method, RequestRule(Reply::Silence, {}, 0, silentSends));
    enter(kOrgA, crv::ACTIVE, 77);
    LogRecorder log;
    // Started before the request is sent, so the time measured cannot be shorter than the
    // session's own timers.
    QElapsedTimer clock;
    clock.start();
    signalling()->sendCandidate(
        QStringLiteral("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host"));
    // Three sends take 12 s of the session's own timers: room for a loaded
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(arrivals(method).size() > silentSends, 40000);
    // Once nothing is pending no further repeat is due, so the exact number of arrivals can be
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(!signalling()->hasPendingRequests(), 20000);
    const QList<testserver::ClientItem> sent = arrivals(method);
    QCOMPARE(sent.size(), silentSends + 1);
    // A resend keeps its message id: with one silent send both arrivals share it. With three
    // silent sends the fourth arrival is a new request and has another id.
    QCOMPARE(sent.first().msgId != sent.last().msgId, timesOut);
    QCOMPARE(sent.last().organizationId, kOrgA);
    QVERIFY(sent.last().method.contains("127.0.0.1 50000"));
    const int errors = log.count(QStringLiteral("TLPSendCandidate Error::"));
    QCOMPARE(errors, timesOut ? 1 : 0);
    if (timesOut) {
        QCOMPARE(log.count(QStringLiteral(
                     "ERROR - calls::rpcsender - TLPSendCandidate Error::RequestTimeout")),
                 1);
        // The three waits add up to 2 + 4 + 6 = 12 seconds, so an earlier timeout would mean that
        // a resend had been skipped.
        QVERIFY2(clock.elapsed() >= 12000, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

void TestCallsRpcSender::turnServers_data()
{
    QTest::addColumn<QString>("customUrl");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("relayOnly");
    QTest::newRow("from the server") << QString() << true << "turn:relay.test:3478" << true;
    QTest::newRow("custom server")
        << "turn:custom.test:3478" << false << "turn:custom.test:3478" << false;
    QTest::newRow("custom url not valid")
        << "http://custom" << true << "turn:relay.test:3478" << true;
}

// A valid custom server is used without asking the signalling server, and with relay-only off. An
// empty or unusable custom url falls back to the request, whose reply has relay-only on, so the
// flag also tells which source was used.
void TestCallsRpcSender::turnServers()
{
    QFETCH(QString, customUrl);
    QFETCH(bool, requested);
    QFETCH(QString, url);
    QFETCH(bool, relayOnly);
    crv::config::setCustomTurnConfig(crv::config::TurnConfig(customUrl, "u", "p"));
    tl::core::TLptrVector<tl::calls::TLTurnConfig> turns;
    turns.append(QSharedPointer<tl::calls::TL_turnConfig>::create(
        tl::core::TLstring(QStringLiteral("turn:relay.test:3478")), tl::core::TLstring("user"),
        tl::core::TLstring("secret")));
    rig_.sessions->setRule(
        tl::calls::TLPGetTurnConfig::kTypeId,
        RequestRule(Reply::Answer, nettest::serializedBytes(
                                       tl::calls::TL_turnConfigs(tl::core::TLBool(true), turns))));
    enter(kOrgA, crv::CONNECTING, 0);
    QList<crv::config::TurnConfig> got;
    bool gotRelayOnly = false;
    int calls = 0;
    signalling()->getTurnConfig([&](const QList<crv::config::TurnConfig>& list, bool relay) {
        got = list;
        gotRelayOnly = relay;
        ++calls;
    });
    // Polling covers both paths, whether the handler runs at once or only after the reply.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    crv::config::setCustomTurnConfig(crv::config::TurnConfig());
    // A later request marks what the server had seen by then.
    signalling()->sendUpdateConnectionState(true);
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPUpdateConnectionState::kTypeId).isEmpty(), 20000);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].url(), url);
    QCOMPARE(gotRelayOnly, relayOnly);
    QCOMPARE(call()->turnConfigs().size(), 1);
    QCOMPARE(call()->testConnectionFlags(crv::RelayOnly), relayOnly);
    // Read after the later request has arrived, so a count of 0 means that the TURN request was
    // not sent and not that it is still on its way.
    QCOMPARE(arrivals(tl::calls::TLPGetTurnConfig::kTypeId).size(), requested ? 1 : 0);
}

void TestCallsRpcSender::customTurnServerOutsideConnecting()
{
    // The custom server is only handed to a call that is being set up.
    crv::config::setCustomTurnConfig(
        crv::config::TurnConfig(QStringLiteral("turn:custom.test:3478"), "u", "p"));
    enter(kOrgA, crv::ACTIVE, 77);
    const QList<crv::config::TurnConfig> before{
        crv::config::TurnConfig(QStringLiteral("turn:before.test:3478"), "a", "b")};
    // Relay-only is set here although a custom server comes with it off. If the custom server were
    // applied after all, both the url and the flag would change.
    call()->setTurnConfigs(before, true);
    int calls = 0;
    signalling()->getTurnConfig([&calls](const QList<crv::config::TurnConfig>&, bool) { ++calls; });
    // A ping marks what the server had seen by now.
    signalling()->sendPing();
    QTRY_VERIFY_WITH_TIMEOUT(!arrivals(sig::TLPPing::kTypeId).isEmpty(), 20000);
    QCOMPARE(signallingArrivals(), QList<quint32>{sig::TLPPing::kTypeId});
    QCOMPARE(calls, 0);
    QCOMPARE(call()->turnConfigs().size(), 1);
    QCOMPARE(call()->turnConfigs()[0].url(), QStringLiteral("turn:before.test:3478"));
    QVERIFY(call()->testConnectionFlags(crv::RelayOnly));
}

void TestCallsRpcSender::lateTurnReply_data()
{
    QTest::addColumn<qint32>("stateAtReply");
    QTest::addColumn<bool>("applied");
    QTest::newRow("accepted meanwhile") << qint32(crv::PREACTIVE) << true;
    QTest::newRow("active") << qint32(crv::ACTIVE) << false;
    QTest::newRow("reconnecting") << qint32(crv::RECONNECTING) << false;
    QTest::newRow("disconnecting") << qint32(crv::DISCONNECTING) << false;
}

// The reply is held while the call moves on. PREACTIVE still accepts it; in ACTIVE, RECONNECTING
// and DISCONNECTING the handler is not run and the earlier server stays in place.
void TestCallsRpcSender::lateTurnReply()
{
    QFETCH(qint32, stateAtReply);
    QFETCH(bool, applied);
    // DISCONNECTING stays until the reply has been handled.
    crv::calls::callsTimings().endFollowUp = 60000;
    rig_.sessions->setRule(
        sig::TLPGetTurnConfig::kTypeId,
        RequestRule(Reply::Hold, turnAnswer(QStringLiteral("turn:relay.test:3478"), true)));
    enter(kOrgA, crv::CONNECTING, 0);
    const QList<crv::config::TurnConfig> before{
        crv::config::TurnConfig(QStringLiteral("turn:before.test:3478"), "a", "b")};
    // Differs from the held reply in both url and relay flag, so each of the two shows which
    // configuration the call ended up with.
    call()->setTurnConfigs(before, false);
    int calls = 0;
    signalling()->getTurnConfig([&calls](const QList<crv::config::TurnConfig>&, bool) { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 1, 20000);
    call()->setState(stateAtReply);
    rig_.sessions->releaseHeld();
    // The reply has been taken once the request is no longer pending.
    QTRY_VERIFY_WITH_TIMEOUT(!signalling()->hasPendingRequests(), 20000);
    QCOMPARE(calls, applied ? 1 : 0);
    QCOMPARE(call()->turnConfigs().size(), 1);
    QCOMPARE(call()->turnConfigs()[0].url(), applied ? QStringLiteral("turn:relay.test:3478")
                                                     : QStringLiteral("turn:before.test:3478"));
    QCOMPARE(call()->testConnectionFlags(crv::RelayOnly), applied);
    QCOMPARE(call()->state(), stateAtReply);
}

// Written out instead of using QTEST_MAIN because the data directory has to be set before the
// application object exists and the services registered before the first test runs.
int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the directory is removed only after the test object,
    // the services and the application are gone.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    // Registers the address of a local object, which is declared before the test and therefore
    // outlives it.
    crv::AppServices::registerImplementation(&services);
    TestCallsRpcSender test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callsrpcsender.moc"
