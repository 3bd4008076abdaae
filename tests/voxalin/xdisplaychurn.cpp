/*
 * Runs the workers in parallel, each with its own Display per round, and joins them all before
 * reading the shared failure counter.
 */
#include "tests/voxalin/xdisplaychurn.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xge.h>

#include <atomic>
#include <thread>
#include <vector>

namespace voxtest {

std::string churnDisplays(int threads, int rounds)
{
    std::atomic<int> unopened = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Capturing by reference works because every worker is joined before these locals go away.
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                Display* display = XOpenDisplay(nullptr);
                if (!display) {
                    ++unopened;
                    // Ends this worker's remaining rounds, so the counter holds threads, not
                    // attempts.
                    return;
                }
                int eventBase = 0;
                int errorBase = 0;
                XGEQueryExtension(display, &eventBase, &errorBase);
                XCloseDisplay(display);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return unopened > 0 ? std::to_string(unopened.load()) + " threads could not open the display"
                        : std::string();
}

}  // namespace voxtest
