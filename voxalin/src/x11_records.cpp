// Kept apart from the WebRTC headers: Xlib's macros clash with them.
#include "voxalin/src/x11_records.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xge.h>

#include <mutex>

namespace crv::voxalin {

namespace {

// Open until the process ends; it is never read.
Display* heldDisplay = nullptr;

}  // namespace

void holdXExtensionRecords()
{
    static std::once_flag once;
    std::call_once(once, [] {
        heldDisplay = XOpenDisplay(nullptr);
        if (!heldDisplay)
            return;
        // Asking for the extension enters the display in its records.
        int eventBase = 0;
        int errorBase = 0;
        XGEQueryExtension(heldDisplay, &eventBase, &errorBase);
    });
}

}  // namespace crv::voxalin
