/*
 * Connects the rpc layer to a test server. RpcRig starts the server through SessionRig, then
 * registers a RigNetworkService as the rpc layer's service; asking that service for a session
 * builds one over the rig's TestService, which supplies the key and endpoint. TestSender sends in
 * the organisation context a test gives it, and Outcome collects what comes back. RpcRig::start()
 * has to succeed before anything is sent.
 */
#pragma once

// A network service over real sessions to the loopback test server, for the
// request-sender and dispatch tests: one session per kind, made on first use.

#include "app/core/organizationcontext.h"
#include "net/networkservice.h"
#include "net/rpccallbacks.h"
#include "net/rpcsender.h"
#include "tests/net/sessionrig.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/storage/storage.h"

#include <map>

namespace nettest {

inline QSharedPointer<tl::core::RVLRequest> ping(quint64 value)
{
    return QSharedPointer<tl::TLPTestPingRequest>::create(tl::core::TLlong(value));
}

// A request of an organisation.
inline QSharedPointer<tl::core::RVLRequest> initUpload()
{
    return QSharedPointer<tl::storage::TLPInitUpload>::create(
        tl::core::TLlong(77), tl::core::TLint(1000),
        QSharedPointer<tl::storage::TL_uploadTypeDocument>::create(), tl::core::TLint(512));
}

// The little-endian word at `index`.
inline quint32 word(const QByteArray& bytes, int index)
{
    // Builds the value from the highest byte down: bytes 78 56 34 12 give 0x12, 0x1234, 0x123456,
    // then 0x12345678. The index counts words, so 1 reads bytes 4 to 7, which must exist. The
    // quint8 cast keeps bytes from 0x80 up from being sign-extended.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[index * 4 + i]);
    return value;
}

// Results and errors of pings as they reach a callback.
struct Outcome {
    QList<quint64> pongs;
    QList<int> errors;
    QList<crv::Error> errorValues;

    // Both handlers capture this object's address, so the Outcome must stay in place and outlive
    // the callback.
    crv::rpc::RpcAbstractCallbackPtr callback()
    {
        return crv::rpc::RpcCallbackEx<tl::TLTestPingResponse>::create(
            [this](QSharedPointer<tl::TLTestPingResponse> r) {
                pongs.append(r->asTestPingResponse()->pong.value);
            },
            [this](crv::Error e) {
                errors.append(e.code());
                errorValues.append(e);
            });
    }
};

class RigNetworkService : public crv::NetworkService {
public:
    explicit RigNetworkService(crv::net::ConnectionService* connections) : connections_(connections)
    {
    }
    ~RigNetworkService() override { sessions_.clear(); }

    // Starting and stopping change just the reported state, which never becomes connected here; no
    // session is opened or closed by them.
    void start() override { state_ = crv::net::ServiceConnecting; }
    void stop(bool) override { state_ = crv::net::ServiceStopped; }
    void reconnect() override {}
    void setGlobalCallback(const crv::rpc::RpcAbstractCallbackPtr& callback) override
    {
        // Reaches sessions made after this call; those that exist keep the callback they were
        // created with.
        global_ = callback;
    }
    qint32 state() const override { return state_; }
    qint32 reconnectDelay() const override { return 5; }
    // A key given here is ignored, since authKey() reads the connection service's key.
    void setAuthKey(const crv::base::AuthKeyPtr&) override {}
    crv::base::AuthKeyPtr authKey() const override { return connections_->authKey(); }
    crv::net::Session* session(qint32 kind) override
    {
        // The lookup inserts an empty slot for a new kind, which is filled below; later calls with
        // that kind return the same session. The service keeps ownership of the returned pointer.
        auto& slot = sessions_[kind];
        if (!slot) {
            slot = std::make_unique<crv::net::Session>(kind, 9010, connections_);
            slot->setGlobalCallback(global_);
        }
        return slot.get();
    }
    void subscribe(crv::NetworkServiceSubscriber*) override {}
    void unsubscribe(crv::NetworkServiceSubscriber*) override {}
    crv::config::DcEndpoint currentEndpoint() const override
    {
        return connections_->currentEndpoint();
    }

    int sessionCount() const { return int(sessions_.size()); }

private:
    crv::net::ConnectionService* connections_;
    qint32 state_ = crv::net::ServiceConnecting;
    crv::rpc::RpcAbstractCallbackPtr global_;
    std::map<qint32, std::unique_ptr<crv::net::Session>> sessions_;
};

// An organisation with an id and a token.
class TestOrganization : public crv::base::IOrganizationContext {
public:
    TestOrganization(int id, const QString& token) : id_(id), token_(token) {}
    int organizationId() const override { return id_; }
    QString organizationToken() const override { return token_; }

private:
    int id_;
    QString token_;
};

class TestSender : public crv::rpc::RpcSenderInContext {
public:
    crv::base::IOrganizationContext* organizationContext() override { return context; }
    // Not owned; it stays null until a test sets it, and must outlive its use by the sender.
    crv::base::IOrganizationContext* context = nullptr;
};

// The server, its session layer and the rpc layer's service, set for the
// lifetime of the rig.
struct RpcRig {
    RpcRig() = default;
    ~RpcRig()
    {
        // Unregisters first, so that the rpc layer is not left with a pointer to a deleted
        // service. The sessions go with the service, while the server in `rig` is still alive.
        crv::rpc::setNetworkService(nullptr);
        service.reset();
    }
    bool start()
    {
        // On failure nothing is registered and `service` stays null.
        if (!rig.startServer())
            return false;
        service = std::make_unique<RigNetworkService>(&rig.service);
        crv::rpc::setNetworkService(service.get());
        return true;
    }

    SessionRig rig;
    std::unique_ptr<RigNetworkService> service;
};

}  // namespace nettest
