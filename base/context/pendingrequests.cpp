#include "base/context/pendingrequests.h"

#include "app/core/clock.h"

namespace crv::base {

PendingRequestsTimings& pendingRequestsTimings()
{
    static PendingRequestsTimings timings;
    return timings;
}

PendingRequests::PendingRequests()
{
    timer_.setSingleShot(true);
    timer_.setInterval(pendingRequestsTimings().check);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onTimeout(); });
}

qint64 PendingRequests::add()
{
    const qint64 id = ++counter_;
    pending_.insert(id, appClock()->elapsedMs());
    if (!timer_.isActive())
        timer_.start();
    return id;
}

bool PendingRequests::remove(qint64 id)
{
    const bool wasPending = pending_.remove(id) > 0;
    if (pending_.isEmpty())
        timer_.stop();
    return wasPending;
}

void PendingRequests::clear()
{
    timer_.stop();
    pending_.clear();
    counter_ = 0;
}

void PendingRequests::onTimeout()
{
    const qint64 now = appClock()->elapsedMs();
    const qint64 maxAge = pendingRequestsTimings().maxAge;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it.value() > maxAge)
            it = pending_.erase(it);
        else
            ++it;
    }
    if (pending_.isEmpty())
        timer_.stop();
    else
        timer_.start();
}

}  // namespace crv::base
