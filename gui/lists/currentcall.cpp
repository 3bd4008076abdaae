#include "gui/lists/currentcall.h"

#include "base/model/peerdata.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"

namespace crv::lists {

namespace {

// The calls manager's call while it is active and with the peer.
const CallEntity* activeCallWith(const base::RVPeerData* peer)
{
    if (!peer)
        return nullptr;
    const CallEntity* call = calls::CallsManager::instance()->callEntity();
    if (!call || !call->isActive() || call->peerKey() != peer->organizationPeerId())
        return nullptr;
    return call;
}

}  // namespace

QVariant currentCallDuration(const base::RVPeerData* peer)
{
    const CallEntity* call = activeCallWith(peer);
    return call ? QVariant(int(call->duration())) : QVariant();
}

bool hasCurrentCallWith(const base::RVPeerData* peer)
{
    return activeCallWith(peer) != nullptr;
}

}  // namespace crv::lists
