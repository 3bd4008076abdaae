#include "net/networkservice.h"

namespace crv {

Service::~Service() = default;

NetworkServiceSubscriber::~NetworkServiceSubscriber() = default;
void NetworkServiceSubscriber::onNetworkStateChanged(qint32) {}
void NetworkServiceSubscriber::onSessionCreated() {}
void NetworkServiceSubscriber::onNetworkStopped() {}
void NetworkServiceSubscriber::onAuthKeyUpdated(base::AuthKeyPtr) {}

}  // namespace crv
