/*
 * Calls that change the peer connection become numbered RtcCommand objects, which the manager
 * queues and hands back to handleCommand() on its signaling thread. Results return through the
 * observer methods, and deliver() passes them to the application's event interface while holding
 * eventMutex_. ICE candidates in both directions are held until an offer and an answer have both
 * been seen, then flushed together. Renderers sit in one slot per video type and share eventMutex_
 * with the event pointer. Command 4 ends the life cycle: it drops the peer connection manager,
 * after which RtcManagerImpl::runCommands() deletes the connection.
 */
#include "voxalin/src/rtc_connection.h"

#include "voxalin/src/audio_level_monitor.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/peer_connection_manager.h"
#include "voxalin/src/rtc_manager.h"
#include "voxalin/src/video_renderer.h"

namespace crv::voxalin {

namespace {

constexpr uint8_t kOfferApplied = 1;
constexpr uint8_t kAnswerApplied = 2;
// Both bits must be set before candidates flow. A caller gets 1 from its own offer and 2 from the
// remote answer, 1 | 2 = 3; an answering side gets 1 from the remote offer and 2 from its own
// answer.
constexpr uint8_t kNegotiated = kOfferApplied | kAnswerApplied;

}  // namespace

RtcConnectionImpl::RtcConnectionImpl(IRtcConnectionEvents* events, RtcManagerImpl* manager,
                                     const RtcConnectionOptions& options)
    : events_(events), manager_(manager)
{
    // The manager gets a raw pointer to this object as its observer. hasManager_ is set only
    // afterwards, so post() drops commands until construction is complete.
    peerConnectionManager_ = rtc::make_ref_counted<PeerConnectionManager>(this, options);
    hasManager_ = true;
}

namespace {

// Hands the audio device's raw blocks to a connection as its recorded audio.
class ConnectionAudioSink final : public AudioDataSink {
public:
    explicit ConnectionAudioSink(RtcConnectionImpl* connection) : connection_(connection) {}

    // The block points at the caller's buffer and copies nothing, so it describes the samples only
    // during this call. The size covers all channels: 480 samples per channel, 2 channels and 2
    // bytes per sample give 1920 bytes.
    void onAudioData(int kind, const void* data, size_t samplesPerChannel, size_t bytesPerSample,
                     size_t channels, uint32_t sampleRate) override
    {
        EncodedAudioData block;
        block.direction = kind;
        block.data = data;
        block.size = uint64_t(samplesPerChannel) * channels * bytesPerSample;
        block.samplesPerChannel = samplesPerChannel;
        block.bytesPerSample = int32_t(bytesPerSample);
        block.channels = channels;
        block.sampleRate = int32_t(sampleRate);
        connection_->OnEncodedAudioData(block);
    }

private:
    RtcConnectionImpl* connection_;
};

}  // namespace

RtcConnectionImpl::~RtcConnectionImpl()
{
    // The level monitor holds a raw pointer to the sink, and the sink a raw pointer to this
    // connection, so the sink has to be unregistered before it is freed.
    unregisterAudioSink();
    audioSink_.reset();
    dropRenderers();
    std::lock_guard lock(managerMutex_);
    peerConnectionManager_ = nullptr;
    hasManager_ = false;
}

std::unique_ptr<RtcCommand> RtcConnectionImpl::command(int32_t type)
{
    auto c = std::make_unique<RtcCommand>();
    c->owner = this;
    c->type = type;
    return c;
}

void RtcConnectionImpl::post(std::unique_ptr<RtcCommand> command)
{
    // The flag is atomic because callers post from their own threads while command 4 clears it on
    // the signaling thread.
    if (hasManager_)
        manager_->postCommand(std::move(command));
}

template <typename F>
void RtcConnectionImpl::deliver(F&& f)
{
    // The mutex stays locked while f runs, so detach() can't return in the middle of a callback.
    // It isn't recursive: an event handler must not call back into something that locks it, such
    // as getRenderer() or close().
    std::lock_guard lock(eventMutex_);
    if (events_)
        f(events_);
}

void RtcConnectionImpl::createPeerConnection(uint32_t flags)
{
    auto c = command(1);
    c->flags = flags;
    post(std::move(c));
}

void RtcConnectionImpl::setTurnConfiguration(std::shared_ptr<TurnConfiguration> configuration)
{
    auto c = command(2);
    c->turn = std::move(configuration);
    post(std::move(c));
}

void RtcConnectionImpl::close()
{
    // Renderers go at once, on the calling thread, while the peer connection itself closes later,
    // when command 3 is run.
    dropRenderers();
    post(command(3));
}

void RtcConnectionImpl::createOffer()
{
    post(command(5));
}

void RtcConnectionImpl::createAnswer()
{
    post(command(6));
}

void RtcConnectionImpl::setRemoteDescription(const std::string& sdp, bool isOffer)
{
    auto c = command(7);
    c->text = sdp;
    c->value = isOffer ? 1 : 0;
    post(std::move(c));
}

void RtcConnectionImpl::setIceCandidate(const std::string& candidate, int32_t mlineIndex)
{
    auto c = command(8);
    c->text = candidate;
    c->value = mlineIndex;
    post(std::move(c));
}

void RtcConnectionImpl::restartIce()
{
    post(command(9));
}

void RtcConnectionImpl::muteLocalVideo(bool mute)
{
    auto c = command(10);
    c->value = 0;
    c->flag = mute;
    post(std::move(c));
}

void RtcConnectionImpl::muteLocalMic(bool mute)
{
    auto c = command(10);
    c->value = 1;
    c->flag = mute;
    post(std::move(c));
}

void RtcConnectionImpl::muteLocalDesktopVideo(bool mute)
{
    auto c = command(10);
    c->value = 2;
    c->flag = mute;
    post(std::move(c));
}

VideoRendererPtr RtcConnectionImpl::getRenderer(VideoRendererType type)
{
    // Guards the array index below; a type outside 0 to 3 gets an empty pointer, the same as an
    // unused slot.
    if (type < 0 || type > 3)
        return {};
    std::lock_guard lock(eventMutex_);
    return renderers_[static_cast<size_t>(type)];
}

void RtcConnectionImpl::setDesktopCaptureSource(const DesktopCaptureSourceId& source,
                                                int64_t excludedWindow)
{
    auto c = command(12);
    c->source = source;
    c->excludedWindow = excludedWindow;
    post(std::move(c));
}

void RtcConnectionImpl::setDesktopVideoTrackActive()
{
    post(command(13));
}

void RtcConnectionImpl::setVideoTrackActive()
{
    post(command(14));
}

void RtcConnectionImpl::setStreamBitrateKbps(int32_t startKbps, int32_t minKbps, int32_t maxKbps)
{
    auto c = command(15);
    c->startKbps = startKbps;
    c->minKbps = minKbps;
    c->maxKbps = maxKbps;
    post(std::move(c));
}

void RtcConnectionImpl::setMediaRecordMode(RecordMode mode, bool encoded)
{
    auto c = command(17);
    c->value = mode;
    c->flag = encoded;
    post(std::move(c));
}

bool RtcConnectionImpl::isMediaRecordEncoded()
{
    // Reflects the last command 17 that has run, so it can lag behind a setMediaRecordMode() call
    // that is still queued.
    return recordEncoded_;
}

void RtcConnectionImpl::handleCommand(const RtcCommand& command)
{
    // This extra reference keeps the manager alive until the function returns, even when command 4
    // clears the member halfway through.
    rtc::scoped_refptr<PeerConnectionManager> pcm = peerConnectionManager_;
    switch (command.type) {
        case 0:
            // Type 0 is the default of RtcCommand, so this catches a command whose type was never
            // set. Other numbers without a case are ignored silently.
            logError("RtcConnection::handleCommand() unknown command type");
            break;
        case 1:
            pcm->createPeerConnection(command.flags);
            // Every new connection starts on the chosen devices.
            if (DeviceManagerImpl* devices = existingDeviceManager()) {
                devices->applyRecordingDevice(devices->recordingDevice());
                devices->applyPlayoutDevice(devices->playoutDevice());
            }
            break;
        case 2:
            if (command.turn)
                pcm->setTurnConfiguration(*command.turn);
            break;
        case 3:
            // Only the registration ends here. The sink object is kept, and a later command 17 can
            // register it again.
            unregisterAudioSink();
            pcm->close();
            break;
        case 4: {
            pcm->close();
            // remoteVideoSsrc() and peerConnectionManager() read the reference from other threads,
            // so it is cleared under their mutex. The lock covers only this block, while pcm lives
            // until the function returns, so the manager is never destroyed with the mutex held.
            std::lock_guard lock(managerMutex_);
            peerConnectionManager_ = nullptr;
            // Tells runCommands() that this connection is finished and can be deleted.
            hasManager_ = false;
            break;
        }
        case 5:
            pcm->createOffer();
            break;
        case 6:
            pcm->createAnswer();
            break;
        case 7: {
            // Each kind of description is accepted once per negotiation. If an answer has already
            // set bit 2, a second answer is logged and dropped, and only restartIce() makes room
            // for another.
            const uint8_t bit = command.value ? kOfferApplied : kAnswerApplied;
            if (negotiation_ & bit) {
                logError(
                    "RtcConnection::handleCommand() SetRemoteDescription: sdp already proccesed");
                break;
            }
            pcm->setRemoteDescription(command.text);
            negotiation_ |= bit;
            flushPendingCandidates();
            break;
        }
        case 8:
            // With only one description known, say negotiation_ = 1, the candidate waits in the
            // list until flushPendingCandidates() sees both bits.
            if ((negotiation_ & kNegotiated) == kNegotiated)
                pcm->setIceCandidate(std::string(), command.value, command.text);
            else
                pendingRemoteCandidates_.push_back({command.value, std::string(), command.text});
            break;
        case 9:
            // Cleared first so that the descriptions of the new round are accepted and its
            // candidates are held back again until both have been exchanged.
            negotiation_ = 0;
            pcm->restartIce();
            break;
        case 10:
            if (command.value == 0)
                pcm->muteLocalVideo(command.flag != 0);
            else if (command.value == 1)
                pcm->muteLocalMic(command.flag != 0);
            else if (command.value == 2)
                pcm->muteLocalDesktopVideo(command.flag != 0);
            break;
        case 12:
            deviceManager()->setDesktopCaptureSource(command.source, command.excludedWindow);
            break;
        case 13:
            pcm->setDesktopVideoTrackActive();
            break;
        case 14:
            pcm->setVideoTrackActive();
            break;
        case 15:
            pcm->setStreamBitrateKbps(command.startKbps, command.minKbps, command.maxKbps);
            break;
        case 16:
            // No public method of this class posts this command; it comes from the manager's
            // statsTick().
            pcm->requestStats();
            break;
        case 17:
            recordMode_ = static_cast<RecordMode>(command.value);
            recordEncoded_ = command.flag != 0;
            if (command.value == Off) {
                // Unregistering needs the sink's address, so it has to come before the reset.
                unregisterAudioSink();
                audioSink_.reset();
            } else {
                if (!audioSink_)
                    audioSink_ = std::make_unique<ConnectionAudioSink>(this);
                // There is no level monitor until the audio device module has been requested. The
                // sink then stays unregistered, and the next command 17 with a mode other than Off
                // tries again.
                AudioLevelMonitor* levels = manager_ ? manager_->currentLevelMonitor() : nullptr;
                if (levels && !audioSinkRegistered_) {
                    levels->addSink(audioSink_.get());
                    audioSinkRegistered_ = true;
                }
            }
            logInfo("RtcConnection::handleCommand() set media record mode", command.value);
            break;
        default:
            break;
    }
}

void RtcConnectionImpl::unregisterAudioSink()
{
    if (!audioSinkRegistered_)
        return;
    audioSinkRegistered_ = false;
    // A missing monitor means there is nothing left to remove the sink from; clearing the flag is
    // then enough.
    if (AudioLevelMonitor* levels = manager_ ? manager_->currentLevelMonitor() : nullptr)
        levels->removeSink(audioSink_.get());
}

void RtcConnectionImpl::flushPendingCandidates()
{
    if ((negotiation_ & kNegotiated) != kNegotiated)
        return;
    // Local candidates are cleared afterwards even if the connection is detached and nobody
    // received them.
    deliver([this](IRtcConnectionEvents* events) {
        for (const PendingCandidate& c : pendingLocalCandidates_)
            events->OnIceCandidateReady(c.mlineIndex, c.mid, c.candidate);
    });
    pendingLocalCandidates_.clear();
    std::vector<PendingCandidate> remote;
    // Swapping first empties the member, so the loop below walks a private list that later
    // candidates can't change.
    remote.swap(pendingRemoteCandidates_);
    if (peerConnectionManager_)
        for (const PendingCandidate& c : remote)
            peerConnectionManager_->setIceCandidate(std::string(), c.mlineIndex, c.candidate);
}

void RtcConnectionImpl::OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                                            const std::string& candidate)
{
    logInfo("RtcConnectionImpl::OnIceCandidateReady() candidate: [", candidate, "]");
    if ((negotiation_ & kNegotiated) == kNegotiated)
        deliver([&](IRtcConnectionEvents* events) {
            events->OnIceCandidateReady(mlineIndex, mid, candidate);
        });
    else
        pendingLocalCandidates_.push_back({mlineIndex, mid, candidate});
}

void RtcConnectionImpl::OnOfferReady(const std::string& sdp)
{
    // The offer goes out before the flush, so the application sees the description ahead of the
    // candidates held for it. On a first offer the flush does nothing yet, because the answer bit
    // is still missing.
    negotiation_ |= kOfferApplied;
    deliver([&](IRtcConnectionEvents* events) { events->OnOfferReady(sdp); });
    flushPendingCandidates();
}

void RtcConnectionImpl::OnAnswerReady(const std::string& sdp)
{
    negotiation_ |= kAnswerApplied;
    deliver([&](IRtcConnectionEvents* events) { events->OnAnswerReady(sdp); });
    flushPendingCandidates();
}

void RtcConnectionImpl::addRenderer(webrtc::VideoTrackInterface* track, VideoRendererType type)
{
    if (type < 0 || type > 3)
        return;
    {
        std::lock_guard lock(eventMutex_);
        if (renderers_[static_cast<size_t>(type)])
            return;
    }
    // Built without eventMutex_, so constructing the renderer doesn't hold up event delivery. The
    // slot is filled before the event is sent.
    auto renderer = std::make_shared<VideoRendererImpl>(
        rtc::scoped_refptr<webrtc::VideoTrackInterface>(track), type == LocalVideo);
    {
        std::lock_guard lock(eventMutex_);
        renderers_[static_cast<size_t>(type)] = renderer;
    }
    deliver([&](IRtcConnectionEvents* events) {
        renderer->lock();
        events->OnRendererChanged(renderer, type);
        renderer->unlock();
    });
}

void RtcConnectionImpl::removeRenderer(VideoRendererType type)
{
    if (type < 0 || type > 3)
        return;
    // Holds a reference beyond the slot's reset, so the renderer can't be destroyed while it is
    // locked. It is let go at the end of the function, when eventMutex_ is free again.
    VideoRendererPtr kept;
    {
        std::lock_guard lock(eventMutex_);
        kept = renderers_[static_cast<size_t>(type)];
        if (!kept)
            return;
    }
    kept->lock();
    {
        std::lock_guard lock(eventMutex_);
        renderers_[static_cast<size_t>(type)].reset();
    }
    deliver([&](IRtcConnectionEvents* events) { events->OnRendererChanged({}, type); });
    kept->unlock();
}

void RtcConnectionImpl::dropRenderers()
{
    // The last references go after the event mutex: a renderer leaving its
    // track waits for frame delivery, which may be waiting for that mutex.
    std::array<VideoRendererPtr, 4> dropped;
    // Must stay below the array: locals are destroyed in reverse order, so the mutex is released
    // before the renderers are.
    std::lock_guard lock(eventMutex_);
    for (int type = 0; type < 4; ++type) {
        VideoRendererPtr renderer = renderers_[static_cast<size_t>(type)];
        if (!renderer)
            continue;
        renderer->lock();
        // Calls the interface directly because deliver() would lock eventMutex_ a second time.
        if (events_)
            events_->OnRendererChanged({}, static_cast<VideoRendererType>(type));
        renderer->unlock();
        // Moving empties the slot, so a repeated call, as in close() followed by detach(), reports
        // each renderer's removal only once.
        dropped[static_cast<size_t>(type)] = std::move(renderers_[static_cast<size_t>(type)]);
    }
}

void RtcConnectionImpl::detach()
{
    // Has to precede clearing events_, or the application would never hear that its renderers are
    // gone. Once this method returns, deliver() drops everything.
    dropRenderers();
    std::lock_guard lock(eventMutex_);
    events_ = nullptr;
}

bool RtcConnectionImpl::isAttached()
{
    std::lock_guard lock(eventMutex_);
    return events_ != nullptr;
}

rtc::scoped_refptr<PeerConnectionManager> RtcConnectionImpl::peerConnectionManager()
{
    // The counted copy stays usable after the mutex is released, even if command 4 clears the
    // member meanwhile.
    std::lock_guard lock(managerMutex_);
    return peerConnectionManager_;
}

uint32_t RtcConnectionImpl::remoteVideoSsrc()
{
    std::lock_guard lock(managerMutex_);
    // Gives 0 once command 4 has dropped the manager.
    return peerConnectionManager_ ? peerConnectionManager_->mediaSsrc(1, 1) : 0;
}

void RtcConnectionImpl::OnConnected()
{
    deliver([](IRtcConnectionEvents* events) { events->OnConnected(); });
}

void RtcConnectionImpl::OnDisconnected()
{
    deliver([](IRtcConnectionEvents* events) { events->OnDisconnected(); });
}

void RtcConnectionImpl::OnError(const std::string& text)
{
    deliver([&](IRtcConnectionEvents* events) { events->OnError(text); });
}

void RtcConnectionImpl::OnIceFailed()
{
    deliver([](IRtcConnectionEvents* events) { events->OnIceFailed(); });
}

void RtcConnectionImpl::OnRenegotiationNeeded()
{
    deliver([](IRtcConnectionEvents* events) { events->OnRenegotiationNeeded(); });
}

void RtcConnectionImpl::OnClosed()
{
    deliver([](IRtcConnectionEvents* events) { events->OnClosed(); });
}

void RtcConnectionImpl::OnStatsReport(const std::string& json)
{
    deliver([&](IRtcConnectionEvents* events) { events->OnStatsReport(json); });
}

void RtcConnectionImpl::OnVideoFrame(const VideoFrameData& frame)
{
    const int64_t w = frame.width;
    const int64_t h = frame.height;
    // The size must hold a full luma plane plus two chroma planes of half width and height,
    // rounded up. A 640x480 frame needs 307200 + 2 * 320 * 240 = 460800 bytes; a 5x3 frame needs
    // 15 + 2 * 3 * 2 = 27.
    const bool valid =
        frame.data && w > 0 && h > 0 && frame.strideY > 0 && frame.strideU > 0 &&
        frame.strideV > 0 && frame.renderTimeMs >= 0 &&
        frame.size >= static_cast<uint64_t>(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2));
    if (!valid) {
        logError("RtcConnectionImpl::OnVideoFrame() invalid video frame");
        return;
    }
    deliver([&](IRtcConnectionEvents* events) { events->OnVideoFrame(frame); });
}

void RtcConnectionImpl::OnEncodedVideoFrame(const EncodedVideoFrame& frame)
{
    // Dimensions are required only of key frames; other frames pass with a width and height of 0.
    const bool valid = frame.codec > 0 && frame.data && frame.size != 0 && frame.timeMs >= 0 &&
                       (!frame.keyFrame || (frame.width > 0 && frame.height > 0));
    if (!valid) {
        logError("RtcConnectionImpl::OnEncodedVideoFrame() invalid video frame");
        return;
    }
    deliver([&](IRtcConnectionEvents* events) { events->OnEncodedVideoFrame(frame); });
}

void RtcConnectionImpl::OnEncodedAudioData(const EncodedAudioData& data)
{
    // Only 16-bit samples at 16000 to 48000 Hz get through, limits included, so an 8000 Hz block
    // is rejected.
    const bool valid = data.data && data.size != 0 && data.samplesPerChannel != 0 &&
                       data.channels != 0 && data.bytesPerSample == 2 && data.sampleRate >= 16000 &&
                       data.sampleRate <= 48000;
    if (!valid) {
        logError("RtcConnectionImpl::OnEncodedVideoFrame() invalid audio data");
        return;
    }
    deliver([&](IRtcConnectionEvents* events) { events->OnEncodedAudioData(data); });
}

}  // namespace crv::voxalin
