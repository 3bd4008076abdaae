#include "app/platform/environment.h"

#include "app/authkey.h"
#include "app/clock.h"

#include <QMetaType>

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
    IPlatformEnvironment* env = environment();
    return env ? env->clock() : appClock();
}

}  // namespace platform

bool initPlatform(platform::IPlatformEnvironment* environment)
{
    if (storedEnvironment.load(std::memory_order_acquire))
        return false;
    qRegisterMetaType<base::AuthKeyPtr>("base::AuthKeyPtr");
    storedEnvironment.store(environment, std::memory_order_release);
    return environment != nullptr;
}

void shutdownPlatform()
{
    storedEnvironment.store(nullptr, std::memory_order_release);
}

}  // namespace crv
