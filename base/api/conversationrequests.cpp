// Read status and joining conversations.

#include "base/api/apiframe.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"

namespace crv::base {

void ApiWrapper::getMessageReadStatus(const QSharedPointer<tl::TLInputPeer>& peer, int messageId)
{
    using Request = tl::messages::TLPGetMessageReadStatus;
    send(make<Request>(peer, tl::core::TLint(messageId)),
         answerIgnored<Request::Answer>(QLatin1String(Request::kClassName)));
}

AbstractAsyncOp ApiWrapper::joinConversationByToken(const QString& token, Done onSuccess,
                                                    Failed onFailure)
{
    using Request = tl::conversation::TLPJoinConversation;
    return send(make<Request>(tl::core::TLstring(token)),
                completion<Request::Answer>(std::move(onSuccess), std::move(onFailure)));
}

AbstractAsyncOp ApiWrapper::joinAnonymousConversationByToken(const QString& token,
                                                             const QString& name, Done onSuccess,
                                                             Failed onFailure)
{
    using Request = tl::anonymous::TLPJoinAnonymousConversationByToken;
    return send(make<Request>(tl::core::TLstring(token), tl::core::TLstring(name)),
                completion<Request::Answer>(std::move(onSuccess), std::move(onFailure)));
}

}  // namespace crv::base
