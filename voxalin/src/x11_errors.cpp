// Kept apart from the WebRTC headers: Xlib's macros clash with them.
#include "voxalin/src/x11_errors.h"

#include <X11/Xlib.h>

#include <mutex>

namespace crv::voxalin {

namespace {

int nonFatalXError(Display*, XErrorEvent*)
{
    // A window that went away while it was listed: not worth the process.
    return 0;
}

}  // namespace

void installNonFatalXErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(nonFatalXError); });
}

}  // namespace crv::voxalin
