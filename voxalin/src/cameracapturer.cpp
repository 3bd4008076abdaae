/*
 * Lists the cameras and turns one of them into a running frame source, through the device list and
 * module factory of a CameraBackend. makeCameraSource() builds the source first, then a capturer
 * delivering to it, whose start() picks device and format, opens the module and registers itself
 * as the callback. From then on frames pass from module to capturer to source, which turns them
 * upright when its sinks need that and broadcasts them. The capturer holds the source by raw
 * pointer, so it has to be gone before the source is.
 */
#include "voxalin/src/cameracapturer.h"

#include <cstdlib>
#include <limits>

#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "modules/video_capture/video_capture_factory.h"
#include "rtc_base/logging.h"
#include "voxalin/src/camera_backend.h"

namespace crv::voxalin {

CameraBackend platformCameraBackend()
{
    CameraBackend backend;
    // CreateDeviceInfo() returns a raw pointer that the caller owns.
    backend.deviceInfo.reset(webrtc::VideoCaptureFactory::CreateDeviceInfo());
    backend.createModule = [](const std::string& uniqueId) {
        return webrtc::VideoCaptureFactory::Create(uniqueId.c_str());
    };
    return backend;
}

// Read anew by each enumeration and each start, so a replacement takes effect from the next call
// on.
CameraBackendFactory cameraBackendFactory = &platformCameraBackend;

namespace {

constexpr int kCaptureFps = 30;

struct CameraDevice {
    std::string uniqueId;
    std::string name;
};

std::vector<CameraDevice> listDevices(webrtc::VideoCaptureModule::DeviceInfo* info)
{
    std::vector<CameraDevice> devices;
    // Without a device list the result is empty, which start() treats as no camera found.
    if (!info)
        return devices;
    const uint32_t count = info->NumberOfDevices();
    for (uint32_t i = 0; i < count; ++i) {
        char name[256] = {};
        char uniqueId[256] = {};
        // A device whose name can't be read is skipped, so an index into the result may differ
        // from the platform's index. Later lookups therefore go by unique id.
        if (info->GetDeviceName(i, name, sizeof name, uniqueId, sizeof uniqueId) != 0)
            continue;
        // Ends both strings even if the backend filled all 256 bytes; building the std::string
        // would otherwise read past the array.
        name[sizeof name - 1] = '\0';
        uniqueId[sizeof uniqueId - 1] = '\0';
        devices.push_back({uniqueId, name});
    }
    return devices;
}

}  // namespace

// An unknown preset ignores the given rate too: preset 2 at 15 fps gives 1280 x 720 at 15, preset
// 0 at 15 fps gives 1280 x 720 at 30.
CameraCaptureRequest cameraCaptureRequest(int32_t cameraPreset, int32_t cameraFps)
{
    switch (cameraPreset) {
        case 1:
            return {640, 480, cameraFps};
        case 2:
            return {1280, 720, cameraFps};
        case 3:
            return {1920, 1080, cameraFps};
        default:
            return {1280, 720, 30};
    }
}

int chooseCameraDevice(const std::vector<std::string>& uniqueIds, const std::string& id)
{
    for (size_t i = 0; i < uniqueIds.size(); ++i)
        if (id.empty() || uniqueIds[i] == id)
            return int(i);
    return -1;
}

int chooseCameraFormat(const std::vector<CameraFormat>& formats, int32_t width, int32_t height,
                       webrtc::VideoType preferred, int32_t* distance)
{
    int chosen = -1;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < formats.size(); ++i) {
        // Widened to 64 bits so that the subtraction can't overflow. For a request of 1280 x 720,
        // 1920 x 1080 lies at 640 + 360 = 1000 and 640 x 480 at 640 + 240 = 880, so the smaller
        // format wins.
        const int64_t d = std::llabs(int64_t(formats[i].width) - width) +
                          std::llabs(int64_t(formats[i].height) - height);
        // Of several preferred formats at the same distance, the last one stays chosen.
        if (d < best || (d == best && formats[i].pixelFormat == preferred)) {
            best = d;
            chosen = int(i);
        }
    }
    if (distance)
        *distance = chosen < 0 ? -1 : int32_t(best);
    return chosen;
}

DeviceList enumerateCameras()
{
    auto list = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    CameraBackend backend = cameraBackendFactory();
    for (CameraDevice& device : listDevices(backend.deviceInfo.get()))
        list->emplace_back(std::move(device.uniqueId), std::move(device.name));
    return list;
}

CameraCapturerMac::CameraCapturerMac(rtc::VideoSinkInterface<webrtc::VideoFrame>* receiver)
    : receiver_(receiver)
{
}

std::unique_ptr<CameraCapturerMac> CameraCapturerMac::create(
    int32_t width, int32_t height, int32_t fps, const std::string& uniqueId,
    rtc::VideoSinkInterface<webrtc::VideoFrame>* receiver)
{
    // The constructor is private, out of reach for std::make_unique. If start() fails, the
    // destructor copes with whatever state it left, guided by started_ and module_.
    std::unique_ptr<CameraCapturerMac> capturer(new CameraCapturerMac(receiver));
    if (!capturer->start(width, height, uniqueId)) {
        RTC_LOG(LS_WARNING) << "Failed to create CameraCapturerMac(w = " << width
                            << ", h = " << height << ", fps = " << fps << ")";
        return nullptr;
    }
    return capturer;
}

bool CameraCapturerMac::start(int32_t width, int32_t height, const std::string& uniqueId)
{
    CameraBackend backend = cameraBackendFactory();
    webrtc::VideoCaptureModule::DeviceInfo* info = backend.deviceInfo.get();
    const std::vector<CameraDevice> devices = listDevices(info);
    std::vector<std::string> ids;
    for (const CameraDevice& device : devices)
        ids.push_back(device.uniqueId);
    const int device = chooseCameraDevice(ids, uniqueId);
    // Also the way out when info is null: the device list is then empty, so info is not
    // dereferenced below.
    if (device < 0)
        return false;
    const std::string& id = ids[size_t(device)];

    std::vector<webrtc::VideoCaptureCapability> capabilities;
    // A negative count, WebRTC's sign of failure, skips the loop and ends as no format found.
    const int32_t count = info->NumberOfCapabilities(id.c_str());
    for (int32_t i = 0; i < count; ++i) {
        webrtc::VideoCaptureCapability capability;
        if (info->GetCapability(id.c_str(), uint32_t(i), capability) == 0)
            capabilities.push_back(capability);
    }
    // Built entry for entry from capabilities, so the chosen index is valid in both lists.
    std::vector<CameraFormat> formats;
    for (const webrtc::VideoCaptureCapability& capability : capabilities)
        formats.push_back({capability.width, capability.height, capability.videoType});
    const int format = chooseCameraFormat(formats, width, height);
    if (format < 0 || !backend.createModule)
        return false;

    module_ = backend.createModule(id);
    if (!module_)
        return false;
    capability_ = capabilities[size_t(format)];
    capability_.maxFPS = kCaptureFps;
    // Registered before the start so that the first frames already find their receiver. A failed
    // start undoes this and clears module_, which leaves the destructor nothing to do.
    module_->RegisterCaptureDataCallback(this);
    if (module_->StartCapture(capability_) != 0) {
        module_->DeRegisterCaptureDataCallback();
        module_ = nullptr;
        return false;
    }
    started_ = true;
    return true;
}

CameraCapturerMac::~CameraCapturerMac()
{
    // Capture stops before the callback is withdrawn and the module released, as the module calls
    // into this object while it runs. started_ is set only with a module in place.
    if (started_)
        module_->StopCapture();
    if (module_)
        module_->DeRegisterCaptureDataCallback();
    module_ = nullptr;
}

void CameraCapturerMac::OnFrame(const webrtc::VideoFrame& frame)
{
    if (receiver_)
        receiver_->OnFrame(frame);
}

void CameraVideoSource::OnFrame(const webrtc::VideoFrame& frame)
{
    // The cheap path: an upright frame, or sinks that can all handle a rotation, need no new
    // buffer.
    if (frame.rotation() == webrtc::kVideoRotation_0 || !broadcaster_.wants().rotation_applied) {
        broadcaster_.OnFrame(frame);
        return;
    }
    const rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
        frame.video_frame_buffer()->ToI420();
    // A frame that can't be converted is dropped.
    if (!i420)
        return;
    // The pixels are turned and the rotation is set to 0, so that no sink turns them again: 1280 x
    // 720 with 90 degrees pending becomes 720 x 1280. The timestamps are carried over unchanged.
    broadcaster_.OnFrame(
        webrtc::VideoFrame::Builder()
            .set_video_frame_buffer(webrtc::I420Buffer::Rotate(*i420, frame.rotation()))
            .set_rotation(webrtc::kVideoRotation_0)
            .set_timestamp_us(frame.timestamp_us())
            .set_timestamp_rtp(frame.timestamp())
            .set_ntp_time_ms(frame.ntp_time_ms())
            .build());
}

std::unique_ptr<CameraSource> makeCameraSource(const std::string& uniqueId, int32_t width,
                                               int32_t height, int32_t fps)
{
    auto source = rtc::make_ref_counted<CameraVideoSource>();
    // The capturer gets a raw pointer; the counted reference moves into the result next to it, and
    // CameraSource drops the capturer first.
    std::unique_ptr<CameraCapturerMac> capturer =
        CameraCapturerMac::create(width, height, fps, uniqueId, source.get());
    if (!capturer)
        return nullptr;
    auto result = std::make_unique<CameraSource>();
    result->source = source;
    result->capturer = std::move(capturer);
    return result;
}

}  // namespace crv::voxalin
