#include "tests/support/x11testwindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

namespace testsupport {

namespace {

Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

}  // namespace

X11TestWindow::~X11TestWindow()
{
    if (!display_)
        return;
    if (window_)
        XDestroyWindow(dpy(display_), window_);
    XCloseDisplay(dpy(display_));
}

bool X11TestWindow::show(const std::string& title, uint32_t rgb, int x, int y, int width,
                         int height)
{
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        error_ = "cannot open the X display";
        return false;
    }
    Display* d = dpy(display_);
    const int screen = DefaultScreen(d);
    window_ = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, unsigned(width), unsigned(height),
                                  0, 0, rgb);
    XSelectInput(d, window_, StructureNotifyMask | PropertyChangeMask);
    XStoreName(d, window_, title.c_str());
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PMinSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    hints.min_width = 1;
    hints.min_height = 1;
    XSetWMNormalHints(d, window_, &hints);
    XMapWindow(d, window_);
    XFlush(d);
    // The window manager marks the windows it manages with WM_STATE.
    return waitFor(PropertyNotify);
}

bool X11TestWindow::resize(int width, int height)
{
    Display* d = dpy(display_);
    XResizeWindow(d, window_, unsigned(width), unsigned(height));
    XFlush(d);
    return waitFor(ConfigureNotify, width, height);
}

bool X11TestWindow::waitFor(int type, int width, int height)
{
    Display* d = dpy(display_);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto hasWmState = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(d, window_, wmState, 0, 2, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data) == Success &&
                           type != 0;
        if (data)
            XFree(data);
        return found;
    };
    for (;;) {
        if (type == PropertyNotify && hasWmState())
            return true;
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != type)
                continue;
            if (type == PropertyNotify && event.xproperty.atom != wmState)
                continue;
            if (type == ConfigureNotify &&
                (event.xconfigure.width != width || event.xconfigure.height != height))
                continue;
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error_ = "the window event did not come";
            return false;
        }
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

}  // namespace testsupport
