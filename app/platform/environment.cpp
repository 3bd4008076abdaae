/*
 * Keeps one process-wide environment pointer, not owned here, in an atomic and picks the clock
 * from it.
 */
#include "app/platform/environment.h"

#include "app/core/clock.h"

#include <atomic>

namespace crv {

namespace {

std::atomic<platform::IPlatformEnvironment*> storedEnvironment{nullptr};

}  // namespace

namespace platform {

IPlatformEnvironment::~IPlatformEnvironment() = default;

IPlatformEnvironment* environment()
{
    return storedEnvironment.load(std::memory_order_acquire);
}

Clock* clock()
{
    // Loaded once, so that the test and the call see the same pointer.
    IPlatformEnvironment* env = environment();
    return env ? env->clock() : appClock();
}

void setEnvironment(IPlatformEnvironment* environment)
{
    // Pairs with the acquire load: a thread that sees the pointer also sees the object's earlier
    // set-up.
    storedEnvironment.store(environment, std::memory_order_release);
}

}  // namespace platform

}  // namespace crv
