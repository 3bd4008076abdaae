#include "base/api/apiwrapper.h"

#include "app/core/applog.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"

namespace crv::base {

ApiWrapper::ApiWrapper(Context* context) : context_(context) {}

// The handles go without cancelling; the sender's destructor, which runs
// after them, cancels every request still pending.
ApiWrapper::~ApiWrapper() = default;

IOrganizationContext* ApiWrapper::organizationContext()
{
    return context_;
}

void ApiWrapper::reset()
{
    cancelAllRequests();
    aliasRequest_.cancel();
    navigationStateRequest_.cancel();
}

void ApiWrapper::logError(const QString& text, const Error& error)
{
    AppLog::instance()->msgv("api", AppLog::Error, true, LogNormal, text, error.toString());
}

ApiRequestTimings& apiRequestTimings()
{
    static ApiRequestTimings timings;
    return timings;
}

AbstractAsyncOp ApiWrapper::send(const QSharedPointer<tl::core::RVLRequest>& request,
                                 const rpc::RpcAbstractCallbackPtr& callback, quint64 options)
{
    return RpcSenderInContext::send(request, callback, requestOptions(options), 0);
}

rpc::RpcAbstractCallbackPtr ApiWrapper::errorLine(const QString& text)
{
    return rpc::makeErrorCallback([text](const Error& error) { logError(text, error); });
}

}  // namespace crv::base
