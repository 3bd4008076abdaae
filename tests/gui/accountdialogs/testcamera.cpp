// Built with WebRTC's headers and Qt's keywords off.
#include "tests/gui/accountdialogs/testcamera.h"

#include "tests/voxalin/fakecamera.h"
#include "voxalin/src/camera_backend.h"

namespace accounttest {

void listTestCamera(bool listed)
{
    crv::voxalin::cameraBackendFactory =
        listed ? &voxtest::fakeBackend : &crv::voxalin::platformCameraBackend;
}

}  // namespace accounttest
