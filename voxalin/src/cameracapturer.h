// The camera list, the choice of device and format, and camera sources.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "common_video/libyuv/include/webrtc_libyuv.h"
#include "media/base/video_broadcaster.h"
#include "modules/video_capture/video_capture.h"
#include "pc/video_track_source.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

// What a camera track asks for.
struct CameraCaptureRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;

    bool operator==(const CameraCaptureRequest&) const = default;
};

// The request for a connection's camera preset and frame rate.
CameraCaptureRequest cameraCaptureRequest(int32_t cameraPreset, int32_t cameraFps);

struct CameraFormat {
    int32_t width = 0;
    int32_t height = 0;
    webrtc::VideoType pixelFormat = webrtc::VideoType::kUnknown;
};

// The pixel format the capturer prefers among formats at equal distance.
constexpr webrtc::VideoType kPreferredCameraPixelFormat = webrtc::VideoType::kI420;

// Index of the first unique id equal to `id`, or of the first one when `id`
// is empty; -1 when none fits.
int chooseCameraDevice(const std::vector<std::string>& uniqueIds, const std::string& id);

// Index of the format nearest to width x height (|dw| + |dh|); at equal
// distance a later format with the preferred pixel format wins. -1 when
// there is no format.
int chooseCameraFormat(const std::vector<CameraFormat>& formats, int32_t width, int32_t height,
                       webrtc::VideoType preferred = kPreferredCameraPixelFormat,
                       int32_t* distance = nullptr);

// (unique id, name) of every camera, in the platform's order.
DeviceList enumerateCameras();

class CameraCapturerMac : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    // Creates and starts a capturer delivering to `receiver`; none (with a
    // warning through WebRTC's log) when no device or format fits.
    static std::unique_ptr<CameraCapturerMac> create(
        int32_t width, int32_t height, int32_t fps, const std::string& uniqueId,
        rtc::VideoSinkInterface<webrtc::VideoFrame>* receiver);
    ~CameraCapturerMac() override;

    // The format capture runs with.
    webrtc::VideoCaptureCapability capability() const { return capability_; }

    void OnFrame(const webrtc::VideoFrame& frame) override;

private:
    explicit CameraCapturerMac(rtc::VideoSinkInterface<webrtc::VideoFrame>* receiver);
    bool start(int32_t width, int32_t height, const std::string& uniqueId);

    rtc::VideoSinkInterface<webrtc::VideoFrame>* receiver_;
    rtc::scoped_refptr<webrtc::VideoCaptureModule> module_;
    webrtc::VideoCaptureCapability capability_;
    bool started_ = false;
};

// The video source of a camera track: the capturer's frames to its sinks.
class CameraVideoSource : public webrtc::VideoTrackSource,
                          public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    CameraVideoSource() : webrtc::VideoTrackSource(false) {}
    // A frame with a pending rotation is turned first while a sink cannot take
    // one (an encoder whose peer did not agree on the rotation header
    // extension); the broadcaster would drop it for that sink.
    void OnFrame(const webrtc::VideoFrame& frame) override;

protected:
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source() override { return &broadcaster_; }

private:
    rtc::VideoBroadcaster broadcaster_;
};

struct CameraSource {
    ~CameraSource()
    {
        capturer.reset();
        source = nullptr;
    }
    rtc::scoped_refptr<CameraVideoSource> source;
    std::unique_ptr<CameraCapturerMac> capturer;
};

std::unique_ptr<CameraSource> makeCameraSource(const std::string& uniqueId, int32_t width,
                                               int32_t height, int32_t fps);

}  // namespace crv::voxalin
