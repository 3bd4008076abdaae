#pragma once

#include "app/core/rvsingleton.h"
#include "net/networkservice.h"

#include <map>
#include <memory>

namespace crv {

namespace platform {
class IPlatformEnvironment;
}

// Owns the process-wide services, each under its interface's fixed id.
class ServiceLocator : public RVSingleton<ServiceLocator> {
public:
    ~ServiceLocator() override;

    // Takes `service` unless its id is taken already (the caller keeps it
    // then and gets false).
    template <class T>
    bool registerService(T* service)
    {
        if (!service || services_.count(T::kServiceId))
            return false;
        services_.emplace(T::kServiceId, std::unique_ptr<Service>(service));
        return true;
    }

    // The service under T's id, or null; the locator keeps it.
    template <class T>
    T* service() const
    {
        auto found = services_.find(T::kServiceId);
        return found == services_.end() ? nullptr : dynamic_cast<T*>(found->second.get());
    }

private:
    std::map<qint32, std::unique_ptr<Service>> services_;
};

// Registers the meta type "base::AuthKeyPtr", points the request senders at
// the registered network service and stores the environment. False,
// changing nothing, when an environment is stored already; false for null
// (the senders are pointed all the same).
bool initPlatform(platform::IPlatformEnvironment* environment);
// Forgets the environment, detaches the senders, deletes the HTTP download
// manager and the locator with its services. Run once, after the network
// service has stopped.
void shutdownPlatform();

}  // namespace crv
