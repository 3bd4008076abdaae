// The video connections of a conference call: the own publisher and the
// subscriptions to the other participants' video.

#include "app/core/applog.h"
#include "base/model/conferencecall.h"
#include "calls/callsmanager.h"
#include "calls/callsrpcsender.h"

namespace crv::calls {

namespace {

constexpr char kLog[] = "calls::manager";
// The most subscriptions a call holds.
constexpr int kMaxSubscriptions = 6;

// Sends one log line under the category above; the arguments are passed on as they are, so a line
// can mix text and numbers.
template <typename... Args>
void videoLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

// Accepts a null participant, which counts as showing nothing. The own participant never
// qualifies, so the callers below cannot subscribe to the user's own video.
bool showsActiveVideo(const base::ConferenceCallParticipantPtr& participant)
{
    return participant && !participant->isSelf() && participant->hasActiveVideo();
}

}  // namespace

// Gate of the participant handlers at the end: false for a null participant, for the own one, and
// for everyone once the call is no longer active. `call_` is dereferenced first and must be set.
bool CallsManager::isOtherParticipant(const base::ConferenceCallParticipantPtr& participant) const
{
    return call_->isActive() && participant && !participant->isSelf();
}

// Reached as soon as either the proxies held here or the subscriptions in the call's record number
// six; with five in both, one more fits. Requests still waiting for their offer are in neither
// count, which is why createVideoSubscriptionRtc() tests again when an offer arrives.
bool CallsManager::isSubscriptionLimitReached() const
{
    return int(subscriptions_.size()) > kMaxSubscriptions - 1 ||
           call_->subscriptionCount() > kMaxSubscriptions - 1;
}

// Returns true once the offer has been asked for, not once the video is published: the server's
// answer comes later, through signalingConferenceCallAnswerVideo(). A publisher that is already
// started is left alone and gives false.
bool CallsManager::publishVideo()
{
    if (publisher_->isStarted())
        return false;
    if (!publisher_->startConnection(*call_)) {
        videoLine(AppLog::Error, LogNormal, "publishVideo() starting video publishing RTC failed");
        return false;
    }
    publisher_->setTurnConfiguration(call_->turnConfigs(), call_->testConnectionFlags(RelayOnly));
    // With the camera muted the connection is still negotiated; only the video is not switched on
    // here.
    if (!call_->testFlags(CameraMuted))
        publisher_->setVideoEnabled(true);
    publisher_->createOffer();
    return true;
}

// Returns whether there was a started connection to release. The `publisher_` object itself is
// kept, so publishVideo() still has it to work with.
bool CallsManager::releaseVideoPublisher()
{
    if (!publisher_->isStarted())
        return false;
    publisher_->releaseConnection();
    return true;
}

// Only asks the server. True means that a request went out; the connection is built when the
// server's offer reaches signalingConferenceCallOffer().
bool CallsManager::subscribeVideo(base::CallParticipantId participantId)
{
    base::ConferenceCall* conference = conferenceCall();
    if (!call_->isActive() || !conference || isSubscriptionLimitReached() ||
        call_->subscriptionIdOf(participantId) != 0 || pendingSubscriptions_.count(participantId))
        return false;
    if (!showsActiveVideo(conference->participant(participantId)))
        return false;
    // Holds back a second request for the same participant while this one is open. The entry goes
    // when the offer has been taken up, when removeSubscriptionRequest() is called, or when a
    // subscription showing the participant is removed.
    pendingSubscriptions_.insert(participantId);
    CallsRpcSender::instance()->sendConferenceCallSubscribeVideo(participantId);
    return true;
}

// Can be called repeatedly: subscribeVideo() passes over participants that already have a
// subscription or an open request.
void CallsManager::subscribeVideos()
{
    base::ConferenceCall* conference = conferenceCall();
    if (!conference || !conference->participants())
        return;
    // A copy: a subscription may change the model's list.
    const base::ConferenceCallParticipants participants = *conference->participants();
    for (const base::ConferenceCallParticipantPtr& participant : participants) {
        if (showsActiveVideo(participant))
            subscribeVideo(participant->id());
    }
}

void CallsManager::subscribeAnyVideo()
{
    base::ConferenceCall* conference = conferenceCall();
    if (!call_->isActive() || !conference || !conference->participants() ||
        int(subscriptions_.size()) >= kMaxSubscriptions)
        return;
    // Makes one attempt, for the first participant with active video. Returning straight after the
    // call means the model's list is not walked any further, so no copy is needed as in
    // subscribeVideos().
    for (const base::ConferenceCallParticipantPtr& participant : *conference->participants()) {
        if (showsActiveVideo(participant)) {
            subscribeVideo(participant->id());
            return;
        }
    }
}

// Lets subscribeVideo() ask for this participant again. The server is not told, and a participant
// without an open request is no error.
void CallsManager::removeSubscriptionRequest(base::CallParticipantId participantId)
{
    pendingSubscriptions_.erase(participantId);
}

// Ends a subscription from this side: the server is told to stop it, and the local part is removed
// at once without waiting for the reply. Id 0 stands for no subscription and is ignored.
void CallsManager::unsubscribeVideo(tsubscriptionid subscriptionId)
{
    if (subscriptionId == 0 || !call_->isActive() || !conferenceCall())
        return;
    CallsRpcSender::instance()->sendConferenceCallStopVideoSubscription(int(subscriptionId));
    removeSubscription(subscriptionId);
}

// Removes the local part only; no request is sent. An id without a proxy gives false and emits
// nothing, so a second call for the same id does no harm.
bool CallsManager::removeSubscription(tsubscriptionid subscriptionId)
{
    const auto found = subscriptions_.find(subscriptionId);
    if (found == subscriptions_.end())
        return false;
    const qint32 id = qint32(subscriptionId);
    // Must come before the record is cleared on the next line, since the participant is looked up
    // there by subscription id.
    pendingSubscriptions_.erase(call_->subscriptionParticipant(id));
    call_->removeSubscription(id);
    // The map's deleter lets the proxy go later.
    ProxyPtr proxy = std::move(found->second);
    // The entry leaves the map before the connection is closed, so a nested call for the same id
    // finds nothing and returns false instead of closing it twice.
    subscriptions_.erase(found);
    proxy->closeConnection();
    proxy->releaseConnection();
    // Emitted last, when neither the map nor the call's record holds the subscription any more.
    emit subscriptionRemoved(subscriptionId);
    return true;
}

// Returns null at the limit. Otherwise the pointer is a borrowed one: `subscriptions_` owns the
// proxy, and the pointer must not be deleted or kept beyond removeSubscription().
RtcProxy* CallsManager::createVideoSubscriptionRtc(tsubscriptionid subscriptionId,
                                                   const QString& offer)
{
    if (isSubscriptionLimitReached())
        return nullptr;
    ProxyPtr proxy(new RtcProxy(VideoSub, subscriptionId));
    // Taken before the move, which leaves `proxy` empty.
    RtcProxy* created = proxy.get();
    subscriptions_[subscriptionId] = std::move(proxy);
    call_->setOffer(VideoSub, offer, qint32(subscriptionId));
    // A directly connected slot runs before the caller has wired or started the proxy.
    emit subscriptionCreated(subscriptionId);
    return created;
}

// Takes an offer in one of two ways. An existing subscription accepts it only as the outcome of a
// renegotiation; otherwise a new proxy is created, started and given the offer. Offers for another
// call, for an inactive call, or refused by checkRemoteOffer() are logged and dropped before any
// proxy is touched.
void CallsManager::signalingConferenceCallOffer(const CallId& callId, const QString& offer,
                                                tsubscriptionid subscriptionId,
                                                const base::CallParticipantId& participant)
{
    if (!conferenceCall() || callId != call_->identity()) {
        videoLine(
            AppLog::Error, LogNormal,
            QStringLiteral("signalingConferenceCallOffer() ignored ( another call; [callId] = %1 )")
                .arg(callId.toString()));
        return;
    }
    // An ended call opens no new connection.
    if (!call_->isActive()) {
        videoLine(AppLog::Error, LogNormal,
                  QStringLiteral(
                      "signalingConferenceCallOffer() ignored ( inactive state; [callId] = %1 )")
                      .arg(callId.toString()));
        return;
    }
    videoLine(
        AppLog::Info, LogExtended,
        QStringLiteral("signalingConferenceCallOffer() ( [callId] = %1 )").arg(callId.toString()));
    if (!checkRemoteOffer(offer)) {
        videoLine(AppLog::Error, LogNormal,
                  "signalingConferenceCallOffer() checkRemoteOffer failed");
        return;
    }
    const qint32 id = qint32(subscriptionId);
    if (subscriptionId != 0) {
        if (RtcProxy* existing = proxy(VideoSub, subscriptionId)) {
            if (existing->isRenegotiating() && !existing->isRemoteDescriptionSet()) {
                // The new offer after a renegotiation request.
                existing->setRemoteDescription(offer, true);
                call_->setSubscriptionParticipant(id, participant);
            } else {
                // Either way the existing connection stays as it is. If subscription 3 is
                // renegotiating and has its new offer, a further one logs "offer already set"; if
                // it is not renegotiating, the line says "already exists".
                videoLine(AppLog::Error, LogNormal,
                          "signalingConferenceCallOffer() video subscribtion (", id,
                          existing->isRenegotiating() ? ") offer already set" : ") already exists");
            }
            return;
        }
    }
    RtcProxy* created = createVideoSubscriptionRtc(subscriptionId, offer);
    if (!created)
        return;
    wireProxy(created);
    if (!created->startConnection(*call_)) {
        videoLine(AppLog::Error, LogNormal,
                  "signalingConferenceCallOffer() startConnection failed");
        return;
    }
    created->setTurnConfiguration(call_->turnConfigs(), call_->testConnectionFlags(RelayOnly));
    created->setRemoteDescription(offer, true);
    // Candidates already recorded for this subscription are handed over only after the remote
    // description has been set.
    for (const QString& candidate : call_->remoteCandidates(VideoSub, id))
        created->addRemoteCandidate(candidate);
    // The open request ends here. From the next line on, it is the recorded subscription id that
    // keeps subscribeVideo() from asking again.
    pendingSubscriptions_.erase(participant);
    call_->setSubscriptionParticipant(id, participant);
    if (!recordedParticipant_.isNull() && participant == recordedParticipant_) {
        // Recorded from each connection on, while it still shows the
        // recorded participant.
        connect(
            created, &RtcProxy::connected, this,
            [this, subscriptionId](quint64) {
                // Works from the id, not the proxy: the call is queued, and the subscription may
                // have been removed by the time it runs.
                recordSubscriptionOfRecordedParticipant(subscriptionId);
            },
            Qt::QueuedConnection);
    }
}

// Completes the publisher's negotiation, started by publishVideo(). In a broadcast it also marks
// the remote video as disabled, and the first negotiation moves a call that is still active to
// ACTIVE; in other conferences the call state is left alone unless the answer fails.
void CallsManager::signalingConferenceCallAnswerVideo(const CallId& callId, const QString& answer)
{
    if (!conferenceCall() || callId != call_->identity()) {
        videoLine(
            AppLog::Error, LogNormal,
            QStringLiteral(
                "signalingConferenceCallAnswerVideo() ignored ( another call; [callId] = %1 )")
                .arg(callId.toString()));
        return;
    }
    videoLine(
        AppLog::Info, LogExtended,
        QStringLiteral("signalingConferenceCallAnswerVideo() ( [callId] = %1, [answer] = %2 )")
            .arg(callId.toString(), answer));
    // One answer per negotiation: a repeated one is logged and neither recorded nor applied.
    if (publisher_->isRemoteDescriptionSet()) {
        videoLine(AppLog::Error, LogNormal,
                  "signalingConferenceCallAnswerVideo() answer for video-pub RTC is already set");
        return;
    }
    call_->setAnswer(VideoPublish, answer);
    if (call_->isBroadcast() && !call_->testFlags(RemoteVideoDisabled)) {
        // Set and announced only on the change, so a renegotiated answer does not emit the signal
        // again while the flag stands.
        call_->setFlags(RemoteVideoDisabled, true);
        emit videoMuteChanged(voxalin::RemoteVideo, true);
    }
    if (!publisher_->setRemoteDescription(answer, false)) {
        videoLine(AppLog::Error, LogNormal,
                  "signalingConferenceCallAnswerVideo() failed to set answer for video-pub RTC");
        // An answer the connection refuses fails the whole call, not just the video.
        setErrorState(true);
        return;
    }
    // A late answer leaves an ended call ended.
    if (call_->isBroadcast() && !publisher_->isRenegotiating() && call_->isActive())
        call_->setState(ACTIVE);
}

void CallsManager::signalingConferenceCallPublisherCandidate(const CallId& callId,
                                                             const QString& candidate)
{
    if (!conferenceCall() || callId != call_->identity()) {
        videoLine(AppLog::Error, LogNormal,
                  QStringLiteral("signalingConferenceCallPublisherCandidate() ignored ( another "
                                 "call; [callId] = %1 )")
                      .arg(callId.toString()));
        return;
    }
    videoLine(AppLog::Info, LogExtended,
              QStringLiteral("signalingConferenceCallPublisherCandidate() ( [callId] = %1, "
                             "[candidate] = %2 )")
                  .arg(callId.toString(), candidate));
    // Kept in the call's record as well as passed to the connection.
    call_->addRemoteCandidate(VideoPublish, candidate);
    publisher_->addRemoteCandidate(candidate);
}

void CallsManager::signalingConferenceCallSubscriberCandidate(const CallId& callId,
                                                              tsubscriptionid subscriptionId,
                                                              const QString& candidate)
{
    if (!conferenceCall() || callId != call_->identity()) {
        videoLine(AppLog::Error, LogNormal,
                  QStringLiteral("signalingConferenceCallSubscriberCandidate() ignored ( another "
                                 "call; [callId] = %1 )")
                      .arg(callId.toString()));
        return;
    }
    // The subscription must already have its proxy. A candidate for an unknown id is logged and
    // not recorded.
    RtcProxy* subscription = proxy(VideoSub, subscriptionId);
    if (!subscription) {
        videoLine(AppLog::Error, LogNormal,
                  QStringLiteral("signalingConferenceCallSubscriberCandidate() ignored ( [callId] "
                                 "= %1, [subscriptionId] = %2 )")
                      .arg(callId.toString())
                      .arg(subscriptionId));
        return;
    }
    videoLine(AppLog::Info, LogExtended,
              QStringLiteral("signalingConferenceCallSubscriberCandidate() ( [callId] = %1, "
                             "[candidate] = %2 )")
                  .arg(callId.toString(), candidate));
    call_->addRemoteCandidate(VideoSub, candidate, qint32(subscriptionId));
    subscription->addRemoteCandidate(candidate);
}

// Points an existing connection at another participant, without a new offer. Outside a broadcast
// the record and the views change at once, before the server has replied; in a broadcast only the
// request is sent. The state must be exactly ACTIVE here, where other methods ask isActive().
void CallsManager::switchSubscriptionTo(tsubscriptionid subscriptionId,
                                        base::CallParticipantId participantId)
{
    if (call_->state() != ACTIVE) {
        videoLine(AppLog::Error, LogNormal,
                  "switchSubscriptionTo() failed, the call state is not active");
        return;
    }
    const qint32 id = qint32(subscriptionId);
    // Switching to the participant already shown changes no record and emits nothing, but the
    // request below still goes out.
    if (!call_->isBroadcast() && call_->subscriptionParticipant(id) != participantId) {
        call_->setSubscriptionParticipant(id, participantId);
        base::ConferenceCall* conference = conferenceCall();
        // A participant the model does not know leaves the recorded mute state as it was.
        if (const base::ConferenceCallParticipantPtr participant =
                conference ? conference->participant(participantId)
                           : base::ConferenceCallParticipantPtr())
            call_->setSubscriptionVideoMuted(id, participant->isVideoMuted());
        recordSubscriptionOfRecordedParticipant(subscriptionId);
        emit subscriptionVideoSwitched(subscriptionId, participantId);
    }
    CallsRpcSender::instance()->sendConferenceCallSwitchVideo(id, participantId);
}

// Reuses the subscription for the first participant whose active video no subscription shows yet.
// False means that there is none, and the caller decides what becomes of the connection.
bool CallsManager::switchToAnotherVideo(tsubscriptionid subscriptionId)
{
    base::ConferenceCall* conference = conferenceCall();
    if (!call_->isActive() || !conference || !conference->participants() || subscriptionId == 0)
        return false;
    for (const base::ConferenceCallParticipantPtr& participant : *conference->participants()) {
        // A recorded id other than 0 also rules out the participant this subscription shows now,
        // so one who is leaving is not picked again.
        if (!showsActiveVideo(participant) || call_->subscriptionIdOf(participant->id()) != 0)
            continue;
        switchSubscriptionTo(subscriptionId, participant->id());
        // Needed for a broadcast, where switchSubscriptionTo() does not touch the recorded mute
        // state.
        call_->setSubscriptionVideoMuted(qint32(subscriptionId), participant->isVideoMuted());
        return true;
    }
    return false;
}

void CallsManager::switchSubscriptionSubstream(tsubscriptionid subscriptionId, qint32 substream)
{
    if (!call_->isActive()) {
        videoLine(AppLog::Error, LogNormal,
                  "switchSubscriptionSubstream() failed, the call state is not active");
        return;
    }
    if (substream > 1) {
        videoLine(AppLog::Error, LogNormal, "switchSubscriptionSubstream() failed, substream",
                  substream, "is invalid");
        return;
    }
    const qint32 id = qint32(subscriptionId);
    // A null participant means that the record has no such subscription. The second test saves a
    // request when the layer is already the wanted one.
    if (call_->subscriptionParticipant(id).isNull() ||
        call_->subscriptionSubstream(id) == substream)
        return;
    // Recorded before the request is sent, without waiting for a reply. From layer 0, a call with
    // 1 is recorded, sent and announced; a repeat with 1 returns above, and 2 is refused as
    // invalid.
    call_->setSubscriptionSubstream(id, substream);
    CallsRpcSender::instance()->sendConferenceCallSwitchVideoSubstream(id, substream);
    emit subscriptionSubstreamSwitched(subscriptionId, substream);
}

// Reacts only to video that has become published; its end changes nothing here. subscribeVideo()
// still checks the limit and whether the video is active.
void CallsManager::onParticipantVideoPublishedChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (isOtherParticipant(participant) && participant->isVideoPublished())
        subscribeVideo(participant->id());
}

void CallsManager::onParticipantVideoMuteChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (!isOtherParticipant(participant))
        return;
    const qint32 id = call_->subscriptionIdOf(participant->id());
    // Nothing shows this participant yet, so a mute change is taken as a chance to subscribe;
    // subscribeVideo() declines if the video is not active.
    if (id == 0) {
        if (participant->isVideoPublished())
            subscribeVideo(participant->id());
        return;
    }
    const bool muted = participant->isVideoMuted();
    // Muting keeps the connection and only updates the record. The comparison keeps a repeated
    // notice from emitting the signal twice.
    if (call_->isSubscriptionVideoMuted(id) != muted) {
        call_->setSubscriptionVideoMuted(id, muted);
        emit subscriptionVideoMuteChanged(tsubscriptionid(id), muted);
    }
}

// Keeps the freed connection in use where it can. If subscription 3 showed the leaving participant
// and another one has active video not yet shown, 3 switches to that one; otherwise it is removed.
// Unlike unsubscribeVideo(), this sends no stop request.
void CallsManager::onParticipantLeaving(const base::ConferenceCallParticipantPtr& participant)
{
    if (!isOtherParticipant(participant))
        return;
    const qint32 id = call_->subscriptionIdOf(participant->id());
    if (id != 0 && !switchToAnotherVideo(tsubscriptionid(id)))
        removeSubscription(tsubscriptionid(id));
}

}  // namespace crv::calls
