#pragma once

// The reply-callback families. Each runs at most one handler per request, and
// none once its sender has cancelled the request or been destroyed; the
// result is decoded with T::create, whose decoding exception leaves onResult
// for the session's dispatch to report.

#include "app/core/applog.h"
#include "net/rpccallback.h"
#include "tl/core/tlstream.h"

#include <functional>
#include <utility>

namespace crv::rpc {

namespace detail {
inline void logUnhandled(const char* text, AppLog::MessageType type, const Error& error)
{
    AppLog::instance()->msgv(nullptr, type, true, LogNormal, text, error.toString());
}
}  // namespace detail

// A result function and an error function.
template <typename T>
class RpcCallbackEx : public RpcAbstractCallback {
public:
    using ResultFn = std::function<void(QSharedPointer<T>)>;
    using ErrorFn = std::function<void(Error)>;

    RpcCallbackEx(ResultFn onResult, ErrorFn onError = {})
        : result_(std::move(onResult)), error_(std::move(onError))
    {
    }
    static RpcAbstractCallbackPtr create(ResultFn onResult, ErrorFn onError = {})
    {
        return QSharedPointer<RpcCallbackEx>::create(std::move(onResult), std::move(onError));
    }

    void onResult(tl::core::TLstream& stream) override
    {
        if (!isReceiverAlive())
            return;
        if (result_)
            result_(T::create(stream));
    }
    void onError(const Error& error) override
    {
        if (!acceptsError())
            return;
        if (error_)
            error_(error);
        else
            detail::logUnhandled("RpcCallbackResultEx() unhandled rpc error:", AppLog::Warn, error);
    }

private:
    ResultFn result_;
    ErrorFn error_;
};

// Member functions of a receiver.
template <typename R, typename T>
class RpcResultCallback : public RpcAbstractCallback {
public:
    using ResultFn = void (R::*)(QSharedPointer<T>);
    using ErrorFn = void (R::*)(Error);

    RpcResultCallback(R* receiver, ResultFn onResult, ErrorFn onError = nullptr)
        : receiver_(receiver), result_(onResult), error_(onError)
    {
    }
    static RpcAbstractCallbackPtr create(R* receiver, ResultFn onResult, ErrorFn onError = nullptr)
    {
        return QSharedPointer<RpcResultCallback>::create(receiver, onResult, onError);
    }

    void onResult(tl::core::TLstream& stream) override
    {
        if (!isReceiverAlive())
            return;
        if (result_)
            (receiver_->*result_)(T::create(stream));
    }
    void onError(const Error& error) override
    {
        if (!acceptsError())
            return;
        if (error_)
            (receiver_->*error_)(error);
        else
            detail::logUnhandled("RpcCallback() unhandled rpc error:", AppLog::Warn, error);
    }

private:
    R* receiver_;
    ResultFn result_;
    ErrorFn error_;
};

// Member functions of a receiver, with a stored value as their second argument.
template <typename R, typename T, typename P>
class RpcResultCallbackWithParam : public RpcAbstractCallback {
public:
    using ResultFn = void (R::*)(QSharedPointer<T>, P);
    using ErrorFn = void (R::*)(Error, P);

    RpcResultCallbackWithParam(R* receiver, ResultFn onResult, ErrorFn onError, P param)
        : receiver_(receiver), result_(onResult), error_(onError), param_(std::move(param))
    {
    }
    static RpcAbstractCallbackPtr create(R* receiver, ResultFn onResult, ErrorFn onError, P param)
    {
        return QSharedPointer<RpcResultCallbackWithParam>::create(receiver, onResult, onError,
                                                                  std::move(param));
    }

    void onResult(tl::core::TLstream& stream) override
    {
        if (!isReceiverAlive())
            return;
        if (result_)
            (receiver_->*result_)(T::create(stream), param_);
    }
    void onError(const Error& error) override
    {
        if (!acceptsError())
            return;
        if (error_)
            (receiver_->*error_)(error, param_);
        else
            detail::logUnhandled("RpcCallbackWithParam() unhandled rpc error:", AppLog::Warn,
                                 error);
    }

private:
    R* receiver_;
    ResultFn result_;
    ErrorFn error_;
    P param_;
};

// Functions with a stored value as their second argument.
template <typename T, typename P>
class RpcResultCallbackWithParamEx : public RpcAbstractCallback {
public:
    using ResultFn = std::function<void(QSharedPointer<T>, P)>;
    using ErrorFn = std::function<void(Error, P)>;

    RpcResultCallbackWithParamEx(ResultFn onResult, ErrorFn onError, P param)
        : result_(std::move(onResult)), error_(std::move(onError)), param_(std::move(param))
    {
    }
    static RpcAbstractCallbackPtr create(ResultFn onResult, ErrorFn onError, P param)
    {
        return QSharedPointer<RpcResultCallbackWithParamEx>::create(
            std::move(onResult), std::move(onError), std::move(param));
    }

    void onResult(tl::core::TLstream& stream) override
    {
        if (!isReceiverAlive())
            return;
        if (result_)
            result_(T::create(stream), param_);
    }
    void onError(const Error& error) override
    {
        if (!acceptsError())
            return;
        if (error_)
            error_(error, param_);
        else
            detail::logUnhandled(
                "RpcCallbackResultWithParamEx() unhandled rpc error:", AppLog::Warn, error);
    }

private:
    ResultFn result_;
    ErrorFn error_;
    P param_;
};

// An error function only; a result is consumed without being decoded.
class RpcErrorCallbackEx : public RpcAbstractCallback {
public:
    using ErrorFn = std::function<void(Error)>;

    explicit RpcErrorCallbackEx(ErrorFn onError = {}) : error_(std::move(onError)) {}
    static RpcAbstractCallbackPtr create(ErrorFn onError = {})
    {
        return QSharedPointer<RpcErrorCallbackEx>::create(std::move(onError));
    }

    void onResult(tl::core::TLstream&) override { isReceiverAlive(); }
    void onError(const Error& error) override
    {
        if (!acceptsError())
            return;
        if (error_)
            error_(error);
        else
            detail::logUnhandled("RpcCallbackErrorEx() unhandled rpc error:", AppLog::Error, error);
    }

private:
    ErrorFn error_;
};

// Unsolicited server objects, handed to a member of the receiver as they come;
// it is never sent and has no sender.
template <typename R>
class RpcGlobalCallback : public RpcAbstractCallback {
public:
    using ResultFn = void (R::*)(tl::core::TLstream&);

    RpcGlobalCallback(R* receiver, ResultFn onResult) : receiver_(receiver), result_(onResult) {}
    static RpcAbstractCallbackPtr create(R* receiver, ResultFn onResult)
    {
        return QSharedPointer<RpcGlobalCallback>::create(receiver, onResult);
    }

    void onResult(tl::core::TLstream& stream) override
    {
        if (receiver_ && result_)
            (receiver_->*result_)(stream);
    }
    void onError(const Error& error) override
    {
        detail::logUnhandled("RpcGlobalCallback() unhandled rpc error:", AppLog::Error, error);
    }

private:
    R* receiver_;
    ResultFn result_;
};

// A callback with a result function and an error function (either may be
// empty).
template <typename T>
RpcAbstractCallbackPtr makeCallback(typename RpcCallbackEx<T>::ResultFn onResult,
                                    typename RpcCallbackEx<T>::ErrorFn onError)
{
    return RpcCallbackEx<T>::create(std::move(onResult), std::move(onError));
}

// A callback with an error function only (may be empty): a result is
// consumed without being decoded.
inline RpcAbstractCallbackPtr makeErrorCallback(RpcErrorCallbackEx::ErrorFn onError)
{
    return RpcErrorCallbackEx::create(std::move(onError));
}

}  // namespace crv::rpc
