#include "base/api/conferencepeer.h"

#include "tl/schema/calls/conference/inputs.h"

namespace crv::base {

QSharedPointer<tl::calls::conference::TLInputConferencePeer> inputConferencePeer(const PeerId& peer)
{
    namespace conf = tl::calls::conference;
    if (peer.type == PeerId::AnonymousChat)
        return QSharedPointer<conf::TL_inputConferencePeerAnonymousChat>::create(
            tl::core::TLlong(quint64(peer.id)));
    if (peer.type == PeerId::Chat)
        return QSharedPointer<conf::TL_inputConferencePeerChat>::create(
            tl::core::TLint(qint32(quint32(quint64(peer.id)))));
    return {};
}

}  // namespace crv::base
