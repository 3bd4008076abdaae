/*
 * Sends requests through the session of their kind and tracks each accepted one that has a
 * callback in the sender's table until it is answered, failed or cancelled. send() gets an id from
 * the session, stores an operation under it and returns a handle that shares this operation. A
 * delivery claims the entry through takeRequest(), while the cancelling methods also tell the
 * session. Each of these paths detaches the operation, so a handle that outlives the sender no
 * longer reaches it. The senders share one service pointer, which may be null.
 */
#include "net/rpcsender.h"

#include "app/core/applog.h"
#include "app/core/organizationcontext.h"
#include "app/platform/environment.h"
#include "net/networkservice.h"
#include "net/session.h"
#include "tl/core/requests.h"
#include "tl/schema/root/connection.h"

namespace crv::rpc {

namespace {

NetworkService* g_service = nullptr;

bool isOrganizationRequest(const QSharedPointer<tl::core::RVLRequest>& request)
{
    return request.dynamicCast<tl::TLOrganizationRequest>() ||
           request.dynamicCast<tl::TLAnyAuthOrganizationRequest>() ||
           request.dynamicCast<tl::TLTempAuthOrganizationRequest>();
}

// The handle owns its operation alone; this forwarder lets the handle and the
// sender's table share one.
class SharedOp : public AbstractAsyncOpImpl {
public:
    explicit SharedOp(const QSharedPointer<RpcRequestOpImpl>& op) : op_(op) {}
    void cancel() override { op_->cancel(); }
    bool isFinished() const override { return op_->isFinished(); }

private:
    QSharedPointer<RpcRequestOpImpl> op_;
};

}  // namespace

void setNetworkService(NetworkService* service)
{
    g_service = service;
}

NetworkService* networkService()
{
    return g_service;
}

RpcBase::~RpcBase() = default;

void RpcRequestOpImpl::cancel()
{
    if (sender_)
        sender_->cancelRequest(requestId_);
}

bool RpcRequestOpImpl::isFinished() const
{
    return !sender_ || !sender_->isRequestPending(requestId_);
}

RpcSender::~RpcSender()
{
    // Callbacks hold a bare pointer to this sender, so the sessions have to let go of them before
    // it is gone.
    cancelAllRequests();
}

AbstractAsyncOp RpcSender::send(const QSharedPointer<tl::core::RVLRequest>& request,
                                const RpcAbstractCallbackPtr& callback,
                                const RequestOptions& options, qint32 kind,
                                base::IOrganizationContext* context)
{
    NetworkService* service = g_service;
    // This exit does not call the callback, not even with an error.
    if (!service || service->state() == net::ServiceStopped || !request)
        return AbstractAsyncOp();
    net::Session* session = service->session(kind);

    // Zero means not queued: it stays so without a context, and the session returns it for a
    // request it refuses.
    treqid requestId = 0;
    if (isOrganizationRequest(request)) {
        const auto query = request.dynamicCast<tl::TLRequest>();
        if (!context || !query) {
            AppLog::instance()->msgv("rpc", AppLog::Critical, true, LogNormal,
                                     "unable to send request with null context");
        } else {
            auto wrapper = QSharedPointer<tl::TL_invokeInOrganization>::create(
                tl::core::TLint(context->organizationId()),
                tl::core::TLstring(context->organizationToken()), query);
            requestId = session->sendRequest(wrapper, callback, options.timeout, options.maxSends);
        }
    } else {
        requestId = session->sendRequest(request, callback, options.timeout, options.maxSends);
    }

    auto op = QSharedPointer<RpcRequestOpImpl>::create(this, requestId, kind);
    if (callback && requestId != 0) {
        callback->setRequestId(requestId);
        callback->setSender(this);
        pending_.insert(requestId, op);
    } else {
        // Not in the table: the handle is finished and must not reach this
        // sender later, which may be gone by then.
        op->detach();
        // Id and sender are still unset on a fresh callback, the one state besides a live request
        // that acceptsError() lets through. The handler runs before send() returns, so the caller
        // has no handle yet.
        if (callback)
            callback->onError(Error(Error::RpcCallFailed));
    }
    return AbstractAsyncOp(new SharedOp(op));
}

bool RpcSender::cancelRequest(treqid requestId)
{
    auto it = pending_.find(requestId);
    if (it == pending_.end())
        return false;
    // Keeps the operation alive past the erase, since its kind is read and it is detached
    // afterwards.
    const QSharedPointer<RpcRequestOpImpl> op = it.value();
    pending_.erase(it);
    if (g_service)
        g_service->session(op->kind())->cancel(requestId);
    op->detach();
    return true;
}

bool RpcSender::cancelAllRequests()
{
    // Emptying the table first means that a nested call finds nothing pending and cannot change
    // the map being walked.
    const auto pending = std::exchange(pending_, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (g_service)
            g_service->session(it.value()->kind())->cancel(it.key());
        it.value()->detach();
    }
    return true;
}

// Returns true once per id: a second delivery, or one after a cancel, finds no entry and is
// dropped by the callback.
bool RpcSender::takeRequest(treqid requestId)
{
    auto it = pending_.find(requestId);
    if (it == pending_.end())
        return false;
    // Detached before the erase, which may destroy the operation if no handle shares it.
    it.value()->detach();
    pending_.erase(it);
    return true;
}

AbstractAsyncOp RpcSenderInContext::send(const QSharedPointer<tl::core::RVLRequest>& request,
                                         const RpcAbstractCallbackPtr& callback,
                                         const RequestOptions& options, qint32 kind)
{
    return RpcSender::send(request, callback, options, kind, organizationContext());
}

base::IOrganizationContext* RpcSenderActiveContext::organizationContext()
{
    platform::IPlatformEnvironment* env = platform::environment();
    // Without an environment the context is null, so requests of an organisation fail while others
    // still go out.
    return env ? env->activeContext() : nullptr;
}

}  // namespace crv::rpc
