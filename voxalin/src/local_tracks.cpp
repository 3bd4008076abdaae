// The local tracks of a connection, switching between them, the remote
// stream and its frame taps.
#include "voxalin/src/local_tracks.h"

#include "absl/strings/match.h"
#include "api/rtp_transceiver_interface.h"
#include "api/transport/bitrate_settings.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/peer_connection_manager.h"
#include "voxalin/src/rtc_manager.h"

namespace crv::voxalin {

namespace {

// The sent video's layering with scalable coding.
constexpr char kScalableCodingMode[] = "L2T3";

// Tells the two capturing types from their placeholders, which get no sink, renderer or frame tap.
bool isRealType(int32_t type)
{
    return type == CameraTrack || type == ScreencastTrack;
}

}  // namespace

// The five options are set explicitly, so a false one switches the processing off instead of
// leaving it to the engine's default.
cricket::AudioOptions localAudioOptions(const RtcConnectionOptions& options)
{
    cricket::AudioOptions audio;
    audio.echo_cancellation = options.echoCancellation;
    audio.auto_gain_control = options.autoGainControl;
    audio.noise_suppression = options.noiseSuppression;
    audio.highpass_filter = options.highpassFilter;
    audio.stereo_swapping = options.audioMirroring;
    return audio;
}

// Returns null for an unknown type, a missing factory or a track that cannot be made. A missing
// camera is not a failure: a placeholder takes its place.
std::unique_ptr<VideoTrackHolder> PeerConnectionFactoryManager::createVideoTrack(
    int32_t type, const RtcConnectionOptions& options)
{
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory = peerConnectionFactory();
    if (!factory)
        return nullptr;
    DeviceManagerImpl* devices = deviceManager();
    // The source is held by a temporary that lives until the end of the statement; by then the
    // track has its own reference.
    auto placeholder = [&](const char* label, bool enabled) -> std::unique_ptr<VideoTrackHolder> {
        rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
            factory->CreateVideoTrack(label, devices->createPlaceholderSource().get());
        if (!track)
            return nullptr;
        track->set_enabled(enabled);
        return std::make_unique<VideoTrackHolder>(track);
    };
    switch (type) {
        case CameraPlaceholderTrack:
            return placeholder(kFakeCameraTrackLabel, false);
        case CameraTrack: {
            // This placeholder is enabled, unlike the one above, because it takes the CameraTrack
            // slot and callers treat it as the running camera.
            if (!devices->hasVideoCaptureDevices())
                return placeholder(kFakeCameraTrackLabel, true);
            const CameraCaptureRequest request =
                cameraCaptureRequest(options.cameraPreset, options.cameraFps);
            std::unique_ptr<CameraSource> camera =
                devices->createCameraSource(request.width, request.height, request.fps);
            if (!camera) {
                logError(
                    "PeerConnectionFactoryManager::createVideoTrack can't create camera source");
                return placeholder(kFakeCameraTrackLabel, true);
            }
            rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
                factory->CreateVideoTrack(kCameraTrackLabel, camera->source.get());
            if (!track)
                return nullptr;
            // The holder takes over the camera, so the camera lives as long as the holder. The
            // track had to be made first, while camera still pointed to the source.
            return std::make_unique<CameraTrackHolder>(track, std::move(camera));
        }
        case ScreencastPlaceholderTrack:
            return placeholder(kFakeScreencastTrackLabel, false);
        case ScreencastTrack: {
            // A rate of zero or less becomes 5. Making the source also stops the capturer of an
            // earlier screencast.
            rtc::scoped_refptr<DesktopVideoTrackSource> source =
                devices->createDesktopSource(options.desktopFps > 0 ? options.desktopFps : 5,
                                             options.screencastMouseCursorCapturing);
            if (!source)
                return nullptr;
            rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
                factory->CreateVideoTrack(kScreencastTrackLabel, source.get());
            if (!track)
                return nullptr;
            // The source reports that it is no screencast, so this hint is what makes the encoder
            // prefer sharp detail to smooth motion.
            track->set_content_hint(webrtc::VideoTrackInterface::ContentHint::kText);
            return std::make_unique<VideoTrackHolder>(track);
        }
        // createLocalVideoTrack() relies on this null to leave before it indexes its slots with an
        // invalid type.
        default:
            return nullptr;
    }
}

rtc::scoped_refptr<webrtc::AudioTrackInterface> PeerConnectionFactoryManager::createAudioTrack(
    const cricket::AudioOptions& options)
{
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory = peerConnectionFactory();
    if (!factory)
        return nullptr;
    rtc::scoped_refptr<webrtc::AudioSourceInterface> source = factory->CreateAudioSource(options);
    if (!source)
        return nullptr;
    return factory->CreateAudioTrack(kAudioTrackLabel, source.get());
}

// Adds the tracks the flags ask for. When camera and desktop are both wanted without multiStream,
// one video track is added: the screencast if DesktopCapture is set, otherwise the camera. With
// multiStream both are added, in that order of preference.
void PeerConnectionManager::createLocalTracks()
{
    const bool camera = flags_ & SendVideo;
    const bool desktop = flags_ & SendDesktopVideo;
    const bool cameraPlaceholder = flags_ & VideoPlaceholder;
    const bool desktopReal = flags_ & DesktopCapture;
    if (camera && desktop) {
        if (desktopReal) {
            createDesktopTrack(false);
            if (options_.multiStream)
                createCameraTrack(cameraPlaceholder);
        } else {
            createCameraTrack(cameraPlaceholder);
            // Adds a placeholder, so that the later switch to the real screencast finds a holder,
            // and its sender, to take over from.
            if (options_.multiStream)
                createDesktopTrack(true);
        }
    } else if (desktop) {
        // Without DesktopCapture the desktop track starts as a placeholder.
        createDesktopTrack(!desktopReal);
    } else if (camera) {
        createCameraTrack(cameraPlaceholder);
    }
    if (flags_ & SendAudio) {
        // If no audio track can be made, the connection goes on without one.
        audioTrack_ = PeerConnectionFactoryManager::createAudioTrack(localAudioOptions(options_));
        if (audioTrack_)
            peerConnection_->AddTrack(audioTrack_, {kMediaStreamId});
    }
}

void PeerConnectionManager::createCameraTrack(bool placeholder)
{
    // The number is the frame rate limit of the upper simulcast layer, 25 here and 5 for the
    // desktop; it has no effect without simulcast.
    addVideoTrack(placeholder ? CameraPlaceholderTrack : CameraTrack, 25);
}

void PeerConnectionManager::createDesktopTrack(bool placeholder)
{
    addVideoTrack(placeholder ? ScreencastPlaceholderTrack : ScreencastTrack, 5);
}

// Makes the track or takes the existing one, adds it to the connection and stores the resulting
// sender in the track's holder, where the two-type replaceLocalVideoTrack() looks for it.
void PeerConnectionManager::addVideoTrack(int32_t type, int32_t simulcastFps)
{
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = createLocalVideoTrack(type);
    if (!track)
        return;
    VideoTrackHolder* holder = videoTracks_[size_t(type)].get();
    if (options_.videoLayering == 1) {
        // AddTransceiver() is used because it accepts the list of encodings up front, which
        // simulcast needs.
        webrtc::RtpTransceiverInit init;
        init.direction = webrtc::RtpTransceiverDirection::kSendOnly;
        init.stream_ids = {kMediaStreamId};
        webrtc::RtpEncodingParameters high;
        high.rid = "h";
        high.max_framerate = simulcastFps;
        high.active = true;
        webrtc::RtpEncodingParameters medium;
        // The second layer has half the width and height and at most 700 kbit/s, so 1280 x 720 is
        // also sent as 640 x 360. Its rate limit is an integer half: 25 gives 12, and 5 gives 2.
        medium.rid = "m";
        medium.max_bitrate_bps = 700000;
        medium.scale_resolution_down_by = 2.0;
        medium.max_framerate = simulcastFps / 2;
        medium.active = true;
        init.send_encodings = {high, medium};
        auto result = peerConnection_->AddTransceiver(track, init);
        if (result.ok() && result.value())
            holder->setSender(result.value()->sender());
    } else {
        auto result = peerConnection_->AddTrack(track, {kMediaStreamId});
        if (result.ok())
            holder->setSender(result.MoveValue());
    }
    // With two video tracks this ends up as the one added last.
    activeVideoType_ = type;
}

// Sets or clears the layering mode to match the first codec in each video sender's parameters. It
// can be called again after the codec changes.
void PeerConnectionManager::applyScalableCoding()
{
    // Two spatial and three temporal layers for VP9 only: other encoders
    // refuse the mode.
    for (const rtc::scoped_refptr<webrtc::RtpSenderInterface>& sender :
         peerConnection_->GetSenders()) {
        if (sender->media_type() != cricket::MEDIA_TYPE_VIDEO)
            continue;
        webrtc::RtpParameters parameters = sender->GetParameters();
        // Skips simulcast senders, which have two encodings, and senders that have no codec
        // negotiated yet.
        if (parameters.encodings.size() != 1 || parameters.codecs.empty())
            continue;
        const bool vp9 = absl::EqualsIgnoreCase(parameters.codecs.front().name, "VP9");
        absl::optional<std::string>& mode = parameters.encodings.front().scalability_mode;
        // Nothing to do when VP9 already has the mode or another codec does not have it. What
        // remains is VP9 without the mode, which gets it, and another codec with it, which loses
        // it.
        if (vp9 == (mode == kScalableCodingMode))
            continue;
        if (vp9)
            mode = kScalableCodingMode;
        else
            mode.reset();
        // WebRTC accepts only parameters that come from a preceding GetParameters() on the same
        // sender, so the object read above is changed and handed back.
        const webrtc::RTCError error = sender->SetParameters(parameters);
        if (!error.ok())
            logError("PeerConnectionManager::applyScalableCoding() SetParameters() failed, error:",
                     error.message());
    }
}

// Gives the track of this type, making it on first use and keeping its holder in the type's slot.
// Tracks that capture also get this object as a sink, a local renderer and a frame tap for side 0.
rtc::scoped_refptr<webrtc::VideoTrackInterface> PeerConnectionManager::createLocalVideoTrack(
    int32_t type)
{
    // An existing track is reused as it is, without adding its sink, renderer or tap a second
    // time.
    if (type >= 0 && type < 4 && videoTracks_[size_t(type)])
        return videoTracks_[size_t(type)]->track();
    std::unique_ptr<VideoTrackHolder> holder =
        PeerConnectionFactoryManager::createVideoTrack(type, options_);
    // Also catches a type out of range, for which the factory returns null, so the slot index
    // below is valid.
    if (!holder || !holder->track()) {
        logError("PeerConnectionManager::createLocalVideoTrack( type =", type, ") failed");
        return nullptr;
    }
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = holder->track();
    videoTracks_[size_t(type)] = std::move(holder);
    if (isRealType(type)) {
        track->AddOrUpdateSink(this, rtc::VideoSinkWants());
        owner_->addRenderer(track.get(), type == CameraTrack ? LocalVideo : LocalDesktopVideo);
        auto tap = std::make_unique<VideoFrameTap>(owner_, 0, track.get());
        tap->attach();
        // The key is a plain pointer that does not keep the track alive; the tap must be erased
        // before the track is released.
        frameTaps_[track.get()] = std::move(tap);
    }
    return track;
}

void PeerConnectionManager::enableTrack(int32_t type, bool enabled)
{
    VideoTrackHolder* holder = videoTrackHolder(type);
    if (!holder)
        return;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = holder->track();
    track->set_enabled(enabled);
    // A disabled WebRTC track can still deliver black frames, so the tap is switched along with it
    // to keep those from the connection.
    if (VideoFrameTap* tap = frameTap(track.get()))
        tap->setEnabled(enabled);
}

// Detaches the camera track and frees its holder, and the camera with it. The sender must already
// have another track, or it would keep this one alive. The next use of CameraTrack makes the
// camera anew.
void PeerConnectionManager::dropCamera()
{
    std::unique_ptr<VideoTrackHolder>& holder = videoTracks_[CameraTrack];
    if (!holder)
        return;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = holder->track();
    track->RemoveSink(this);
    // The tap's destructor removes it from the track, so this has to happen while the track still
    // exists.
    frameTaps_.erase(track.get());
    owner_->removeRenderer(LocalVideo);
    // Gives up the local reference first, so that it does not keep the track alive beyond the
    // holder.
    track = nullptr;
    holder.reset();
}

void PeerConnectionManager::releaseTracks()
{
    // Goes before the holders, because the tap destructors still use the tracks.
    frameTaps_.clear();
    for (int32_t type = 0; type < 4; ++type) {
        std::unique_ptr<VideoTrackHolder>& holder = videoTracks_[size_t(type)];
        if (holder && isRealType(type))
            holder->track()->RemoveSink(this);
        holder.reset();
    }
}

// Switches the one video sender of a connection without multiStream to another track. It works
// from activeVideoType_ and takes the first video sender it finds.
bool PeerConnectionManager::replaceLocalVideoTrack(int32_t type)
{
    if (activeVideoType_ == type) {
        logWarning("PeerConnectionManager::replaceLocalVideoTrack() track already active");
        return true;
    }
    rtc::scoped_refptr<webrtc::RtpSenderInterface> sender;
    if (peerConnection_)
        for (const auto& candidate : peerConnection_->GetSenders())
            if (candidate->media_type() == cricket::MEDIA_TYPE_VIDEO) {
                sender = candidate;
                break;
            }
    if (!sender) {
        logError(
            "PeerConnectionManager::replaceLocalVideoTrack() can't find rtpSender with video media "
            "type");
        return false;
    }
    // Made before the old track is touched, so a failure here leaves the current video running.
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = createLocalVideoTrack(type);
    if (!track) {
        logError("PeerConnectionManager::replaceLocalVideoTrack() with track ", type,
                 ", failed to create it");
        return false;
    }
    enableTrack(activeVideoType_, false);
    if (!sender->SetTrack(track.get())) {
        logError("PeerConnectionManager::replaceLocalVideoTrack() rtpSender::SetTrack() failed");
        return false;
    }
    // Only the camera is freed, and only after the sender has let go of it. A screencast stays in
    // its slot, disabled, and is reused next time.
    if (activeVideoType_ == CameraTrack)
        dropCamera();
    // The camera placeholder remains as it was created, disabled.
    if (type != CameraPlaceholderTrack)
        enableTrack(type, true);
    activeVideoType_ = type;
    return true;
}

// Moves a sender from one track's holder to another's, for connections where camera and desktop
// have a sender each. Muting the camera takes CameraTrack to CameraPlaceholderTrack, and unmuting
// goes back the same way, finding the sender in the placeholder's holder.
bool PeerConnectionManager::replaceLocalVideoTrack(int32_t fromType, int32_t toType)
{
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = createLocalVideoTrack(toType);
    if (!track) {
        logWarning("replaceLocalVideoTrack failed create track");
        return false;
    }
    VideoTrackHolder* from = videoTrackHolder(fromType);
    if (!from) {
        logWarning("replaceLocalVideoTrack track not found");
        return false;
    }
    rtc::scoped_refptr<webrtc::RtpSenderInterface> sender = from->sender();
    if (sender) {
        // Whether the sender takes it is not checked: the holders swap anyway.
        sender->SetTrack(track.get());
        videoTrackHolder(toType)->setSender(sender);
    } else {
        // The switch goes on without a sender: the tracks are still enabled and disabled, and the
        // result is true.
        logWarning("replaceLocalVideoTrack rtpSender null");
    }
    // Has to come before dropCamera(), which frees the holder that from points to when fromType is
    // CameraTrack.
    from->setSender(nullptr);
    enableTrack(fromType, false);
    if (fromType == CameraTrack)
        dropCamera();
    if (isRealType(toType))
        enableTrack(toType, true);
    return true;
}

// With multiStream the camera's own sender changes between camera and placeholder. Otherwise the
// single sender is switched, and muting fails without any change when the camera is not the active
// track, for example during a screencast.
void PeerConnectionManager::muteLocalVideo(bool mute)
{
    bool ok = false;
    if (options_.multiStream)
        ok = mute ? replaceLocalVideoTrack(CameraTrack, CameraPlaceholderTrack)
                  : replaceLocalVideoTrack(CameraPlaceholderTrack, CameraTrack);
    else if (mute)
        ok = activeVideoType_ == CameraTrack && replaceLocalVideoTrack(CameraPlaceholderTrack);
    else
        ok = replaceLocalVideoTrack(CameraTrack);
    if (ok)
        logInfo("PeerConnectionManager::muteLocalVideo(", mute ? 1 : 0, ")");
    else
        logError("PeerConnectionManager::muteLocalVideo(", mute ? 1 : 0, ") failed");
}

// Without multiStream, muting ends on the camera placeholder, not the screencast one: it is the
// idle track of the single sender for both kinds of video.
void PeerConnectionManager::muteLocalDesktopVideo(bool mute)
{
    bool ok = false;
    if (options_.multiStream)
        ok = mute ? replaceLocalVideoTrack(ScreencastTrack, ScreencastPlaceholderTrack)
                  : replaceLocalVideoTrack(ScreencastPlaceholderTrack, ScreencastTrack);
    else if (mute)
        ok = activeVideoType_ == ScreencastTrack && replaceLocalVideoTrack(CameraPlaceholderTrack);
    else
        ok = replaceLocalVideoTrack(ScreencastTrack);
    if (ok)
        logInfo("PeerConnectionManager::muteLocalDesktopVideo(", mute ? 1 : 0, ")");
    else
        logError("PeerConnectionManager::muteLocalDesktopVideo(", mute ? 1 : 0, ") failed");
}

void PeerConnectionManager::muteLocalMic(bool mute)
{
    // enabled() differs from mute when the track is already in the wanted state: a muted track has
    // enabled false, so mute true returns here.
    if (!audioTrack_ || audioTrack_->enabled() != mute)
        return;
    if (!audioTrack_->set_enabled(!mute))
        logError("PeerConnectionManager::muteLocalMic(", mute ? 1 : 0, ")");
}

void PeerConnectionManager::setVideoTrackActive()
{
    // Refused with multiStream, since the one-type switch below would take the first video sender
    // whichever track it carries.
    if (options_.multiStream) {
        logError(
            "PeerConnectionManager::setVideoTrackActive() failed due setting multiple video-tracks "
            "allowed");
        return;
    }
    if (replaceLocalVideoTrack(CameraTrack))
        logInfo("PeerConnectionManager::setVideoTrackActive() ok");
    else
        logError("PeerConnectionManager::setVideoTrackActive() failed");
}

void PeerConnectionManager::setDesktopVideoTrackActive()
{
    if (options_.multiStream) {
        logError(
            "PeerConnectionManager::setDesktopVideoTrackActive() failed due setting multiple "
            "video-tracks allowed");
        return;
    }
    if (replaceLocalVideoTrack(ScreencastTrack))
        logInfo("PeerConnectionManager::setDesktopVideoTrackActive() ok");
    else
        logError("PeerConnectionManager::setDesktopVideoTrackActive() failed");
}

// Zero or negative values mean not given; they are left out of the settings. The ranges are
// checked before the connection is, so a bad range is reported in either case.
bool PeerConnectionManager::setStreamBitrateKbps(int32_t startKbps, int32_t minKbps,
                                                 int32_t maxKbps)
{
    // The 64 serves only the checks and is not sent as a minimum. A start of 50 without a minimum
    // is refused because 64 > 50.
    const int32_t effectiveMin = minKbps > 0 ? minKbps : 64;
    if (startKbps > 0 && effectiveMin > startKbps) {
        logError("PeerConnectionManager::setStreamBitrateKbps() incorrect bitrate");
        return false;
    }
    // The maximum must reach both the minimum and the start, if there is one: start 300 with
    // maximum 200 fails.
    if (maxKbps > 0 && (effectiveMin > maxKbps || (startKbps > 0 && maxKbps < startKbps))) {
        logError("PeerConnectionManager::setStreamBitrateKbps() incorrect maxBitrateKbps");
        return false;
    }
    webrtc::BitrateSettings settings;
    if (minKbps > 0)
        settings.min_bitrate_bps = minKbps * 1000;
    if (startKbps > 0)
        settings.start_bitrate_bps = startKbps * 1000;
    if (maxKbps > 0)
        settings.max_bitrate_bps = maxKbps * 1000;
    if (!peerConnection_) {
        logError("PeerConnectionManager::setStreamBitrateKbps() SetBitrate() failed, error:",
                 "no peer connection");
        return false;
    }
    const webrtc::RTCError error = peerConnection_->SetBitrate(settings);
    if (!error.ok()) {
        logError("PeerConnectionManager::setStreamBitrateKbps() SetBitrate() failed, error:",
                 error.message());
        return false;
    }
    logInfo("PeerConnectionManager::setStreamBitrateKbps(): ", startKbps, minKbps, maxKbps);
    return true;
}

// Takes the first remote stream and ignores others while it is held. The first video track goes to
// the main remote renderer, and with multiStream the later ones go to the desktop renderer.
void PeerConnectionManager::OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream)
{
    if (remoteStream_ || !stream)
        return;
    remoteStream_ = stream;
    const webrtc::VideoTrackVector tracks = stream->GetVideoTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0 && !options_.multiStream)
            break;
        owner_->addRenderer(tracks[i].get(), i == 0 ? RemoteVideo : RemoteDesktopVideo);
        addRemoteFrameTap(tracks[i].get());
    }
}

// Undoes OnAddStream() by the same index rule, so the two loops must be kept alike. The stream
// still holds its tracks here, which the tap destructors need.
void PeerConnectionManager::OnRemoveStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream)
{
    if (!stream || stream != remoteStream_)
        return;
    const webrtc::VideoTrackVector tracks = stream->GetVideoTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0 && !options_.multiStream)
            break;
        owner_->removeRenderer(i == 0 ? RemoteVideo : RemoteDesktopVideo);
        frameTaps_.erase(tracks[i].get());
    }
}

void PeerConnectionManager::addRemoteFrameTap(webrtc::VideoTrackInterface* track)
{
    if (!track)
        return;
    auto tap = std::make_unique<VideoFrameTap>(owner_, 1, track);
    tap->attach();
    // If the track already has a tap, that one stays, and the new one detaches itself when it is
    // destroyed at the end of this function.
    frameTaps_.try_emplace(track, std::move(tap));
}

// Asks for a key frame on the first remote video track only. True means that the request was made,
// not that a key frame has arrived.
bool PeerConnectionManager::requestRemoteKeyFrame()
{
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = remoteStream_;
    if (!stream)
        return false;
    const webrtc::VideoTrackVector tracks = stream->GetVideoTracks();
    if (tracks.empty() || !tracks.front())
        return false;
    webrtc::VideoTrackSourceInterface* source = tracks.front()->GetSource();
    if (!source)
        return false;
    source->GenerateKeyFrame();
    return true;
}

}  // namespace crv::voxalin
