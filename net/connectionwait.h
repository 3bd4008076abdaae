#pragma once

#include <QtGlobal>

namespace crv::net {

// One look at the connection for a transfer whose requests went with a
// dropped session.
enum class ConnectionLook {
    Waiting,    // neither back nor stopped, and a round left (it is counted)
    Connected,  // back: send again
    Gone,       // stopped, or `most` rounds waited
};
ConnectionLook lookAtConnection(qint32& rounds, qint32 most);

}  // namespace crv::net
