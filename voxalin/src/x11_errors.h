// Xlib errors that only log instead of ending the process.
#pragma once

namespace crv::voxalin {

// Installs the handler once; later calls do nothing.
void installNonFatalXErrorHandler();

}  // namespace crv::voxalin
