#pragma once

#include "net/connectionowner.h"
#include "net/networkservice.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

namespace crv::net {

class DcEndpointsManager;
class Session;

// The client's protocol sessions, one per kind, on the GUI thread: starts,
// stops and reconnects them, turns the main session's connection state into
// the service state, keeps the authorisation key and the endpoint list, and
// hands the sessions' fatal errors to the platform environment.
class NetworkServiceImpl : public ConnectionService, public NetworkService {
    Q_OBJECT

public:
    static constexpr qint32 kLayer = 9010;

    NetworkServiceImpl();
    ~NetworkServiceImpl() override;

    void start() override;
    void stop(bool destroy) override;
    void reconnect() override;
    void setGlobalCallback(const rpc::RpcAbstractCallbackPtr& callback) override;
    qint32 state() const override { return state_; }
    qint32 reconnectDelay() const override;
    void setAuthKey(const base::AuthKeyPtr& key) override;
    base::AuthKeyPtr authKey() const override;
    Session* session(qint32 kind) override;
    void subscribe(NetworkServiceSubscriber* subscriber) override;
    void unsubscribe(NetworkServiceSubscriber* subscriber) override;
    config::DcEndpoint currentEndpoint() const override;
    qint32 endpointsCount() const override;
    void switchToNextEndpoint() override;

    // The sessions in ascending kind order.
    QList<QSharedPointer<Session>> sessions() const;
    DcEndpointsManager* endpointsManager() const { return endpoints_; }
    qint32 reconnectAttempt() const { return reconnectAttempt_; }
    bool validateTimerActive() const { return validateTimer_.isActive(); }

public slots:
    void updateAuthKeyAsync(crv::base::AuthKeyPtr authKey) override;
    void onSessionStateChanged();
    void onSessionConnectionStateChanged(crv::net::ConnectionState state);
    void onAuthError();
    void onStreamError();
    void onUnsupportedLayerError();
    void onDcEndpointsUpdated();
    void validateState();

private:
    void setState(qint32 state);
    void notifySessionCreated();
    // Calls every subscriber that is still subscribed when its turn comes.
    void notify(const std::function<void(NetworkServiceSubscriber*)>& call);
    Session* sendingSession() const;

    QSet<NetworkServiceSubscriber*> subscribers_;
    qint32 state_ = ServiceStopped;
    DcEndpointsManager* endpoints_;
    rpc::RpcAbstractCallbackPtr globalCallback_;
    QMap<qint32, QSharedPointer<Session>> sessions_;
    mutable QReadWriteLock keyLock_;
    base::AuthKeyPtr key_;
    qint32 reconnectAttempt_ = 0;
    QTimer validateTimer_;
    bool stoppedNotified_ = false;
};

}  // namespace crv::net
