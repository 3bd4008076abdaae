// How a peer connection manager reports to its connection.
#pragma once

#include <cstdint>
#include <string>

#include "voxalin/voxalin.h"

namespace webrtc {
class VideoTrackInterface;
}

namespace crv::voxalin {

class PeerConnectionManagerObserver {
public:
    virtual ~PeerConnectionManagerObserver() = default;
    virtual void OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                                     const std::string& candidate) = 0;
    virtual void OnAnswerReady(const std::string& sdp) = 0;
    virtual void OnOfferReady(const std::string& sdp) = 0;
    // Shows the track in a renderer of that type unless one is shown already.
    virtual void addRenderer(webrtc::VideoTrackInterface* track, VideoRendererType type) = 0;
    virtual void removeRenderer(VideoRendererType type) = 0;
    virtual bool isMediaRecordEncoded() = 0;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnError(const std::string& text) = 0;
    virtual void OnIceFailed() = 0;
    virtual void OnRenegotiationNeeded() = 0;
    virtual void OnClosed() = 0;
    virtual void OnStatsReport(const std::string& json) = 0;
    virtual void OnVideoFrame(const VideoFrameData& frame) = 0;
    virtual void OnEncodedVideoFrame(const EncodedVideoFrame& frame) = 0;
    virtual void OnEncodedAudioData(const EncodedAudioData& data) = 0;
};

}  // namespace crv::voxalin
