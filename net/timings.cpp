#include "net/timings.h"

namespace crv::net {

ConnectionTimings& connectionTimings()
{
    static ConnectionTimings timings;
    return timings;
}

}  // namespace crv::net
