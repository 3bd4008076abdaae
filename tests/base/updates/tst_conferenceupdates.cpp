// Conference call updates through the transient stream of a real Context,
// and the conference actions of service messages through its user stream:
// the notices reach the real call manager, the participant changes the
// model's conference, or they are refused with their log line.

#include "app/core/uifacade.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/managersignalling.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/conference/zoom/zoom.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace streamrig;
using crv::CallEntity;
using crv::CallId;
using crv::base::CallParticipantId;
using crv::base::ConferenceCall;
using crv::base::ConferenceCallType;
using crv::calls::CallsManager;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;
namespace conf = tl::calls::conference;

namespace {

// Feeds conference updates and service messages to the handlers of HandlerRig and compares the
// log, the model's ConferenceCall objects, the manager's CallEntity and the invitations recorded
// by RecordingFacade. Two separate things can hold a conference: the model, filled with
// conference(), and the current call, set with setCall. Many cases turn on whether the two agree.
// When the rig runs over a wire, the tests also count the requests that reach the server. Chats,
// users and the manager are set up anew for each row, while the facade and the message counter
// live as long as the test object.
constexpr qint32 kChatId = 40;
// Has the silent ring policy, which decides in conferenceCreated whether an invitation is shown at
// all.
constexpr qint32 kSilentChatId = 41;
// Shows that the sign of a chat id survives the lookup and the log line.
constexpr qint32 kNegativeChatId = -3;
// Has no chat in the model, so an update for it fails at the peer lookup.
constexpr qint32 kUnknownChatId = 77;
// Does not fit into 32 bits: 5 * 4294967296 + 7 gives the 21474836487 seen in the expected lines.
// Cut to 32 bits it would be 7.
constexpr qint64 kAnonymousId = 0x500000007;
constexpr qint64 kCallId = 900;
// Participant ids inside the anonymous chat. They are a different kind from user ids, and
// CallParticipantId carries that kind next to the number.
constexpr qint64 kSelfAnonymous = 9;
constexpr qint64 kOtherAnonymous = 12;
const PeerId kChat{PeerId::Chat, kChatId};
const PeerId kSilentChat{PeerId::Chat, kSilentChatId};
const PeerId kAnonymous{PeerId::AnonymousChat, kAnonymousId};
const QString kInfo = QStringLiteral("INFO - updates::t - <7> ");
const QString kError = QStringLiteral("ERROR - updates::t - <7> ");
// Service messages come through the user stream, which logs under its own category.
const QString kUserInfo = QStringLiteral("INFO - updates::user - <7> ");
const QString kUserError = QStringLiteral("ERROR - updates::user - <7> ");

// init calls this once before the rig listens, so that whatever is logged when the manager is made
// stays out of the tests' recorders.
CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

// Records the conference invitations asked of the interface.
class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showConferenceCallInvitation(ConferenceCall* conference, bool ring) override
    {
        // Stores the bare pointer without owning it. The tests compare it with the model's
        // conference and do not follow it later.
        invitations.append({conference, ring});
    }
    // Counted and not just noted, so a second hide in the same row would show.
    void hideConferenceCallInvitation() override { ++hides; }

    QList<QPair<ConferenceCall*, bool>> invitations;
    int hides = 0;
};

// Every type other than AnonymousChat becomes a chat peer with the id narrowed to 32 bits. Only
// chat and anonymous chat ids may be passed.
QSharedPointer<conf::TLConferencePeer> conferencePeer(const PeerId& peer)
{
    if (peer.type == PeerId::AnonymousChat)
        return QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
            TLlong(quint64(peer.id)));
    return QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(qint32(peer.id)));
}

// The conversation of a service message; an anonymous chat keeps its 64-bit id.
QSharedPointer<tl::TLPeer> messagePeer(const PeerId& peer)
{
    if (peer.type == PeerId::AnonymousChat)
        return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(peer.id)));
    return handlerrig::peerOf(peer.type, qint32(peer.id));
}

// Only the id and the ring policy vary; they are what the tests depend on.
QSharedPointer<tl::TL_chatPrivate> chatRecord(qint32 id, bool silent)
{
    QSharedPointer<tl::calls::TLCallRingPolicy> ring;
    if (silent)
        ring = QSharedPointer<tl::calls::TL_callRingPolicySilent>::create();
    else
        ring = QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create();
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(id), TLstring(QStringLiteral("Chat")), TLstring(QStringLiteral("hash")),
        TLBool(false), QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(3), TLint(1), TLint(1600000000), ring,
        TLstring(QString()), QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLBool(true));
}

// Ten flags read by position. The fixed ones alternate between true and false, so neighbours
// differ and the row "state, every flag" can notice a mix-up between them.
QSharedPointer<conf::TL_callParticipantState> stateOf(bool connected, bool audioMuted = false)
{
    return QSharedPointer<conf::TL_callParticipantState>::create(
        TLBool(connected), TLBool(audioMuted), TLBool(true), TLBool(false), TLBool(true),
        TLBool(false), TLBool(true), TLBool(false), TLBool(true), TLBool(false));
}

QSharedPointer<conf::TL_conferenceCallParticipant> userParticipant(qint32 userId,
                                                                   bool connected = true,
                                                                   bool audioMuted = false)
{
    return QSharedPointer<conf::TL_conferenceCallParticipant>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(TLint(userId)),
        stateOf(connected, audioMuted));
}

// A type other than Democracy and Moderated gives Broadcast, which has no options to set.
QSharedPointer<conf::TLConferenceCallType> typeOf(ConferenceCallType::Type type)
{
    if (type == ConferenceCallType::Democracy)
        return QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true));
    if (type == ConferenceCallType::Moderated)
        return QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(TLBool(true),
                                                                            TLBool(true));
    return QSharedPointer<conf::TL_conferenceCallTypeBroadcast>::create();
}

// A participant of the conference of the given id, connected.
QSharedPointer<conf::TLConferenceCallParticipant> participantOf(const CallParticipantId& id)
{
    // A user is named by a 32-bit id. The two anonymous kinds keep 64 bits and differ by their TL
    // type, which is how the model can tell the own participant from the others.
    if (id.type() == CallParticipantId::User)
        return userParticipant(qint32(id.id()));
    QSharedPointer<tl::TLAnonymousParticipantId> anonymousId;
    if (id.type() == CallParticipantId::AnonymousSelf)
        anonymousId = QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(id.id()));
    else
        anonymousId = QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(id.id()));
    return QSharedPointer<conf::TL_conferenceCallParticipantAnonymous>::create(anonymousId,
                                                                               stateOf(true));
}

QSharedPointer<tl::TL_chatParticipant> chatParticipant(qint32 userId)
{
    return QSharedPointer<tl::TL_chatParticipant>::create(TLint(userId), TLint(kFriend),
                                                          TLint(1700000000));
}

// self picks the TL type and leaves the number as it is, so the caller has to pass the matching
// id: kSelfAnonymous with true, kOtherAnonymous with false.
QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant> anonymousParticipant(qint64 id,
                                                                                        bool self)
{
    QSharedPointer<tl::TLAnonymousParticipantId> participantId;
    if (self)
        participantId = QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(id));
    else
        participantId = QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(id));
    return QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
        participantId, QSharedPointer<tl::TL_roleRegular>::create());
}

}  // namespace

// Conferences are created by the tests themselves after init, so a row decides on its own which
// chats have one. Pointers returned by conference() belong to the model and are to be looked up
// again after an update that may remove the conference.
class TestConferenceUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void notices_data();
    void notices();
    void changedWhileLeaving_data();
    void changedWhileLeaving();
    void kicked_data();
    void kicked();
    void dropOfAnotherConversation_data();
    void dropOfAnotherConversation();
    void participantVersions_data();
    void participantVersions();
    void participantEdges_data();
    void participantEdges();
    void membershipActions_data();
    void membershipActions();
    void conferenceEnded_data();
    void conferenceEnded();
    void conferenceCreated_data();
    void conferenceCreated();

private:
    QSharedPointer<up::TLTransientUpdate> noticeOf(const QString& kind, const PeerId& peer,
                                                   qint64 callId) const;
    ConferenceCall* conference(const PeerId& peer, qint64 callId,
                               ConferenceCallType::Type type = ConferenceCallType::Democracy,
                               qint64 creator = kFriend);
    void setCall(const PeerId& peer, qint64 callId, qint32 state, qint32 flags = 0);
    void applyAction(const PeerId& peer, const QSharedPointer<tl::TLMessageAction>& action);
    int requests(quint32 method);
    // Over the wire: a request sent after the ones under test has arrived.
    void awaitMarker(ConferenceCall* marked);

    handlerrig::HandlerRig rig_;
    RecordingFacade facade_;
    // Not reset between rows; applyAction raises it before use, so the service messages of a run
    // have different ids.
    qint32 messageId_ = 100;
};

void TestConferenceUpdates::initTestCase()
{
    // No sound server: the audio tracks run on OpenAL Soft's null output.
    qputenv("ALSOFT_DRIVERS", "null");
    // The variable above is set before the call library starts, because OpenAL Soft chooses its
    // driver when it is initialised.
    QVERIFY(rig_.prepareStorage());
    QVERIFY(crv::calls::initializeCallLibrary());
    crv::calls::registerCallSignalling();
    // Done once, before the first init starts a rig and with it a context.
    crv::calls::registerContextMembers();
    // Registers the address of a member of this test object. cleanupTestCase has to take it back
    // before the object goes.
    crv::UiFacade::registerImplementation(&facade_);
}

void TestConferenceUpdates::cleanupTestCase()
{
    // Done first, so nothing torn down below can still reach facade_.
    crv::UiFacade::registerImplementation(nullptr);
    crv::calls::unregisterContextMembers();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    crv::calls::unregisterCallSignalling();
    crv::calls::cleanupCallLibrary();
}

void TestConferenceUpdates::init()
{
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    // Keeps an ended call in DISCONNECTING long enough for dropOfAnotherConversation to compare
    // its state.
    crv::calls::callsTimings().endFollowUp = 600000;
    rig_.start();
    // The two queries get no reply when the rig has a server. An answer could replace the
    // conferences the tests built by hand, while the requests still arrive and can be counted.
    if (handlerrig::kOverWire) {
        // The conferences of the tests stay as they are built.
        for (quint32 method :
             {conf::TLPGetConferenceCalls::kTypeId, conf::TLPGetConferenceCallFullInfo::kTypeId})
            rig_.server().setRule(method, testserver::RequestRule(testserver::Reply::Silence));
    }
    rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("F")), true);
    // Both get the regular ring policy, unlike the chat added next.
    for (qint32 id : {kChatId, kNegativeChatId})
        QVERIFY(rig_.model->addChat(chatRecord(id, false)));
    QVERIFY(rig_.model->addChat(chatRecord(kSilentChatId, true)));
    QVERIFY(rig_.model->chat(kSilentChatId)->isCallRingSilent());
    QVERIFY(rig_.model->addAnonymousChat(
        QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create(
            TLlong(quint64(kAnonymousId)), TLstring(QStringLiteral("Guests")),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_roleRegular>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(1),
            TLint(1))));
    // The facade outlives the row, so what the last row recorded has to be cleared by hand.
    facade_.invitations.clear();
    facade_.hides = 0;
    // Made before any test listens to the log.
    QVERIFY(call());
    rig_.listen();
}

void TestConferenceUpdates::cleanup()
{
    // The same order as at the end of the run: the sender goes before the manager, and both before
    // the rig stops.
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    rig_.stop();
}

// Adds a conference to the model and returns the model's own object. The default creator is
// kFriend, that is someone other than the own user, whose id is 1 in these tests.
ConferenceCall* TestConferenceUpdates::conference(const PeerId& peer, qint64 callId,
                                                  ConferenceCallType::Type type, qint64 creator)
{
    return rig_.model->addConferenceCall(peer, callId, CallParticipantId(creator),
                                         ConferenceCallType(type, true, true));
}

// Sets the state directly, without passing through CONNECTING or setting the Accepted flag; a test
// that needs the flag passes it in flags. The call is marked as a conference even for a user peer,
// which dropOfAnotherConversation corrects afterwards.
void TestConferenceUpdates::setCall(const PeerId& peer, qint64 callId, qint32 state, qint32 flags)
{
    call()->setIdentity(CallId(kOrganization, peer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setConference(true);
    if (flags)
        call()->setFlags(flags, true);
    call()->setState(state);
}

// Wraps the action in a service message from kFriend and sends it through the user stream. A
// failed check in here marks the test as failed but returns only from this helper, so the caller
// goes on.
void TestConferenceUpdates::applyAction(const PeerId& peer,
                                        const QSharedPointer<tl::TLMessageAction>& action)
{
    // The id also sets the date: the first message of a run has id 101 and time 1700000101, and
    // later messages are younger.
    const qint32 id = ++messageId_;
    auto message = QSharedPointer<tl::TL_messageService>::create(
        TLBool(false), TLBool(false), TLint(id), msgrig::senderOf(kFriend), messagePeer(peer),
        TLint(1700000000 + id), action);
    rig_.applyUser(QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message, TLlong(0), TLint(0)));
    // The service message is still filed.
    QVERIFY(rig_.model->message(crv::base::MessageKey{rig_.model->messagePeerId(*message), id}));
}

// Counts the requests of one kind that the server has seen. Without a wire the answer is 0, so a
// comparison means something only under kOverWire.
int TestConferenceUpdates::requests(quint32 method)
{
    return handlerrig::kOverWire ? int(rig_.server().arrivals(method).size()) : 0;
}

// Makes "no request was sent" testable. The extra request is sent last; once it has arrived, an
// earlier one would have arrived as well and can be counted without waiting for a fixed time.
void TestConferenceUpdates::awaitMarker(ConferenceCall* marked)
{
    if (!handlerrig::kOverWire)
        return;
    const quint32 method = conf::TLPGetConferenceCallFullInfo::kTypeId;
    const int before = requests(method);
    // Adds one to the count of TLPGetConferenceCallFullInfo, which callers that count this same
    // method must allow for.
    marked->requestFullInfo();
    QTRY_VERIFY_WITH_TIMEOUT(requests(method) > before, handlerrig::kWireWait);
}

// Builds the update for a kind named in a row. Names not handled below end in
// ConferenceCallChanged, so a misspelt kind would test that one.
QSharedPointer<up::TLTransientUpdate> TestConferenceUpdates::noticeOf(const QString& kind,
                                                                      const PeerId& peer,
                                                                      qint64 callId) const
{
    const TLint org{kOrganization};
    const TLlong id{quint64(callId)};
    const auto where = conferencePeer(peer);
    if (kind == QLatin1String("JoinedJanus"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallJoined>::create(
            org, where, id,
            QSharedPointer<conf::TL_conferenceCallJoinDataJanus>::create(
                TLstring(QStringLiteral("{\"janus\":1}"))));
    // Join data of another service than Janus; the handler accepts the notice but not its data.
    if (kind == QLatin1String("JoinedZoom"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallJoined>::create(
            org, where, id,
            QSharedPointer<conf::TL_conferenceCallJoinDataZoom>::create(
                QSharedPointer<conf::zoom::TL_sessionContext>::create(
                    TLstring(QStringLiteral("s")), TLstring(QStringLiteral("p")),
                    TLstring(QStringLiteral("u")), TLstring(QStringLiteral("t")))));
    if (kind == QLatin1String("AnswerAudio"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallAnswerAudio>::create(
            org, where, id, TLstring(QStringLiteral("{\"audio\":1}")));
    if (kind == QLatin1String("AnswerVideo"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallAnswerVideo>::create(
            org, where, id, TLstring(QStringLiteral("{\"video\":1}")));
    // The last character of the kind chooses the subscription id: "VideoSubscribed0" sends 0,
    // plain "VideoSubscribed" sends 4.
    if (kind.startsWith(QLatin1String("VideoSubscribed")))
        return QSharedPointer<up::TL_transientUpdateConferenceCallVideoSubscribed>::create(
            org, where, id,
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(kFriend)),
            TLint(kind.endsWith(QLatin1Char('0')) ? 0 : 4), TLstring(QStringLiteral("{}")));
    if (kind == QLatin1String("CandidateAudio"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallCandidate>::create(
            org, where, id, QSharedPointer<conf::TL_conferenceCallCandidateTypeAudio>::create(),
            TLstring(QStringLiteral("candidate:a")));
    if (kind == QLatin1String("CandidateVideoPub"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallCandidate>::create(
            org, where, id, QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoPub>::create(),
            TLstring(QStringLiteral("candidate:p")));
    if (kind == QLatin1String("CandidateVideoSub"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallCandidate>::create(
            org, where, id,
            QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoSub>::create(TLint(6)),
            TLstring(QStringLiteral("candidate:v")));
    // The reason is Finished, which leaves the conference in the model; kicked() covers the reason
    // that removes it.
    if (kind == QLatin1String("Drop"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallDrop>::create(
            org, where, id, QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create(),
            TLint(1700000000));
    if (kind == QLatin1String("Created"))
        return QSharedPointer<up::TL_transientUpdateConferenceCallCreated>::create(
            org, where, id,
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(kFriend)),
            typeOf(ConferenceCallType::Democracy), TLint(1700000000),
            QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    // The one notice without a conversation: it carries a participant and a call id, and the peer
    // argument is not used.
    if (kind == QLatin1String("SlowLink"))
        return QSharedPointer<up::TL_transientUpdateSlowLink>::create(
            org, QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(kFriend)), id,
            TLint(300), QSharedPointer<tl::calls::TL_linkTypeVideo>::create());
    // Announces Broadcast, a type that none of the conferences built by the tests has. A change
    // taken over into the model would therefore be visible.
    return QSharedPointer<up::TL_transientUpdateConferenceCallChanged>::create(
        org, where, id, typeOf(ConferenceCallType::Broadcast));
}

void TestConferenceUpdates::notices_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<int>("callState");
    // Every line of the stream's and the manager's categories, in order.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("hides");

    const PeerId unknown{PeerId::Chat, kUnknownChatId};
    const PeerId negative{PeerId::Chat, kNegativeChatId};
    const int idle = crv::INACTIVE;
    // Builds the line with which the manager turns down a notice for a call it does not have. Most
    // rows use it as proof of delivery: with the entity idle, the refusal shows which manager
    // method the handler called and with what identity.
    const auto other = [](const char* method, const PeerId& peer) {
        return QStringLiteral(
                   "ERROR - calls::manager - %1() ignored ( another call; [callId] = %2 )")
            .arg(QLatin1String(method), CallId(kOrganization, peer, kCallId).toString());
    };
    // hides is 1 although the manager refuses the notice: having joined takes the invitation away
    // regardless of the current call.
    QTest::newRow("joined, chat")
        << "JoinedJanus" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallJoined ([rid] = 40, [callId = 900])",
                       other("signalingConferenceJoined", kChat)}
        << 1;
    QTest::newRow("joined, anonymous chat")
        << "JoinedJanus" << kAnonymous << kCallId << idle
        << QStringList{kInfo + "ConferenceCallJoined ([rid] = 21474836487, [callId = 900])",
                       other("signalingConferenceJoined", kAnonymous)}
        << 1;
    // The id must appear as -3 in the handler's line and in the manager's identity, not as a large
    // unsigned number.
    QTest::newRow("joined, negative chat id")
        << "JoinedJanus" << negative << kCallId << idle
        << QStringList{kInfo + "ConferenceCallJoined ([rid] = -3, [callId = 900])",
                       other("signalingConferenceJoined", negative)}
        << 1;
    // The invitation is hidden here too, but the manager is not called: the handler gives up at
    // the data.
    QTest::newRow("joined, other data")
        << "JoinedZoom" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallJoined ([rid] = 40, [callId = 900])",
                       kError + "ConferenceCallJoined unsupported data"}
        << 1;
    // The lookup comes first, so an unknown chat leaves the invitation alone.
    QTest::newRow("joined, unknown chat")
        << "JoinedJanus" << unknown << kCallId << idle
        << QStringList{kError + "ConferenceCallJoined ([callId = 900]) -> peer not found"} << 0;
    QTest::newRow("answer audio")
        << "AnswerAudio" << kAnonymous << kCallId << idle
        << QStringList{kInfo + "ConferenceCallAnswerAudio ([rid] = 21474836487, [callId = 900])",
                       other("signalingConferenceCallAnswerAudio", kAnonymous)}
        << 0;
    // No line at all is expected. An audio answer for an unknown chat is passed over in silence,
    // while the video answer in the next row reports the missing peer.
    QTest::newRow("answer audio, unknown chat")
        << "AnswerAudio" << unknown << kCallId << idle << QStringList{} << 0;
    QTest::newRow("answer video, unknown chat")
        << "AnswerVideo" << unknown << kCallId << idle
        << QStringList{kError + "ConferenceCallAnswerVideo ([callId = 900]) -> peer not found"}
        << 0;
    QTest::newRow("answer video")
        << "AnswerVideo" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallAnswerVideo ([rid] = 40, [callId = 900])",
                       other("signalingConferenceCallAnswerVideo", kChat)}
        << 0;
    // Chat 40 has conference 900 in the model, so the peer is found and the id 901 is what fails.
    QTest::newRow("video subscribed, other conference")
        << "VideoSubscribed" << kChat << qint64(901) << idle
        << QStringList{kError + "ConferenceCallVideoSubscribed ([callId = 901]) -> call not found"}
        << 0;
    // An id of 0 means no subscription and is refused before the manager is called.
    QTest::newRow("video subscribed, no subscription")
        << "VideoSubscribed0" << kChat << kCallId << idle
        << QStringList{kError + "ConferenceCallVideoSubscribed: subscriptionId is null"} << 0;
    // The handler passes the subscription on as an offer, which is why the manager's line names
    // signalingConferenceCallOffer.
    QTest::newRow("video subscribed")
        << "VideoSubscribed" << kChat << kCallId << idle
        << QStringList{kInfo +
                           "ConferenceCallVideoSubscribed ([rid] = 40, [callId = 900], "
                           "[subscriptionId = 4])",
                       other("signalingConferenceCallOffer", kChat)}
        << 0;
    // The three candidate kinds share the handler's line. Only the manager method behind it shows
    // that the audio, publisher and subscriber candidates went separate ways.
    QTest::newRow("audio candidate")
        << "CandidateAudio" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallCandidate ([rid] = 40, [callId = 900])",
                       other("signalingAudioConferenceCallCandidate", kChat)}
        << 0;
    QTest::newRow("publisher candidate")
        << "CandidateVideoPub" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallCandidate ([rid] = 40, [callId = 900])",
                       other("signalingConferenceCallPublisherCandidate", kChat)}
        << 0;
    QTest::newRow("subscriber candidate")
        << "CandidateVideoSub" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallCandidate ([rid] = 40, [callId = 900])",
                       other("signalingConferenceCallSubscriberCandidate", kChat)}
        << 0;
    // With an idle entity the manager logs the drop and then ignores it, so three lines are
    // expected and no error.
    QTest::newRow("drop")
        << "Drop" << kChat << kCallId << idle
        << QStringList{kInfo + "ConferenceCallDrop ([rid] = 40, [callId = 900])",
                       "INFO - calls::manager - sig => drop received ( [callid] = 900 )",
                       "INFO - calls::manager - sig => drop ignored ( another call callid] = 900 )"}
        << 0;
    // The current call is 900 and already disconnecting, the drop names 901. The manager's check
    // of whether the drop may be carried out refuses it, and no "drop received" line follows.
    QTest::newRow("drop while disconnecting")
        << "Drop" << kChat << qint64(901) << int(crv::DISCONNECTING)
        << QStringList{kInfo + "ConferenceCallDrop ([rid] = 40, [callId = 901])",
                       "ERROR - calls::manager - signalingConferenceCallCanDrop() ignored ( "
                       "another call; [callId] = 901 )"}
        << 0;
    QTest::newRow("drop, unknown chat")
        << "Drop" << unknown << kCallId << idle
        << QStringList{kError + "ConferenceCallDrop ([rid] = 77, [callId = 900]) -> call not found"}
        << 0;
    // The manager is called before the handler writes its own line, so the order is the reverse of
    // the other rows. The type in the line is that of the stored conference, Democracy, and not
    // the Broadcast of the update.
    QTest::newRow("changed")
        << "Changed" << kChat << kCallId << idle
        << QStringList{other("signalingConferenceCallChanged", kChat),
                       kInfo + "ConferenceCallChanged ([chatId] = 40, [callId = 900], [type = 0])"}
        << 0;
    QTest::newRow("changed, other conference")
        << "Changed" << kChat << qint64(901) << idle
        << QStringList{kError +
                       "ConferenceCallChanged ([rid] = 40, [callId = 901]) -> call not "
                       "found"}
        << 0;
    QTest::newRow("changed, unknown chat")
        << "Changed" << unknown << kCallId << idle
        << QStringList{kError + "ConferenceCallChanged ( [callId = 900]) -> peer not found"} << 0;
    // The notice is only logged; creating the conference is left to the service message that
    // conferenceCreated sends.
    QTest::newRow("created") << "Created" << kChat << kCallId << idle
                             << QStringList{kInfo +
                                            "ConferenceCallCreated: [rid] = 40, [callId = 900])"}
                             << 0;
    // The values come from noticeOf: 5 is the participant kFriend and 300 the bitrate.
    QTest::newRow("slow link") << "SlowLink" << kChat << kCallId << idle
                               << QStringList{kInfo +
                                              "SlowLink ([callId] = 900, [linkType = "
                                              "video], [uid = 5], [bitrate = 300])"}
                               << 0;
}

void TestConferenceUpdates::notices()
{
    QFETCH(QString, kind);
    QFETCH(PeerId, peer);
    QFETCH(qint64, callId);
    QFETCH(int, callState);
    QFETCH(QStringList, lines);
    QFETCH(int, hides);

    // The three conversations hold a conference with the same id 900, so a handler that looked at
    // the call id alone would not pick the right one.
    for (const PeerId& where : {kChat, kAnonymous, PeerId{PeerId::Chat, kNegativeChatId}})
        QVERIFY(conference(where, kCallId));
    if (callState != crv::INACTIVE)
        setCall(kChat, kCallId, callState);
    LogRecorder log;
    rig_.applyTransientAsIs(noticeOf(kind, peer, callId));

    // Merges both categories into one list, which keeps their order relative to each other. Lines
    // of other categories may come in between.
    QStringList heard;
    for (const QString& line : log.lines()) {
        if (line.contains(QLatin1String(" - updates::t - ")) ||
            line.contains(QLatin1String(" - calls::manager - ")))
            heard.append(line);
    }
    // Equal sizes keep at(i) in range below and also rule out extra lines. For an empty
    // expectation this is the whole check.
    QCOMPARE(heard.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(heard.at(i).contains(lines.at(i)), qPrintable(heard.join(QLatin1Char('\n'))));
    QCOMPARE(facade_.hides, hides);
    // Nothing of the model's conferences changes.
    QCOMPARE(rig_.model->conferenceCall(kChat)->callType().type(), ConferenceCallType::Democracy);
}

void TestConferenceUpdates::changedWhileLeaving_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("callState");
    QTest::addColumn<bool>("dropped");

    // The call is dropped only if both conditions hold, a moderated conference and a call in
    // SWITCHING_TO_REGULAR. The other two rows each take one of them away.
    QTest::newRow("moderated, leaving")
        << int(ConferenceCallType::Moderated) << int(crv::SWITCHING_TO_REGULAR) << true;
    QTest::newRow("moderated, talking")
        << int(ConferenceCallType::Moderated) << int(crv::ACTIVE) << false;
    QTest::newRow("democracy, leaving")
        << int(ConferenceCallType::Democracy) << int(crv::SWITCHING_TO_REGULAR) << false;
}

void TestConferenceUpdates::changedWhileLeaving()
{
    QFETCH(int, mode);
    QFETCH(int, callState);
    QFETCH(bool, dropped);

    // The creator is 1, the own user, where the other tests mostly take kFriend.
    QVERIFY(conference(kChat, kCallId, ConferenceCallType::Type(mode), 1));
    setCall(kChat, kCallId, callState);
    LogRecorder log;
    rig_.applyTransientAsIs(noticeOf(QStringLiteral("Changed"), kChat, kCallId));

    const QStringList lines = log.lines();
    // Index of the first line that contains the text, or -1. The test compares these positions to
    // check the order of events.
    const auto at = [&lines](const QString& text) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text))
                return int(i);
        }
        return -1;
    };
    const int drop = at(QStringLiteral("call was dropped ( [callId] = ") +
                        CallId(kOrganization, kChat, kCallId).toString());
    const int change = at(QStringLiteral("signalingConferenceCallChanged()"));
    QVERIFY(change >= 0);
    QCOMPARE(drop >= 0, dropped);
    // The old call has to be dropped before the manager hears of the change.
    if (dropped)
        QVERIFY(drop < change);
    // Being greater than change also rules out -1, since change was found to be at least 0. The
    // logged type is the row's mode, again the stored one and not that of the update.
    QVERIFY(at(kInfo + QStringLiteral("ConferenceCallChanged ([chatId] = 40, [callId = 900], "
                                      "[type = %1])")
                           .arg(mode)) > change);
}

void TestConferenceUpdates::kicked_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("kicked");
    QTest::addColumn<bool>("removed");

    QTest::newRow("kicked") << kCallId << true << true;
    // The chat has moved on to conference 950 while the drop still names 900. A late kick must not
    // remove the newer one.
    QTest::newRow("kicked, newer conference") << qint64(950) << true << false;
    QTest::newRow("finished") << kCallId << false << false;
}

void TestConferenceUpdates::kicked()
{
    QFETCH(qint64, stored);
    QFETCH(bool, kicked);
    QFETCH(bool, removed);

    QVERIFY(conference(kChat, stored));
    QSharedPointer<conf::TLConferenceCallDropReason> reason;
    if (kicked)
        reason = QSharedPointer<conf::TL_conferenceCallDropReasonKicked>::create();
    else
        reason = QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create();
    LogRecorder log;
    rig_.applyTransient(QSharedPointer<up::TL_transientUpdateConferenceCallDrop>::create(
        TLint(kOrganization), conferencePeer(kChat), TLlong(quint64(kCallId)), reason,
        TLint(1700000000)));

    // The manager is told in every case.
    QCOMPARE(log.count(QStringLiteral("sig => drop received ( [callid] = 900 )")), 1);
    // Looked up again after the update, because the conference added above may have been removed
    // and its pointer would then be invalid.
    ConferenceCall* left = rig_.model->conferenceCall(kChat);
    QCOMPARE(left == nullptr, removed);
    if (left)
        QCOMPARE(left->id(), stored);
}

void TestConferenceUpdates::participantVersions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<qint32>>("versions");
    QTest::addColumn<bool>("applied");  // the last one
    QTest::addColumn<qint32>("version");

    for (const char* kind : {"CallParticipantConnected", "CallParticipantDisconnected",
                             "CallParticipantStateChanged"}) {
        // The local version is 10 at the start. 11 is taken, 11 again is taken without moving the
        // version, and 13 and 9 are refused with a request for the full state. Even an older
        // number counts as a mismatch and not as a repeat.
        QTest::addRow("%s, next", kind) << kind << QList<qint32>{11} << true << 11;
        QTest::addRow("%s, next twice", kind) << kind << QList<qint32>{11, 11} << true << 11;
        QTest::addRow("%s, two ahead", kind) << kind << QList<qint32>{13} << false << 10;
        QTest::addRow("%s, older", kind) << kind << QList<qint32>{9} << false << 10;
    }
}

void TestConferenceUpdates::participantVersions()
{
    QFETCH(QString, kind);
    QFETCH(QList<qint32>, versions);
    QFETCH(bool, applied);
    QFETCH(qint32, version);

    // The local name hides the function call(): in this test call is the model's conference and
    // not the manager's entity.
    ConferenceCall* call = conference(kAnonymous, kCallId);
    // Brings the version up to 10 in single steps, since a jump is exactly what counts as a
    // mismatch.
    for (qint32 v = 1; v <= 10; ++v)
        QVERIFY(call->acceptVersion(v));
    // The friend takes part; user 6 joins.
    QVERIFY(call->addParticipant(userParticipant(kFriend)));
    // Taken before the updates, so that the wait at the end sees only requests caused by them.
    const int fullInfo = requests(conf::TLPGetConferenceCallFullInfo::kTypeId);
    LogRecorder log;
    for (qint32 v : versions) {
        const TLint org{kOrganization};
        const TLlong id{quint64(kCallId)};
        const auto where = conferencePeer(kAnonymous);
        if (kind == QLatin1String("CallParticipantConnected"))
            rig_.applyTransient(
                QSharedPointer<up::TL_transientUpdateCallParticipantConnected>::create(
                    org, where, id, userParticipant(6), TLint(v)));
        else if (kind == QLatin1String("CallParticipantDisconnected"))
            rig_.applyTransient(
                QSharedPointer<up::TL_transientUpdateCallParticipantDisconnected>::create(
                    org, where, id,
                    QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(kFriend)),
                    TLint(v)));
        else
            rig_.applyTransient(
                QSharedPointer<up::TL_transientUpdateCallParticipantStateChanged>::create(
                    org, where, id, userParticipant(kFriend, true, true), TLint(v)));
    }

    QCOMPARE(call->version(), version);
    // The same text for the three kinds after the name; it is searched for in full, so an info
    // line about an applied update does not count.
    const QString mismatch =
        kInfo + kind + QStringLiteral(": version mismatch full call sync needed");
    QCOMPARE(log.count(mismatch), applied ? 0 : 1);
    // Looks for the real effect of each kind and not just for the version: user 6 present and
    // connected, the friend gone, or the friend muted.
    bool changed = false;
    if (kind == QLatin1String("CallParticipantConnected")) {
        const auto joined = call->participant(CallParticipantId(6));
        changed = joined && joined->isConnected();
    } else if (kind == QLatin1String("CallParticipantDisconnected")) {
        changed = !call->participant(CallParticipantId(kFriend));
    } else {
        // The friend is used without a null check. That holds because this kind does not remove
        // anyone.
        changed = call->participant(CallParticipantId(kFriend))->isAudioMuted();
    }
    QCOMPARE(changed, applied);
    // A refused version must make the client ask for the full state. The request travels on its
    // own, so the test waits for it.
    if (handlerrig::kOverWire && !applied)
        QTRY_VERIFY_WITH_TIMEOUT(requests(conf::TLPGetConferenceCallFullInfo::kTypeId) > fullInfo,
                                 handlerrig::kWireWait);
}

void TestConferenceUpdates::participantEdges_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("fullInfo");

    // An anonymous chat that init does not add; like kAnonymousId, its id needs more than 32 bits.
    const PeerId unknown{PeerId::AnonymousChat, 0x600000001};
    // The version moves on to 11, but user 6 is not added because the state says not connected.
    // The logged local version is still 10, as the line shows the number before the step.
    QTest::newRow("connected, not connected")
        << "connectedOff" << kAnonymous << kCallId
        << kInfo +
               "CallParticipantConnected ([rid] = 21474836487, [callId = 900], [uid = "
               "6],[version_remote = 11], [version_local = 10])"
        << false;
    // The version matches, yet the participant is missing from the list, which shows that the
    // local copy is incomplete and has to be fetched again.
    QTest::newRow("state of an unlisted participant")
        << "stateUnlisted" << kAnonymous << kCallId
        << kInfo + "CallParticipantStateChanged: participant not found full call sync needed"
        << true;
    // Compares the values from stateOf with the logged names; connected and audioMuted are both
    // passed as true.
    QTest::newRow("state, every flag")
        << "state" << kAnonymous << kCallId
        << kInfo +
               "CallParticipantStateChanged ([rid] = 21474836487, [callId = 900], [rid_user "
               "= 5], [isConnected = 1], [videoPublished = 1], [videoMuted = 0], "
               "[svcEnabled = 1], [audioMuted = 1], [isRequestedToSpeak = 0], "
               "[isAllowedToSpeak = 1], [isSpeaking = 0], [isLeaving = 0], [version_remote "
               "= 11], [version_local = 10])"
        << false;
    // The wording for a missing conversation differs between the kinds, peer in this line and chat
    // in the two after it.
    QTest::newRow("connected, unknown chat")
        << "connected" << unknown << kCallId
        << kError + "CallParticipantConnected ( [callId = 900]) -> peer not found" << false;
    QTest::newRow("disconnected, unknown chat")
        << "disconnected" << unknown << kCallId
        << kError + "CallParticipantDisconnected ([callId = 900]) -> chat not found" << false;
    QTest::newRow("state, unknown chat")
        << "state" << unknown << kCallId
        << kError + "CallParticipantStateChanged ([callId = 900]) -> chat not found" << false;
    QTest::newRow("disconnected, other conference")
        << "disconnected" << kAnonymous << qint64(901)
        << kError +
               "CallParticipantDisconnected ([rid] = 21474836487, [callId = 901]) -> call "
               "not found"
        << false;
}

void TestConferenceUpdates::participantEdges()
{
    QFETCH(QString, kind);
    QFETCH(PeerId, peer);
    QFETCH(qint64, callId);
    QFETCH(QString, line);
    QFETCH(bool, fullInfo);

    ConferenceCall* call = conference(kAnonymous, kCallId);
    for (qint32 v = 1; v <= 10; ++v)
        QVERIFY(call->acceptVersion(v));
    // Left out for "stateUnlisted", so that the friend named by the update is unknown to the
    // conference.
    if (kind != QLatin1String("stateUnlisted"))
        QVERIFY(call->addParticipant(userParticipant(kFriend)));
    // Counted after the setup; the checks at the end look at the difference.
    const int before = requests(conf::TLPGetConferenceCallFullInfo::kTypeId);
    const TLint org{kOrganization};
    const TLlong id{quint64(callId)};
    const auto where = conferencePeer(peer);
    LogRecorder log;
    // Covers "connected" and "connectedOff"; only the exact name sends a participant who is
    // connected.
    if (kind.startsWith(QLatin1String("connected")))
        rig_.applyTransient(QSharedPointer<up::TL_transientUpdateCallParticipantConnected>::create(
            org, where, id, userParticipant(6, kind == QLatin1String("connected")), TLint(11)));
    else if (kind == QLatin1String("disconnected"))
        rig_.applyTransient(
            QSharedPointer<up::TL_transientUpdateCallParticipantDisconnected>::create(
                org, where, id,
                QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(kFriend)),
                TLint(11)));
    else
        rig_.applyTransient(
            QSharedPointer<up::TL_transientUpdateCallParticipantStateChanged>::create(
                org, where, id, userParticipant(kFriend, true, true), TLint(11)));

    QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('\n'))));
    // The expected line itself tells the outcome: rows that expect an error line are refusals, the
    // others got past the lookup.
    const bool refused = line.startsWith(kError);
    // A refusal leaves the conference alone; otherwise the version advanced.
    QCOMPARE(call->version(), refused ? 10 : 11);
    // The friend is still there in each row that added him, as the two "disconnected" rows that
    // get this far are refused.
    QCOMPARE(call->participantCount(), kind == QLatin1String("stateUnlisted") ? 0 : 1);
    QVERIFY(!call->participant(CallParticipantId(6)));
    if (kind == QLatin1String("state") && !refused)
        QVERIFY(call->participant(CallParticipantId(kFriend))->isAudioMuted());
    if (handlerrig::kOverWire) {
        if (fullInfo) {
            QTRY_VERIFY_WITH_TIMEOUT(requests(conf::TLPGetConferenceCallFullInfo::kTypeId) > before,
                                     handlerrig::kWireWait);
        } else {
            // One more than before is the marker itself. A higher number would mean that the
            // update had asked for the full state without need.
            awaitMarker(call);
            QCOMPARE(requests(conf::TLPGetConferenceCallFullInfo::kTypeId), before + 1);
        }
    }
}

void TestConferenceUpdates::membershipActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<bool>("self");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<bool>("refreshed");  // the conference calls asked for
    QTest::addColumn<bool>("kept");       // the conference stays
    QTest::addColumn<int>("participants");

    // Adding people to the chat does not put them into the conference, so the count stays at 2. If
    // the own user is among them, the conference calls are asked for, even when the version is
    // old.
    QTest::newRow("add self") << "add" << false << true << 5 << true << true << 2;
    QTest::newRow("add self, old version") << "add" << false << true << 2 << true << true << 2;
    QTest::newRow("add others") << "add" << false << false << 5 << false << true << 2;
    QTest::newRow("anonymous, add self") << "add" << true << true << 5 << true << true << 2;
    QTest::newRow("anonymous, add self, old version")
        << "add" << true << true << 2 << true << true << 2;
    QTest::newRow("anonymous, add others") << "add" << true << false << 5 << false << true << 2;
    // Someone who leaves the chat also leaves the conference: of the two participants one remains.
    QTest::newRow("delete others") << "delete" << false << false << 5 << false << true << 1;
    // Without the own user the conference goes altogether. The 0 in the last column is not
    // compared then, since there is no conference left to count.
    QTest::newRow("delete self") << "delete" << false << true << 5 << false << false << 0;
    // An old deletion changes nothing, not even when it names the own user. In this it differs
    // from an old addition, which still causes a refresh.
    QTest::newRow("delete, old version") << "delete" << false << true << 2 << false << true << 2;
    QTest::newRow("anonymous, delete others")
        << "delete" << true << false << 5 << false << true << 1;
    QTest::newRow("anonymous, delete self") << "delete" << true << true << 5 << false << false << 0;
}

void TestConferenceUpdates::membershipActions()
{
    QFETCH(QString, action);
    QFETCH(bool, anonymous);
    QFETCH(bool, self);
    QFETCH(qint32, version);
    QFETCH(bool, refreshed);
    QFETCH(bool, kept);
    QFETCH(int, participants);

    const PeerId peer = anonymous ? kAnonymous : kChat;
    // One other participant and the own one take part.
    const CallParticipantId other =
        anonymous ? CallParticipantId(CallParticipantId::Anonymous, kOtherAnonymous)
                  : CallParticipantId(kFriend);
    // In an ordinary chat the own user is id 1; in an anonymous one the self kind marks it.
    const CallParticipantId own =
        anonymous ? CallParticipantId(CallParticipantId::AnonymousSelf, kSelfAnonymous)
                  : CallParticipantId(1);
    // Version 3: the actions of version 2 are old, those of 5 new.
    if (anonymous)
        rig_.model->anonymousChat(kAnonymousId)->setVersion(3);
    else
        rig_.model->chat(kChatId)->setVersion(3);
    ConferenceCall* call = conference(peer, kCallId);
    for (const CallParticipantId& id : {other, own})
        QVERIFY(call->addParticipant(participantOf(id)));
    QCOMPARE(call->participantCount(), 2);
    // Counts a different method from the one awaitMarker uses, so the marker does not change this
    // number.
    const int before = requests(conf::TLPGetConferenceCalls::kTypeId);

    QSharedPointer<tl::TLMessageAction> tlAction;
    if (anonymous) {
        tl::core::TLTypeBoxed<
            tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>
            listed;
        // The other participant is in the list in any case, and self adds the own one. "Delete
        // self" therefore removes both.
        listed.append(anonymousParticipant(kOtherAnonymous, false));
        if (self)
            listed.append(anonymousParticipant(kSelfAnonymous, true));
        if (action == QLatin1String("add"))
            tlAction =
                QSharedPointer<tl::TL_messageActionAnonymousConversationAddParticipants>::create(
                    listed, TLint(version));
        else
            tlAction =
                QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::create(
                    listed, TLint(version));
    } else {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> listed;
        listed.append(chatParticipant(kFriend));
        if (self)
            listed.append(chatParticipant(1));
        if (action == QLatin1String("add"))
            tlAction =
                QSharedPointer<tl::TL_messageActionChatAddUsers>::create(listed, TLint(version));
        else
            tlAction =
                QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(listed, TLint(version));
    }
    LogRecorder log;
    applyAction(peer, tlAction);

    // Action names as the handler logs them; they are needed only for the "old version" line.
    const char* name =
        anonymous ? (action == QLatin1String("add") ? "AnonymousConversationAddParticipants"
                                                    : "AnonymousConversationDeleteParticipants")
                  : (action == QLatin1String("add") ? "ChatAddUsers" : "ChatDeleteUsers");
    QCOMPARE(log.count(kUserInfo +
                       QStringLiteral("[messageAction] %1: old version").arg(QLatin1String(name))),
             version == 2 ? 1 : 0);
    ConferenceCall* left = rig_.model->conferenceCall(peer);
    QCOMPARE(left != nullptr, kept);
    if (left) {
        QCOMPARE(left->participantCount(), participants);
        // Checks who is left and not only how many: with 1 remaining it must be the other
        // participant who has gone.
        QCOMPARE(bool(left->participant(other)), participants == 2);
    }
    if (handlerrig::kOverWire) {
        if (refreshed) {
            QTRY_VERIFY_WITH_TIMEOUT(requests(conf::TLPGetConferenceCalls::kTypeId) > before,
                                     handlerrig::kWireWait);
        } else if (left) {
            // The marker needs a conference to ask about. Where it was removed there is nothing to
            // send it through, and the count is not checked.
            awaitMarker(left);
            QCOMPARE(requests(conf::TLPGetConferenceCalls::kTypeId), before);
        }
    }
}

void TestConferenceUpdates::conferenceEnded_data()
{
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("stale");

    QTest::newRow("finished") << true << false;
    QTest::newRow("cancelled") << false << false;
    // The message names 899, one less than the conference that is running.
    QTest::newRow("finished, older call") << true << true;
    QTest::newRow("cancelled, older call") << false << true;
}

void TestConferenceUpdates::conferenceEnded()
{
    QFETCH(bool, finished);
    QFETCH(bool, stale);

    QVERIFY(conference(kChat, kCallId));
    // The call is active and accepted and has the same peer and id as the conference in the model,
    // so model and manager agree at the start.
    setCall(kChat, kCallId, crv::ACTIVE, crv::Accepted);
    // A message about an earlier conference of the chat.
    const qint64 ended = stale ? kCallId - 1 : kCallId;
    QSharedPointer<tl::TLMessageAction> action;
    if (finished)
        action = QSharedPointer<tl::TL_messageActionConferenceCallFinished>::create(
            TLlong(quint64(ended)), TLint(30));
    else
        action = QSharedPointer<tl::TL_messageActionConferenceCallCancelled>::create(
            TLlong(quint64(ended)));
    LogRecorder log;
    applyAction(kChat, action);

    // The handler logs the action before it compares the ids, so the line is expected for the
    // older call as well.
    QCOMPARE(log.count(kUserInfo + QStringLiteral("[messageAction] ") +
                       (finished ? QStringLiteral("GroupCallFinished")
                                 : QStringLiteral("GroupCallCanceled"))),
             1);
    // A late message about an earlier conference must leave the present one and its invitation
    // untouched.
    if (stale) {
        QVERIFY(rig_.model->conferenceCall(kChat));
        QCOMPARE(rig_.model->conferenceCall(kChat)->id(), kCallId);
        QCOMPARE(facade_.hides, 0);
        return;
    }
    // The three effects of a conference that has really ended: the manager is asked to stop the
    // call, the model forgets the conference and the invitation is hidden.
    QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = %1 )")
                           .arg(CallId(kOrganization, kChat, kCallId).toString())),
             1);
    QVERIFY(!rig_.model->conferenceCall(kChat));
    QCOMPARE(facade_.hides, 1);
}

void TestConferenceUpdates::conferenceCreated_data()
{
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<qint64>("creator");
    QTest::addColumn<bool>("bySystem");
    QTest::addColumn<int>("callState");
    QTest::addColumn<qint32>("callFlags");
    QTest::addColumn<PeerId>("callPeer");
    QTest::addColumn<QString>("outcome");  // "error", "join", "ring", "silent" or "none"

    const PeerId user{PeerId::User, kFriend};
    const int idle = crv::INACTIVE;
    const int connecting = crv::CONNECTING;
    const int upgrading = crv::UPGRADING;
    const qint32 quick = crv::QuickCall;
    const qint64 self = 1;
    // A user peer cannot have a conference, so the action is logged as an error and nothing is
    // created.
    QTest::newRow("user peer") << user << qint64(kFriend) << false << idle << 0 << user << "error";
    // The same message while a call is being upgraded: no error line this time, and still no
    // conference.
    QTest::newRow("user peer, upgrading")
        << user << qint64(kFriend) << false << upgrading << 0 << user << "none";
    // The call the user has just started gets its conference and is joined. The silent policy does
    // not prevent that.
    QTest::newRow("own quick call, silent chat")
        << kSilentChat << self << false << connecting << quick << kSilentChat << "join";
    // With the regular ring policy the same situation does not join but shows an invitation
    // without ringing.
    QTest::newRow("own quick call")
        << kChat << self << false << connecting << quick << kChat << "silent";
    // The quick call belongs to another chat, so the new conference is not the one it waits for.
    QTest::newRow("own quick call elsewhere")
        << kChat << self << false << connecting << quick << kSilentChat << "none";
    // An upgrade that waits in this chat is joined although another user is named as the creator.
    QTest::newRow("upgrading here")
        << kChat << qint64(kFriend) << false << upgrading << 0 << kChat << "join";
    // A conference started by the system rings even if it runs under the own id, but not in a
    // silent chat. The next two rows show the ring and, with bySystem false, that a conference the
    // user started brings no invitation.
    QTest::newRow("started by the system, silent chat")
        << kSilentChat << self << true << idle << 0 << kSilentChat << "none";
    QTest::newRow("started by the system") << kChat << self << true << idle << 0 << kChat << "ring";
    QTest::newRow("own, by the user") << kChat << self << false << idle << 0 << kChat << "none";
    QTest::newRow("another user's")
        << kAnonymous << qint64(kFriend) << false << idle << 0 << kChat << "ring";
    QTest::newRow("another user's, silent chat")
        << kSilentChat << qint64(kFriend) << false << idle << 0 << kChat << "none";
}

void TestConferenceUpdates::conferenceCreated()
{
    QFETCH(PeerId, peer);
    QFETCH(qint64, creator);
    QFETCH(bool, bySystem);
    QFETCH(int, callState);
    QFETCH(qint32, callFlags);
    QFETCH(PeerId, callPeer);
    QFETCH(QString, outcome);

    // The call id is 0, as for a call that does not know its conference yet. The join has to fill
    // in kCallId, and the other outcomes must leave it at 0.
    if (callState != crv::INACTIVE)
        setCall(callPeer, 0, callState, callFlags);
    // Attached after setCall, so a CONNECTING seen later comes from the join and not from the
    // setup.
    QSignalSpy states(call(), &CallEntity::stateChanged);
    LogRecorder log;
    applyAction(
        peer, QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
                  TLlong(quint64(kCallId)),
                  QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(qint32(creator))),
                  typeOf(ConferenceCallType::Moderated), TLBool(bySystem),
                  QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));

    QCOMPARE(log.count(kUserInfo + QStringLiteral("[messageAction] ConferenceCallCreated")), 1);
    QCOMPARE(log.count(kUserError + QStringLiteral("[messageAction] ConferenceCallCreated, peer "
                                                   "don't support conference calls")),
             outcome == QLatin1String("error") ? 1 : 0);
    ConferenceCall* created = rig_.model->conferenceCall(peer);
    // For both user rows there is nothing more to look at; they differ in the error count compared
    // above.
    if (peer.type == PeerId::User) {
        QVERIFY(!created);
        QVERIFY(facade_.invitations.isEmpty());
        return;
    }
    QVERIFY(created);
    QCOMPARE(created->id(), kCallId);
    QCOMPARE(created->initiator(), CallParticipantId(creator));
    QVERIFY(created->isModerated());
    if (outcome == QLatin1String("join")) {
        // The join itself; the audio room is not connected here.
        QCOMPARE(call()->identity(), CallId(kOrganization, peer, kCallId));
        QVERIFY(call()->isAccepted());
        // Searches the recorded signals instead of reading the present state, because the call may
        // already have moved on from CONNECTING.
        QVERIFY(std::any_of(states.cbegin(), states.cend(), [](const QList<QVariant>& args) {
            return args.first().value<crv::CallStates>() == crv::CONNECTING;
        }));
        // Only the quick call is in CONNECTING beforehand; it joins with the camera muted. Nothing
        // is claimed about the flag for an upgrade.
        if (callState == crv::CONNECTING)
            QVERIFY(call()->testFlags(crv::CameraMuted));
        QVERIFY(facade_.invitations.isEmpty());
        return;
    }
    // Without a join the entity must not have taken over the new id. This holds for the idle
    // entity as well as for one set with id 0.
    QCOMPARE(call()->callId(), qint64(0));
    if (outcome == QLatin1String("none")) {
        QVERIFY(facade_.invitations.isEmpty());
        return;
    }
    QCOMPARE(facade_.invitations.size(), 1);
    QCOMPARE(facade_.invitations.first().first, created);
    // The second value is the ring argument: true for "ring", false for "silent".
    QCOMPARE(facade_.invitations.first().second, outcome == QLatin1String("ring"));
}

void TestConferenceUpdates::dropOfAnotherConversation_data()
{
    QTest::addColumn<PeerId>("callPeer");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<bool>("dropped");

    // The three rows use the same call id 900 and differ in peer and kind, so the id alone must
    // not be enough to end a call.
    QTest::newRow("one-to-one call with the same id")
        << PeerId{PeerId::User, kFriend} << false << false;
    QTest::newRow("conference of another chat with the same id") << kAnonymous << true << false;
    QTest::newRow("this chat's conference") << kChat << true << true;
}

// The drop of the chat's conference ends only a call in that chat.
void TestConferenceUpdates::dropOfAnotherConversation()
{
    QFETCH(PeerId, callPeer);
    QFETCH(bool, conference);
    QFETCH(bool, dropped);

    // this-> is needed because the fetched bool of the same name hides the member function.
    QVERIFY(this->conference(kChat, kCallId));
    setCall(callPeer, kCallId, crv::ACTIVE);
    // Overrides the true that setCall has set, which is what makes the first row a one-to-one
    // call.
    call()->setConference(conference);
    LogRecorder log;
    rig_.applyTransientAsIs(noticeOf(QStringLiteral("Drop"), kChat, kCallId));
    QCOMPARE(call()->state(), qint32(dropped ? crv::DISCONNECTING : crv::ACTIVE));
    QCOMPARE(CallsManager::instance()->isDroppedByPeer(), dropped);
    // Even the call that is dropped keeps its identity; only its state changes.
    QCOMPARE(call()->identity(), CallId(kOrganization, callPeer, kCallId));
    // The conference is found in the model, so the refusal comes from comparing it with the
    // current call and has a text of its own.
    QCOMPARE(log.count(kError + "ConferenceCallDrop ([rid] = 40, [callId = 900]) -> another call"),
             dropped ? 0 : 1);
}

QTEST_MAIN(TestConferenceUpdates)
#include "tst_conferenceupdates.moc"
