// Where the camera capturer gets WebRTC's device list and capture modules.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/scoped_refptr.h"
#include "modules/video_capture/video_capture.h"

namespace crv::voxalin {

struct CameraBackend {
    // The devices and their formats; none when the platform has no list.
    std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo> deviceInfo;
    // A capture module for a device's unique id; none when it can't be opened.
    std::function<rtc::scoped_refptr<webrtc::VideoCaptureModule>(const std::string& uniqueId)>
        createModule;
};

using CameraBackendFactory = CameraBackend (*)();

// WebRTC's V4L2 device info and capture module.
CameraBackend platformCameraBackend();

// The factory in use; platformCameraBackend unless a test put its own here.
extern CameraBackendFactory cameraBackendFactory;

}  // namespace crv::voxalin
