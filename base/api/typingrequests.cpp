// The own user's typing and upload actions.

#include "app/clock.h"
#include "base/api/apiframe.h"
#include "base/peerdata.h"
#include "base/useraction.h"
#include "tl/schema/messages/requests.h"

namespace crv::base {

void ApiWrapper::updateUserTyping(const RVPeerData* peer, const RVUserAction& action)
{
    if (!peer)
        return;
    fireAndForget<tl::messages::TLPSetTyping>(peer->inputPeer(), action.toTLaction(),
                                              tl::core::TLint(appClock()->serverTime()));
}

}  // namespace crv::base
