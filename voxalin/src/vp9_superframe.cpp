#include "voxalin/src/vp9_superframe.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "voxalin/src/log.h"

namespace crv::voxalin {

namespace {

constexpr const char* kHeaderFailed = "Failed to parse/modify VP9 uncompressed header";
constexpr const char* kIncorrectParams = "VP9HeaderParser::parse() incorrect params";

enum class Outcome { Ok, BadHeader, NoSpace };

// Reads the header most significant bit first and, when writing, echoes
// every field into the output unless told otherwise.
class HeaderCopier {
public:
    HeaderCopier(const uint8_t* input, size_t inputSize, uint8_t* output, size_t capacity)
        : input_(input), inputSize_(inputSize), output_(output), capacity_(capacity)
    {
    }

    bool writing() const { return output_ != nullptr; }
    size_t readBits() const { return readPos_; }
    size_t writtenBits() const { return writePos_; }
    Outcome outcome() const { return outcome_; }

    // Reads a field only.
    bool take(int bits, uint32_t* value)
    {
        if (outcome_ != Outcome::Ok)
            return false;
        if (readPos_ + static_cast<size_t>(bits) > inputSize_ * 8) {
            outcome_ = Outcome::BadHeader;
            return false;
        }
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i, ++readPos_)
            v = (v << 1) | ((input_[readPos_ / 8] >> (7 - readPos_ % 8)) & 1u);
        *value = v;
        return true;
    }

    // Writes a field only (nothing in parse-only mode).
    bool put(int bits, uint32_t value)
    {
        if (outcome_ != Outcome::Ok)
            return false;
        if (!writing())
            return true;
        if (writePos_ + static_cast<size_t>(bits) > capacity_ * 8) {
            outcome_ = Outcome::NoSpace;
            return false;
        }
        for (int i = bits - 1; i >= 0; --i, ++writePos_) {
            uint8_t& byte = output_[writePos_ / 8];
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (writePos_ % 8));
            if (writePos_ % 8 == 0)
                byte = 0;
            if ((value >> i) & 1u)
                byte |= mask;
        }
        return true;
    }

    // Reads a field and writes it unchanged.
    bool field(int bits, uint32_t* value = nullptr)
    {
        uint32_t v = 0;
        if (!take(bits, &v) || !put(bits, v))
            return false;
        if (value)
            *value = v;
        return true;
    }

    void fail() { outcome_ = Outcome::BadHeader; }

private:
    const uint8_t* input_;
    size_t inputSize_;
    uint8_t* output_;
    size_t capacity_;
    size_t readPos_ = 0;
    size_t writePos_ = 0;
    Outcome outcome_ = Outcome::Ok;
};

bool frameSyncCode(HeaderCopier& c)
{
    uint32_t code = 0;
    if (!c.field(24, &code))
        return false;
    if (code != 0x498342) {
        c.fail();
        return false;
    }
    return true;
}

bool colorConfig(HeaderCopier& c, uint32_t profile)
{
    if (profile >= 2 && !c.field(1))
        return false;
    uint32_t colorSpace = 0;
    if (!c.field(3, &colorSpace))
        return false;
    const bool oddProfile = profile == 1 || profile == 3;
    if (colorSpace != 7) {
        if (!c.field(1))
            return false;
        if (oddProfile && (!c.field(1) || !c.field(1)))
            return false;
    } else if (!oddProfile) {
        c.fail();
        return false;
    }
    if (oddProfile) {
        uint32_t reserved = 0;
        if (!c.field(1, &reserved))
            return false;
        if (reserved != 0) {
            c.fail();
            return false;
        }
    }
    return true;
}

bool readFrameSize(HeaderCopier& c, int32_t* width, int32_t* height)
{
    uint32_t w = 0;
    uint32_t h = 0;
    if (!c.field(16, &w) || !c.field(16, &h))
        return false;
    *width = static_cast<int32_t>(w) + 1;
    *height = static_cast<int32_t>(h) + 1;
    return true;
}

bool renderSize(HeaderCopier& c)
{
    uint32_t different = 0;
    if (!c.field(1, &different))
        return false;
    return different == 0 || (c.field(16) && c.field(16));
}

// A coded bit, then 8 bits when set.
bool probability(HeaderCopier& c)
{
    uint32_t coded = 0;
    if (!c.field(1, &coded))
        return false;
    return coded == 0 || c.field(8);
}

bool loopFilter(HeaderCopier& c)
{
    uint32_t deltaEnabled = 0;
    if (!c.field(6) || !c.field(3) || !c.field(1, &deltaEnabled))
        return false;
    if (deltaEnabled == 0)
        return true;
    uint32_t deltaUpdate = 0;
    if (!c.field(1, &deltaUpdate))
        return false;
    if (deltaUpdate == 0)
        return true;
    for (int i = 0; i < 4 + 2; ++i) {
        uint32_t update = 0;
        if (!c.field(1, &update))
            return false;
        if (update != 0 && !c.field(7))
            return false;
    }
    return true;
}

bool quantization(HeaderCopier& c)
{
    if (!c.field(8))
        return false;
    for (int i = 0; i < 3; ++i) {
        uint32_t coded = 0;
        if (!c.field(1, &coded))
            return false;
        if (coded != 0 && !c.field(5))
            return false;
    }
    return true;
}

bool segmentation(HeaderCopier& c)
{
    uint32_t enabled = 0;
    if (!c.field(1, &enabled))
        return false;
    if (enabled == 0)
        return true;
    uint32_t updateMap = 0;
    if (!c.field(1, &updateMap))
        return false;
    if (updateMap != 0) {
        for (int i = 0; i < 7; ++i)
            if (!probability(c))
                return false;
        uint32_t temporalUpdate = 0;
        if (!c.field(1, &temporalUpdate))
            return false;
        if (temporalUpdate != 0)
            for (int i = 0; i < 3; ++i)
                if (!probability(c))
                    return false;
    }
    uint32_t updateData = 0;
    if (!c.field(1, &updateData))
        return false;
    if (updateData == 0)
        return true;
    uint32_t absolute = 0;
    if (!c.field(1, &absolute))
        return false;
    constexpr int kFeatureBits[4] = {8, 6, 2, 0};
    constexpr bool kFeatureSigned[4] = {true, true, false, false};
    for (int segment = 0; segment < 8; ++segment) {
        for (int feature = 0; feature < 4; ++feature) {
            uint32_t featureEnabled = 0;
            if (!c.field(1, &featureEnabled))
                return false;
            if (featureEnabled == 0)
                continue;
            if (kFeatureBits[feature] > 0 && !c.field(kFeatureBits[feature]))
                return false;
            if (kFeatureSigned[feature]) {
                uint32_t sign = 0;
                if (!c.field(1, &sign))
                    return false;
                if (sign != 0 && absolute != 0) {
                    c.fail();
                    return false;
                }
            }
        }
    }
    return true;
}

bool tileInfo(HeaderCopier& c, int32_t width)
{
    const int64_t sb64Cols = ((static_cast<int64_t>(width) + 7) / 8 + 7) / 8;
    int minLog2 = 0;
    while ((int64_t{64} << minLog2) < sb64Cols)
        ++minLog2;
    int maxLog2 = 0;
    while ((sb64Cols >> (maxLog2 + 1)) >= 4)
        ++maxLog2;
    if (maxLog2 < minLog2)
        maxLog2 = minLog2;
    int colsLog2 = minLog2;
    while (colsLog2 < maxLog2) {
        uint32_t increment = 0;
        if (!c.field(1, &increment))
            return false;
        if (increment == 0)
            break;
        ++colsLog2;
    }
    if (colsLog2 >= 7) {
        c.fail();
        return false;
    }
    uint32_t rows = 0;
    if (!c.field(1, &rows))
        return false;
    return rows == 0 || c.field(1);
}

}  // namespace

size_t VP9HeaderParser::parse(const uint8_t* input, size_t inputSize, bool modify, uint8_t* output,
                              size_t capacity)
{
    if (!input || inputSize == 0 || (modify && (!output || capacity < inputSize))) {
        logError(kIncorrectParams);
        return 0;
    }
    HeaderCopier c(input, inputSize, modify ? output : nullptr, capacity);
    // Copies the whole input unchanged (it fits: capacity >= inputSize).
    auto copyWhole = [&]() -> size_t {
        if (modify)
            std::memcpy(output, input, inputSize);
        return inputSize;
    };
    auto failed = [&]() -> size_t {
        logError(c.outcome() == Outcome::NoSpace ? kIncorrectParams : kHeaderFailed);
        return 0;
    };

    uint32_t marker = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    if (!c.field(2, &marker))
        return failed();
    if (marker != 2) {
        c.fail();
        return failed();
    }
    if (!c.field(1, &low) || !c.field(1, &high))
        return failed();
    const uint32_t profile = 2 * high + low;
    if (profile == 3) {
        uint32_t reserved = 0;
        if (!c.field(1, &reserved))
            return failed();
        if (reserved != 0) {
            c.fail();
            return failed();
        }
    }

    uint32_t showExisting = 0;
    if (!c.field(1, &showExisting))
        return failed();
    if (showExisting != 0) {
        if (!c.take(3, &showExisting))
            return failed();
        return copyWhole();
    }

    uint32_t frameType = 0;
    uint32_t showFrame = 0;
    uint32_t errorResilient = 0;
    if (!c.field(1, &frameType) || !c.take(1, &showFrame))
        return failed();
    if (modify && showFrame == 0)
        return copyWhole();
    if (!c.put(1, modify ? 0 : showFrame) || !c.field(1, &errorResilient))
        return failed();

    int32_t width = width_;
    int32_t height = height_;
    uint32_t refresh = 0;
    if (frameType == 0) {
        if (!frameSyncCode(c) || !colorConfig(c, profile) || !readFrameSize(c, &width, &height) ||
            !renderSize(c))
            return failed();
        refFrameIndex_ = {-1, -1, -1};
        refresh = 0xFF;
    } else {
        // The frame was shown and so had no intra_only bit; hidden, it needs one.
        if (!c.put(1, 0))
            return failed();
        if (errorResilient == 0 && !c.field(2))
            return failed();
        if (!c.field(8, &refresh))
            return failed();
        for (int i = 0; i < 3; ++i) {
            uint32_t index = 0;
            if (!c.field(3, &index) || !c.field(1))
                return failed();
            refFrameIndex_[i] = static_cast<int32_t>(index);
        }
        bool found = false;
        for (int i = 0; i < 3 && !found; ++i) {
            uint32_t foundRef = 0;
            if (!c.field(1, &foundRef))
                return failed();
            if (foundRef != 0) {
                found = true;
                width = refFrameSize_[refFrameIndex_[i]].first;
                height = refFrameSize_[refFrameIndex_[i]].second;
            }
        }
        if (!found && !readFrameSize(c, &width, &height))
            return failed();
        if (!renderSize(c))
            return failed();
        uint32_t switchable = 0;
        if (!c.field(1) || !c.field(1, &switchable))
            return failed();
        if (switchable == 0 && !c.field(2))
            return failed();
    }
    width_ = width;
    height_ = height;
    for (int slot = 0; slot < 8; ++slot)
        if (refresh & (0x80u >> slot))
            refFrameSize_[slot] = {width, height};
    if (!modify)
        return 1;

    if (errorResilient == 0 && (!c.field(1) || !c.field(1)))
        return failed();
    if (!c.field(2) || !loopFilter(c) || !quantization(c) || !segmentation(c) ||
        !tileInfo(c, width))
        return failed();
    uint32_t headerSize = 0;
    if (!c.field(16, &headerSize))
        return failed();
    const size_t headerEnd = (c.readBits() + 7) / 8;
    if (headerSize == 0 || headerSize >= inputSize - headerEnd) {
        c.fail();
        return failed();
    }

    // The rest of the last written byte stays 0 (put clears each new byte).
    const size_t written = (c.writtenBits() + 7) / 8;
    const size_t rest = inputSize - headerEnd;
    if (written > capacity || rest > capacity - written) {
        logError(kIncorrectParams);
        return 0;
    }
    std::memcpy(output + written, input + headerEnd, rest);
    return written + rest;
}

bool VP9HeaderParser::frameSize(const uint8_t* input, size_t inputSize, int32_t* width,
                                int32_t* height)
{
    if (!input || inputSize == 0 || parse(input, inputSize, false, nullptr, 0) == 0)
        return false;
    *width = width_;
    *height = height_;
    return true;
}

size_t vp9SuperFrameIndexSize(const std::vector<uint64_t>& layerSizes)
{
    uint64_t largest = 0;
    for (uint64_t size : layerSizes)
        largest = std::max(largest, size);
    size_t bytes = 4;
    if (largest < 255)
        bytes = 1;
    else if (largest < 65535)
        bytes = 2;
    else if (largest < 16777215)
        bytes = 3;
    return bytes * layerSizes.size() + 2;
}

bool addVP9SuperFrameIndex(uint8_t* buffer, size_t capacity, size_t* used,
                           const std::vector<uint64_t>& layerSizes)
{
    if (!buffer || !used || *used == 0) {
        logError("addVP9SuperFrameIndex() invalied params");
        return false;
    }
    const size_t n = layerSizes.size();
    const size_t indexSize = vp9SuperFrameIndexSize(layerSizes);
    if (n == 0 || n > 8 || *used > capacity || indexSize > capacity - *used) {
        logError("addVP9SuperFrameIndex() failed to add superframe index");
        return false;
    }
    const size_t bytesPerSize = (indexSize - 2) / n;
    const uint8_t marker = static_cast<uint8_t>(0xC0 | ((bytesPerSize - 1) << 3) | (n - 1));
    uint8_t* out = buffer + *used;
    *out++ = marker;
    for (uint64_t size : layerSizes)
        for (size_t b = 0; b < bytesPerSize; ++b)
            *out++ = static_cast<uint8_t>(size >> (8 * b));
    *out = marker;
    uint8_t* first = buffer + *used;
    *used += indexSize;
    if (*first != marker || *out != marker) {
        logError("addVP9SuperFrameIndex() failed to add superframe index");
        return false;
    }
    return true;
}

bool spatialLayersFit(size_t imageSize, const std::vector<uint64_t>& layerSizes)
{
    size_t left = imageSize;
    for (uint64_t size : layerSizes) {
        if (size > left)
            return false;
        left -= size;
    }
    return true;
}

SuperFrameBuffer::SuperFrameBuffer(const char* owner, size_t capacity)
    : owner_(owner), capacity_(capacity), buffer_(std::make_unique<uint8_t[]>(capacity))
{
}

SuperFrameBuffer::Result SuperFrameBuffer::addLayer(const uint8_t* data, size_t size, bool hidden)
{
    if (!data || size == 0)
        return Result::Failed;
    const size_t left = capacity_ - used_;
    // A rewritten layer gains at most one byte (the intra_only bit).
    if (size > left || (hidden && size + 1 > left))
        return noSpace(size);
    size_t written = size;
    if (hidden) {
        written = parser_.parse(data, size, true, buffer_.get() + used_, left);
        if (written == 0)
            return Result::Failed;
    } else {
        std::memcpy(buffer_.get() + used_, data, size);
    }
    used_ += written;
    layerSizes_.push_back(written);
    return Result::Ok;
}

SuperFrameBuffer::Result SuperFrameBuffer::finish()
{
    if (layerSizes_.size() < 2)
        return Result::Ok;
    const size_t indexSize = vp9SuperFrameIndexSize(layerSizes_);
    if (indexSize > capacity_ - used_)
        return noSpace(indexSize);
    return addVP9SuperFrameIndex(buffer_.get(), capacity_, &used_, layerSizes_) ? Result::Ok
                                                                                : Result::Failed;
}

SuperFrameBuffer::Result SuperFrameBuffer::noSpace(size_t needed)
{
    log(2, std::string(owner_) + ": picture does not fit the assembly buffer ( [used] =", used_,
        ", [needed] =", needed, ", [capacity] =", capacity_, ")");
    reset();
    return Result::NoSpace;
}

void SuperFrameBuffer::reset()
{
    used_ = 0;
    layerSizes_.clear();
}

int64_t RtpVideoClock::timeMs(uint32_t rtpTimestamp)
{
    if (rtpTimestamp < lastRtpTimestamp_)
        wrapOffset_ += int64_t{1} << 32;
    lastRtpTimestamp_ = rtpTimestamp;
    const float scaled = static_cast<float>((wrapOffset_ + rtpTimestamp) * 1000);
    return static_cast<int64_t>(scaled / 90000.0 + 0.5);
}

void RtpVideoClock::reset()
{
    wrapOffset_ = 0;
    lastRtpTimestamp_ = 0;
}

}  // namespace crv::voxalin
