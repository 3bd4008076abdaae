#pragma once

#include <QSharedPointer>

namespace crv {

// A running asynchronous operation (in practice a request to the server).
class AbstractAsyncOpImpl {
public:
    virtual ~AbstractAsyncOpImpl() = default;
    virtual void cancel() = 0;
    virtual bool isFinished() const = 0;
};

// Handle of an operation. Copies share it; assigning to a handle cancels the
// operation it held. Destroying a handle does not cancel.
class AbstractAsyncOp {
public:
    AbstractAsyncOp() = default;
    // Takes ownership of a newly created operation.
    explicit AbstractAsyncOp(AbstractAsyncOpImpl* op);
    AbstractAsyncOp(const AbstractAsyncOp& other) = default;
    AbstractAsyncOp& operator=(const AbstractAsyncOp& other);
    ~AbstractAsyncOp() = default;

    void cancel();
    bool isNull() const { return op_.isNull(); }
    bool isFinished() const;

private:
    QSharedPointer<AbstractAsyncOpImpl> op_;
};

}  // namespace crv
