#pragma once

#include "base/values/peerid.h"

#include <QSharedPointer>

namespace tl::calls::conference {
class TLInputConferencePeer;
}

namespace crv::base {

// The conversation of a conference call as the conference requests name it:
// a chat (type 1) by its id as int32, an anonymous chat (type 5) by its
// 64-bit id. Null for any other peer: it has no conference calls.
QSharedPointer<tl::calls::conference::TLInputConferencePeer> inputConferencePeer(
    const PeerId& peer);

}  // namespace crv::base
