// The values that describe a conference call before joining it: its kind
// from and to the protocol, what a user picks when starting one, and the two
// invitation answers without a chat.

#include "base/appmanager/meetinginvitationinfo.h"
#include "tests/base/history/messagerig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/root/datetime.h"

#include <QTest>

using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::base::JoinableConferenceCall;
using crv::base::MeetingInvitationInfo;
using tl::core::TLBool;
namespace conf = tl::calls::conference;

namespace {

using msgrig::decoded;

// Gives the serialized form as plain 32-bit words. The constructor id comes first and the fields
// follow in the order they are written, which lets a test compare a whole object at once.
QList<quint32> wordsOf(const tl::TLModel& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    QList<quint32> words;
    for (int i = 0; i < stream.size(); ++i)
        words.append(quint32(stream[i]));
    return words;
}

// Takes the encoding of a boolean from TLBool itself, so the expected words contain no number of
// their own. It relies on a boolean taking up the first word of the stream.
quint32 boolWord(bool value)
{
    tl::core::TLstream stream;
    TLBool(value).write(stream);
    return quint32(stream[0]);
}

}  // namespace

class TestConferenceCallParams : public QObject {
    Q_OBJECT

private slots:
    void types_data();
    void types();
    void params();
    void meetingWithoutChat();
    void anonymousChatCallLink();
};

// A row with a protocol object tests reading it. A null one makes the test build the type from
// kind, video and speak instead. "written" holds the words expected when the type is sent back.
void TestConferenceCallParams::types_data()
{
    QTest::addColumn<QSharedPointer<conf::TLConferenceCallType>>("protocol");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("speak");
    QTest::addColumn<QList<quint32>>("written");

    // This protocol type is created without arguments, so video allowed and speaking not allowed
    // follow from the kind alone. On the way back only the constructor id is written.
    QTest::newRow("broadcast")
        << decoded<conf::TLConferenceCallType>(conf::TL_conferenceCallTypeBroadcast())
        << int(ConferenceCallType::Broadcast) << true << false
        << QList<quint32>{conf::TL_inputConferenceCallParametersBroadcast::kTypeId};
    // The democracy's defaultAllowedToSpeak is not sent.
    QTest::newRow("democracy") << QSharedPointer<conf::TLConferenceCallType>()
                               << int(ConferenceCallType::Democracy) << true << false
                               << QList<quint32>{
                                      conf::TL_inputConferenceCallParametersDemocracy::kTypeId,
                                      boolWord(true)};
    // The two booleans differ on purpose: if they were exchanged while reading or writing, equal
    // values would hide it.
    QTest::newRow("moderated") << decoded<conf::TLConferenceCallType>(
                                      conf::TL_conferenceCallTypeModerated(TLBool(false),
                                                                           TLBool(true)))
                               << int(ConferenceCallType::Moderated) << false << true
                               << QList<quint32>{
                                      conf::TL_inputConferenceCallParametersModerated::kTypeId,
                                      boolWord(false), boolWord(true)};
}

void TestConferenceCallParams::types()
{
    QFETCH(QSharedPointer<conf::TLConferenceCallType>, protocol);
    QFETCH(int, kind);
    QFETCH(bool, video);
    QFETCH(bool, speak);
    QFETCH(QList<quint32>, written);
    // From here on both sources are treated alike, so a type read from the protocol and one built
    // by hand have to meet the same expectations.
    const ConferenceCallType type =
        protocol ? ConferenceCallType(protocol)
                 : ConferenceCallType(ConferenceCallType::Type(kind), video, speak);
    QCOMPARE(int(type.type()), kind);
    QCOMPARE(type.videoAllowed(), video);
    QCOMPARE(type.defaultAllowedToSpeak(), speak);
    const QSharedPointer<conf::TLInputConferenceCallParameters> input = type.toTL();
    QVERIFY(input);
    // Comparing the words checks the constructor, the number of fields and their order in one
    // step.
    QCOMPARE(wordsOf(*input), written);
}

void TestConferenceCallParams::params()
{
    const ConferenceCallParams params(
        ConferenceCallType(ConferenceCallType::Moderated, true, false), true);
    QCOMPARE(params.type().type(), ConferenceCallType::Moderated);
    QVERIFY(params.type().videoAllowed());
    QVERIFY(!params.type().defaultAllowedToSpeak());
    QVERIFY(params.cameraOn());
    // The same type with the camera off shows that the choice is kept apart from whether the type
    // allows video.
    QVERIFY(!ConferenceCallParams(params.type(), false).cameraOn());

    // A default object is a valid "nothing to join": its call is null and its invitation has an
    // empty token.
    const JoinableConferenceCall joinable;
    QVERIFY(!joinable.call);
    QVERIFY(joinable.invitation.isTokenEmpty());
}

void TestConferenceCallParams::meetingWithoutChat()
{
    // The answer is written and read back before use. Reading gives the abstract type, and the
    // cast yields null if another constructor came back, which the check below reports.
    const auto answer =
        decoded<tl::calls::scheduled::meeting::TLInvitationInfo>(
            tl::calls::scheduled::meeting::TL_invitationInfo(
                tl::core::TLlong(900), tl::core::TLstring("Planning"), TLBool(false),
                QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(1700000000)),
                tl::core::TLint(0), QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()))
            .dynamicCast<tl::calls::scheduled::meeting::TL_invitationInfo>();
    QVERIFY(answer);
    const MeetingInvitationInfo info(QStringLiteral("m"), *answer);
    QVERIFY(info.isMeeting());
    QVERIFY(!info.hasPeer());
    // The type reads Chat even though there is no peer, so hasPeer() has to be asked before the id
    // is used.
    QCOMPARE(info.peerId().type, ::PeerId::Chat);
    QVERIFY(info.call().isNull());
    // The empty call info leaves a null call, yet its type can still be read: Democracy without
    // video, with speaking allowed. Callers must test isNull() rather than judge by the type.
    QCOMPARE(info.call().type().type(), ConferenceCallType::Democracy);
    QVERIFY(!info.call().type().videoAllowed());
    QVERIFY(info.call().type().defaultAllowedToSpeak());
}

void TestConferenceCallParams::anonymousChatCallLink()
{
    // Filled in directly, without a trip through the stream. Only the peer and the title are set;
    // the other fields keep their defaults.
    tl::conversation::TL_conferenceCallInvitationTokenInfo answer;
    answer.peer =
        QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(tl::core::TLlong(41));
    answer.chatTitle = tl::core::TLstring("Guests");
    const MeetingInvitationInfo info(QStringLiteral("c"), answer);
    QVERIFY(info.isAnonymousChat());
    QVERIFY(!info.isMeeting());
    // This kind of invitation has no start time, and 0 stands for that.
    QCOMPARE(info.startAt(), qint64(0));
    QCOMPARE(info.peerId(), (::PeerId{::PeerId::AnonymousChat, 41}));
}

// These are plain values without any colours or windows, so the test runs on a core application
// and needs no display.
QTEST_GUILESS_MAIN(TestConferenceCallParams)
#include "tst_conferencecallparams.moc"
