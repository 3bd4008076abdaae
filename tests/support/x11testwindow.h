#pragma once

// A plain X11 window of one colour for capture tests. Its own connection;
// the server paints the background, so no event loop is needed. Kept free of
// Xlib's headers so that files with WebRTC's headers can use it.

#include <cstdint>
#include <string>

namespace testsupport {

class X11TestWindow {
public:
    X11TestWindow() = default;
    ~X11TestWindow();
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    // Opens the display of DISPLAY, maps the window and waits (bounded) until
    // the window manager has taken it. False with error() on failure.
    bool show(const std::string& title, uint32_t rgb, int x, int y, int width, int height);
    // Resizes it and waits (bounded) for the new size to reach the server.
    bool resize(int width, int height);
    // The client window's id.
    int64_t id() const { return int64_t(window_); }
    const std::string& error() const { return error_; }

private:
    bool waitFor(int type, int width = 0, int height = 0);

    void* display_ = nullptr;
    unsigned long window_ = 0;
    std::string error_;
};

}  // namespace testsupport
