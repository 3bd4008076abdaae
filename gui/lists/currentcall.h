#pragma once

#include <QVariant>

namespace crv::base {
class RVPeerData;
}

namespace crv::lists {

// The seconds since the current call with the peer became active; invalid
// without an active call with it.
QVariant currentCallDuration(const base::RVPeerData* peer);
// The current call is active and with the peer.
bool hasCurrentCallWith(const base::RVPeerData* peer);

}  // namespace crv::lists
