// The scheduled meeting requests: exact words, sizes and value strings, the
// first pages of the three meeting lists, their bases and answers, and the
// tokens that print masked.

#include "tl/schema/calls/conference/conferencerequest.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/roles.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace mt = tl::calls::scheduled::meeting;
namespace conf = tl::calls::conference;

using Ids = tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>;
using Users = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>;
using Invited =
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>>;

// Constructor id that goes out ahead of the eight bytes of seconds, so a date takes 12 bytes on
// the wire: at(100) becomes this word, then 100, then 0. The value strings leave it out and show
// only 00000064 00000000.
constexpr quint32 kRealDateTime = 0x05f87329;
// Held unsigned but still fits a signed 64-bit number. The low word travels first, so on the wire
// it reads 0xffffffff, 0x7fffffff.
constexpr quint64 kLatest = Q_UINT64_C(0x7fffffffffffffff);

QSharedPointer<tl::TLRealDateTime> at(quint64 seconds)
{
    return realDateTime(seconds);
}

// Returns the base pointer type so that the result can go straight into an Invited list. On the
// wire one such participant is three words, 12 bytes: its own constructor id, the user id and the
// id of the regular role, which carries no fields. scheduleTail counts on that size.
QSharedPointer<mt::TLInputScheduledMeetingParticipant> regular(int userId)
{
    return QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
        userId, QSharedPointer<tl::TLInputRole>(obj<tl::TL_inputRoleRegular>()));
}

// Wraps the id as a TLlong, so it takes two words: 5 goes out as 5, 0. Serves the requests whose
// single field is a meeting id.
template <class T>
Maker single(quint64 id)
{
    return make<T>(TLlong(id));
}

// Serialises into a fresh stream and splits the bytes into 32-bit words, which lets scheduleTail
// look at a part of the output rather than compare a whole golden row.
QList<quint32> written(const tl::core::RVLObject& object)
{
    TLstream s;
    object.write(s);
    return words(s);
}

}  // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// which supplies its rows. golden compares complete requests with fixed words, scheduleTail and
// kinds check what a row cannot show, and secrets covers the tokens.
class MeetingRequestsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and size; the test server's reader takes the same words back.
    void golden_data()
    {
        // QFETCH looks columns up by name and type at run time, so these names and types must stay
        // the same as in golden().
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        // A request prints its value string in both forms.
        QTest::addColumn<QString>("value");

        // Objects inside a vector carry their own constructor ids, here 0xe4dc9fd8 before user 8
        // and 0xbff61fa1 for the role. The first kTrue belongs to the democracy parameters, the
        // second is the guests flag. The value string drops the ids of nested objects but keeps
        // the vector's, and the role, having no fields, prints as nothing, which leaves the two
        // spaces after 00000008. Don't tidy them away.
        QTest::newRow("schedule, one regular participant, democracy, guests allowed")
            << make<mt::TLPScheduleMeeting>(
                   at(100), TLstring("abc"), Invited{regular(8)},
                   QSharedPointer<conf::TLInputConferenceCallParameters>(
                       QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                           TLBool(true))),
                   TLBool(true), 0)
            << QList<quint32>{0x93be9221, kRealDateTime,
                              100,        0,
                              kAbc,       kVector,
                              1,          0xe4dc9fd8,
                              8,          0xbff61fa1,
                              0xe043c443, kTrue,
                              kTrue,      0}
            << QStringLiteral(
                   "93be9221 00000064 00000000 63626103 1cb5c415 00000001 00000008  997275b5 "
                   "997275b5 00000000");
        // An empty title still takes one zero word, and an empty vector still writes its id and a
        // count of 0. The broadcast parameters are a bare constructor id, so the word right after
        // 0xb0ce8073 is already the guests flag.
        QTest::newRow("schedule, nobody, broadcast, no guests")
            << make<mt::TLPScheduleMeeting>(
                   at(100), TLstring(), Invited(),
                   QSharedPointer<conf::TLInputConferenceCallParameters>(
                       obj<conf::TL_inputConferenceCallParametersBroadcast>()),
                   TLBool(false), 0)
            << QList<quint32>{0x93be9221, kRealDateTime, 100,    0, 0, kVector,
                              0,          0xb0ce8073,    kFalse, 0}
            << QString();
        // The ids are plain 64-bit numbers without a constructor id each, unlike the participants
        // above: 4 bytes of method, 8 of vector id and count, 8 for the meeting make 20.
        QTest::newRow("cancel meeting 5, 20 bytes")
            << make<mt::TLPCancelScheduledMeeting>(Ids{TLlong(5)})
            << QList<quint32>{0xcc3035d4, kVector, 1, 5, 0}
            << QStringLiteral("cc3035d4 1cb5c415 00000001 00000005 00000000");
        QTest::newRow("cancel nothing, 12 bytes")
            << make<mt::TLPCancelScheduledMeeting>(Ids()) << QList<quint32>{0xcc3035d4, kVector, 0}
            << QStringLiteral("cc3035d4 1cb5c415 00000000");
        // An id above 32 bits shows the word order and that the high half survives: 0x100000002
        // goes out as 2, then 1.
        QTest::newRow("cancel two, the second above 32 bits")
            << make<mt::TLPCancelScheduledMeeting>(Ids{TLlong(5), TLlong(Q_UINT64_C(0x100000002))})
            << QList<quint32>{0xcc3035d4, kVector, 2, 5, 0, 2, 1} << QString();

        // One meeting id each: they differ in the first word only.
        const QList<std::pair<const char*, Maker>> byId = {
            {"accept", single<mt::TLPAcceptScheduledMeetingRequest>(5)},
            {"decline", single<mt::TLPDeclineScheduledMeetingRequest>(5)},
            {"start", single<mt::TLPStartScheduledMeeting>(5)},
            {"finish", single<mt::TLPFinishScheduledMeeting>(5)},
            {"renew the invitation link", single<mt::TLPUpdateScheduledMeetingInvitationToken>(5)},
            {"participants", single<mt::TLPGetScheduledMeetingParticipants>(5)},
            {"one meeting", single<mt::TLPGetScheduledMeeting>(5)},
            {"accepted participants", single<mt::TLPGetScheduledMeetingAcceptedParticipants>(5)},
        };
        // Paired with byId by position alone, so a request added, removed or moved there needs the
        // same change here. The loop runs to byId.size(), and a shorter list here would be read
        // past its end.
        const QList<quint32> ids = {0x7ab16fa0, 0xdd7501f9, 0xab24be62, 0xbfade964,
                                    0x306f8b18, 0x43511112, 0xbb32da1e, 0xb9a3edc9};
        for (int i = 0; i < byId.size(); ++i) {
            // The expected value string is built from the same id as the wire words, padded with
            // zeros to eight lower-case hex digits, so both expectations change together.
            QTest::addRow("%s, meeting 5, 12 bytes", byId[i].first)
                << byId[i].second << QList<quint32>{ids[i], 5, 0}
                << QStringLiteral("%1 00000005 00000000").arg(ids[i], 8, 16, QLatin1Char('0'));
        }

        // The method id keeps its leading zero; the token prints masked.
        QTest::newRow("join, empty token, 8 bytes")
            << make<mt::TLPJoinScheduledMeeting>(TLstring()) << QList<quint32>{0x0a85300b, 0}
            << QStringLiteral("0a85300b <redacted>");
        // The printed form is the same as for the empty token, so it does not even tell whether a
        // token was given; only the wire words differ.
        QTest::newRow("join, token abc")
            << make<mt::TLPJoinScheduledMeeting>(TLstring("abc"))
            << QList<quint32>{0x0a85300b, kAbc} << QStringLiteral("0a85300b <redacted>");
        QTest::newRow("invitation information, token abc")
            << make<mt::TLPGetInvitationInfo>(TLstring("abc")) << QList<quint32>{0x422e0839, kAbc}
            << QStringLiteral("422e0839 <redacted>");

        // The first pages: the latest start seen is 0, the earliest the
        // largest signed 64-bit number.
        QTest::newRow("first page of previous meetings")
            << make<mt::TLPGetPreviousScheduledMeetings>(at(kLatest), 15)
            << QList<quint32>{0xadf85a66, kRealDateTime, 0xffffffff, 0x7fffffff, 15}
            << QStringLiteral("adf85a66 ffffffff 7fffffff 0000000f");
        // Same shape as the previous-meetings request, but it starts from 0 instead of kLatest.
        // The page size 15 is a single word, printed in hex as 0000000f.
        QTest::newRow("first page of upcoming meetings")
            << make<mt::TLPGetUpcomingScheduledMeetings>(at(0), 15)
            << QList<quint32>{0xf45a5514, kRealDateTime, 0, 0, 15}
            << QStringLiteral("f45a5514 00000000 00000000 0000000f");
        QTest::newRow("first page of meeting requests")
            << make<mt::TLPGetScheduledMeetingsRequests>(at(0), 15)
            << QList<quint32>{0x1180e58f, kRealDateTime, 0, 0, 15}
            << QStringLiteral("1180e58f 00000000 00000000 0000000f");

        QTest::newRow("add nobody, 20 bytes")
            << make<mt::TLPAddParticipantToScheduledMeeting>(TLlong(5), Users())
            << QList<quint32>{0x9fe8c060, 5, 0, kVector, 0}
            << QStringLiteral("9fe8c060 00000005 00000000 1cb5c415 00000000");
        // The user is an object in a vector, so its constructor id 0x78e80271 is on the wire but
        // missing from the value string. Its second field is 64 bits wide and goes out as 2, 1.
        // That gives nine words, 36 bytes.
        QTest::newRow("add user 8, 36 bytes")
            << make<mt::TLPAddParticipantToScheduledMeeting>(
                   TLlong(5), Users{QSharedPointer<tl::TL_inputUser>::create(
                                  8, TLlong(Q_UINT64_C(0x100000002)))})
            << QList<quint32>{0x9fe8c060, 5, 0, kVector, 1, 0x78e80271, 8, 2, 1}
            << QStringLiteral(
                   "9fe8c060 00000005 00000000 1cb5c415 00000001 00000008 00000002 00000001");
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);
        // The value goes in twice because a request is expected to print the same in both forms; a
        // row therefore needs only one value column.
        checkGolden(make, requestReader(), wire, value, value);
    }

    // The scheduling request ends in the guests flag and the trailing 0.
    void scheduleTail_data()
    {
        QTest::addColumn<bool>("guests");
        QTest::newRow("guests allowed") << true;
        QTest::newRow("no guests") << false;
    }

    void scheduleTail()
    {
        QFETCH(bool, guests);
        // Uses two participants and a title that needs padding, so that the size below depends on
        // every variable part of the request.
        const mt::TLPScheduleMeeting request(
            at(1), TLstring("Weekly"), Invited{regular(8), regular(9)},
            obj<conf::TL_inputConferenceCallParametersModerated>(), TLBool(guests), 0);
        const QList<quint32> wire = written(request);
        // Only the last two words are compared. This ties the guests flag to its place right
        // before the trailing 0, whatever the parameters in front of it contain.
        QCOMPARE(wire.mid(wire.size() - 2), (QList<quint32>{guests ? kTrue : kFalse, 0}));
        // 32 with the start, the title, two participants of 12, parameters of 12.
        QCOMPARE(request.byteSize(), 32 + 8 + 2 * 12 + 12);
        // 32 is the method id 4, the start 12, the vector id and count 8, the guests flag 4 and
        // the trailing number 4. "Weekly" is one length byte plus six characters, padded to 8. The
        // total is 76 bytes, and the 19 words really written must agree with what byteSize()
        // computes.
        QCOMPARE(wire.size() * 4, request.byteSize());
    }

    // Bases and answers: organisation requests all but the invitation
    // look-up, which any authorisation of the organisation may send; no
    // peer accessor anywhere.
    void kinds()
    {
        // These are compile-time checks: a changed base or answer type stops the build of this
        // test instead of failing at run time. The negated ones matter as much, since they keep a
        // request from gaining a second kind of authorisation through another base.
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPScheduleMeeting>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPJoinScheduledMeeting>);
        static_assert(
            std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPAddParticipantToScheduledMeeting>);
        static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, mt::TLPScheduleMeeting>);
        static_assert(
            std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, mt::TLPGetInvitationInfo>);
        static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPGetInvitationInfo>);
        static_assert(!std::is_base_of_v<tl::TLAuthorizedRequest, mt::TLPGetInvitationInfo>);
        static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, mt::TLPGetInvitationInfo>);
        static_assert(!std::is_base_of_v<tl::TLConversationRequest, mt::TLPGetInvitationInfo>);
        static_assert(!std::is_base_of_v<tl::TLConferenceCallRequest, mt::TLPJoinScheduledMeeting>);

        static_assert(
            std::is_same_v<mt::TLPScheduleMeeting::Answer, mt::TLScheduleMeetingResponse>);
        // RVLVoid and plain void are different answer types here. Cancel, accept and join use the
        // former, while adding a participant and fetching one meeting use the latter, so one
        // cannot replace the other without breaking an assertion.
        static_assert(std::is_same_v<mt::TLPCancelScheduledMeeting::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<mt::TLPAcceptScheduledMeetingRequest::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<mt::TLPJoinScheduledMeeting::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<mt::TLPGetInvitationInfo::Answer, mt::TLInvitationInfo>);
        static_assert(std::is_same_v<mt::TLPUpdateScheduledMeetingInvitationToken::Answer,
                                     mt::TLInvitationTokenResponse>);
        static_assert(std::is_same_v<mt::TLPGetPreviousScheduledMeetings::Answer,
                                     mt::TLGetScheduledMeetingsResponse>);
        static_assert(std::is_same_v<mt::TLPGetScheduledMeetingParticipants::Answer,
                                     mt::TLScheduledMeetingParticipants>);
        static_assert(std::is_same_v<mt::TLPAddParticipantToScheduledMeeting::Answer, void>);
        static_assert(std::is_same_v<mt::TLPGetScheduledMeeting::Answer, void>);

        mt::TLPGetInvitationInfo lookUp(TLstring("abc"));
        // The stream holds a well-formed look-up for "abc", so the exception comes from fromStream
        // itself and not from bad input. The cursor still at 0 shows that it throws before reading
        // a word.
        TLstream stream = streamOf({0x422e0839, kAbc});
        QCOMPARE(exceptionText([&] { lookUp.fromStream(stream); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        QCOMPARE(stream.readCursor(), 0);
    }

    // Invitation tokens travel whole and never print.
    void secrets()
    {
        // The two tokens differ in length, 12 and 10 characters, which with the length byte and
        // padding take 16 and 12 bytes on the wire.
        checkSecret(QSharedPointer<mt::TLPJoinScheduledMeeting>::create(TLstring("inv-A1b2C3d4")),
                    "inv-A1b2C3d4", QString());
        checkSecret(QSharedPointer<mt::TLPGetInvitationInfo>::create(TLstring("inv-Z9y8X7")),
                    "inv-Z9y8X7", QString());
    }
};

// The guiless variant creates a QCoreApplication, so the test runs without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MeetingRequestsTest)
#include "tst_meetingrequests.moc"
