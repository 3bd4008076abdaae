#pragma once

// The templates of ApiWrapper's frame, for the files of its methods.

#include "base/api/apiwrapper.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/root/photos.h"

#include <utility>

namespace crv::base {

// The code the session gives the server's "not found" error.
constexpr int kNotFoundCode = 109;

// Every photo the request object sends is cropped by the server.
inline QSharedPointer<tl::TLInputPhotoCrop> automaticCrop()
{
    return QSharedPointer<tl::TL_inputPhotoCropAuto>::create();
}

template <typename Request, typename... Args>
QSharedPointer<Request> ApiWrapper::make(Args&&... args)
{
    return QSharedPointer<Request>::create(std::forward<Args>(args)...);
}

template <typename Answer>
rpc::RpcAbstractCallbackPtr ApiWrapper::answerIgnored(const QString& text)
{
    return rpc::makeCallback<Answer>([](QSharedPointer<Answer>) {},
                                     [text](const Error& error) { logError(text, error); });
}

template <typename Answer>
rpc::RpcAbstractCallbackPtr ApiWrapper::completion(Done onSuccess, Failed onFailure)
{
    return rpc::makeCallback<Answer>(
        [onSuccess = std::move(onSuccess)](QSharedPointer<Answer>) { onSuccess(); },
        [onFailure = std::move(onFailure)](const Error& error) { onFailure(error); });
}

template <typename Request, typename... Args>
void ApiWrapper::fireAndForget(Args&&... args)
{
    send(make<Request>(std::forward<Args>(args)...), errorLine(QLatin1String(Request::kClassName)));
}

template <typename Request, typename... Args>
AbstractAsyncOp ApiWrapper::sendAnswerIgnored(Args&&... args)
{
    using Answer = typename Request::Answer;
    return send(make<Request>(std::forward<Args>(args)...),
                answerIgnored<Answer>(QLatin1String(Request::kClassName)));
}

template <typename Request>
ApiWrapper::Failed ApiWrapper::commonErrorLine()
{
    return [](const Error& error) { logError(QLatin1String(Request::kClassName), error); };
}

}  // namespace crv::base
