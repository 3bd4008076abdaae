// Real renderers of the call library for the tile tests: a renderer fed by a
// generator thread, and two connections of one process, one sending a
// generated camera picture to the other over loopback. Only the library's
// public types cross this header.
#pragma once

#include "voxalin/voxalin.h"

#include <cstdint>
#include <memory>
#include <string>

namespace callscreenstest {

// Sets the library up for the in-process connections (and the feeds);
// cleanupLibrary ends it.
bool initializeLibrary();
void cleanupLibrary();

// Colours as 0xRRGGBB.
struct Picture {
    int width = 640;
    int height = 480;
    uint32_t left = 0xFF0000;
    uint32_t right = 0x0000FF;
    // Degrees the receiver turns the frame by (0, 90, 180, 270).
    int rotation = 0;
};

// The picture the generated camera sends from its next capture on.
void setCameraPicture(const Picture& picture);
// The picture, size and rotation included, that a running generated camera
// sends from its next frame on; a picture without pixels stops its frames.
void setCameraFrames(const Picture& picture);

// A renderer of the library that a thread feeds at `fps` (0: only sendFrame).
class FrameFeed {
public:
    FrameFeed(const Picture& picture, int fps, bool mirror = false);
    ~FrameFeed();
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    crv::voxalin::VideoRendererPtr renderer() const;
    // One frame delivered on the calling thread.
    void sendFrame();
    // The picture of the frames from the next one on.
    void setPicture(const Picture& picture);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A sends its generated camera to B, negotiated by the test with VP8 and
// loopback candidates; step() moves the negotiation on and is meant for
// QTRY conditions.
class CameraPair {
public:
    CameraPair(const Picture& picture, int fps);
    ~CameraPair();
    CameraPair(const CameraPair&) = delete;
    CameraPair& operator=(const CameraPair&) = delete;

    void start();
    bool step();
    bool connected() const;
    // Both the sender's and the receiver's picture have a frame.
    bool flowing() const;
    // A's own camera (mirrored by the library) and B's received camera.
    crv::voxalin::VideoRendererPtr local() const;
    crv::voxalin::VideoRendererPtr remote() const;
    std::string offer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace callscreenstest
