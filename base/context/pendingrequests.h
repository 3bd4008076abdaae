#pragma once

#include <QMap>
#include <QTimer>
#include <QtGlobal>

namespace crv::base {

// The intervals of the pending-request registry, in milliseconds. Read when a
// registry is made (check) and at each check (maxAge); tests may shrink them
// before.
struct PendingRequestsTimings {
    qint32 check = 2000;    // between two checks while requests wait
    qint32 maxAge = 30000;  // an older request is forgotten at a check
};

// The process-wide record.
PendingRequestsTimings& pendingRequestsTimings();

// The ids of the inline-button requests still waiting for their answer, with
// the time each was issued (the application clock's milliseconds). A check
// runs while any waits and drops the ones that waited too long. GUI thread
// only.
class PendingRequests {
public:
    PendingRequests();

    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    // The next id, counting from 1; it waits from now.
    qint64 add();
    // True when the id was waiting; it no longer waits.
    bool remove(qint64 id);
    // Forgets every id and counts from 1 again.
    void clear();

    // The check: drops ids older than the maximum age, and runs again while
    // any remain.
    void onTimeout();

    // Runs exactly while ids wait.
    const QTimer& timer() const { return timer_; }

private:
    qint64 counter_ = 0;
    QMap<qint64, qint64> pending_;
    QTimer timer_;
};

}  // namespace crv::base
