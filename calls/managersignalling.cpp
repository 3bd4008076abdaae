/*
 * Lets code that knows only the CallSignalling interface drive the call manager.
 * registerCallSignalling() installs one static adapter, whose methods repack plain ids and numbers
 * into the calls module's own types and forward them at once; the adapter holds no state. Live
 * calls go to CallsManager, whereas answers to scheduled calls and meetings go to the
 * CallsController of the given context.
 */
#include "calls/managersignalling.h"

#include "base/callsignalling.h"
#include "base/model/peerdata.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"

namespace crv::calls {

namespace {

// Every operation goes to the process-wide manager, made on first use.
class ManagerSignalling final : public CallSignalling {
public:
    // Copies the manager's current call into a plain value, so the caller keeps no pointer to a
    // CallEntity that may go away. With no call the result is a default CurrentCall, so callers
    // have to look at its fields rather than test for null.
    CurrentCall currentCall() const override
    {
        CurrentCall current;
        const CallEntity* call = CallsManager::instance()->callEntity();
        if (!call)
            return current;
        current.active = call->isActive();
        current.incoming = call->isIncoming();
        current.state = call->state();
        // The organization id is the entity's account id; together with peer and callId it gives
        // the triple that other methods pack into a CallId.
        current.organizationId = call->accountId();
        current.callId = call->callId();
        current.peer = call->peerId();
        current.quickCall = call->testFlags(QuickCall);
        return current;
    }
    // The organization, peer and call id together name the call here, whereas signalingAnswer(),
    // signalingCandidate() and signalingDrop() pass on the call id alone.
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
    void signalingConferenceCallJoined(qint32 organizationId, const PeerId& peer, qint64 callId,
                                       const QString& answer) override
    {
        CallsManager::instance()->signalingConferenceCallJoined(
            CallId(organizationId, peer, callId), answer);
    }
    void signalingConferenceCallAnswerAudio(qint32 organizationId, const PeerId& peer,
                                            qint64 callId, const QString& answer) override
    {
        CallsManager::instance()->signalingConferenceCallAnswerAudio(
            CallId(organizationId, peer, callId), answer);
    }
    void signalingAudioConferenceCallCandidate(qint32 organizationId, const PeerId& peer,
                                               qint64 callId, const QString& candidate) override
    {
        CallsManager::instance()->signalingAudioConferenceCallCandidate(
            CallId(organizationId, peer, callId), candidate);
    }
    void signalingConferenceCallChanged(qint32 organizationId, const PeerId& peer, qint64 callId,
                                        const base::ConferenceCallType& type) override
    {
        CallsManager::instance()->signalingConferenceCallChanged(
            CallId(organizationId, peer, callId), type);
    }
    void signalingConferenceCallCanDrop(qint64 callId) override
    {
        CallsManager::instance()->signalingConferenceCallCanDrop(callId);
    }
    void signalingConferenceCallAnswerVideo(qint32 organizationId, const PeerId& peer,
                                            qint64 callId, const QString& answer) override
    {
        CallsManager::instance()->signalingConferenceCallAnswerVideo(
            CallId(organizationId, peer, callId), answer);
    }
    void signalingConferenceCallOffer(qint32 organizationId, const PeerId& peer, qint64 callId,
                                      const QString& offer, qint32 subscriptionId,
                                      const base::CallParticipantId& participant) override
    {
        // The subscription id arrives signed and goes through quint32 first, so its 32 bits are
        // kept and no sign is extended should tsubscriptionid be wider: -1 becomes 4294967295.
        CallsManager::instance()->signalingConferenceCallOffer(
            CallId(organizationId, peer, callId), offer, tsubscriptionid(quint32(subscriptionId)),
            participant);
    }
    void signalingConferenceCallPublisherCandidate(qint32 organizationId, const PeerId& peer,
                                                   qint64 callId, const QString& candidate) override
    {
        CallsManager::instance()->signalingConferenceCallPublisherCandidate(
            CallId(organizationId, peer, callId), candidate);
    }
    void signalingConferenceCallSubscriberCandidate(qint32 organizationId, const PeerId& peer,
                                                    qint64 callId, qint32 subscriptionId,
                                                    const QString& candidate) override
    {
        // Converted just as in signalingConferenceCallOffer(), so that an offer and its candidates
        // name the same subscription.
        CallsManager::instance()->signalingConferenceCallSubscriberCandidate(
            CallId(organizationId, peer, callId), tsubscriptionid(quint32(subscriptionId)),
            candidate);
    }
    void joinConferenceCall(base::ConferenceCall* call, bool forceCameraMute) override
    {
        // The second member of JoinableConferenceCall is left value-initialised, as this interface
        // carries only the call itself.
        CallsManager::instance()->joinConferenceCall(base::JoinableConferenceCall{call, {}},
                                                     forceCameraMute);
    }
    void dropCall(qint32 dropType) override
    {
        // The number is cast without a range check, so the caller has to pass a value that
        // CallDropType knows.
        CallsManager::instance()->dropCall(CallDropType(dropType));
    }
    void startScheduledCall(const base::ScheduledCall* call, const QString& token, qint64 callId,
                            bool audioOnly) override
    {
        // The interface has only a yes or no for audio; it becomes the call type here, true giving
        // Audio and false giving Video.
        CallsManager::instance()->startScheduledCall(call, token, tcallid(callId),
                                                     audioOnly ? Audio : Video);
    }
    void acceptScheduledCall(base::Context* context, const base::ScheduledCall* call) override
    {
        // The controller is looked up by context. When of() finds none, the acceptance is dropped
        // silently and the caller gets no sign of it; the three methods below behave alike.
        if (CallsController* controller = CallsController::of(context))
            controller->accept(call);
    }
    void declineScheduledCall(base::Context* context, const base::ScheduledCall* call) override
    {
        if (CallsController* controller = CallsController::of(context))
            controller->decline(call);
    }
    void acceptScheduledMeeting(base::Context* context,
                                const base::meetings::ScheduledMeeting* meeting) override
    {
        if (CallsController* controller = CallsController::of(context))
            controller->accept(meeting);
    }
    void declineScheduledMeeting(base::Context* context,
                                 const base::meetings::ScheduledMeeting* meeting) override
    {
        if (CallsController* controller = CallsController::of(context))
            controller->decline(meeting);
    }
};

ManagerSignalling& managerSignalling()
{
    // A function-local static is built on the first call and lives until the process exits, so the
    // registered pointer stays valid without anyone owning the adapter.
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
    // The adapter itself is not destroyed, so registering again later hands out the same object.
    CallSignalling::registerImplementation(nullptr);
}

}  // namespace crv::calls
