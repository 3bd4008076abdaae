#pragma once

#include "base/model/userinfo.h"
#include "gui/theme/color.h"

#include <QDate>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include "tl/core/containers.h"

namespace tl::business {
class TLBusinessAvailability;
class TLBusinessCurrentAvailability;
class TL_businessSchedule;
class TLBusinessScheduleItem;
}  // namespace tl::business

namespace crv::base {

// When a business can be reached: a kind, and for an open business today's
// opening range (in UTC) when the server named one.
class RVBusinessAvailability {
public:
    enum Type : qint32 { Undefined = 0, Available = 1, Unavailable = 2, Busy = 3, BySchedule = 4 };

    explicit RVBusinessAvailability(qint32 type = Undefined) : type_(type) {}
    // What a business declares; no range.
    explicit RVBusinessAvailability(const QSharedPointer<tl::business::TLBusinessAvailability>& tl);
    // What holds now; the open kind brings today's range.
    explicit RVBusinessAvailability(
        const QSharedPointer<tl::business::TLBusinessCurrentAvailability>& tl);

    qint32 type() const { return type_; }
    const RVTimeInterval& interval() const { return interval_; }
    // The range is not sent; undefined goes as by schedule.
    QSharedPointer<tl::business::TLBusinessAvailability> toTL() const;
    QString text() const;
    gui::Color color() const { return color(type_); }
    static gui::Color color(qint32 type);

private:
    qint32 type_;
    RVTimeInterval interval_;
};

// One opening range (UTC) and the days it repeats on.
struct RVBusinessScheduleItem {
    RVTimeInterval interval;
    QList<Qt::DayOfWeek> days;
};

// Weekly opening hours: ranges in the order given, nothing merged or sorted.
// Empty means closed every day.
class RVBusinessSchedule {
public:
    using TLItems =
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::business::TLBusinessScheduleItem>>;

    RVBusinessSchedule() = default;
    // Days of an unknown kind are skipped.
    explicit RVBusinessSchedule(const tl::business::TL_businessSchedule& schedule);

    void addItem(const RVTimeInterval& interval, const QList<Qt::DayOfWeek>& days);
    const QList<RVBusinessScheduleItem>& items() const { return items_; }
    // Each item listing the day gives its range once, in item order.
    QList<RVTimeInterval> intervalsForDay(Qt::DayOfWeek day) const;
    // One line per range of each day of the week ("hh:mm - hh:mm", " (+1)"
    // when it ends the next day), sorted by local start, or "CLOSED"; the
    // days in the locale's week order. Local times of today, or of the day
    // given.
    QString toString() const { return toString(QDate::currentDate()); }
    QString toString(const QDate& today) const;
    // Days outside 1-7 are not sent.
    TLItems toTL() const;

private:
    QList<RVBusinessScheduleItem> items_;
};

}  // namespace crv::base
