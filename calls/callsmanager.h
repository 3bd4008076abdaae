#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/core/rvtypes.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/callwatcher.h"
#include "base/model/conferencecall.h"
#include "base/values/callparticipantid.h"
#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/rtcproxy.h"

namespace crv {

// How a call is ended: for everybody, or by leaving it.
enum CallDropType : qint32 { DropForAll = 0, DropLeave = 1 };

}  // namespace crv

// The 64-bit id the server gives a call.
using tcallid = qint64;

namespace crv::base {
class RVPeerData;
class ScheduledCall;
}  // namespace crv::base

namespace crv::calls {

// Runs the calls of the application: at most one at a time, held in its call
// record, moved through the call states with the work of each state, its
// timers and the connections of the call. Observes the conference model of a
// conference call. Process-wide; GUI thread only.
class CallsManager : public QObject, public base::ConferenceCallSubscriber {
    Q_OBJECT
public:
    CallsManager();
    ~CallsManager() override;

    // Created without a parent on first use.
    static CallsManager* instance();
    // Deletes the instance, if any; a later instance() makes a fresh one.
    static void deleteInstance();
    // Whether the instance exists; makes none.
    static bool exists();

    CallEntity* callEntity() const { return call_.get(); }

    // The server ended or moved the call `callId`; a `newPeer` naming a peer
    // moves the call into that conversation (an upgrade to a conference).
    void stopCall(const CallId& callId, const base::OrganizationPeerId& newPeer);

    // The other side's signalling of a one-to-one call.
    void signalingOfferP2P(const CallId& callId, qint32 callType, const QString& offer,
                           const QList<config::TurnConfig>& turns, bool relayOnly);
    void signalingAnswer(tcallid callId, bool audioOnly, const QString& answer);
    void signalingCandidate(tcallid callId, const QString& candidate);
    void signalingDrop(tcallid callId, bool upgraded);

    // An incoming conference call shown to the user; the call stays
    // INACTIVE with the invitation pending until the user joins.
    void signalingJoinableConferenceCall(base::ConferenceCall* conference);
    // The server's notices about the current conference call.
    void signalingConferenceCallJoined(const CallId& callId, const QString& answer);
    void signalingConferenceCallAnswerAudio(const CallId& callId, const QString& answer);
    void signalingAudioConferenceCallCandidate(const CallId& callId, const QString& candidate);
    void signalingConferenceCallChanged(const CallId& callId, const base::ConferenceCallType& type);
    void signalingConferenceCallCanDrop(tcallid callId);
    // The server's notices about the video connections of the conference.
    void signalingConferenceCallOffer(const CallId& callId, const QString& offer,
                                      tsubscriptionid subscriptionId,
                                      const base::CallParticipantId& participant);
    void signalingConferenceCallAnswerVideo(const CallId& callId, const QString& answer);
    void signalingConferenceCallPublisherCandidate(const CallId& callId, const QString& candidate);
    void signalingConferenceCallSubscriberCandidate(const CallId& callId,
                                                    tsubscriptionid subscriptionId,
                                                    const QString& candidate);

    // Sets the microphone flag and tells the microphone's connection.
    void setMicrophoneMuted(bool muted);
    // Set the camera and desktop flags and apply them to the connection
    // that sends the local video.
    void setCameraMuted(bool muted);
    void setDesktopMuted(bool muted);

    // The own participant of the observed conference.
    void onParticipantRequestToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAllowedToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    // The other participants' video.
    void onParticipantLeaving(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoPublishedChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onConferenceCallDestroyed() override;

    // The connection of `kind`: the three fixed ones, or the subscription of
    // `subscriptionId` (null when there is none).
    RtcProxy* proxy(qint32 kind, tsubscriptionid subscriptionId = 0) const;

    bool isDroppedByPeer() const { return droppedByPeer_; }
    void setDroppedByPeer(bool dropped) { droppedByPeer_ = dropped; }

    // The three timers, for those who watch the call's schedule.
    const QTimer& durationTimer() const { return durationTimer_; }
    const QTimer& pingTimer() const { return pingTimer_; }
    const QTimer& callTimeoutTimer() const { return callTimeoutTimer_; }

    QList<tsubscriptionid> subscriptions() const;

    // The call's renderer of `type`: a one-to-one call's own; in a conference
    // the publisher's local ones, and a subscription's remote video for a
    // non-zero `subscriptionId`; otherwise empty.
    voxalin::VideoRendererPtr renderer(voxalin::VideoRendererType type,
                                       tsubscriptionid subscriptionId = 0) const;
    // Every subscription in ascending id order: its remote video renderer
    // (possibly empty), then its remote desktop renderer when it has one.
    using SubscriptionRendererCallback =
        std::function<void(tsubscriptionid, voxalin::VideoRendererPtr, voxalin::VideoRendererType)>;
    void forEachSubscriptionRenderer(const SubscriptionRendererCallback& callback) const;

    // Closes and forgets subscription `subscriptionId`; false when there is none.
    bool removeSubscription(tsubscriptionid subscriptionId);
    // Releases the started publisher; false when it was not started.
    bool releaseVideoPublisher();

signals:
    void rendererChanged(voxalin::VideoRendererPtr renderer, voxalin::VideoRendererType type);
    // A renderer of a video subscription's connection appeared or went.
    void subscriptionRendererChanged(tsubscriptionid subscriptionId,
                                     voxalin::VideoRendererPtr renderer,
                                     voxalin::VideoRendererType type);
    void videoMuteChanged(voxalin::VideoRendererType type, bool isMuted);
    void audioMuteChanged(bool isMuted);
    void requestToSpeakChanged(bool requested);
    void allowToSpeakChanged(bool allowed);
    void subscriptionRemoved(tsubscriptionid subscriptionId);
    void subscriptionCreated(tsubscriptionid subscriptionId);
    void subscriptionVideoMuteChanged(tsubscriptionid subscriptionId, bool isMuted);
    void subscriptionVideoSwitched(tsubscriptionid subscriptionId,
                                   base::CallParticipantId participantId);
    void subscriptionSubstreamSwitched(tsubscriptionid subscriptionId, qint32 substream);
    void statsTextReport(CallRtc rtcType, tsubscriptionid subscriptionId, QString textReport);

public slots:
    void startCallP2P(const base::RVPeerData* peer, CallTypes callType,
                      voxalin::DesktopCaptureSourceId desktopCaptureSourceId);
    void startCallP2P(const base::RVPeerData* peer, CallTypes callType);
    void startConferenceCall(const base::RVPeerData* peer, base::ConferenceCallParams parameters);
    void joinConferenceCall(base::JoinableConferenceCall joinableConferenceCall,
                            bool forceCameraMute);
    void joinConferenceCall(base::JoinableConferenceCall joinableConferenceCall);
    void startScheduledCall(const base::ScheduledCall* call, QString token, tcallid callId,
                            CallTypes callType);
    // The conference is created by the quick-meeting dialog, which then
    // joins it.
    void startQuickCall(const base::RVPeerData* peer, base::ConferenceCallParams parameters);
    void acceptCall();
    void dropCall(CallDropType dropType);
    void dropCall();
    // Drops the call for everybody, then sets the state to INACTIVE.
    void deactivate();
    // For an active call: the drop request first when `dropCall` and the call
    // has an id, then ERROR. Nothing for a call that is not active.
    void setErrorState(bool dropCall);
    void setErrorState();

    // The other side switched its camera or its screen sharing off (true) or on.
    void disableRemoteVideo(bool disable);
    void disableRemoteDesktopVideo(bool disable);

    void switchMicrophone();
    void switchCamera();
    void enableDesktopSharing(voxalin::DesktopCaptureSourceId sourceId);
    void disableDesktopSharing();
    // Shares the whiteboard window, shown for it, once it has a window.
    void enableWhiteboard();
    // Local recording of the whole active call, of one conference video
    // subscription, or of the subscription showing one participant, into
    // `locationPath`.
    void setRecordingEnabled(bool enabled, const QString& locationPath = QString());
    void setRecordingEnabled(tsubscriptionid subscriptionId, bool enabled,
                             const QString& locationPath = QString());
    void setRecordingEnabled(base::CallParticipantId participantId, bool enabled,
                             const QString& locationPath = QString());
    base::CallParticipantId recordedParticipant() const { return recordedParticipant_; }

    // Moderation, sent as they are.
    void requestToSpeak();
    void setAllowedToSpeak(base::CallParticipantId participantId, bool allowed);
    void setAllParticipantsMuted(bool muted);

    void onCallStateChanged(CallStates state);

    // Conference video: the own publisher, and at most six subscriptions
    // to the other participants' video.
    bool publishVideo();
    void subscribeVideos();
    bool subscribeVideo(base::CallParticipantId participantId);
    void subscribeAnyVideo();
    void unsubscribeVideo(tsubscriptionid subscriptionId);
    bool switchToAnotherVideo(tsubscriptionid subscriptionId);
    void removeSubscriptionRequest(base::CallParticipantId participantId);
    void switchSubscriptionTo(tsubscriptionid subscriptionId,
                              base::CallParticipantId participantId);
    void switchSubscriptionSubstream(tsubscriptionid subscriptionId, qint32 substream);

private:
    struct ProxyDeleter {
        void operator()(RtcProxy* proxy) const;
    };
    using ProxyPtr = std::unique_ptr<RtcProxy, ProxyDeleter>;

    void reportCallPeer();
    void applyStartType(qint32 callType);
    void updateRemoteVideoDisabled(bool disabled);
    bool checkRemoteOffer(const QString& payload);
    void checkRemoteAnswer(const QString& payload);
    void requestTurnAndOffer();
    void applyRemoteOffer();
    // Fills the record for a conference in `peer` started by the user.
    void prepareOwnConference(const base::RVPeerData* peer,
                              const base::ConferenceCallParams& parameters);
    // Starts the audio room and lets it make its offer once the TURN
    // servers are known; false when the room did not start.
    bool startAudioRoom();
    // Whether `participant` is the user in the observed conference of an
    // active call.
    bool isOwnParticipant(const base::ConferenceCallParticipantPtr& participant) const;
    // Whether `participant` is another one of the observed conference of an
    // active call.
    bool isOtherParticipant(const base::ConferenceCallParticipantPtr& participant) const;
    bool isSubscriptionLimitReached() const;
    // The connection that carries the local camera and desktop video.
    RtcProxy* videoProxy() const;
    // The conference notice of the desktop flag: screen, or video when the
    // screen replaced the camera.
    void sendDesktopNotice();
    void shareWhiteboardWindow();
    // Records subscription `subscriptionId` when it shows the recorded
    // participant, into the audio room's folder.
    void recordSubscriptionOfRecordedParticipant(tsubscriptionid subscriptionId);
    // The new subscription's proxy, in the map, with its offer stored; null
    // at the limit.
    RtcProxy* createVideoSubscriptionRtc(tsubscriptionid subscriptionId, const QString& offer);

    // The events of one connection, with the kind and subscription id bound
    // when it was wired.
    void wireProxy(RtcProxy* proxy);
    void handleOfferReady(qint32 kind, const QString& offer);
    void handleAnswerReady(qint32 kind, const QString& answer, tsubscriptionid subscriptionId);
    void handleCandidateReady(qint32 kind, const QString& candidate,
                              tsubscriptionid subscriptionId);
    void handleConnected(qint32 kind);
    void handleDisconnected(qint32 kind);
    void handleError(qint32 kind, const QString& text, tsubscriptionid subscriptionId);
    void handleClosed(qint32 kind, tsubscriptionid subscriptionId);
    void startFollowUp();
    void writeSummary();
    void offerRating();
    void resetManager();
    void stopTimers();
    // The record's microphone and camera mute flags, and the signals of
    // those that changed since `before`.
    struct MuteState {
        bool microphone = false;
        bool camera = false;
    };
    MuteState muteState() const;
    void reportMuteChanges(const MuteState& before);
    // Resets the record of a call that is not running; the microphone's
    // mute flag stays set.
    void resetIdleRecord();

    std::unique_ptr<CallEntity> call_;
    std::unique_ptr<RtcProxy> p2p_;
    std::unique_ptr<RtcProxy> audioRoom_;
    std::unique_ptr<RtcProxy> publisher_;
    std::map<tsubscriptionid, ProxyPtr> subscriptions_;
    std::set<base::CallParticipantId> pendingSubscriptions_;
    base::CallParticipantId recordedParticipant_;
    QTimer durationTimer_;
    QTimer pingTimer_;
    QTimer callTimeoutTimer_;
    bool droppedByPeer_ = false;
    // Counts the state changes, so a follow-up knows whether the state it
    // was started for is still the current one.
    quint64 stateSerial_ = 0;
};

}  // namespace crv::calls
