#pragma once

namespace crv::base {
class RVPeerData;
}

namespace crv::platform {

// Told of a peer whose avatar changed; this desktop shows no avatar outside
// the application's own windows, so nothing happens.
void onPeerAvatarChanged(base::RVPeerData* peer);

}  // namespace crv::platform
