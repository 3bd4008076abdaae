#pragma once

#include "app/core/rvtypes.h"
#include "net/connectionowner.h"
#include "net/connectionstate.h"
#include "net/rpccallback.h"
#include "net/sessiondata.h"

#include <QMap>
#include <QSharedPointer>
#include <QTimer>

#include <memory>

namespace tl::core {
class RVLObject;
}

namespace crv::net {

class Connection;

// One protocol session with the server, on the GUI thread: it starts and
// stops its connection, queues requests under request ids, times them out
// and resends them, and keeps their reply callbacks until the answer.
// Kind 0 is the main session; every other kind is a file session that closes
// itself when idle.
class Session : public ConnectionSession {
    Q_OBJECT

public:
    enum State : qint32 { Stopped = 0, Destroying = 1, Started = 2 };

    Session(qint32 kind, qint32 layer, ConnectionService* owner);
    ~Session() override;

    // Request id: the server time in the upper half, a process-wide counter
    // (from 1, shared by every session) in the lower half.
    static quint64 nextRequestId();

    qint32 kind() const override { return kind_; }
    qint32 state() const { return state_; }
    quint64 sessionId();
    ConnectionService* owner() const { return owner_; }
    ConnectionService* service() const override { return owner_; }
    SessionData& data() override { return data_; }
    Connection* connection() const { return connection_.get(); }
    void setGlobalCallback(const rpc::RpcAbstractCallbackPtr& callback);
    rpc::RpcAbstractCallbackPtr globalCallback() const { return globalCallback_; }

    // Queues `request` (any protocol object) and keeps `callback` (may be
    // null) under the new request id, which it returns; 0 while destroying.
    // A stopped session starts itself.
    quint64 sendRequest(const QSharedPointer<tl::core::RVLObject>& request,
                        const rpc::RpcAbstractCallbackPtr& callback, quint32 timeout,
                        qint32 maxSends);
    // Forgets the request and its callback, which is never called; a request
    // already sent has its answer dropped at the server.
    void cancel(quint64 requestId);
    // The callback of `requestId`, removed from the table; null when none.
    rpc::RpcAbstractCallbackPtr takeCallback(quint64 requestId);
    bool hasRequests() { return data_.hasRequests(); }
    bool timeoutTimerActive() const { return timeoutTimer_.isActive(); }
    bool idleTimerActive() const { return idleTimer_.isActive(); }

signals:
    void connectionStateChanged(crv::net::ConnectionState state);
    void sessionCreated();
    void stateChanged();
    void authError();
    void unsupportedLayerError();
    void streamError();

public slots:
    void start();
    void stop() override;
    void destroy();
    bool doConnection();
    void onConnectionError(tint32 errorCode) override;
    void onConnectionStateChanged(crv::net::ConnectionState newState,
                                  crv::net::ConnectionState oldState) override;
    void responseReceived() override;
    void onRemoteSessionCreated() override;
    void onRequestsSent() override;
    void checkTimeouts();
    void checkActive();

private:
    // Every pending callback gets code 2; the tables stay as they are.
    void cleanup();
    void setState(State state);

    const qint32 kind_;
    ConnectionService* owner_;
    State state_ = Stopped;
    SessionData data_;
    std::unique_ptr<Connection> connection_;
    QTimer timeoutTimer_;
    rpc::RpcAbstractCallbackPtr globalCallback_;
    QMap<quint64, rpc::RpcAbstractCallbackPtr> callbacks_;
    QTimer idleTimer_;
    QTimer stopTimer_;
};

}  // namespace crv::net
