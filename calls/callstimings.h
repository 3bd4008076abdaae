#pragma once

#include <QtGlobal>

namespace crv::calls {

// The long intervals of call control, in milliseconds. Each is read when its
// timer starts; tests may shrink them before.
struct CallsTimings {
    qint32 renegotiation = 5000;     // ICE restarts while a connection is not established
    qint32 audioDetectorTick = 50;   // one microphone level sample
    qint32 endFollowUp = 1000;       // from ERROR or DISCONNECTING to INACTIVE
    qint32 durationTick = 500;       // refresh of the peer's views while ACTIVE
    qint32 ratingThreshold = 60000;  // least time since activation for a rating
    qint32 subscribeRetry = 2000;    // a refused video subscription asked again
    qint32 devicePoll = 1000;        // device lists compared while a call is active
};

// The process-wide record.
CallsTimings& callsTimings();

}  // namespace crv::calls
