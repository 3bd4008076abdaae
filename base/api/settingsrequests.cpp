// Notification settings and history visibility.

#include "base/api/apiframe.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/users/users.h"

namespace crv::base {

void ApiWrapper::editChatHistoryVisibility(const QSharedPointer<tl::TLInputPeer>& peer,
                                           bool visible)
{
    fireAndForget<tl::conversation::TLPEditChatHistoryVisibility>(peer, tl::core::TLBool(visible));
}

void ApiWrapper::resetNotifySettings()
{
    fireAndForget<tl::users::TLPResetUserNotifySettings>();
}

}  // namespace crv::base
