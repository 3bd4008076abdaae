/*
 * Accepts the avatar change notice and does nothing with it.
 */
#include "app/platform/peeravatar.h"

namespace crv::platform {

void onPeerAvatarChanged(base::RVPeerData*) {}

}  // namespace crv::platform
