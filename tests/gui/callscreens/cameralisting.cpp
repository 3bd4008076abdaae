// Built with WebRTC's headers and Qt's keywords off.
#include "tests/gui/callscreens/cameralisting.h"

#include "voxalin/src/camera_backend.h"

namespace callscreenstest {

void listGeneratedCamera(bool listed)
{
    using namespace crv::voxalin;
    // Keeps the factory that the last unlisting replaced. Repeating a call with false leaves it
    // untouched, and true before any unlisting changes nothing.
    static CameraBackendFactory generated = nullptr;
    if (!listed && cameraBackendFactory != &platformCameraBackend) {
        generated = cameraBackendFactory;
        cameraBackendFactory = &platformCameraBackend;
    } else if (listed && generated) {
        cameraBackendFactory = generated;
    }
}

}  // namespace callscreenstest
