/*
 * Copies large pictures into anonymous memory mappings and returns QImages that point straight
 * into them. Each such QImage carries release() as its cleanup function, so dropping the last copy
 * of a picture gives back one reference to its block. The owner holds one more reference while it
 * fills the block, and whoever drops the last one unmaps the memory. Outside Linux pictures are
 * returned as they came.
 */
#include "mmedia/frameblocks.h"

#include <QColorSpace>

#include <cstdint>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace crv::mmedia {

namespace {

constexpr std::size_t kHugePage = 2u << 20;
// Has to be a power of two, as keep() rounds sizes up with a bit mask.
constexpr std::size_t kAlign = 64;

std::atomic<int> g_liveBlocks{0};

#if defined(Q_OS_LINUX)
// Whole huge pages, with at most a quarter of them left over once filled
// with frames of `need` bytes.
std::size_t blockBytesFor(std::size_t need)
{
    // For need = 1,500,000, 2 MiB leaves 597,152 bytes over and 4 MiB leaves 1,194,304, both above
    // a quarter; 6 MiB holds four frames with 291,456 left and is taken. The loop ends at the
    // latest when bytes reaches four times need, since the rest is smaller than one frame. need
    // must not be 0.
    for (std::size_t bytes = kHugePage;; bytes += kHugePage) {
        const std::size_t frames = bytes / need;
        if (frames > 0 && bytes - frames * need <= bytes / 4)
            return bytes;
    }
}
#endif

}  // namespace

struct FrameBlocks::Block {
    char* base = nullptr;
    std::size_t bytes = 0;
    // One for the owner while it fills the block, one per picture.
    std::atomic<int> refs{1};
};

FrameBlocks::~FrameBlocks()
{
    // Gives up the owner's reference only; pictures still in use keep the block mapped.
    if (current_)
        release(current_);
}

int FrameBlocks::liveBlocks()
{
    return g_liveBlocks.load();
}

void FrameBlocks::release(void* block)
{
    auto* b = static_cast<Block*>(block);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' use of the pixels end before the unmapping.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
#if defined(Q_OS_LINUX)
    munmap(b->base, b->bytes);
#endif
    g_liveBlocks.fetch_sub(1);
    delete b;
}

QImage FrameBlocks::keep(const QImage& image)
{
#if defined(Q_OS_LINUX)
    const qsizetype bytes = image.sizeInBytes();
    if (image.isNull() || bytes < kMinFrameBytes || image.depth() < 16)
        return image;
    // Rounds up to a multiple of 64, so the next picture starts aligned: 262,145 bytes take
    // 262,208.
    const std::size_t need = (std::size_t(bytes) + kAlign - 1) & ~(kAlign - 1);
    if (!current_ || used_ + need > current_->bytes) {
        const std::size_t blockBytes = blockBytesFor(need);
        // A huge page more, then trimmed to start on a huge page's boundary.
        const std::size_t mapped = blockBytes + kHugePage;
        void* mapping =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return image;
        char* start = static_cast<char*>(mapping);
        // If the mapping starts 1 MiB past a huge page boundary, base moves up by 1 MiB and the
        // tail cut off below is the other 1 MiB. The extra huge page guarantees that blockBytes
        // still fit after base.
        char* base = reinterpret_cast<char*>(
            (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
        if (base > start)
            munmap(start, std::size_t(base - start));
        const std::size_t tail = mapped - std::size_t(base - start) - blockBytes;
        if (tail > 0)
            munmap(base + blockBytes, tail);
        // Advice only: without huge pages the block is filled page by page.
        madvise(base, blockBytes, MADV_HUGEPAGE);
        auto* block = new Block;
        block->base = base;
        block->bytes = blockBytes;
        g_liveBlocks.fetch_add(1);
        if (current_)
            release(current_);
        current_ = block;
        used_ = 0;
    }
    uchar* bits = reinterpret_cast<uchar*>(current_->base + used_);
    std::memcpy(bits, image.constBits(), std::size_t(bytes));
    // Taken before the QImage exists, because its cleanup will give it back. Relaxed order is
    // enough: the owner's own reference keeps the count above zero.
    current_->refs.fetch_add(1, std::memory_order_relaxed);
    QImage kept(bits, image.width(), image.height(), image.bytesPerLine(), image.format(),
                &FrameBlocks::release, current_);
    // A null QImage has no cleanup to run, so its reference is returned by hand; used_ has not
    // moved and the space is used again.
    if (kept.isNull()) {
        release(current_);
        return image;
    }
    used_ += need;
    // The constructor takes only pixels, size, stride and format. No other copy of kept exists
    // yet, so these setters do not detach it from the block.
    kept.setDevicePixelRatio(image.devicePixelRatio());
    kept.setDotsPerMeterX(image.dotsPerMeterX());
    kept.setDotsPerMeterY(image.dotsPerMeterY());
    kept.setColorSpace(image.colorSpace());
    return kept;
#else
    return image;
#endif
}

}  // namespace crv::mmedia
