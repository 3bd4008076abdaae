/*
 * Translates business availability and weekly opening hours between protocol objects and model
 * values, and turns both into text for display. Protocol kinds are told apart by their as...()
 * casts, and a kind that matches none becomes a neutral value, Undefined or day 0, instead of an
 * error. A schedule stays a flat list of ranges with their days; intervalsForDay() picks from it
 * by day, and toString() sorts and formats only the copies it gets back.
 */
#include "base/model/businessavailability.h"

#include "app/core/textutils.h"
#include "gui/theme/style.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/datetime.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace crv::base {

namespace {

// Qt day number of a protocol day; 0 for an unknown kind.
int dayFromTL(const QSharedPointer<tl::TLDayOfWeek>& day)
{
    // Qt numbers the days from 1 for Monday to 7 for Sunday, which leaves 0 free to mean no day;
    // the schedule constructor relies on this when it tests the result as a condition.
    if (!day)
        return 0;
    if (day->asDayOfWeekMonday())
        return Qt::Monday;
    if (day->asDayOfWeekTuesday())
        return Qt::Tuesday;
    if (day->asDayOfWeekWednesday())
        return Qt::Wednesday;
    if (day->asDayOfWeekThursday())
        return Qt::Thursday;
    if (day->asDayOfWeekFriday())
        return Qt::Friday;
    if (day->asDayOfWeekSaturday())
        return Qt::Saturday;
    if (day->asDayOfWeekSunday())
        return Qt::Sunday;
    return 0;
}

// The inverse of dayFromTL(). A number outside 1 to 7 gives null, which toTL() leaves out of the
// list it sends.
QSharedPointer<tl::TLDayOfWeek> dayToTL(int day)
{
    switch (day) {
        case Qt::Monday:
            return QSharedPointer<tl::TL_dayOfWeekMonday>::create();
        case Qt::Tuesday:
            return QSharedPointer<tl::TL_dayOfWeekTuesday>::create();
        case Qt::Wednesday:
            return QSharedPointer<tl::TL_dayOfWeekWednesday>::create();
        case Qt::Thursday:
            return QSharedPointer<tl::TL_dayOfWeekThursday>::create();
        case Qt::Friday:
            return QSharedPointer<tl::TL_dayOfWeekFriday>::create();
        case Qt::Saturday:
            return QSharedPointer<tl::TL_dayOfWeekSaturday>::create();
        case Qt::Sunday:
            return QSharedPointer<tl::TL_dayOfWeekSunday>::create();
        default:
            return {};
    }
}

}  // namespace

RVBusinessAvailability::RVBusinessAvailability(
    const QSharedPointer<tl::business::TLBusinessAvailability>& tl)
    : type_(Undefined)
{
    // A null object leaves the type Undefined, the same result as a kind that none of the casts
    // below recognises.
    if (!tl)
        return;
    if (tl->asBusinessAvailabilityAvailable())
        type_ = Available;
    else if (tl->asBusinessAvailabilityUnavailable())
        type_ = Unavailable;
    else if (tl->asBusinessAvailabilityBusy())
        type_ = Busy;
    else if (tl->asBusinessAvailabilityScheduled())
        type_ = BySchedule;
}

RVBusinessAvailability::RVBusinessAvailability(
    const QSharedPointer<tl::business::TLBusinessCurrentAvailability>& tl)
    : type_(Undefined)
{
    if (!tl)
        return;
    if (tl->asBusinessCurrentAvailabilityAvailable()) {
        type_ = Available;
    } else if (tl->asBusinessCurrentAvailabilityUnavailable()) {
        type_ = Unavailable;
    } else if (tl->asBusinessCurrentAvailabilityBusy()) {
        type_ = Busy;
    } else if (tl::business::TL_businessCurrentAvailabilityOpen* open =
                   tl->asBusinessCurrentAvailabilityOpen()) {
        // The open kind is folded into Available, so type() alone does not tell the two apart.
        // Only the range does, and text() uses it to choose between the opening hours and the
        // plain word.
        type_ = Available;
        // The range is optional: without one, interval_ keeps its default value and the type is
        // still Available.
        if (tl::TL_timeInterval* range =
                open->interval ? open->interval->asTimeInterval() : nullptr)
            interval_ = RVTimeInterval(*range);
    }
}

QSharedPointer<tl::business::TLBusinessAvailability> RVBusinessAvailability::toTL() const
{
    switch (type_) {
        case Available:
            return QSharedPointer<tl::business::TL_businessAvailabilityAvailable>::create();
        case Unavailable:
            return QSharedPointer<tl::business::TL_businessAvailabilityUnavailable>::create();
        case Busy:
            return QSharedPointer<tl::business::TL_businessAvailabilityBusy>::create();
        // BySchedule and Undefined both end here, so an Undefined value that is sent and read back
        // returns as BySchedule.
        default:
            return QSharedPointer<tl::business::TL_businessAvailabilityScheduled>::create();
    }
}

QString RVBusinessAvailability::text() const
{
    switch (type_) {
        case Available:
            if (interval_.isValid()) {
                // The system's way of writing a time, in the interface language.
                const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
                // A default-constructed QLocale is the application's default locale, which can
                // differ from the system one that supplied the format.
                const QLocale shown;
                // The markers are replaced by hand because they start at %0, while the documented
                // markers of QString::arg() start at %1. With 09:00, 17:30 and a 24-hour format
                // the untranslated result is "Open Now  09:00 - 17:30".
                return QCoreApplication::translate("QObject", "Open Now  %0 - %1")
                    .replace(QLatin1String("%0"), shown.toString(interval_.localFrom(), format))
                    .replace(QLatin1String("%1"), shown.toString(interval_.localTo(), format));
            }
            // The context name is part of the translation key. The opening hours above use
            // "QObject" and the plain words "QApplication", so changing either one loses the
            // existing translation.
            return QCoreApplication::translate("QApplication", "Available");
        case Unavailable:
            return QCoreApplication::translate("QApplication", "Unavailable");
        case Busy:
            return QCoreApplication::translate("QApplication", "Busy");
        case BySchedule:
            return QCoreApplication::translate("QApplication", "By schedule");
        default:
            return QCoreApplication::translate("QApplication", "Undefined");
    }
}

// Static, so that a kind can be coloured without an availability object at hand. BySchedule and
// Undefined share the accent colour of the current style.
gui::Color RVBusinessAvailability::color(qint32 type)
{
    switch (type) {
        case Busy:
            return gui::Color(248, 164, 38, 255);
        case Unavailable:
            return gui::Color(233, 106, 66, 255);
        case Available:
            return gui::Color(44, 206, 120, 255);
        default:
            return gui::style.accent;
    }
}

RVBusinessSchedule::RVBusinessSchedule(const tl::business::TL_businessSchedule& schedule)
{
    for (const QSharedPointer<tl::business::TLBusinessScheduleItem>& entry : schedule.items) {
        tl::business::TL_businessScheduleItem* item =
            entry ? entry->asBusinessScheduleItem() : nullptr;
        // A null entry or one of an unknown kind is skipped, and the rest of the schedule is still
        // read.
        if (!item)
            continue;
        RVTimeInterval interval;
        if (tl::TL_timeInterval* range =
                item->interval ? item->interval->asTimeInterval() : nullptr)
            interval = RVTimeInterval(*range);
        QList<Qt::DayOfWeek> days;
        for (const QSharedPointer<tl::TLDayOfWeek>& day : item->repeatOn) {
            // Day 0 converts to false, so an unknown day is dropped and the others stay. If no day
            // is left, the item is still added, but intervalsForDay() never returns it.
            if (const int number = dayFromTL(day))
                days.append(Qt::DayOfWeek(number));
        }
        addItem(interval, days);
    }
}

void RVBusinessSchedule::addItem(const RVTimeInterval& interval, const QList<Qt::DayOfWeek>& days)
{
    items_.append({interval, days});
}

QList<RVTimeInterval> RVBusinessSchedule::intervalsForDay(Qt::DayOfWeek day) const
{
    QList<RVTimeInterval> intervals;
    for (const RVBusinessScheduleItem& item : items_) {
        // Testing with contains() gives an item's range once even if its day list names the day
        // twice.
        if (item.days.contains(day))
            intervals.append(item.interval);
    }
    return intervals;
}

QString RVBusinessSchedule::toString(const QDate& today) const
{
    const QString format = QStringLiteral("hh:mm");
    QString text;
    // Each value is a Qt day number, and each day yields at least one line, so a schedule without
    // items reads as "CLOSED" for every day listed.
    for (const qint32 day : weekDays()) {
        QList<RVTimeInterval> intervals = intervalsForDay(Qt::DayOfWeek(day));
        if (intervals.isEmpty()) {
            text += QCoreApplication::translate("QApplication", "CLOSED") + QLatin1Char('\n');
            continue;
        }
        // Sorts a copy, so items_ keeps the order in which it was filled. The sort is stable: two
        // ranges that start at the same local time stay in item order.
        std::stable_sort(intervals.begin(), intervals.end(),
                         [&today](const RVTimeInterval& a, const RVTimeInterval& b) {
                             // The ranges are held in UTC and the offset to local time can change
                             // with the date, so sorting and formatting must use the same day.
                             return a.localFrom(today) < b.localFrom(today);
                         });
        for (const RVTimeInterval& interval : intervals) {
            text += interval.localFrom(today).toString(format) + QStringLiteral(" - ") +
                    interval.localTo(today).toString(format);
            // Marks a range that runs past midnight, which would otherwise seem to end before it
            // starts: "22:00 - 02:00 (+1)".
            if (interval.endsNextDay(today))
                text += QStringLiteral(" (+1)");
            text += QLatin1Char('\n');
        }
    }
    return text;
}

RVBusinessSchedule::TLItems RVBusinessSchedule::toTL() const
{
    TLItems result;
    for (const RVBusinessScheduleItem& item : items_) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>> repeatOn;
        for (const Qt::DayOfWeek day : item.days) {
            if (QSharedPointer<tl::TLDayOfWeek> value = dayToTL(day))
                repeatOn.append(value);
        }
        // Items go out in stored order and unmerged. One whose days were all left out is still
        // sent, with an empty day list.
        result.append(QSharedPointer<tl::business::TL_businessScheduleItem>::create(
            item.interval.toTL(), repeatOn));
    }
    return result;
}

}  // namespace crv::base
