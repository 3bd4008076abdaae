#include "net/connectionstate.h"

namespace crv::net {

const char* connectionStateName(qint32 state)
{
    static const char* const names[] = {"stopped",        "disconnected", "error",
                                        "connecting",     "reconnecting", "authorization",
                                        "initialization", "connected"};
    return state >= 0 && state <= 7 ? names[state] : "unknown";
}

void registerConnectionStateType()
{
    qRegisterMetaType<ConnectionState>("ConnectionState");
}

}  // namespace crv::net
