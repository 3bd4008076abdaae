#pragma once

#include "app/core/rvtypes.h"
#include "net/error.h"

#include <QSharedPointer>

namespace tl::core {
class TLstream;
}

namespace crv::rpc {

class RpcSender;

// The base of every reply callback: shared by the caller and the session
// until the answer, which reaches exactly one of the two handlers.
class RpcAbstractCallback {
public:
    RpcAbstractCallback() = default;
    virtual ~RpcAbstractCallback();
    RpcAbstractCallback(const RpcAbstractCallback&) = delete;
    RpcAbstractCallback& operator=(const RpcAbstractCallback&) = delete;

    // The reply; the callback decodes it itself.
    virtual void onResult(tl::core::TLstream& stream) = 0;
    virtual void onError(const crv::Error& error) = 0;
    // Whether the reply may still be delivered: its sender still holds the
    // request id, which this takes from the sender's table, so only the first
    // delivery passes.
    virtual bool isReceiverAlive();

    // Set by the sender when it queues the request.
    void setRequestId(treqid requestId) { requestId_ = requestId; }
    void setSender(RpcSender* sender) { sender_ = sender; }
    treqid requestId() const { return requestId_; }
    RpcSender* sender() const { return sender_; }

protected:
    // The alive test for an error; the code-3 notice of a request that was
    // never queued (no id, no sender) passes too.
    bool acceptsError() { return (requestId_ == 0 && !sender_) || isReceiverAlive(); }

    treqid requestId_ = 0;
    RpcSender* sender_ = nullptr;
};

using RpcAbstractCallbackPtr = QSharedPointer<RpcAbstractCallback>;

}  // namespace crv::rpc
