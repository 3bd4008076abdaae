#include "net/connectionwait.h"

#include "net/networkservice.h"
#include "net/rpcsender.h"

namespace crv::net {

ConnectionLook lookAtConnection(qint32& rounds, qint32 most)
{
    NetworkService* service = rpc::networkService();
    const qint32 state = service ? service->state() : qint32(ServiceStopped);
    if (state == ServiceConnected)
        return ConnectionLook::Connected;
    if (state != ServiceStopped && ++rounds < most)
        return ConnectionLook::Waiting;
    return ConnectionLook::Gone;
}

}  // namespace crv::net
