#pragma once

// The two narrow sides a connection sees: the network service (the key and
// the endpoints) and its session (kind, layer, the shared record and the
// slots its signals reach). Both live on the GUI thread.

#include "app/core/authkey.h"
#include "app/core/rvtypes.h"
#include "config/dcendpoints.h"
#include "net/connectionstate.h"

#include <QObject>

namespace crv::net {

struct SessionData;

class ConnectionService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ConnectionService() override;

    // These four are called on connection threads and must be thread-safe.
    virtual base::AuthKeyPtr authKey() const = 0;
    virtual config::DcEndpoint currentEndpoint() const = 0;
    virtual qint32 endpointsCount() const = 0;
    // The next endpoint becomes current (the last wraps to the first).
    virtual void switchToNextEndpoint() = 0;

public slots:
    // Stores a key made by a connection and emits authKeyUpdated().
    virtual void updateAuthKeyAsync(crv::base::AuthKeyPtr key) = 0;

signals:
    // Every connection reads the key again.
    void authKeyUpdated();
};

class ConnectionSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ConnectionSession() override;

    // Fixed at construction; read by the connection thread without a lock.
    virtual qint32 kind() const = 0;
    virtual SessionData& data() = 0;
    virtual ConnectionService* service() const = 0;

public slots:
    virtual void onConnectionStateChanged(crv::net::ConnectionState newState,
                                          crv::net::ConnectionState oldState) = 0;
    virtual void onConnectionError(tint32 errorCode) = 0;
    virtual void responseReceived() = 0;
    virtual void onRemoteSessionCreated() = 0;
    virtual void stop() = 0;
    // Requests went into sentRequests; the time-out checks must run.
    virtual void onRequestsSent() {}

signals:
    void haveRequests();
};

}  // namespace crv::net
