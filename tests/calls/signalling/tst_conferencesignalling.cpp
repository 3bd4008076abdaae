/*
 * Checks how conference operations become server requests, and how the server's answers and errors
 * come back as call state, message boxes and log lines. A test first scripts replies with
 * answer(), fail() or a delayed rule, puts the shared call entity into a state, then triggers the
 * operation through signalling(), CallsManager or a proxy. It reads what reached the test server
 * with arrivals() and decodes it with requestOf(). Replies have to be scripted before the
 * operation runs, because the request may be answered at once. Where nothing should be sent, a
 * later marker request is awaited first, so that an empty arrival list means something.
 */
#include <QtTest>

#include "calls/rtcproxy.h"
#include "tests/calls/signalling/conferencerig.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"

using namespace conferencetest;
using testsupport::LogRecorder;

namespace {

// joinParameters() compares the offer in the join request with this text exactly, so its content
// matters only as something recognisable. The raw string keeps the JSON quotes unescaped.
const QString kAudioOffer = QStringLiteral(R"({"isOffer":true,"sdpMessage":"v=0 audio"})");

// A conference call in `peer`, in `state`, with a stored audio offer.
void enterConference(const PeerId& peer, ConferenceCallType::Type mode, qint32 state,
                     qint64 callId = 77, bool defaultAllowedToSpeak = true)
{
    // The create tests pass 0 as callId, since the id is only known once the server has answered.
    // The other tests keep 77 and expect that number in the requests.
    call()->setIdentity(CallId(kOrg, peer, callId));
    call()->setConference(true);
    // Whether participants may speak by default travels inside the type. joinParameters() varies
    // it to see its effect on the audio flag of a join.
    call()->setConferenceParams(
        ConferenceCallParams(ConferenceCallType(mode, true, defaultAllowedToSpeak), true));
    call()->setCallType(crv::Video);
    call()->setMediaRole(crv::Participant);
    call()->setOffer(crv::AudioRoom, kAudioOffer);
    // The entity goes through CONNECTING on its way to ACTIVE or DISCONNECTING instead of jumping
    // there from its initial state. Tests that count state changes must therefore attach their spy
    // after this helper has returned.
    call()->setState(crv::CONNECTING);
    call()->setState(state);
}

}  // namespace

// QtTest runs the private slots in declaration order. A slot with a _data twin runs once per row,
// and each QFETCH name and type must match a column declared in that twin.
class TestConferenceSignalling : public ConferenceTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startConferenceCase(); }
    void cleanupTestCase() { endConferenceCase(); }
    // Runs before each data row, not just before each function, and cleanup() follows each row in
    // the same way. Rows can therefore script different replies for the same request.
    void init() { startConferenceTest(); }
    void cleanup() { endConferenceTest(); }

    void create_data();
    void create();
    void createErrors_data();
    void createErrors();
    void joinParameters_data();
    void joinParameters();
    void tokenJoins_data();
    void tokenJoins();
    void joinErrors_data();
    void joinErrors();
    void setType_data();
    void setType();
    void noConferencePeer();
    void candidateKinds_data();
    void candidateKinds();
    void candidateErrors_data();
    void candidateErrors();
    void muteAudioReplacesPending();
    void preconditions_data();
    void preconditions();
    void renegotiation_data();
    void renegotiation();
    void subscriptionProxyAsksForRenegotiation();
    void upgrade_data();
    void upgrade();
};

void TestConferenceSignalling::create_data()
{
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<int>("mode");
    // Holds the constructor id of the expected TL type, which create() compares with typeId() of
    // the decoded parameters. This checks the mapping from call mode to wire type without a cast
    // for each mode.
    QTest::addColumn<quint32>("parameters");
    QTest::addColumn<CallParticipantId>("initiator");
    const CallParticipantId user(profiletest::kSelfId);
    // In the anonymous chat the model has to record the anonymous identity as initiator. In the
    // other chat it records the user's own id.
    const CallParticipantId anonymous(CallParticipantId::AnonymousSelf, kSelfAnonymousId);
    QTest::newRow("chat, democracy")
        << kChat << int(ConferenceCallType::Democracy)
        << conf::TL_inputConferenceCallParametersDemocracy::kTypeId << user;
    QTest::newRow("chat, moderated")
        << kChat << int(ConferenceCallType::Moderated)
        << conf::TL_inputConferenceCallParametersModerated::kTypeId << user;
    QTest::newRow("anonymous chat, broadcast")
        << kAnonymousChat << int(ConferenceCallType::Broadcast)
        << conf::TL_inputConferenceCallParametersBroadcast::kTypeId << anonymous;
}

// Follows the whole chain: create request, response with the new id, identity and model updated,
// then a join sent without any further call from the test.
void TestConferenceSignalling::create()
{
    QFETCH(PeerId, peer);
    QFETCH(int, mode);
    QFETCH(quint32, parameters);
    QFETCH(CallParticipantId, initiator);
    // The call starts with id 0, so finding 900 in the identity, in the model and in the join
    // request proves that it was taken from this response.
    answer(conf::TLPCreateConferenceCall::kTypeId,
           nettest::serializedBytes(conf::TL_conferenceCallCreateResponse(quint64(900))));
    enterConference(peer, ConferenceCallType::Type(mode), crv::CONNECTING, 0);
    LogRecorder log;
    signalling()->sendConferenceCallCreate();
    // The join is the last link of the chain, so waiting for it also covers the create request and
    // the handling of its response. The checks below can then read the results without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPJoinConferenceCall::kTypeId).size(), 1, 20000);
    QCOMPARE(log.count("INFO - calls::rpcsender - TLPCreateConferenceCall"), 1);

    const auto created = requestOf<conf::TLPCreateConferenceCall>(
        arrivals(conf::TLPCreateConferenceCall::kTypeId)[0]);
    QVERIFY(created);
    QCOMPARE(peerOf(created->peer), qMakePair(int(peer.type), peer.id));
    QCOMPARE(created->parameters->typeId(), parameters);

    QCOMPARE(call()->identity(), CallId(kOrg, peer, 900));
    crv::base::ConferenceCall* conference = model()->conferenceCall(peer);
    QVERIFY(conference);
    QCOMPARE(conference->id(), qint64(900));
    QCOMPARE(conference->initiator(), initiator);
    // The conference counts as the user's own in the anonymous row too, although its initiator
    // there is not the user id.
    QVERIFY(conference->isOwn());
    QCOMPARE(int(conference->callType().type()), mode);
    // The manager must return the same object as the model, not an equal copy, since the pointers
    // are compared.
    QCOMPARE(CallsManager::instance()->conferenceCall(), conference);

    const auto join =
        requestOf<conf::TLPJoinConferenceCall>(arrivals(conf::TLPJoinConferenceCall::kTypeId)[0]);
    QVERIFY(join);
    QCOMPARE(peerOf(join->peer), qMakePair(int(peer.type), peer.id));
    auto* janus = join->parameters->asInputJoinConferenceCallParametersJanus();
    QVERIFY(janus);
    QCOMPARE(janus->callId.value, quint64(900));
    QVERIFY(facade_.errors.isEmpty());
}

void TestConferenceSignalling::createErrors_data()
{
    QTest::addColumn<QByteArray>("error");
    // Each row fills either info or errorBox and leaves the other empty, because a failure is
    // shown through one of the two channels and not both.
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("errorBox");
    // This error is reported as a plain information message. The 5 it carries is not checked.
    QTest::newRow("other call exists") << bodyOf(tl::TL_errorBadRequestOtherCallExists(quint64(5)))
                                       << "Other call already exist" << QString();
    QTest::newRow("another error") << bodyOf(tl::TL_errorBadRequestWrongCallService()) << QString()
                                   << "Error happened: Error::BadRequestWrongCallService";
}

void TestConferenceSignalling::createErrors()
{
    QFETCH(QByteArray, error);
    QFETCH(QString, info);
    QFETCH(QString, errorBox);
    fail(conf::TLPCreateConferenceCall::kTypeId, error);
    enterConference(kChat, ConferenceCallType::Democracy, crv::CONNECTING, 0);
    LogRecorder log;
    signalling()->sendConferenceCallCreate();
    // The ERROR state marks the end of the failure handling, so the messages and the log are read
    // only after it.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), 20000);
    // The complete list is compared, so an additional message would fail the test as well. An
    // empty column has to become an empty list, because a list holding one empty string would not
    // compare equal to it.
    QCOMPARE(facade_.infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(facade_.errors, errorBox.isEmpty() ? QStringList() : QStringList{errorBox});
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPCreateConferenceCall Error::"), 1);
    // A refused create must leave no conference in the model and must not go on to the join.
    QVERIFY(!model()->conferenceCall(kChat));
    QVERIFY(arrivals(conf::TLPJoinConferenceCall::kTypeId).isEmpty());
}

// The rows fix how audioMuted is chosen. In a moderated call with the microphone on, another's
// call where speaking is not allowed by default joins muted, while the user's own call joins
// unmuted. Broadcast joins muted even for the owner with the microphone on. Democracy simply
// follows the microphone flag.
void TestConferenceSignalling::joinParameters_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("defaultAllowed");
    QTest::addColumn<bool>("microphoneMuted");
    QTest::addColumn<bool>("audioMuted");
    QTest::newRow("moderated, another's, may not speak")
        << int(ConferenceCallType::Moderated) << false << false << false << true;
    QTest::newRow("moderated, own, may not speak")
        << int(ConferenceCallType::Moderated) << true << false << false << false;
    QTest::newRow("moderated, another's, may speak")
        << int(ConferenceCallType::Moderated) << false << true << false << false;
    QTest::newRow("broadcast, microphone on")
        << int(ConferenceCallType::Broadcast) << true << true << false << true;
    QTest::newRow("democracy, microphone muted")
        << int(ConferenceCallType::Democracy) << false << true << true << true;
    QTest::newRow("democracy, microphone on")
        << int(ConferenceCallType::Democracy) << false << true << false << false;
}

void TestConferenceSignalling::joinParameters()
{
    QFETCH(int, mode);
    QFETCH(bool, own);
    QFETCH(bool, defaultAllowed);
    QFETCH(bool, microphoneMuted);
    QFETCH(bool, audioMuted);
    enterConference(kChat, ConferenceCallType::Type(mode), crv::CONNECTING, 77, defaultAllowed);
    // Without a conference model the call is the user's unless incoming.
    call()->setFlags(crv::Incoming, !own);
    call()->setFlags(crv::MicrophoneMuted, microphoneMuted);
    // The camera is muted in each row, so videoMuted is expected to be true whatever the mode is.
    // Only the audio flag depends on the row.
    call()->setFlags(crv::CameraMuted, true);
    signalling()->sendConferenceCallJoin();
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPJoinConferenceCall::kTypeId).size(), 1, 20000);
    const auto join =
        requestOf<conf::TLPJoinConferenceCall>(arrivals(conf::TLPJoinConferenceCall::kTypeId)[0]);
    QVERIFY(join);
    // The peer is checked by kind and id together, since an id alone would not tell a chat from a
    // user with the same number.
    QCOMPARE(peerOf(join->peer), qMakePair(int(PeerId::Chat), qint64(kChatId)));
    auto* janus = join->parameters->asInputJoinConferenceCallParametersJanus();
    QVERIFY(janus);
    // With callId 77 set beforehand the join names that call directly, and no create is needed.
    QCOMPARE(janus->callId.value, quint64(77));
    QCOMPARE(janus->audioMuted.value, audioMuted);
    QCOMPARE(janus->videoMuted.value, true);
    QCOMPARE(janus->screenMuted.value, false);
    QCOMPARE(janus->svcEnabled.value, false);
    QCOMPARE(janus->audioLevelAverage.value, 50);
    QCOMPARE(janus->audioActivePackets.value, 100);
    // A broadcast join leaves out the stored audio offer and sends the empty constructor. In the
    // other modes the offer has to arrive unchanged.
    if (mode == ConferenceCallType::Broadcast) {
        QVERIFY(janus->offerAudio->asInputOfferEmpty());
    } else {
        // asInputOffer() gives null for another constructor, so this check has to come before the
        // next line reads through the pointer.
        QVERIFY(janus->offerAudio->asInputOffer());
        QCOMPARE(crv::base::fromTLstring(janus->offerAudio->asInputOffer()->offer), kAudioOffer);
    }
}

// The flags choose the request, not the presence of a token. JoinedByToken with Scheduled gives
// the meeting join and JoinedByToken alone gives the conference join by token. With neither flag
// the plain join is used, although a token is stored in each row.
void TestConferenceSignalling::tokenJoins_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<quint32>("request");
    QTest::newRow("meeting token")
        << int(crv::JoinedByToken | crv::Scheduled)
        << tl::calls::scheduled::meeting::TLPJoinMeetingCallByToken::kTypeId;
    QTest::newRow("conference token")
        << int(crv::JoinedByToken) << conf::TLPJoinConferenceCallByToken::kTypeId;
    QTest::newRow("token stored, plain join") << 0 << conf::TLPJoinConferenceCall::kTypeId;
}

void TestConferenceSignalling::tokenJoins()
{
    QFETCH(int, flags);
    QFETCH(quint32, request);
    const QString token = QStringLiteral("join-secret-1234");
    enterConference(kChat, ConferenceCallType::Democracy, crv::CONNECTING, 77);
    call()->setJoinToken(token);
    call()->setFlags(flags, true);
    // Recording starts after the token has been stored and ends with the marker, so the secrecy
    // check at the end covers the lines written while the join is sent.
    LogRecorder log;
    signalling()->sendConferenceCallJoin();
    QVERIFY(marker());
    const QList<quint32> joins{tl::calls::scheduled::meeting::TLPJoinMeetingCallByToken::kTypeId,
                               conf::TLPJoinConferenceCallByToken::kTypeId,
                               conf::TLPJoinConferenceCall::kTypeId};
    // Goes through all three kinds of join, so a second join sent alongside the expected one would
    // be noticed. In the meeting row the counts must be 1, 0 and 0.
    for (quint32 id : joins)
        QCOMPARE(arrivals(id).size(), id == request ? 1 : 0);
    const testserver::ClientItem item = arrivals(request)[0];
    const QString name = model()->selfUser()->name();
    // Without this, a missing name on both sides would make the comparisons below pass with two
    // empty strings.
    QVERIFY(!name.isEmpty());
    if (request == tl::calls::scheduled::meeting::TLPJoinMeetingCallByToken::kTypeId) {
        const auto join = requestOf<tl::calls::scheduled::meeting::TLPJoinMeetingCallByToken>(item);
        QVERIFY(join);
        QCOMPARE(crv::base::fromTLstring(join->token), token);
        QCOMPARE(crv::base::fromTLstring(join->name), name);
        QVERIFY(join->joinParameters->asInputJoinConferenceCallParametersJanus());
    } else if (request == conf::TLPJoinConferenceCallByToken::kTypeId) {
        // This form carries the peer as well as the token and the name. For the meeting form the
        // test checks the token, the name and the kind of join parameters.
        const auto join = requestOf<conf::TLPJoinConferenceCallByToken>(item);
        QVERIFY(join);
        QCOMPARE(peerOf(join->peer), qMakePair(int(PeerId::Chat), qint64(kChatId)));
        QCOMPARE(crv::base::fromTLstring(join->token), token);
        QCOMPARE(crv::base::fromTLstring(join->name), name);
    }
    // The token is a secret: no line writes it.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(token), qPrintable(line));
}

void TestConferenceSignalling::joinErrors_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<bool>("dropFails");
    // Together with drops this gives the length of the retry path. "Already in call" leads to
    // join, drop, join, hence 2 and 1. Any other error in the table ends the call after one join
    // and no drop.
    QTest::addColumn<int>("joins");
    QTest::addColumn<int>("drops");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("errorBox");
    // The error names 77, which is also the id of the call under test, and the drop request is
    // expected to carry the same number.
    const QByteArray already = bodyOf(tl::TL_errorBadRequestAlreadyInCall(quint64(77)));
    QTest::newRow("already in call twice")
        << already << false << 2 << 1 << "You already joined this call." << QString();
    // A failing drop does not stop the second join, so the counts and the message equal those of
    // the row above. Only the log differs.
    QTest::newRow("already in call, drop fails")
        << already << true << 2 << 1 << "You already joined this call." << QString();
    QTest::newRow("conference full")
        << bodyOf(tl::TL_errorLimitReachedConferenceSize()) << false << 1 << 0
        << "Call dropped due to limitation on number of participants." << QString();
    QTest::newRow("another error")
        << bodyOf(tl::TL_errorBadRequestWrongCallService()) << false << 1 << 0 << QString()
        << "Error happened: Error::BadRequestWrongCallService";
}

// Checks that a refused join is retried at most once. The second refusal has to end in ERROR
// instead of starting another round of drop and join.
void TestConferenceSignalling::joinErrors()
{
    QFETCH(QByteArray, error);
    QFETCH(bool, dropFails);
    QFETCH(int, joins);
    QFETCH(int, drops);
    QFETCH(QString, info);
    QFETCH(QString, errorBox);
    // The error answers the repeated join too, which is why the error lines counted below equal
    // the number of joins and not 1.
    fail(conf::TLPJoinConferenceCall::kTypeId, error);
    if (dropFails)
        fail(conf::TLPDropCall::kTypeId, bodyOf(tl::TL_errorBadRequestWrongCallService()));
    else
        answer(conf::TLPDropCall::kTypeId,
               nettest::serializedBytes(conf::TL_conferenceCallCreateResponse(quint64(1))));
    enterConference(kChat, ConferenceCallType::Democracy, crv::CONNECTING, 77);
    // Attached after enterConference(), so the transitions made by that helper are not among the
    // counted ones.
    QSignalSpy states(call(), &CallEntity::stateChanged);
    LogRecorder log;
    signalling()->sendConferenceCallJoin();
    // REJOINING comes before ERROR on the retry path, so waiting for ERROR lets the whole sequence
    // finish before anything is counted.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), 20000);
    QCOMPARE(arrivals(conf::TLPJoinConferenceCall::kTypeId).size(), joins);
    QCOMPARE(arrivals(conf::TLPDropCall::kTypeId).size(), drops);
    QCOMPARE(facade_.infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(facade_.errors, errorBox.isEmpty() ? QStringList() : QStringList{errorBox});
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPJoinConferenceCall Error::"), joins);
    if (drops == 0) {
        // Without a rejoin the call goes straight to ERROR, which makes a single state change.
        QCOMPARE(states.size(), 1);
        return;
    }
    // Once through the rejoin state, then the failure.
    QCOMPARE(states.size(), 2);
    // The spy stores signal arguments as QVariant, so the state has to be taken out with its enum
    // type. The first index picks the emission and the second the argument.
    QCOMPARE(states[0][0].value<crv::CallStates>(), crv::REJOINING);
    const auto drop = requestOf<conf::TLPDropCall>(arrivals(conf::TLPDropCall::kTypeId)[0]);
    QVERIFY(drop);
    QCOMPARE(drop->callId.value, quint64(77));
    // The old participation is closed with the reason "finished", even though the user is about to
    // join again.
    QVERIFY(drop->reason->asConferenceCallDropReasonFinished());
    QCOMPARE(log.count("INFO - calls::rpcsender - TLPDropCall"), 1);
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPDropCall Error::"), dropFails ? 1 : 0);
    // This line is written only when the drop succeeded. After a failed drop the second join still
    // goes out, but the log shows the drop error instead.
    QCOMPARE(log.count("Trying to rejoin the conference due 'already in call' error"),
             dropFails ? 0 : 1);
}

void TestConferenceSignalling::setType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withModel");
    // Holds the constructor id of the type expected in the request. 0 means that no request may be
    // sent.
    QTest::addColumn<quint32>("sent");
    QTest::addColumn<QString>("line");
    QTest::newRow("democracy") << int(ConferenceCallType::Democracy) << false
                               << conf::TL_inputConferenceCallTypeDemocracy::kTypeId << QString();
    QTest::newRow("moderated") << int(ConferenceCallType::Moderated) << true
                               << conf::TL_inputConferenceCallTypeModerated::kTypeId << QString();
    // Switching to moderated needs the conference in the model. Without it the operation sends
    // nothing, and this row makes no claim about the log.
    QTest::newRow("moderated without a model")
        << int(ConferenceCallType::Moderated) << false << 0u << QString();
    // A model is present here, so the refusal comes from the type itself. The 2 in the expected
    // line is the numeric value of Broadcast.
    QTest::newRow("broadcast")
        << int(ConferenceCallType::Broadcast) << true << 0u
        << "ERROR - calls::rpcsender - sendConferenceCallSetType() unsupported type = 2";
}

void TestConferenceSignalling::setType()
{
    QFETCH(int, type);
    QFETCH(bool, withModel);
    QFETCH(quint32, sent);
    QFETCH(QString, line);
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    // The model says that participants may not speak by default, while the call's own parameters
    // from enterConference() say that they may. The false expected in the request at the end
    // therefore has to come from the model.
    if (withModel)
        model()->addConferenceCall(kChat, 77, CallParticipantId(profiletest::kSelfId),
                                   ConferenceCallType(ConferenceCallType::Moderated, true, false));
    LogRecorder log;
    signalling()->sendConferenceCallSetType(type);
    // The marker is sent after the operation, so once it is through, a missing request is really
    // missing and not just late.
    QVERIFY(marker());
    const QList<testserver::ClientItem> requests =
        arrivals(conf::TLPSetConferenceCallType::kTypeId);
    QCOMPARE(requests.size(), sent ? 1 : 0);
    if (!line.isEmpty())
        QCOMPARE(log.count(line), 1);
    if (!sent)
        return;
    const auto request = requestOf<conf::TLPSetConferenceCallType>(requests[0]);
    QVERIFY(request);
    QCOMPARE(request->callId.value, quint64(77));
    QCOMPARE(request->type->typeId(), sent);
    // Only the moderated type carries this flag. For democracy the cast gives null and the check
    // is skipped.
    if (auto* moderated = request->type->asInputConferenceCallTypeModerated())
        QCOMPARE(moderated->defaultAllowedToSpeak.value, false);
}

void TestConferenceSignalling::noConferencePeer()
{
    // A conference whose peer is a user has no conference peer: nothing of
    // these operations leaves.
    enterConference(kUserPeer, ConferenceCallType::Democracy, crv::CONNECTING, 77);
    LogRecorder log;
    // Each of the four operations has to notice the missing conference peer by itself and write
    // its own line, so none may depend on an earlier one having failed the call.
    signalling()->sendConferenceCallCreate();
    signalling()->sendConferenceCallJoin();
    signalling()->sendConferenceCallCandidate(QStringLiteral("c"), crv::AudioRoom, 0);
    signalling()->sendDrop();
    const QString prefix = QStringLiteral("ERROR - calls::rpcsender - ");
    for (const char* operation : {"sendConferenceCallCreate", "sendConferenceCallJoin",
                                  "sendConferenceCallCandidate", "sendDrop"})
        QCOMPARE(log.count(prefix + QLatin1String(operation) + "() no conference peer"), 1);
    // A marker in the user's conversation shows that nothing else went out.
    call()->setConference(false);
    // With the conference flag off this goes out as the one-to-one request from tl::calls, not as
    // the conference request of the same name. It therefore needs no conference peer.
    signalling()->sendUpdateConnectionState(true);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPUpdateConnectionState::kTypeId).size(), 1,
                              20000);
    for (quint32 id : {conf::TLPCreateConferenceCall::kTypeId, conf::TLPJoinConferenceCall::kTypeId,
                       conf::TLPSendCandidate::kTypeId, conf::TLPDropCall::kTypeId})
        QVERIFY(arrivals(id).isEmpty());
    // A refusal for lack of a peer is only logged. It must not move the call to ERROR.
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
}

void TestConferenceSignalling::candidateKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("type");
    // The one-to-one kind is sent as a publisher candidate, so two kinds share one wire type.
    QTest::newRow("one-to-one kind")
        << int(crv::P2P) << conf::TL_conferenceCallCandidateTypeVideoPub::kTypeId;
    QTest::newRow("audio room") << int(crv::AudioRoom)
                                << conf::TL_conferenceCallCandidateTypeAudio::kTypeId;
    QTest::newRow("publisher") << int(crv::VideoPublish)
                               << conf::TL_conferenceCallCandidateTypeVideoPub::kTypeId;
    QTest::newRow("subscription") << int(crv::VideoSub)
                                  << conf::TL_conferenceCallCandidateTypeVideoSub::kTypeId;
    // 4 and -1 match no kind. Both have to be refused with a log line rather than mapped to some
    // default type, and the 0 in the second column stands for "no request".
    QTest::newRow("kind 4") << 4 << 0u;
    QTest::newRow("kind -1") << -1 << 0u;
}

void TestConferenceSignalling::candidateKinds()
{
    QFETCH(int, kind);
    QFETCH(quint32, type);
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    LogRecorder log;
    // The subscription id 12 is passed for each kind, but only the subscription type has a field
    // for it, as the last check of this test shows.
    signalling()->sendConferenceCallCandidate(QStringLiteral("cand-1"), kind, 12);
    QVERIFY(marker());
    const QList<testserver::ClientItem> sent = arrivals(conf::TLPSendCandidate::kTypeId);
    // Checked before the branch, so it also holds for invalid kinds: a bad kind leaves an active
    // call active.
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    if (!type) {
        QVERIFY(sent.isEmpty());
        QCOMPARE(
            log.count(QStringLiteral("ERROR - calls::rpcsender - sendConferenceCallCandidate() "
                                     "rtcType = %1 is invalid")
                          .arg(kind)),
            1);
        return;
    }
    QCOMPARE(sent.size(), 1);
    const auto request = requestOf<conf::TLPSendCandidate>(sent[0]);
    QVERIFY(request);
    QCOMPARE(request->callId.value, quint64(77));
    QCOMPARE(crv::base::fromTLstring(request->candidate), QStringLiteral("cand-1"));
    QCOMPARE(request->candidateType->typeId(), type);
    if (auto* subscription = request->candidateType->asConferenceCallCandidateTypeVideoSub())
        QCOMPARE(subscription->subscriptionId.value, 12);
}

// Two rules meet here. A temporary error makes the sender repeat the candidate, so one failure
// gives two sends and the call stays active. Any other error is not repeated, and it ends the call
// for the audio room but not for a subscription.
void TestConferenceSignalling::candidateErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("error");
    // Handed to fail() as its limit. With 1 only the first send is refused, so the repeated one
    // goes through and a single error line is logged.
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("state");
    const QByteArray flood = bodyOf(tl::TL_errorBadRequestFloodWait20());
    const QByteArray other = bodyOf(tl::TL_errorBadRequestWrongCallService());
    QTest::newRow("audio room, temporary error resent")
        << int(crv::AudioRoom) << flood << 1 << 2 << int(crv::ACTIVE);
    QTest::newRow("audio room, other error")
        << int(crv::AudioRoom) << other << -1 << 1 << int(crv::ERROR);
    QTest::newRow("subscription, other error")
        << int(crv::VideoSub) << other << -1 << 1 << int(crv::ACTIVE);
}

void TestConferenceSignalling::candidateErrors()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, error);
    QFETCH(int, times);
    QFETCH(int, sends);
    QFETCH(int, state);
    fail(conf::TLPSendCandidate::kTypeId, error, times);
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    LogRecorder log;
    signalling()->sendConferenceCallCandidate(QStringLiteral("cand-2"), kind, 12);
    // The error comes first and the repeated send follows from it, so the two waits are in that
    // order.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - calls::rpcsender - TLPSendCandidate Error::"), 1,
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPSendCandidate::kTypeId).size(), sends, 20000);
    QVERIFY(marker());
    // Counted again after the marker. The wait above stops as soon as the number is reached, so
    // only this check would notice a further send.
    QCOMPARE(arrivals(conf::TLPSendCandidate::kTypeId).size(), sends);
    // The repeated request has to carry the same candidate text as the first one.
    for (const testserver::ClientItem& item : arrivals(conf::TLPSendCandidate::kTypeId))
        QCOMPARE(crv::base::fromTLstring(requestOf<conf::TLPSendCandidate>(item)->candidate),
                 QStringLiteral("cand-2"));
    QCOMPARE(call()->state(), state);
    // Failing the audio room tells the server first.
    QCOMPARE(arrivals(conf::TLPDropCall::kTypeId).size(), state == crv::ERROR ? 1 : 0);
}

void TestConferenceSignalling::muteAudioReplacesPending()
{
    const QByteArray error = bodyOf(tl::TL_errorBadRequestWrongCallService());
    // The errors come late, so the first request of each kind is still
    // waited for when the second goes out.
    rig_.sessions->setRule(conf::TLPMuteAudio::kTypeId, RequestRule(Reply::Error, error, 300));
    // Video gets the same delayed error for contrast. A newer mute request replaces a waiting one
    // for audio only, so two video errors are logged against one for audio.
    rig_.sessions->setRule(conf::TLPMuteVideo::kTypeId, RequestRule(Reply::Error, error, 300));
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    LogRecorder log;
    signalling()->sendConferenceCallMuteAudio(true);
    signalling()->sendConferenceCallMuteVideo(true);
    // The first requests must have reached the server before the second ones are sent, otherwise
    // nothing would show that both really went out.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPMuteAudio::kTypeId).size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPMuteVideo::kTypeId).size(), 1, 20000);
    signalling()->sendConferenceCallMuteAudio(false);
    signalling()->sendConferenceCallMuteVideo(false);
    // The second video request is sent after the second audio request with the same delay. Once
    // both video errors are logged, the answers to both audio requests are due as well.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - calls::rpcsender - TLPMuteVideo Error::"), 2,
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - calls::rpcsender - TLPMuteAudio Error::"), 1,
                              20000);
    QVERIFY(marker());
    // Both went out; only the newer one was still waited for.
    QCOMPARE(arrivals(conf::TLPMuteAudio::kTypeId).size(), 2);
    // The wait above ends at the first audio error. This check after the marker makes sure that
    // the replaced request did not log a second one.
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPMuteAudio Error::"), 1);
    // Index 1 is the later arrival, so the state the server is left with is the unmuted one.
    const auto last = requestOf<conf::TLPMuteAudio>(arrivals(conf::TLPMuteAudio::kTypeId)[1]);
    QVERIFY(last);
    QCOMPARE(last->muted.value, false);
}

void TestConferenceSignalling::preconditions_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<quint32>("request");
    QTest::addColumn<QString>("line");
    // preconditions() switches on plain numbers, because this enum is local to the data function.
    // The order here must stay in step with its cases: 0 to 2 are named there, and MuteAll falls
    // to the default.
    enum { MuteAudio, RequestToSpeak, AllowToSpeak, MuteAll };
    const int democracy = ConferenceCallType::Democracy;
    const int moderated = ConferenceCallType::Moderated;
    const int broadcast = ConferenceCallType::Broadcast;
    const QString prefix = QStringLiteral("ERROR - calls::rpcsender - ");
    QTest::newRow("mute, not active")
        << int(MuteAudio) << true << democracy << int(crv::DISCONNECTING) << 0u
        << prefix + "sendConferenceCallMuteAudio() call is not active";
    QTest::newRow("mute, one-to-one")
        << int(MuteAudio) << false << democracy << int(crv::ACTIVE) << 0u
        << prefix + "sendConferenceCallMuteAudio() only for conference calls";
    QTest::newRow("mute") << int(MuteAudio) << true << democracy << int(crv::ACTIVE)
                          << conf::TLPMuteAudio::kTypeId << QString();
    QTest::newRow("request to speak, broadcast")
        << int(RequestToSpeak) << true << broadcast << int(crv::ACTIVE) << 0u
        << prefix + "sendConferenceCallRequestToSpeak() only for conference call";
    QTest::newRow("request to speak, one-to-one")
        << int(RequestToSpeak) << false << democracy << int(crv::ACTIVE) << 0u
        << prefix + "sendConferenceCallRequestToSpeak() only for conference call";
    // Asking to speak does not depend on the call being active, unlike muting. The request goes
    // out even while the call is disconnecting.
    QTest::newRow("request to speak, ended call")
        << int(RequestToSpeak) << true << moderated << int(crv::DISCONNECTING)
        << conf::TLPRequestToSpeak::kTypeId << QString();
    QTest::newRow("allow to speak, broadcast")
        << int(AllowToSpeak) << true << broadcast << int(crv::ACTIVE) << 0u
        << prefix + "sendConferenceCallSetAllowedToSpeak() only for conference call";
    QTest::newRow("allow to speak") << int(AllowToSpeak) << true << moderated << int(crv::ACTIVE)
                                    << conf::TLPSetAllowedToSpeak::kTypeId << QString();
    // Muting everyone is refused without a log line, both in the wrong mode and in an inactive
    // call. The empty text is a real expectation here, since preconditions() then requires that no
    // error line is written.
    QTest::newRow("mute all, democracy")
        << int(MuteAll) << true << democracy << int(crv::ACTIVE) << 0u << QString();
    QTest::newRow("mute all, not active")
        << int(MuteAll) << true << moderated << int(crv::DISCONNECTING) << 0u << QString();
    QTest::newRow("mute all") << int(MuteAll) << true << moderated << int(crv::ACTIVE)
                              << conf::TLPSetParticipantsMuted::kTypeId << QString();
}

void TestConferenceSignalling::preconditions()
{
    QFETCH(int, operation);
    QFETCH(bool, conference);
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(quint32, request);
    QFETCH(QString, line);
    enterConference(kChat, ConferenceCallType::Type(mode), state, 77);
    // enterConference() always switches the conference flag on, so the one-to-one rows have to
    // take it back here. The rest of the call stays as set up.
    call()->setConference(conference);
    LogRecorder log;
    CallsManager* manager = CallsManager::instance();
    switch (operation) {
        case 0:
            signalling()->sendConferenceCallMuteAudio(true);
            break;
        case 1:
            // The other three operations enter through CallsManager, so these rows check the
            // manager's conditions and the sender's together. Only the audio mute calls the sender
            // directly.
            manager->requestToSpeak();
            break;
        case 2:
            manager->setAllowedToSpeak(CallParticipantId(kUser), true);
            break;
        default:
            manager->setAllParticipantsMuted(true);
            break;
    }
    // The marker needs an active conference in the chat.
    call()->setConference(true);
    // Brings the disconnecting rows back to ACTIVE. This has to wait until the operation has run,
    // or the "not active" rows would test an active call.
    if (!call()->isActive())
        call()->setState(crv::ACTIVE);
    QVERIFY(marker());
    const QList<quint32> all{conf::TLPMuteAudio::kTypeId, conf::TLPRequestToSpeak::kTypeId,
                             conf::TLPSetAllowedToSpeak::kTypeId,
                             conf::TLPSetParticipantsMuted::kTypeId};
    // With 0 as the expected request no id matches, so all four counts must be 0. Otherwise
    // exactly one of them is 1.
    for (quint32 id : all)
        QCOMPARE(arrivals(id).size(), id == request ? 1 : 0);
    // Counts sender errors of any text, so an unexpected second complaint is noticed too. The next
    // check then compares the wording.
    QCOMPARE(log.count("ERROR - calls::rpcsender - "), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QCOMPARE(log.count(line), 1);
    if (request == conf::TLPSetAllowedToSpeak::kTypeId) {
        const auto sent =
            requestOf<conf::TLPSetAllowedToSpeak>(arrivals(conf::TLPSetAllowedToSpeak::kTypeId)[0]);
        QVERIFY(sent);
        auto* participant = sent->participant->asInputConferenceParticipant();
        QVERIFY(participant);
        QCOMPARE(participant->userId.value, kUser);
        QCOMPARE(sent->allowed.value, true);
    }
}

void TestConferenceSignalling::renegotiation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("connection");
    // The audio room and the publisher send the new offer. A subscription sends the empty
    // constructor, even though the caller passes an offer text.
    QTest::addColumn<bool>("withOffer");
    QTest::newRow("audio room") << int(crv::AudioRoom) << conf::TL_inputConnectionTypeAudio::kTypeId
                                << true;
    QTest::newRow("publisher") << int(crv::VideoPublish)
                               << conf::TL_inputConnectionTypeVideoPub::kTypeId << true;
    QTest::newRow("subscription") << int(crv::VideoSub)
                                  << conf::TL_inputConnectionTypeVideoSub::kTypeId << false;
    // There is no connection type for this kind, so nothing is sent and the refusal is logged.
    QTest::newRow("one-to-one kind") << int(crv::P2P) << 0u << false;
}

void TestConferenceSignalling::renegotiation()
{
    QFETCH(int, kind);
    QFETCH(quint32, connection);
    QFETCH(bool, withOffer);
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    // Local candidates are stored by kind and subscription. Only the subscription kind uses 12,
    // while the others are kept under 0 although the request call below passes 12 for them too.
    const qint32 subscription = kind == crv::VideoSub ? 12 : 0;
    call()->addLocalCandidate(kind, QStringLiteral("old"), subscription);
    // Makes sure there is something to clear. Otherwise the emptiness check after the request
    // would pass even if nothing had been removed.
    QVERIFY(!call()->localCandidates(kind, subscription).isEmpty());
    LogRecorder log;
    signalling()->sendConferenceCallRequestRenegotiation(kind, QStringLiteral("new-offer"), 12);
    QVERIFY(marker());
    // The connection's texts start anew.
    QVERIFY(call()->localCandidates(kind, subscription).isEmpty());
    const QList<testserver::ClientItem> sent =
        arrivals(conf::TLPRequestConnectionRenegotiation::kTypeId);
    // The candidates were already checked above this branch, so they have to be cleared for the
    // unsupported kind too. The 0 in the expected line is the numeric value of the one-to-one
    // kind.
    if (!connection) {
        QVERIFY(sent.isEmpty());
        QCOMPARE(log.count("ERROR - calls::rpcsender - TLPRequestConnectionRenegotiation rtcType = "
                           "0 is not supported"),
                 1);
        QCOMPARE(call()->state(), qint32(crv::ACTIVE));
        return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(log.count(QStringLiteral("INFO - calls::rpcsender - "
                                      "TLPRequestConnectionRenegotiation (%1)")
                           .arg(kind)),
             1);
    const auto request = requestOf<conf::TLPRequestConnectionRenegotiation>(sent[0]);
    QVERIFY(request);
    QCOMPARE(request->connectionType->typeId(), connection);
    // This name hides the outer subscription number for the length of the check. The cast gives
    // null for the audio and publisher types, which carry no id.
    if (auto* subscription = request->connectionType->asInputConnectionTypeVideoSub())
        QCOMPARE(subscription->subscriptionId.value, 12);
    if (withOffer) {
        QVERIFY(request->offer->asInputOffer());
        QCOMPARE(crv::base::fromTLstring(request->offer->asInputOffer()->offer),
                 QStringLiteral("new-offer"));
    } else {
        QVERIFY(request->offer->asInputOfferEmpty());
    }
}

// The renegotiation timer of a subscription's proxy asks through the sender.
void TestConferenceSignalling::subscriptionProxyAsksForRenegotiation()
{
    enterConference(kChat, ConferenceCallType::Democracy, crv::ACTIVE, 77);
    // The id given to the proxy is the only source of the 12 expected in the request, since the
    // invoked method takes no arguments.
    crv::calls::RtcProxy proxy(crv::VideoSub, 12);
    // The slot is looked up by name at run time, so the string must match the proxy's spelling
    // exactly, and a rename there shows up as a failure here. The direct connection runs the slot
    // before the call returns, which puts its request ahead of the marker.
    QVERIFY(QMetaObject::invokeMethod(&proxy, "sendSubscribtionRenegotiationRequest",
                                      Qt::DirectConnection));
    QVERIFY(marker());
    const QList<testserver::ClientItem> sent =
        arrivals(conf::TLPRequestConnectionRenegotiation::kTypeId);
    QCOMPARE(sent.size(), 1);
    const auto request = requestOf<conf::TLPRequestConnectionRenegotiation>(sent[0]);
    QVERIFY(request);
    auto* subscription = request->connectionType->asInputConnectionTypeVideoSub();
    QVERIFY(subscription);
    QCOMPARE(subscription->subscriptionId.value, 12);
    QVERIFY(request->offer->asInputOfferEmpty());
}

void TestConferenceSignalling::upgrade_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("state");
    // An empty set of users sends nothing and leaves the call as it was.
    QTest::newRow("nobody") << QList<qint64>() << false << false << int(crv::ACTIVE);
    // Of the three ids, 999 is unknown and has to be dropped, so the request names two users. The
    // successful answer leaves the call in UPGRADING, not in ACTIVE.
    QTest::newRow("known, unknown and own")
        << QList<qint64>{kUser, 999, profiletest::kSelfId} << false << true << int(crv::UPGRADING);
    QTest::newRow("refused") << QList<qint64>{kUser} << true << true << int(crv::ERROR);
}

void TestConferenceSignalling::upgrade()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(bool, fails);
    QFETCH(bool, sent);
    QFETCH(int, state);
    if (fails)
        fail(tl::calls::TLPUpgradeCall::kTypeId, bodyOf(tl::TL_errorBadRequestWrongCallService()));
    else
        answer(tl::calls::TLPUpgradeCall::kTypeId,
               nettest::serializedBytes(tl::calls::TL_upgradeCallResponse(kChatId)));
    // An upgrade starts from a one-to-one call, so enterConference() is not used. The peer is the
    // user, and 55 is the id expected in the request.
    call()->setIdentity(CallId(kOrg, kUserPeer, 55));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(crv::ACTIVE);
    // The set has no fixed order, which is why the users of the request are counted by kind below
    // and not compared by position.
    signalling()->sendConferenceCallUpgrade(QSet<qint64>(ids.begin(), ids.end()));
    // Skipped for the empty set, where the state is ACTIVE from the start and a wait for it would
    // prove nothing.
    if (sent)
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), state, 20000);
    // Acts as the marker of this test. Its form may be the one-to-one or the conference one, so
    // the two counts are added and the sum has to reach 1.
    signalling()->sendUpdateConnectionState(true);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPUpdateConnectionState::kTypeId).size() +
                                  arrivals(conf::TLPUpdateConnectionState::kTypeId).size(),
                              1, 20000);
    const QList<testserver::ClientItem> requests = arrivals(tl::calls::TLPUpgradeCall::kTypeId);
    QCOMPARE(requests.size(), sent ? 1 : 0);
    QCOMPARE(call()->state(), state);
    // Only the refused row shows an error box, and the list is compared as a whole, so one refusal
    // may give just one message.
    QCOMPARE(facade_.errors, fails
                                 ? QStringList{"Error happened: Error::BadRequestWrongCallService"}
                                 : QStringList());
    if (!sent || fails)
        return;
    const auto request = requestOf<tl::calls::TLPUpgradeCall>(requests[0]);
    QVERIFY(request);
    QCOMPARE(request->callId.value, quint64(55));
    QCOMPARE(request->users.size(), 2);
    int users = 0;
    int selves = 0;
    for (const auto& user : request->users) {
        // The user's own id is sent as the "self" constructor and not as a plain user. The known
        // user needs both the id and the access hash. The counts afterwards must be 1 and 1, so
        // neither a duplicate nor two entries of one kind can pass.
        if (auto* other = user->asInputUser()) {
            ++users;
            QCOMPARE(other->userId.value, kUser);
            QCOMPARE(other->accessHash.value, quint64(kUserHash));
        } else if (user->asInputUserSelf()) {
            ++selves;
        }
    }
    QCOMPARE(users, 1);
    QCOMPARE(selves, 1);
}

// Supplies main(), which runs the slots of the class. The .moc file is included below because a
// class with Q_OBJECT that is declared in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestConferenceSignalling)
#include "tst_conferencesignalling.moc"
