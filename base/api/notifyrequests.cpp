// Notification settings of one peer or peer class.

#include "base/api/apiframe.h"
#include "base/model/notificationsettings.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/users/users.h"

namespace crv::base {

void ApiWrapper::updateNotifySettings(const QSharedPointer<tl::TLNotifyPeer>& peer,
                                      const NotificationsState& state)
{
    fireAndForget<tl::users::TLPUpdateUserNotifySettings>(peer, state.toTL());
}

}  // namespace crv::base
