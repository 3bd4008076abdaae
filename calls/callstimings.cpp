/*
 * Provides the process-wide timings record, built on the first call with the header's defaults.
 */
#include "calls/callstimings.h"

namespace crv::calls {

CallsTimings& callsTimings()
{
    static CallsTimings timings;
    // Returned by reference, so a changed interval is seen by later callers.
    return timings;
}

}  // namespace crv::calls
