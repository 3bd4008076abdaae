// The model's calls side: scheduled calls, meetings, recent calls, the
// calendar range and day marks, the running conference calls, the paging
// values across reset and clear, and the desktop notifications withdrawn
// when an event stops being an open request.

#include "base/history/desktopnotifier.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/userid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace crv::base;
using crv::base::meetings::ScheduledMeeting;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace conf = tl::calls::conference;
namespace meet = tl::calls::scheduled::meeting;
namespace sched = tl::calls::scheduled;

namespace {

// Passed to each context the tests build and written into the conference records, so a call and
// the context it lands in name the same organization.
constexpr qint32 kOrganization = 7;
// The largest qint64 is what an earliest start or a lowest id is expected to hold before anything
// is loaded. A minimum taken against it yields the first loaded value: min(kNone, 300) is 300.
constexpr qint64 kNone = std::numeric_limits<qint64>::max();

using msgrig::decoded;

// The seconds go through quint64 because the protocol integer is unsigned. A negative time would
// wrap to a huge value, so callers pass positive seconds.
QSharedPointer<tl::TLRealDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// The peer is named only by its chat id. Building the record creates no chat in a model, so a test
// that needs a known peer calls findOrCreateChat first. The default start suits tests where the
// time does not matter.
QSharedPointer<sched::TLScheduledCall> callRecord(qint64 id, qint32 chat, qint64 startAt = 1000)
{
    return decoded<sched::TLScheduledCall>(sched::TL_scheduledCall(
        TLlong(quint64(id)), QSharedPointer<tl::TL_peerChat>::create(TLint(chat)), TLint(3),
        TLstring("Call"), at(startAt), TLBool(false)));
}

// A chatId of 0 stands for a meeting without a chat. The count and day mark tests pass other ids
// where a meeting has to be told apart by its chat.
QSharedPointer<meet::TLScheduledMeeting> meetingRecord(qint64 id, qint64 startAt, qint32 chatId = 0)
{
    return decoded<meet::TLScheduledMeeting>(
        meet::TL_scheduledMeeting(TLlong(quint64(id)), TLint(3), TLstring("Meeting"), at(startAt),
                                  TLstring("t"), TLint(chatId), TLBool(false), TLBool(false)));
}

// The result is cast to the concrete type because addRecentCall is given the record itself and not
// the base pointer. Only the id varies, since the recent list and its offset are checked by id
// alone.
QSharedPointer<tl::calls::recent::TL_recentCall> recentRecord(qint64 id)
{
    return decoded<tl::calls::recent::TLRecentCall>(
               tl::calls::recent::TL_recentCall(
                   TLlong(quint64(id)), QSharedPointer<tl::TL_peerChat>::create(TLint(3)),
                   QSharedPointer<tl::calls::TL_callTypeRegular>::create(), TLstring("r"),
                   TLBool(false), at(100), TLint(5), TLBool(true)))
        .dynamicCast<tl::calls::recent::TL_recentCall>();
}

// Takes either kind of conference peer, so chats and anonymous chats share one recipe. The call
// type is broadcast and the initiator is participant 8, which conferenceCallsListed reads back as
// isBroadcast and CallParticipantId(0, 8).
QSharedPointer<conf::TLConferenceCall> conferenceRecord(
    const QSharedPointer<conf::TLConferencePeer>& peer, qint64 callId)
{
    return decoded<conf::TLConferenceCall>(conf::TL_conferenceCall(
        TLint(kOrganization), TLlong(quint64(callId)), peer,
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(8)), TLint(0),
        QSharedPointer<conf::TL_conferenceCallTypeBroadcast>::create(), TLBool(false),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
}

// Shortcut for the common case of an ordinary chat as the peer.
QSharedPointer<conf::TLConferenceCall> conferenceRecord(qint32 chat, qint64 callId)
{
    return conferenceRecord(QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat)),
                            callId);
}

// The reference points into the record and owns nothing. It may be used with a temporary record
// inside one call expression, because the temporary pointer lives until that full expression ends;
// it must not be stored beyond it.
sched::TL_scheduledCall& asCall(const QSharedPointer<sched::TLScheduledCall>& record)
{
    return *record->asScheduledCall();
}

// The lifetime rule of asCall holds here too.
meet::TL_scheduledMeeting& asMeeting(const QSharedPointer<meet::TLScheduledMeeting>& record)
{
    return *record->asScheduledMeeting();
}

// The reports are merged and delivered from the event loop.
int reportsOf(const rig::RecordingMember& member, const void* peer)
{
    // Posted events are sent first and then the loop runs once, so a report still queued by the
    // model reaches the recorder before anything is counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A report counts only when its object is this peer and its value is exactly AllUpdateFlags; a
    // partial set of flags adds nothing. The recorder is not cleared here, so the results of later
    // calls accumulate: 1, then 2 after one more report.
    int n = 0;
    for (const rig::Call& call : member.calls)
        n += call.name == QLatin1String("onPeerUpdated") && call.object == peer &&
                     call.value == RVPeerData::AllUpdateFlags
                 ? 1
                 : 0;
    return n;
}

// Counts how often the call it follows is destroyed. It follows one call at a time, set through
// setConferenceCall, so a test with two calls needs two watchers.
class DestroyWatcher : public ConferenceCallSubscriber {
public:
    int destroyed = 0;
    void onConferenceCallDestroyed() override { ++destroyed; }
};

// Fills the callbacks with empty bodies so that an object can be created. Its use is the meeting
// pointer of the base class, which must turn null when the model deletes the meeting.
class NoopMeetingSubscriber : public meetings::ScheduledMeetingSubscriber {
public:
    using ScheduledMeetingSubscriber::ScheduledMeetingSubscriber;
    void onParticipantsLoaded() override {}
    void onParticipantAdded(const meetings::MeetingParticipant&) override {}
    void onParticipantChanged(const meetings::MeetingParticipant&) override {}
};

// Keys are returned in queue order, so comparing the lists checks both which notices remain and
// that their order is kept.
QStringList queuedKeys()
{
    QStringList keys;
    for (const crv::DesktopNotification& record : crv::DesktopNotifier::instance()->queue())
        keys.append(record.key);
    return keys;
}

// The key goes in as the last argument of notify, and queuedKeys reads it back from the record.
// The text repeats it only to give the notice some content.
void queueKeyed(const QString& key)
{
    crv::DesktopNotification record;
    record.text = key;
    crv::DesktopNotifier::instance()->notify(record, false, {}, key);
}

}  // namespace

// Every slot builds its own context, so no model state passes from one test or data row to the
// next. Shared between them are the storage folder and the process-wide notifier, which
// notificationsWithdrawn deletes when it is done.
class TestCallsRegistry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the storage root already points into the
    // temporary folder when the first context is built.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    }

    void scheduledCallsAnnounced_data();
    void scheduledCallsAnnounced();
    void sameCallKeptFromFirstList_data();
    void sameCallKeptFromFirstList();
    void scheduledCallPaging();
    void meetingsPaging();
    void recentCalls();
    void calendarRange_data();
    void calendarRange();
    void calendarEventsAdded();
    void calendarDayMarks();
    void dayMarksInKeyOrder();
    void openCounts();
    void conferenceCallsListed();
    void emptyConferenceListReportsEveryKnownPeer();
    void conferenceCallReplaced();
    void conferenceCallFullInfo();
    void resetAndClear();
    void notificationsWithdrawn();

private:
    // Deletes its folder when the test object goes away, so it has to outlive every context that
    // uses the storage root.
    QTemporaryDir dir_;
};

// Index 0 is the list of requests and index 1 the scheduled calls. Both announce the added call;
// only a request is followed by the notice that the calls changed.
void TestCallsRegistry::scheduledCallsAnnounced_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<bool>("request");
    QTest::newRow("requests") << 0 << QStringList{"onScheduledCallAdded", "onScheduledCallsChanged"}
                              << true;
    QTest::newRow("scheduled") << 1 << QStringList{"onScheduledCallAdded"} << false;
}

void TestCallsRegistry::scheduledCallsAnnounced()
{
    QFETCH(int, index);
    QFETCH(QStringList, heard);
    QFETCH(bool, request);
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVChat* chat = model->findOrCreateChat(3);
    // Attached after the chat is created, so that nothing reported for the new chat gets into the
    // compared list of names.
    rig::RecordingMember member(&context);
    ScheduledEvent* event = model->addScheduledCall(asCall(callRecord(5, 3)), index);
    QVERIFY(event);
    QCOMPARE(member.names(), heard);
    QCOMPARE(event->isOpenRequest(), request);
    // A call is found by peer and call id together. The same peer with id 6 must find nothing,
    // which shows that the call id takes part in the lookup.
    const ScheduledCallKey key{chat->peerId(), 5};
    QCOMPARE(model->scheduledCall(key), event);
    QVERIFY(!model->scheduledCall(ScheduledCallKey{chat->peerId(), 6}));
}

void TestCallsRegistry::sameCallKeptFromFirstList_data()
{
    QTest::addColumn<bool>("knownPeer");
    // An unknown peer gives the key {255, 0}, and the second add finds the
    // same record through it.
    QTest::newRow("unknown peer") << false;
    QTest::newRow("known peer") << true;
}

// The call is added to list 1 and then offered to list 0. The second add must return the first
// object, leave it a scheduled call and announce nothing more.
void TestCallsRegistry::sameCallKeptFromFirstList()
{
    QFETCH(bool, knownPeer);
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    if (knownPeer)
        model->findOrCreateChat(3);
    rig::RecordingMember member(&context);
    ScheduledEvent* first = model->addScheduledCall(asCall(callRecord(5, 3)), 1);
    ScheduledEvent* second = model->addScheduledCall(asCall(callRecord(5, 3)), 0);
    QCOMPARE(second, first);
    QVERIFY(!first->isOpenRequest());
    QCOMPARE(member.names(), (QStringList{"onScheduledCallAdded"}));
    QCOMPARE(model->scheduledCalls().size(), 1);
    // With an unknown peer the record is stored under the fallback key, so a lookup by chat 3 is
    // meaningful only in the row where the chat exists.
    if (knownPeer)
        QCOMPARE(model->scheduledCall(ScheduledCallKey{PeerId{PeerId::Chat, 3}, 5}), first);
}

// The latest start is kept separately for each list index and is a running maximum, from which the
// next page can continue.
void TestCallsRegistry::scheduledCallPaging()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->findOrCreateChat(3);
    tl::core::TLptrVector<sched::TLScheduledCall> page;
    // The highest start is in the middle of the page, so taking the last record's time (500)
    // instead of the maximum (700) would fail.
    page << callRecord(1, 3, 400) << callRecord(2, 3, 700) << callRecord(3, 3, 500);
    model->addScheduledCalls(page, 1);
    QCOMPARE(model->scheduledCallsLatestStart(1), 700);
    // Loading list 1 must leave the value of list 0 at its starting 0.
    QCOMPARE(model->scheduledCallsLatestStart(0), 0);
    // Calls already stored count too.
    tl::core::TLptrVector<sched::TLScheduledCall> again;
    again << callRecord(2, 3, 700);
    model->addScheduledCalls(again, 0);
    QCOMPARE(model->scheduledCallsLatestStart(0), 700);
    // Call 2 came in twice but is stored once: four records, three calls.
    QCOMPARE(model->scheduledCalls().size(), 3);
    // Raising never lowers: 600 is below the stored 700, so the value stays.
    model->raiseScheduledCallsLatestStart(600, 1);
    QCOMPARE(model->scheduledCallsLatestStart(1), 700);
}

// Meetings keep both ends of what was loaded, per list index. The starts 500, 300 and 900 put
// neither end in the first record, so both a minimum and a maximum have to be taken.
void TestCallsRegistry::meetingsPaging()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    rig::RecordingMember member(&context);
    tl::core::TLptrVector<meet::TLScheduledMeeting> page;
    page << meetingRecord(1, 500) << meetingRecord(2, 300) << meetingRecord(3, 900);
    model->addScheduledMeetings(page, 2);
    QCOMPARE(model->meetingsEarliestStart(2), qint64(300));
    QCOMPARE(model->meetingsLatestStart(2), qint64(900));
    // The lists not loaded keep their starting values: kNone for the earliest start and 0 for the
    // latest, which any later real start replaces.
    for (uint index : {0u, 1u}) {
        QCOMPARE(model->meetingsEarliestStart(index), kNone);
        QCOMPARE(model->meetingsLatestStart(index), qint64(0));
    }
    QCOMPARE(member.names(), (QStringList{"onScheduledMeetingAdded", "onScheduledMeetingAdded",
                                          "onScheduledMeetingAdded"}));

    // Index 0 is the requests; a stored meeting is returned unchanged.
    member.calls.clear();
    tl::core::TLptrVector<meet::TLScheduledMeeting> requests;
    requests << meetingRecord(4, 200) << meetingRecord(1, 500);
    model->addScheduledMeetings(requests, 0);
    // Two records give one added meeting: number 4 is new and, being a request, brings the second
    // notice, while number 1 is already stored and brings none.
    QCOMPARE(member.names(),
             (QStringList{"onScheduledMeetingAdded", "onScheduledMeetingsChanged"}));
    QVERIFY(model->scheduledMeeting(4)->isOpenRequest());
    QVERIFY(!model->scheduledMeeting(1)->isOpenRequest());
    // Meeting 1 stays out of the requests but its start still counts for the page, so the range is
    // 200 to 500 and not 200 to 200.
    QCOMPARE(model->meetingsEarliestStart(0), qint64(200));
    QCOMPARE(model->meetingsLatestStart(0), qint64(500));
    QCOMPARE(model->scheduledMeetings().size(), 4);
    QVERIFY(!model->scheduledMeeting(99));
}

// The offset is the lowest id loaded so far. It goes from kNone to 50 and then to 20, and the
// repeated 50 does not move it back up.
void TestCallsRegistry::recentCalls()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    rig::RecordingMember member(&context);
    QCOMPARE(model->recentCallsOffset(), kNone);
    RecentCall* later = model->addRecentCall(*recentRecord(50));
    RecentCall* earlier = model->addRecentCall(*recentRecord(20));
    // A known id returns the stored object, so the names below hold two notices for three adds.
    QCOMPARE(model->addRecentCall(*recentRecord(50)), later);
    QCOMPARE(member.names(), (QStringList{"onRecentCallAdded", "onRecentCallAdded"}));
    QCOMPARE(model->recentCallsOffset(), qint64(20));
    // Id 20 comes before 50 although it was added after it.
    QCOMPARE(model->recentCalls(), (QList<RecentCall*>{earlier, later}));
    QCOMPARE(model->recentCall(50), later);
    QVERIFY(!model->recentCall(51));
    // Lowering never raises: 30 is above the stored 20.
    model->lowerRecentCallsOffset(30);
    QCOMPARE(model->recentCallsOffset(), qint64(20));
}

// Each row lists periods as a flat run of pairs and the range expected after all of them. Each end
// moves on its own: after 100 to 200, the period 50 to 150 moves the start to 50 but leaves the
// end at 200.
void TestCallsRegistry::calendarRange_data()
{
    QTest::addColumn<QList<qint64>>("periods");  // from, to, ...
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::newRow("first period") << QList<qint64>{100, 200} << qint64(100) << qint64(200);
    QTest::newRow("earlier start") << QList<qint64>{100, 200, 50, 150} << qint64(50) << qint64(200);
    // Both ends move, so the range stays what was loaded.
    QTest::newRow("wider on both sides")
        << QList<qint64>{100, 200, 50, 150, 40, 300} << qint64(40) << qint64(300);
    QTest::newRow("later end") << QList<qint64>{100, 200, 150, 400} << qint64(100) << qint64(400);
    // A period within the loaded range must not shrink it.
    QTest::newRow("inside") << QList<qint64>{100, 200, 120, 180} << qint64(100) << qint64(200);
}

void TestCallsRegistry::calendarRange()
{
    QFETCH(QList<qint64>, periods);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // A range of 0 to 0 means nothing is loaded yet. The first period replaces it instead of being
    // merged with it; a plain minimum would keep the start at 0 where the first row expects 100.
    QCOMPARE(model->calendarRange()->from, qint64(0));
    QCOMPARE(model->calendarRange()->to, qint64(0));
    // Takes the list two values at a time, and the test on i + 1 keeps the second read in bounds.
    // The event list is empty, so only the range is exercised.
    for (int i = 0; i + 1 < periods.size(); i += 2)
        model->addCalendarEvents({}, periods.at(i), periods.at(i + 1));
    QCOMPARE(model->calendarRange()->from, from);
    QCOMPARE(model->calendarRange()->to, to);
}

// The flag beside each event decides whether it becomes an open request: true for meeting 1 and
// call 2, false for call 3. Meetings and calls arrive in one mixed list and must end up in their
// own stores.
void TestCallsRegistry::calendarEventsAdded()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->findOrCreateChat(3);
    tl::core::TLptrVector<tl::calendar::TLCalendarEvent> events;
    events << decoded<tl::calendar::TLCalendarEvent>(tl::calendar::TL_calendarEventScheduledMeeting(
                  meetingRecord(1, 500), TLBool(true)))
           << decoded<tl::calendar::TLCalendarEvent>(
                  tl::calendar::TL_calendarEventScheduledCall(callRecord(2, 3), TLBool(true)))
           << decoded<tl::calendar::TLCalendarEvent>(
                  tl::calendar::TL_calendarEventScheduledCall(callRecord(3, 3), TLBool(false)));
    model->addCalendarEvents(events, 0, 1000);
    QVERIFY(model->scheduledMeeting(1)->isOpenRequest());
    // Both calls belong to chat 3, so their ids settle the order: position 0 is call 2 and
    // position 1 is call 3.
    const QList<ScheduledEvent*> calls = model->scheduledCalls();
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls.at(0)->isOpenRequest());
    QVERIFY(!calls.at(1)->isOpenRequest());
}

void TestCallsRegistry::calendarDayMarks()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->findOrCreateChat(3);
    // The time is built in local time, as the marks are asked for by local date. Noon leaves room
    // on both sides: adding 24 hours still lands on the next day if the clocks change by an hour.
    const qint64 noon = QDateTime(QDate(2024, 5, 2), QTime(12, 0)).toSecsSinceEpoch();
    const qint64 nextDay = noon + 24 * 3600;
    model->addScheduledCall(asCall(callRecord(1, 3, noon)), 0);     // open request
    model->addScheduledCall(asCall(callRecord(2, 3, noon)), 1);     // scheduled
    model->addScheduledCall(asCall(callRecord(3, 3, nextDay)), 1);  // another day
    // Closed right after the add, so this meeting must leave no mark.
    model->addScheduledMeeting(asMeeting(meetingRecord(4, noon)), false)->setClosed(true);
    model->addScheduledMeeting(asMeeting(meetingRecord(5, noon, 77)), false);
    // Four events fall on this day and three leave marks: the request call gives 0, the scheduled
    // call 2 and the meeting with a chat 1.
    QCOMPARE(model->calendarDayMarks(QDate(2024, 5, 2)), (QList<int>{0, 2, 1}));
    QCOMPARE(model->calendarDayMarks(QDate(2024, 5, 3)), (QList<int>{2}));
    // A day without events gives an empty list, not a placeholder mark.
    QVERIFY(model->calendarDayMarks(QDate(2024, 5, 4)).isEmpty());
}

// The calls come in key order whatever order they were added in.
void TestCallsRegistry::dayMarksInKeyOrder()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->findOrCreateChat(3);
    model->findOrCreateChat(4);
    const qint64 noon = QDateTime(QDate(2024, 5, 2), QTime(12, 0)).toSecsSinceEpoch();
    // The meeting is added first and still has to come last, since the marks of the calls precede
    // those of the meetings.
    model->addScheduledMeeting(asMeeting(meetingRecord(5, noon, 77)), false);
    model->addScheduledCall(asCall(callRecord(9, 4, noon)), 0);  // open request, chat 4
    model->addScheduledCall(asCall(callRecord(2, 3, noon)), 1);  // scheduled, chat 3
    model->addScheduledCall(asCall(callRecord(1, 3, noon)), 0);  // open request, chat 3
    // Chat 3 comes before chat 4, and within a chat the lower call id comes first: call 1 gives 0,
    // call 2 gives 2, call 9 of chat 4 gives 0, and then the meeting gives 1.
    QCOMPARE(model->calendarDayMarks(QDate(2024, 5, 2)), (QList<int>{0, 2, 0, 1}));
}

// Counts take open events only and are kept per list index. Every list ends at 1, so a closed
// event that was counted would show as a 2.
void TestCallsRegistry::openCounts()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->addScheduledMeeting(asMeeting(meetingRecord(1, 10, 7)), false);
    model->addScheduledMeeting(asMeeting(meetingRecord(2, 10, 8)), true);
    model->addScheduledMeeting(asMeeting(meetingRecord(3, 10, 9)), false)->setClosed(true);
    model->addScheduledMeeting(asMeeting(meetingRecord(4, 10)), false);
    // Meeting 2 is the request at index 0. Meetings 1 and 4 differ in having a chat, which puts
    // one of them in each of the other two lists; the closed meeting 3 is in none of the counts.
    QCOMPARE(model->openScheduledMeetingsCount(2), 1u);
    QCOMPARE(model->openScheduledMeetingsCount(0), 1u);
    QCOMPARE(model->openScheduledMeetingsCount(1), 1u);
    model->findOrCreateChat(3);
    model->addScheduledCall(asCall(callRecord(1, 3)), 0);
    model->addScheduledCall(asCall(callRecord(2, 3)), 1);
    // Added to list 1 and then closed, so the count of that list must stay at the one call still
    // open.
    model->addScheduledCall(asCall(callRecord(3, 3)), 1)->setClosed(true);
    QCOMPARE(model->openScheduledCallsCount(0), 1u);
    QCOMPARE(model->openScheduledCallsCount(1), 1u);
}

// Setting the list stores a call for each record; setting an empty list removes them all and tells
// both the subscribers and the listeners of the peers.
void TestCallsRegistry::conferenceCallsListed()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVChat* known = model->findOrCreateChat(3);
    known->setRole(RVChatParticipant::Regular);
    tl::core::TLptrVector<conf::TLConferenceCall> calls;
    calls << conferenceRecord(3, 100) << conferenceRecord(4, 200);
    model->setConferenceCalls(calls);
    ConferenceCall* call = model->conferenceCall(PeerId{PeerId::Chat, 3});
    QVERIFY(call);
    QCOMPARE(call->id(), qint64(100));
    QVERIFY(call->isBroadcast());
    QCOMPARE(call->initiator(), CallParticipantId(0, 8));
    // A peer the model lacks is stored all the same.
    QVERIFY(model->conferenceCall(PeerId{PeerId::Chat, 4}));
    QVERIFY(known->hasConferenceCall());
    QVERIFY(known->canJoinBroadcast());
    // The running call is a broadcast, so the chat may join it as a broadcast but not as an
    // ordinary conference call.
    QVERIFY(!known->canJoinConferenceCall());

    DestroyWatcher watcher;
    watcher.setConferenceCall(call);
    // Attached once the calls are set, so it hears only the removal.
    rig::RecordingMember member(&context);
    model->setConferenceCalls({});
    QVERIFY(!model->conferenceCall(PeerId{PeerId::Chat, 3}));
    QVERIFY(!model->conferenceCall(PeerId{PeerId::Chat, 4}));
    // The subscriber is told during the removal itself, while the peer report waits for the event
    // loop that reportsOf runs.
    QCOMPARE(watcher.destroyed, 1);
    QCOMPARE(reportsOf(member, known), 1);
    // Has to follow reportsOf, which delivers the queued reports. A total of one also shows that
    // chat 4, which the model does not have, was not reported.
    QCOMPARE(member.calls.size(), 1);
    QVERIFY(!known->hasConferenceCall());
    QVERIFY(!known->canJoinBroadcast());
}

// Covers both kinds of peer that can hold a call here, along with one call whose chat the model
// does not know.
void TestCallsRegistry::emptyConferenceListReportsEveryKnownPeer()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVChat* chat = model->findOrCreateChat(3);
    anonymous::RVAnonymousChat* guests =
        model->addAnonymousChat(QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create(
            TLlong(0x500000007), TLstring("Guests"), QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_roleRegular>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1)));
    QVERIFY(guests);
    // The id does not fit in 32 bits. Cut to its low half it would become 7, and the lookup of the
    // call by this peer would fail.
    const PeerId guestsPeer{PeerId::AnonymousChat, 0x500000007};
    QCOMPARE(guests->peerId(), guestsPeer);
    tl::core::TLptrVector<conf::TLConferenceCall> calls;
    calls << conferenceRecord(3, 100)
          << conferenceRecord(
                 QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(TLlong(0x500000007)),
                 200)
          << conferenceRecord(4, 300);
    model->setConferenceCalls(calls);
    QCOMPARE(model->conferenceCall(guestsPeer)->id(), qint64(200));
    // Each watcher follows one call, so two are needed to see that both calls are destroyed and
    // each just once.
    DestroyWatcher chatWatcher;
    chatWatcher.setConferenceCall(model->conferenceCall(PeerId{PeerId::Chat, 3}));
    DestroyWatcher guestsWatcher;
    guestsWatcher.setConferenceCall(model->conferenceCall(guestsPeer));

    rig::RecordingMember member(&context);
    model->setConferenceCalls({});
    QCOMPARE(chatWatcher.destroyed, 1);
    QCOMPARE(guestsWatcher.destroyed, 1);
    for (const PeerId& peer : {PeerId{PeerId::Chat, 3}, guestsPeer, PeerId{PeerId::Chat, 4}})
        QVERIFY(!model->conferenceCall(peer));
    // Reports are matched by plain address. Converting to the RVPeerData base first matters
    // because the address of a base part can differ from that of the whole object.
    QCOMPARE(reportsOf(member, static_cast<RVPeerData*>(chat)), 1);
    QCOMPARE(reportsOf(member, static_cast<RVPeerData*>(guests)), 1);
    // The chat the model lacks is not reported.
    QCOMPARE(member.calls.size(), 2);
}

// The call id decides between keeping and replacing: the same id returns the stored call, another
// id destroys it and puts a new one in its place.
void TestCallsRegistry::conferenceCallReplaced()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVChat* chat = model->findOrCreateChat(3);
    chat->setRole(RVChatParticipant::Regular);
    const PeerId peer{PeerId::Chat, 3};
    const ConferenceCallType democracy(ConferenceCallType::Democracy, true, true);
    ConferenceCall* first = model->addConferenceCall(peer, 100, CallParticipantId(0, 8), democracy);
    QVERIFY(chat->canJoinConferenceCall());
    DestroyWatcher watcher;
    watcher.setConferenceCall(first);
    rig::RecordingMember member(&context);
    // Id 100 is already running for this chat, so the other initiator makes no difference and the
    // same object comes back.
    QCOMPARE(model->addConferenceCall(peer, 100, CallParticipantId(0, 9), democracy), first);
    QVERIFY(member.calls.isEmpty());

    ConferenceCall* second =
        model->addConferenceCall(peer, 101, CallParticipantId(0, 9), democracy);
    QCOMPARE(watcher.destroyed, 1);
    // The subscriber is detached when its call is destroyed and is not moved over to the
    // replacement.
    QVERIFY(!watcher.conferenceCall());
    QCOMPARE(model->conferenceCall(peer), second);
    QCOMPARE(second->id(), qint64(101));
    // The reports of the removed and the new call arrive merged.
    QCOMPARE(reportsOf(member, chat), 1);

    // Chat 9 has no call, so the removal does nothing and the running count stays at 1.
    model->removeConferenceCall(PeerId{PeerId::Chat, 9});
    QCOMPARE(reportsOf(member, chat), 1);
    model->removeConferenceCall(peer);
    QVERIFY(!model->conferenceCall(peer));
    // The recorder still holds the earlier report, so 2 means one more for this removal.
    QCOMPARE(reportsOf(member, chat), 2);
}

void TestCallsRegistry::conferenceCallFullInfo()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // No chat is created for this peer: a call can be stored and updated by peer alone.
    const PeerId peer{PeerId::Chat, 3};
    ConferenceCall* call =
        model->addConferenceCall(peer, 100, CallParticipantId(0, 8),
                                 ConferenceCallType(ConferenceCallType::Democracy, true, true));
    tl::core::TLptrVector<conf::TLConferenceCallParticipant> participants;
    participants << decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
        QSharedPointer<tl::TL_corvantoUserId>::create(TLint(12)),
        QSharedPointer<conf::TL_callParticipantState>::create(
            TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLBool(false),
            TLBool(false), TLBool(false), TLBool(false), TLBool(false))));
    const auto info = decoded<conf::TLConferenceCallFullInfo>(
                          conf::TL_conferenceCallFullInfo(
                              conferenceRecord(3, 100), participants,
                              QSharedPointer<tl::TL_mentionedUserEntities>::create(), TLint(6)))
                          .dynamicCast<conf::TL_conferenceCallFullInfo>();
    QVERIFY(info);
    // The update finds the stored call through the peer inside the record, then takes over the
    // version and the one participant.
    model->updateConferenceCall(*info);
    QCOMPARE(call->version(), 6);
    QCOMPARE(call->participantCount(), 1);

    // A conversation without a call: nothing.
    const auto other = decoded<conf::TLConferenceCallFullInfo>(
                           conf::TL_conferenceCallFullInfo(
                               conferenceRecord(4, 100), participants,
                               QSharedPointer<tl::TL_mentionedUserEntities>::create(), TLint(9)))
                           .dynamicCast<conf::TL_conferenceCallFullInfo>();
    // This record has the same call id 100 but names chat 4. The version staying at 6 and not
    // becoming 9 shows that the peer selects the call, not the call id.
    model->updateConferenceCall(*other);
    QCOMPARE(call->version(), 6);
}

// First gives each store a record and each paging value something other than its starting value,
// so that what clear leaves and what reset restores can be told apart.
void TestCallsRegistry::resetAndClear()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->findOrCreateChat(3);
    tl::core::TLptrVector<meet::TLScheduledMeeting> meetings;
    meetings << meetingRecord(1, 500);
    model->addScheduledMeetings(meetings, 1);
    tl::core::TLptrVector<sched::TLScheduledCall> calls;
    calls << callRecord(2, 3, 800);
    model->addScheduledCalls(calls, 1);
    model->addRecentCall(*recentRecord(30));
    model->addCalendarEvents({}, 100, 200);
    ConferenceCall* call =
        model->addConferenceCall(PeerId{PeerId::Chat, 3}, 100, CallParticipantId(0, 8),
                                 ConferenceCallType(ConferenceCallType::Democracy, true, true));
    DestroyWatcher watcher;
    watcher.setConferenceCall(call);
    // Subscribes to a meeting that is about to be deleted; the base class must drop the pointer,
    // or it would dangle after clear.
    NoopMeetingSubscriber list(static_cast<ScheduledMeeting*>(model->scheduledMeeting(1)));

    // clear deletes every record; the paging values stay.
    model->clear();
    QCOMPARE(watcher.destroyed, 1);
    QVERIFY(!list.meeting());
    QVERIFY(model->scheduledCalls().isEmpty());
    QVERIFY(model->scheduledMeetings().isEmpty());
    QVERIFY(model->recentCalls().isEmpty());
    QVERIFY(!model->conferenceCall(PeerId{PeerId::Chat, 3}));
    QCOMPARE(model->meetingsLatestStart(1), qint64(500));
    QCOMPARE(model->scheduledCallsLatestStart(1), 800);
    QCOMPARE(model->recentCallsOffset(), qint64(30));

    // Puts the paging values back to their starting points, kNone for the lowest values and 0 for
    // the highest, so that loading begins again from the first page.
    model->reset();
    QCOMPARE(model->meetingsEarliestStart(1), kNone);
    QCOMPARE(model->meetingsLatestStart(1), qint64(0));
    QCOMPARE(model->scheduledCallsLatestStart(1), 0);
    QCOMPARE(model->recentCallsOffset(), kNone);
    QCOMPARE(model->calendarRange()->from, qint64(0));
    QCOMPARE(model->calendarRange()->to, qint64(0));
}

// A notice belongs to an open request. Closing the event, or turning it into an ordinary one, must
// take its notice out of the queue and leave the others.
void TestCallsRegistry::notificationsWithdrawn()
{
    crv::DesktopNotifier::instance()->setSuppressed(true);
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVChat* chat = model->findOrCreateChat(3);
    Q_UNUSED(chat);
    ScheduledEvent* call = model->addScheduledCall(asCall(callRecord(12, 3)), 0);
    meetings::ScheduledMeeting* meeting =
        model->addScheduledMeeting(asMeeting(meetingRecord(40, 10)), true);
    // The key ends with the chat id 3 and the call id 12. It must match the key the model side
    // builds letter for letter, or nothing would be withdrawn.
    const QString callKey = QStringLiteral("scheduled-call-1-3-12");
    const QString meetingKey = QStringLiteral("scheduled-meeting-40");
    queueKeyed(callKey);
    queueKeyed(meetingKey);
    // Belongs to no event, and so shows that only the matching key is removed.
    queueKeyed(QStringLiteral("other"));

    // Still open requests: the notices stay.
    context.notifyScheduledCallChanged(call);
    context.notifyScheduledMeetingChanged(meeting);
    // A null event is accepted and leaves the queue as it is.
    context.notifyScheduledCallChanged(nullptr);
    QCOMPARE(queuedKeys(), (QStringList{callKey, meetingKey, "other"}));

    // The setter alone is enough; the test makes no further notify call before reading the queue.
    call->setClosed(true);
    QCOMPARE(queuedKeys(), (QStringList{meetingKey, "other"}));
    meeting->setRequest(false);
    QCOMPARE(queuedKeys(), (QStringList{"other"}));
    // The notifier outlives the context, so it is deleted here to drop the remaining notice and
    // the suppressed setting.
    crv::DesktopNotifier::deleteInstance();
}

// Creates the application object that reportsOf needs to run events. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCallsRegistry)
#include "tst_callsregistry.moc"
