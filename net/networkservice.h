#pragma once

#include "app/core/authkey.h"
#include "config/dcendpoints.h"
#include "net/rpccallback.h"

namespace crv {

namespace net {
class Session;
}

class NetworkService;

// Root of every object the service locator holds.
class Service {
public:
    virtual ~Service();
};

// Told about the service's state, new sessions, stops and new keys.
// Subscribes itself with its service and unsubscribes when destroyed.
class NetworkServiceSubscriber {
public:
    explicit NetworkServiceSubscriber(NetworkService* service = nullptr);
    virtual ~NetworkServiceSubscriber();
    NetworkServiceSubscriber(const NetworkServiceSubscriber&) = delete;
    NetworkServiceSubscriber& operator=(const NetworkServiceSubscriber&) = delete;

    NetworkService* networkService() const { return service_; }
    void setNetworkService(NetworkService* service);

    virtual void onNetworkStateChanged(qint32 state);
    virtual void onSessionCreated();
    virtual void onNetworkStopped();
    virtual void onAuthKeyUpdated(base::AuthKeyPtr key);

private:
    NetworkService* service_ = nullptr;
};

namespace net {
// 0 stopped, 1 disconnected, 2 connecting, 3 connected.
enum NetworkServiceState : qint32 {
    ServiceStopped = 0,
    ServiceDisconnected = 1,
    ServiceConnecting = 2,
    ServiceConnected = 3,
};
}  // namespace net

// The protocol sessions of the client, one per kind.
class NetworkService : public Service {
public:
    static constexpr qint32 kServiceId = 1;

    virtual void start() = 0;
    virtual void stop(bool destroy) = 0;
    virtual void reconnect() = 0;
    virtual void setGlobalCallback(const rpc::RpcAbstractCallbackPtr& callback) = 0;
    virtual qint32 state() const = 0;
    virtual qint32 reconnectDelay() const = 0;
    virtual void setAuthKey(const base::AuthKeyPtr& key) = 0;
    virtual base::AuthKeyPtr authKey() const = 0;
    // Created on first use; never null.
    virtual net::Session* session(qint32 kind) = 0;
    virtual void subscribe(NetworkServiceSubscriber* subscriber) = 0;
    virtual void unsubscribe(NetworkServiceSubscriber* subscriber) = 0;
    virtual config::DcEndpoint currentEndpoint() const = 0;
};

}  // namespace crv
