// Same-run cost ratio of the call history over 10,000 recent calls in a
// real context model (200 users, creation times with 5% ties): sorting the
// recent calls proxy again against a std::sort of the same creation times
// (target 30x). Medians of 5.

#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "gui/lists/callmodels.h"
#include "tests/base/contextrig.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCalls = 10000;
constexpr int kUsers = 200;
constexpr int kReps = 5;

}  // namespace

int main(int argc, char** argv)
{
    using tl::core::TLBool;
    using tl::core::TLint;
    using tl::core::TLlong;
    using tl::core::TLstring;
    QCoreApplication app(argc, argv);
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    for (int i = 0; i < kUsers; ++i)
        model->findOrCreateUser(1000 + i)->setFirstName(QStringLiteral("User%1").arg(i));
    QRandomGenerator random(20261228);
    // Seeds the tie rule, so a tie drawn for the very first call still gets a valid time,
    // 1700000000.
    qint64 previous = 1700000000;
    for (int i = 0; i < kCalls; ++i) {
        // One draw in twenty repeats the time of the call before; the others land 0 to 29,999,999
        // seconds after 1700000000, in no order, so the proxy has real sorting to do.
        const qint64 created =
            random.bounded(20) == 0 ? previous : 1700000000 + qint64(random.bounded(30000000));
        previous = created;
        // Ids run from 1 to 10,000 without a repeat, since the check below expects one row per
        // call.
        const tl::calls::recent::TL_recentCall call(
            TLlong(quint64(1 + i)),
            QSharedPointer<tl::TL_peerUser>::create(TLint(1000 + qint32(random.bounded(kUsers)))),
            QSharedPointer<tl::calls::TL_callTypeRegular>::create(), TLstring("Call"),
            TLBool(random.bounded(2) == 0),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(created))), TLint(60),
            TLBool(true));
        model->addRecentCall(call);
    }

    crv::ModelRecentCallsProxy proxy(&context, nullptr);
    // Read back from the model, so that both sides sort the same keys.
    std::vector<qint64> times;
    for (const crv::base::RecentCall* call : model->recentCalls())
        times.push_back(call->createdAt());
    // Stops before any timing, because a list with calls missing would give a ratio for the wrong
    // amount of work.
    if (proxy.rowCount() != kCalls || times.size() != size_t(kCalls)) {
        std::printf("expected %d rows, got %d\n", kCalls, proxy.rowCount());
        return 1;
    }

    const bench::Result sort = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] {
                // The mapping is rebuilt, and sorted, on the first look.
                proxy.invalidate();
                // Asking for the top row is what brings the sort on; invalidate() alone would
                // leave it outside the timed part.
                const QModelIndex top = proxy.index(0, 0);
                bench::keep(top);
            });
        },
        [&] {
            // Copied afresh and outside the timed part: std::sort works in place, so a shared
            // vector would already be sorted from the second repetition on.
            std::vector<qint64> copy = times;
            return bench::timed([&] {
                std::sort(copy.begin(), copy.end(), std::greater<>());
                bench::keep(copy);
            });
        });
    return bench::report("ModelRecentCallsProxy sort of 10,000 calls vs std::sort", sort, 30.0);
}
