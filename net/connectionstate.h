#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace crv::net {

// The state of one connection; the meta type "ConnectionState".
enum ConnectionState : qint32 {
    Stopped = 0,         // the connection thread has ended
    Disconnected = 1,    // idle, no socket
    Error = 2,           // failed, socket closed
    Connecting = 3,      // the socket is connecting
    Reconnecting = 4,    // waiting for the reconnect timer
    Authorization = 5,   // an authorisation key is being created
    Initialization = 6,  // the connection-initialisation request is out
    Connected = 7,       // ready; requests are sent
};

// "stopped", "disconnected", ... "connected"; "unknown" above 7.
const char* connectionStateName(qint32 state);

// Registers the meta type under the name "ConnectionState".
void registerConnectionStateType();

}  // namespace crv::net

Q_DECLARE_METATYPE(crv::net::ConnectionState)
