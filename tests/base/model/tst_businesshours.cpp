// Business availability and weekly hours: protocol conversions, texts and
// colours. The local-time cases need a given zone and locale; CTest runs
// each of them in its own process with TZ and LC_ALL set, and they fail
// under any other zone.

#include "app/core/textutils.h"
#include "base/model/businessavailability.h"
#include "gui/theme/style.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/datetime.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using crv::base::RVBusinessAvailability;
using crv::base::RVBusinessSchedule;
using crv::base::RVTimeInterval;
namespace biz = tl::business;

namespace {

// The zone offset today, in hours.
int zoneHours()
{
    // The division drops part hours toward zero: 19800 seconds, or 5:30 ahead, gives 5, and half
    // an hour behind gives 0. Cases that need exact UTC compare the seconds instead. Summer time
    // counts, since the offset is the current one.
    return QDateTime::currentDateTime().offsetFromUtc() / 3600;
}

// CTest runs each local-time case under the zone and locale it needs.
#define REQUIRE_ZONE(condition) \
    QVERIFY2(condition, "the local zone or locale is not the one CTest sets for this case")

// The last argument, false, says that the times are already UTC; true would convert them from
// local time. Hours go from 0 to 23, and an end before the start means the interval runs over
// midnight.
RVTimeInterval utc(int fromHours, int toHours)
{
    return RVTimeInterval(QTime(fromHours, 0), QTime(toHours, 0), false);
}

// Hours are passed on unchecked, which lets a case send an impossible one such as 25.
QSharedPointer<tl::TL_timeInterval> tlInterval(int fromHours, int toHours)
{
    return QSharedPointer<tl::TL_timeInterval>::create(
        QSharedPointer<tl::TL_time>::create(fromHours, 0, 0),
        QSharedPointer<tl::TL_time>::create(toHours, 0, 0));
}

// One line stands for each closed day and a count of 0 gives an empty string, so a week's text can
// be put together as the days before, the open day and the days after.
QString closedDays(int count)
{
    return QStringLiteral("CLOSED\n").repeated(count);
}

// The day of a protocol day of week for comparison.
QList<quint32> dayIds(const biz::TL_businessScheduleItem& item)
{
    // The entries are dereferenced without a check, so this suits only lists that hold no null
    // day, such as those toTL() builds.
    QList<quint32> ids;
    for (const auto& day : item.repeatOn)
        ids.append(day->typeId());
    return ids;
}

}  // namespace

class TestBusinessHours : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Any zone.
    void availabilityFromProfile_data();
    // Qt Test calls the slot of the same name ending in _data first and then runs this one once
    // for each row, so the two names have to change together.
    void availabilityFromProfile();
    void availabilityFromCurrent_data();
    void availabilityFromCurrent();
    void availabilityToProtocol_data();
    void availabilityToProtocol();
    void availabilityColors_data();
    void availabilityColors();
    void scheduleFromProtocol();
    void scheduleToProtocol();
    void dayListedTwiceCountsOnce();
    void emptyScheduleIsClosed();

    // Under the zone and locale that CTest sets.
    void inUtc();
    void twoHoursAhead();
    void threeHoursAhead();
    void behindUtc();
    void offsetChangeDay_data();
    void offsetChangeDay();
    void sundayFirstWeek();
    void systemTimeInTheInterfaceLanguage();
};

void TestBusinessHours::initTestCase()
{
    // Runs before the first case of every process, even when a single case is named on the command
    // line, so the theme colours are there for whichever case runs.
    crv::gui::style.loadColors();
}

void TestBusinessHours::availabilityFromProfile_data()
{
    QTest::addColumn<QSharedPointer<biz::TLBusinessAvailability>>("tl");
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QString>("text");
    // The derived pointer is wrapped in the base type because a value streamed into a row must
    // have exactly the type its column was added with.
    QTest::newRow("available")
        << QSharedPointer<biz::TLBusinessAvailability>(
               QSharedPointer<biz::TL_businessAvailabilityAvailable>::create())
        << 1 << QStringLiteral("Available");
    QTest::newRow("unavailable")
        << QSharedPointer<biz::TLBusinessAvailability>(
               QSharedPointer<biz::TL_businessAvailabilityUnavailable>::create())
        << 2 << QStringLiteral("Unavailable");
    QTest::newRow("busy") << QSharedPointer<biz::TLBusinessAvailability>(
                                 QSharedPointer<biz::TL_businessAvailabilityBusy>::create())
                          << 3 << QStringLiteral("Busy");
    QTest::newRow("scheduled")
        << QSharedPointer<biz::TLBusinessAvailability>(
               QSharedPointer<biz::TL_businessAvailabilityScheduled>::create())
        << 4 << QStringLiteral("By schedule");
    // A null pointer is valid input and reads as type 0.
    QTest::newRow("none") << QSharedPointer<biz::TLBusinessAvailability>() << 0
                          << QStringLiteral("Undefined");
}

void TestBusinessHours::availabilityFromProfile()
{
    QFETCH(QSharedPointer<biz::TLBusinessAvailability>, tl);
    QFETCH(qint32, type);
    QFETCH(QString, text);
    const RVBusinessAvailability availability(tl);
    QCOMPARE(availability.type(), type);
    QCOMPARE(availability.text(), text);
    QVERIFY(!availability.interval().isValid());
}

void TestBusinessHours::availabilityFromCurrent_data()
{
    QTest::addColumn<QSharedPointer<biz::TLBusinessCurrentAvailability>>("tl");
    QTest::addColumn<qint32>("type");
    QTest::addColumn<bool>("range");
    using Current = QSharedPointer<biz::TLBusinessCurrentAvailability>;
    QTest::newRow("available")
        << Current(QSharedPointer<biz::TL_businessCurrentAvailabilityAvailable>::create()) << 1
        << false;
    QTest::newRow("unavailable")
        << Current(QSharedPointer<biz::TL_businessCurrentAvailabilityUnavailable>::create()) << 2
        << false;
    QTest::newRow("busy") << Current(
                                 QSharedPointer<biz::TL_businessCurrentAvailabilityBusy>::create())
                          << 3 << false;
    // The hours 6 and 15 are repeated as fixed values in the test body, so both places have to
    // change together.
    QTest::newRow("open") << Current(
                                 QSharedPointer<biz::TL_businessCurrentAvailabilityOpen>::create(
                                     tlInterval(6, 15)))
                          << 1 << true;
    // QTime(25, 0) is not a valid time, so the interval is invalid too. The type stays 1, and the
    // text falls back to that of a plain available state.
    QTest::newRow("open without range")
        << Current(
               QSharedPointer<biz::TL_businessCurrentAvailabilityOpen>::create(tlInterval(25, 15)))
        << 1 << false;
    QTest::newRow("none") << Current() << 0 << false;
}

void TestBusinessHours::availabilityFromCurrent()
{
    QFETCH(QSharedPointer<biz::TLBusinessCurrentAvailability>, tl);
    QFETCH(qint32, type);
    QFETCH(bool, range);
    const RVBusinessAvailability availability(tl);
    QCOMPARE(availability.type(), type);
    QCOMPARE(availability.interval().isValid(), range);
    // from() and to() are in UTC and hold in any zone. The hours in the text are local, so only
    // its beginning is compared here; the cases with a set zone check the rest.
    if (range) {
        QCOMPARE(availability.interval().from(), QTime(6, 0));
        QCOMPARE(availability.interval().to(), QTime(15, 0));
        QVERIFY(availability.text().startsWith(QStringLiteral("Open Now  ")));
    } else if (type == 1) {
        QCOMPARE(availability.text(), QStringLiteral("Available"));
    }
}

void TestBusinessHours::availabilityToProtocol_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<quint32>("sent");
    // Type 0 has no protocol kind of its own and goes out as scheduled, just like the unknown 9
    // below. Read back, it would therefore be 4 and no longer 0.
    QTest::newRow("undefined") << 0 << biz::TL_businessAvailabilityScheduled::kTypeId;
    QTest::newRow("available") << 1 << biz::TL_businessAvailabilityAvailable::kTypeId;
    QTest::newRow("unavailable") << 2 << biz::TL_businessAvailabilityUnavailable::kTypeId;
    QTest::newRow("busy") << 3 << biz::TL_businessAvailabilityBusy::kTypeId;
    QTest::newRow("by schedule") << 4 << biz::TL_businessAvailabilityScheduled::kTypeId;
    QTest::newRow("unknown") << 9 << biz::TL_businessAvailabilityScheduled::kTypeId;
}

void TestBusinessHours::availabilityToProtocol()
{
    QFETCH(qint32, type);
    QFETCH(quint32, sent);
    QCOMPARE(RVBusinessAvailability(type).toTL()->typeId(), sent);
}

void TestBusinessHours::availabilityColors_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QColor>("color");
    // Shared by the undefined, scheduled and unknown types, so it also serves as the fallback for
    // values out of range.
    const QColor first(46, 125, 106);
    QTest::newRow("undefined") << 0 << first;
    QTest::newRow("available") << 1 << QColor(44, 206, 120);
    QTest::newRow("unavailable") << 2 << QColor(233, 106, 66);
    QTest::newRow("busy") << 3 << QColor(248, 164, 38);
    QTest::newRow("by schedule") << 4 << first;
    QTest::newRow("unknown") << -3 << first;
}

void TestBusinessHours::availabilityColors()
{
    QFETCH(qint32, type);
    QFETCH(QColor, color);
    // The member and the static function have to agree for every type, including the ones out of
    // range.
    QCOMPARE(RVBusinessAvailability(type).color()->color, color);
    QCOMPARE(RVBusinessAvailability::color(type)->color, color);
}

void TestBusinessHours::scheduleFromProtocol()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>> days;
    // The days are deliberately out of week order: the result must keep them as received, Friday,
    // Monday, Sunday, without sorting.
    days.append(QSharedPointer<tl::TL_dayOfWeekFriday>::create());
    days.append(QSharedPointer<tl::TLDayOfWeek>());  // of no known kind: skipped
    days.append(QSharedPointer<tl::TL_dayOfWeekMonday>::create());
    days.append(QSharedPointer<tl::TL_dayOfWeekSunday>::create());
    biz::TL_businessSchedule schedule;
    schedule.items.append(
        QSharedPointer<biz::TL_businessScheduleItem>::create(tlInterval(9, 17), days));
    // An item without days is kept as an item with an empty day list. It adds nothing to any day.
    schedule.items.append(QSharedPointer<biz::TL_businessScheduleItem>::create(
        tlInterval(7, 8), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>>()));

    // Has to exist before the two conversions below, or their log lines would be missed.
    testsupport::LogRecorder log;
    const RVBusinessSchedule result(schedule);
    const RVBusinessAvailability unknown{QSharedPointer<biz::TLBusinessAvailability>()};
    // Unknown kinds are skipped or read as undefined without a word.
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(unknown.type(), 0);
    QCOMPARE(result.items().size(), 2);
    QCOMPARE(result.items().at(0).days, (QList<Qt::DayOfWeek>{Qt::Friday, Qt::Monday, Qt::Sunday}));
    QCOMPARE(result.items().at(0).interval.from(), QTime(9, 0));
    QCOMPARE(result.items().at(0).interval.to(), QTime(17, 0));
    QVERIFY(result.items().at(1).days.isEmpty());
    // Monday is named only by the first item, so it has one interval; the item without days must
    // not count as open on every day.
    QCOMPARE(result.intervalsForDay(Qt::Monday).size(), 1);
    QVERIFY(result.intervalsForDay(Qt::Tuesday).isEmpty());
}

void TestBusinessHours::scheduleToProtocol()
{
    RVBusinessSchedule schedule;
    // Qt numbers the days from 1 for Monday to 7 for Sunday, so 0 is no day. It is dropped, and
    // the item goes out with two days.
    schedule.addItem(utc(9, 17), {Qt::Monday, Qt::DayOfWeek(0), Qt::Sunday});
    // Ends at 02:00 on the next day, yet it is sent as one item under Saturday and not split at
    // midnight.
    schedule.addItem(utc(20, 2), {Qt::Saturday});
    const RVBusinessSchedule::TLItems sent = schedule.toTL();
    QCOMPARE(sent.size(), 2);
    // A plain pointer to an item that the list holds, so sent has to stay alive while it is used.
    biz::TL_businessScheduleItem* first = sent.at(0)->asBusinessScheduleItem();
    QCOMPARE(dayIds(*first),
             (QList<quint32>{tl::TL_dayOfWeekMonday::kTypeId, tl::TL_dayOfWeekSunday::kTypeId}));
    QCOMPARE(first->interval->asTimeInterval()->from->asTime()->hours.value, 9);
    QCOMPARE(first->interval->asTimeInterval()->to->asTime()->hours.value, 17);
    biz::TL_businessScheduleItem* second = sent.at(1)->asBusinessScheduleItem();
    QCOMPARE(dayIds(*second), QList<quint32>{tl::TL_dayOfWeekSaturday::kTypeId});

    // Back again: the same items.
    biz::TL_businessSchedule tl;
    // The day 0 was lost on the way out, so the round trip gives Monday and Sunday and not the
    // three entries first added.
    tl.items = sent;
    const RVBusinessSchedule back(tl);
    QCOMPARE(back.items().at(0).days, (QList<Qt::DayOfWeek>{Qt::Monday, Qt::Sunday}));
    QCOMPARE(back.items().at(1).interval.to(), QTime(2, 0));

    // A schedule without items sends an empty list, not seven closed days.
    QVERIFY(RVBusinessSchedule().toTL().isEmpty());
}

void TestBusinessHours::dayListedTwiceCountsOnce()
{
    RVBusinessSchedule schedule;
    // The repeated day within one item gives one interval. The second item adds its own, so
    // Tuesday has two: 09:00 and 14:00.
    schedule.addItem(utc(9, 12), {Qt::Tuesday, Qt::Tuesday});
    schedule.addItem(utc(14, 18), {Qt::Tuesday});
    const QList<RVTimeInterval> tuesday = schedule.intervalsForDay(Qt::Tuesday);
    QCOMPARE(tuesday.size(), 2);
    QCOMPARE(tuesday.at(0).from(), QTime(9, 0));
    QCOMPARE(tuesday.at(1).from(), QTime(14, 0));
}

void TestBusinessHours::emptyScheduleIsClosed()
{
    QCOMPARE(RVBusinessSchedule().toString(), closedDays(7));
}

void TestBusinessHours::inUtc()
{
    // Compares seconds, because the texts below show the stored hours unchanged and even a
    // part-hour offset would shift them.
    REQUIRE_ZONE(QDateTime::currentDateTime().offsetFromUtc() == 0);
    RVBusinessSchedule schedule;
    // The later interval is added first, so the expected text shows that a day's lines are sorted
    // by start time.
    schedule.addItem(utc(14, 18), {Qt::Wednesday});
    schedule.addItem(utc(8, 12), {Qt::Wednesday});
    // The week begins with the locale's first day, so the position is looked up. With Monday first
    // it is 2, which puts two closed days before Wednesday and four after it.
    const int wednesday = int(crv::base::weekDays().indexOf(Qt::Wednesday));
    QCOMPARE(schedule.toString(), closedDays(wednesday) +
                                      QStringLiteral("08:00 - 12:00\n14:00 - 18:00\n") +
                                      closedDays(6 - wednesday));

    // Open over midnight: the end is on the next day.
    QVERIFY(utc(22, 2).endsNextDay());
    // An end equal to the start counts as the next day, so 00:00 to 00:00 is a full day and not an
    // empty interval.
    QVERIFY(utc(0, 0).endsNextDay());
    QVERIFY(!utc(0, 23).endsNextDay());
    RVBusinessSchedule night;
    night.addItem(utc(22, 2), {Qt::Wednesday});
    // The day after this date lies in another year, and the end must still be marked as one day
    // later.
    QCOMPARE(
        night.toString(QDate(2026, 12, 31)),
        closedDays(wednesday) + QStringLiteral("22:00 - 02:00 (+1)\n") + closedDays(6 - wednesday));
}

void TestBusinessHours::twoHoursAhead()
{
    // Two hours ahead, the local 23:30 to 23:45 below is stored as 21:30 to 21:45.
    REQUIRE_ZONE(zoneHours() == 2);
    // Stored in UTC, shown back in local time.
    const RVTimeInterval local(QTime(23, 30), QTime(23, 45), true);
    QCOMPARE(local.from(), QTime(21, 30));
    QCOMPARE(local.to(), QTime(21, 45));
    QCOMPARE(local.localFrom(), QTime(23, 30));
    QCOMPARE(local.localTo(), QTime(23, 45));
    QVERIFY(!local.endsNextDay());

    // A locale whose short time format is "HH:mm".
    QCOMPARE(QLocale::system().timeFormat(QLocale::ShortFormat), QStringLiteral("HH:mm"));
    const RVBusinessAvailability open(QSharedPointer<biz::TLBusinessCurrentAvailability>(
        QSharedPointer<biz::TL_businessCurrentAvailabilityOpen>::create(tlInterval(6, 15))));
    // The stored 06:00 and 15:00 are shown two hours later. The check of the time format above
    // explains a mismatch here that comes from the locale and not from the conversion.
    QCOMPARE(open.text(), QStringLiteral("Open Now  08:00 - 17:00"));
}

void TestBusinessHours::threeHoursAhead()
{
    REQUIRE_ZONE(zoneHours() == 3);
    // Whether an interval ends on the next day depends on local times. 18:00 to 23:00 UTC is 21:00
    // to 02:00 here and crosses midnight, while 22:00 to 02:00 UTC is 01:00 to 05:00 and does not.
    const RVTimeInterval evening = utc(18, 23);
    const RVTimeInterval night = utc(22, 2);
    QVERIFY(evening.endsNextDay());
    QVERIFY(!night.endsNextDay());
    QCOMPARE(night.localFrom(), QTime(1, 0));
    QCOMPARE(night.localTo(), QTime(5, 0));
    // The next day is the first of February, so a comparison of day numbers alone, 1 against 31,
    // would get the order wrong.
    const QDate lastOfMonth(2026, 1, 31);
    QVERIFY(evening.endsNextDay(lastOfMonth));
    // Both ends are 01:00 local time. Equal times mean a full day, here one that ends in the next
    // year.
    QVERIFY(utc(22, 22).endsNextDay(QDate(2026, 12, 31)));
    QVERIFY(!night.endsNextDay(lastOfMonth));

    RVBusinessSchedule schedule;
    // Both intervals stay under Friday, the day they were added for, although 22:00 UTC is already
    // 01:00 of the next local day. The lines follow local time: by UTC start, 18:00 would come
    // before 22:00 and put the 21:00 line first.
    schedule.addItem(night, {Qt::Friday});
    schedule.addItem(evening, {Qt::Friday});
    const int friday = int(crv::base::weekDays().indexOf(Qt::Friday));
    const QString expected = closedDays(friday) +
                             QStringLiteral("01:00 - 05:00\n21:00 - 02:00 (+1)\n") +
                             closedDays(6 - friday);
    QCOMPARE(schedule.toString(), expected);
    QCOMPARE(schedule.toString(lastOfMonth), expected);
}

void TestBusinessHours::behindUtc()
{
    REQUIRE_ZONE(zoneHours() < 0);
    // 02:00 UTC falls on the previous local evening.
    const RVTimeInterval early = utc(1, 2);
    // In a zone five hours behind, 01:00 to 02:00 UTC is 20:00 to 21:00, so both ends fall on the
    // same local evening.
    QVERIFY(!early.endsNextDay());
    QVERIFY(early.localTo() > QTime(12, 0));
    QVERIFY(!early.endsNextDay(QDate(2026, 3, 1)));
    // 03:00 to 06:00 UTC runs over the local midnight.
    const RVTimeInterval late = utc(3, 6);
    // Five hours behind, this is 22:00 to 01:00: the start is later on the clock than the end,
    // though the UTC hours are in plain order.
    QVERIFY(late.localFrom() > late.localTo());
    QVERIFY(late.endsNextDay());
    QVERIFY(late.endsNextDay(QDate(2026, 3, 1)));
}

void TestBusinessHours::offsetChangeDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("local");
    // Summer time starts at 01:00 UTC on the last Sunday of March and ends
    // at 01:00 UTC on the last Sunday of October.
    QTest::newRow("spring, after midnight") << QDate(2027, 3, 28) << QTime(0, 30);
    // The offset is two hours by now, so 23:30 is stored as 21:30. The row above, on the same date
    // but before the change, is one hour ahead and stores 00:30 as 23:30.
    QTest::newRow("spring, late evening") << QDate(2027, 3, 28) << QTime(23, 30);
    // Before 01:00 UTC: on that 25-hour day 00:30 and 23:30 share one UTC
    // time, 01:30 does not.
    QTest::newRow("autumn, after midnight") << QDate(2027, 10, 31) << QTime(1, 30);
    // The offset is back to one hour, so 15:00 is stored as 14:00. Using the two hours that held
    // at midnight would show it as 16:00.
    QTest::newRow("autumn, afternoon") << QDate(2027, 10, 31) << QTime(15, 0);
    // A day without a change, for comparison. 00:30 is stored as 23:30, which in UTC belongs to
    // the day before.
    QTest::newRow("plain winter day") << QDate(2027, 1, 12) << QTime(0, 30);
}

void TestBusinessHours::offsetChangeDay()
{
    // Asks for the offsets on fixed winter and summer dates and not for the current one, so the
    // case works in any season.
    REQUIRE_ZONE(QDateTime(QDate(2027, 1, 12), QTime(12, 0)).offsetFromUtc() == 3600 &&
                 QDateTime(QDate(2027, 7, 12), QTime(12, 0)).offsetFromUtc() == 7200);
    QFETCH(QDate, day);
    QFETCH(QTime, local);
    // The hours editor stores a local time of that day as its UTC time of
    // day; the same day shows it back unchanged.
    const QTime stored = QDateTime(day, local, Qt::LocalTime).toUTC().time();
    // Start and end are the same because only the conversion back is tested. The false marks the
    // time as UTC already; true would convert it twice.
    const RVTimeInterval interval(stored, stored, false);
    // The day has to be passed, since the stored time has no date and the offset that applies
    // depends on it.
    QCOMPARE(interval.localFrom(day), local);
    QCOMPARE(interval.localTo(day), local);
}

void TestBusinessHours::sundayFirstWeek()
{
    REQUIRE_ZONE(QLocale::system().firstDayOfWeek() == Qt::Sunday &&
                 QDateTime::currentDateTime().offsetFromUtc() == 0);
    // These are Qt day numbers, in which Sunday is 7 even when the week begins with it.
    QCOMPARE(crv::base::weekDays(), (QList<qint32>{7, 1, 2, 3, 4, 5, 6}));
    RVBusinessSchedule schedule;
    schedule.addItem(utc(10, 11), {Qt::Sunday});
    schedule.addItem(utc(12, 13), {Qt::Monday});
    // Sunday's line comes first and Monday's second. In a week that begins on Monday, Sunday's
    // line would be the last of the seven.
    QCOMPARE(schedule.toString(), QStringLiteral("10:00 - 11:00\n12:00 - 13:00\n") + closedDays(5));
}

// The macro needs only the class declaration, so a member defined after it still belongs to the
// test.
QTEST_MAIN(TestBusinessHours)
void TestBusinessHours::systemTimeInTheInterfaceLanguage()
{
    // The digit check makes sure the system locale really differs from English; with ordinary
    // digits, a text written in the system's format could go unnoticed.
    REQUIRE_ZONE(zoneHours() == 0 && QLocale::system().zeroDigit() != QLatin1Char('0'));
    // The system writes other digits; the interface is in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const RVBusinessAvailability open(QSharedPointer<biz::TLBusinessCurrentAvailability>(
        QSharedPointer<biz::TL_businessCurrentAvailabilityOpen>::create(tlInterval(6, 15))));
    // The text is taken while the English default is in force and compared only after the default
    // is reset. QCOMPARE returns from the function when it fails, so comparing first could leave
    // the changed default in place for the whole process.
    const QString text = open.text();
    QLocale::setDefault(QLocale::system());
    // The zone adds no hours, so 6 and 15 appear as 6:00 AM and 3:00 PM, in the format and digits
    // of the default locale and not of the system.
    QCOMPARE(text, QStringLiteral("Open Now  6:00 AM - 3:00 PM"));
}

#include "tst_businesshours.moc"
