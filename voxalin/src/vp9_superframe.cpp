/*
 * Assembles the spatial layers of a VP9 picture into one superframe and rewrites shown layers as
 * hidden ones where asked. SuperFrameBuffer appends layers one after another, passes those to be
 * hidden through VP9HeaderParser, and finish() adds the index that lists the layer sizes. The
 * parser walks the uncompressed header bit by bit with FieldReader, since its fields have no fixed
 * positions, and remembers frame sizes between calls because an inter frame may take its size from
 * a reference. Frames must therefore reach a parser in stream order. RtpVideoClock separately
 * turns RTP timestamps into milliseconds.
 */
#include "voxalin/src/vp9_superframe.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "voxalin/src/log.h"

namespace crv::voxalin {

namespace {

constexpr const char* kHeaderFailed = "Failed to parse/modify VP9 uncompressed header";
constexpr const char* kIncorrectParams = "VP9HeaderParser::parse() incorrect params";

// Decides which message a failed parse logs: NoSpace is reported as wrong parameters, BadHeader as
// a header that could not be parsed.
enum class Outcome { Ok, BadHeader, NoSpace };

// Reads the header's fields most significant bit first from a 64-bit
// cache. A field reaching past the input is a bad header; one reaching past
// the room left for the rewritten header (once a bit has been inserted) is
// out of space. The first failure is kept.
class FieldReader {
public:
    FieldReader(const uint8_t* input, size_t inputSize)
        : input_(input), inputSize_(inputSize), readLimit_(inputSize * 8), limit_(readLimit_)
    {
    }

    size_t readBits() const { return readPos_; }
    Outcome outcome() const { return outcome_; }

    // Fields after this point are written shifted by one bit into an output
    // of capacity bytes; the inserted bit itself must fit as well.
    void insertBit(size_t capacity)
    {
        if (outcome_ != Outcome::Ok)
            return;
        // One bit of the output goes to the inserted bit: with a capacity of 10 bytes, input bits
        // up to 79 can be written, not 80. Capacity must not be 0, or the subtraction would wrap.
        const size_t writeLimit = capacity * 8 - 1;
        if (readPos_ > writeLimit) {
            stop(Outcome::NoSpace);
            return;
        }
        limit_ = std::min(readLimit_, writeLimit);
    }

    // Reads a field of 1 to 32 bits.
    bool field(int bits, uint32_t* value = nullptr)
    {
        const size_t end = readPos_ + static_cast<size_t>(bits);
        if (end > limit_) {
            // A field past the input is a bad header even if it would also overrun the output.
            // After a failure limit_ is 0 and outcome_ is already set, so the first reason
            // survives.
            if (outcome_ == Outcome::Ok)
                stop(end > readLimit_ ? Outcome::BadHeader : Outcome::NoSpace);
            return false;
        }
        // Whatever is left in the cache is discarded and reloaded from readPos_, so a field never
        // has to be joined from two loads.
        if (cached_ < bits)
            refill();
        // The next bit is kept at the top of the cache, so a field of n bits is simply its top n
        // bits.
        if (value)
            *value = static_cast<uint32_t>(cache_ >> (64 - bits));
        cache_ <<= bits;
        cached_ -= bits;
        readPos_ = end;
        return true;
    }

    void fail()
    {
        if (outcome_ == Outcome::Ok)
            stop(Outcome::BadHeader);
    }

private:
    void stop(Outcome outcome)
    {
        outcome_ = outcome;
        // No field ends at 0, so every later read fails too and callers may chain reads without
        // testing outcome() in between.
        limit_ = 0;
    }

    // The next bits from the read position on, at least 57; 0 past the input.
    void refill()
    {
        const size_t byte = readPos_ / 8;
        uint64_t w = 0;
        // The fast path needs 8 whole bytes in the input; near the end bytes are gathered singly,
        // with zeros for those missing. limit_ keeps fields from reaching those zeros.
        if (byte + 8 <= inputSize_) {
            std::memcpy(&w, input_ + byte, 8);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap64(w);
        } else {
            for (size_t i = byte; i < byte + 8; ++i)
                w = (w << 8) | (i < inputSize_ ? input_[i] : 0u);
        }
        // At readPos_ 13 the load starts at byte 1 and drops 5 bits, leaving 59 valid. The worst
        // case drops 7 and leaves 57, enough for the longest field of 32.
        const int skipped = static_cast<int>(readPos_ % 8);
        cache_ = w << skipped;
        cached_ = 64 - skipped;
    }

    const uint8_t* input_;
    size_t inputSize_;
    size_t readLimit_;
    size_t limit_;
    size_t readPos_ = 0;
    // The bits after readPos_, first in the top bit, and how many are valid.
    uint64_t cache_ = 0;
    int cached_ = 0;
    Outcome outcome_ = Outcome::Ok;
};

// Like the other helpers below, returns false once the reader has failed, leaving the reason in
// the reader. A wrong value must go through fail(), so that the reason is recorded.
bool frameSyncCode(FieldReader& c)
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

// The length depends on the profile and the colour space. Profile 0 with colour space 0 takes 3 +
// 1 = 4 bits, profile 1 with the same space 3 + 1 + 2 + 1 = 7. Value 7 is accepted for profiles 1
// and 3 alone, and there skips the three middle bits.
bool colorConfig(FieldReader& c, uint32_t profile)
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

// Sizes are coded minus one: 1279 means 1280, so a parsed size is never 0 and reaches at most
// 65536.
bool readFrameSize(FieldReader& c, int32_t* width, int32_t* height)
{
    uint32_t w = 0;
    uint32_t h = 0;
    if (!c.field(16, &w) || !c.field(16, &h))
        return false;
    *width = static_cast<int32_t>(w) + 1;
    *height = static_cast<int32_t>(h) + 1;
    return true;
}

// The render size does not affect the frame size kept by the parser, so its 32 bits are skipped;
// they still have to be read to reach the next field.
bool renderSize(FieldReader& c)
{
    uint32_t different = 0;
    if (!c.field(1, &different))
        return false;
    return different == 0 || (c.field(16) && c.field(16));
}

// A coded bit, then 8 bits when set.
bool probability(FieldReader& c)
{
    uint32_t coded = 0;
    if (!c.field(1, &coded))
        return false;
    return coded == 0 || c.field(8);
}

// Takes 10 bits without deltas, 11 with deltas enabled but not updated, and up to 59 when all six
// are updated.
bool loopFilter(FieldReader& c)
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
    // Four reference deltas and two mode deltas. The 7 bits are a 6-bit value and its sign,
    // skipped as one field.
    for (int i = 0; i < 4 + 2; ++i) {
        uint32_t update = 0;
        if (!c.field(1, &update))
            return false;
        if (update != 0 && !c.field(7))
            return false;
    }
    return true;
}

// The base index, then three optional deltas of 4 bits and a sign: 11 bits when none is coded, 26
// when all are.
bool quantization(FieldReader& c)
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

// One feature of a segment: an enabled bit, then its value and sign.
inline bool segmentFeature(FieldReader& c, int bits, bool isSigned, uint32_t absolute)
{
    uint32_t featureEnabled = 0;
    if (!c.field(1, &featureEnabled))
        return false;
    if (featureEnabled == 0)
        return true;
    // A feature of 0 bits has no value, just its enabled bit, and field() must not be asked for 0
    // bits.
    if (bits > 0 && !c.field(bits))
        return false;
    if (isSigned) {
        uint32_t sign = 0;
        if (!c.field(1, &sign))
            return false;
        // With absolute values the number replaces the frame's own level, so a negative one is
        // treated as a bad header; as a delta it is valid.
        if (sign != 0 && absolute != 0) {
            c.fail();
            return false;
        }
    }
    return true;
}

bool segmentation(FieldReader& c)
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
        // Seven tree probabilities for the segment map; the three below predict it from the
        // previous frame.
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
    // Alternate quantizer, loop filter, reference frame, skip.
    for (int segment = 0; segment < 8; ++segment)
        if (!segmentFeature(c, 8, true, absolute) || !segmentFeature(c, 6, true, absolute) ||
            !segmentFeature(c, 2, false, absolute) || !segmentFeature(c, 0, false, absolute))
            return false;
    return true;
}

// The number of bits depends on the frame width, so a wrong width would misplace the header size
// that follows. Width 1280 is 160 blocks of 8 pixels and 20 of 64; the least log2 is 0 and the
// largest 2, since 20 >> 2 is 5 but 20 >> 3 is 2. Up to two increment bits are then read.
bool tileInfo(FieldReader& c, int32_t width)
{
    // Widths are never negative (a coded size plus one, or 0 before any).
    const uint64_t sb64Cols = ((static_cast<uint64_t>(std::max(width, 0)) + 7) / 8 + 7) / 8;
    // The least log2 with 64 << log2 >= sb64Cols, and the largest with
    // sb64Cols >> log2 >= 4 (0 when none).
    const int minLog2 = sb64Cols > 64 ? static_cast<int>(std::bit_width(sb64Cols - 1)) - 6 : 0;
    int maxLog2 = std::max(static_cast<int>(std::bit_width(sb64Cols)) - 3, 0);
    if (maxLog2 < minLog2)
        maxLog2 = minLog2;
    int colsLog2 = minLog2;
    // Each 1 bit doubles the columns and a 0 bit ends the run. At the largest value no closing 0
    // is coded, so the loop must stop without reading one.
    while (colsLog2 < maxLog2) {
        uint32_t increment = 0;
        if (!c.field(1, &increment))
            return false;
        if (increment == 0)
            break;
        ++colsLog2;
    }
    // Reachable for very wide frames: a width of 65536 gives 1024 blocks of 64 and a largest log2
    // of 8.
    if (colsLog2 >= 7) {
        c.fail();
        return false;
    }
    uint32_t rows = 0;
    if (!c.field(1, &rows))
        return false;
    return rows == 0 || c.field(1);
}

// Writes the first bits bits of input rewritten as not shown: the show_frame
// bit at showBit cleared, a 0 bit inserted at insertAt when insert is set (the
// bits after it one place later), the rest of the last byte 0.
void writeHiddenHeader(const uint8_t* input, size_t bits, size_t showBit, bool insert,
                       size_t insertAt, uint8_t* output)
{
    // Inserting into 144 bits gives 145, so 19 bytes are written instead of 18. Input byte 18 is
    // then read as well; parse() has made sure that it exists.
    const size_t outBits = bits + (insert ? 1 : 0);
    const size_t written = (outBits + 7) / 8;
    if (!insert) {
        std::memcpy(output, input, written);
    } else {
        const size_t first = insertAt / 8;
        std::memcpy(output, input, first);
        // Eight bytes at a time while they lie in the header, then bytes.
        size_t k = first;
        for (; k + 8 <= written; k += 8) {
            uint64_t w = 0;
            std::memcpy(&w, input + k, 8);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap64(w);
            // The last bit of the byte before moves into the top bit. It comes from input because
            // the output byte is already shifted, which is also why the two buffers must not
            // overlap.
            const uint64_t carry = k > 0 ? uint64_t{input[k - 1]} << 63 : 0;
            w = carry | (w >> 1);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap64(w);
            std::memcpy(output + k, &w, 8);
        }
        unsigned previous = k > 0 ? input[k - 1] : 0u;
        for (; k < written; ++k) {
            const unsigned current = input[k];
            output[k] = static_cast<uint8_t>((previous << 7) | (current >> 1));
            previous = current;
        }
        // The first byte keeps its bits before the inserted one.
        const unsigned kept = (0xFF00u >> (insertAt % 8)) & 0xFFu;
        const unsigned after = 0x7Fu >> (insertAt % 8);
        // The shift also moved the bits ahead of the insertion point, so they are restored here,
        // and the inserted bit falls in neither mask and becomes 0. For insertAt 9, kept is 0x80
        // and after is 0x3F, leaving 0x40 clear.
        output[first] = static_cast<uint8_t>((input[first] & kept) | (output[first] & after));
    }
    // The show_frame bit lies before the insertion point, so its position is the same in input and
    // output. In profile 0 it is bit 6 and the mask clears 0x02.
    output[showBit / 8] &= static_cast<uint8_t>(~(0x80u >> (showBit % 8)));
    // Clears what the copy brought in behind the header. With 145 bits one bit of the last byte is
    // kept, mask 0x80.
    if (outBits % 8 != 0)
        output[written - 1] &= static_cast<uint8_t>(0xFFu << (8 - outBits % 8));
}

}  // namespace

// Returns 0 on failure. With modify it otherwise returns the bytes written to output, at most
// inputSize + 1; without modify any other value just means success and output is not touched.
size_t VP9HeaderParser::parse(const uint8_t* input, size_t inputSize, bool modify, uint8_t* output,
                              size_t capacity)
{
    if (!input || inputSize == 0 || (modify && (!output || capacity < inputSize))) {
        logError(kIncorrectParams);
        return 0;
    }
    FieldReader c(input, inputSize);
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
    // Such a header just names a stored frame to show. It has no size and no show_frame bit to
    // clear, so the size from earlier calls stays in place.
    if (showExisting != 0) {
        if (!c.field(3))
            return failed();
        return copyWhole();
    }

    uint32_t frameType = 0;
    uint32_t showFrame = 0;
    uint32_t errorResilient = 0;
    if (!c.field(1, &frameType))
        return failed();
    const size_t showBit = c.readBits();
    if (!c.field(1, &showFrame))
        return failed();
    // Already hidden, so there is nothing to rewrite.
    if (modify && showFrame == 0)
        return copyWhole();
    if (!c.field(1, &errorResilient))
        return failed();

    int32_t width = width_;
    int32_t height = height_;
    uint32_t refresh = 0;
    // The frame was shown and so had no intra_only bit; hidden, an inter
    // frame needs one, here.
    const size_t intraOnlyAt = c.readBits();
    if (frameType == 0) {
        if (!frameSyncCode(c) || !colorConfig(c, profile) || !readFrameSize(c, &width, &height) ||
            !renderSize(c))
            return failed();
        // A key frame uses no references and replaces all eight stored frames, hence the refresh
        // value with every bit set.
        refFrameIndex_ = {-1, -1, -1};
        refresh = 0xFF;
    } else {
        // Has to come before the next read: from here on each field lands one bit later in the
        // output, and the reader must count that against the capacity.
        if (modify)
            c.insertBit(capacity);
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
        // The first reference flagged here supplies the frame size, and no further flags are coded
        // after it. The index was read from 3 bits, so it is between 0 and 7.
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
    // The size is known, and frameSize() needs nothing beyond it. The rest of the header is walked
    // just to find where it ends.
    if (!modify)
        return 1;

    // These two bits are coded only when error resilience is off.
    if (errorResilient == 0 && (!c.field(1) || !c.field(1)))
        return failed();
    if (!c.field(2) || !loopFilter(c) || !quantization(c) || !segmentation(c) ||
        !tileInfo(c, width))
        return failed();
    uint32_t headerSize = 0;
    if (!c.field(16, &headerSize))
        return failed();
    // The uncompressed header is padded to a whole byte, so the data behind it can be copied
    // bytewise even when the header grows by a bit.
    const size_t headerEnd = (c.readBits() + 7) / 8;
    // headerSize is the length of the compressed header that follows. It must be nonzero and leave
    // at least one byte of tile data: with 1000 input bytes and headerEnd 18, it may be at most
    // 981.
    if (headerSize == 0 || headerSize >= inputSize - headerEnd) {
        c.fail();
        return failed();
    }

    const bool insert = frameType != 0;
    const size_t written = (c.readBits() + (insert ? 1 : 0) + 7) / 8;
    const size_t rest = inputSize - headerEnd;
    // Subtracting after the first test avoids an overflowing sum. The output can need one byte
    // more than the input, which the check on entry does not cover.
    if (written > capacity || rest > capacity - written) {
        logError(kIncorrectParams);
        return 0;
    }
    writeHiddenHeader(input, c.readBits(), showBit, insert, intraOnlyAt, output);
    std::memcpy(output + written, input + headerEnd, rest);
    return written + rest;
}

bool VP9HeaderParser::frameSize(const uint8_t* input, size_t inputSize, int32_t* width,
                                int32_t* height)
{
    // On failure width and height are left as the caller set them.
    if (!input || inputSize == 0 || parse(input, inputSize, false, nullptr, 0) == 0)
        return false;
    *width = width_;
    *height = height_;
    return true;
}

// All sizes share the width that the largest needs, and a marker byte stands at either end. Sizes
// 300 and 5000 need 2 bytes apiece, so the index takes 2 * 2 + 2 = 6. The limits are exclusive:
// 255 already takes 2 bytes.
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

// Appends the index behind the layers and advances *used past it. The arguments are checked before
// anything is written, so a refused call leaves buffer and *used unchanged.
bool addVP9SuperFrameIndex(uint8_t* buffer, size_t capacity, size_t* used,
                           const std::vector<uint64_t>& layerSizes)
{
    if (!buffer || !used || *used == 0) {
        logError("addVP9SuperFrameIndex() invalied params");
        return false;
    }
    const size_t n = layerSizes.size();
    const size_t indexSize = vp9SuperFrameIndexSize(layerSizes);
    // The count is stored minus one in 3 bits, hence at most 8 layers. Refusing 0 here also
    // protects the division below.
    if (n == 0 || n > 8 || *used > capacity || indexSize > capacity - *used) {
        logError("addVP9SuperFrameIndex() failed to add superframe index");
        return false;
    }
    const size_t bytesPerSize = (indexSize - 2) / n;
    // For sizes 300 and 5000 the marker is 0xC0 | 0x08 | 0x01 = 0xC9.
    const uint8_t marker = static_cast<uint8_t>(0xC0 | ((bytesPerSize - 1) << 3) | (n - 1));
    uint8_t* out = buffer + *used;
    *out++ = marker;
    // Sizes are stored low byte first, so the whole index for 300 and 5000 reads C9 2C 01 88 13
    // C9. The closing marker lets a decoder find the index from the last byte of the frame.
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

// Takes each size off what is left instead of adding them up, so huge sizes cannot wrap around.
// For an image of 100 bytes, 60 and 40 fit while 60 and 41 do not; unused bytes are accepted.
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

// Failed leaves the layers gathered so far in place, whereas NoSpace discards the whole picture.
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
        // The parser belongs to the buffer and is untouched by reset(), so the reference sizes it
        // learned carry over to the next picture.
        written = parser_.parse(data, size, true, buffer_.get() + used_, left);
        if (written == 0)
            return Result::Failed;
    } else {
        std::memcpy(buffer_.get() + used_, data, size);
    }
    used_ += written;
    // The index must list sizes as they stand in the buffer, so the length after rewriting is
    // recorded, not the input's.
    layerSizes_.push_back(written);
    return Result::Ok;
}

// Call it once per picture, after the last layer: used_ then includes the index, and a second call
// would append another. A single layer is an ordinary frame and gets none.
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
    // Logged before reset(), which would set the reported fill level to 0. Afterwards the next
    // layer starts a new picture at the front of the buffer.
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
    // Any step backwards counts as a wrap of the 32-bit counter, so timestamps must come in order;
    // an equal one is no wrap. After 4294967290, a timestamp of 84 is taken as 4294967380.
    if (rtpTimestamp < lastRtpTimestamp_)
        wrapOffset_ += int64_t{1} << 32;
    lastRtpTimestamp_ = rtpTimestamp;
    const float scaled = static_cast<float>((wrapOffset_ + rtpTimestamp) * 1000);
    // Video RTP clocks run at 90 kHz, and 0.5 rounds to the nearest millisecond: 180000 ticks give
    // 2000.
    return static_cast<int64_t>(scaled / 90000.0 + 0.5);
}

// Needed before a new stream, whose lower first timestamp would otherwise pass for a wrap.
void RtpVideoClock::reset()
{
    wrapOffset_ = 0;
    lastRtpTimestamp_ = 0;
}

}  // namespace crv::voxalin
