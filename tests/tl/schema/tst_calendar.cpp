// The calendar: its request for a span of time, the meeting and call events
// with their request flag, and the response: exact words and texts, the
// events in list order, and the refusals that fail the whole response.

#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace cal = tl::calendar;
namespace mt = tl::calls::scheduled::meeting;
namespace sc = tl::calls::scheduled;

using Events = tl::core::TLTypeBoxed<tl::core::TLptrVector<cal::TLCalendarEvent>>;

constexpr quint32 kMeetingEvent = 0xcf5d876f;
constexpr quint32 kCallEvent = 0xe85d37e2;
constexpr quint32 kResponse = 0x8ae1180b;
constexpr quint32 kMeeting = 0x0be311f1;
constexpr quint32 kCall = 0x40c08300;

// Meeting `id` by user 2 at 100, own, no guests, empty title and token.
QSharedPointer<mt::TLScheduledMeeting> meeting(quint64 id)
{
    return QSharedPointer<mt::TL_scheduledMeeting>::create(
        TLlong(id), 2, TLstring(), realDateTime(100), TLstring(), 0, TLBool(true), TLBool(false));
}

const QList<quint32> kMeetingWords = {kMeeting, 4, 0, 2, 0,     0x05f87329,
                                      100,      0, 0, 0, kTrue, kFalse};

// Call 3 with user 9, booked by user 2 at 100, with video.
QSharedPointer<sc::TLScheduledCall> call()
{
    return QSharedPointer<sc::TL_scheduledCall>::create(
        TLlong(3), QSharedPointer<tl::TL_peerUser>::create(9), 2, TLstring(), realDateTime(100),
        TLBool(false));
}

const QList<quint32> kCallWords = {kCall, 3, 0, 0xe18f6db2, 9, 2, 0, 0x05f87329, 100, 0, kFalse};

QSharedPointer<cal::TLCalendarEvent> meetingEvent(bool request)
{
    return QSharedPointer<cal::TL_calendarEventScheduledMeeting>::create(meeting(4),
                                                                         TLBool(request));
}

QSharedPointer<cal::TLCalendarEvent> callEvent(bool request)
{
    return QSharedPointer<cal::TL_calendarEventScheduledCall>::create(call(), TLBool(request));
}

QSharedPointer<cal::TL_getCalendarResponse> response(const Events& events)
{
    return QSharedPointer<cal::TL_getCalendarResponse>::create(
        events, QSharedPointer<tl::TL_mentionedUserEntities>::create());
}

}  // namespace

class CalendarTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const QString noEntities = obj<tl::TL_mentionedUserEntities>()->toString();

        // Each time stamp gives its seconds without its constructor id.
        QTest::newRow("span 100 to 200, 28 bytes")
            << make<cal::TLPGetCalendar>(QSharedPointer<tl::TLRealDateTime>(realDateTime(100)),
                                         QSharedPointer<tl::TLRealDateTime>(realDateTime(200)))
            << Reader() << QList<quint32>{0x559f717e, 0x05f87329, 100, 0, 0x05f87329, 200, 0}
            << QStringLiteral("559f717e 00000064 00000000 000000c8 00000000")
            << QStringLiteral("559f717e 00000064 00000000 000000c8 00000000");
        QTest::newRow("meeting request event")
            << from<cal::TLCalendarEvent>([] { return meetingEvent(true); })
            << reader<cal::TLCalendarEvent>()
            << QList<quint32>{kMeetingEvent} + kMeetingWords + QList<quint32>{kTrue}
            << QStringLiteral("\t[scheduledMeeting] = ") + meeting(4)->toString() +
                   QStringLiteral("\n\t[isRequest] = true")
            << meeting(4)->valueString() + QStringLiteral(" 997275b5");
        QTest::newRow("call event, not a request")
            << from<cal::TLCalendarEvent>([] { return callEvent(false); })
            << reader<cal::TLCalendarEvent>()
            << QList<quint32>{kCallEvent} + kCallWords + QList<quint32>{kFalse}
            << QStringLiteral(
                   "\t[scheduledCall] = \t[id] = 3\n\t[peer] = \t[userId] = 9\n"
                   "\t[scheduledBy] = 2\n\t[title] = \"\"\n\t[startAt] = \t[timestamp] = 100\n"
                   "\t[audioOnly] = false\n\t[isRequest] = false")
            << QStringLiteral(
                   "00000003 00000000 00000009 00000002 00000000 00000064 00000000 bc799737 "
                   "bc799737");
        QTest::newRow("no events")
            << from<cal::TL_getCalendarResponse>([] { return response(Events()); })
            << reader<cal::TLGetCalendarResponse>()
            << QList<quint32>{kResponse, kVector, 0} + kNoEntities
            << QStringLiteral("\t[events] = ") + kEmptyVector +
                   QStringLiteral("\n\t[mentionedUserEntities] = ") + noEntities
            << QString();
        QTest::newRow("a meeting event, then a call event")
            << from<cal::TL_getCalendarResponse>([] {
                   return response(Events{meetingEvent(false), callEvent(true)});
               })
            << reader<cal::TLGetCalendarResponse>()
            << QList<quint32>{kResponse, kVector, 2, kMeetingEvent} + kMeetingWords +
                   QList<quint32>{kFalse, kCallEvent} + kCallWords + QList<quint32>{kTrue} +
                   kNoEntities
            << QString() << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // The events come back in list order, each answering its own accessor;
    // the shared flag is reached through the abstract type and does not
    // hide the object's own request predicate.
    void events()
    {
        TLstream stream;
        response(Events{meetingEvent(true), callEvent(false), callEvent(true)})->write(stream);
        const auto read = cal::TLGetCalendarResponse::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(read->events.size(), 3);
        const QSharedPointer<cal::TLCalendarEvent> first = read->events[0];
        QVERIFY(first->asCalendarEventScheduledMeeting());
        QVERIFY(!first->asCalendarEventScheduledCall());
        QVERIFY(first->isRequest_.value);
        QVERIFY(!first->isRequest());
        QVERIFY(first->isModel());
        QCOMPARE(first->asCalendarEventScheduledMeeting()->scheduledMeeting->id.value, quint64(4));
        const QSharedPointer<cal::TLCalendarEvent> second = read->events[1];
        QVERIFY(second->asCalendarEventScheduledCall());
        QVERIFY(!second->asCalendarEventScheduledMeeting());
        QVERIFY(!second->isRequest_.value);
        QCOMPARE(second->asCalendarEventScheduledCall()->scheduledCall->id.value, quint64(3));
        QVERIFY(read->events[2]->isRequest_.value);
        QVERIFY(read->mentionedUserEntities->asMentionedUserEntities());

        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cal::TLPGetCalendar>);
        static_assert(!std::is_base_of_v<tl::TLConversationRequest, cal::TLPGetCalendar>);
        static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, cal::TLPGetCalendar>);
        static_assert(std::is_same_v<cal::TLPGetCalendar::Answer, cal::TLGetCalendarResponse>);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader event = reader<cal::TLCalendarEvent>();
        const Reader list = reader<cal::TLGetCalendarResponse>();
        QTest::newRow("a bare scheduled meeting in the events")
            << list << QList<quint32>{kResponse, kVector, 1} + kMeetingWords + kNoEntities
            << QStringLiteral("TLCalendarEvent::create : [bad type id : 0x0be311f1]") << 3;
        QTest::newRow("the second event bare: the whole response fails")
            << list
            << QList<quint32>{kResponse, kVector, 2, kCallEvent} + kCallWords +
                   QList<quint32>{kTrue} + kCallWords + kNoEntities
            << QStringLiteral("TLCalendarEvent::create : [bad type id : 0x40c08300]") << 16;
        QTest::newRow("a meeting event holding a call")
            << event << QList<quint32>{kMeetingEvent} + kCallWords + QList<quint32>{kTrue}
            << QStringLiteral("TLScheduledMeeting::create : [bad type id : 0x40c08300]") << 1;
        QTest::newRow("a call event holding a meeting")
            << event << QList<quint32>{kCallEvent} + kMeetingWords + QList<quint32>{kTrue}
            << QStringLiteral("TLScheduledCall::create : [bad type id : 0x0be311f1]") << 1;
        QTest::newRow("isRequest neither Bool")
            << event << QList<quint32>{kCallEvent} + kCallWords + QList<quint32>{1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 13;
        QTest::newRow("response on an event")
            << list << QList<quint32>{kCallEvent} + kCallWords + QList<quint32>{kTrue}
            << QStringLiteral("TLGetCalendarResponse::create : [bad type id : 0xe85d37e2]") << 0;
        QTest::newRow("event on the response")
            << event << QList<quint32>{kResponse, kVector, 0} + kNoEntities
            << QStringLiteral("TLCalendarEvent::create : [bad type id : 0x8ae1180b]") << 0;
        QTest::newRow("events count -1")
            << list << QList<quint32>{kResponse, kVector, 0xffffffff} + kNoEntities
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("response cut before the entities")
            << list << QList<quint32>{kResponse, kVector, 0}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 3;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The meeting's invitation token stays masked inside an event.
    void maskedToken()
    {
        const auto secretMeeting = QSharedPointer<mt::TL_scheduledMeeting>::create(
            TLlong(4), 2, TLstring("Weekly"), realDateTime(100), TLstring("inv-M3e3T1ng"), 0,
            TLBool(true), TLBool(false));
        checkSecret(QSharedPointer<cal::TL_calendarEventScheduledMeeting>::create(secretMeeting,
                                                                                  TLBool(false)),
                    "inv-M3e3T1ng", QStringLiteral("invitationToken"));
    }
};

QTEST_GUILESS_MAIN(CalendarTest)
#include "tst_calendar.moc"
