#pragma once

#include <QtGlobal>

namespace crv::net {

// The time-outs of endpoint discovery, in milliseconds. Read when a request
// or an attempt starts; tests may shrink them before.
struct DiscoveryTimings {
    qint32 request = 8000;          // one endpoint-list, archive or snapshot request
    qint32 backendResolve = 45000;  // one whole attempt of the backend resolver
};

// The process-wide record.
inline DiscoveryTimings& discoveryTimings()
{
    static DiscoveryTimings timings;
    return timings;
}

}  // namespace crv::net
