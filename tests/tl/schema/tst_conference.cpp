// Conference call objects, participants and inputs: exact words and sizes,
// printed texts, the factories' refusals and where they leave the cursor.

#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/conferencerequest.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace conf = tl::calls::conference;

QSharedPointer<conf::TL_callParticipantState> state(quint32 bits)
{
    auto bit = [bits](int i) { return TLBool((bits >> i) & 1u); };
    return QSharedPointer<conf::TL_callParticipantState>::create(
        bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7), bit(8), bit(9));
}

// The state words in wire order: bit i of `bits` is the i-th Bool.
QList<quint32> stateWords(quint32 bits)
{
    QList<quint32> out{0xba27fc8a};
    for (int i = 0; i < 10; ++i)
        out.append(((bits >> i) & 1u) ? kTrue : kFalse);
    return out;
}

// A call in chat 7, created by user 9 at 100, democracy with video, on Janus.
QSharedPointer<conf::TL_conferenceCall> call(qint32 org, quint64 callId)
{
    return QSharedPointer<conf::TL_conferenceCall>::create(
        org, TLlong(callId), QSharedPointer<conf::TL_conferencePeerChat>::create(7),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(9), 100,
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(true), false,
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
}

QList<quint32> callWords(quint32 org, quint32 lo, quint32 hi)
{
    return {0xf1c2b5ba, org, lo,         hi,    0xc87323b9, 7,         0x5b47bd28,
            9,          100, 0x631c00e4, kTrue, kFalse,     0xfe776461};
}

QSharedPointer<conf::TL_conferenceCallParticipant> userParticipant(qint32 userId, quint32 bits)
{
    return QSharedPointer<conf::TL_conferenceCallParticipant>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(userId), state(bits));
}

QSharedPointer<conf::TL_conferenceCallFullInfo> fullInfo()
{
    auto info = QSharedPointer<conf::TL_conferenceCallFullInfo>::create();
    info->basicInfo = call(1, 2);
    info->participants.append(userParticipant(9, 1));
    info->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    info->version = 3;
    return info;
}

const QList<quint32> kFullInfoWords = QList<quint32>{0xe8e609bb} + callWords(1, 2, 0) +
                                      QList<quint32>{kVector, 1, 0x503bcfff, 0x4db8459a, 9} +
                                      stateWords(1) + kNoEntities + QList<quint32>{3};

}  // namespace

class ConferenceTest : public QObject {
    Q_OBJECT

private slots:
    // Words and byte size; models read back to the same words and text.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        // Call objects.
        QTest::newRow("call in a chat, 52 bytes")
            << from<conf::TL_conferenceCall>([] { return call(1, 2); })
            << reader<conf::TLConferenceCall>() << callWords(1, 2, 0);
        QTest::newRow("call id -1, organisation -1")
            << from<conf::TL_conferenceCall>([] { return call(-1, ~quint64(0)); })
            << reader<conf::TLConferenceCall>() << callWords(0xffffffff, 0xffffffff, 0xffffffff);
        QTest::newRow("call in an anonymous chat by an anonymous participant, moderated")
            << from<conf::TL_conferenceCall>([] {
                   return QSharedPointer<conf::TL_conferenceCall>::create(
                       0, TLlong(5),
                       QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
                           TLlong(Q_UINT64_C(0x100000002))),
                       QSharedPointer<conf::TL_conferenceParticipantIdAnonymous>::create(
                           QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(4))),
                       0, QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(false, true),
                       true, QSharedPointer<conf::TL_conferenceCallServiceZoomVideo>::create());
               })
            << reader<conf::TLConferenceCall>()
            << QList<quint32>{0xf1c2b5ba, 0,          5,          0,     0xb8f8e57e, 2,
                              1,          0xbd6eb542, 0xfd77ea00, 4,     0,          0,
                              0x3ca8c5a1, kFalse,     kTrue,      kTrue, 0x9874d057};
        QTest::newRow("peer chat")
            << make<conf::TL_conferencePeerChat>(7) << reader<conf::TLConferencePeer>()
            << QList<quint32>{0xc87323b9, 7};
        QTest::newRow("type broadcast")
            << make<conf::TL_conferenceCallTypeBroadcast>() << reader<conf::TLConferenceCallType>()
            << QList<quint32>{0xf289c01f};
        QTest::newRow("info moderated on Zoom Video, 28 bytes")
            << from<conf::TL_conferenceCallInfo>([] {
                   return QSharedPointer<conf::TL_conferenceCallInfo>::create(
                       TLlong(5),
                       QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(true, false),
                       QSharedPointer<conf::TL_conferenceCallServiceZoomVideo>::create());
               })
            << reader<conf::TLConferenceCallInfo>()
            << QList<quint32>{0xedcc18e1, 5, 0, 0x3ca8c5a1, kTrue, kFalse, 0x9874d057};
        QTest::newRow("info empty, 4 bytes")
            << make<conf::TL_conferenceCallInfoEmpty>() << reader<conf::TLConferenceCallInfo>()
            << QList<quint32>{0x60f4d411};
        QTest::newRow("full info, one participant")
            << from<conf::TL_conferenceCallFullInfo>(fullInfo)
            << reader<conf::TLConferenceCallFullInfo>() << kFullInfoWords;
        QTest::newRow("full info not changed")
            << make<conf::TL_conferenceCallFullInfoNotChanged>()
            << reader<conf::TLConferenceCallFullInfo>() << QList<quint32>{0xedd82eb8};
        QTest::newRow("drop reason finished")
            << make<conf::TL_conferenceCallDropReasonFinished>()
            << reader<conf::TLConferenceCallDropReason>() << QList<quint32>{0x004ecf4d};
        QTest::newRow("drop reason kicked")
            << make<conf::TL_conferenceCallDropReasonKicked>()
            << reader<conf::TLConferenceCallDropReason>() << QList<quint32>{0x7de31431};
        QTest::newRow("no running calls, 12 bytes") << make<conf::TL_getConferenceCallsResponse>()
                                                    << reader<conf::TLGetConferenceCallsResponse>()
                                                    << QList<quint32>{0xb8fb9786, kVector, 0};
        QTest::newRow("two calls of one chat")
            << from<conf::TL_getConferenceCallsResponse>([] {
                   auto list = QSharedPointer<conf::TL_getConferenceCallsResponse>::create();
                   list->calls.append(call(1, 2));
                   list->calls.append(call(1, 3));
                   return list;
               })
            << reader<conf::TLGetConferenceCallsResponse>()
            << QList<quint32>{0xb8fb9786, kVector, 2} + callWords(1, 2, 0) + callWords(1, 3, 0);
        QTest::newRow("create response")
            << make<conf::TL_conferenceCallCreateResponse>(TLlong(Q_UINT64_C(0x123456789)))
            << reader<conf::TLConferenceCallCreateResponse>()
            << QList<quint32>{0x5e3af9fe, 0x23456789, 1};
        QTest::newRow("quick call response")
            << make<conf::TL_createQuickCallResponse>(3, TLstring("abc"))
            << reader<conf::TLCreateQuickCallResponse>()
            << QList<quint32>{0xeb89084f, 3, 0x63626103};
        QTest::newRow("ping ok") << make<conf::TL_pingResultOk>() << reader<conf::TLPingResult>()
                                 << QList<quint32>{0x720f61f8};
        QTest::newRow("ping version outdated")
            << make<conf::TL_pingResultVersionOutdated>() << reader<conf::TLPingResult>()
            << QList<quint32>{0xf14f0eab};

        // Participants: 56 and 60 bytes, the state 44.
        QTest::newRow("state, none set")
            << from<conf::TL_callParticipantState>([] { return state(0); })
            << reader<conf::TLCallParticipantState>() << stateWords(0);
        QTest::newRow("state, only isSpeaking")
            << from<conf::TL_callParticipantState>([] { return state(1u << 9); })
            << reader<conf::TLCallParticipantState>() << stateWords(1u << 9);
        QTest::newRow("state, all set")
            << from<conf::TL_callParticipantState>([] { return state(0x3ff); })
            << reader<conf::TLCallParticipantState>() << stateWords(0x3ff);
        QTest::newRow("participant, user id")
            << from<conf::TL_conferenceCallParticipant>([] { return userParticipant(9, 0); })
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0x503bcfff, 0x4db8459a, 9} + stateWords(0);
        QTest::newRow("participant, temporary user id")
            << from<conf::TL_conferenceCallParticipant>([] {
                   return QSharedPointer<conf::TL_conferenceCallParticipant>::create(
                       QSharedPointer<tl::TL_corvantoUserIdTemp>::create(
                           TLlong(Q_UINT64_C(0x200000001))),
                       state(0));
               })
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0x503bcfff, 0xf0470226, 1, 2} + stateWords(0);
        QTest::newRow("participant anonymous")
            << from<conf::TL_conferenceCallParticipantAnonymous>([] {
                   return QSharedPointer<conf::TL_conferenceCallParticipantAnonymous>::create(
                       QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(8)), state(1));
               })
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0x0e373c10, 0xe35a700f, 8, 0} + stateWords(1);
        QTest::newRow("participant temp")
            << from<conf::TL_conferenceCallParticipantTemp>([] {
                   return QSharedPointer<conf::TL_conferenceCallParticipantTemp>::create(
                       QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(8)), state(1));
               })
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0xded22869, 0xe35a700f, 8, 0} + stateWords(1);
        QTest::newRow("participant id")
            << make<conf::TL_conferenceParticipantId>(9)
            << reader<conf::TLConferenceParticipantId>() << QList<quint32>{0x5b47bd28, 9};
        QTest::newRow("participant id anonymous")
            << from<conf::TL_conferenceParticipantIdAnonymous>([] {
                   return QSharedPointer<conf::TL_conferenceParticipantIdAnonymous>::create(
                       QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(8)));
               })
            << reader<conf::TLConferenceParticipantId>()
            << QList<quint32>{0xbd6eb542, 0xe35a700f, 8, 0};

        // Inputs.
        QTest::newRow("input peer chat")
            << make<conf::TL_inputConferencePeerChat>(7) << reader<conf::TLInputConferencePeer>()
            << QList<quint32>{0xb883de11, 7};
        QTest::newRow("input peer anonymous chat")
            << make<conf::TL_inputConferencePeerAnonymousChat>(TLlong(Q_UINT64_C(0x100000002)))
            << reader<conf::TLInputConferencePeer>() << QList<quint32>{0x1a13d6f0, 2, 1};
        QTest::newRow("input participant") << make<conf::TL_inputConferenceParticipant>(-2)
                                           << reader<conf::TLInputConferenceParticipant>()
                                           << QList<quint32>{0x4c7e998b, 0xfffffffe};
        QTest::newRow("input participant anonymous")
            << make<conf::TL_inputConferenceParticipantAnonymous>(TLlong(6))
            << reader<conf::TLInputConferenceParticipant>() << QList<quint32>{0x12be293d, 6, 0};
        QTest::newRow("input participant anonymous self")
            << make<conf::TL_inputConferenceParticipantAnonymousSelf>()
            << reader<conf::TLInputConferenceParticipant>() << QList<quint32>{0x5f733774};
        QTest::newRow("candidate type audio")
            << make<conf::TL_conferenceCallCandidateTypeAudio>()
            << reader<conf::TLConferenceCallCandidateType>() << QList<quint32>{0x887b1e33};
        QTest::newRow("candidate type video publisher")
            << make<conf::TL_conferenceCallCandidateTypeVideoPub>()
            << reader<conf::TLConferenceCallCandidateType>() << QList<quint32>{0xc452d795};
        QTest::newRow("candidate type video subscription 4")
            << make<conf::TL_conferenceCallCandidateTypeVideoSub>(4)
            << reader<conf::TLConferenceCallCandidateType>() << QList<quint32>{0x5dce15dd, 4};
        QTest::newRow("input call type democracy")
            << make<conf::TL_inputConferenceCallTypeDemocracy>()
            << reader<conf::TLInputConferenceCallType>() << QList<quint32>{0x74db3b94};
        QTest::newRow("input call type moderated")
            << make<conf::TL_inputConferenceCallTypeModerated>(true)
            << reader<conf::TLInputConferenceCallType>() << QList<quint32>{0x3f0918cf, kTrue};
        QTest::newRow("parameters democracy, audio only")
            << make<conf::TL_inputConferenceCallParametersDemocracy>(false)
            << reader<conf::TLInputConferenceCallParameters>()
            << QList<quint32>{0xe043c443, kFalse};
        QTest::newRow("parameters moderated, video, muted by default")
            << make<conf::TL_inputConferenceCallParametersModerated>(true, false)
            << reader<conf::TLInputConferenceCallParameters>()
            << QList<quint32>{0x97456007, kTrue, kFalse};
        QTest::newRow("parameters broadcast")
            << make<conf::TL_inputConferenceCallParametersBroadcast>()
            << reader<conf::TLInputConferenceCallParameters>() << QList<quint32>{0xb0ce8073};
        QTest::newRow("offer, empty text")
            << make<conf::TL_inputOffer>() << reader<conf::TLInputOffer>()
            << QList<quint32>{0xa5cab432, 0};
        QTest::newRow("offer abc")
            << make<conf::TL_inputOffer>(TLstring("abc")) << reader<conf::TLInputOffer>()
            << QList<quint32>{0xa5cab432, 0x63626103};
        QTest::newRow("no offer") << make<conf::TL_inputOfferEmpty>()
                                  << reader<conf::TLInputOffer>() << QList<quint32>{0x1c79a29b};
        QTest::newRow("simulcast substream 1")
            << make<conf::TL_inputVideoSubstreamParamsSimulcast>(1)
            << reader<conf::TLInputVideoSubstreamParams>() << QList<quint32>{0x8cc44c9d, 1};
        QTest::newRow("SVC spatial 1 temporal 2")
            << make<conf::TL_inputVideoSubstreamParamsSVC>(1, 2)
            << reader<conf::TLInputVideoSubstreamParams>() << QList<quint32>{0xcb477280, 1, 2};
        QTest::newRow("connection audio")
            << make<conf::TL_inputConnectionTypeAudio>() << reader<conf::TLInputConnectionType>()
            << QList<quint32>{0xa68cfbb6};
        QTest::newRow("connection video publisher")
            << make<conf::TL_inputConnectionTypeVideoPub>() << reader<conf::TLInputConnectionType>()
            << QList<quint32>{0x5d3b61e4};
        QTest::newRow("connection video subscription 4")
            << make<conf::TL_inputConnectionTypeVideoSub>(4)
            << reader<conf::TLInputConnectionType>() << QList<quint32>{0xed58fb27, 4};
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        checkGolden(make, read, wire);
    }

    void texts_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("call id -1, organisation -1")
            << from<conf::TL_conferenceCall>([] { return call(-1, ~quint64(0)); })
            << QStringLiteral(
                   "\t[organizationId] = -1\n\t[callId] = 18446744073709551615\n"
                   "\t[peer] = \t[chatId] = 7\n\t[createdBy] = \t[userId] = 9\n"
                   "\t[createdAt] = 100\n\t[type] = \t[videoAllowed] = true\n"
                   "\t[isStartedBySystem] = false\n\t[service] = ")
            << QStringLiteral(
                   "ffffffff ffffffff ffffffff 00000007 00000009 00000064 "
                   "997275b5 bc799737 ");
        QTest::newRow("info empty")
            << make<conf::TL_conferenceCallInfoEmpty>() << QString() << QString();
        QTest::newRow("drop reason timeout")
            << make<conf::TL_conferenceCallDropReasonTimeout>() << QString() << QString();
        QTest::newRow("no running calls")
            << make<conf::TL_getConferenceCallsResponse>()
            << QStringLiteral("\t[calls] = ") + kEmptyVector << QStringLiteral("1cb5c415 00000000");
        QTest::newRow("state, only isLeaving")
            << from<conf::TL_callParticipantState>([] { return state(1u << 5); })
            << QStringLiteral(
                   "\t[isConnected] = false\n\t[audioMuted] = false\n"
                   "\t[videoPublished] = false\n\t[videoMuted] = false\n"
                   "\t[screenMuted] = false\n\t[isLeaving] = true\n"
                   "\t[isAllowedToSpeak] = false\n\t[isRequestedToSpeak] = false\n"
                   "\t[svcEnabled] = false\n\t[isSpeaking] = false")
            << QStringLiteral(
                   "bc799737 bc799737 bc799737 bc799737 bc799737 997275b5 "
                   "bc799737 bc799737 bc799737 bc799737");
        QTest::newRow("SVC 1 2") << make<conf::TL_inputVideoSubstreamParamsSVC>(1, 2)
                                 << QStringLiteral("\t[spatialLayer] = 1\n\t[temporalLayer] = 2")
                                 << QStringLiteral("00000001 00000002");
        QTest::newRow("no offer") << make<conf::TL_inputOfferEmpty>() << QString() << QString();
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // Every refused read throws with the location of the type asked for
    // (nested types with their own) and leaves the cursor where it stopped.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const auto drop = reader<conf::TLConferenceCallDropReason>();
        QTest::newRow("drop reason one below finished")
            << drop << QList<quint32>{0x004ecf4c}
            << QStringLiteral("TLConferenceCallDropReason::create : [bad type id : 0x004ecf4c]")
            << 0;
        QTest::newRow("drop reason on true")
            << drop << QList<quint32>{kTrue}
            << QStringLiteral("TLConferenceCallDropReason::create : [bad type id : 0x997275b5]")
            << 0;
        QTest::newRow("drop reason on false")
            << drop << QList<quint32>{kFalse}
            << QStringLiteral("TLConferenceCallDropReason::create : [bad type id : 0xbc799737]")
            << 0;
        QTest::newRow("drop reason on an empty stream")
            << drop << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("info on a call id")
            << reader<conf::TLConferenceCallInfo>() << callWords(1, 2, 0)
            << QStringLiteral("TLConferenceCallInfo::create : [bad type id : 0xf1c2b5ba]") << 0;

        QList<quint32> badType = callWords(1, 2, 0);
        badType[9] = 0x74db3b94;  // an input call type
        QTest::newRow("call with an input call type")
            << reader<conf::TLConferenceCall>() << badType
            << QStringLiteral("TLConferenceCallType::create : [bad type id : 0x74db3b94]") << 9;
        QList<quint32> rootPeer = callWords(1, 2, 0);
        rootPeer[4] = 0x050dd725;  // tl::TL_peerChat
        QTest::newRow("call with a root peer")
            << reader<conf::TLConferenceCall>() << rootPeer
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0x050dd725]") << 4;
        QList<quint32> inputPeer = callWords(1, 2, 0);
        inputPeer[4] = 0xb883de11;
        QTest::newRow("call with an input conference peer")
            << reader<conf::TLConferenceCall>() << inputPeer
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0xb883de11]") << 4;
        QList<quint32> badBool = callWords(1, 2, 0);
        badBool[11] = 1;
        QTest::newRow("call with a bad Bool")
            << reader<conf::TLConferenceCall>() << badBool
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 12;
        QTest::newRow("call cut inside the call id")
            << reader<conf::TLConferenceCall>() << callWords(1, 2, 0).mid(0, 3)
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;

        QTest::newRow("calls in a map")
            << reader<conf::TLGetConferenceCallsResponse>()
            << QList<quint32>{0xb8fb9786, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad "
                   "id: 0x2dc6d526)]")
            << 2;
        QTest::newRow("calls count -1")
            << reader<conf::TLGetConferenceCallsResponse>()
            << QList<quint32>{0xb8fb9786, kVector, 0xffffffff} + callWords(1, 2, 0)
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("calls count beyond the words left")
            << reader<conf::TLGetConferenceCallsResponse>()
            << QList<quint32>{0xb8fb9786, kVector, 1000000} + callWords(1, 2, 0)
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 3;

        QTest::newRow("participant on a participant id")
            << reader<conf::TLConferenceCallParticipant>() << QList<quint32>{0x5b47bd28, 9}
            << QStringLiteral("TLConferenceCallParticipant::create : [bad type id : 0x5b47bd28]")
            << 0;
        QTest::newRow("participant with a user for the anonymous id")
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0x0e373c10, 0x4db8459a, 9} + stateWords(0)
            << QStringLiteral("TLAnonymousParticipantId::create : [bad type id : 0x4db8459a]") << 1;
        QTest::newRow("participant with a bad state id")
            << reader<conf::TLConferenceCallParticipant>()
            << QList<quint32>{0x503bcfff, 0x4db8459a, 9, 0xba27fc8b}
            << QStringLiteral("TLCallParticipantState::create : [bad type id : 0xba27fc8b]") << 3;

        // The first participant is read, the second refused.
        QList<quint32> secondBad = kFullInfoWords;
        secondBad[15] = 2;
        secondBad.insert(30, 0x5b47bd28);
        QTest::newRow("full info, second participant bad")
            << reader<conf::TLConferenceCallFullInfo>() << secondBad
            << QStringLiteral("TLConferenceCallParticipant::create : [bad type id : 0x5b47bd28]")
            << 30;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // create picks the constructor: one word consumed for a field-less one,
    // a new object on every read, its own accessor alone answering.
    void factories()
    {
        TLstream stream = streamOf({0x004ecf4d, 0x004ecf4d, kSentinel});
        const auto first = conf::TLConferenceCallDropReason::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        const auto second = conf::TLConferenceCallDropReason::create(stream);
        QCOMPARE(stream.readCursor(), 2);
        QVERIFY(first.data() != second.data());
        QVERIFY(first->asConferenceCallDropReasonFinished());
        QVERIFY(!first->asConferenceCallDropReasonFailure());
        QVERIFY(!first->asConferenceCallDropReasonTimeout());
        QVERIFY(!first->asConferenceCallDropReasonKicked());
        QCOMPARE(first->byteSize(), 4);

        TLstream empty = streamOf({0x60f4d411});
        const auto info = conf::TLConferenceCallInfo::create(empty);
        QVERIFY(info->asConferenceCallInfoEmpty());
        QVERIFY(!info->asConferenceCallInfo());

        TLstream notChanged = streamOf({0xedd82eb8});
        const auto full = conf::TLConferenceCallFullInfo::create(notChanged);
        QVERIFY(full->asConferenceCallFullInfoNotChanged());
        QVERIFY(!full->asConferenceCallFullInfo());

        TLstream ping = streamOf({0xf14f0eab});
        const auto result = conf::TLPingResult::create(ping);
        QVERIFY(result->asPingResultVersionOutdated());
        QVERIFY(!result->asPingResultOk());
    }

    // Readers reach the fields through the abstract types: every field of
    // the single-constructor types, the state of every participant.
    void sharedFields()
    {
        TLstream stream;
        fullInfo()->write(stream);
        const auto read = conf::TLConferenceCallFullInfo::create(stream);
        const auto* info = read->asConferenceCallFullInfo();
        QVERIFY(info);
        QCOMPARE(info->version, 3);
        const QSharedPointer<conf::TLConferenceCall> basic = info->basicInfo;
        QCOMPARE(basic->callId.value, quint64(2));
        QCOMPARE(basic->peer->asConferencePeerChat()->chatId, 7);
        QCOMPARE(basic->createdBy->asConferenceParticipantId()->userId, 9);
        QCOMPARE(info->participants.size(), 1);
        const QSharedPointer<conf::TLConferenceCallParticipant> who = info->participants.first();
        QVERIFY(who->state->isConnected.value);
        QVERIFY(!who->state->isSpeaking.value);
        QCOMPARE(who->asConferenceCallParticipant()->userId->asCorvantoUserId()->id, 9);

        // Anonymous and Temp carry the same fields and differ in their id alone.
        conf::TL_conferenceCallParticipantAnonymous anonymous(
            QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(8)), state(3));
        conf::TL_conferenceCallParticipantTemp temp(
            QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(8)), state(3));
        TLstream a, t;
        anonymous.write(a);
        temp.write(t);
        QCOMPARE(words(a).mid(1), words(t).mid(1));
        QVERIFY(words(a).first() != words(t).first());
        QCOMPARE(anonymous.toString(), temp.toString());

        TLstream quick = streamOf({0xeb89084f, 3, 0x63626103});
        const auto answer = conf::TLCreateQuickCallResponse::create(quick);
        QCOMPARE(answer->chatId, 3);
        QCOMPARE(answer->token.cdata(TLstring::kTypeId)->value, std::string("abc"));
    }

    // The quick call's invitation token prints redacted and travels unchanged.
    void secrets()
    {
        const conf::TL_createQuickCallResponse answer(3, TLstring("inv-7f3a9c"));
        QCOMPARE(answer.toString(), QStringLiteral("\t[chatId] = 3\n\t[token] = <redacted>"));
        QCOMPARE(answer.valueString(), QStringLiteral("00000003 <redacted>"));
        TLstream stream;
        answer.write(stream);
        QCOMPARE(answer.byteSize(), 20);
        QCOMPARE(stream.byteSize(), 20);
    }

    // The base of the conference requests: an organisation request that
    // names its conference by an input conference peer.
    void requestBase()
    {
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, tl::TLConferenceCallRequest>);
        static_assert(std::is_abstract_v<tl::TLConferenceCallRequest>);
        static_assert(std::is_same_v<
                      decltype(std::declval<const tl::TLConferenceCallRequest&>().conferencePeer()),
                      QSharedPointer<conf::TLInputConferencePeer>>);
    }
};

QTEST_GUILESS_MAIN(ConferenceTest)
#include "tst_conference.moc"
