/*
 * Lets a test run one real connection against a test server and look at what it reported. Client
 * owns a service, a session and a connection. Its start() copies the server's key and endpoint
 * into the configuration and the service, builds the connection on the session and starts it. Keys
 * the connection creates then collect in the service, and states, errors and counts collect in the
 * session. The service locks its fields, while the session's records have no lock.
 */
#pragma once

// Test doubles for a connection's two sides and a log recorder, shared by
// the network tests.

#include "app/core/applog.h"
#include "app/core/authkey.h"
#include "app/core/clock.h"
#include "config/deployment.h"
#include "net/connection.h"
#include "net/connectionowner.h"
#include "net/sessiondata.h"
#include "tests/server/testserver.h"
#include "tests/support/logrecorder.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QStringList>

#include <memory>

namespace nettest {

using LogRecorder = testsupport::LogRecorder;

class TestService : public crv::net::ConnectionService {
public:
    crv::base::AuthKeyPtr authKey() const override
    {
        QMutexLocker lock(&mutex_);
        return key_;
    }
    crv::config::DcEndpoint currentEndpoint() const override
    {
        QMutexLocker lock(&mutex_);
        // Without endpoints the caller gets a default-constructed one; otherwise the index is in
        // range, because setEndpoints() resets it with each new list.
        return endpoints_.isEmpty() ? crv::config::DcEndpoint() : endpoints_.at(current_);
    }
    qint32 endpointsCount() const override
    {
        QMutexLocker lock(&mutex_);
        return qint32(endpoints_.size());
    }
    void switchToNextEndpoint() override
    {
        QMutexLocker lock(&mutex_);
        // The guard avoids a modulo by zero. The index wraps: with three endpoints 2 goes to 0,
        // and with one it stays 0.
        if (!endpoints_.isEmpty())
            current_ = (current_ + 1) % int(endpoints_.size());
    }
    void updateAuthKeyAsync(crv::base::AuthKeyPtr key) override
    {
        {
            // The inner scope frees the mutex before the signal goes out. A directly connected
            // slot that calls authKey() would otherwise deadlock on this non-recursive mutex.
            QMutexLocker lock(&mutex_);
            key_ = key;
            received_.append(key);
        }
        emit authKeyUpdated();
    }

    // Sets the key silently: no signal is emitted and received() does not list it, so received()
    // shows just the keys passed to updateAuthKeyAsync().
    void setKey(const crv::base::AuthKeyPtr& key)
    {
        QMutexLocker lock(&mutex_);
        key_ = key;
    }
    void setEndpoints(const QList<crv::config::DcEndpoint>& endpoints)
    {
        QMutexLocker lock(&mutex_);
        endpoints_ = endpoints;
        current_ = 0;
    }
    QList<crv::base::AuthKeyPtr> received() const
    {
        QMutexLocker lock(&mutex_);
        return received_;
    }

private:
    mutable QMutex mutex_;
    crv::base::AuthKeyPtr key_ = crv::base::createAuthKey();
    QList<crv::config::DcEndpoint> endpoints_;
    int current_ = 0;
    QList<crv::base::AuthKeyPtr> received_;
};

// Records what the connection reports; its slots run on the test's thread.
class TestSession : public crv::net::ConnectionSession {
public:
    TestSession(TestService* service, qint32 kind = 0) : service_(service), kind_(kind) {}

    qint32 kind() const override { return kind_; }
    crv::net::SessionData& data() override { return data_; }
    crv::net::ConnectionService* service() const override { return service_; }

    void onConnectionStateChanged(crv::net::ConnectionState newState,
                                  crv::net::ConnectionState oldState) override
    {
        transitions.append({int(oldState), int(newState)});
        state = newState;
    }
    void onConnectionError(tint32 errorCode) override { errors.append(errorCode); }
    void responseReceived() override { ++responses; }
    void onRemoteSessionCreated() override { ++remoteSessions; }
    void stop() override { ++stops; }

    // Searches the new state of each recorded transition, so it stays true after the connection
    // has moved on, when `state` already holds a later value.
    bool reached(int s) const
    {
        for (const auto& t : transitions) {
            if (t.second == s)
                return true;
        }
        return false;
    }

    QList<QPair<int, int>> transitions;  // (old, new)
    int state = -1;
    QList<int> errors;
    int responses = 0;
    int remoteSessions = 0;
    int stops = 0;

private:
    TestService* service_;
    qint32 kind_;
    crv::net::SessionData data_{9010};
};

// The client's view of a test server: its key and its one endpoint.
inline void useServer(testserver::TestServer& server, TestService& service)
{
    crv::config::setTestServerKey(server.rsaModulusHex(), server.rsaExponentHex(),
                                  server.keyFingerprintText());
    service.setEndpoints({crv::config::DcEndpoint(
        QStringLiteral("127.0.0.1"), qint32(server.port()), crv::config::DcEndpoint::Plain)});
}

// One connection with its test session and service.
struct Client {
    explicit Client(qint32 kind = 0) : session(&service, kind) {}
    ~Client() { stop(); }

    // The connection starts its thread and connects at once.
    void start(testserver::TestServer& server, crv::net::ConnectionImpl::IncomingHook hook = {})
    {
        useServer(server, service);
        connection = std::make_unique<crv::net::Connection>(&session, 3);
        // The hook goes in before start(), because the connection's thread is running from then
        // on.
        if (hook)
            connection->impl()->setIncomingHook(std::move(hook));
        connection->start();
    }
    void stop()
    {
        if (connection)
            connection->stop();
        connection.reset();
    }
    // Runs `work` on the connection thread and waits for it.
    template <typename F>
    void onConnectionThread(F work)
    {
        // Blocks until the work has run, so it needs a started connection and must not be called
        // from the connection's own thread, where it would deadlock.
        QMetaObject::invokeMethod(connection->impl(), work, Qt::BlockingQueuedConnection);
    }

    // Members are destroyed in reverse order: the connection goes before the session it reports
    // to, and the session before the service it points to.
    TestService service;
    TestSession session;
    std::unique_ptr<crv::net::Connection> connection;
};

}  // namespace nettest
