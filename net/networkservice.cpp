#include "net/networkservice.h"

namespace crv {

Service::~Service() = default;

NetworkServiceSubscriber::NetworkServiceSubscriber(NetworkService* service) : service_(service)
{
    if (service_)
        service_->subscribe(this);
}

NetworkServiceSubscriber::~NetworkServiceSubscriber()
{
    if (service_)
        service_->unsubscribe(this);
}

void NetworkServiceSubscriber::setNetworkService(NetworkService* service)
{
    if (service == service_)
        return;
    if (service_)
        service_->unsubscribe(this);
    service_ = service;
    if (service_)
        service_->subscribe(this);
}

void NetworkServiceSubscriber::onNetworkStateChanged(qint32) {}
void NetworkServiceSubscriber::onSessionCreated() {}
void NetworkServiceSubscriber::onNetworkStopped() {}
void NetworkServiceSubscriber::onAuthKeyUpdated(base::AuthKeyPtr) {}

}  // namespace crv
