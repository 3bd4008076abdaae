#include "calls/managersignalling.h"

#include "base/callsignalling.h"
#include "base/model/peerdata.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"

namespace crv::calls {

namespace {

// Every operation goes to the process-wide manager, made on first use.
class ManagerSignalling final : public CallSignalling {
public:
    CurrentCall currentCall() const override
    {
        CurrentCall current;
        const CallEntity* call = CallsManager::instance()->callEntity();
        if (!call)
            return current;
        current.active = call->isActive();
        current.incoming = call->isIncoming();
        current.state = call->state();
        current.organizationId = call->accountId();
        current.callId = call->callId();
        return current;
    }
    void signalingOfferP2P(qint32 organizationId, const PeerId& peer, qint64 callId,
                           qint32 callType, const QString& offer,
                           const QList<config::TurnConfig>& turns, bool relayOnly) override
    {
        CallsManager::instance()->signalingOfferP2P(CallId(organizationId, peer, callId), callType,
                                                    offer, turns, relayOnly);
    }
    void signalingAnswer(qint64 callId, bool audioOnly, const QString& answer) override
    {
        CallsManager::instance()->signalingAnswer(callId, audioOnly, answer);
    }
    void signalingCandidate(qint64 callId, const QString& candidate) override
    {
        CallsManager::instance()->signalingCandidate(callId, candidate);
    }
    void signalingDrop(qint64 callId, bool upgraded) override
    {
        CallsManager::instance()->signalingDrop(callId, upgraded);
    }
    void disableRemoteVideo(bool disable) override
    {
        CallsManager::instance()->disableRemoteVideo(disable);
    }
    void disableRemoteDesktopVideo(bool disable) override
    {
        CallsManager::instance()->disableRemoteDesktopVideo(disable);
    }
    void stopCall(qint32 organizationId, const PeerId& peer, qint64 callId,
                  const base::OrganizationPeerId& target) override
    {
        CallsManager::instance()->stopCall(CallId(organizationId, peer, callId), target);
    }
};

ManagerSignalling& managerSignalling()
{
    static ManagerSignalling instance;
    return instance;
}

}  // namespace

void registerCallSignalling()
{
    CallSignalling::registerImplementation(&managerSignalling());
}

void unregisterCallSignalling()
{
    CallSignalling::registerImplementation(nullptr);
}

}  // namespace crv::calls
