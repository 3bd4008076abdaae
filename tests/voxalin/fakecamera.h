// A fake camera for the call-library tests: one device with two I420
// formats whose capture module draws a moving bar at the asked rate.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "modules/video_capture/video_capture.h"
#include "rtc_base/time_utils.h"
#include "voxalin/src/camera_backend.h"

namespace voxtest {

using crv::voxalin::CameraBackend;

inline const char kFakeId[] = "test-camera-0";
inline const char kFakeName[] = "Test Camera";
// When false, the device is still listed but reports zero formats.
inline std::atomic<bool> gFakeHasFormats{true};
// The rotation the camera reports with every frame, in degrees.
inline std::atomic<int> gFakeRotation{0};

// Built once on the first call. The list is static, so the returned reference stays valid and
// every caller sees the same order of formats.
inline const std::vector<webrtc::VideoCaptureCapability>& fakeFormats()
{
    static const std::vector<webrtc::VideoCaptureCapability> formats = [] {
        std::vector<webrtc::VideoCaptureCapability> list(2);
        list[0].width = 640;
        list[0].height = 480;
        list[1].width = 1280;
        list[1].height = 720;
        for (webrtc::VideoCaptureCapability& c : list) {
            c.maxFPS = 30;
            c.videoType = webrtc::VideoType::kI420;
        }
        return list;
    }();
    return formats;
}

class FakeDeviceInfo : public webrtc::VideoCaptureModule::DeviceInfo {
public:
    uint32_t NumberOfDevices() override { return 1; }
    int32_t GetDeviceName(uint32_t number, char* name, uint32_t nameLength, char* uniqueId,
                          uint32_t uniqueIdLength, char*, uint32_t) override
    {
        // sizeof counts the terminating zero, and a buffer of just that size is refused as well.
        // The id takes 14 bytes, so its buffer needs at least 15, and the name's needs at least
        // 13.
        if (number != 0 || nameLength <= sizeof kFakeName || uniqueIdLength <= sizeof kFakeId)
            return -1;
        std::strcpy(name, kFakeName);
        std::strcpy(uniqueId, kFakeId);
        return 0;
    }
    int32_t NumberOfCapabilities(const char* uniqueId) override
    {
        if (std::strcmp(uniqueId, kFakeId) != 0)
            return -1;
        // Zero means a known device without formats, while -1 above means an unknown device.
        return gFakeHasFormats ? int32_t(fakeFormats().size()) : 0;
    }
    int32_t GetCapability(const char* uniqueId, uint32_t number,
                          webrtc::VideoCaptureCapability& capability) override
    {
        if (std::strcmp(uniqueId, kFakeId) != 0 || number >= fakeFormats().size())
            return -1;
        capability = fakeFormats()[number];
        return 0;
    }
    int32_t GetOrientation(const char*, webrtc::VideoRotation& orientation) override
    {
        orientation = webrtc::kVideoRotation_0;
        return 0;
    }
    // Always refuses, so a usable format has to come from GetCapability.
    int32_t GetBestMatchedCapability(const char*, const webrtc::VideoCaptureCapability&,
                                     webrtc::VideoCaptureCapability&) override
    {
        return -1;
    }
    int32_t DisplayCaptureSettingsDialogBox(const char*, const char*, void*, uint32_t,
                                            uint32_t) override
    {
        return -1;
    }
};

// Produces a colour bar that moves one step per frame, at the asked rate.
class FakeCaptureModule : public webrtc::VideoCaptureModule {
public:
    // May be called before or during capture, since run() looks at the sink anew for each frame.
    void RegisterCaptureDataCallback(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }
    // run() delivers frames with the same mutex held, so this waits for a frame in progress and
    // none reaches the old sink after it returns. Calling it from inside OnFrame would deadlock.
    void DeRegisterCaptureDataCallback() override
    {
        std::lock_guard lock(mutex_);
        sink_ = nullptr;
    }
    int32_t StartCapture(const webrtc::VideoCaptureCapability& capability) override
    {
        // The thread stays joinable until StopCapture() joins it, so a second start without a stop
        // is refused.
        if (thread_.joinable())
            return -1;
        // Both fields are set before the thread exists, which lets run() read capability_ without
        // a lock.
        capability_ = capability;
        stop_ = false;
        thread_ = std::thread([this] { run(); });
        return 0;
    }
    // A repeated call finds nothing to join and still returns 0. It must not come from the sink's
    // OnFrame, which runs on the thread being joined.
    int32_t StopCapture() override
    {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the thread's
            // check of stop_ and its sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Joined outside the locked block, because run() needs the mutex to see stop_ and leave.
        if (thread_.joinable())
            thread_.join();
        return 0;
    }
    const char* CurrentDeviceName() const override { return kFakeId; }
    bool CaptureStarted() override { return thread_.joinable(); }
    int32_t CaptureSettings(webrtc::VideoCaptureCapability& settings) override
    {
        settings = capability_;
        return 0;
    }
    int32_t SetCaptureRotation(webrtc::VideoRotation) override { return 0; }
    bool SetApplyRotation(bool) override { return true; }
    bool GetApplyRotation() override { return true; }

protected:
    // The thread uses this object's members, and destroying a joinable std::thread would end the
    // process, so it is joined first.
    ~FakeCaptureModule() override { StopCapture(); }

private:
    void run()
    {
        // 30 frames per second give 33333 microseconds. A rate of zero or less counts as one frame
        // per second.
        const auto period = std::chrono::microseconds(1000000 / std::max(1, capability_.maxFPS));
        auto next = std::chrono::steady_clock::now();
        for (int n = 0;; ++n) {
            std::unique_lock lock(mutex_);
            // Sleeps until a point on a fixed schedule, so drawing time does not add to the
            // period; the first frame is due at once. The mutex is free during the wait and held
            // again from here to the end of the loop body.
            if (wake_.wait_until(lock, next, [this] { return stop_; }))
                return;
            next += period;
            // Without a sink the schedule and n still advance, so the bar has moved on when a sink
            // arrives.
            if (!sink_)
                continue;
            const int w = capability_.width;
            const int h = capability_.height;
            rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(w, h);
            webrtc::I420Buffer::SetBlack(buffer.get());
            // The bar moves 16 pixels a frame and wraps at the right edge. At width 640, frame 39
            // starts at 624 and is cut to 16 pixels, and frame 40 starts at 0 again.
            const int bar = (n * 16) % w;
            const size_t barWidth = size_t(std::min(32, w - bar));
            for (int y = 0; y < h; ++y)
                std::memset(buffer->MutableDataY() + y * buffer->StrideY() + bar, 235, barWidth);
            // I420 chroma has half the resolution both ways, with an odd height rounded up, so the
            // bar's position and width are halved. A bar at 624 that is 16 wide becomes 8 bytes
            // from 312.
            for (int y = 0; y < (h + 1) / 2; ++y) {
                std::memset(buffer->MutableDataU() + y * buffer->StrideU() + bar / 2, 90,
                            barWidth / 2);
                std::memset(buffer->MutableDataV() + y * buffer->StrideV() + bar / 2, 240,
                            barWidth / 2);
            }
            // Runs on the capture thread with mutex_ held. The rotation is read for each frame, so
            // a test can change it during capture.
            sink_->OnFrame(webrtc::VideoFrame::Builder()
                               .set_video_frame_buffer(buffer)
                               .set_timestamp_us(rtc::TimeMicros())
                               .set_rotation(webrtc::VideoRotation(gFakeRotation.load()))
                               .build());
        }
    }

    // Guards sink_, and stop_ while the thread runs.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;
    webrtc::VideoCaptureCapability capability_;
    // Being joinable doubles as the started state that CaptureStarted() reports.
    std::thread thread_;
};

// Each createModule call with the known id makes a new, stopped module; other ids give null.
inline CameraBackend fakeBackend()
{
    CameraBackend backend;
    backend.deviceInfo = std::make_unique<FakeDeviceInfo>();
    backend.createModule =
        [](const std::string& id) -> rtc::scoped_refptr<webrtc::VideoCaptureModule> {
        if (id != kFakeId)
            return nullptr;
        return rtc::make_ref_counted<FakeCaptureModule>();
    };
    return backend;
}

}  // namespace voxtest
