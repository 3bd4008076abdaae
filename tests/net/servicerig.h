#pragma once

// The real network service against the loopback test server, started the way
// the application starts it (service registered, then the platform): the
// discovery servers resolve the test server's address and serve its endpoint
// list, and the main session connects there.

#include "app/core/numbers.h"
#include "app/core/organizationcontext.h"
#include "config/globalconfig.h"
#include "net/networkserviceimpl.h"
#include "net/servicelocator.h"
#include "net/session.h"
#include "net/timings.h"
#include "tests/net/sessionrig.h"
#include "tests/server/sessions.h"
#include "tests/support/discoveryservers.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace nettest {

// Records the fatal-error reactions; its active context is settable, or
// follows a rig's application manager as the program's environment does.
class RecordingEnvironment : public testsupport::DiscoveryEnvironment {
public:
    crv::base::IOrganizationContext* activeContext() override
    {
        return follow ? follow() : context;
    }
    void onAuthError() override { ++authErrors; }
    void onUnsupportedLayerError() override { ++layerErrors; }
    void onStreamError() override { ++streamErrors; }
    void clear() { authErrors = layerErrors = streamErrors = 0; }

    crv::base::IOrganizationContext* context = nullptr;
    std::function<crv::base::IOrganizationContext*()> follow;
    int authErrors = 0;
    int layerErrors = 0;
    int streamErrors = 0;
};

// Records every notice of the service.
class RecordingSubscriber : public crv::NetworkServiceSubscriber {
public:
    using NetworkServiceSubscriber::NetworkServiceSubscriber;
    void onNetworkStateChanged(qint32 state) override { states.append(state); }
    void onSessionCreated() override { ++sessionsCreated; }
    void onNetworkStopped() override { ++stopped; }
    void onAuthKeyUpdated(crv::base::AuthKeyPtr key) override { keys.append(key); }

    QList<qint32> states;
    int sessionsCreated = 0;
    int stopped = 0;
    QList<crv::base::AuthKeyPtr> keys;
};

// Reconnects the service soon after it gives up, as the connection dialog
// of the program does after its countdown.
class Reconnector : public crv::NetworkServiceSubscriber {
public:
    using NetworkServiceSubscriber::NetworkServiceSubscriber;
    void onNetworkStateChanged(qint32 state) override
    {
        if (state != crv::net::ServiceDisconnected)
            return;
        ++disconnects;
        QTimer::singleShot(50, &guard_, [this] {
            if (networkService() && networkService()->state() == crv::net::ServiceDisconnected)
                networkService()->reconnect();
        });
    }

    int disconnects = 0;

private:
    QObject guard_;
};

class ServiceRig {
public:
    ServiceRig() = default;
    ~ServiceRig()
    {
        tearDown();
        testsupport::DiscoveryServers::clearOverrides();
        crv::config::setTestServerKey({}, {}, {});
    }

    // Once per test case: the discovery servers.
    bool startServers(QString* reason) { return servers.start(reason); }

    // Per test: the test server at the resolved address, fresh discovery
    // routes, a new service registered and the platform started. With
    // `knownKey` the service starts with a key the server holds, so the main
    // session skips key creation.
    bool setUp(bool knownKey)
    {
        if (!server.start(QHostAddress(servers.resolvedAddress())))
            return false;
        sessions = std::make_unique<testserver::SessionServer>(server);
        crv::config::setTestServerKey(server.rsaModulusHex(), server.rsaExponentHex(),
                                      server.keyFingerprintText());
        servers.resetRoutes();
        servers.installOverrides();
        servers.setConfiguration(testsupport::deflated(configuration(), true));
        crv::config::setDcEndpoints({});
        crv::config::setSavedEndpoint({});
        environment.clear();

        service = new crv::net::NetworkServiceImpl();
        if (!crv::ServiceLocator::instance()->registerService(service)) {
            delete service;
            service = nullptr;
            return false;
        }
        if (!crv::initPlatform(&environment))
            return false;
        if (knownKey) {
            QByteArray key(crv::base::AuthKey::kSize, Qt::Uninitialized);
            crv::base::randomBytes(key.data(), int(key.size()));
            server.registerKey(key);
            service->setAuthKey(crv::base::makeAuthKey(key.constData()));
        }
        return true;
    }

    // Stops the service and shuts the platform down (which deletes it).
    void tearDown()
    {
        if (crv::ServiceLocator::exists() && service)
            service->stop(false);
        crv::shutdownPlatform();
        service = nullptr;
        sessions.reset();
        server.stop();
        resetClock();
    }

    // Starts the service; false when it is not connected within `timeoutMs`.
    bool startConnected(int timeoutMs = 30000)
    {
        service->start();
        return QTest::qWaitFor([this] { return service->state() == crv::net::ServiceConnected; },
                               timeoutMs);
    }

    // The list both endpoint-list servers serve: the test server's address
    // as a plain endpoint, then a TLS one (which the client drops).
    QByteArray configuration() const
    {
        const QByteArray host = servers.resolvedAddress().toLatin1();
        return testsupport::networkConfigurationBytes(
            {{testsupport::ConfigEndpoint{testsupport::kPlainEndpoint, host, qint32(server.port())},
              testsupport::ConfigEndpoint{testsupport::kTlsEndpoint, host,
                                          qint32(server.port()) + 1}}});
    }

    // "sid(<kind>, 0x<session id>)" as the service logs it.
    QString sidText(qint32 kind)
    {
        return QStringLiteral("sid(%1, 0x%2)")
            .arg(kind)
            .arg(QString::number(service->session(kind)->sessionId(), 16));
    }

    testsupport::DiscoveryServers servers;
    testserver::TestServer server;
    std::unique_ptr<testserver::SessionServer> sessions;
    RecordingEnvironment environment;
    crv::net::NetworkServiceImpl* service = nullptr;
};

}  // namespace nettest
