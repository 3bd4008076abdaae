/*
 * Settles whether a reply callback may still run, by claiming the request's entry in its sender's
 * table.
 */
#include "net/rpccallback.h"

#include "net/rpcsender.h"

namespace crv::rpc {

RpcAbstractCallback::~RpcAbstractCallback() = default;

bool RpcAbstractCallback::isReceiverAlive()
{
    return requestId_ != 0 && sender_ != nullptr && sender_->takeRequest(requestId_);
}

}  // namespace crv::rpc
