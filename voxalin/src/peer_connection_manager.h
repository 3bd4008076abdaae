// The WebRTC peer connection behind one call-library connection.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "api/jsep.h"
#include "api/media_stream_interface.h"
#include "api/peer_connection_interface.h"
#include "api/scoped_refptr.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "voxalin/src/frame_tap.h"
#include "voxalin/src/local_tracks.h"
#include "voxalin/src/peer_connection_observer.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

// A forward declaration is enough because only a counted pointer is held here. The manager's
// destructor sits in the source file, where the full type is included.
class StatsReportCallback;

// Receives the outcome of setting a description, local or remote alike. The implementer has to
// work out from its own state whose description it was.
class SdpSetListener {
public:
    virtual ~SdpSetListener() = default;
    virtual void OnSdpOfferSet() = 0;
    virtual void OnSdpAnswerSet() = 0;
    virtual void OnSdpSetFailed(const std::string& text) = 0;
};

// Turns WebRTC's plain success and failure calls into calls that name the kind of description. It
// is a class of its own because the manager already uses OnSuccess() and OnFailure() for created
// descriptions.
class DummySetSessionDescriptionObserver : public webrtc::SetSessionDescriptionObserver {
public:
    DummySetSessionDescriptionObserver(SdpSetListener* listener, bool offer)
        : listener_(listener), offer_(offer)
    {
    }
    void OnSuccess() override;
    void OnFailure(webrtc::RTCError error) override;

private:
    // Not owned; it has to be valid for as long as a set operation can still finish.
    SdpSetListener* listener_;
    bool offer_;
};

// Process-wide trial text; rewritten only on the signalling thread.
void applyFieldTrials(int32_t videoLayering);

// Serves as observer for the connection, for created descriptions and for set descriptions, and as
// a video sink, so WebRTC's callbacks arrive here and the owner sees only the selected results. An
// instance handles one connection: create it, negotiate, then close.
class PeerConnectionManager : public webrtc::PeerConnectionObserver,
                              public webrtc::CreateSessionDescriptionObserver,
                              public SdpSetListener,
                              public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    PeerConnectionManager(PeerConnectionManagerObserver* owner,
                          const RtcConnectionOptions& options);
    ~PeerConnectionManager() override;

    // The flags are stored and also shape later offers and answers. Failure is logged, not
    // returned, so peerConnection() is the way to see whether it worked.
    void createPeerConnection(uint32_t flags);
    // Needs an existing connection; called earlier, the configuration is logged as an error and
    // not kept for later.
    void setTurnConfiguration(const TurnConfiguration& configuration);
    void close();
    // Returns before the offer exists. The text arrives at the owner through OnOfferReady(), a
    // failure through OnError().
    void createOffer();
    void createAnswer();
    // Takes an answer once createOffer() has been called and an offer before that, so the order of
    // the calls decides how the text is read.
    void setRemoteDescription(const std::string& sdp);
    void setIceCandidate(const std::string& mid, int32_t mlineIndex, const std::string& candidate);
    void restartIce();
    void muteLocalMic(bool mute);
    void muteLocalVideo(bool mute);
    void muteLocalDesktopVideo(bool mute);
    void setVideoTrackActive();
    void setDesktopVideoTrackActive();
    bool setStreamBitrateKbps(int32_t startKbps, int32_t minKbps, int32_t maxKbps);
    bool requestRemoteKeyFrame();
    void requestStats();
    void reportStats(std::string json);
    // Returns 0 when nothing is known yet or the table is busy. Side 0 is local and side 1 remote.
    uint32_t mediaSsrc(int kind, int side);

    // PeerConnectionObserver
    void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface>) override {}
    void OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override;
    void OnRemoveStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override;
    void OnRenegotiationNeeded() override;
    void OnIceConnectionChange(webrtc::PeerConnectionInterface::IceConnectionState state) override;
    void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState state) override;
    void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;
    void OnIceCandidateError(const std::string& address, int port, const std::string& url,
                             int errorCode, const std::string& errorText) override;

    // CreateSessionDescriptionObserver
    void OnSuccess(webrtc::SessionDescriptionInterface* desc) override;
    void OnFailure(webrtc::RTCError error) override;

    // SdpSetListener
    void OnSdpOfferSet() override;
    void OnSdpAnswerSet() override;
    void OnSdpSetFailed(const std::string& text) override;

    // VideoSinkInterface: an empty sink for the real camera and screen tracks.
    void OnFrame(const webrtc::VideoFrame&) override {}
    void OnDiscardedFrame() override {}

    // Read on "rtc_sig" (tests look at them there too).
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> peerConnection() const
    {
        return peerConnection_;
    }
    int32_t activeVideoType() const { return activeVideoType_; }
    VideoTrackHolder* videoTrackHolder(int32_t type) const
    {
        // Types 0 to 3 are valid; -1 or 4 gives null, and so does an empty slot. The holder stays
        // owned by this manager.
        return type >= 0 && type < 4 ? videoTracks_[size_t(type)].get() : nullptr;
    }
    VideoFrameTap* frameTap(webrtc::VideoTrackInterface* track) const
    {
        // The track pointer serves only as a key and is not followed, so an unknown or null track
        // simply gives null.
        auto it = frameTaps_.find(track);
        return it == frameTaps_.end() ? nullptr : it->second.get();
    }
    rtc::scoped_refptr<webrtc::AudioTrackInterface> audioTrack() const { return audioTrack_; }

    rtc::scoped_refptr<webrtc::VideoTrackInterface> createLocalVideoTrack(int32_t type);
    bool replaceLocalVideoTrack(int32_t type);
    bool replaceLocalVideoTrack(int32_t fromType, int32_t toType);

private:
    void createLocalTracks();
    void createCameraTrack(bool placeholder);
    void createDesktopTrack(bool placeholder);
    void addVideoTrack(int32_t type, int32_t simulcastFps);
    // With scalable coding, puts the layering on the VP9 video senders once
    // the codec is negotiated.
    void applyScalableCoding();
    void addRemoteFrameTap(webrtc::VideoTrackInterface* track);
    void enableTrack(int32_t type, bool enabled);
    void dropCamera();
    void releaseTracks();
    webrtc::PeerConnectionInterface::RTCOfferAnswerOptions offerAnswerOptions(
        bool iceRestart) const;
    void recordSsrcs(const std::string& sdp, int side);
    void reportLocalDescription(bool offer);

    // Not owned, and used without a null check, so it has to be valid whenever a callback can
    // arrive.
    PeerConnectionManagerObserver* owner_;
    // A constant copy, so gathering, layering and codec choices stay the same for the manager's
    // whole life.
    const RtcConnectionOptions options_;
    uint32_t flags_ = 0;
    // Null until creation succeeds. It stays set through close() itself, so a non-null pointer
    // does not prove that the connection is open.
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> peerConnection_;
    rtc::scoped_refptr<webrtc::MediaStreamInterface> remoteStream_;
    std::pair<rtc::scoped_refptr<DummySetSessionDescriptionObserver>,
              rtc::scoped_refptr<DummySetSessionDescriptionObserver>>
        setObservers_;  // answer-set, offer-set
    // Becomes 1 with createOffer(), before the offer is made, and 0 stands for the answering side.
    // It decides the type of remote texts and which local descriptions are reported.
    int32_t localOffer_ = 0;
    rtc::scoped_refptr<StatsReportCallback> statsCallback_;
    rtc::scoped_refptr<webrtc::AudioTrackInterface> audioTrack_;
    std::array<std::unique_ptr<VideoTrackHolder>, 4> videoTracks_;
    int32_t activeVideoType_ = 0;
    // Keyed by track address, so an entry must not outlive its track, or a new track at the same
    // address would find the old tap.
    std::map<webrtc::VideoTrackInterface*, std::unique_ptr<VideoFrameTap>> frameTaps_;
    // Set when ICE fails, cleared when it connects or on close(). While set, offers restart ICE
    // and renegotiation events reach the owner.
    bool iceFailed_ = false;
    // Tells a closed connection from an open one while the pointer is still set. It starts as
    // false, so it has meaning only together with peerConnection_.
    bool closed_ = false;
    // An entry keeps the first number found and is not overwritten by later descriptions.
    std::map<std::pair<int, int>, uint32_t> ssrcTable_;  // (side, kind)
    // Guards ssrcTable_ alone; the other state here is not covered by it.
    std::mutex ssrcMutex_;
};

}  // namespace crv::voxalin
