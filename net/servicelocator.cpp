/*
 * Sets up and takes down the process-wide state; the stored environment marks it as set up, and
 * shutdown clears the shared pointers before deleting the services.
 */
#include "net/servicelocator.h"

#include "app/core/authkey.h"
#include "app/platform/environment.h"
#include "net/httploadmanager.h"
#include "net/rpcsender.h"

#include <QMetaType>

namespace crv {

ServiceLocator::~ServiceLocator() = default;

bool initPlatform(platform::IPlatformEnvironment* environment)
{
    if (platform::environment())
        return false;
    qRegisterMetaType<base::AuthKeyPtr>("base::AuthKeyPtr");
    // The network service has to be registered before this, or the senders get null.
    rpc::setNetworkService(ServiceLocator::instance()->service<NetworkService>());
    platform::setEnvironment(environment);
    return environment != nullptr;
}

void shutdownPlatform()
{
    platform::setEnvironment(nullptr);
    rpc::setNetworkService(nullptr);
    net::HttpLoadManager::deleteInstance();
    ServiceLocator::deleteInstance();
}

}  // namespace crv
