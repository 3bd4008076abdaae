#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "base/values/peerid.h"
#include "config/callsconfig.h"

namespace crv::base {
struct OrganizationPeerId;
}  // namespace crv::base

namespace crv::calls {

// The call manager's signalling entry points, for the update handlers below
// it. The call layer registers its implementation at start-up; without one,
// each operation writes one WARN line naming itself and there is no call.
// GUI thread only.
class CallSignalling {
public:
    // What the handlers read of the one current call.
    struct CurrentCall {
        bool active = false;
        bool incoming = false;
        qint32 state = 0;
        qint32 organizationId = 0;
        qint64 callId = 0;
    };

    CallSignalling() = default;
    virtual ~CallSignalling();

    CallSignalling(const CallSignalling&) = delete;
    CallSignalling& operator=(const CallSignalling&) = delete;

    virtual CurrentCall currentCall() const = 0;

    virtual void signalingOfferP2P(qint32 organizationId, const PeerId& peer, qint64 callId,
                                   qint32 callType, const QString& offer,
                                   const QList<config::TurnConfig>& turns, bool relayOnly) = 0;
    virtual void signalingAnswer(qint64 callId, bool audioOnly, const QString& answer) = 0;
    virtual void signalingCandidate(qint64 callId, const QString& candidate) = 0;
    virtual void signalingDrop(qint64 callId, bool upgraded) = 0;
    virtual void disableRemoteVideo(bool disable) = 0;
    virtual void disableRemoteDesktopVideo(bool disable) = 0;
    // Ends or moves the call {organizationId, peer, callId}; a target naming a
    // peer moves it there.
    virtual void stopCall(qint32 organizationId, const PeerId& peer, qint64 callId,
                          const base::OrganizationPeerId& target) = 0;

    // The registered implementation, or the one that only logs.
    static CallSignalling* instance();
    // Not owned; null unregisters.
    static void registerImplementation(CallSignalling* implementation);
};

}  // namespace crv::calls
