// Keeps the latest frame of a video track as a 32-bit picture for the host.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

class VideoRendererImpl final : public IVideoRenderer,
                                public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    // Attaches itself to the track; a null track is allowed (nothing arrives).
    VideoRendererImpl(rtc::scoped_refptr<webrtc::VideoTrackInterface> track, bool mirror);
    ~VideoRendererImpl() override;

    // IVideoRenderer
    void lock() override;
    void unlock() override;
    void addListener(IVideoRendererEvents* listener) override;
    void removeListener(IVideoRendererEvents* listener) override;
    void removeAllListeners() override;
    // This getter and the two size getters read without locking; their values match the pixels
    // when read between lock() and unlock().
    bool hasFrame() override { return hasFrame_; }
    int32_t frameWidth() override { return width_; }
    int32_t frameHeight() override { return height_; }
    RendererFrameBuffer frameBuffer() override;

    // VideoSinkInterface
    void OnFrame(const webrtc::VideoFrame& frame) override;
    void OnDiscardedFrame() override {}

    bool mirrored() const { return mirror_; }

private:
    void convert(const webrtc::VideoFrame& frame);

    // Guards the picture: the pixels, their size, the dimensions and hasFrame_. The host holds it
    // from lock() to unlock().
    std::mutex frameMutex_;
    std::mutex listenerMutex_;
    // Not owned, so a listener must be removed before it is destroyed. Being a set, it calls a
    // listener added twice just once per event.
    std::set<IVideoRendererEvents*> listeners_;
    const bool mirror_;
    // Stays true once the first frame has been converted; until then any size counts as a change.
    bool hasFrame_ = false;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track_;
    std::vector<uint8_t> pixels_;
    // Bytes in pixels_, width * height * 4, with no padding between rows.
    int64_t pixelsSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace crv::voxalin
