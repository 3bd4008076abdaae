// The test server's call relay between two signed-in accounts, each on a
// real session under its own key: offers get call ids, what one side sends
// reaches the other as transient updates under that key's own useq,
// loopback candidates only, requests about other calls refused, TURN
// servers, ratings, an offer the server brings, scripted errors, delays
// and silence, and a callee signed in on two keys.

#include "app/core/applog.h"
#include "tests/server/realclients/accountsrig.h"

#include "tests/server/callrelay.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/transport/void.h"

#include <QTest>

#include <algorithm>

using accountstest::AccountClient;
using accountstest::kAccountA;
using accountstest::kAccountB;
using accountstest::kOrganization;
using accountstest::kWait;
using testserver::Reply;
using testserver::RequestRule;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace tc = tl::calls;
namespace up = tl::updates;

namespace {

// An account's user id inside the organization is the sum of the two ids. The relay reports
// callers, callees and participants in this form, while sign-in, tokens and pushOffer() take the
// bare account id.
constexpr qint32 kUserA = kAccountA + kOrganization;
constexpr qint32 kUserB = kAccountB + kOrganization;
// init() hands this to the relay as the next id, so the first call of a test is 77 and a second
// one 78. It is signed here and cast to quint64 wherever a TLlong is built.
constexpr qint64 kCallId = 77;
// The relay passes the payload on as it came, so the tests compare this text whole at the
// receiving end and in the relay's record.
const QString kOfferSdp = QStringLiteral("{\"sdpMessage\":\"v=0 CRVSK-media-stream\"}");

QString textOf(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

// Names the other side of a call. The peer in a request is whom the sender talks to, so A's
// requests carry kUserB and B's carry kUserA; the second field stays zero.
QSharedPointer<tl::TL_inputPeerUser> peer(qint32 userId)
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(TLint(userId), TLlong(0));
}

// The offer behind offer() and the tests that send one themselves. Its context is a regular call,
// whose type id the relay later shows as the record's detail, and its list of TURN servers is
// empty.
QSharedPointer<tc::TLPSendOffer> offerTo(qint32 userId, bool audioOnly = true)
{
    return QSharedPointer<tc::TLPSendOffer>::create(
        peer(userId), QSharedPointer<tc::TL_offerContextRegularCall>::create(),
        QSharedPointer<tc::TL_offer>::create(
            TLBool(audioOnly), TLstring(kOfferSdp),
            QSharedPointer<tc::TL_turnConfigs>::create(
                TLBool(false), tl::core::TLTypeBoxed<tl::core::TLptrVector<tc::TLTurnConfig>>())));
}

// The attribute goes into the JSON text as it is, with no escaping, so it must not contain quotes
// or backslashes.
QString candidateJson(const QString& attribute)
{
    return QStringLiteral("{\"sdpCandidateAttribute\":\"%1\",\"sdpMediaIndex\":0}").arg(attribute);
}

// Gives 0 for an error that carries no TL error. A comparison with an expected type id then fails
// in the ordinary way instead of following a null pointer.
quint32 errorId(const crv::Error& error)
{
    return error.tlError() ? error.tlError()->typeId() : 0;
}

// One signalling step after the offer.
enum Step { Drop, Busy, Video, Screen, Ping, ConnectionState, Rating, Answer };

}  // namespace

// Each test drives the two clients by real requests and checks the outcome from three sides: the
// answer the sender got, the relay's own records of requests, calls and ratings, and the updates
// that reached each key.
class TestCallRelay : public QObject {
    Q_OBJECT

private slots:
    // The clients' log, made on this thread so that it can be deleted here.
    void initTestCase() { crv::AppLog::instance(); }
    // Runs after the last cleanup(), when the rig and its clients are gone and no longer use the
    // log.
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    // Runs before each test and each data row, so every one starts with a new server, no calls,
    // call ids from kCallId and no updates at either client.
    void init()
    {
        rig_ = std::make_unique<accountstest::AccountsRig>();
        QVERIFY(rig_->start());
        // The relay is built on the rig's sessions, sign-in and updates, so the rig has to exist
        // and be started first.
        relay_ =
            std::make_unique<testserver::CallRelay>(*rig_->sessions, *rig_->signIn, *rig_->updates);
        relay_->setNextCallId(kCallId);
        // Both clients must be ready before the sign-in below reads their keyId.
        QVERIFY(rig_->a.ready());
        QVERIFY(rig_->b.ready());
        // Ties the key to the account directly on the server, with no login request from the
        // client. A test adds another device of the same account by doing this with one more key.
        rig_->signIn->signIn(rig_->a.keyId, kAccountA);
        rig_->signIn->signIn(rig_->b.keyId, kAccountB);
    }
    // Takes things down in the reverse order of init(): the relay works on parts the rig owns, so
    // it goes first.
    void cleanup()
    {
        relay_.reset();
        rig_.reset();
    }

    void offerAndAnswerReachTheOtherSide();
    // Qt Test calls the slot with the _data suffix first and then runs the test once for each row
    // it added, with init() and cleanup() around every row.
    void signalling_data();
    void signalling();
    void candidatesOnlyLoopback_data();
    void candidatesOnlyLoopback();
    void refused_data();
    void refused();
    void offerRules_data();
    void offerRules();
    void silentCandidateSentAgain();
    void lateAnswerHoldsItsPush();
    void turnServers();
    void serverBringsOffer();
    void everyKeyOfTheCalleeRings_data();
    void everyKeyOfTheCalleeRings();
    void offerInARunningCall_data();
    void offerInARunningCall();

private:
    // A's offer to B, with the call id it got.
    qint64 offer()
    {
        // An offer without an answer becomes -1, which no test expects as a call id, so callers
        // can check success and id in one comparison.
        auto sent = rig_->a.call<tc::TLSendOfferResponse>(offerTo(kUserB), rig_->token(kAccountA));
        return sent->answer ? qint64(sent->answer->callId.value) : -1;
    }
    // What reached `client` up to a marker pushed after everything else.
    QList<QSharedPointer<up::TLTransientUpdate>> updatesAt(AccountClient& client)
    {
        // An earlier call's marker may still be the last update: this one's
        // is the next, and everything pushed before it comes first.
        const auto markers = [&] {
            // The list is read anew on each call, because updates keep arriving while qWaitFor()
            // polls this count.
            const auto all = client.pushes->updates();
            return std::count_if(all.cbegin(), all.cend(), [](const auto& entry) {
                return entry.second->asTransientUpdateEmpty() != nullptr;
            });
        };
        // Must be counted before the push. If the new marker arrived first, it would be part of
        // the earlier count and the wait would run into its timeout. On a second call for the same
        // client the count is 1 here and the wait ends at 2.
        const auto earlier = markers();
        // The marker goes to the same key by the same way as the relay's pushes, so its arrival
        // means that what was pushed to this key before it has arrived too. This lets a test show
        // that nothing came without sleeping.
        rig_->updates->pushTransient(
            client.keyId, kOrganization,
            QSharedPointer<up::TL_transientUpdateEmpty>::create(kOrganization));
        QList<QSharedPointer<up::TLTransientUpdate>> out;
        // If the marker does not come within kWait, the list goes back empty rather than partly
        // filled.
        const bool marked = QTest::qWaitFor([&] { return markers() > earlier; }, kWait);
        if (!marked)
            return out;
        // Collects everything since the client started, not since the last call, and leaves out
        // all markers. A test that wants only what is new has to skip the earlier entries itself.
        for (const auto& entry : client.pushes->updates()) {
            if (!entry.second->asTransientUpdateEmpty())
                out.append(entry.second);
        }
        return out;
    }

    // Declared before relay_, so that even without cleanup() the relay would be destroyed before
    // the rig it works on.
    std::unique_ptr<accountstest::AccountsRig> rig_;
    std::unique_ptr<testserver::CallRelay> relay_;
};

void TestCallRelay::offerAndAnswerReachTheOtherSide()
{
    QCOMPARE(offer(), kCallId);
    // Reads the raw list instead of updatesAt(), which drops the useq checked next. No marker has
    // been pushed yet, so the offer is the single entry.
    QTRY_COMPARE_WITH_TIMEOUT(rig_->b.pushes->updates().size(), 1, kWait);
    // The binding copies the entry, shared pointer included, so the raw pointer taken from it
    // below stays valid even if the client's list grows.
    const auto [useq, update] = rig_->b.pushes->updates().first();
    QCOMPARE(useq, 1);
    const up::TL_transientUpdateOffer* offered = update->asTransientUpdateOffer();
    QVERIFY(offered);
    QCOMPARE(offered->organizationId().value, kOrganization);
    // The relay turns the peer round: A's request named B, while the update at B names A, the one
    // B has to answer.
    QVERIFY(offered->peer->asPeerUser());
    QCOMPARE(offered->peer->asPeerUser()->userId.value, kUserA);
    QCOMPARE(offered->callParticipant->asCallParticipantUser()->userId.value, kUserA);
    QCOMPARE(qint64(offered->callId.value), kCallId);
    QCOMPARE(textOf(offered->offer->asOffer()->payload_), kOfferSdp);
    QVERIFY(offered->offer->asOffer()->audioOnly.value);

    // Differs from the offer's text, so that an offer payload sent back by mistake would show.
    const QString answerSdp = QStringLiteral("{\"sdpMessage\":\"v=0 answer\"}");
    auto answered = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tc::TLPSendAnswer>::create(
            peer(kUserA), TLlong(quint64(kCallId)),
            QSharedPointer<tc::TL_answer>::create(TLBool(true), TLstring(answerSdp))),
        rig_->token(kAccountB));
    QVERIFY(answered->answer);
    // One update at A is the answer alone: the caller is not sent its own offer.
    const QList<QSharedPointer<up::TLTransientUpdate>> atA = updatesAt(rig_->a);
    QCOMPARE(atA.size(), 1);
    const up::TL_transientUpdateAnswer* answer = atA[0]->asTransientUpdateAnswer();
    QVERIFY(answer);
    QCOMPARE(answer->callParticipant->asCallParticipantUser()->userId.value, kUserB);
    QCOMPARE(qint64(answer->callId.value), kCallId);
    QCOMPARE(textOf(answer->answer->asAnswer()->payload_), answerSdp);
    // Each key counts its own updates.
    QCOMPARE(rig_->a.pushes->updates().first().first, 1);

    // The relay keeps one entry for the whole call. The answer did not add a second one.
    const QList<testserver::RelayedCall> calls = relay_->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].organizationId, kOrganization);
    QCOMPARE(calls[0].callerUserId, kUserA);
    QCOMPARE(calls[0].calleeUserId, kUserB);
    QVERIFY(calls[0].audioOnly);
    const testserver::CallRequest sent = relay_->requests(tc::TLPSendOffer::kTypeId).first();
    QCOMPARE(sent.keyId, rig_->a.keyId);
    QCOMPARE(sent.userId, kUserA);
    QCOMPARE(sent.peerUserId, kUserB);
    // The offer request has no call id of its own; the relay writes the id it gave out into the
    // record.
    QCOMPARE(sent.callId, kCallId);
    QCOMPARE(sent.text, kOfferSdp);
    // The detail is a type id that depends on the request: the context for an offer, the reason
    // for a drop.
    QCOMPARE(sent.detail, tc::TL_offerContextRegularCall::kTypeId);
    QVERIFY(sent.relayed);
    // Once the call has ended, the next offer gets the next id.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       peer(kUserB), TLlong(quint64(kCallId)),
                                       QSharedPointer<tc::TL_dropReasonCancel>::create()),
                                   rig_->token(kAccountA))
                ->answer);
    // The drop above matters: an offer inside an answered, running call would keep 77, while this
    // one starts a new call and gets 78.
    QCOMPARE(offer(), kCallId + 1);
}

void TestCallRelay::signalling_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("fromCaller");
    QTest::addColumn<bool>("flag");
    // The type id of the update the other side should get, or 0 when the request is answered but
    // passed on to nobody.
    QTest::addColumn<quint32>("update");
    // The type id of the drop reason, or 0 for steps that have none. It is expected both in the
    // relay's record and, for drops, in the update.
    QTest::addColumn<quint32>("detail");
    QTest::newRow("hang-up by the caller")
        << int(Drop) << true << false << up::TL_transientUpdateDrop::kTypeId
        << tc::TL_dropReasonCancel::kTypeId;
    QTest::newRow("busy from the callee")
        << int(Busy) << false << false << up::TL_transientUpdateDrop::kTypeId
        << tc::TL_dropReasonBusy::kTypeId;
    // The flag says "disabled", so true turns the video off. The next row sends false, which turns
    // screen sharing on and is relayed all the same.
    QTest::newRow("video off") << int(Video) << true << true
                               << up::TL_transientUpdateVideoDisabled::kTypeId << 0u;
    QTest::newRow("screen sharing on")
        << int(Screen) << false << false << up::TL_transientUpdateScreenSharingDisabled::kTypeId
        << 0u;
    // This step and the next are for the server alone: the sender gets its answer and the other
    // side must hear nothing.
    QTest::newRow("ping") << int(Ping) << true << false << 0u << 0u;
    QTest::newRow("connected") << int(ConnectionState) << false << true << 0u << 0u;
}

// Sends one step into a call that has been offered but not answered, so the relay has to pass
// signalling on in both directions while the call still rings.
void TestCallRelay::signalling()
{
    QFETCH(int, step);
    QFETCH(bool, fromCaller);
    QFETCH(bool, flag);
    QFETCH(quint32, update);
    QFETCH(quint32, detail);
    QCOMPARE(offer(), kCallId);
    AccountClient& sender = fromCaller ? rig_->a : rig_->b;
    AccountClient& other = fromCaller ? rig_->b : rig_->a;
    const qint32 otherUser = fromCaller ? kUserB : kUserA;
    const QByteArray token = rig_->token(fromCaller ? kAccountA : kAccountB);
    const TLlong id{quint64(kCallId)};
    QSharedPointer<tl::TLRequest> request;
    // The rows use neither Rating nor Answer, so what falls to the default is ConnectionState.
    switch (Step(step)) {
        case Drop:
            request = QSharedPointer<tc::TLPSendDrop>::create(
                peer(otherUser), id, QSharedPointer<tc::TL_dropReasonCancel>::create());
            break;
        case Busy:
            request = QSharedPointer<tc::TLPSendDrop>::create(
                peer(otherUser), id, QSharedPointer<tc::TL_dropReasonBusy>::create());
            break;
        case Video:
            request =
                QSharedPointer<tc::TLPDisableVideo>::create(peer(otherUser), id, TLBool(flag));
            break;
        case Screen:
            request = QSharedPointer<tc::TLPDisableScreenSharing>::create(peer(otherUser), id,
                                                                          TLBool(flag));
            break;
        case Ping:
            request = QSharedPointer<tc::TLPPing>::create(peer(otherUser), id);
            break;
        default:
            request = QSharedPointer<tc::TLPUpdateConnectionState>::create(peer(otherUser), id,
                                                                           TLBool(flag));
            break;
    }
    auto answered = sender.call<tl::RVLVoid>(request, token);
    QVERIFY(answered->answer);

    // The offer is recorded as well, so the step under test is the last record, not the first.
    const testserver::CallRequest record = relay_->requests().last();
    QCOMPARE(record.methodId, request->typeId());
    QCOMPARE(record.callId, kCallId);
    QCOMPARE(record.peerUserId, otherUser);
    // Requests that carry no flag are recorded with false, which is why the drop and ping rows
    // have false in that column.
    QCOMPARE(record.flag, flag);
    QCOMPARE(record.detail, detail);
    QCOMPARE(record.relayed, update != 0);
    // For the caller's hang-up B holds the offer and the drop; without the offer one is left. For
    // the callee's busy A holds the drop alone, so nothing is removed.
    QList<QSharedPointer<up::TLTransientUpdate>> reached = updatesAt(other);
    // The callee's first update is the offer.
    if (fromCaller && !reached.isEmpty())
        reached.removeFirst();
    QCOMPARE(reached.size(), update != 0 ? 1 : 0);
    // The checks below read reached[0], which does not exist for steps that are not relayed.
    if (update == 0)
        return;
    QCOMPARE(reached[0]->typeId(), update);
    if (const up::TL_transientUpdateDrop* drop = reached[0]->asTransientUpdateDrop()) {
        QCOMPARE(drop->reason->typeId(), detail);
        QCOMPARE(qint64(drop->callId.value), kCallId);
        QCOMPARE(drop->callParticipant->asCallParticipantUser()->userId.value,
                 fromCaller ? kUserA : kUserB);
        // An ended call stays in the list and is marked as dropped, so it can still be looked up
        // afterwards, for example when a rating comes in.
        QVERIFY(relay_->calls().first().dropped);
    } else if (const auto* video = reached[0]->asTransientUpdateVideoDisabled()) {
        QCOMPARE(video->disabled.value, flag);
        QCOMPARE(qint64(video->callId.value), kCallId);
    } else {
        const auto* screen = reached[0]->asTransientUpdateScreenSharingDisabled();
        QVERIFY(screen);
        QCOMPARE(screen->disabled.value, flag);
    }
}

// What decides is the candidate's own address, the fifth field of the attribute: it has to be an
// IPv4 address in 127.x.x.x. Transport, port and the text around the attribute make no difference.
void TestCallRelay::candidatesOnlyLoopback_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("loopback host")
        << candidateJson("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host generation 0")
        << true;
    QTest::newRow("other loopback address")
        << candidateJson("candidate:2 1 tcp 1518280447 127.0.1.9 9 typ host tcptype active")
        << true;
    // This text is not JSON and starts with "a=", so the relay has to find the candidate without
    // relying on the JSON wrapper.
    QTest::newRow("bare attribute line")
        << "a=candidate:3 1 udp 2122260223 127.0.0.1 50001 typ host" << true;
    QTest::newRow("private address")
        << candidateJson("candidate:4 1 udp 2122260223 192.168.1.20 50000 typ host") << false;
    QTest::newRow("reflexive of a loopback base")
        << candidateJson(
               "candidate:5 1 udp 1686052607 203.0.113.7 40000 typ srflx raddr 127.0.0.1 rport 1")
        << false;
    // The address ::1 is loopback too, but the relay passes IPv4 candidates only.
    QTest::newRow("ipv6 loopback")
        << candidateJson("candidate:6 1 udp 2122262783 ::1 50000 typ host") << false;
    // Guards against a plain prefix test: "1270.0.0.1" starts with the characters "127", yet its
    // first part is not 127.
    QTest::newRow("address starting like loopback")
        << candidateJson("candidate:7 1 udp 2122260223 1270.0.0.1 50000 typ host") << false;
}

void TestCallRelay::candidatesOnlyLoopback()
{
    QFETCH(QString, candidate);
    QFETCH(bool, relayed);
    QCOMPARE(offer(), kCallId);
    auto answered =
        rig_->a.call<tl::RVLVoid>(QSharedPointer<tc::TLPSendCandidate>::create(
                                      peer(kUserB), TLlong(quint64(kCallId)), TLstring(candidate)),
                                  rig_->token(kAccountA));
    // A held-back candidate is no error for the sender. It gets the same answer either way, and
    // the difference shows only in the record and at the callee.
    QVERIFY(answered->answer);
    QCOMPARE(relay_->requests(tc::TLPSendCandidate::kTypeId).first().relayed, relayed);
    // The text is recorded even when the candidate is not passed on.
    QCOMPARE(relay_->requests(tc::TLPSendCandidate::kTypeId).first().text, candidate);
    const QList<QSharedPointer<up::TLTransientUpdate>> reached = updatesAt(rig_->b);
    // The callee has the offer in any case: 2 means offer and candidate, 1 the offer alone.
    QCOMPARE(reached.size(), relayed ? 2 : 1);
    if (!relayed)
        return;
    const up::TL_transientUpdateCandidate* forwarded = reached[1]->asTransientUpdateCandidate();
    QVERIFY(forwarded);
    QCOMPARE(textOf(forwarded->message), candidate);
    QCOMPARE(forwarded->callParticipant->asCallParticipantUser()->userId.value, kUserA);
    QCOMPARE(qint64(forwarded->callId.value), kCallId);
}

void TestCallRelay::refused_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<qint32>("peerUser");
    QTest::addColumn<qint64>("callId");
    // Empty means A's own valid token. Only the row about the token sets one.
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<quint32>("error");
    const quint32 wrongState = tl::TL_errorBadRequestWrongState::kTypeId;
    // The running call has id 77, so 99 names a call the relay does not know.
    QTest::newRow("answer for another call")
        << int(Answer) << kUserB << qint64(99) << QByteArray() << wrongState;
    // The call id is right here and the peer is not. Both have to match the call.
    QTest::newRow("drop naming someone outside the call")
        << int(Drop) << kUserB + 1 << kCallId << QByteArray() << wrongState;
    QTest::newRow("rating of another call")
        << int(Rating) << kUserB << qint64(5) << QByteArray() << wrongState;
    QTest::newRow("token of no account") << int(Ping) << kUserB << kCallId << QByteArray("forged")
                                         << tl::TL_errorUnauthorizedUser::kTypeId;
    // The step -1 is no Step and leads to the default branch, which sends a new offer. An offer
    // carries no call id, so the 0 in that column is not used.
    QTest::newRow("offer to nobody")
        << -1 << 999 << qint64(0) << QByteArray() << tl::TL_errorForbiddenPeerIdInvalid::kTypeId;
}

void TestCallRelay::refused()
{
    QFETCH(int, step);
    QFETCH(qint32, peerUser);
    QFETCH(qint64, callId);
    QFETCH(QByteArray, token);
    QFETCH(quint32, error);
    // A real call is running in every row, so the refusal is due to the one wrong value and not to
    // the lack of a call.
    QCOMPARE(offer(), kCallId);
    const TLlong id{quint64(callId)};
    QSharedPointer<tl::TLRequest> request;
    // Switches on the plain int, because the -1 of the offer row is not a value of Step.
    switch (step) {
        case Answer:
            request = QSharedPointer<tc::TLPSendAnswer>::create(
                peer(peerUser), id,
                QSharedPointer<tc::TL_answer>::create(TLBool(true), TLstring("sdp")));
            break;
        case Drop:
            request = QSharedPointer<tc::TLPSendDrop>::create(
                peer(peerUser), id, QSharedPointer<tc::TL_dropReasonCancel>::create());
            break;
        case Rating:
            request = QSharedPointer<tc::stats::TLPSetStatsAndRating>::create(
                peer(peerUser), id, tl::core::TLdouble(3.0), TLstring("{}"));
            break;
        case Ping:
            request = QSharedPointer<tc::TLPPing>::create(peer(peerUser), id);
            break;
        default:
            request = offerTo(peerUser);
            break;
    }
    auto answered =
        rig_->a.call<tl::RVLVoid>(request, token.isEmpty() ? rig_->token(kAccountA) : token);
    QVERIFY(answered->failed);
    QCOMPARE(errorId(answered->error), error);
    // A refused request is still recorded, but as not relayed.
    QVERIFY(!relay_->requests().last().relayed);
    QVERIFY(relay_->ratings().isEmpty());
    // The refusal must leave the running call alone: no second call from the refused offer, and no
    // drop from the refused hang-up.
    QCOMPARE(relay_->calls().size(), 1);
    QVERIFY(!relay_->calls().first().dropped);
    // The callee saw the offer only.
    QCOMPARE(updatesAt(rig_->b).size(), 1);
}

void TestCallRelay::offerRules_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("answeredId");
    QTest::addColumn<bool>("relayed");
    // An error in place of the answer stops the offer: B does not ring and no call is made.
    QTest::newRow("error") << int(Reply::Error)
                           << nettest::serializedBytes(tl::TL_errorBadRequestWrongCallService())
                           << qint64(-1) << false;
    // A scripted answer replaces only what the caller is told. The relay still makes the call and
    // rings B.
    QTest::newRow("answer of the test")
        << int(Reply::Answer) << nettest::serializedBytes(tc::TL_sendOfferResponse(TLlong(5)))
        << qint64(5) << true;
}

void TestCallRelay::offerRules()
{
    QFETCH(int, reply);
    QFETCH(QByteArray, body);
    QFETCH(qint64, answeredId);
    QFETCH(bool, relayed);
    // The last two numbers are the delay in milliseconds and how many requests the rule serves.
    relay_->setRule(tc::TLPSendOffer::kTypeId, RequestRule(Reply(reply), body, 0, 1));
    auto sent = rig_->a.call<tc::TLSendOfferResponse>(offerTo(kUserB), rig_->token(kAccountA));
    // A negative id marks the row in which the offer has to fail.
    if (answeredId < 0) {
        QVERIFY(sent->failed);
        QCOMPARE(errorId(sent->error), tl::TL_errorBadRequestWrongCallService::kTypeId);
    } else {
        QVERIFY(sent->answer);
        QCOMPARE(qint64(sent->answer->callId.value), answeredId);
    }
    QCOMPARE(relay_->requests(tc::TLPSendOffer::kTypeId).first().relayed, relayed);
    QCOMPARE(updatesAt(rig_->b).size(), relayed ? 1 : 0);
    QCOMPARE(relay_->calls().isEmpty(), !relayed);
    // The rule served once: the next offer is the relay's own.
    const qint64 next = offer();
    // With the scripted answer the caller was told 5, but the relay had used up 77 for the call,
    // so the next is 78. The scripted error used up no id, so the next offer still gets 77.
    QCOMPARE(next, relayed ? kCallId + 1 : kCallId);
}

void TestCallRelay::silentCandidateSentAgain()
{
    QCOMPARE(offer(), kCallId);
    // The relay swallows the first candidate: no answer to A and no push to B. The rule is then
    // spent and the second try is handled normally.
    relay_->setRule(tc::TLPSendCandidate::kTypeId, RequestRule(Reply::Silence, {}, 0, 1));
    const auto candidate = QSharedPointer<tc::TLPSendCandidate>::create(
        peer(kUserB), TLlong(quint64(kCallId)),
        TLstring(candidateJson("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host")));
    // The extra arguments replace the defaults of call(), since this request is meant to end
    // without an answer.
    auto lost = rig_->a.call<tl::RVLVoid>(candidate, rig_->token(kAccountA), 500, 1);
    QVERIFY(lost->failed);
    // Silence has to look like a passing failure to the client, so that sending the same request
    // again is the right reaction.
    QVERIFY(lost->error.isTemporary());
    QVERIFY(!relay_->requests(tc::TLPSendCandidate::kTypeId).first().relayed);
    auto again = rig_->a.call<tl::RVLVoid>(candidate, rig_->token(kAccountA));
    QVERIFY(again->answer);
    const QList<QSharedPointer<up::TLTransientUpdate>> reached = updatesAt(rig_->b);
    // The offer and one candidate. A third update would mean that the swallowed request had been
    // passed on after all.
    QCOMPARE(reached.size(), 2);
    QVERIFY(reached[1]->asTransientUpdateCandidate());
}

void TestCallRelay::lateAnswerHoldsItsPush()
{
    QCOMPARE(offer(), kCallId);
    constexpr int kDelay = 800;
    // The rule gives no body, so it changes only the time: the usual answer and the usual push are
    // still expected, 800 ms later.
    relay_->setRule(tc::TLPSendAnswer::kTypeId, RequestRule(Reply::Answer, {}, kDelay, 1));
    auto answered = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tc::TLPSendAnswer>::create(
            peer(kUserA), TLlong(quint64(kCallId)),
            QSharedPointer<tc::TL_answer>::create(TLBool(false), TLstring("sdp"))),
        rig_->token(kAccountB));
    QVERIFY(answered->answer);
    const QList<QSharedPointer<up::TLTransientUpdate>> atA = updatesAt(rig_->a);
    QCOMPARE(atA.size(), 1);
    QVERIFY(atA[0]->asTransientUpdateAnswer());
    // Answer and push left together, the delay after the request.
    const qint64 asked = rig_->sessions->arrivals(tc::TLPSendAnswer::kTypeId).first().msecs;
    // Stays -1 if no push to A is found. The difference is then far below the delay and the check
    // fails.
    qint64 pushed = -1;
    // Takes the first push to A's key, which is the answer. The marker from updatesAt() went to
    // the same key later, and timing that one could hide an answer that was pushed too early.
    for (const testserver::ServerItem& item :
         rig_->sessions->sent(up::TL_transientUpdatesShort::kTypeId)) {
        if (item.keyId == rig_->a.keyId && pushed < 0)
            pushed = item.msecs;
    }
    // Both times are taken by the server, so the difference leaves out the way to and from the
    // clients. The message prints it when the check fails.
    QVERIFY2(pushed - asked >= kDelay, qPrintable(QString::number(pushed - asked)));
}

void TestCallRelay::turnServers()
{
    relay_->setTurnServers(
        {{QStringLiteral("turn:127.0.0.1:3478"), QStringLiteral("user"), QStringLiteral("secret")}},
        true);
    // Asked before any offer, so the relay hands out TURN servers without a running call.
    auto turns = rig_->a.call<tc::TLTurnConfigs>(
        QSharedPointer<tc::TLPGetTurnConfig>::create(peer(kUserB)), rig_->token(kAccountA));
    QVERIFY(turns->answer);
    // The second argument of setTurnServers() comes back as this flag.
    QVERIFY(turns->answer->relayOnly.value);
    QCOMPARE(turns->answer->turns.size(), 1);
    const tc::TL_turnConfig* turn = turns->answer->turns[0]->asTurnConfig();
    QCOMPARE(textOf(turn->url), QStringLiteral("turn:127.0.0.1:3478"));
    QCOMPARE(textOf(turn->username), QStringLiteral("user"));
    QCOMPARE(textOf(turn->credential), QStringLiteral("secret"));

    // A rating comes after the call has ended.
    QCOMPARE(offer(), kCallId);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       peer(kUserB), TLlong(quint64(kCallId)),
                                       QSharedPointer<tc::TL_dropReasonCancel>::create()),
                                   rig_->token(kAccountA))
                ->answer);
    const QString stats = QStringLiteral("{\"sdpOffer\":\"v=0\"}");
    // B rates a call that A has ended. The relay still knows the id and takes the rating, unlike
    // the one for an unknown call in refused().
    auto rated = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tc::stats::TLPSetStatsAndRating>::create(
            peer(kUserA), TLlong(quint64(kCallId)), tl::core::TLdouble(4.0), TLstring(stats)),
        rig_->token(kAccountB));
    QVERIFY(rated->answer);
    const QList<testserver::CallRating> ratings = relay_->ratings();
    QCOMPARE(ratings.size(), 1);
    QCOMPARE(ratings[0].organizationId, kOrganization);
    QCOMPARE(ratings[0].userId, kUserB);
    QCOMPARE(ratings[0].callId, kCallId);
    QCOMPARE(ratings[0].rating, 4.0);
    QCOMPARE(ratings[0].stats, stats);
}

void TestCallRelay::serverBringsOffer()
{
    // The relay starts a call from B to A by itself, without a request from B's client. It takes
    // its id from the same count as offers sent by clients.
    QCOMPARE(relay_->pushOffer(kAccountB, kAccountA, kOrganization, QStringLiteral("sdp"), false),
             kCallId);
    // Nobody to bring it to, or from.
    QCOMPARE(relay_->pushOffer(kAccountB, 44, kOrganization, QStringLiteral("sdp"), false), 0);
    // The result 0 means that no call was made. Here the accounts are right, but organization 9 is
    // not theirs.
    QCOMPARE(relay_->pushOffer(kAccountB, kAccountA, 9, QStringLiteral("sdp"), false), 0);
    const QList<QSharedPointer<up::TLTransientUpdate>> atA = updatesAt(rig_->a);
    // Just the first pushOffer() reached A; the two that returned 0 pushed nothing.
    QCOMPARE(atA.size(), 1);
    const up::TL_transientUpdateOffer* offered = atA[0]->asTransientUpdateOffer();
    QVERIFY(offered);
    QCOMPARE(offered->peer->asPeerUser()->userId.value, kUserB);
    QCOMPARE(qint64(offered->callId.value), kCallId);
    QVERIFY(!offered->offer->asOffer()->audioOnly.value);

    // The offered side is busy.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       peer(kUserB), TLlong(quint64(kCallId)),
                                       QSharedPointer<tc::TL_dropReasonBusy>::create()),
                                   rig_->token(kAccountA))
                ->answer);
    // B sent nothing, yet it counts as the caller: A's drop reaches it, and it is the sole update
    // because the offering side is not sent the offer.
    const QList<QSharedPointer<up::TLTransientUpdate>> atB = updatesAt(rig_->b);
    QCOMPARE(atB.size(), 1);
    QVERIFY(atB[0]->asTransientUpdateDrop());
    QCOMPARE(atB[0]->asTransientUpdateDrop()->reason->typeId(), tc::TL_dropReasonBusy::kTypeId);
}

// Reuses Step to say how the ringing ends: Answer on the second key, Busy from B's first key, Drop
// from A.
void TestCallRelay::everyKeyOfTheCalleeRings_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("answered on the second key") << int(Answer);
    QTest::newRow("declined on the first key") << int(Busy);
    QTest::newRow("cancelled while ringing") << int(Drop);
}

// B signed in on a second key: both ring; the key that answers takes the
// call and the other one is out of it; a decline or a cancel before the
// answer stops every ringing key.
void TestCallRelay::everyKeyOfTheCalleeRings()
{
    QFETCH(int, step);
    // A second device of B. It is a local, so it is gone before cleanup() takes down the server it
    // is connected to.
    AccountClient second;
    QVERIFY(second.start(rig_->server));
    QVERIFY(second.ready());
    rig_->signIn->signIn(second.keyId, kAccountB);
    QList<testserver::RelayedCall> answeredCalls;
    QList<qint32> takers;
    // The listener keeps references to the two lists above, so no answer may be sent once this
    // test has returned.
    relay_->setAnswerListener(
        [&](const testserver::RelayedCall& call, qint32 takenBy, testserver::Response&) {
            answeredCalls.append(call);
            takers.append(takenBy);
        });
    QCOMPARE(offer(), kCallId);
    QCOMPARE(relay_->calls().first().callerKeyId, rig_->a.keyId);
    const TLlong id{quint64(kCallId)};
    const QByteArray tokenB = rig_->token(kAccountB);

    if (step == Answer) {
        auto answered = second.call<tl::RVLVoid>(
            QSharedPointer<tc::TLPSendAnswer>::create(
                peer(kUserA), id,
                QSharedPointer<tc::TL_answer>::create(TLBool(true), TLstring(kOfferSdp))),
            tokenB);
        QVERIFY(answered->answer);
        QCOMPARE(answeredCalls.size(), 1);
        QCOMPARE(takers, QList<qint32>{kUserB});
        // The answering key is already entered in the call when the listener is told, not filled
        // in afterwards.
        QCOMPARE(answeredCalls[0].calleeKeyId, second.keyId);
        QCOMPARE(relay_->calls().first().calleeKeyId, second.keyId);
        // Sent after the answer to see where the caller's signalling goes now: to the key that
        // answered, and no longer to every key of the callee.
        const QString candidate =
            candidateJson("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host generation 0");
        QVERIFY(rig_->a
                    .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendCandidate>::create(
                                           peer(kUserB), id, TLstring(candidate)),
                                       rig_->token(kAccountA))
                    ->answer);
        // The key that did not answer can no longer end the call.
        auto late = rig_->b.call<tl::RVLVoid>(
            QSharedPointer<tc::TLPSendDrop>::create(
                peer(kUserA), id, QSharedPointer<tc::TL_dropReasonBusy>::create()),
            tokenB);
        QCOMPARE(errorId(late->error), tl::TL_errorBadRequestWrongState::kTypeId);
        // The refused drop must not end the call that the second key is in.
        QVERIFY(!relay_->calls().first().dropped);

        const auto atSecond = updatesAt(second);
        // Offer and candidate here, the offer alone at B's first key: ringing goes to both keys,
        // what follows to one.
        QCOMPARE(atSecond.size(), 2);
        QVERIFY(atSecond[0]->asTransientUpdateOffer());
        QVERIFY(atSecond[1]->asTransientUpdateCandidate());
        const auto atFirst = updatesAt(rig_->b);
        QCOMPARE(atFirst.size(), 1);
        QVERIFY(atFirst[0]->asTransientUpdateOffer());
        const auto atA = updatesAt(rig_->a);
        QCOMPARE(atA.size(), 1);
        QVERIFY(atA[0]->asTransientUpdateAnswer());
        return;
    }

    // A decline comes from B's first key, a cancel from the caller. The rest is the same for both.
    AccountClient& dropper = step == Busy ? rig_->b : rig_->a;
    const qint32 otherUser = step == Busy ? kUserA : kUserB;
    auto dropped = dropper.call<tl::RVLVoid>(
        QSharedPointer<tc::TLPSendDrop>::create(peer(otherUser), id,
                                                QSharedPointer<tc::TL_dropReasonBusy>::create()),
        step == Busy ? tokenB : rig_->token(kAccountA));
    QVERIFY(dropped->answer);
    // A call that ends while ringing was never taken, so the listener must not be called.
    QVERIFY(answeredCalls.isEmpty());
    // The second key and whoever did not drop hear of the drop.
    QList<AccountClient*> told{&second, step == Busy ? &rig_->a : &rig_->b};
    for (AccountClient* client : told) {
        // The last update is checked instead of the count, because the lists differ: B's keys got
        // the offer before the drop, while A as the caller has the drop alone.
        const auto reached = updatesAt(*client);
        QVERIFY(!reached.isEmpty());
        QVERIFY(reached.last()->asTransientUpdateDrop());
        QCOMPARE(qint64(reached.last()->asTransientUpdateDrop()->callId.value), kCallId);
    }
    // The dropper gets no echo of its own drop. When A cancels its list is empty; when B declines,
    // the last entry is still the offer.
    const auto atDropper = updatesAt(dropper);
    QVERIFY(atDropper.isEmpty() || !atDropper.last()->asTransientUpdateDrop());
}

void TestCallRelay::offerInARunningCall_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("fromCaller");
    // The expected id also tells the two cases apart: kCallId means that the running call goes on,
    // kCallId + 1 that a new one was made.
    QTest::addColumn<qint64>("callId");
    QTest::newRow("caller offers again") << true << false << true << kCallId;
    // Either side may renegotiate. The update then goes to A, though A was the one who started the
    // call.
    QTest::newRow("callee offers") << true << false << false << kCallId;
    // While the call still rings there is nothing to renegotiate, so a second offer is a new call,
    // 78.
    QTest::newRow("caller offers while it rings") << false << false << true << kCallId + 1;
    QTest::newRow("caller offers after the drop") << true << true << true << kCallId + 1;
}

// An offer within an answered, running call renegotiates that call: it keeps
// the call's id and reaches the other side's answering key only; otherwise an
// offer is a new call that rings every key.
void TestCallRelay::offerInARunningCall()
{
    QFETCH(bool, answered);
    QFETCH(bool, dropped);
    QFETCH(bool, fromCaller);
    QFETCH(qint64, callId);
    AccountClient second;
    QVERIFY(second.start(rig_->server));
    QVERIFY(second.ready());
    rig_->signIn->signIn(second.keyId, kAccountB);
    QCOMPARE(offer(), kCallId);
    const TLlong id{quint64(kCallId)};
    const QByteArray tokenB = rig_->token(kAccountB);
    // B answers on its first key, which leaves the second key out of the call.
    if (answered) {
        QVERIFY(rig_->b
                    .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendAnswer>::create(
                                           peer(kUserA), id,
                                           QSharedPointer<tc::TL_answer>::create(
                                               TLBool(true), TLstring(kOfferSdp))),
                                       tokenB)
                    ->answer);
    }
    if (dropped) {
        QVERIFY(rig_->a
                    .call<tl::RVLVoid>(
                        QSharedPointer<tc::TLPSendDrop>::create(
                            peer(kUserB), id, QSharedPointer<tc::TL_dropReasonCancel>::create()),
                        rig_->token(kAccountA))
                    ->answer);
    }
    // updatesAt() returns everything since the client started, so these lists mark where the new
    // updates begin.
    const auto beforeA = updatesAt(rig_->a);
    const auto beforeB = updatesAt(rig_->b);
    const auto beforeSecond = updatesAt(second);

    AccountClient& sender = fromCaller ? rig_->a : rig_->b;
    auto sent = sender.call<tc::TLSendOfferResponse>(offerTo(fromCaller ? kUserB : kUserA),
                                                     fromCaller ? rig_->token(kAccountA) : tokenB);
    QVERIFY(sent->answer);
    QCOMPARE(qint64(sent->answer->callId.value), callId);
    const bool renegotiated = callId == kCallId;
    // A call that was dropped or still rings stays in the list beside the new one, which makes 2.
    QCOMPARE(relay_->calls().size(), renegotiated ? 1 : 2);
    QCOMPARE(relay_->requests(tc::TLPSendOffer::kTypeId).last().callId, callId);

    // Who heard of the new offer.
    const auto newAt = [&](AccountClient& client, qsizetype before) {
        // In the first row B held 1 update before and 2 after, so one is left. The second key held
        // 1 before and 1 after, and mid() gives an empty list.
        return updatesAt(client).mid(before);
    };
    const auto atA = newAt(rig_->a, beforeA.size());
    const auto atB = newAt(rig_->b, beforeB.size());
    const auto atSecond = newAt(second, beforeSecond.size());
    const auto offered = fromCaller ? atB : atA;
    QCOMPARE(offered.size(), 1);
    const up::TL_transientUpdateOffer* update = offered[0]->asTransientUpdateOffer();
    QVERIFY(update);
    QCOMPARE(qint64(update->callId.value), callId);
    // The peer is whoever sent this offer, not whoever started the call.
    QCOMPARE(update->peer->asPeerUser()->userId.value, fromCaller ? kUserA : kUserB);
    // The side that offered must not get its own offer back.
    QVERIFY((fromCaller ? atA : atB).isEmpty());
    // B's other key rings only for a new call.
    QCOMPARE(atSecond.size(), renegotiated ? 0 : 1);
    // A new offer does not end the earlier call. It is marked as dropped just in the row that
    // dropped it.
    QVERIFY(!relay_->calls().first().dropped || dropped);
}

// Provides a main() with a QCoreApplication, whose event loop the waits above need, and without
// any GUI. The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCallRelay)
#include "tst_callrelay.moc"
