// Same-run cost ratios of the meetings and calendar lists over 10,000
// events of a context model (random start times over 60 days): the day
// filter of the calendar proxy against a loop that turns the same start
// times into local dates and compares them (target 5x), and the sort of the
// meetings proxy against a std::sort of the same start times (30x). Medians
// of 5.

#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/modelcalendar.h"
#include "gui/lists/modelmeetings.h"
#include "tests/base/contextrig.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kEvents = 10000;
constexpr int kReps = 5;
constexpr qint64 kFirst = 1900000000;
constexpr qint64 kSpan = 60 * 86400;

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    QRandomGenerator random(20261228);
    std::vector<qint64> starts;
    for (int i = 0; i < kEvents; ++i) {
        const qint64 start = kFirst + qint64(random.bounded(quint32(kSpan)));
        starts.push_back(start);
        namespace mt = tl::calls::scheduled::meeting;
        model->addScheduledMeeting(
            mt::TL_scheduledMeeting(
                tl::core::TLlong(quint64(i + 1)), tl::core::TLint(1),
                tl::core::TLstring(QStringLiteral("Meeting")),
                QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(start))),
                tl::core::TLstring(QString()), tl::core::TLint(0), tl::core::TLBool(false),
                tl::core::TLBool(false)),
            false);
    }

    crv::ModelCalendarProxy calendar(&context, nullptr);
    const QDate firstDay = QDateTime::fromSecsSinceEpoch(kFirst).date();
    int turn = 0;
    int matches = 0;
    const bench::Result dayFilter = bench::compare(
        kReps,
        [&] {
            const QDate day = firstDay.addDays(1 + turn++ % 50);
            return bench::timed([&] {
                calendar.setDate(day);
                bench::keep(calendar.rowCount());
            });
        },
        [&] {
            const QDate day = firstDay.addDays(1 + turn % 50);
            return bench::timed([&] {
                for (qint64 start : starts)
                    matches += QDateTime::fromSecsSinceEpoch(start).date() == day ? 1 : 0;
            });
        });
    bench::keep(matches);

    crv::ModelMeetingsProxy meetings(&context, 1, nullptr);
    const bench::Result sort = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] {
                meetings.invalidate();
                bench::keep(meetings.rowCount());
            });
        },
        [&] {
            std::vector<qint64> copy = starts;
            return bench::timed([&] {
                std::sort(copy.begin(), copy.end());
                bench::keep(copy);
            });
        });

    int failed = 0;
    failed +=
        bench::report("calendar setDate over 10,000 events vs local-date loop", dayFilter, 5.0);
    failed += bench::report("meetings proxy sort over 10,000 meetings vs std::sort", sort, 30.0);
    return failed;
}
