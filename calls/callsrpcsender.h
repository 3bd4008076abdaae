#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "app/core/asyncop.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "net/rpcsender.h"

namespace crv::calls {

// What call control says to the server about calls.
class ICallsRpcSender {
public:
    virtual ~ICallsRpcSender();

    virtual CallsManager* callsManager() = 0;
    using TurnCallback = std::function<void(const QList<config::TurnConfig>&, bool)>;
    virtual void getTurnConfig(const TurnCallback& callback) = 0;
    virtual void sendOffer() = 0;
    virtual void sendAnswer() = 0;
    virtual void sendCandidate(const QString& candidate) = 0;
    virtual void sendPing() = 0;
    virtual void sendDrop() = 0;
    // A busy drop for another call than the current one.
    virtual void sendBusy(const CallId& callId) = 0;
    virtual void sendDisableVideo(bool disabled) = 0;
    virtual void sendScreenSharingDisabled(bool disabled) = 0;
    virtual void sendUpdateConnectionState(bool connected) = 0;
    // Sent in the organisation of `callId`, whatever the current call.
    virtual void sendStatsAndRating(const CallId& callId, float rating, const QString& stats) = 0;
    virtual void cancelRequests() = 0;
    virtual base::IOrganizationContext* context() = 0;
};

// The one sender of call signalling. Its requests run in the organisation of
// the current call; while no call is in progress none leaves.
class CallsRpcSender : public ICallsRpcSender, public rpc::RpcSenderInContext {
public:
    explicit CallsRpcSender(CallsManager* owner);
    ~CallsRpcSender() override;

    // Created on first use, after the call manager.
    static CallsRpcSender* instance();
    static bool exists();
    // Cancels the pending requests and deletes the instance, if any.
    static void deleteInstance();

    CallsManager* callsManager() override;
    void getTurnConfig(const TurnCallback& callback) override;
    void sendOffer() override;
    void sendAnswer() override;
    void sendCandidate(const QString& candidate) override;
    void sendPing() override;
    void sendDrop() override;
    void sendBusy(const CallId& callId) override;
    void sendDisableVideo(bool disabled) override;
    void sendScreenSharingDisabled(bool disabled) override;
    void sendUpdateConnectionState(bool connected) override;
    void sendStatsAndRating(const CallId& callId, float rating, const QString& stats) override;
    void cancelRequests() override;
    base::IOrganizationContext* context() override;

    // The current conference on the server: create it, join it (by call, by
    // conference token or by meeting token) with the stored audio offer, and
    // switch it between the regular and the moderated kind.
    void sendConferenceCallCreate();
    void sendConferenceCallJoin();
    void sendConferenceCallSetType(qint32 type);

    // Media and moderation of the running conference. A candidate carries
    // the kind of its connection and, for a subscription, its id.
    void sendConferenceCallCandidate(const QString& candidate, qint32 kind, qint32 subscriptionId);
    void sendConferenceCallMuteVideo(bool muted);
    void sendConferenceCallMuteAudio(bool muted);
    void sendConferenceCallMuteScreen(bool muted);
    void sendConferenceCallRequestToSpeak();
    void sendConferenceCallSetAllowedToSpeak(const base::CallParticipantId& participant,
                                             bool allowed);
    void sendConferenceCallSetParticipantsMuted(bool muted);

    // Negotiates one conference connection anew; the server makes the offer
    // of a subscription.
    void sendConferenceCallRequestRenegotiation(qint32 kind, const QString& offer,
                                                qint32 subscriptionId);
    // Turns the one-to-one call into a conference with the given users.
    void sendConferenceCallUpgrade(const QSet<qint64>& userIds);

    // Conference video: the publisher's stored offer, a participant's video
    // (asked again after a refusal that may pass), a subscription's stored
    // answer, its end, the participant it shows and the layer it receives.
    void sendConferenceCallPublishVideo();
    void sendConferenceCallSubscribeVideo(const base::CallParticipantId& participant);
    void sendConferenceCallStartVideoSubscription(int subscriptionId);
    void sendConferenceCallStopVideoSubscription(int subscriptionId);
    void sendConferenceCallSwitchVideo(int subscriptionId,
                                       const base::CallParticipantId& participant);
    void sendConferenceCallSwitchVideoSubstream(int subscriptionId, int substream);

    base::IOrganizationContext* organizationContext() override { return context(); }

    // The options of every request: one send's time-out and the sends.
    static rpc::RequestOptions requestOptions() { return {2000, 3}; }

private:
    // Sends in the current call's organisation. Without a call in progress
    // the request is refused, and none of its handlers runs.
    AbstractAsyncOp send(const QSharedPointer<tl::core::RVLRequest>& request,
                         const rpc::RpcAbstractCallbackPtr& callback,
                         const rpc::RequestOptions& options);
    // Fails the call (`drop`: after a drop request) through the manager.
    void failCall(bool drop);
    void handleJoinError(const char* request, const Error& error);
    void sendConferencePing();
    void retrySubscription(const base::CallParticipantId& participant);
    // The start and stop errors: a message only for a subscription the
    // record knows a participant of.
    void handleSubscriptionError(const char* request, int subscriptionId, const Error& error);
    // The three mutes: sent only in an active conference with a peer.
    template <typename Request>
    AbstractAsyncOp sendMute(const char* operation, bool muted);
    // The two speaking requests: a conference that is not a broadcast.
    bool canSendSpeaking(const char* operation);
    // Sends `Request` with the call's conference peer, its id, then `args`;
    // only the ERROR line of `operation` when the call has no conference peer.
    template <typename Request, typename... Args>
    AbstractAsyncOp sendToConference(const char* operation,
                                     const rpc::RpcAbstractCallbackPtr& callback, Args&&... args);
    // The conference drop with the finished reason; `lasting`: through
    // `drops_` (see sendLasting).
    void sendConferenceDrop(const char* operation, const rpc::RpcAbstractCallbackPtr& callback,
                            bool lasting = false);
    // Sends like send(), but outside this sender's own table: cancelRequests
    // leaves the request alone, so a drop still waiting for the connection
    // when the ended call is reset goes out once it is back.
    AbstractAsyncOp sendLasting(const QSharedPointer<tl::core::RVLRequest>& request,
                                const rpc::RpcAbstractCallbackPtr& callback);

    // What became of the first offer of the call: still its call's, replaced
    // by a later offer, or left by a call that ended before its answer.
    enum OfferFate { OfferLive, OfferReplaced, OfferAbandoned };
    // Drops the call that the server made for an abandoned offer.
    void dropAbandoned(const CallId& callId);

    QPointer<CallsManager> owner_;
    QPointer<CallEntity> call_;
    AbstractAsyncOp offerOp_;
    AbstractAsyncOp answerOp_;
    AbstractAsyncOp pingOp_;
    AbstractAsyncOp disableVideoOp_;
    AbstractAsyncOp muteAudioOp_;
    AbstractAsyncOp screenSharingOp_;
    AbstractAsyncOp connectionStateOp_;
    AbstractAsyncOp conferenceCreateOp_;
    // Owns the pending subscription retries, which end with the sender.
    QObject retries_;
    // The drops of ended calls, whose handlers only log, and the first
    // offers, whose answers may come after their call ended.
    rpc::RpcSender drops_;
    QSharedPointer<OfferFate> offerFate_;
};

}  // namespace crv::calls
