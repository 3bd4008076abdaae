// Hands every frame of one video track to its connection as upright I420.
#pragma once

#include <atomic>
#include <cstdint>

#include "api/media_stream_interface.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "voxalin/src/peer_connection_observer.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

// The record of an upright I420 buffer; a zero stride is replaced by its
// plane's width.
VideoFrameData videoFrameData(const webrtc::I420BufferInterface& buffer, int32_t side,
                              int64_t timestampUs);

class VideoFrameTap final : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    // Does not attach itself; the track must outlive the tap.
    VideoFrameTap(PeerConnectionManagerObserver* connection, int32_t side,
                  webrtc::VideoTrackInterface* track);
    ~VideoFrameTap() override;

    // Adds the tap to its track's sinks.
    void attach();
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    int32_t side() const { return side_; }

    void OnFrame(const webrtc::VideoFrame& frame) override;
    void OnDiscardedFrame() override {}

private:
    PeerConnectionManagerObserver* connection_;
    const int32_t side_;
    webrtc::VideoTrackInterface* track_;
    std::atomic<bool> enabled_{true};
    bool attached_ = false;
};

}  // namespace crv::voxalin
