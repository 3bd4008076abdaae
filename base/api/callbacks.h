#pragma once

// The makers of the two function-holding reply callbacks.

#include "net/rpccallbacks.h"

namespace crv::rpc {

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
