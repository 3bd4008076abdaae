// Listing and capturing screens and windows for the desktop track.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "api/video/video_source_interface.h"
#include "media/base/video_adapter.h"
#include "media/base/video_broadcaster.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/desktop_capture/desktop_frame.h"
#include "pc/video_track_source.h"
#include "rtc_base/thread.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

// The target size of desktop frames (1920 x 1200).
constexpr int kDesktopTargetPixels = 2304000;
// Frames narrower or lower than this are refused.
constexpr int kDesktopMinimumSide = 64;

class DesktopCapturerFactory {
public:
    // Every screen, then every window with a title, each with a full-size snapshot.
    static std::vector<DesktopCaptureSource> GetDesktopCaptureSources();
};

class DesktopSnapshotCapturer : public webrtc::DesktopCapturer::Callback {
public:
    void OnCaptureResult(webrtc::DesktopCapturer::Result result,
                         std::unique_ptr<webrtc::DesktopFrame> frame) override;

    std::unique_ptr<webrtc::DesktopFrame> frame;
    int32_t result = 2;
};

// The I420 picture of one desktop frame, over one 64-byte aligned block. The
// chroma planes use half the desktop stride, which is at least twice the
// width, so the offsets hold for odd heights too.
class DesktopI420Buffer final : public webrtc::I420BufferInterface {
public:
    static rtc::scoped_refptr<DesktopI420Buffer> create(int32_t width, int32_t height,
                                                        int32_t stride);

    int width() const override { return _width; }
    int height() const override { return _height; }
    const uint8_t* DataY() const override { return _dataY; }
    const uint8_t* DataU() const override { return _dataU; }
    const uint8_t* DataV() const override { return _dataV; }
    int StrideY() const override { return _stride; }
    int StrideU() const override { return _stride / 2; }
    int StrideV() const override { return _stride / 2; }

    uint8_t* mutableY() { return _dataY; }
    uint8_t* mutableU() { return _dataU; }
    uint8_t* mutableV() { return _dataV; }
    int32_t stride() const { return _stride; }
    // Nothing but the capturer and its frame refers to the buffer.
    bool HasOneRefBesidesFrame() const { return refs.load(std::memory_order_acquire) <= 2; }

    void AddRef() const override;
    rtc::RefCountReleaseStatus Release() const override;

protected:
    DesktopI420Buffer(int32_t width, int32_t height, int32_t stride, uint8_t* block);
    ~DesktopI420Buffer() override;

private:
    int32_t _width;
    int32_t _height;
    int32_t _stride;
    int64_t size;
    uint8_t* _dataY;
    uint8_t* _dataU;
    uint8_t* _dataV;
    uint8_t* block;
    mutable std::atomic<int> refs{0};
};

// A video source whose frames are scaled toward what its sinks want.
class AdaptingVideoCapturer : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
public:
    ~AdaptingVideoCapturer() override;
    void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                         const rtc::VideoSinkWants& wants) override;
    void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;
    void RequestRefreshFrame() override {}
    virtual void onSinksChanged() {}

protected:
    // Scales (when asked) and broadcasts one frame.
    void deliver(const webrtc::VideoFrame& frame);
    bool hasSinks();

private:
    std::mutex sinksMutex_;
    rtc::VideoBroadcaster broadcaster_;
    cricket::VideoAdapter adapter_;
};

class DesktopCapturer;

class DesktopCaptureThread final : public rtc::Thread {
public:
    explicit DesktopCaptureThread(DesktopCapturer* owner);
    ~DesktopCaptureThread() override;
    void Run() override;
    bool finished();

private:
    DesktopCapturer* owner_;
    std::mutex mutex_;
    bool finished_ = false;
};

class DesktopCapturer final : public AdaptingVideoCapturer,
                              public webrtc::DesktopCapturer::Callback {
public:
    DesktopCapturer(int32_t fps, bool captureCursor);
    ~DesktopCapturer() override;

    void onSinksChanged() override;
    void OnCaptureResult(webrtc::DesktopCapturer::Result result,
                         std::unique_ptr<webrtc::DesktopFrame> frame) override;

    // The source to capture, picked up at the next capture step; 0 is the first screen.
    void setRequestedSource(int64_t id);
    // The window left out of screen capture.
    void setExcludedWindow(int64_t window);
    bool start();
    void stop();
    bool running() const { return running_; }

private:
    friend class DesktopCaptureThread;
    void setUpCapturers(DesktopCaptureThread* thread);
    void destroyCapturers();
    void captureStep(DesktopCaptureThread* thread);
    int captureOnce();
    bool setSource(int64_t id);

    const int32_t fps_;
    const bool captureCursor_;
    std::atomic<bool> running_{false};
    std::atomic<int32_t> kind_{-1};
    std::unique_ptr<webrtc::DesktopCapturer> screenCapturer_;
    std::unique_ptr<webrtc::DesktopCapturer> windowCapturer_;
    std::unique_ptr<DesktopCaptureThread> captureThread_;
    std::mutex threadMutex_;  // captureThread_, the screen capturer's exclusion
    std::atomic<int64_t> requestedId_{0};
    int64_t currentId_ = 0;
    std::atomic<int64_t> excludedWindow_{0};
    std::unique_ptr<webrtc::VideoFrame> frame_;
    int64_t captureTime_ = 0;
    rtc::scoped_refptr<DesktopI420Buffer> buffer_;
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    int32_t lastResult_ = 0;
};

// The desktop track's source; shares the capturer, so that a capturer
// replaced in the device manager stays alive while this source uses it.
class DesktopVideoTrackSource : public webrtc::VideoTrackSource {
public:
    explicit DesktopVideoTrackSource(std::shared_ptr<DesktopCapturer> capturer)
        : webrtc::VideoTrackSource(false), capturer_(std::move(capturer))
    {
    }
    bool is_screencast() const override { return false; }
    DesktopCapturer* capturer() const { return capturer_.get(); }

protected:
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source() override { return capturer_.get(); }

private:
    std::shared_ptr<DesktopCapturer> capturer_;
};

// A source that never produces a frame.
class LocalVideoTrackSource : public webrtc::VideoTrackSource {
public:
    LocalVideoTrackSource() : webrtc::VideoTrackSource(false) {}

protected:
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source() override { return &broadcaster_; }

private:
    rtc::VideoBroadcaster broadcaster_;
};

}  // namespace crv::voxalin
