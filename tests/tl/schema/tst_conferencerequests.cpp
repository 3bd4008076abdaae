// The conference call requests: exact words, sizes and value strings, the
// peer they name, their bases and answers, and the organisation envelope.

#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/conferencerequest.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/inputusers.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace conf = tl::calls::conference;

using Peer = QSharedPointer<conf::TLInputConferencePeer>;
using Users = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>;

// The id word that opens a chat peer on the wire. The chat number follows it, so chat() takes two
// words, while the anonymous chat opens with its own id, 0x1a13d6f0, and takes three.
constexpr quint32 kPeerChat = 0xb883de11;
// "???": the length byte 3 and three question marks in one word.
constexpr quint32 kUnknownName = 0x3f3f3f03;

// Builds a fresh peer on each call, so two calls give equal words but different objects. Tests
// that compare addresses, such as kinds and sharing, keep one Peer and pass that around.
Peer chat(int id = 7)
{
    return Peer(QSharedPointer<conf::TL_inputConferencePeerChat>::create(id));
}

// The id is 64 bits wide and its halves differ: the low word 2 goes first on the wire, the high
// word 1 second. Swapped halves, or an id cut to 32 bits, would change the expected words.
Peer anonymousChat()
{
    return Peer(QSharedPointer<conf::TL_inputConferencePeerAnonymousChat>::create(
        TLlong(Q_UINT64_C(0x100000002))));
}

// The peer and call 5: the head of most requests.
const QList<quint32> kHead = {kPeerChat, 7, 5, 0};

// Join parameters for call 5. A join carries the call id in here and not after the peer, so the
// join requests take no id argument of their own. kBroadcastJoin holds the words this object must
// give; change the two together.
QSharedPointer<conf::TLInputJoinConferenceCallParameters> broadcastJoin()
{
    return QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus>::create(
        TLlong(5), TLBool(true), TLBool(false), TLBool(false), obj<conf::TL_inputOfferEmpty>(),
        TLBool(false), 50, 100);
}

// The words of broadcastJoin() in field order: the constructor id, call 5 as two words, true and
// two falses, the id of the empty offer, a third false, then 50 and 100. That makes ten words, 40
// bytes.
const QList<quint32> kBroadcastJoin = {0xd19de28f, 5,          0,      kTrue, kFalse,
                                       kFalse,     0x1c79a29b, kFalse, 50,    100};

// Takes two words on the wire, the id 0x4c7e998b and the user number. The anonymous participants
// used in golden_data have constructors and ids of their own.
QSharedPointer<conf::TLInputConferenceParticipant> user(int id)
{
    return QSharedPointer<conf::TL_inputConferenceParticipant>::create(id);
}

// Only the first number varies between the rows; the second is fixed at 2. So svc(1) is written as
// 0xcb477280, 1, 2.
QSharedPointer<conf::TLInputVideoSubstreamParams> svc(int spatial)
{
    return QSharedPointer<conf::TL_inputVideoSubstreamParamsSVC>::create(spatial, 2);
}

// Serialises into a new stream and hands back the 32-bit words. It takes the common base by
// reference, so mutes can pass a request and organisationEnvelope the wrapper around one.
QList<quint32> written(const tl::core::RVLObject& object)
{
    TLstream s;
    object.write(s);
    return words(s);
}

// One line of the table that kinds walks through. The request is held by the base that offers
// conferencePeer, and the two flags say which dynamic_cast to an authorisation marker has to
// succeed.
struct Kind {
    QSharedPointer<tl::TLConferenceCallRequest> request;
    bool anyAuth;
    bool tempAuth;
};

// The 23 requests about one conference, all naming `p`, with their markers.
QList<Kind> conferenceRequests(const Peer& p)
{
    const TLlong id(5);
    const TLBool yes(true);
    // The first four requests carry neither marker, the join by token alone has tempAuth, and the
    // remaining eighteen have anyAuth. No entry sets both. A request added here also changes the
    // count that kinds checks.
    return {
        {QSharedPointer<conf::TLPCreateConferenceCall>::create(
             p, obj<conf::TL_inputConferenceCallParametersBroadcast>()),
         false, false},
        {QSharedPointer<conf::TLPSetConferenceCallType>::create(
             p, id, obj<conf::TL_inputConferenceCallTypeDemocracy>()),
         false, false},
        {QSharedPointer<conf::TLPSetParticipantsMuted>::create(p, id, yes), false, false},
        {QSharedPointer<conf::TLPDeleteParticipant>::create(p, id, user(9)), false, false},
        {QSharedPointer<conf::TLPJoinConferenceCall>::create(p, broadcastJoin()), true, false},
        {QSharedPointer<conf::TLPJoinConferenceCallByToken>::create(p, TLstring("t"), TLstring("n"),
                                                                    broadcastJoin()),
         false, true},
        {QSharedPointer<conf::TLPPing>::create(p, id, 0), true, false},
        {QSharedPointer<conf::TLPUpdateConnectionState>::create(p, id, yes), true, false},
        {QSharedPointer<conf::TLPDropCall>::create(
             p, id, obj<conf::TL_conferenceCallDropReasonFinished>()),
         true, false},
        {QSharedPointer<conf::TLPPublishVideo>::create(p, id, TLstring()), true, false},
        {QSharedPointer<conf::TLPSubscribeVideo>::create(p, id, user(9), svc(0)), true, false},
        {QSharedPointer<conf::TLPStartVideoSubscription>::create(p, id, 4, TLstring()), true,
         false},
        {QSharedPointer<conf::TLPStopVideoSubscription>::create(p, id, 4), true, false},
        {QSharedPointer<conf::TLPSwitchVideo>::create(p, id, user(9), 4), true, false},
        {QSharedPointer<conf::TLPSwitchVideoSubstream>::create(p, id, 4, svc(1)), true, false},
        {QSharedPointer<conf::TLPSendCandidate>::create(
             p, id, obj<conf::TL_conferenceCallCandidateTypeAudio>(), TLstring()),
         true, false},
        {QSharedPointer<conf::TLPRequestConnectionRenegotiation>::create(
             p, id, obj<conf::TL_inputConnectionTypeAudio>(), obj<conf::TL_inputOfferEmpty>()),
         true, false},
        {QSharedPointer<conf::TLPMuteAudio>::create(p, id, yes), true, false},
        {QSharedPointer<conf::TLPMuteVideo>::create(p, id, yes), true, false},
        {QSharedPointer<conf::TLPMuteScreen>::create(p, id, yes), true, false},
        {QSharedPointer<conf::TLPRequestToSpeak>::create(p, id), true, false},
        {QSharedPointer<conf::TLPSetAllowedToSpeak>::create(p, id, user(9), yes), true, false},
        {QSharedPointer<conf::TLPGetConferenceCallFullInfo>::create(p, id, 0), true, false},
    };
}

}  // namespace

// Qt Test runs the private slots, and a slot whose name ends in _data fills the table for the slot
// it is named after. So golden and mutes run once for each row, the other slots once.
class ConferenceRequestsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and size; the test server's reader takes the same words back.
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        // A request prints its value string in both forms.
        QTest::addColumn<QString>("value");

        // The requests' own fromStream only throws, as kinds shows, so reading back needs this
        // separate reader. The same one serves all rows here, whatever request the row builds.
        const Reader read = requestReader();
        // The value string opens with the request's own id, but the ids of the nested peer and
        // parameters are left out of it. Six words on the wire therefore print as four: the
        // request, chat 7, true and false.
        QTest::newRow("create, moderated, video, muted by default")
            << make<conf::TLPCreateConferenceCall>(
                   chat(),
                   QSharedPointer<conf::TLInputConferenceCallParameters>(
                       QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
                           TLBool(true), TLBool(false))))
            << read << QList<quint32>{0x2036dc93, kPeerChat, 7, 0x97456007, kTrue, kFalse}
            << QStringLiteral("2036dc93 00000007 997275b5 bc799737");
        // With the call id in its usual place the wire is the request id, kHead and the request's
        // own fields. Rows that pass QString() in the last column state no value string of their
        // own.
        QTest::newRow("set type moderated")
            << make<conf::TLPSetConferenceCallType>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLInputConferenceCallType>(
                       QSharedPointer<conf::TL_inputConferenceCallTypeModerated>::create(true)))
            << read << QList<quint32>{0xb296d651} + kHead + QList<quint32>{0x3f0918cf, kTrue}
            << QString();
        QTest::newRow("set participants muted")
            << make<conf::TLPSetParticipantsMuted>(chat(), TLlong(5), TLBool(true)) << read
            << QList<quint32>{0xd3f334b2} + kHead + QList<quint32>{kTrue} << QString();
        // The participant is an object, so its constructor id stands before the number 9 on the
        // wire.
        QTest::newRow("delete participant 9")
            << make<conf::TLPDeleteParticipant>(chat(), TLlong(5), user(9)) << read
            << QList<quint32>{0xb747d7dd} + kHead + QList<quint32>{0x4c7e998b, 9} << QString();
        // kHead does not fit here, because the parameters follow the peer directly and bring call
        // 5 with them. In the value string the empty offer prints as nothing between its
        // separators, which leaves the two spaces in a row. 50 and 100 print in hex as 32 and 64.
        QTest::newRow("join, broadcast")
            << make<conf::TLPJoinConferenceCall>(chat(), broadcastJoin()) << read
            << QList<quint32>{0x5d06da90, kPeerChat, 7} + kBroadcastJoin
            << QStringLiteral(
                   "5d06da90 00000007 00000005 00000000 997275b5 bc799737 bc799737  bc799737 "
                   "00000032 00000064");
        // The name "???" takes one word; the token prints masked.
        QTest::newRow("join by token, no user record")
            << make<conf::TLPJoinConferenceCallByToken>(chat(), TLstring("abc"), TLstring("???"),
                                                        broadcastJoin())
            << read << QList<quint32>{0x5406f5b5, kPeerChat, 7, kAbc, kUnknownName} + kBroadcastJoin
            << QStringLiteral(
                   "5406f5b5 00000007 <redacted> 3f3f3f03 00000005 00000000 997275b5 bc799737 "
                   "bc799737  bc799737 00000032 00000064");
        // The version is the last word, after the peer and the call.
        QTest::newRow("ping, version 3")
            << make<conf::TLPPing>(chat(), TLlong(5), 3) << read
            << QList<quint32>{0x2b19b9bc} + kHead + QList<quint32>{3}
            << QStringLiteral("2b19b9bc 00000007 00000005 00000000 00000003");
        // The longer peer rules out kHead. After the id 0x1a13d6f0 come 2 and 1 for the chat, 5
        // and 0 for the call, and 0 for the version, so the request grows from six words to seven.
        QTest::newRow("ping in an anonymous chat")
            << make<conf::TLPPing>(anonymousChat(), TLlong(5), 0) << read
            << QList<quint32>{0x2b19b9bc, 0x1a13d6f0, 2, 1, 5, 0, 0}
            << QStringLiteral("2b19b9bc 00000002 00000001 00000005 00000000 00000000");
        QTest::newRow("connected")
            << make<conf::TLPUpdateConnectionState>(chat(), TLlong(5), TLBool(true)) << read
            << QList<quint32>{0xf4b8416c} + kHead + QList<quint32>{kTrue} << QString();
        // The reason has no fields: it is one id word on the wire and nothing in the value string.
        // The separator before it is still printed, so the expected text has to end in a space.
        QTest::newRow("drop, finished")
            << make<conf::TLPDropCall>(chat(), TLlong(5),
                                       QSharedPointer<conf::TLConferenceCallDropReason>(
                                           obj<conf::TL_conferenceCallDropReasonFinished>()))
            << read << QList<quint32>{0x83c3b087} + kHead + QList<quint32>{0x004ecf4d}
            << QStringLiteral("83c3b087 00000007 00000005 00000000 ");
        // A short string shares its first word with its length byte. For "abc" the bytes are 3,
        // 0x61, 0x62 and 0x63, read as the little-endian word 0x63626103, which is kAbc.
        QTest::newRow("publish video")
            << make<conf::TLPPublishVideo>(chat(), TLlong(5), TLstring("abc")) << read
            << QList<quint32>{0xbaf0502a} + kHead + QList<quint32>{kAbc} << QString();
        // The anonymous self names nobody by number, so it is a single id word, and the substream
        // parameters follow it at once.
        QTest::newRow("subscribe video, own anonymous identity, layers 0 and 2")
            << make<conf::TLPSubscribeVideo>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLInputConferenceParticipant>(
                       obj<conf::TL_inputConferenceParticipantAnonymousSelf>()),
                   svc(0))
            << read
            << QList<quint32>{0x5d1e69a5} + kHead + QList<quint32>{0x5f733774, 0xcb477280, 0, 2}
            << QString();
        // Two characters leave one byte of the word free, and it is filled with zero: kAb is
        // 0x00626102.
        QTest::newRow("start video subscription 4")
            << make<conf::TLPStartVideoSubscription>(chat(), TLlong(5), 4, TLstring("ab")) << read
            << QList<quint32>{0x34afb8f8} + kHead + QList<quint32>{4, kAb} << QString();
        QTest::newRow("stop video subscription 4")
            << make<conf::TLPStopVideoSubscription>(chat(), TLlong(5), 4) << read
            << QList<quint32>{0xc03f5fc9} + kHead + QList<quint32>{4} << QString();
        // An anonymous participant is known by a 64-bit id, so 6 takes the words 6 and 0. The
        // subscription number 4 comes after the participant.
        QTest::newRow("switch video to an anonymous participant")
            << make<conf::TLPSwitchVideo>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLInputConferenceParticipant>(
                       QSharedPointer<conf::TL_inputConferenceParticipantAnonymous>::create(
                           TLlong(6))),
                   4)
            << read << QList<quint32>{0x7ddf8f68} + kHead + QList<quint32>{0x12be293d, 6, 0, 4}
            << QString();
        // Here the subscription number stands before the object, the reverse of the switch to a
        // participant above. Both orders have to match the constructor arguments.
        QTest::newRow("switch substream to 1")
            << make<conf::TLPSwitchVideoSubstream>(chat(), TLlong(5), 4, svc(1)) << read
            << QList<quint32>{0x0fe23a0a} + kHead + QList<quint32>{4, 0xcb477280, 1, 2}
            << QString();
        // The type for a video subscription carries the subscription number, two words in all. The
        // audio type used in conferenceRequests is built without one.
        QTest::newRow("candidate of subscription 4")
            << make<conf::TLPSendCandidate>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLConferenceCallCandidateType>(
                       QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoSub>::create(4)),
                   TLstring("abc"))
            << read << QList<quint32>{0xef6e879a} + kHead + QList<quint32>{0x5dce15dd, 4, kAbc}
            << QString();
        // The connection type is one word and the offer two, its id and the string.
        QTest::newRow("renegotiate the audio room")
            << make<conf::TLPRequestConnectionRenegotiation>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLInputConnectionType>(
                       obj<conf::TL_inputConnectionTypeAudio>()),
                   QSharedPointer<conf::TLInputOffer>(
                       QSharedPointer<conf::TL_inputOffer>::create(TLstring("abc"))))
            << read
            << QList<quint32>{0x2d4f0ba7} + kHead + QList<quint32>{0xa68cfbb6, 0xa5cab432, kAbc}
            << QString();
        // Leaving the offer out does not shorten the request to nothing at that place: the empty
        // offer still writes its id, 0x1c79a29b, so that a reader can tell the two forms apart.
        QTest::newRow("renegotiate subscription 4, no offer")
            << make<conf::TLPRequestConnectionRenegotiation>(
                   chat(), TLlong(5),
                   QSharedPointer<conf::TLInputConnectionType>(
                       QSharedPointer<conf::TL_inputConnectionTypeVideoSub>::create(4)),
                   QSharedPointer<conf::TLInputOffer>(obj<conf::TL_inputOfferEmpty>()))
            << read
            << QList<quint32>{0x2d4f0ba7} + kHead + QList<quint32>{0xed58fb27, 4, 0x1c79a29b}
            << QString();
        // Five words make the 20 bytes. The request has no fields besides the peer and the call,
        // which makes it a handy body for organisationEnvelope below.
        QTest::newRow("request to speak, chat 7, call 5, 20 bytes")
            << make<conf::TLPRequestToSpeak>(chat(), TLlong(5)) << read
            << QList<quint32>{0x18a57810, kPeerChat, 7, 5, 0}
            << QStringLiteral("18a57810 00000007 00000005 00000000");
        QTest::newRow("withdraw speaking from user 9")
            << make<conf::TLPSetAllowedToSpeak>(chat(), TLlong(5), user(9), TLBool(false)) << read
            << QList<quint32>{0x64fc48bd} + kHead + QList<quint32>{0x4c7e998b, 9, kFalse}
            << QString();
        QTest::newRow("full info, version 3")
            << make<conf::TLPGetConferenceCallFullInfo>(chat(), TLlong(5), 3) << read
            << QList<quint32>{0xccd1b38f} + kHead + QList<quint32>{3} << QString();
        // The request names neither a peer nor a call, so the id is both the whole wire form and
        // the whole value string.
        QTest::newRow("conference calls, one word")
            << make<conf::TLPGetConferenceCalls>() << read << QList<quint32>{0x29be6f95}
            << QStringLiteral("29be6f95");
        // An empty user list still takes two words, the vector id and the count 0. Unlike the ids
        // of other nested objects, the vector id also shows in the value string, as 1cb5c415.
        QTest::newRow("quick call, nobody invited")
            << make<conf::TLPCreateQuickCall>(
                   TLstring("abc"), Users(),
                   QSharedPointer<conf::TLInputConferenceCallParameters>(
                       QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                           TLBool(true))),
                   TLBool(true))
            << read << QList<quint32>{0xb3c8bea6, kAbc, kVector, 0, 0xe043c443, kTrue, kTrue}
            << QStringLiteral("b3c8bea6 63626103 1cb5c415 00000000 997275b5 997275b5");
        // The empty name is one zero word. The count 2 is followed by user 8 with its 64-bit
        // number as 2 and 1, and then by the self user, who is an id alone. The eleven words end
        // in the parameters' id and the Bool.
        QTest::newRow("quick call, two users, broadcast")
            << make<conf::TLPCreateQuickCall>(
                   TLstring(),
                   Users{
                       QSharedPointer<tl::TL_inputUser>::create(8, TLlong(Q_UINT64_C(0x100000002))),
                       obj<tl::TL_inputUserSelf>()},
                   QSharedPointer<conf::TLInputConferenceCallParameters>(
                       obj<conf::TL_inputConferenceCallParametersBroadcast>()),
                   TLBool(false))
            << read << QList<quint32>{0xb3c8bea6, 0, kVector,    2,          0x78e80271, 8,
                                      2,          1, 0x0d248c94, 0xb0ce8073, kFalse}
            << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);
        // The value string is passed twice because a request prints the same text in both of its
        // forms.
        checkGolden(make, read, wire, value, value);
    }

    // The own mute switches end in the Bool's id; the peer's size plus 16.
    void mutes_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<quint32>("method");
        QTest::addColumn<quint32>("last");
        QTest::addColumn<int>("size");

        // A Bool is written as one of two ids and not as 1 or 0, so each switch is checked in both
        // states.
        for (const bool muted : {true, false}) {
            const TLBool flag(muted);
            const char* state = muted ? "muted" : "unmuted";
            const quint32 last = muted ? kTrue : kFalse;
            QTest::addRow("audio %s", state)
                << make<conf::TLPMuteAudio>(chat(), TLlong(5), flag) << 0x9879a546u << last << 24;
            QTest::addRow("video %s", state)
                << make<conf::TLPMuteVideo>(chat(), TLlong(5), flag) << 0xaac1fc9fu << last << 24;
            QTest::addRow("screen %s", state)
                << make<conf::TLPMuteScreen>(chat(), TLlong(5), flag) << 0xd30534fcu << last << 24;
            // The request id, the 64-bit call id and the Bool take 4 + 8 + 4 = 16 bytes. The chat
            // peer adds 8 and gives 24; the anonymous peer adds 12 and gives 28.
            QTest::addRow("audio %s, anonymous chat", state)
                << make<conf::TLPMuteAudio>(anonymousChat(), TLlong(5), flag) << 0x9879a546u << last
                << 28;
        }
    }

    void mutes()
    {
        QFETCH(Maker, make);
        QFETCH(quint32, method);
        QFETCH(quint32, last);
        QFETCH(int, size);

        const Object request = make();
        const QList<quint32> wire = written(*request);
        QCOMPARE(wire.first(), method);
        QCOMPARE(wire.last(), last);
        // byteSize is asked of the object, while the next check counts the words really written.
        // The two must agree with the table and so with each other.
        QCOMPARE(request->byteSize(), size);
        QCOMPARE(wire.size() * 4, size);
    }

    // conferencePeer gives back the very object passed as the peer; the
    // markers are the table's, every request an organisation request.
    void kinds()
    {
        // Each peer goes through the full list, so conferencePeer is tried with both constructors.
        for (const Peer& p : {chat(), anonymousChat()}) {
            const QList<Kind> all = conferenceRequests(p);
            QCOMPARE(all.size(), 23);
            for (const Kind& k : all) {
                // typeid looks through the base reference to the real class, so a failed check
                // names the request at fault instead of only the line in the loop.
                const char* name = typeid(*k.request).name();
                const QSharedPointer<conf::TLInputConferencePeer> back =
                    k.request->conferencePeer();
                // Compares addresses, not contents: a copy with equal words would fail here.
                QVERIFY2(back.data() == p.data(), name);
                QVERIFY2(dynamic_cast<tl::TLOrganizationRequest*>(k.request.data()), name);
                QCOMPARE(
                    dynamic_cast<tl::TLAnyAuthOrganizationRequest*>(k.request.data()) != nullptr,
                    k.anyAuth);
                QCOMPARE(
                    dynamic_cast<tl::TLTempAuthOrganizationRequest*>(k.request.data()) != nullptr,
                    k.tempAuth);
                // The stream holds the request's own id, so a wrong id cannot be the cause of the
                // exception. Requests are only ever sent by this side, and decoding one through
                // fromStream ends in this text.
                QCOMPARE(exceptionText([&] {
                             TLstream s = streamOf({k.request->typeId()});
                             k.request->fromStream(s);
                         }),
                         QStringLiteral("RVLRequest::fromStream : [not implemented]"));
            }
        }

        // These two requests name no existing conference and so have no peer to give back. Being
        // static assertions, these checks stop the build and not the test run.
        static_assert(!std::is_base_of_v<tl::TLConferenceCallRequest, conf::TLPGetConferenceCalls>);
        static_assert(!std::is_base_of_v<tl::TLConferenceCallRequest, conf::TLPCreateQuickCall>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, conf::TLPGetConferenceCalls>);
        static_assert(
            std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, conf::TLPGetConferenceCalls>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, conf::TLPCreateQuickCall>);
        static_assert(
            !std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, conf::TLPCreateQuickCall>);

        // The answers the callbacks decode; the others are not fixed.
        static_assert(std::is_same_v<conf::TLPCreateConferenceCall::Answer,
                                     conf::TLConferenceCallCreateResponse>);
        // RVLVoid is a type of its own and differs from the plain void checked further down, which
        // stands for an answer that is not fixed.
        static_assert(std::is_same_v<conf::TLPDeleteParticipant::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<conf::TLPSubscribeVideo::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<conf::TLPPing::Answer, conf::TLPingResult>);
        static_assert(std::is_same_v<conf::TLPGetConferenceCallFullInfo::Answer,
                                     conf::TLConferenceCallFullInfo>);
        static_assert(std::is_same_v<conf::TLPGetConferenceCalls::Answer,
                                     conf::TLGetConferenceCallsResponse>);
        static_assert(
            std::is_same_v<conf::TLPCreateQuickCall::Answer, conf::TLCreateQuickCallResponse>);
        static_assert(std::is_same_v<conf::TLPJoinConferenceCall::Answer, void>);
        static_assert(std::is_same_v<conf::TLPMuteAudio::Answer, void>);
    }

    // The value constructor shares the objects and the users' list.
    void sharing()
    {
        const Peer p = chat();
        const auto offer = QSharedPointer<conf::TL_inputOffer>::create(TLstring("abc"));
        const conf::TLPRequestConnectionRenegotiation request(
            p, TLlong(5), obj<conf::TL_inputConnectionTypeAudio>(), offer);
        QCOMPARE(request.peer.data(), p.data());
        // The request holds the offer by its base type while offer points to the derived class, so
        // the address is converted to the base before the two are compared.
        QCOMPARE(request.offer.data(), static_cast<conf::TLInputOffer*>(offer.data()));

        const Users users{obj<tl::TL_inputUserSelf>()};
        const conf::TLPCreateQuickCall quick(TLstring(), users,
                                             obj<conf::TL_inputConferenceCallParametersBroadcast>(),
                                             TLBool(true));
        QCOMPARE(quick.users.size(), 1);
        // The list was copied but its elements are shared pointers, so both lists lead to the same
        // user object. A change made to that user through one list shows in the other.
        QCOMPARE(quick.users.first().data(), users.first().data());
    }

    // The token of a join by token travels whole and never prints.
    void secretToken()
    {
        const auto request = QSharedPointer<conf::TLPJoinConferenceCallByToken>::create(
            chat(), TLstring("inv-7Hq2xK"), TLstring("Ann"), broadcastJoin());
        checkSecret(request, "inv-7Hq2xK", QString());
        // The spaces on both sides show that the mask stands as a field of its own between its
        // neighbours, so the fields after it keep their places.
        QVERIFY(request->valueString().contains(QStringLiteral(" <redacted> ")));
        QCOMPARE(request->toString(), request->valueString());
    }

    // Wrapped for the organisation: its id and token, then the request whole.
    void organisationEnvelope()
    {
        const auto request = QSharedPointer<conf::TLPRequestToSpeak>::create(chat(), TLlong(5));
        const tl::TL_invokeInOrganization envelope(7, TLstring("abc"), request);
        // The first 7 is the organisation and the second the chat. The five words of the request
        // follow the token directly, with no length or count in between, so 3 + 5 words give the
        // 32 bytes checked below.
        QCOMPARE(written(envelope),
                 (QList<quint32>{0x99ed7f32, 7, kAbc, 0x18a57810, kPeerChat, 7, 5, 0}));
        QCOMPARE(envelope.byteSize(), 32);
    }
};

// Runs without a GUI application, so no display is needed. The moc output has to be included after
// it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(ConferenceRequestsTest)
#include "tst_conferencerequests.moc"
