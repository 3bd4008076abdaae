// Scheduled meeting objects: exact words and sizes, printed texts, paged
// lists, the factories' refusals and the tokens that print redacted.

#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/roles.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLObject;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace mt = tl::calls::scheduled::meeting;
namespace conf = tl::calls::conference;

// Meeting `id` by user 2 at `start`, own, no guests, empty title and token.
QSharedPointer<mt::TL_scheduledMeeting> meeting(quint64 id, quint64 start)
{
    // The positional arguments follow the printed field order: id, scheduledBy 2, title, startAt,
    // invitationToken, chatId 0, isOwn true, tempUsersAllowed false. The expected words and texts
    // below rest on these values, so a change here must be carried into meetingWords() and the
    // printed rows.
    return QSharedPointer<mt::TL_scheduledMeeting>::create(
        TLlong(id), 2, TLstring(), realDateTime(start), TLstring(), 0, true, false);
}

// Words that meeting(id, start) must write: constructor id, low and high half of the id,
// scheduledBy, title, date-time id, low and high half of the start, token, chat id and two Bools.
// Both parameters are 32 bits wide and the high halves are fixed at zero, so it fits values below
// 2^32. The refusal rows overwrite indexes 5 and 11 and depend on this order.
QList<quint32> meetingWords(quint32 id, quint32 start)
{
    return {0x0be311f1, id, 0, 2, 0, 0x05f87329, start, 0, 0, 0, kTrue, kFalse};
}

// The admin role and the accepted status have no fields, so the object takes four words: its own
// id, the user id and two nested constructor ids.
QSharedPointer<mt::TL_scheduledMeetingParticipant> participant(int userId)
{
    return QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
        userId, QSharedPointer<tl::TL_roleAdmin>::create(),
        QSharedPointer<mt::TL_invitationStatusAccepted>::create());
}

// Serves both page constructors, since they share the two fields filled here. An empty id list
// gives a page without meetings.
template <class Page>
QSharedPointer<Page> page(QList<quint64> ids)
{
    auto out = QSharedPointer<Page>::create();
    // Start times are derived from the ids, so ids 1 and 2 start at 1001 and 1002. Neighbours then
    // differ in two fields, and a swapped or repeated item shows in the words.
    for (quint64 id : ids)
        out->meetings.append(meeting(id, 1000 + id));
    // This empty object is what the rows expect as kNoEntities at the end of a page.
    out->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    return out;
}

// Meeting 5 with an empty title, not joined, starting at 6 in chat 7, with the call info that has
// no fields. The encoding and text rows both take this function as their factory, so they describe
// the same object.
QSharedPointer<mt::TL_invitationInfo> invitation()
{
    return QSharedPointer<mt::TL_invitationInfo>::create(
        TLlong(5), TLstring(), false, realDateTime(6), 7,
        QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create());
}

}  // namespace

// Qt Test runs the private slots as test functions; a slot with the suffix _data runs first and
// fills the table for its namesake. QFETCH finds a column by name and type, so a renamed or
// retyped column must change in both slots.
class MeetingsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and byte size; every object reads back to the same words and text.
    void encodings_data()
    {
        // Rows stream their cells in the order of these columns. The readers are given the
        // abstract types, so reading back goes through the factory that picks the constructor by
        // the first word.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        // Twelve words of 4 bytes give the 48. An empty string still takes one zero word.
        QTest::newRow("meeting, empty title and token, 48 bytes")
            << from<mt::TL_scheduledMeeting>([] { return meeting(1, 3); })
            << reader<mt::TLScheduledMeeting>() << meetingWords(1, 3);
        // The id with all bits set fills two words with ones and user -1 a third. The start 2^32
        // splits into 0 and 1, which fixes that the low half goes first. The Bools are the reverse
        // of the row above, so exchanging them would show.
        QTest::newRow("meeting abc in chat 4, guests allowed")
            << make<mt::TL_scheduledMeeting>(TLlong(~quint64(0)), -1, TLstring("abc"),
                                             realDateTime(Q_UINT64_C(0x100000000)), TLstring("abc"),
                                             4, false, true)
            << reader<mt::TLScheduledMeeting>()
            << QList<quint32>{0x0be311f1, 0xffffffff, 0xffffffff, 0xffffffff, kAbc,   0x05f87329,
                              0,          1,          kAbc,       4,          kFalse, kTrue};
        QTest::newRow("participant, admin, accepted")
            << from<mt::TL_scheduledMeetingParticipant>([] { return participant(5); })
            << reader<mt::TLScheduledMeetingParticipant>()
            << QList<quint32>{0x54e167de, 5, 0x3333420c, 0xb86d50ab};
        // The three statuses have no fields: the id word is the whole object, and the factory has
        // nothing else to go by.
        QTest::newRow("status pending")
            << make<mt::TL_invitationStatusPending>() << reader<mt::TLInvitationStatus>()
            << QList<quint32>{0x6d16ab07};
        QTest::newRow("status accepted")
            << make<mt::TL_invitationStatusAccepted>() << reader<mt::TLInvitationStatus>()
            << QList<quint32>{0xb86d50ab};
        QTest::newRow("status declined")
            << make<mt::TL_invitationStatusDeclined>() << reader<mt::TLInvitationStatus>()
            << QList<quint32>{0xb9ede6ed};
        // The input participant takes its role from the input family and has no status, hence
        // three words where the participant above has four.
        QTest::newRow("input participant, regular")
            << from<mt::TL_inputScheduledMeetingParticipant>([] {
                   return QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
                       5, QSharedPointer<tl::TL_inputRoleRegular>::create());
               })
            << reader<mt::TLInputScheduledMeetingParticipant>()
            << QList<quint32>{0xe4dc9fd8, 5, 0xbff61fa1};
        // The 64-bit id 9 takes two words, low half first, and the token follows.
        QTest::newRow("schedule response")
            << make<mt::TL_scheduleMeetingResponse>(TLlong(9), TLstring("abc"))
            << reader<mt::TLScheduleMeetingResponse>() << QList<quint32>{0x415aca81, 9, 0, kAbc};
        // An empty list still writes its vector id and a zero count, and the entities follow
        // directly.
        QTest::newRow("last page, no meetings")
            << from<mt::TL_getScheduledMeetingsResponse>(
                   [] { return page<mt::TL_getScheduledMeetingsResponse>({}); })
            << reader<mt::TLGetScheduledMeetingsResponse>()
            << QList<quint32>{0x18ddb88d, kVector, 0} + kNoEntities;
        QTest::newRow("slice, no meetings") << from<mt::TL_getScheduledMeetingsResponseSlice>([] {
            return page<mt::TL_getScheduledMeetingsResponseSlice>({});
        }) << reader<mt::TLGetScheduledMeetingsResponse>()
                                            << QList<quint32>{0xc7f2dff5, kVector, 0} + kNoEntities;
        // Three head words, two meetings of 12 words, then the entities. The starts 1001 and 1002
        // come from page(), which adds 1000 to the id.
        QTest::newRow("slice, two meetings") << from<mt::TL_getScheduledMeetingsResponseSlice>([] {
            return page<mt::TL_getScheduledMeetingsResponseSlice>({1, 2});
        }) << reader<mt::TLGetScheduledMeetingsResponse>()
                                             << QList<quint32>{0xc7f2dff5, kVector, 2} +
                                                    meetingWords(1, 1001) + meetingWords(2, 1002) +
                                                    kNoEntities;
        // Built by hand because page() fills a list called `meetings`, while this type holds
        // `participants`.
        QTest::newRow("participants, one")
            << from<mt::TL_scheduledMeetingParticipants>([] {
                   auto list = QSharedPointer<mt::TL_scheduledMeetingParticipants>::create();
                   list->participants.append(participant(5));
                   list->mentionedUserEntities =
                       QSharedPointer<tl::TL_mentionedUserEntities>::create();
                   return list;
               })
            << reader<mt::TLScheduledMeetingParticipants>()
            << QList<quint32>{0xe1ffa5b7, kVector, 1, 0x54e167de, 5, 0x3333420c, 0xb86d50ab} +
                   kNoEntities;
        QTest::newRow("new invitation token")
            << make<mt::TL_invitationTokenResponse>(TLstring("abc"))
            << reader<mt::TLInvitationTokenResponse>() << QList<quint32>{0x51a7f8d0, kAbc};
        // The call info without a call is its constructor id alone, so the field takes a word even
        // when there is no call to describe.
        QTest::newRow("invitation, no call, 40 bytes")
            << from<mt::TL_invitationInfo>(invitation) << reader<mt::TLInvitationInfo>()
            << QList<quint32>{0x1736852b, 5, 0, 0, kFalse, 0x05f87329, 6, 0, 7, 0x60f4d411};
        // Nested objects are written in place. After chat 7 come the call info id, the 64-bit call
        // id 8, the moderated type with its two Bools and the service id: nine words plus seven
        // make 16, or 64 bytes.
        QTest::newRow("invitation to a running moderated call")
            << from<mt::TL_invitationInfo>([] {
                   return QSharedPointer<mt::TL_invitationInfo>::create(
                       TLlong(5), TLstring("abc"), true, realDateTime(6), 7,
                       QSharedPointer<conf::TL_conferenceCallInfo>::create(
                           TLlong(8),
                           QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(true, true),
                           QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
               })
            << reader<mt::TLInvitationInfo>()
            << QList<quint32>{0x1736852b, 5, 0, kAbc,       kTrue, 0x05f87329, 6,         0, 7,
                              0xedcc18e1, 8, 0, 0x3ca8c5a1, kTrue, kTrue,      0xfe776461};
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
        // `text` is the labelled form, `value` the bare hex words. The bare form joins fields with
        // one space and an object without fields adds nothing, so participant 5 gives 00000005 and
        // two trailing spaces.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // Roles and statuses have no fields: their lines end right after " = ".
        QTest::newRow("participant")
            << from<mt::TL_scheduledMeetingParticipant>([] { return participant(5); })
            << QStringLiteral("\t[userId] = 5\n\t[role] = \n\t[invitationStatus] = ")
            << QStringLiteral("00000005  ");
        // The nested date-time puts its own tab and label after `startAt`. The bare form leaves
        // out its constructor id 0x05f87329, prints 64-bit values as two words, low half first,
        // and prints Bools as their ids, 997275b5 for true and bc799737 for false.
        QTest::newRow("meeting")
            << from<mt::TL_scheduledMeeting>([] { return meeting(1, 3); })
            << QStringLiteral(
                   "\t[id] = 1\n\t[scheduledBy] = 2\n\t[title] = \"\"\n"
                   "\t[startAt] = \t[timestamp] = 3\n"
                   "\t[invitationToken] = <redacted>\n\t[chatId] = 0\n"
                   "\t[isOwn] = true\n\t[tempUsersAllowed] = false")
            << QStringLiteral(
                   "00000001 00000000 00000002 00000000 00000003 00000000 <redacted> "
                   "00000000 997275b5 bc799737");
        QTest::newRow("status declined")
            << make<mt::TL_invitationStatusDeclined>() << QString() << QString();
        // The open `callInfo` label and the trailing space in the value belong to the expected
        // output, because this call info has no fields to print. Trimming the literals would break
        // the row.
        QTest::newRow("invitation")
            << from<mt::TL_invitationInfo>(invitation)
            << QStringLiteral(
                   "\t[meetingId] = 5\n\t[title] = \"\"\n\t[isJoined] = false\n"
                   "\t[startAt] = \t[timestamp] = 6\n\t[chatId] = 7\n\t[callInfo] = ")
            << QStringLiteral("00000005 00000000 00000000 bc799737 00000006 00000000 00000007 ");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // A refused read throws with the location of the type asked for (nested
    // types with their own) and leaves the cursor where it stopped; one bad
    // item loses the whole reply.
    void refusals_data()
    {
        // `cursor` counts words. A factory that refuses an id leaves the cursor on that word,
        // while a wrong Bool, vector id or item count has already been consumed, so the cursor
        // then stands one past it.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const auto status = reader<mt::TLInvitationStatus>();
        QTest::newRow("status on a role")
            << status << QList<quint32>{0x3333420c}
            << QStringLiteral("TLInvitationStatus::create : [bad type id : 0x3333420c]") << 0;
        // The declined id plus one: a near miss must be refused like a foreign id.
        QTest::newRow("status one above declined")
            << status << QList<quint32>{0xb9ede6ee}
            << QStringLiteral("TLInvitationStatus::create : [bad type id : 0xb9ede6ee]") << 0;
        // The word after the id stays unread, since the factory decides on the id alone.
        QTest::newRow("meeting on an invitation")
            << reader<mt::TLScheduledMeeting>() << QList<quint32>{0x1736852b, 5}
            << QStringLiteral("TLScheduledMeeting::create : [bad type id : 0x1736852b]") << 0;

        // Index 5 is the date-time id inside the meeting. The constructor id, the two halves of
        // the id, the user and the title take words 0 to 4, so the nested factory stops at 5.
        QList<quint32> dateTime = meetingWords(1, 3);
        dateTime[5] = 0xa73f9ba1;  // tl::TL_dateTime, not a real date-time
        QTest::newRow("meeting start as another date-time")
            << reader<mt::TLScheduledMeeting>() << dateTime
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0xa73f9ba1]") << 5;
        // Index 11 is the second Bool and the last word. Its id is read before it is checked, so
        // the cursor ends at 12, behind the whole meeting.
        QList<quint32> badBool = meetingWords(1, 3);
        badBool[11] = 0;
        QTest::newRow("meeting with a bad Bool")
            << reader<mt::TLScheduledMeeting>() << badBool
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 12;
        // Roles and input roles have separate factories, and this row and the next cross them in
        // both directions. Both stop at word 2, after the constructor id and the user id.
        QTest::newRow("participant with an input role")
            << reader<mt::TLScheduledMeetingParticipant>()
            << QList<quint32>{0x54e167de, 5, 0xbff61fa1, 0xb86d50ab}
            << QStringLiteral("TLRole::create : [bad type id : 0xbff61fa1]") << 2;
        QTest::newRow("input participant with a role")
            << reader<mt::TLInputScheduledMeetingParticipant>()
            << QList<quint32>{0xe4dc9fd8, 5, 0x9333bf80}
            << QStringLiteral("TLInputRole::create : [bad type id : 0x9333bf80]") << 2;
        // Nine good words come first, so the refused id sits at index 9, where the accepted rows
        // have a call info id.
        QTest::newRow("invitation with a call for its call info")
            << reader<mt::TLInvitationInfo>()
            << QList<quint32>{0x1736852b, 5, 0, 0, kFalse, 0x05f87329, 6, 0, 7, 0xf1c2b5ba}
            << QStringLiteral("TLConferenceCallInfo::create : [bad type id : 0xf1c2b5ba]") << 9;

        // The page head takes 3 words and the first meeting 12, so the bad second item starts at
        // word 15.
        QList<quint32> secondBad = QList<quint32>{0x18ddb88d, kVector, 2} + meetingWords(1, 1) +
                                   QList<quint32>{0x54e167de, 5, 0x3333420c, 0xb86d50ab} +
                                   kNoEntities;
        QTest::newRow("page whose second meeting is a participant")
            << reader<mt::TLGetScheduledMeetingsResponse>() << secondBad
            << QStringLiteral("TLScheduledMeeting::create : [bad type id : 0x54e167de]") << 15;
        // The zero count at word 2 ends the list, so word 3 must be the id of the entities. The id
        // of the empty call info stands there instead.
        QTest::newRow("page without its entities")
            << reader<mt::TLGetScheduledMeetingsResponse>()
            << QList<quint32>{0xc7f2dff5, kVector, 0, 0x60f4d411}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x60f4d411]") << 3;
        // 0xffffffff is read as the signed count -1 and refused before an item is read. The count
        // is word 2, hence cursor 3.
        QTest::newRow("page count -1")
            << reader<mt::TLGetScheduledMeetingsResponse>()
            << QList<quint32>{0x18ddb88d, kVector, 0xffffffff} + kNoEntities
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        // The boxed vector checks its id before its contents, and the message names both the id it
        // accepts and the one it met.
        QTest::newRow("participants in a map")
            << reader<mt::TLScheduledMeetingParticipants>()
            << QList<quint32>{0xe1ffa5b7, 0x2dc6d526, 0} + kNoEntities
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad "
                   "id: 0x2dc6d526)]")
            << 2;
        // The low byte 0x08 announces eight bytes of text, but the word holds three more and the
        // stream ends. The empty message sends the row to the looser check in refusals(), which
        // does not use the cursor.
        QTest::newRow("token response cut short")
            << reader<mt::TLInvitationTokenResponse>() << QList<quint32>{0x51a7f8d0, 0x63626108}
            << QString() << -1;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);

        // Rows with an expected message get the full check of message and cursor; the return keeps
        // them out of the looser one below.
        if (!what.isEmpty()) {
            checkRefusal(read, wire, what, cursor);
            return;
        }
        TLstream stream = streamOf(wire);
        // exceptionText() gives "no exception" when the call returns normally, so a different text
        // means that the read threw.
        QVERIFY2(exceptionText([&] { read(stream); }) != QStringLiteral("no exception"),
                 "read succeeded");
    }

    // The two page constructors differ in their first word only; both come
    // from one factory and the accessor tells them apart.
    void pages()
    {
        TLstream last, slice;
        page<mt::TL_getScheduledMeetingsResponse>({1})->write(last);
        page<mt::TL_getScheduledMeetingsResponseSlice>({1})->write(slice);
        // mid(1) drops the constructor id and leaves the list and the entities to compare.
        QCOMPARE(words(last).mid(1), words(slice).mid(1));
        QCOMPARE(words(last).first(), 0x18ddb88du);
        QCOMPARE(words(slice).first(), 0xc7f2dff5u);

        // Both streams go to the same abstract factory, so the choice of constructor rests on the
        // first word.
        const auto readLast = mt::TLGetScheduledMeetingsResponse::create(last);
        const auto readSlice = mt::TLGetScheduledMeetingsResponse::create(slice);
        // The accessor for the other constructor must give null, so that callers can branch on it.
        QVERIFY(readLast->asGetScheduledMeetingsResponse());
        QVERIFY(!readLast->asGetScheduledMeetingsResponseSlice());
        QVERIFY(readSlice->asGetScheduledMeetingsResponseSlice());
        QVERIFY(!readSlice->asGetScheduledMeetingsResponse());

        // The fields are reached through the abstract type.
        const QSharedPointer<mt::TLGetScheduledMeetingsResponse> any = readSlice;
        QCOMPARE(any->meetings.size(), 1);
        const QSharedPointer<mt::TLScheduledMeeting> first = any->meetings.first();
        QCOMPARE(first->id.value, quint64(1));
        // page() sets the start to 1000 plus the id, which makes 1001 for meeting 1.
        QCOMPARE(first->startAt->timestamp().value, quint64(1001));
        QVERIFY(first->isOwn.value);
        QVERIFY(any->mentionedUserEntities->asMentionedUserEntities());

        // Two statuses back to back: the first read must take exactly one word, or the second
        // would begin in the wrong place. The cursor goes from 0 to 1 to 2.
        TLstream statuses = streamOf({0xb9ede6ed, 0x6d16ab07});
        QVERIFY(mt::TLInvitationStatus::create(statuses)->asInvitationStatusDeclined());
        QCOMPARE(statuses.readCursor(), 1);
        QVERIFY(mt::TLInvitationStatus::create(statuses)->asInvitationStatusPending());
        QCOMPARE(statuses.readCursor(), 2);
    }

    // Invitation tokens print redacted and travel unchanged.
    void secrets_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");

        // The part 51e0b7d2 occurs in no other field of the rows, so finding it in a printed text
        // means that the token was printed.
        const TLstring token("inv-51e0b7d2");
        QTest::newRow("meeting") << make<mt::TL_scheduledMeeting>(TLlong(1), 2, TLstring("t"),
                                                                  realDateTime(3), token, 0, true,
                                                                  false)
                                 << reader<mt::TLScheduledMeeting>();
        QTest::newRow("schedule response") << make<mt::TL_scheduleMeetingResponse>(TLlong(9), token)
                                           << reader<mt::TLScheduleMeetingResponse>();
        QTest::newRow("new invitation token") << make<mt::TL_invitationTokenResponse>(token)
                                              << reader<mt::TLInvitationTokenResponse>();
    }

    void secrets()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);

        const QSharedPointer<RVLObject> object = make();
        // The bare form prints a string as hex words, in which its characters cannot be
        // recognised. The token is therefore searched for twice, as readable text and as the hex
        // that an ordinary string would give.
        const QString hidden = TLstring("inv-51e0b7d2").valueString();
        for (const QString& printed : {object->toString(), object->valueString()}) {
            QVERIFY(printed.contains(QStringLiteral("<redacted>")));
            QVERIFY2(!printed.contains(QStringLiteral("51e0b7d2")), qPrintable(printed));
            QVERIFY2(!printed.contains(hidden), qPrintable(printed));
        }
        TLstream stream;
        object->write(stream);
        // The announced size must match the bytes that write() produced.
        QCOMPARE(object->byteSize(), stream.byteSize());
        const auto back = read(stream);
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), words(stream));
        // The round trip alone would also pass if the redacted mark had been written, so this
        // looks for the real token's first word. Its bytes, low one first, are 0c 69 6e 76.
        QVERIFY(words(stream).contains(0x766e690cu));  // length 12, "inv"
    }
};

// Provides main() with a core application and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MeetingsTest)
#include "tst_meetings.moc"
