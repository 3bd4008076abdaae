// The calendar controller of a Context against the loopback test server:
// which part of a window it asks for, what a reply records, newer loads
// replacing older ones, and the retries and the box on errors.

#include "callsrig.h"

#include "base/model/timerange.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/errorsbadrequest.h"

using namespace callstest;
using crv::base::TimeRange;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace cal = tl::calendar;
namespace mt = tl::calls::scheduled::meeting;

// Lets a TimeRange be stored in a QVariant, as the test data columns and QFETCH need. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(crv::base::TimeRange)

namespace {

constexpr quint32 kGetCalendar = cal::TLPGetCalendar::kTypeId;
// The word that stands before each of the two times in a request.
constexpr quint32 kDateTime = 0x05f87329u;

// Builds the seven words of a request, each time split into two words with the low half first. For
// 100 and 200 that is kGetCalendar, kDateTime, 100, 0, kDateTime, 200, 0.
QList<quint32> requestWords(qint64 from, qint64 to)
{
    return {kGetCalendar,
            kDateTime,
            quint32(quint64(from)),
            quint32(quint64(from) >> 32),
            kDateTime,
            quint32(quint64(to)),
            quint32(quint64(to) >> 32)};
}

// One meeting per id, alike in everything else. Without ids the reply is still complete but holds
// no events, which is enough where only the window matters.
QByteArray calendarAnswer(const QList<qint64>& meetingIds = {})
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<cal::TLCalendarEvent>> events;
    for (qint64 id : meetingIds) {
        auto meeting = QSharedPointer<mt::TL_scheduledMeeting>::create(
            TLlong(quint64(id)), TLint(profiletest::kPersonId), TLstring(QStringLiteral("M")),
            dateTime(120), TLstring(QStringLiteral("t")), TLint(0), TLBool(false), TLBool(false));
        events.append(
            QSharedPointer<cal::TL_calendarEventScheduledMeeting>::create(meeting, TLBool(true)));
    }
    return bytes(cal::TL_getCalendarResponse(events, noMentions()));
}

// Records the windows the members hear of.
class WindowMember : public crv::base::ContextMember {
public:
    using ContextMember::ContextMember;
    void onCalendarEventsLoaded(const TimeRange& range) override
    {
        // Kept as text in order of arrival, so that one list comparison checks the windows, their
        // number and their order.
        heard.append(QStringLiteral("%1-%2").arg(range.from).arg(range.to));
    }
    QStringList heard;
};

// The pointer must not be null. Before a first successful load the model's range reads "0-0".
QString rangeText(const TimeRange* range)
{
    return QStringLiteral("%1-%2").arg(range->from).arg(range->to);
}

}  // namespace

class TestCalendarController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase() { rig_.endCase(); }
    void init() { rig_.begin(); }
    void cleanup() { rig_.end(); }

    void windows_data();
    void windows();
    void emptyWindowSendsNothing();
    void replyRecordsTheWindow();
    void newerLoadReplacesOlder();
    void silentServerRetriesAtOnce();
    void floodWaitRetriesAfterPause();
    void otherErrorShowsOneBox();

private:
    // Loads [100, 200] first.
    void loadFirst()
    {
        // The records are cleared at the end, so that a test sees only the requests made after
        // this first window was loaded.
        rig_.answer(kGetCalendar, calendarAnswer());
        rig_.calendar()->loadCalendar(TimeRange{100, 200});
        QVERIFY(rig_.settleControllers());
        QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("100-200"));
        rig_.server().clearRecords();
    }

    CallsRig rig_;
};

// All rows start from the loaded window 100-200. The request column is what must still be fetched,
// and the loaded column is the range recorded afterwards.
void TestCalendarController::windows_data()
{
    QTest::addColumn<TimeRange>("window");
    QTest::addColumn<QList<quint32>>("request");
    QTest::addColumn<QString>("loaded");
    // Fully covered by what is loaded; the empty list stands for no request at all.
    QTest::newRow("inside") << TimeRange{150, 180} << QList<quint32>() << "100-200";
    QTest::newRow("before") << TimeRange{50, 150} << requestWords(50, 100) << "50-200";
    QTest::newRow("after") << TimeRange{150, 300} << requestWords(200, 300) << "100-300";
    // Missing parts on both sides are fetched with one request for the whole window, not with two.
    QTest::newRow("both sides") << TimeRange{50, 300} << requestWords(50, 300) << "50-300";
    // A window apart from the loaded one is widened to touch it: 300-400 is asked for as 200-400.
    // The record is a single range, so skipping 200-300 would mark a gap as loaded.
    QTest::newRow("apart after") << TimeRange{300, 400} << requestWords(200, 400) << "100-400";
    QTest::newRow("apart before") << TimeRange{0, 50} << requestWords(0, 100) << "0-200";
}

void TestCalendarController::windows()
{
    QFETCH(TimeRange, window);
    QFETCH(QList<quint32>, request);
    QFETCH(QString, loaded);
    loadFirst();
    rig_.calendar()->loadCalendar(window);
    QVERIFY(rig_.settleControllers());
    // The expected value is a list of requests: empty for the inside row, one entry for the
    // others, so an extra request fails too.
    QList<QList<quint32>> expected;
    if (!request.isEmpty())
        expected.append(request);
    QCOMPARE(rig_.arrivedWords(kGetCalendar), expected);
    QCOMPARE(rangeText(rig_.model()->calendarRange()), loaded);
}

void TestCalendarController::emptyWindowSendsNothing()
{
    // Covers a window of zero length and one that ends before it begins. Neither may leave a
    // request pending, which can be checked at once.
    rig_.calendar()->loadCalendar(TimeRange{100, 100});
    rig_.calendar()->loadCalendar(TimeRange{200, 100});
    QVERIFY(!rig_.calendar()->hasPendingRequests());
    QVERIFY(rig_.api.requestMethods().isEmpty());
}

void TestCalendarController::replyRecordsTheWindow()
{
    // Created before the first load so that it hears of both windows.
    WindowMember member(rig_.api.context.get());
    // The first load asks for exactly the window; an empty reply is told too.
    rig_.answer(kGetCalendar, calendarAnswer());
    rig_.calendar()->loadCalendar(TimeRange{100, 200});
    QVERIFY(rig_.settleControllers());
    QCOMPARE(rig_.arrivedWords(kGetCalendar), QList<QList<quint32>>{requestWords(100, 200)});
    rig_.answer(kGetCalendar, calendarAnswer({81, 82}));
    // This window reaches past 100-200 on both sides, so it is requested whole and its reply
    // brings the two meetings.
    rig_.calendar()->loadCalendar(TimeRange{50, 300});
    QVERIFY(rig_.settleControllers());
    QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("50-300"));
    QCOMPARE(member.heard, (QStringList{"100-200", "50-300"}));
    crv::base::ScheduledEvent* meeting = rig_.model()->scheduledMeeting(81);
    QVERIFY(meeting && meeting->isOpenRequest());
    QVERIFY(rig_.model()->scheduledMeeting(82));
}

void TestCalendarController::newerLoadReplacesOlder()
{
    WindowMember member(rig_.api.context.get());
    // The delay of 150 keeps the first reply outstanding while the second window is asked for.
    rig_.answer(kGetCalendar, calendarAnswer(), 150);
    rig_.calendar()->loadCalendar(TimeRange{100, 200});
    // Makes sure that the older request has really reached the server; otherwise there would be
    // nothing to replace.
    QVERIFY(rig_.waitArrivals(kGetCalendar, 1));
    rig_.calendar()->loadCalendar(TimeRange{300, 400});
    QVERIFY(rig_.settleControllers());
    // The older reply is neither announced nor recorded. If it were, the range would begin at 100.
    QCOMPARE(member.heard, QStringList{"300-400"});
    QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("300-400"));
}

void TestCalendarController::silentServerRetriesAtOnce()
{
    // A short time-out of 200 keeps the test quick; it has to be set before the load that uses it.
    crv::calls::callsControllerTimings().send = crv::rpc::RequestOptions{200, 1};
    rig_.server().setRule(kGetCalendar, RequestRule(Reply::Silence, QByteArray(), 0, 1));
    testsupport::LogRecorder log;
    rig_.calendar()->loadCalendar(TimeRange{100, 200});
    QVERIFY(rig_.waitArrivals(kGetCalendar, 1));
    // The time-out asks again at once for the same window.
    rig_.answer(kGetCalendar, calendarAnswer());
    // The rule was changed once the first request had arrived, so the silence meets that one and
    // the answer meets the retry.
    QVERIFY(rig_.waitArrivals(kGetCalendar, 2));
    QVERIFY(rig_.settleControllers());
    const QList<QList<quint32>> words = rig_.arrivedWords(kGetCalendar);
    QCOMPARE(words, (QList<QList<quint32>>{requestWords(100, 200), requestWords(100, 200)}));
    // A time-out is only logged as a warning and shows the user no box.
    QVERIFY(rig_.facade.shown.isEmpty());
    QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("100-200"));
    QCOMPARE(categoryLines(log, "calendar::controller"),
             QStringList{"WARN onGetCalendarError: Error::RequestTimeout"});
}

void TestCalendarController::floodWaitRetriesAfterPause()
{
    // The pause is cut to 300 ms for the test, yet stays long enough to be told from an immediate
    // retry.
    crv::calls::callsControllerTimings().floodWaitRetryMs = 300;
    rig_.server().setRule(
        kGetCalendar, RequestRule(Reply::Error, bytes(tl::TL_errorBadRequestFloodWait20()), 0, 1));
    rig_.calendar()->loadCalendar(TimeRange{100, 200});
    QVERIFY(rig_.waitArrivals(kGetCalendar, 1));
    rig_.answer(kGetCalendar, calendarAnswer());
    QVERIFY(rig_.waitArrivals(kGetCalendar, 2));
    QVERIFY(rig_.settleControllers());
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(kGetCalendar);
    // Not at once: the retry waits for the pause the server asked for.
    QVERIFY2(arrivals[1].msecs - arrivals[0].msecs >= 250,
             qPrintable(QString::number(arrivals[1].msecs - arrivals[0].msecs)));
    QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("100-200"));
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestCalendarController::otherErrorShowsOneBox()
{
    WindowMember member(rig_.api.context.get());
    rig_.fail(kGetCalendar, apitest::notFound());
    testsupport::LogRecorder log;
    rig_.calendar()->loadCalendar(TimeRange{100, 200});
    QVERIFY(rig_.settleControllers());
    // Any error other than a time-out or a flood wait ends the load: one box, and, as the arrivals
    // show, no retry.
    QCOMPARE(rig_.facade.shown,
             (QList<QStringList>{{"showError", "Failed to load calendar.", ""}}));
    QCOMPARE(rig_.server().arrivals(kGetCalendar).size(), 1);
    // A failed load records no range and tells the members nothing, so the window does not pass
    // for loaded.
    QCOMPARE(rangeText(rig_.model()->calendarRange()), QStringLiteral("0-0"));
    QVERIFY(member.heard.isEmpty());
    QCOMPARE(categoryLines(log, "calendar::controller"),
             QStringList{"ERROR onGetCalendarError: Error::NotFound"});
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestCalendarController)
#include "tst_calendarcontroller.moc"
