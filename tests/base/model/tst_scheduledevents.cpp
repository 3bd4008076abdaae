// The model's records of planned and past calls: scheduled calls, meetings
// with their participant lists and iCalendar text, and recent calls. The
// calendar text is also read back by a real iCalendar parser (the system
// Python's icalendar module).

#include "app/core/clock.h"
#include "app/platform/calendarhandoff.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace crv::base;
using crv::base::meetings::MeetingParticipant;
using crv::base::meetings::ScheduledMeeting;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace meet = tl::calls::scheduled::meeting;

namespace {

// The organization passed to each TestContext below. No check in these tests reads it back.
constexpr qint32 kOrganization = 7;

using msgrig::decoded;

// The wire type holds an unsigned 64-bit number, hence the cast. The tests pass only positive
// seconds, so the value stays the same through it.
QSharedPointer<tl::TLRealDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// Builds a meeting record, passes it through decoded() and narrows the result to the concrete
// type. The cast gives null if another constructor comes back, and callers dereference the result
// at once, so the record must stay a TL_scheduledMeeting. The defaults are relied on below: 42 and
// 1700000000 form the UID that vEventText expects, "token-1" is the token that
// equalTokenOrIdTellsNothing repeats, and a chat id of 0 means the meeting has no chat.
QSharedPointer<meet::TL_scheduledMeeting> meetingRecord(qint64 id, const QString& title,
                                                        qint32 chatId = 0, qint32 by = 42,
                                                        qint64 startAt = 1700000000)
{
    const QSharedPointer<meet::TLScheduledMeeting> read =
        decoded<meet::TLScheduledMeeting>(meet::TL_scheduledMeeting(
            TLlong(quint64(id)), TLint(by), TLstring(title.toUtf8().toStdString()), at(startAt),
            TLstring("token-1"), TLint(chatId), TLBool(true), TLBool(false)));
    return read.dynamicCast<meet::TL_scheduledMeeting>();
}

// The call counterpart of meetingRecord, with the same rule that the cast must succeed. The
// scheduler -5, the title "Sync" and the audio-only flag are fixed here and checked in
// scheduledCallFields, so a change here must be made there too.
QSharedPointer<tl::calls::scheduled::TL_scheduledCall> callRecord(
    qint64 id, const QSharedPointer<tl::TLPeer>& peer, qint64 startAt = 1700000000)
{
    const QSharedPointer<tl::calls::scheduled::TLScheduledCall> read =
        decoded<tl::calls::scheduled::TLScheduledCall>(tl::calls::scheduled::TL_scheduledCall(
            TLlong(quint64(id)), peer, TLint(-5), TLstring("Sync"), at(startAt), TLBool(true)));
    return read.dynamicCast<tl::calls::scheduled::TL_scheduledCall>();
}

QSharedPointer<tl::TLPeer> chatPeer(qint32 id)
{
    return QSharedPointer<tl::TL_peerChat>::create(TLint(id));
}

// Writes each notice down as a short string. One list comparison then checks which notices came,
// how many, in what order and with which arguments. The inherited constructor takes the meeting
// and subscribes to it.
class RecordingMeetingSubscriber : public meetings::ScheduledMeetingSubscriber {
public:
    using ScheduledMeetingSubscriber::ScheduledMeetingSubscriber;

    QStringList events;

    void onParticipantsLoaded() override { events.append(QStringLiteral("loaded")); }
    void onParticipantAdded(const MeetingParticipant& p) override
    {
        events.append(QStringLiteral("added(%1)").arg(p.userId()));
    }
    void onParticipantChanged(const MeetingParticipant& p) override
    {
        // Holds the user id and the role, but not the invitation status. A test that cares about
        // the status has to read it from the meeting's participant list.
        events.append(QStringLiteral("changed(%1,%2)").arg(p.userId()).arg(p.role()));
    }
};

QStringList names(const rig::RecordingMember& member)
{
    return member.names();
}

}  // namespace

class TestScheduledEvents : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them. The storage root is
    // moved into the temporary directory so that the tests stay away from the user's own data, and
    // the colours are loaded because meetingAvatar compares against the style's palette.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
        crv::gui::style.loadColors();
    }

    void meetingAvatar_data();
    void meetingAvatar();
    void requestAndClosedNotices();
    void scheduledCallStatus();
    void scheduledCallFields();
    void meetingStatusAndChat();
    void equalTokenOrIdTellsNothing();
    void meetingParticipants();
    void participantUserFoundLater();
    void destroyedMeetingDetachesSubscribers();
    void invitationStatusFromTL_data();
    void invitationStatusFromTL();
    void recentCalls();
    void titlesWithoutDirectionControls();

    void vEventText();
    void calendarFrame();
    void parserReadsEvent_data();
    void parserReadsEvent();

private:
    // A member rather than a local of initTestCase, because the directory is deleted with its
    // QTemporaryDir and the storage root has to exist for the whole run.
    QTemporaryDir dir_;
};

void TestScheduledEvents::meetingAvatar_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("titled") << QStringLiteral("weekly sync") << QStringLiteral("W");
    QTest::newRow("untitled") << QString() << QStringLiteral("?");
}

// The avatar text is the first letter of the title in upper case, so "weekly sync" gives "W", and
// an empty title gives "?". Both colours come from the meeting id, 31, and not from the title, so
// renaming a meeting would not recolour it.
void TestScheduledEvents::meetingAvatar()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    rig::TestContext context(kOrganization);
    ScheduledMeeting meeting(context.model(), *meetingRecord(31, title), false);
    QCOMPARE(meeting.avatarText(), text);
    QCOMPARE(meeting.avatarColor(0)->color, crv::gui::style.peerColor(31, true, 0)->color);
    QCOMPARE(meeting.avatarColor(1)->color, crv::gui::style.peerColor(31, true, 1)->color);
    QVERIFY(!meeting.avatarPhoto(40));
}

void TestScheduledEvents::requestAndClosedNotices()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    // Both events start as requests (the last argument), which makes the setRequest(true) calls
    // below changes to an equal value. The empty list checked after them also shows that
    // constructing an event sends no notice.
    ScheduledMeeting meeting(context.model(), *meetingRecord(31, QStringLiteral("Plan")), true);
    ScheduledCall call(context.model(), *callRecord(4, chatPeer(3)), true);

    // Already set: nothing.
    meeting.setRequest(true);
    call.setRequest(true);
    QVERIFY(member.calls.isEmpty());

    call.setClosed(true);
    // The order of the two notices is part of the check. A call reports itself first and the list
    // second, while a meeting, further down, reports the list first and itself second.
    QCOMPARE(names(member), (QStringList{"onScheduledCallUpdated", "onScheduledCallsChanged"}));
    QCOMPARE(member.calls.first().object, static_cast<const void*>(&call));
    // Closing twice is one change: the count stays at the two notices of the first setClosed.
    call.setClosed(true);
    QCOMPARE(member.calls.size(), 2);

    member.calls.clear();
    meeting.setClosed(true);
    QCOMPARE(names(member),
             (QStringList{"onScheduledMeetingsChanged", "onScheduledMeetingUpdated"}));
    QVERIFY(meeting.isClosed());
    // The request flag is still set here, since nothing cleared it. Being closed is enough to end
    // an open request.
    QVERIFY(!meeting.isOpenRequest());
}

// A call has status 0 while its request is open and 1 once the request is answered or the call is
// closed. Closing therefore moves a call's status, whereas a meeting's status does not react to it
// in meetingStatusAndChat.
void TestScheduledEvents::scheduledCallStatus()
{
    rig::TestContext context(kOrganization);
    ScheduledCall answered(context.model(), *callRecord(4, chatPeer(3)), true);
    QVERIFY(answered.isOpenRequest());
    QCOMPARE(answered.status(), 0);
    answered.setRequest(false);
    QCOMPARE(answered.status(), 1);

    ScheduledCall closed(context.model(), *callRecord(5, chatPeer(3)), true);
    closed.setClosed(true);
    QCOMPARE(closed.status(), 1);
    QCOMPARE(closed.type(), int(ScheduledEvent::Call));
    QCOMPARE(closed.toScheduledCall(), &closed);
    QVERIFY(!closed.toScheduledMeeting());
}

void TestScheduledEvents::scheduledCallFields()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // An unknown peer: null, and the key's peer is {255, 0}.
    ScheduledCall unknown(model, *callRecord(4, chatPeer(3)), false);
    // This call is built before chat 3 exists in the model and the next one after it, from equal
    // records. The difference in peer and key therefore comes from the model alone.
    QVERIFY(!unknown.peer());
    QCOMPARE(unknown.key().peer, PeerId{});
    QCOMPARE(unknown.key().callId, quint64(4));

    RVChat* chat = model->findOrCreateChat(3);
    ScheduledCall known(model, *callRecord(4, chatPeer(3)), false);
    QCOMPARE(known.peer(), static_cast<RVPeerData*>(chat));
    // The key joins the peer and the call id, so call 4 has a different key once its peer is
    // known.
    QCOMPARE(known.key().peer, (PeerId{PeerId::Chat, 3}));
    // The scheduler id is a signed 32-bit number on the wire and must be widened with its sign.
    // Read as unsigned, -5 would become 4294967291.
    QCOMPARE(known.scheduledBy(), qint64(-5));
    QVERIFY(known.isAudioOnly());
    QCOMPARE(known.copyTitle(), QStringLiteral("Sync"));
    QCOMPARE(known.startAt(), qint64(1700000000));
}

// Walks one meeting through its three states: 0 for an open request, 1 once it is answered but has
// no chat, and 2 when a chat id is set.
void TestScheduledEvents::meetingStatusAndChat()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    RVModel* model = context.model();
    ScheduledMeeting request(model, *meetingRecord(31, QStringLiteral("Plan")), true);
    QCOMPARE(request.status(), 0);
    request.setRequest(false);
    QCOMPARE(request.status(), 1);
    QVERIFY(!request.hasChat());
    QVERIFY(!request.chat());

    // Drops whatever setRequest(false) recorded, so that the comparison below sees only the
    // notices of setChatId.
    member.calls.clear();
    request.setChatId(77);
    QCOMPARE(request.status(), 2);
    QCOMPARE(names(member),
             (QStringList{"onScheduledMeetingsChanged", "onScheduledMeetingUpdated"}));
    QCOMPARE(member.calls.last().object, static_cast<const void*>(&request));
    // Closing does not change the status.
    request.setClosed(true);
    QCOMPARE(request.status(), 2);

    // Not in the model yet: asked again next time, then kept.
    QVERIFY(!request.chat());
    // The same meeting object must find the chat now, although its last lookup gave null. If that
    // null were remembered, a meeting loaded before its chat would stay without one.
    RVChat* chat = model->findOrCreateChat(77);
    QCOMPARE(request.chat(), chat);
    QCOMPARE(request.type(), int(ScheduledEvent::Meeting));
    QCOMPARE(request.toScheduledMeeting(), &request);
    QCOMPARE(request.id(), quint64(31));
    QCOMPARE(request.scheduledBy(), qint64(42));
    QVERIFY(request.isOwn());
}

void TestScheduledEvents::equalTokenOrIdTellsNothing()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    // The record already carries chat 9 and "token-1", so the two setters below repeat present
    // values and must stay silent.
    ScheduledMeeting meeting(context.model(), *meetingRecord(31, QStringLiteral("Plan"), 9), false);
    QCOMPARE(meeting.invitationToken(), QStringLiteral("token-1"));
    meeting.setChatId(9);
    meeting.setInvitationToken(QStringLiteral("token-1"));
    QVERIFY(member.calls.isEmpty());
    meeting.setInvitationToken(QStringLiteral("token-2"));
    // A new token changes only this meeting, so there is no onScheduledMeetingsChanged here,
    // unlike after setChatId or setClosed.
    QCOMPARE(names(member), (QStringList{"onScheduledMeetingUpdated"}));
    QCOMPARE(meeting.invitationToken(), QStringLiteral("token-2"));
}

void TestScheduledEvents::meetingParticipants()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    ScheduledMeeting meeting(context.model(), *meetingRecord(31, QStringLiteral("Plan")), false);
    RecordingMeetingSubscriber subscriber(&meeting);
    QCOMPARE(subscriber.meeting(), &meeting);
    // The same subscriber twice is one entry.
    meeting.addSubscriber(&subscriber);

    // The numbers after the meeting are user id, role and invitation status. Replacing the whole
    // list is told as one "loaded", not as one "added" for each participant.
    meeting.setParticipants(
        {MeetingParticipant(&meeting, 1, 6, 2), MeetingParticipant(&meeting, 2, 1, 1)});
    QVERIFY(meeting.addParticipant(MeetingParticipant(&meeting, 3, 1, 1)));
    // Adding user 2 again is refused: it returns false, sends no notice and does not overwrite the
    // entry. Changing an entry is the job of updateParticipant, which in turn refuses user 9
    // instead of adding it.
    QVERIFY(!meeting.addParticipant(MeetingParticipant(&meeting, 2, 2, 2)));
    QVERIFY(meeting.updateParticipant(MeetingParticipant(&meeting, 2, 2, 3)));
    QVERIFY(!meeting.updateParticipant(MeetingParticipant(&meeting, 9, 2, 3)));
    QCOMPARE(subscriber.events, (QStringList{"loaded", "added(3)", "changed(2,2)"}));

    // Users 1 and 2 came with the list and 3 was added, which makes three. User 2 is still at
    // index 1, so the update replaced the entry in place, with role 2 and status 3.
    QCOMPARE(meeting.participants().size(), 3);
    QCOMPARE(meeting.participants().at(1).role(), 2);
    QCOMPARE(meeting.participants().at(1).invitationStatus(), 3);
    QVERIFY(meeting.hasParticipant(3));
    QVERIFY(!meeting.hasParticipant(9));
    // The Context hears nothing of the list.
    QVERIFY(member.calls.isEmpty());
}

// The participant holds a user id, and user() looks it up in the model. The first null must not
// stick, because a participant list can arrive before its users do. The cast only gives QCOMPARE
// the same pointer type on both sides.
void TestScheduledEvents::participantUserFoundLater()
{
    rig::TestContext context(kOrganization);
    ScheduledMeeting meeting(context.model(), *meetingRecord(31, QStringLiteral("Plan")), false);
    MeetingParticipant participant(&meeting, 17, 1, 1);
    QVERIFY(!participant.user());
    RVUser* user = context.model()->findOrCreateUser(17);
    QCOMPARE(participant.user(), static_cast<CallerUser*>(user));
}

void TestScheduledEvents::destroyedMeetingDetachesSubscribers()
{
    rig::TestContext context(kOrganization);
    // Held by pointers so that the test can choose the order of destruction: the meeting goes
    // first, while both subscribers still exist.
    auto meeting = std::make_unique<ScheduledMeeting>(
        context.model(), *meetingRecord(31, QStringLiteral("Plan")), false);
    RecordingMeetingSubscriber first(meeting.get());
    auto second = std::make_unique<RecordingMeetingSubscriber>(meeting.get());
    meeting.reset();
    // The dying meeting must clear its subscribers' pointers. Otherwise their destructors would
    // try to unsubscribe from freed memory.
    QVERIFY(!first.meeting());
    QVERIFY(!second->meeting());
    QVERIFY(first.events.isEmpty());
    // Destroying a subscriber afterwards touches nothing.
    second.reset();
}

void TestScheduledEvents::invitationStatusFromTL_data()
{
    QTest::addColumn<QSharedPointer<meet::TLInvitationStatus>>("status");
    QTest::addColumn<int>("code");
    // Each pointer is converted to the base type by hand, because Qt Test compares the type of the
    // value with the declared column type and does not convert between them.
    QTest::newRow("pending") << QSharedPointer<meet::TLInvitationStatus>(
                                    QSharedPointer<meet::TL_invitationStatusPending>::create())
                             << 1;
    QTest::newRow("accepted") << QSharedPointer<meet::TLInvitationStatus>(
                                     QSharedPointer<meet::TL_invitationStatusAccepted>::create())
                              << 2;
    QTest::newRow("declined") << QSharedPointer<meet::TLInvitationStatus>(
                                     QSharedPointer<meet::TL_invitationStatusDeclined>::create())
                              << 3;
    // A null status is allowed and gives 0, which none of the three real statuses uses.
    QTest::newRow("none") << QSharedPointer<meet::TLInvitationStatus>() << 0;
}

void TestScheduledEvents::invitationStatusFromTL()
{
    QFETCH(QSharedPointer<meet::TLInvitationStatus>, status);
    QFETCH(int, code);
    QCOMPARE(MeetingParticipant::invitationStatusFromTL(status), code);
}

void TestScheduledEvents::recentCalls()
{
    rig::TestContext context(kOrganization);
    const auto record = [](const char* title) {
        const QSharedPointer<tl::calls::recent::TLRecentCall> read =
            decoded<tl::calls::recent::TLRecentCall>(tl::calls::recent::TL_recentCall(
                TLlong(12), chatPeer(3), QSharedPointer<tl::calls::TL_callTypeRegular>::create(),
                TLstring(title), TLBool(true), at(1600000000), TLint(65), TLBool(true)));
        return read.dynamicCast<tl::calls::recent::TL_recentCall>();
    };
    const RecentCall untitled(context.model(), *record(""));
    // An empty title is shown as "---", so a row in the list is not blank. This differs from
    // scheduled meetings, whose title stays empty and whose avatar falls back to "?".
    QCOMPARE(untitled.title(), QStringLiteral("---"));
    QVERIFY(!untitled.peer());
    const RecentCall titled(context.model(), *record("Standup"));
    QCOMPARE(titled.title(), QStringLiteral("Standup"));
    QCOMPARE(titled.callId(), qint64(12));
    QVERIFY(titled.isOutgoing());
    QCOMPARE(titled.createdAt(), qint64(1600000000));
    QCOMPARE(titled.duration(), 65);
    QVERIFY(titled.isStarted());
}

// Titles stand inside other words ("Delete \"%0\"?"): they cannot reverse them.
void TestScheduledEvents::titlesWithoutDirectionControls()
{
    rig::TestContext context(kOrganization);
    ScheduledMeeting meeting(
        context.model(), *meetingRecord(31, QStringLiteral("\u202Eweekly\u2066 sync\u2069\u202C")),
        false);
    // Only the control characters go; the space in the middle stays. The avatar letter is taken
    // from the cleaned title, otherwise it would be the invisible U+202E instead of "W".
    QCOMPARE(meeting.copyTitle(), QStringLiteral("weekly sync"));
    QCOMPARE(meeting.avatarText(), QStringLiteral("W"));
    ScheduledMeeting onlyControls(context.model(),
                                  *meetingRecord(32, QStringLiteral("\u202B\u2067")), false);
    QCOMPARE(onlyControls.copyTitle(), QString());
    QCOMPARE(onlyControls.avatarText(), QStringLiteral("?"));
    // The same cleaning covers low control codes such as U+0010, U+0001 and U+0007, both around
    // the words and between them.
    ScheduledMeeting commands(
        context.model(),
        *meetingRecord(33, u"\u0010\u0001\u0010weekly\u0010\u0007\u0001\u0010 sync"_qs), false);
    QCOMPARE(commands.copyTitle(), QStringLiteral("weekly sync"));

    const auto record = [](const char* title) {
        const QSharedPointer<tl::calls::recent::TLRecentCall> read =
            decoded<tl::calls::recent::TLRecentCall>(tl::calls::recent::TL_recentCall(
                TLlong(12), chatPeer(3), QSharedPointer<tl::calls::TL_callTypeRegular>::create(),
                TLstring(title), TLBool(true), at(1600000000), TLint(65), TLBool(true)));
        return read.dynamicCast<tl::calls::recent::TL_recentCall>();
    };
    QCOMPARE(RecentCall(context.model(), *record("\u202DStand\u202Aup\u202C")).title(),
             QStringLiteral("Standup"));
    // The title is cleaned before it is tested for emptiness. In the other order, a title made
    // only of controls would pass as non-empty and then show as nothing.
    QCOMPARE(RecentCall(context.model(), *record("\u2068\u2069")).title(), QStringLiteral("---"));
}

void TestScheduledEvents::vEventText()
{
    // The server clock is far from the local one, so the stamp shows which
    // one was read.
    crv::appClock()->setServerTime(1600000000);
    rig::TestContext context(kOrganization);
    const ScheduledMeeting meeting(context.model(), *meetingRecord(31, QStringLiteral("Plan")),
                                   false);
    // The clock can move to the next second while the text is built, so it is read on both sides
    // and either reading is accepted for the stamp.
    const qint32 before = crv::appClock()->serverTime();
    const QString text = meeting.toVEvent();
    const qint32 after = crv::appClock()->serverTime();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The seven lines are joined by CRLF with none after the last. The calendar frame adds that
    // final break itself, as calendarFrame shows.
    QCOMPARE(lines.size(), 7);
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    QCOMPARE(lines.at(0), QStringLiteral("BEGIN:VEVENT"));
    // Organizer and start time, joined by a hyphen. The meeting id, 31, is not part of it.
    QCOMPARE(lines.at(1), QStringLiteral("UID:42-1700000000"));
    QVERIFY2(
        lines.at(2) == QStringLiteral("DTSTAMP:") + ScheduledMeeting::formatVEventTime(before) ||
            lines.at(2) == QStringLiteral("DTSTAMP:") + ScheduledMeeting::formatVEventTime(after),
        qPrintable(lines.at(2)));
    // 1600000000 is 13 September 2020 in UTC. A stamp taken from the local clock would show a
    // later month.
    QVERIFY(lines.at(2).startsWith(QStringLiteral("DTSTAMP:202009")));
    // 1700000000 is 14 November 2023, 22:13:20 UTC. The trailing Z marks UTC, so the text must not
    // depend on the time zone of the machine.
    QCOMPARE(lines.at(3), QStringLiteral("DTSTART:20231114T221320Z"));
    QCOMPARE(lines.at(4), QStringLiteral("DURATION:PT1H0M0S"));
    QCOMPARE(lines.at(5), QStringLiteral("SUMMARY:Plan"));
    QCOMPARE(lines.at(6), QStringLiteral("END:VEVENT"));
    QCOMPARE(ScheduledMeeting::formatVEventTime(0), QStringLiteral("19700101T000000Z"));
}

void TestScheduledEvents::calendarFrame()
{
    QBuffer buffer;
    // The buffer is not open yet, so writing has to fail and say so through the return value. This
    // check must stay above open().
    QVERIFY(!crv::system::writeIcsCalendar(QStringLiteral("x"), &buffer));
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(crv::system::writeIcsCalendar(
        QStringLiteral("BEGIN:VEVENT\r\nSUMMARY:Weekly\r\nEND:VEVENT"), &buffer));
    QCOMPARE(buffer.data(), QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                       "SUMMARY:Weekly\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
}

// The second column is what the parser must return. It differs from the title only where the title
// has CRLF: the pair comes back as a single line feed. The "injected" rows must come back as one
// summary text; if their line breaks were written raw, the parser would see an extra property or a
// second event.
void TestScheduledEvents::parserReadsEvent_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("plain") << QStringLiteral("Plan") << QStringLiteral("Plan");
    const QString special = QStringLiteral("a, b; c\\d");
    QTest::newRow("separators and backslash") << special << special;
    QTest::newRow("line feed") << QStringLiteral("two\nlines") << QStringLiteral("two\nlines");
    QTest::newRow("injected property") << QStringLiteral("x\r\nATTENDEE:mailto:a@b.c")
                                       << QStringLiteral("x\nATTENDEE:mailto:a@b.c");
    QTest::newRow("injected event")
        << QStringLiteral("x\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:y")
        << QStringLiteral("x\nEND:VEVENT\nBEGIN:VEVENT\nSUMMARY:y");
    QString longTitle;
    // Each round adds 2 + 4 octets of UTF-8 but three UTF-16 units, so the title has 600 octets in
    // 300 units. Folding has to count octets, and must not cut inside a character, or the title
    // read back would differ.
    for (int i = 0; i < 100; ++i)
        longTitle += QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80");  // é and an emoji
    QTest::newRow("200 wide characters") << longTitle << longTitle;
    QTest::newRow("empty") << QString() << QString();
}

// Takes a title the whole way: into a meeting, out as an event, framed into a file, and through a
// separate Python process that gets the calendar and the expected title.
void TestScheduledEvents::parserReadsEvent()
{
    QFETCH(QString, title);
    QFETCH(QString, readBack);
    rig::TestContext context(kOrganization);
    const ScheduledMeeting meeting(context.model(), *meetingRecord(31, title), false);
    const QString event = meeting.toVEvent();
    // Folded lines stay within 75 octets.
    for (const QString& line : event.split(QStringLiteral("\r\n")))
        QVERIFY2(line.toUtf8().size() <= 75, qPrintable(line));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile calendar(dir.filePath(QStringLiteral("event.ics")));
    QVERIFY(calendar.open(QIODevice::WriteOnly));
    QVERIFY(crv::system::writeIcsCalendar(event, &calendar));
    // Closing flushes the file, which must happen before the reader process opens it.
    calendar.close();
    // The expected title travels in a file and not as an argument, so line breaks, an empty title
    // and wide characters arrive as exact UTF-8 bytes.
    QFile expected(dir.filePath(QStringLiteral("title.txt")));
    QVERIFY(expected.open(QIODevice::WriteOnly));
    expected.write(readBack.toUtf8());
    expected.close();

    QProcess reader;
    // Joins the error channel to the output, so that a Python traceback ends up in the failure
    // message below.
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QStringLiteral(BRIVOLA_SYSTEM_PYTHON3),
                 {QStringLiteral(BRIVOLA_SOURCE_DIR "/tests/base/model/icsreader.py"),
                  calendar.fileName(), expected.fileName()});
    QVERIFY2(reader.waitForStarted(), BRIVOLA_SYSTEM_PYTHON3);
    QVERIFY(reader.waitForFinished(60000));
    const QByteArray output = reader.readAll();
    // Both parts are needed, because the exit code means nothing after a crash.
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             output.constData());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestScheduledEvents)
#include "tst_scheduledevents.moc"
