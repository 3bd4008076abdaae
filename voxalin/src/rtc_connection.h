// One call-library connection: numbered commands in, events out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "voxalin/src/peer_connection_observer.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

class PeerConnectionManager;
class RtcConnectionImpl;
class AudioDataSink;
class RtcManagerImpl;

// One flat structure serves all command types; each type fills in only its own fields and leaves
// the rest at their defaults.
struct RtcCommand {
    // A raw pointer, so queued commands must be purged before their connection is deleted.
    RtcConnectionImpl* owner = nullptr;
    int32_t type = 0;
    uint32_t flags = 0;
    std::shared_ptr<TurnConfiguration> turn;
    std::string text;   // sdp or candidate
    int32_t value = 0;  // isOffer, mlineIndex, kind, mode
    int32_t flag = 0;   // mute, encoded
    DesktopCaptureSourceId source;
    int64_t excludedWindow = 0;
    int32_t startKbps = 0;
    int32_t minKbps = 0;
    int32_t maxKbps = 0;
};

// Used for both directions. Remote candidates arrive without a mid, so theirs stays empty and the
// line index identifies the media section.
struct PendingCandidate {
    int32_t mlineIndex = 0;
    std::string mid;
    std::string candidate;
};

// Created and deleted by RtcManagerImpl. Callers give it up through releaseConnection(), since the
// final steps have to run on the signaling thread.
class RtcConnectionImpl final : public IRtcConnection, public PeerConnectionManagerObserver {
public:
    RtcConnectionImpl(IRtcConnectionEvents* events, RtcManagerImpl* manager,
                      const RtcConnectionOptions& options);
    ~RtcConnectionImpl() override;

    // IRtcConnection
    void createPeerConnection(uint32_t flags) override;
    void setTurnConfiguration(std::shared_ptr<TurnConfiguration> configuration) override;
    void close() override;
    void createOffer() override;
    void createAnswer() override;
    void setRemoteDescription(const std::string& sdp, bool isOffer) override;
    void setIceCandidate(const std::string& candidate, int32_t mlineIndex) override;
    void restartIce() override;
    void muteLocalMic(bool mute) override;
    void muteLocalVideo(bool mute) override;
    void muteLocalDesktopVideo(bool mute) override;
    VideoRendererPtr getRenderer(VideoRendererType type) override;
    void setDesktopCaptureSource(const DesktopCaptureSourceId& source,
                                 int64_t excludedWindow) override;
    void setDesktopVideoTrackActive() override;
    void setVideoTrackActive() override;
    void setStreamBitrateKbps(int32_t startKbps, int32_t minKbps, int32_t maxKbps) override;
    void setMediaRecordMode(RecordMode mode, bool encoded) override;
    bool isMediaRecordEncoded() override;

    // PeerConnectionManagerObserver
    void OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                             const std::string& candidate) override;
    void OnAnswerReady(const std::string& sdp) override;
    void OnOfferReady(const std::string& sdp) override;
    void addRenderer(webrtc::VideoTrackInterface* track, VideoRendererType type) override;
    void removeRenderer(VideoRendererType type) override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnError(const std::string& text) override;
    void OnIceFailed() override;
    void OnRenegotiationNeeded() override;
    void OnClosed() override;
    void OnStatsReport(const std::string& json) override;
    void OnVideoFrame(const VideoFrameData& frame) override;
    void OnEncodedVideoFrame(const EncodedVideoFrame& frame) override;
    void OnEncodedAudioData(const EncodedAudioData& data) override;

    // For the RTC manager.
    void handleCommand(const RtcCommand& command);
    void detach();
    // False after command 4, which makes the manager delete the connection.
    bool hasPeerConnectionManager() const { return hasManager_.load(); }
    bool isAttached();
    RecordMode recordMode() const { return recordMode_.load(); }
    bool recordEncoded() const { return recordEncoded_.load(); }
    uint32_t remoteVideoSsrc();
    rtc::scoped_refptr<PeerConnectionManager> peerConnectionManager();

private:
    std::unique_ptr<RtcCommand> command(int32_t type);
    void post(std::unique_ptr<RtcCommand> command);
    template <typename F>
    void deliver(F&& f);
    void flushPendingCandidates();
    void dropRenderers();
    // Takes the audio sink off the level monitor, so no more blocks come.
    void unregisterAudioSink();

    // Guarded by eventMutex_, and null after detach().
    IRtcConnectionEvents* events_;
    // Not owned; it is the manager that owns its connections.
    RtcManagerImpl* manager_;
    // Cleared under managerMutex_. handleCommand() reads it without the lock because the clearing
    // happens on that same thread.
    rtc::scoped_refptr<PeerConnectionManager> peerConnectionManager_;
    std::atomic<bool> hasManager_{false};
    std::mutex managerMutex_;  // the reference, for readers off "rtc_sig"
    // Bits for the offer and answer seen in this round, 3 when both are known. It has no lock, so
    // it belongs to the thread that runs the commands, as do the two lists below.
    uint8_t negotiation_ = 0;
    // Found locally, waiting to be sent to the application.
    std::vector<PendingCandidate> pendingLocalCandidates_;
    // Received from the other side, waiting to be given to the peer connection manager.
    std::vector<PendingCandidate> pendingRemoteCandidates_;
    // Indexed by VideoRendererType, 0 to 3; an empty pointer means nothing is shown. Guarded by
    // eventMutex_.
    std::array<VideoRendererPtr, 4> renderers_;
    // Atomic, like the flag below: written by command 17 and read by the manager from other
    // threads.
    std::atomic<RecordMode> recordMode_{Off};
    std::atomic<bool> recordEncoded_{false};
    // Passes the audio device's blocks on while recording.
    std::unique_ptr<AudioDataSink> audioSink_;
    // Keeps the sink from being added twice or removed without having been added.
    bool audioSinkRegistered_ = false;
    // Held during event callbacks, so a slow handler delays other events and getRenderer().
    std::mutex eventMutex_;
};

}  // namespace crv::voxalin
