// The user's media switches during a call: camera, desktop sharing, the
// whiteboard window and local recording.

#include <QTimer>

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "calls/callsmanager.h"
#include "calls/callsrpcsender.h"

namespace crv::calls {

namespace {

// How long the whiteboard window is given to appear before it is shared.
constexpr int kWhiteboardDelayMs = 500;

template <typename... Args>
void switchLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv("calls::manager", type, true, level, args...);
}

}  // namespace

// The proxy that carries the user's own camera and screen: the publisher in a conference, the peer
// connection otherwise. The switches below go through it so that they need not tell the two apart.
RtcProxy* CallsManager::videoProxy() const
{
    return call_->isConference() ? publisher_.get() : p2p_.get();
}

// Changes the flag, the media track and what the screens are told, but sends nothing to the other
// side; switchCamera() does that. setDesktopMuted() also calls it to bring the camera back.
void CallsManager::setCameraMuted(bool muted)
{
    if (call_->mediaRole() == Viewer || call_->testFlags(CameraMuted) == muted)
        return;
    // Set before publishVideo() is reached, because RtcProxy::peerConnectionFlags() reads
    // CameraMuted to decide on a placeholder for the camera.
    call_->setFlags(CameraMuted, muted);
    const bool pending = call_->testFlags(InvitationPending);
    if (!muted) {
        // Turning the camera on ends its replacement by the screen. A flag left set would make
        // setDesktopMuted(true) switch on a camera the user had turned off again meanwhile.
        call_->setFlags(CameraMutedByDesktop, false);
        if (pending) {
            emit videoMuteChanged(voxalin::LocalVideo, false);
            return;
        }
        if (call_->isConference() && !call_->isBroadcast() && !publisher_->isStarted()) {
            publishVideo();
            emit videoMuteChanged(voxalin::LocalVideo, false);
            return;
        }
    } else if (pending) {
        emit videoMuteChanged(voxalin::LocalVideo, true);
        return;
    }
    RtcProxy* camera = videoProxy();
    if (camera->isStarted())
        camera->setVideoEnabled(!muted);
    emit videoMuteChanged(voxalin::LocalVideo, muted);
}

void CallsManager::switchCamera()
{
    if (call_->mediaRole() == Viewer)
        return;
    // Called before the state check, so a choice made while the call is still being set up is kept
    // in the flag even though no notice goes out.
    setCameraMuted(!call_->testFlags(CameraMuted));
    if (call_->state() != ACTIVE)
        return;
    const bool muted = call_->testFlags(CameraMuted);
    // A conference gets the notice in either case. In a P2P call on one shared video track it is
    // held back while CameraMutedByDesktop is set, since the track then carries the screen.
    if (call_->isConference())
        CallsRpcSender::instance()->sendConferenceCallMuteVideo(muted);
    else if (call_->testConnectionFlags(SeparateDesktopTrack) ||
             !call_->testFlags(CameraMutedByDesktop))
        CallsRpcSender::instance()->sendDisableVideo(muted);
}

// Turns the screen track on or off and settles what happens to the camera. With one video track
// and the camera on, sharing sets CameraMuted and CameraMutedByDesktop; ending it finds both set,
// clears the second and calls setCameraMuted(false). A camera the user had turned off stays off,
// because CameraMutedByDesktop was not set.
void CallsManager::setDesktopMuted(bool muted)
{
    if (call_->mediaRole() == Viewer || call_->testFlags(InvitationPending) ||
        call_->testFlags(DesktopMuted) == muted)
        return;
    call_->setFlags(DesktopMuted, muted);
    if (!muted && call_->isConference() && !call_->isBroadcast() && !publisher_->isStarted())
        publishVideo();
    RtcProxy* desktop = videoProxy();
    if (call_->testConnectionFlags(SeparateDesktopTrack)) {
        desktop->setDesktopVideoEnabled(!muted);
    } else if (muted || call_->testFlags(CameraMuted)) {
        if (call_->testFlags(CameraMuted) && call_->testFlags(CameraMutedByDesktop)) {
            // The screen went in place of the camera: the camera comes back.
            call_->setFlags(CameraMutedByDesktop, false);
            setCameraMuted(false);
        } else {
            desktop->setDesktopVideoEnabled(!muted);
        }
    } else {
        // One video track: the screen replaces the camera.
        call_->setFlags(CameraMuted | CameraMutedByDesktop, true);
        desktop->setDesktopVideoEnabled(true);
        emit videoMuteChanged(voxalin::LocalVideo, true);
    }
    emit videoMuteChanged(voxalin::LocalDesktopVideo, muted);
}

// On one track with the camera muted, the screen takes the camera's place, so its state is
// reported as the video's. Otherwise it is reported as the screen's own.
void CallsManager::sendDesktopNotice()
{
    CallsRpcSender* sender = CallsRpcSender::instance();
    const bool muted = call_->testFlags(DesktopMuted);
    if (call_->testConnectionFlags(SeparateDesktopTrack) || !call_->testFlags(CameraMuted))
        sender->sendConferenceCallMuteScreen(muted);
    else
        sender->sendConferenceCallMuteVideo(muted);
}

void CallsManager::enableDesktopSharing(voxalin::DesktopCaptureSourceId sourceId)
{
    if (call_->mediaRole() == Viewer || !call_->isActive() || !call_->testFlags(DesktopMuted))
        return;
    // Stored in the call before setDesktopMuted() can start the publisher, because
    // RtcProxy::startConnection() takes the source from there. A proxy already running is given it
    // directly.
    call_->setDesktopCaptureSourceId(sourceId);
    RtcProxy* desktop = videoProxy();
    if (desktop->isStarted())
        desktop->setDesktopCaptureSource(sourceId);
    setDesktopMuted(false);
    if (call_->state() != ACTIVE)
        return;
    if (call_->isConference()) {
        sendDesktopNotice();
        return;
    }
    // With one video track and the camera off by the user, the video notice
    // goes first; a camera the screen replaced is not reported.
    CallsRpcSender* sender = CallsRpcSender::instance();
    if (!call_->testConnectionFlags(SeparateDesktopTrack) && call_->testFlags(CameraMuted) &&
        !call_->testFlags(CameraMutedByDesktop))
        sender->sendDisableVideo(true);
    // The flag is read back rather than assumed, since setDesktopMuted() leaves it unchanged while
    // an invitation is pending.
    sender->sendScreenSharingDisabled(call_->testFlags(DesktopMuted));
}

void CallsManager::disableDesktopSharing()
{
    if (call_->mediaRole() == Viewer || call_->testFlags(DesktopMuted))
        return;
    const voxalin::DesktopCaptureSourceId none;
    call_->setDesktopCaptureSourceId(none);
    if (!call_->isConference())
        p2p_->setDesktopCaptureSource(none);
    else if (publisher_->isStarted())
        publisher_->setDesktopCaptureSource(none);
    setDesktopMuted(true);
    if (call_->state() == ACTIVE) {
        if (call_->isConference()) {
            if (publisher_->isStarted())
                sendDesktopNotice();
        } else {
            CallsRpcSender* sender = CallsRpcSender::instance();
            sender->sendScreenSharingDisabled(call_->testFlags(DesktopMuted));
            // Once setDesktopMuted() has brought back a camera the screen replaced, one still
            // muted here was turned off by the user.
            if (!call_->testConnectionFlags(SeparateDesktopTrack) && call_->testFlags(CameraMuted))
                sender->sendDisableVideo(true);
        }
    }
    UiFacade::instance()->hideWhiteboard();
}

void CallsManager::enableWhiteboard()
{
    if (call_->mediaRole() == Viewer || !call_->isActive())
        return;
    UiFacade::instance()->showWhiteboard(true);
    QTimer::singleShot(kWhiteboardDelayMs, this, &CallsManager::shareWhiteboardWindow);
}

void CallsManager::shareWhiteboardWindow()
{
    // The call may have ended meanwhile: its record keeps no source then.
    if (!call_->isActive())
        return;
    const qint64 window = UiFacade::instance()->whiteboardWindowNumber();
    if (window == 0)
        return;
    voxalin::DesktopCaptureSourceId source;
    source.type = 1;
    source.id = window;
    source.index = 0;
    // A share already running just changes its source; its mute state stays as it is and no notice
    // is sent.
    if (call_->testFlags(DesktopMuted)) {
        enableDesktopSharing(source);
        return;
    }
    call_->setDesktopCaptureSourceId(source);
    RtcProxy* desktop = videoProxy();
    if (desktop->isStarted())
        desktop->setDesktopCaptureSource(source);
}

// Recording in a conference is split over proxies: sound from the audio room, the user's own video
// from the publisher and a chosen participant's video from that one's subscription. A P2P call has
// all of it on one connection.
void CallsManager::setRecordingEnabled(bool enabled, const QString& locationPath)
{
    if (call_->state() != ACTIVE)
        return;
    if (!call_->isConference()) {
        p2p_->setRecordMode(enabled ? voxalin::VideoLocalRemote : voxalin::Off, false,
                            locationPath);
        return;
    }
    audioRoom_->setRecordMode(enabled ? voxalin::AudioOnly : voxalin::Off, false, locationPath);
    publisher_->setRecordMode(enabled ? voxalin::VideoLocal : voxalin::Off, false, locationPath);
    if (!enabled && !recordedParticipant_.isNull())
        setRecordingEnabled(recordedParticipant_, false, QString());
}

void CallsManager::setRecordingEnabled(tsubscriptionid subscriptionId, bool enabled,
                                       const QString& locationPath)
{
    if (!call_->isConference() || call_->state() != ACTIVE)
        return;
    RtcProxy* subscription = proxy(VideoSub, subscriptionId);
    if (!subscription) {
        switchLine(AppLog::Error, LogNormal,
                   QStringLiteral("setSubscriptionRecordingEnabled() video subscription is not "
                                  "found ( [subscriptionId] = %1 )")
                       .arg(subscriptionId));
        return;
    }
    subscription->setRecordMode(enabled ? voxalin::VideoRemote : voxalin::Off, false, locationPath);
}

void CallsManager::setRecordingEnabled(base::CallParticipantId participantId, bool enabled,
                                       const QString& locationPath)
{
    if (participantId.isNull()) {
        switchLine(AppLog::Error, LogNormal,
                   "setParticipantRecordingEnabled()  participant id is null");
        return;
    }
    if (participantId != recordedParticipant_ && !enabled)
        return;
    // One participant is recorded at a time, so the former one's subscription is switched off
    // first.
    if (enabled && !recordedParticipant_.isNull()) {
        if (const tsubscriptionid shown = call_->subscriptionIdOf(recordedParticipant_))
            setRecordingEnabled(shown, false, QString());
    }
    if (const tsubscriptionid shown = call_->subscriptionIdOf(participantId))
        setRecordingEnabled(shown, enabled, locationPath);
    // Remembered even when no subscription was found, so recordSubscriptionOfRecordedParticipant()
    // can begin once one exists.
    recordedParticipant_ = enabled ? participantId : base::CallParticipantId();
}

void CallsManager::recordSubscriptionOfRecordedParticipant(tsubscriptionid subscriptionId)
{
    if (recordedParticipant_.isNull() ||
        call_->subscriptionParticipant(qint32(subscriptionId)) != recordedParticipant_)
        return;
    // The path comes from the audio room, which was given it when the conference recording began.
    // RtcProxy::setRecordMode() refuses before the subscription is Connected, so a call made
    // earlier has no effect.
    if (RtcProxy* subscription = proxy(VideoSub, subscriptionId))
        subscription->setRecordMode(voxalin::VideoRemote, false, audioRoom_->recordLocationPath());
}

}  // namespace crv::calls
