// Displays opened and closed on several threads at once. Kept free of Xlib's
// headers so that files with WebRTC's headers can use it.
#pragma once

#include <string>

namespace voxtest {

// Each of `threads` threads opens the display of DISPLAY, asks it for the
// generic event extension and closes it, `rounds` times, as the capturers
// and the source listing do on their own threads. Empty when every display
// opened, else what failed.
std::string churnDisplays(int threads, int rounds);

}  // namespace voxtest
