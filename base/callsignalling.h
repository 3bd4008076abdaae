#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "base/values/peerid.h"
#include "config/callsconfig.h"

namespace crv::base {
class Context;
class ScheduledCall;
namespace meetings {
class ScheduledMeeting;
}  // namespace meetings
class CallParticipantId;
class ConferenceCall;
class ConferenceCallType;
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
        PeerId peer;
        bool quickCall = false;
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

    // The server's notices about a conference call {organizationId, peer,
    // callId}.
    virtual void signalingConferenceCallJoined(qint32 organizationId, const PeerId& peer,
                                               qint64 callId, const QString& answer) = 0;
    virtual void signalingConferenceCallAnswerAudio(qint32 organizationId, const PeerId& peer,
                                                    qint64 callId, const QString& answer) = 0;
    virtual void signalingAudioConferenceCallCandidate(qint32 organizationId, const PeerId& peer,
                                                       qint64 callId, const QString& candidate) = 0;
    virtual void signalingConferenceCallChanged(qint32 organizationId, const PeerId& peer,
                                                qint64 callId,
                                                const base::ConferenceCallType& type) = 0;
    virtual void signalingConferenceCallCanDrop(qint64 callId) = 0;
    // The video notices: the publisher's answer and candidates, a
    // subscription's offer and candidates.
    virtual void signalingConferenceCallAnswerVideo(qint32 organizationId, const PeerId& peer,
                                                    qint64 callId, const QString& answer) = 0;
    virtual void signalingConferenceCallOffer(qint32 organizationId, const PeerId& peer,
                                              qint64 callId, const QString& offer,
                                              qint32 subscriptionId,
                                              const base::CallParticipantId& participant) = 0;
    virtual void signalingConferenceCallPublisherCandidate(qint32 organizationId,
                                                           const PeerId& peer, qint64 callId,
                                                           const QString& candidate) = 0;
    virtual void signalingConferenceCallSubscriberCandidate(qint32 organizationId,
                                                            const PeerId& peer, qint64 callId,
                                                            qint32 subscriptionId,
                                                            const QString& candidate) = 0;
    // Joins a conference call of the model, the camera muted when asked.
    virtual void joinConferenceCall(base::ConferenceCall* call, bool forceCameraMute) = 0;
    // Ends the current call: 0 for everybody, 1 by leaving it.
    virtual void dropCall(qint32 dropType) = 0;

    // Starts the scheduled call the server begins now (busy while another
    // call runs).
    virtual void startScheduledCall(const base::ScheduledCall* call, const QString& token,
                                    qint64 callId, bool audioOnly) = 0;
    // The answers to scheduled-call and meeting requests, sent by the calls
    // controller of `context`; nothing when it has none.
    virtual void acceptScheduledCall(base::Context* context, const base::ScheduledCall* call) = 0;
    virtual void declineScheduledCall(base::Context* context, const base::ScheduledCall* call) = 0;
    virtual void acceptScheduledMeeting(base::Context* context,
                                        const base::meetings::ScheduledMeeting* meeting) = 0;
    virtual void declineScheduledMeeting(base::Context* context,
                                         const base::meetings::ScheduledMeeting* meeting) = 0;

    // The registered implementation, or the one that only logs.
    static CallSignalling* instance();
    // Not owned; null unregisters.
    static void registerImplementation(CallSignalling* implementation);
};

}  // namespace crv::calls
