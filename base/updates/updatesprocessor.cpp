/*
 * Keeps the stream intervals in one function-local static, built on first use.
 */
#include "base/updates/updatesprocessor.h"

namespace crv::base {

UpdatesTimings& updatesTimings()
{
    static UpdatesTimings timings;
    return timings;
}

}  // namespace crv::base
