/*
 * Exercises conference calls through the call manager, with a loopback server and, in one test, a
 * second media connection within the process. Most tests put a conference into the model, join it
 * and then feed the manager a notice or a participant change. They compare the call record, the
 * audio room's connection and the requests that arrived. Server replies are set with answer() or
 * fail() before the request they are meant for. Local state is mostly checked right after a call,
 * while requests are awaited because they travel over a connection. Joining alone leaves a call
 * CONNECTING, so tests that need a running call set ACTIVE themselves.
 */
#include <QtTest>

#include "base/updates/transientupdateshandler.h"
#include "calls/managersignalling.h"
#include "calls/rtcproxy.h"
#include "tests/calls/signalling/conferencerig.h"
#include "tests/net/rpcrig.h"
#include "tests/server/updateservice.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/updates/transientupdates.h"

using namespace conferencetest;
using crv::base::ConferenceCall;
using crv::base::JoinableConferenceCall;
using crv::base::MeetingInvitationInfo;
using crv::calls::RtcProxy;
using testsupport::LogRecorder;

namespace {

// Used both for conferences put into the model and for the id in the server's create response, so
// the same checks fit created and joined calls.
constexpr qint64 kCallId = 900;

CallsManager* manager()
{
    return CallsManager::instance();
}

// Only the mode and the default right to speak vary between the tests; the other two arguments
// stay fixed.
ConferenceCallParams paramsOf(ConferenceCallType::Type mode, bool defaultAllowedToSpeak = true)
{
    return ConferenceCallParams(ConferenceCallType(mode, true, defaultAllowedToSpeak), false);
}

// An invitation by the call link of the chat.
MeetingInvitationInfo tokenInvitation(const QString& token)
{
    // The invitation names the same chat that conferenceBy() uses by default, so token and
    // conference belong together.
    return MeetingInvitationInfo(
        token, tl::conversation::TL_conferenceCallInvitationTokenInfo(
                   QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(kChatId)),
                   tl::core::TLstring(QStringLiteral("Team")), {}));
}

}  // namespace

// One shared rig for the whole class, with a fresh start for each test. Tests reach the running
// call through the manager's single instance and the conference through the model of organisation
// kOrg.
class TestConferenceCalls : public ConferenceTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No sound server: the audio tracks run on OpenAL Soft's null output.
        qputenv("ALSOFT_DRIVERS", "null");
        startConferenceCase();
        // Comes after the audio driver has been chosen in the environment, because OpenAL reads
        // that choice when it starts up.
        QVERIFY(crv::calls::initializeCallLibrary());
    }
    void cleanupTestCase() { endConferenceCase(); }
    void init()
    {
        startConferenceTest();
        // A default reply for every test, so an audio room gets its TURN answer without each test
        // naming one. The list is empty and relay-only is off, which leaves direct candidates;
        // they are enough when both ends run in one process.
        answer(tl::calls::TLPGetTurnConfig::kTypeId,
               bodyOf(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {})));
    }
    void cleanup() { endConferenceTest(); }

    void broadcastStartCreatesAtOnce();
    void audioRoomThroughServer_data();
    void audioRoomThroughServer();
    void quickCallWaitsForOwnConference();
    void invitationKeepsMicrophoneChoice();
    void joinFlags_data();
    void joinFlags();
    void speakingRight_data();
    void speakingRight();
    void requestToSpeakNotice_data();
    void requestToSpeakNotice();
    void canDrop_data();
    void canDrop();
    void ownLeaveEndsDisconnecting();
    void leaveNotYetSentReachesServer_data();
    void leaveNotYetSentReachesServer();
    void modelDestroyedDrops();
    void leavingOwnModeratedSwitchesType();
    void dropInMeetingChatFinishesMeeting();
    void lateJoinedNoticeKeepsEndedCall_data();
    void lateJoinedNoticeKeepsEndedCall();

private:
    crv::base::RVPeerData* chat() { return model()->findPeer(PeerId::Chat, kChatId); }
    // The conference is added to the model and the bare pointer belongs there:
    // removeConferenceCall() for the chat takes it away again, after which the pointer must not be
    // used.
    ConferenceCall* conferenceBy(const CallParticipantId& initiator, ConferenceCallType::Type mode,
                                 bool defaultAllowedToSpeak = true, qint64 id = kCallId,
                                 const PeerId& peer = kChat)
    {
        return model()->addConferenceCall(peer, id, initiator,
                                          ConferenceCallType(mode, true, defaultAllowedToSpeak));
    }
    // A joined conference of another user, ACTIVE.
    ConferenceCall* joinedConference(ConferenceCallType::Type mode, bool defaultAllowedToSpeak)
    {
        // The join sets flags and role from the mode and the default right to speak. ACTIVE is
        // then set by hand, so no media connection has to come up first.
        ConferenceCall* conference =
            conferenceBy(CallParticipantId(kUser), mode, defaultAllowedToSpeak);
        manager()->joinConferenceCall(JoinableConferenceCall{conference, {}});
        call()->setState(crv::ACTIVE);
        return conference;
    }
};

// A broadcaster has no audio room to prepare, so the create and the join go out without an offer
// or a TURN request. State and role are set before startConferenceCall() returns; only the join
// has to be awaited.
void TestConferenceCalls::broadcastStartCreatesAtOnce()
{
    answer(conf::TLPCreateConferenceCall::kTypeId,
           bodyOf(conf::TL_conferenceCallCreateResponse(quint64(kCallId))));
    manager()->startConferenceCall(chat(), paramsOf(ConferenceCallType::Broadcast));
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->isBroadcast());
    QCOMPARE(call()->mediaRole(), qint32(crv::Broadcaster));
    QVERIFY(call()->isAccepted());
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPJoinConferenceCall::kTypeId).size(), 1, 20000);
    const auto join =
        requestOf<conf::TLPJoinConferenceCall>(arrivals(conf::TLPJoinConferenceCall::kTypeId)[0]);
    QVERIFY(join);
    // The as...() calls give null when the object is of another kind, so each result is checked
    // before it is used.
    auto* janus = join->parameters->asInputJoinConferenceCallParametersJanus();
    QVERIFY(janus);
    QVERIFY(janus->offerAudio->asInputOfferEmpty());
    QVERIFY(janus->audioMuted.value);
    // The id can only come from the create response, which shows that the join waited for that
    // answer.
    QCOMPARE(janus->callId.value, quint64(kCallId));
    // No audio room: no TURN servers were asked for.
    QVERIFY(arrivals(tl::calls::TLPGetTurnConfig::kTypeId).isEmpty());
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());
}

void TestConferenceCalls::audioRoomThroughServer_data()
{
    QTest::addColumn<bool>("byToken");
    QTest::addColumn<quint32>("join");
    QTest::newRow("created by the user") << false << conf::TLPJoinConferenceCall::kTypeId;
    QTest::newRow("joined by token") << true << conf::TLPJoinConferenceCallByToken::kTypeId;
}

// Takes an audio room through its whole life: offer, answer, candidates, connection, repeated
// notices and the drop. The row decides whether the user creates the conference or joins another's
// by token. That changes the join request, the state after the answer and whether the microphone
// starts off.
void TestConferenceCalls::audioRoomThroughServer()
{
    QFETCH(bool, byToken);
    QFETCH(quint32, join);
    // The server's notices come through the Context's transient stream.
    crv::calls::registerCallSignalling();
    // QVERIFY and QCOMPARE return from the function when they fail. The guard makes sure the
    // signalling is unregistered on those paths too and does not leak into the next test.
    const auto unregister = qScopeGuard([] { crv::calls::unregisterCallSignalling(); });
    manager_->findContext(kOrg)->transientUpdatesHandler()->start();
    testserver::UpdateService updates(*rig_.sessions);
    // Number of the next transient update. Every push goes through the lambda below, which counts
    // it up by one, so the stream has no gaps or repeats.
    qint32 useq = 0;
    const auto where =
        QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(kChatId));
    const auto push = [&](const QSharedPointer<tl::updates::TLTransientUpdate>& update) {
        updates.pushTransient(kOrg, useq++, update);
    };
    // Set for both rows, although only the row that creates the conference should need it; the
    // number of create requests is compared further down.
    answer(conf::TLPCreateConferenceCall::kTypeId,
           bodyOf(conf::TL_conferenceCallCreateResponse(quint64(kCallId))));
    if (byToken) {
        ConferenceCall* conference =
            conferenceBy(CallParticipantId(kUser), ConferenceCallType::Democracy);
        manager()->joinConferenceCall(
            JoinableConferenceCall{conference, tokenInvitation(QStringLiteral("link-token"))},
            true);
        QVERIFY(call()->testFlags(crv::JoinedByToken));
        // The microphone is off when the audio room first connects.
        manager()->setMicrophoneMuted(true);
    } else {
        manager()->startConferenceCall(chat(), paramsOf(ConferenceCallType::Democracy));
    }
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(manager()->proxy(crv::AudioRoom)->isStarted());

    // The audio room's offer goes out with the join, after the create when
    // the server has no conference yet.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(join).size(), 1, 20000);
    // The creating row needs one create request before its join. The token row has a conference
    // already and must not send any.
    QCOMPARE(arrivals(conf::TLPCreateConferenceCall::kTypeId).size(), byToken ? 0 : 1);
    // The two join requests are different types but carry the same kind of parameters, so the rest
    // of the check is shared.
    QSharedPointer<conf::TLInputJoinConferenceCallParameters> parameters;
    if (byToken)
        parameters = requestOf<conf::TLPJoinConferenceCallByToken>(arrivals(join)[0])->parameters;
    else
        parameters = requestOf<conf::TLPJoinConferenceCall>(arrivals(join)[0])->parameters;
    auto* janus = parameters->asInputJoinConferenceCallParametersJanus();
    // The second half is evaluated only when janus is not null, so a wrong parameter type fails
    // the check instead of crashing.
    QVERIFY(janus && janus->offerAudio->asInputOffer());
    const QString offer = crv::base::fromTLstring(janus->offerAudio->asInputOffer()->offer);
    QCOMPARE(offer, call()->offer(crv::AudioRoom));
    QVERIFY(offer.contains(QLatin1String("sdpMessage")));
    QCOMPARE(call()->identity(), CallId(kOrg, kChat, kCallId));
    QVERIFY(manager()->conferenceCall());

    // The media server's side: a connection of its own in this process.
    CallEntity remoteCall;
    // The far end has a call record of its own, apart from the manager's, so nothing it does can
    // change the call under test directly.
    remoteCall.setCallType(crv::Audio);
    remoteCall.setMediaRole(crv::Participant);
    RtcProxy remote(crv::P2P);
    QVERIFY(remote.createConnection(remoteCall));
    // Connected before the remote description is set, so that no early candidate is missed. The
    // lambda refers to locals declared before remote; remote is therefore destroyed first and
    // cannot emit into variables that are gone.
    QObject::connect(&remote, &RtcProxy::candidateReady, manager(), [&](const QString& candidate) {
        push(QSharedPointer<tl::updates::TL_transientUpdateConferenceCallCandidate>::create(
            tl::core::TLint(kOrg), where, tl::core::TLlong(quint64(kCallId)),
            QSharedPointer<conf::TL_conferenceCallCandidateTypeAudio>::create(),
            tl::core::TLstring(candidate)));
    });
    // Watches before setRemoteDescription() is called, since the answer is made in response to the
    // offer and may be signalled at any time from then on.
    QSignalSpy answers(&remote, &RtcProxy::answerReady);
    QVERIFY(remote.setRemoteDescription(offer, true));
    QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 10000);
    const QString answerText = answers.first().first().toString();
    // Has to exist before the joined notice is pushed, because the first entry is taken as the
    // state the answer led to.
    QSignalSpy states(call(), &CallEntity::stateChanged);
    push(QSharedPointer<tl::updates::TL_transientUpdateConferenceCallJoined>::create(
        tl::core::TLint(kOrg), where, tl::core::TLlong(quint64(kCallId)),
        QSharedPointer<conf::TL_conferenceCallJoinDataJanus>::create(
            tl::core::TLstring(answerText))));
    QTRY_COMPARE_WITH_TIMEOUT(call()->answer(crv::AudioRoom), answerText, 20000);
    // The state the answer led to, whatever the connection did since.
    QVERIFY(!states.isEmpty());
    // Created by the user, the call is ACTIVE as soon as the answer is set. Joined by token it is
    // PREACTIVE first and reaches ACTIVE once the media connection is up.
    QCOMPARE(qint32(states.first().first().value<crv::CallStates>()),
             qint32(byToken ? crv::PREACTIVE : crv::ACTIVE));
    QCOMPARE(call()->answer(crv::AudioRoom), answerText);

    // The audio room's candidates reach the other side through the server.
    int fed = 0;
    // The predicate is run again and again. The index fed lives outside it, so each run hands over
    // just the candidates that are new: after three have been fed, the next run starts with
    // sent[3].
    const bool connected = QTest::qWaitFor(
        [&] {
            const QList<testserver::ClientItem> sent = arrivals(conf::TLPSendCandidate::kTypeId);
            for (; fed < sent.size(); ++fed) {
                const auto candidate = requestOf<conf::TLPSendCandidate>(sent[fed]);
                // Candidates of other kinds are passed over but still counted by the loop, so they
                // are not looked at again.
                if (candidate && candidate->candidateType->asConferenceCallCandidateTypeAudio())
                    remote.addRemoteCandidate(crv::base::fromTLstring(candidate->candidate));
            }
            // The connection state is reported to the server once the media connection has been
            // made, so its arrival ends the wait; after 30 seconds the wait gives up.
            return !arrivals(conf::TLPUpdateConnectionState::kTypeId).isEmpty();
        },
        30000);
    QVERIFY(connected);
    QVERIFY(fed > 0);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QVERIFY(call()->activationTime() != 0);
    // A microphone turned off before the room was connected has to be reported afterwards, with
    // one request. The creating row left it on and has nothing to report.
    if (byToken) {
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPMuteAudio::kTypeId).size(), 1, 20000);
        QVERIFY(
            requestOf<conf::TLPMuteAudio>(arrivals(conf::TLPMuteAudio::kTypeId)[0])->muted.value);
    } else {
        QVERIFY(arrivals(conf::TLPMuteAudio::kTypeId).isEmpty());
    }

    // A second answer for the audio room is refused.
    LogRecorder log;
    push(QSharedPointer<tl::updates::TL_transientUpdateConferenceCallAnswerAudio>::create(
        tl::core::TLint(kOrg), where, tl::core::TLlong(quint64(kCallId)),
        tl::core::TLstring(answerText)));
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("ERROR - calls::manager - signalingConferenceCallAnswerAudio() answer for "
                  "audio-room RTC is already set"),
        1, 20000);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    // So is the joined notice delivered again: the running call goes on.
    push(QSharedPointer<tl::updates::TL_transientUpdateConferenceCallJoined>::create(
        tl::core::TLint(kOrg), where, tl::core::TLlong(quint64(kCallId)),
        QSharedPointer<conf::TL_conferenceCallJoinDataJanus>::create(
            tl::core::TLstring(answerText))));
    const char* repeated =
        "ERROR - calls::manager - signalingConferenceCallJoined() answer for "
        "audio-room RTC is already set";
    // Also stops when the call leaves ACTIVE, so a call wrongly ended by the repeated notice fails
    // quickly at the state check instead of after the full 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(repeated) == 1 || call()->state() != crv::ACTIVE, 20000);
    QVERIFY(marker());
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QVERIFY(arrivals(conf::TLPDropCall::kTypeId).isEmpty());
    QCOMPARE(log.count(repeated), 1);

    // Ending it: the conference drop, then the server's notice ends the wait.
    manager()->dropCall(crv::DropForAll);
    // Ending for all leaves the call DISCONNECTING after the drop has been sent. It becomes
    // INACTIVE when the server's own drop notice is pushed below.
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPDropCall::kTypeId).size(), 1, 20000);
    const auto drop = requestOf<conf::TLPDropCall>(arrivals(conf::TLPDropCall::kTypeId)[0]);
    QVERIFY(drop && drop->reason->asConferenceCallDropReasonFinished());
    QCOMPARE(drop->callId.value, quint64(kCallId));
    push(QSharedPointer<tl::updates::TL_transientUpdateConferenceCallDrop>::create(
        tl::core::TLint(kOrg), where, tl::core::TLlong(quint64(kCallId)),
        QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create(),
        tl::core::TLint(1700000000)));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 20000);
    // The media connection and the link to the conference must both be gone once the call is
    // INACTIVE, so that the next call starts without them.
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());
    QVERIFY(!manager()->conferenceCall());
}

// A quick call is CONNECTING with id 0 until a conference appears that the user started in the
// same chat. Until then no audio room runs, and other conferences are turned away.
void TestConferenceCalls::quickCallWaitsForOwnConference()
{
    manager()->startQuickCall(chat(), paramsOf(ConferenceCallType::Democracy));
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->testFlags(crv::QuickCall));
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());

    // The second chat has to be in the model so that a conference can be placed in it.
    QVERIFY(model()->findOrCreateChat(41));
    ConferenceCall* elsewhere =
        conferenceBy(CallParticipantId(profiletest::kSelfId), ConferenceCallType::Democracy, true,
                     500, PeerId{PeerId::Chat, 41});
    ConferenceCall* others =
        conferenceBy(CallParticipantId(kUser), ConferenceCallType::Democracy, true, 600);
    LogRecorder log;
    // Each of the two fails one condition: the first is the user's own but in chat 41, the second
    // is in the right chat but started by another user. Each refusal logs one line, hence the
    // count of 2.
    for (ConferenceCall* refused : {elsewhere, others})
        manager()->joinConferenceCall(JoinableConferenceCall{refused, {}});
    QCOMPARE(log.count("ERROR - calls::manager - joinConferenceCall() failed, the call state is "
                       "active"),
             2);
    QCOMPARE(call()->identity(), CallId(kOrg, kChat, 0));
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());

    // Right chat and right initiator: the waiting call takes over id 700, loses its quick-call
    // flag and starts the audio room.
    ConferenceCall* own = conferenceBy(CallParticipantId(profiletest::kSelfId),
                                       ConferenceCallType::Democracy, true, 700);
    manager()->joinConferenceCall(JoinableConferenceCall{own, {}});
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->identity(), CallId(kOrg, kChat, 700));
    QVERIFY(!call()->testFlags(crv::QuickCall));
    QCOMPARE(manager()->conferenceCall(), own);
    QVERIFY(manager()->proxy(crv::AudioRoom)->isStarted());
    QVERIFY(arrivals(conf::TLPCreateConferenceCall::kTypeId).isEmpty());
}

// A choice made while an invitation is pending has to survive the join. The microphone is switched
// off beforehand and must still be off in the CONNECTING call.
void TestConferenceCalls::invitationKeepsMicrophoneChoice()
{
    ConferenceCall* conference =
        conferenceBy(CallParticipantId(kUser), ConferenceCallType::Democracy);
    // The invitation fills in the call record but leaves it INACTIVE, so code that asks whether a
    // call is running must look at the state and not at the identity.
    manager()->signalingJoinableConferenceCall(conference);
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    QVERIFY(call()->testFlags(crv::InvitationPending));
    QCOMPARE(call()->identity(), CallId(kOrg, kChat, kCallId));
    QVERIFY(call()->isConference());
    QVERIFY(call()->testFlags(crv::CameraMuted));

    QSignalSpy muted(manager(), &CallsManager::audioMuteChanged);
    // Changes the flag and announces it, though no audio room exists yet; the room is started only
    // by the join.
    manager()->switchMicrophone();
    QVERIFY(call()->testFlags(crv::MicrophoneMuted));
    QCOMPARE(muted.size(), 1);
    QCOMPARE(muted[0][0].toBool(), true);
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());

    manager()->joinConferenceCall(JoinableConferenceCall{conference, {}});
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->testFlags(crv::MicrophoneMuted));
    QVERIFY(!call()->testFlags(crv::InvitationPending));
    QVERIFY(call()->isAccepted());
    QCOMPARE(call()->mediaRole(), qint32(crv::Participant));
    QVERIFY(manager()->proxy(crv::AudioRoom)->isStarted());
}

// The speaking flag is raised only in the moderated row with the right to speak. In a democracy it
// stays off although the microphone is open, so the flag alone does not tell whether someone may
// talk.
void TestConferenceCalls::joinFlags_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("defaultAllowed");
    QTest::addColumn<bool>("microphoneMuted");
    QTest::addColumn<bool>("allowedToSpeak");
    QTest::addColumn<int>("role");
    QTest::newRow("democracy") << int(ConferenceCallType::Democracy) << true << false << false
                               << int(crv::Participant);
    QTest::newRow("moderated, may not speak")
        << int(ConferenceCallType::Moderated) << false << true << false << int(crv::Participant);
    QTest::newRow("moderated, may speak")
        << int(ConferenceCallType::Moderated) << true << false << true << int(crv::Participant);
    QTest::newRow("broadcast") << int(ConferenceCallType::Broadcast) << false << true << false
                               << int(crv::Viewer);
}

// All flags and the role are settled before joinConferenceCall() returns, so they are compared
// without waiting. The mode column is an int and is cast back to the enum here.
void TestConferenceCalls::joinFlags()
{
    QFETCH(int, mode);
    QFETCH(bool, defaultAllowed);
    QFETCH(bool, microphoneMuted);
    QFETCH(bool, allowedToSpeak);
    QFETCH(int, role);
    ConferenceCall* conference =
        conferenceBy(CallParticipantId(kUser), ConferenceCallType::Type(mode), defaultAllowed);
    manager()->joinConferenceCall(JoinableConferenceCall{conference, {}});
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QCOMPARE(call()->testFlags(crv::MicrophoneMuted), microphoneMuted);
    QCOMPARE(call()->testFlags(crv::AllowedToSpeak), allowedToSpeak);
    QVERIFY(call()->testFlags(crv::DesktopMuted));
    // The camera is checked only where speaking is not allowed by default; the other rows make no
    // statement about it.
    if (!defaultAllowed)
        QVERIFY(call()->testFlags(crv::CameraMuted));
    QCOMPARE(call()->mediaRole(), role);
    const bool broadcast = mode == ConferenceCallType::Broadcast;
    QCOMPARE(call()->testFlags(crv::Incoming | crv::RemoteOffers), broadcast);
    QCOMPARE(manager()->proxy(crv::AudioRoom)->isStarted(), !broadcast);
    // A viewer joins at once, with nothing to offer.
    if (broadcast) {
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPJoinConferenceCall::kTypeId).size(), 1, 20000);
        QVERIFY(arrivals(tl::calls::TLPGetTurnConfig::kTypeId).isEmpty());
    }
}

void TestConferenceCalls::speakingRight_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("self");
    QTest::newRow("revoked") << false << true;
    QTest::newRow("granted") << true << true;
    QTest::newRow("another participant") << false << false;
}

// Starts from the opposite right, so the notice always brings a change: the row that grants it
// joins without the right and with the microphone muted, and the row that revokes it joins with
// the right and the microphone open.
void TestConferenceCalls::speakingRight()
{
    QFETCH(bool, allowed);
    QFETCH(bool, self);
    ConferenceCall* conference = joinedConference(ConferenceCallType::Moderated, !allowed);
    QCOMPARE(call()->testFlags(crv::MicrophoneMuted), allowed);
    // The camera on and the screen shared, as far as the record tells.
    call()->setFlags(crv::CameraMuted, false);
    call()->setFlags(crv::DesktopMuted, false);
    // The spies are created after the join and the flag changes, so they hold only what the notice
    // itself causes.
    QSignalSpy allowedChanges(manager(), &CallsManager::allowToSpeakChanged);
    QSignalSpy muteChanges(manager(), &CallsManager::audioMuteChanged);
    QSignalSpy videoChanges(manager(), &CallsManager::videoMuteChanged);
    // The participant's state is a set of flags; 0 means that no right to speak is held.
    const qint32 state = allowed ? crv::base::ConferenceCallParticipant::IsAllowedToSpeak : 0;
    const auto participant = QSharedPointer<crv::base::ConferenceCallParticipant>::create(
        conference, CallParticipantId(self ? profiletest::kSelfId : kUser), state);
    manager()->onParticipantAllowedToSpeakChanged(participant);
    // A notice about someone else must leave the user's own call as it is: no signals, and camera
    // and screen still on.
    if (!self) {
        QVERIFY(allowedChanges.isEmpty());
        QVERIFY(muteChanges.isEmpty());
        QVERIFY(!call()->testFlags(crv::CameraMuted));
        QVERIFY(!call()->testFlags(crv::DesktopMuted));
        return;
    }
    QCOMPARE(call()->testFlags(crv::AllowedToSpeak), allowed);
    QCOMPARE(call()->testFlags(crv::MicrophoneMuted), !allowed);
    QCOMPARE(allowedChanges.size(), 1);
    QCOMPARE(allowedChanges[0][0].toBool(), allowed);
    QCOMPARE(muteChanges.size(), 1);
    QCOMPARE(muteChanges[0][0].toBool(), !allowed);
    // A revoked right takes the camera and the shared screen too; a granted
    // one gives back only the microphone.
    QCOMPARE(call()->testFlags(crv::CameraMuted), !allowed);
    QCOMPARE(call()->testFlags(crv::DesktopMuted), !allowed);
    // Granting does not touch the camera, so the video signal may come only when the right is
    // taken away.
    QCOMPARE(videoChanges.isEmpty(), allowed);
}

void TestConferenceCalls::requestToSpeakNotice_data()
{
    QTest::addColumn<bool>("ownConference");
    QTest::addColumn<int>("notices");
    QTest::newRow("another's conference") << false << 1;
    QTest::newRow("own conference") << true << 0;
}

// The request flag is stored in both rows. Notice and display follow the right to speak, and
// whoever started the moderated conference does not have to ask for it.
void TestConferenceCalls::requestToSpeakNotice()
{
    QFETCH(bool, ownConference);
    QFETCH(int, notices);
    ConferenceCall* conference =
        conferenceBy(CallParticipantId(ownConference ? profiletest::kSelfId : kUser),
                     ConferenceCallType::Moderated, false);
    manager()->joinConferenceCall(JoinableConferenceCall{conference, {}});
    call()->setState(crv::ACTIVE);
    QSignalSpy requests(manager(), &CallsManager::requestToSpeakChanged);
    manager()->onParticipantRequestToSpeakChanged(
        QSharedPointer<crv::base::ConferenceCallParticipant>::create(
            conference, CallParticipantId(profiletest::kSelfId),
            crv::base::ConferenceCallParticipant::IsRequestedToSpeak));
    QVERIFY(call()->testFlags(crv::RequestedToSpeak));
    QCOMPARE(requests.size(), notices);
    if (notices)
        QCOMPARE(requests[0][0].toBool(), true);
    // Shown only to those who may not speak by themselves.
    QCOMPARE(call()->isRequestingToSpeak(), !ownConference);
}

// Only a DISCONNECTING call that is not a broadcast and has the same id is ended by this notice.
// Each other row changes one of these conditions and expects the state to stay. An empty log line
// means that the row does not check the log.
void TestConferenceCalls::canDrop_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("line");
    const int democracy = ConferenceCallType::Democracy;
    QTest::newRow("disconnecting")
        << democracy << int(crv::DISCONNECTING) << kCallId << int(crv::INACTIVE)
        << "INFO - calls::manager - signalingConferenceCallCanDrop() ( "
           "[callId] = 900 )";
    QTest::newRow("still active") << democracy << int(crv::ACTIVE) << kCallId << int(crv::ACTIVE)
                                  << QString();
    QTest::newRow("another call") << democracy << int(crv::DISCONNECTING) << qint64(901)
                                  << int(crv::DISCONNECTING)
                                  << "ERROR - calls::manager - signalingConferenceCallCanDrop() "
                                     "ignored ( another call; [callId] = 901 )";
    QTest::newRow("broadcast") << int(ConferenceCallType::Broadcast) << int(crv::DISCONNECTING)
                               << kCallId << int(crv::DISCONNECTING) << QString();
    QTest::newRow("rejoining") << democracy << int(crv::REJOINING) << kCallId << int(crv::REJOINING)
                               << QString();
}

void TestConferenceCalls::canDrop()
{
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(qint64, callId);
    QFETCH(int, after);
    QFETCH(QString, line);
    // The record is filled in by hand instead of joining, so neither a conference in the model nor
    // an audio room takes part. The id stays 900 while the notice carries the row's id, so 901
    // counts as another call.
    call()->setIdentity(CallId(kOrg, kChat, kCallId));
    call()->setConference(true);
    call()->setConferenceParams(paramsOf(ConferenceCallType::Type(mode)));
    call()->setState(crv::CONNECTING);
    call()->setState(state);
    LogRecorder log;
    manager()->signalingConferenceCallCanDrop(callId);
    QCOMPARE(call()->state(), after);
    if (!line.isEmpty())
        QCOMPARE(log.count(line), 1);
}

void TestConferenceCalls::ownLeaveEndsDisconnecting()
{
    // The conference was started by the other user, so leaving it neither finishes it nor changes
    // its type.
    ConferenceCall* conference = joinedConference(ConferenceCallType::Democracy, true);
    manager()->dropCall(crv::DropLeave);
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    // Another participant leaving changes nothing; the own leave ends the call.
    manager()->onParticipantDisconnected(
        QSharedPointer<crv::base::ConferenceCallParticipant>::create(conference,
                                                                     CallParticipantId(kUser), 0));
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    // The server's list of participants confirms the leave: with the user's own id the wait ends
    // and the call becomes INACTIVE.
    manager()->onParticipantDisconnected(
        QSharedPointer<crv::base::ConferenceCallParticipant>::create(
            conference, CallParticipantId(profiletest::kSelfId), 0));
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
}

void TestConferenceCalls::leaveNotYetSentReachesServer_data()
{
    QTest::addColumn<bool>("conference");
    QTest::addColumn<quint32>("method");
    QTest::newRow("conference") << true << conf::TLPDropCall::kTypeId;
    QTest::newRow("one-to-one") << false << tl::calls::TLPSendDrop::kTypeId;
}

// The drop cannot go out before the ended call is reset (a lost
// connection, here a flood pause of the session): it goes out afterwards.
void TestConferenceCalls::leaveNotYetSentReachesServer()
{
    // The session is made to pause first, then the call is ended and reset while nothing can be
    // sent. The drop must outlive the reset, because the record no longer names the call when the
    // session goes on.
    QFETCH(bool, conference);
    QFETCH(quint32, method);
    if (conference) {
        joinedConference(ConferenceCallType::Democracy, true);
    } else {
        call()->setIdentity(CallId(kOrg, kUserPeer, 77));
        call()->setCallType(crv::Audio);
        call()->setState(crv::CONNECTING);
        call()->setState(crv::ACTIVE);
    }
    crv::net::ConnectionTimings& timings = crv::net::connectionTimings();
    const qint32 floodPause = timings.floodPause;
    // The pause is a process-wide setting. The guard restores the saved value even if a check
    // returns early, so later tests do not run with 1500.
    const auto restore = qScopeGuard([&] { timings.floodPause = floodPause; });
    timings.floodPause = 1500;
    // The error is given to a single ping. Later requests are not affected by this rule, so the
    // drop can get through after the pause.
    fail(tl::TLPTestPingRequest::kTypeId, bodyOf(tl::TL_errorBadRequestFloodWait20()), 1);
    LogRecorder log;
    nettest::TestSender other;
    other.send(nettest::ping(1), {}, {});
    // Only when the log shows the pause has begun may the call be dropped; before that, the drop
    // could still leave at once.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("flood detected"), 1, 20000);

    manager()->dropCall(crv::DropLeave);
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    // What the follow-up does a second later.
    call()->setState(crv::INACTIVE);
    // The user has left at the server too.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(method).size(), 1, 20000);
}

// Removing the conference from the model ends the call as if the user had left. The manager must
// let go of its pointer at once, because the object behind it is going away, and the drop still
// has to reach the server.
void TestConferenceCalls::modelDestroyedDrops()
{
    joinedConference(ConferenceCallType::Democracy, true);
    QVERIFY(manager()->conferenceCall());
    model()->removeConferenceCall(kChat);
    QVERIFY(!manager()->conferenceCall());
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPDropCall::kTypeId).size(), 1, 20000);
    QVERIFY(!manager()->proxy(crv::VideoPublish)->isStarted());
}

// The user who started a moderated conference does not simply leave it: the conference is first
// turned into a democracy so that the others can go on, and no drop is sent at this point.
void TestConferenceCalls::leavingOwnModeratedSwitchesType()
{
    ConferenceCall* own =
        conferenceBy(CallParticipantId(profiletest::kSelfId), ConferenceCallType::Moderated, false);
    manager()->joinConferenceCall(JoinableConferenceCall{own, {}});
    call()->setState(crv::ACTIVE);
    manager()->dropCall(crv::DropLeave);
    QCOMPARE(call()->state(), qint32(crv::SWITCHING_TO_REGULAR));
    // The arrivals are read without waiting after marker() has succeeded, which also gives the
    // check for no drop its meaning.
    QVERIFY(marker());
    const QList<testserver::ClientItem> sent = arrivals(conf::TLPSetConferenceCallType::kTypeId);
    QCOMPARE(sent.size(), 1);
    const auto request = requestOf<conf::TLPSetConferenceCallType>(sent[0]);
    QVERIFY(request && request->type->asInputConferenceCallTypeDemocracy());
    QVERIFY(arrivals(conf::TLPDropCall::kTypeId).isEmpty());
}

// The chat belongs to a scheduled meeting, so ending the call for all sends the request that
// finishes the meeting in place of the conference drop.
void TestConferenceCalls::dropInMeetingChatFinishesMeeting()
{
    namespace mt = tl::calls::scheduled::meeting;
    // The meeting is tied to the call through its chat id, the same kChatId that the joined
    // conference uses.
    QVERIFY(model()->addScheduledMeeting(
        mt::TL_scheduledMeeting(
            tl::core::TLlong(quint64(66)), tl::core::TLint(profiletest::kSelfId),
            tl::core::TLstring(QStringLiteral("Weekly")),
            QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(1800000000))),
            tl::core::TLstring(QStringLiteral("tok-66")), tl::core::TLint(kChatId),
            tl::core::TLBool(false), tl::core::TLBool(false)),
        false));
    joinedConference(ConferenceCallType::Democracy, true);
    manager()->dropCall(crv::DropForAll);
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(mt::TLPFinishScheduledMeeting::kTypeId).size(), 1, 20000);
    QVERIFY(arrivals(conf::TLPDropCall::kTypeId).isEmpty());
}

void TestConferenceCalls::lateJoinedNoticeKeepsEndedCall_data()
{
    QTest::addColumn<bool>("failed");
    QTest::newRow("left by the user") << false;
    QTest::newRow("failed") << true;
}

// The join's answer arrives after the call ended: it stays ended.
void TestConferenceCalls::lateJoinedNoticeKeepsEndedCall()
{
    // Both ways of ending are tried because they lead to different states, DISCONNECTING and
    // ERROR, and the notice must not revive either.
    QFETCH(bool, failed);
    ConferenceCall* conference =
        conferenceBy(CallParticipantId(kUser), ConferenceCallType::Democracy);
    manager()->joinConferenceCall(JoinableConferenceCall{conference, {}});
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(manager()->proxy(crv::AudioRoom)->isStarted());
    if (failed)
        manager()->setErrorState();
    else
        manager()->dropCall(crv::DropLeave);
    const qint32 ended = call()->state();
    QCOMPARE(ended, qint32(failed ? crv::ERROR : crv::DISCONNECTING));
    // The conference is still attached, so the notice below is turned down because of the call's
    // state and not for want of a conference.
    QVERIFY(manager()->conferenceCall());

    LogRecorder log;
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    // Handed straight to the manager, so its effect can be checked right after the call. The id
    // matches the ended call, and still neither the answer nor a remote description may be stored.
    manager()->signalingConferenceCallJoined(
        CallId(kOrg, kChat, kCallId), QStringLiteral(R"({"isOffer":false,"sdpMessage":"v=0"})"));
    QCOMPARE(call()->state(), ended);
    QVERIFY(changes.isEmpty());
    QVERIFY(call()->answer(crv::AudioRoom).isEmpty());
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isRemoteDescriptionSet());
    QCOMPARE(log.count("ERROR - calls::manager - signalingConferenceJoined() ignored ( inactive "
                       "state; [callId] = 900<rid:40,orgid:3> )"),
             1);
}

QTEST_MAIN(TestConferenceCalls)
#include "tst_conferencecalls.moc"
