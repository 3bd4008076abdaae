#pragma once

#include <QImage>

#include <atomic>
#include <cstddef>

namespace crv::mmedia {

// Memory for the pictures an animation keeps: copies of large frames are
// laid out side by side in blocks of whole huge pages, so that a first pass
// over an animation takes its new memory a few megabytes at a time instead
// of a page fault every 4 KiB. A block goes when its last picture does and
// the owner has moved on from it, on whichever thread that happens. One
// owner fills it at a time; the pictures may be copied and dropped on any
// thread.
class FrameBlocks {
public:
    // Frames below this take the ordinary heap: a block would be mostly
    // empty for a short small animation.
    static constexpr qsizetype kMinFrameBytes = 256 * 1024;

    FrameBlocks() = default;
    FrameBlocks(const FrameBlocks&) = delete;
    FrameBlocks& operator=(const FrameBlocks&) = delete;
    ~FrameBlocks();

    // A picture with `image`'s pixels and its size, format, pixel ratio,
    // resolution and colour space, in a block when it is large and has no
    // colour table; otherwise `image` itself.
    QImage keep(const QImage& image);

    // Blocks still mapped, across every owner.
    static int liveBlocks();

private:
    struct Block;
    static void release(void* block);

    Block* current_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace crv::mmedia
