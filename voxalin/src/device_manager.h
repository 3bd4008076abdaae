// The library's device manager: lists and selects cameras, microphones and
// speakers, runs the device test and reports the levels.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "api/scoped_refptr.h"
#include "voxalin/src/cameracapturer.h"
#include "voxalin/src/desktopcapturer.h"
#include "voxalin/voxalin.h"

namespace webrtc {
class AudioDeviceModule;
}

namespace crv::voxalin {

class DeviceManagerImpl final : public IDeviceManager {
public:
    DeviceManagerImpl();
    ~DeviceManagerImpl() override;

    bool hasVideoCaptureDevices() override;
    bool hasAudioPlayoutDevices() override;
    bool hasAudioRecordingDevices() override;
    DeviceList videoCaptureDevices() override;
    DeviceList audioRecordingDevices() override;
    DeviceList audioPlayoutDevices() override;
    DesktopCaptureSourceList desktopCaptureSources() override;
    void setVideoCaptureDevice(const std::string& id) override;
    bool setAudioRecordingDevice(const std::string& id) override;
    bool setAudioPlayoutDevice(const std::string& id) override;
    void setAudioTestMode(bool enabled) override;
    void playTestSound(const void* data, int32_t size) override;
    float recordingLevel() override;
    float playoutLevel() override;

    std::string recordingDevice();
    std::string playoutDevice();
    bool applyRecordingDevice(const std::string& id);
    bool applyPlayoutDevice(const std::string& id);
    std::unique_ptr<CameraSource> createCameraSource(int32_t width, int32_t height, int32_t fps);

    // A new desktop capturer (replacing the previous one) wrapped in a track source.
    rtc::scoped_refptr<DesktopVideoTrackSource> createDesktopSource(int32_t fps,
                                                                    bool captureCursor);
    // A source that never produces a frame.
    rtc::scoped_refptr<LocalVideoTrackSource> createPlaceholderSource();
    void setDesktopCaptureSource(const DesktopCaptureSourceId& source, int64_t excludedWindow);

private:
    bool applyDevice(const std::string& id, bool recording);

    std::mutex mutex_;  // the selection, written by the host, read on "rtc_sig"
    std::string cameraId_;
    std::string recordingId_;
    std::string playoutId_;
    DesktopCaptureSourceId desktopSource_;
    // Shared with the track source made over it.
    std::shared_ptr<DesktopCapturer> desktopCapturer_;
};

// (GUID, name) of the module's recording or playout devices, in index
// order; a device without a GUID has its name as id; failed names are left out.
DeviceList listAudioDevices(webrtc::AudioDeviceModule* module, bool recording);
// The first index whose id equals `id`, or -1.
int findAudioDevice(webrtc::AudioDeviceModule* module, bool recording, const std::string& id);

// The process-wide manager, created on first use.
DeviceManagerImpl* deviceManager();
// The manager, or null when none exists.
DeviceManagerImpl* existingDeviceManager();
void destroyDeviceManager();

}  // namespace crv::voxalin
