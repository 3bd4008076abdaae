// VP9 superframes for recording: the uncompressed frame header read and
// rewritten as not shown, the superframe index, the layers of one picture
// joined in a bounded buffer, and RTP video timestamps in milliseconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace crv::voxalin {

class VP9HeaderParser {
public:
    // With modify false reads the header and updates the sizes: 1 on success,
    // the input size for a frame that shows an existing frame. With modify
    // true writes the frame with show_frame 0 into output (never more than
    // capacity bytes) and answers the bytes written. 0 on failure.
    size_t parse(const uint8_t* input, size_t inputSize, bool modify, uint8_t* output,
                 size_t capacity);

    // The size of the frame, read without modification; false on empty input
    // or a failed parse.
    bool frameSize(const uint8_t* input, size_t inputSize, int32_t* width, int32_t* height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::array<int32_t, 3>& refFrameIndex() const { return refFrameIndex_; }
    const std::array<std::pair<int32_t, int32_t>, 8>& refFrameSize() const { return refFrameSize_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::array<int32_t, 3> refFrameIndex_{-1, -1, -1};
    std::array<std::pair<int32_t, int32_t>, 8> refFrameSize_{};
};

// Appends the superframe index of the layers after the used bytes of buffer
// and adds its length to *used. Nothing is written when the index would not
// fit in capacity bytes (false).
bool addVP9SuperFrameIndex(uint8_t* buffer, size_t capacity, size_t* used,
                           const std::vector<uint64_t>& layerSizes);

// The bytes the superframe index of these layers takes.
size_t vp9SuperFrameIndexSize(const std::vector<uint64_t>& layerSizes);

// Whether spatial layers of these sizes, one after another, lie within an
// image of imageSize bytes.
bool spatialLayersFit(size_t imageSize, const std::vector<uint64_t>& layerSizes);

// The frames of one picture joined in a buffer of fixed capacity.
class SuperFrameBuffer {
public:
    static constexpr size_t kDefaultCapacity = 2 * 1024 * 1024;

    enum class Result { Ok, Failed, NoSpace };

    // owner starts the line logged for a picture that does not fit.
    explicit SuperFrameBuffer(const char* owner, size_t capacity = kDefaultCapacity);

    // Appends one layer, rewritten as not shown when hidden, else unchanged.
    // NoSpace when it might not fit: nothing is written, the picture so far
    // is dropped and one line is logged.
    Result addLayer(const uint8_t* data, size_t size, bool hidden);
    // Appends the superframe index when more than one layer is held; NoSpace
    // as for addLayer.
    Result finish();
    void reset();

    const uint8_t* data() const { return buffer_.get(); }
    size_t size() const { return used_; }
    size_t capacity() const { return capacity_; }
    const std::vector<uint64_t>& layerSizes() const { return layerSizes_; }
    VP9HeaderParser& parser() { return parser_; }

private:
    Result noSpace(size_t needed);

    const char* owner_;
    const size_t capacity_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::vector<uint64_t> layerSizes_;
    size_t used_ = 0;
    VP9HeaderParser parser_;
};

// 90 kHz RTP video timestamps in milliseconds, still rising after the 32-bit
// timestamp wraps around.
class RtpVideoClock {
public:
    int64_t timeMs(uint32_t rtpTimestamp);
    void reset();

private:
    int64_t wrapOffset_ = 0;
    uint32_t lastRtpTimestamp_ = 0;
};

}  // namespace crv::voxalin
