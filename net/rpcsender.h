#pragma once

#include "app/core/asyncop.h"
#include "app/core/rvtypes.h"
#include "net/rpccallback.h"

#include <QMap>
#include <QSharedPointer>

namespace tl::core {
class RVLRequest;
}

namespace crv {
class NetworkService;
namespace base {
class IOrganizationContext;
}
}  // namespace crv

namespace crv::rpc {

// The time-out of one send in milliseconds and how many times the session
// may send the request before it fails it with code 1.
struct RequestOptions {
    quint32 timeout = 5000;
    qint32 maxSends = 3;
};

// The network service every sender uses; null before start-up and after
// shutdown.
void setNetworkService(NetworkService* service);
NetworkService* networkService();

class RpcBase {
public:
    virtual ~RpcBase();
};

class RpcSender;

// A queued request as its handle sees it. Detached (sender null) once the
// request has left the sender's table.
class RpcRequestOpImpl : public AbstractAsyncOpImpl {
public:
    RpcRequestOpImpl(RpcSender* sender, treqid requestId, qint32 kind)
        : sender_(sender), requestId_(requestId), kind_(kind)
    {
    }
    void cancel() override;
    bool isFinished() const override;

    RpcSender* sender() const { return sender_; }
    treqid requestId() const { return requestId_; }
    qint32 kind() const { return kind_; }
    void detach() { sender_ = nullptr; }

private:
    RpcSender* sender_;
    treqid requestId_;
    qint32 kind_;
};

// Sends requests and keeps its own pending ones; its destruction cancels them
// all in their sessions, so no callback of it runs afterwards.
class RpcSender : public RpcBase {
public:
    RpcSender() = default;
    ~RpcSender() override;
    RpcSender(const RpcSender&) = delete;
    RpcSender& operator=(const RpcSender&) = delete;

    // Queues `request` in the session of `kind`. Requests of an organisation go
    // out within `context`'s organisation; without a context they fail with
    // code 3. Dropped silently (empty handle) while the service is stopped.
    AbstractAsyncOp send(const QSharedPointer<tl::core::RVLRequest>& request,
                         const RpcAbstractCallbackPtr& callback, const RequestOptions& options,
                         qint32 kind, base::IOrganizationContext* context);

    bool cancelRequest(treqid requestId);
    bool cancelAllRequests();
    // Removes the entry without touching the session.
    bool takeRequest(treqid requestId);
    bool hasPendingRequests() const { return !pending_.isEmpty(); }
    bool isRequestPending(treqid requestId) const { return pending_.contains(requestId); }

private:
    QMap<treqid, QSharedPointer<RpcRequestOpImpl>> pending_;
};

// A sender whose requests run in one organisation.
class RpcSenderInContext : public RpcSender {
public:
    virtual base::IOrganizationContext* organizationContext() = 0;

    AbstractAsyncOp send(const QSharedPointer<tl::core::RVLRequest>& request,
                         const RpcAbstractCallbackPtr& callback, const RequestOptions& options,
                         qint32 kind = 0);
};

// Requests go to the organisation active at the moment of sending.
class RpcSenderActiveContext : public RpcSenderInContext {
public:
    base::IOrganizationContext* organizationContext() override;
};

}  // namespace crv::rpc
