#include "app/core/asyncop.h"

namespace crv {

AbstractAsyncOp::AbstractAsyncOp(AbstractAsyncOpImpl* op) : op_(op) {}

AbstractAsyncOp& AbstractAsyncOp::operator=(const AbstractAsyncOp& other)
{
    if (this == &other) {
        // What was held is cancelled first, which leaves nothing to take.
        cancel();
        return *this;
    }
    // Hold the new operation while the old one is cancelled and released: both
    // may be the same operation.
    QSharedPointer<AbstractAsyncOpImpl> next = other.op_;
    cancel();
    op_ = std::move(next);
    return *this;
}

void AbstractAsyncOp::cancel()
{
    if (op_)
        op_->cancel();
    op_.reset();
}

bool AbstractAsyncOp::isFinished() const
{
    return op_.isNull() || op_->isFinished();
}

}  // namespace crv
