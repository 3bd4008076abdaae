// The own user's typing and upload actions.

#include "app/core/clock.h"
#include "base/api/apiframe.h"
#include "base/model/peerdata.h"
#include "base/model/useraction.h"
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
