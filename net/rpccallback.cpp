#include "net/rpccallback.h"

namespace crv::rpc {

RpcAbstractCallback::~RpcAbstractCallback() = default;

bool RpcAbstractCallback::isReceiverAlive()
{
    return requestId_ != 0 && sender_ != nullptr;
}

}  // namespace crv::rpc
