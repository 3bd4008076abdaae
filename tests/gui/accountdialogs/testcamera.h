#pragma once

// The call library's fake test camera (one device whose capture module draws
// a bright bar moving over black) listed in place of the platform's devices.
// The test program carries its own copy of the library, built against
// WebRTC's headers, so that its calls reach the camera set here.

namespace accounttest {

// Lists the fake camera, or the platform's devices again. Only while no
// camera preview runs.
void listTestCamera(bool listed);

}  // namespace accounttest
