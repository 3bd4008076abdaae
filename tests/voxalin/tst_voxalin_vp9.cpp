// VP9 superframes for recording: the uncompressed header rewritten as not
// shown, the superframe index, bounded assembly and RTP time in milliseconds,
// on headers written bit by bit and on frames of FFmpeg's VP9 codecs.
#include <QByteArray>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include "tests/voxalin/ffmpegdecode.h"
#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/log.h"
#include "voxalin/src/vp9_superframe.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

const std::string kHeaderFailed = "Failed to parse/modify VP9 uncompressed header";

// Most significant bit first, as the VP9 bitstream is read.
class BitWriter {
public:
    // Appends the lowest `bits` bits of value, highest first, and drops whatever lies above them.
    // put(3, 1) adds 0, 0, 1, while put(1, 3) adds a single 1.
    void put(int bits, uint32_t value)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A zero byte is opened when the previous one is full, so 0 bits need no write and the
            // unused tail of the last byte is already zero padding. A header of 119 bits takes 15
            // bytes, the last bit of which is padding.
            if (pos_ % 8 == 0)
                bytes_.append('\0');
            if ((value >> i) & 1u)
                bytes_[bytes_.size() - 1] =
                    static_cast<char>(bytes_.back() | static_cast<char>(0x80u >> (pos_ % 8)));
            ++pos_;
        }
    }
    // The exact bit count, which bytes() cannot give because it rounds up to whole bytes.
    // byteAligned() depends on the difference.
    size_t bits() const { return pos_; }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    size_t pos_ = 0;
};

// The fields of a crafted frame; the header is followed by headerSize bytes
// of compressed header and a few bytes of tile data.
struct Vp9Frame {
    // The defaults describe a well-formed shown key frame of 320 x 240. Each test changes just the
    // fields it is about, so a new default here shifts the header lengths that several tests count
    // on.
    uint32_t marker = 2;
    int profile = 0;
    bool key = true;
    bool show = true;
    bool errorResilient = false;
    // Written for a hidden inter frame (what the rewrite must produce).
    bool intraOnlyBit = false;
    // Written for key frames alone. An inter frame carries no sync code, so changing this on one
    // has no effect.
    uint32_t syncCode = 0x498342;
    // Widths must stay at 448 or less, because the writer emits no tile column bit. A width of 448
    // gives 7 superblock columns, but 449 gives 8, and from 8 columns on the header holds at least
    // one such bit and the fields after it would be misread.
    int width = 320;
    int height = 240;
    uint32_t refresh = 0x01;
    // The slots, 0 to 7, that the three references of an inter frame point to. A reference's size
    // is whatever an earlier frame left in its slot, so an inter frame needs a key frame parsed
    // before it.
    uint32_t refIdx[3] = {0, 1, 2};
    // The reference whose size an inter frame takes, or -1 for its own size.
    int foundRef = 0;
    // How many of the six loop filter deltas are coded, at 7 extra bits each. Together with
    // deltaQs, at 5 extra bits each, it lets a header be stretched without changing what the tests
    // check.
    int loopFilterUpdates = 0;
    int deltaQs = 0;
    // Used twice: written into the header as the compressed header's length and used by payload()
    // to produce that many bytes. Zero tileBytes therefore gives a frame that ends exactly with
    // its compressed header.
    uint32_t headerSize = 4;
    int tileBytes = 6;
};

// Writes the fields in bitstream order, since VP9 has no field tags and one missing or extra bit
// shifts everything after it. The optional bits result gives the length before padding. A default
// key frame comes to 119 bits, a default inter frame to 84.
QByteArray uncompressedHeader(const Vp9Frame& f, size_t* bits = nullptr)
{
    BitWriter w;
    w.put(2, f.marker);
    w.put(1, f.profile & 1);
    w.put(1, f.profile >> 1);
    // Profile 3 is followed by a reserved zero bit that the other profiles lack. It would move
    // show_frame one place to the right, so the fixed mask in showFrameBit() holds for profiles 0
    // to 2.
    if (f.profile == 3)
        w.put(1, 0);
    w.put(1, 0);  // show_existing_frame
    w.put(1, f.key ? 0 : 1);
    w.put(1, f.show ? 1 : 0);
    w.put(1, f.errorResilient ? 1 : 0);
    if (f.key) {
        w.put(24, f.syncCode);
        if (f.profile >= 2)
            w.put(1, 0);  // ten_or_twelve_bit
        w.put(3, 1);      // color_space BT.601
        w.put(1, 0);      // color_range
        // Profiles 1 and 3 spell out their chroma subsampling, here 4:2:2, because 4:2:0 belongs
        // to profiles 0 and 2. The three extra bits make these key frame headers longer than those
        // of the even profiles.
        if (f.profile == 1 || f.profile == 3) {
            w.put(1, 1);  // subsampling_x
            w.put(1, 0);  // subsampling_y
            w.put(1, 0);  // reserved_zero
        }
        // Sizes are stored minus one, so 320 is written as 319 and a size of zero cannot be
        // expressed.
        w.put(16, f.width - 1);
        w.put(16, f.height - 1);
        w.put(1, 0);  // render_and_frame_size_different
    } else {
        // VP9 reads intra_only just for inter frames that are not shown, directly after
        // error_resilient_mode. That is why hiding an inter frame lengthens its header by one bit
        // while hiding a key frame does not.
        if (f.intraOnlyBit)
            w.put(1, 0);
        if (!f.errorResilient)
            w.put(2, 0);  // reset_frame_context
        w.put(8, f.refresh);
        for (uint32_t idx : f.refIdx) {
            w.put(3, idx);
            w.put(1, 0);  // ref_frame_sign_bias
        }
        // One found_ref bit per reference, ending at the first 1. A foundRef of 1 writes 0, 1 and
        // leaves out the third bit; -1 writes three zeros, and the explicit size must then follow.
        for (int i = 0; i < 3; ++i) {
            const bool found = i == f.foundRef;
            w.put(1, found ? 1 : 0);
            if (found)
                break;
        }
        if (f.foundRef < 0) {
            w.put(16, f.width - 1);
            w.put(16, f.height - 1);
        }
        w.put(1, 0);  // render_and_frame_size_different
        w.put(1, 1);  // allow_high_precision_mv
        w.put(1, 1);  // is_filter_switchable
    }
    // An error-resilient frame leaves these two bits out, as it does reset_frame_context above, so
    // the same field values give a shorter header.
    if (!f.errorResilient) {
        w.put(1, 1);  // refresh_frame_context
        w.put(1, 0);  // frame_parallel_decoding_mode
    }
    w.put(2, 0);   // frame_context_idx
    w.put(6, 20);  // loop_filter_level
    w.put(3, 0);   // loop_filter_sharpness
    w.put(1, 1);   // loop_filter_delta_enabled
    w.put(1, 1);   // loop_filter_delta_update
    // The first loopFilterUpdates of the six deltas, four for references and two for modes, are
    // coded as a 1 and seven bits. The others cost a single 0 bit.
    for (int i = 0; i < 6; ++i) {
        const bool update = i < f.loopFilterUpdates;
        w.put(1, update ? 1 : 0);
        if (update)
            w.put(7, 0x41);
    }
    w.put(8, 60);  // base_q_idx
    for (int i = 0; i < 3; ++i) {
        const bool coded = i < f.deltaQs;
        w.put(1, coded ? 1 : 0);
        if (coded)
            w.put(5, 0x13);
    }
    w.put(1, 0);  // segmentation_enabled
    // 320 pixels are five superblocks: no tile column bits.
    w.put(1, 0);  // tile_rows_log2
    w.put(16, f.headerSize);
    if (bits)
        *bits = w.bits();
    return w.bytes();
}

// Fills the rest with bytes counting up from 0xA0, so a copy that is shifted, cut or starts at the
// wrong offset differs from the expected bytes. The defaults give ten bytes, 0xA0 to 0xA9.
QByteArray payload(const Vp9Frame& f)
{
    QByteArray out;
    for (uint32_t i = 0; i < f.headerSize + static_cast<uint32_t>(f.tileBytes); ++i)
        out.append(static_cast<char>(0xA0 + i));
    return out;
}

QByteArray frame(const Vp9Frame& f)
{
    return uncompressedHeader(f) + payload(f);
}

// The frame with its header made to end on a byte boundary.
Vp9Frame byteAligned(Vp9Frame f)
{
    // Tries the optional deltas until the length is a multiple of 8. The default key frame has 119
    // bits and stops at one q delta and four filter deltas: 119 + 5 + 28 = 152 bits, 19 bytes. The
    // default inter frame has 84 bits and stops at four filter deltas: 112 bits, 14 bytes.
    for (int dq = 0; dq <= 3; ++dq) {
        for (int lf = 0; lf <= 6; ++lf) {
            f.deltaQs = dq;
            f.loopFilterUpdates = lf;
            size_t bits = 0;
            uncompressedHeader(f, &bits);
            if (bits % 8 == 0)
                return f;
        }
    }
    // Reached when no combination fits. The frame comes back with the last one tried and is not
    // aligned, so a caller that relies on alignment has to check it, as rewriteHeader_data() does.
    return f;
}

size_t headerBits(const Vp9Frame& f)
{
    size_t bits = 0;
    uncompressedHeader(f, &bits);
    return bits;
}

// The same frame as the rewrite should give it: not shown, an inter frame
// with its intra_only bit.
Vp9Frame hidden(Vp9Frame f)
{
    f.show = false;
    // A key frame has no intra_only field, so the bit is asked for just when the frame is an inter
    // frame.
    f.intraOnlyBit = !f.key;
    return f;
}

// Counts the level 2 log lines from index `from` on that contain text. Callers take logSize()
// before the step under test, so lines left by earlier tests do not count.
int errorLinesSince(size_t from, const std::string& text)
{
    int n = 0;
    const std::vector<LogLine> lines = logSnapshot();
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].level == 2 && lines[i].text.find(text) != std::string::npos)
            ++n;
    return n;
}

const uint8_t* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const uint8_t*>(a.constData());
}

using EncoderOptions = std::vector<std::pair<const char*, const char*>>;

// Encodes count moving test pictures with FFmpeg's libvpx VP9 encoder, one
// packet per picture (no hidden alternate reference frames).
std::vector<QByteArray> encodeVp9(int width, int height, int count, bool errorResilient,
                                  const EncoderOptions& options = {})
{
    // Each setup failure returns this list while it is still empty, and a failure during encoding
    // returns an empty list instead of a partial one. Callers compare the packet count first, so a
    // missing encoder or an unknown option shows up there.
    std::vector<QByteArray> packets;
    const AVCodec* codec = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!codec)
        return packets;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    // Far more than the handful of pictures the tests encode, so the first packet is meant to be
    // the one key frame and the rest inter frames.
    ctx->gop_size = 100;
    ctx->bit_rate = 500000;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(ctx->priv_data, "cpu-used", 8, 0);
    // With no look-ahead and no alternate reference frames, the encoder has no reason to hold
    // pictures back or to pack a hidden frame into a packet. The tests need plain single frames,
    // because they build the superframes themselves.
    av_opt_set_int(ctx->priv_data, "lag-in-frames", 0, 0);
    av_opt_set_int(ctx->priv_data, "auto-alt-ref", 0, 0);
    if (errorResilient && av_opt_set(ctx->priv_data, "error-resilient", "default", 0) < 0)
        return packets;
    // Private options have to be set before avcodec_open2(), which is when the encoder reads them.
    for (const auto& [name, value] : options)
        if (av_opt_set(ctx->priv_data, name, value, 0) < 0)
            return packets;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return packets;
    FramePtr picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return packets;
    PacketPtr packet(av_packet_alloc());
    auto drain = [&]() {
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            // The bytes are copied into the QByteArray here, which must happen before the unref
            // below gives up the packet's buffer.
            packets.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet.get());
        }
    };
    for (int n = 0; n < count; ++n) {
        // The encoder may still hold a reference to the picture sent last. This gives the frame
        // its own buffer in that case, so drawing the next picture does not alter one already
        // queued.
        if (av_frame_make_writable(picture.get()) < 0)
            return {};
        // A diagonal ramp that moves on by 8 levels per picture, so inter frames have real motion
        // to code. Rows are addressed through linesize, which can be larger than the width because
        // of alignment.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->data[0][y * picture->linesize[0] + x] =
                    static_cast<uint8_t>((x + y + 8 * n) & 0xFF);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < height / 2; ++y)
                std::memset(picture->data[p] + y * picture->linesize[p], 96 + 16 * p + n,
                            width / 2);
        picture->pts = n;
        if (avcodec_send_frame(ctx.get(), picture.get()) < 0)
            return {};
        drain();
    }
    // A null frame starts the flush, and the drain after it collects packets the encoder still
    // held.
    avcodec_send_frame(ctx.get(), nullptr);
    drain();
    return packets;
}

// A plain reading of the uncompressed header one bit at a time, and the frame
// rebuilt bit by bit as not shown from it: what the parser must write.
class ReferenceRewrite {
public:
    struct Result {
        // Empty for a frame that cannot be read.
        QByteArray hidden;
        bool segmentation = false;
        int tileColsLog2 = 0;
    };

    // Frames must be passed in stream order, because slotWidth_ carries over from call to call and
    // an inter frame may take its width from it. The fields that do not matter for the result are
    // read and dropped, just to keep pos_ in step.
    Result rewrite(const QByteArray& frame)
    {
        Result r;
        bits_.clear();
        for (char c : frame)
            for (int i = 7; i >= 0; --i)
                bits_.push_back(((static_cast<uint8_t>(c) >> i) & 1) != 0);
        pos_ = 0;
        if (get(2) != 2)
            return r;
        const uint32_t profile = get(1) + 2 * get(1);
        if (profile == 3)
            get(1);
        if (get(1) != 0)  // show_existing_frame
            return r;
        const bool key = get(1) == 0;
        // Remembered so that exactly this bit can be cleared in the copy built at the end.
        const size_t showAt = pos_;
        // A frame that is already not shown needs no change and is returned as it came, without
        // reading the rest of its header.
        if (get(1) == 0) {
            r.hidden = frame;
            return r;
        }
        const bool resilient = get(1) != 0;
        // The place right after error_resilient_mode, where a hidden inter frame has its
        // intra_only bit.
        const size_t insertAt = pos_;
        int width = 0;
        uint32_t refresh = 0xFF;
        if (key) {
            if (get(24) != 0x498342)
                return r;
            if (profile >= 2)
                get(1);
            const bool odd = profile == 1 || profile == 3;
            // Colour space 7 is RGB, which has no range or subsampling fields and leaves one
            // reserved bit in profiles 1 and 3. Otherwise one range bit follows, and in those two
            // profiles also two subsampling bits and a reserved one, four in all.
            if (get(3) != 7)
                get(odd ? 4 : 1);
            else if (odd)
                get(1);
            // Only the width is kept, because the number of tile column bits further on depends on
            // it. The height has no influence on the layout and is skipped.
            width = static_cast<int>(get(16)) + 1;
            get(16);
            if (get(1))
                get(32);
        } else {
            if (!resilient)
                get(2);
            refresh = get(8);
            int refs[3];
            for (int& ref : refs) {
                ref = static_cast<int>(get(3));
                get(1);
            }
            bool found = false;
            for (int i = 0; i < 3 && !found; ++i)
                if (get(1)) {
                    found = true;
                    // The header gives just the index of a reference here, so the width comes from
                    // the slot that an earlier frame filled.
                    width = slotWidth_[refs[i]];
                }
            if (!found) {
                width = static_cast<int>(get(16)) + 1;
                get(16);
            }
            if (get(1))
                get(32);
            get(1);
            // A switchable filter ends the field. A fixed one is named by two more bits.
            if (get(1) == 0)
                get(2);
        }
        for (int slot = 0; slot < 8; ++slot)
            if (refresh & (0x80u >> slot))
                slotWidth_[slot] = width;
        if (!resilient)
            get(2);
        get(2);
        get(9);
        // The short circuit matters: the update flag is in the stream only when deltas are
        // enabled, so the second get() must not run otherwise.
        if (get(1) && get(1))  // loop filter deltas enabled and updated
            for (int i = 0; i < 6; ++i)
                if (get(1))
                    get(7);
        get(8);
        for (int i = 0; i < 3; ++i)
            if (get(1))
                get(5);
        r.segmentation = get(1) != 0;
        if (r.segmentation) {
            // The segment map update: seven tree probabilities, then, if temporal prediction is
            // on, three prediction probabilities. Each is one flag bit and, when that is set,
            // eight bits.
            if (get(1)) {
                for (int i = 0; i < 7; ++i)
                    if (get(1))
                        get(8);
                if (get(1))
                    for (int i = 0; i < 3; ++i)
                        if (get(1))
                            get(8);
            }
            if (get(1)) {
                get(1);
                // Value sizes of the four features of a segment, the first two including a sign
                // bit. The last has no value, so its enable flag stands alone. Eight segments with
                // four features each give the 32 rounds below.
                const int featureBits[4] = {9, 7, 2, 0};
                for (int i = 0; i < 8 * 4; ++i)
                    if (get(1))
                        get(featureBits[i % 4]);
            }
        }
        // The width in 8-pixel units, rounded up, then in 64-pixel superblocks, rounded up. 320
        // gives 40 and then 5; 1280 gives 160 and then 20.
        const int sb64Cols = ((width + 7) / 8 + 7) / 8;
        int minLog2 = 0;
        while ((64 << minLog2) < sb64Cols)
            ++minLog2;
        // Finds the largest split that leaves at least four superblocks per tile column. For 20
        // columns, 20 >> 2 is 5 but 20 >> 3 is 2, so the limit is 2. For 5 columns, 5 >> 1 is
        // already 2, so the limit is 0 and no bit is read.
        int maxLog2 = 1;
        while ((sb64Cols >> maxLog2) >= 4)
            ++maxLog2;
        --maxLog2;
        // The count is coded in unary: each 1 adds one, and a 0 or reaching the limit ends it. At
        // the limit no closing 0 is written, so 1280 pixels with four tile columns spend two bits,
        // both 1.
        r.tileColsLog2 = minLog2;
        while (r.tileColsLog2 < maxLog2 && get(1))
            ++r.tileColsLog2;
        if (get(1))
            get(1);
        get(16);
        // Reads beyond the end still move pos_, so this one check catches a header cut short at
        // any field. hidden then stays empty, which marks the frame as unreadable.
        if (pos_ > bits_.size())
            return r;
        const size_t headerEnd = (pos_ + 7) / 8;

        // Takes the header bits without the old padding. Keeping that padding would leave it in
        // the middle of the header once a bit has been inserted.
        std::vector<bool> out(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(pos_));
        out[showAt] = false;
        // The show bit lies before insertAt, so clearing it first or inserting first gives the
        // same result. The inserted 0 says the frame is not intra-only, as was implied while it
        // was shown.
        if (!key)
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), false);
        // Pads to a byte again. An inter header of 85 bits becomes 86 and still fits 11 bytes,
        // while one of 120 bits becomes 121 and grows from 15 to 16 bytes.
        while (out.size() % 8 != 0)
            out.push_back(false);
        for (size_t i = 0; i < out.size(); i += 8) {
            uint8_t byte = 0;
            for (size_t b = 0; b < 8; ++b)
                byte = static_cast<uint8_t>((byte << 1) | (out[i + b] ? 1 : 0));
            r.hidden.append(static_cast<char>(byte));
        }
        // The compressed header and tile data begin on a byte boundary, so they are appended
        // untouched from the first byte after the old header.
        r.hidden += frame.mid(static_cast<qsizetype>(headerEnd));
        return r;
    }

private:
    // Reads past the end give 0 bits and leave pos_ past the end.
    uint32_t get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | (pos_ < bits_.size() && bits_[pos_] ? 1u : 0u);
        return v;
    }

    std::vector<bool> bits_;
    size_t pos_ = 0;
    // The width last stored in each of the eight reference slots. It is the one piece of state
    // that rewrite() does not reset.
    int slotWidth_[8] = {};
};

bool showFrameBit(const QByteArray& keyOrInter)
{
    // frame_marker, two profile bits (profile below 3), show_existing_frame,
    // frame_type, then show_frame.
    return (static_cast<uint8_t>(keyOrInter[0]) & 0x02) != 0;
}

}  // namespace

// Needed for a test data column to hold the type. EncoderOptions goes in by its alias, because the
// comma inside the pair would split the macro's argument.
Q_DECLARE_METATYPE(std::vector<uint64_t>)
Q_DECLARE_METATYPE(EncoderOptions)

class TestVoxalinVp9 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setLogCallback(&recordLog); }
    void cleanupTestCase() { setLogCallback(nullptr); }
    void rewriteHeader_data();
    void rewriteHeader();
    void refuseHeader_data();
    void refuseHeader();
    void superFrameIndex_data();
    void superFrameIndex();
    void superFrameIndexInvalid_data();
    void superFrameIndexInvalid();
    void timeAcrossWrap();
    void boundedWrites();
    void layersFitImage_data();
    void layersFitImage();
    void realFrames_data();
    void realFrames();
    void realFramesMatchReference_data();
    void realFramesMatchReference();
};

void TestVoxalinVp9::rewriteHeader_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The expected bytes come from the same fields written again as hidden, not from the parser.
    // The width and height columns are taken from f too, so an inter frame that takes its size
    // from a reference must carry the earlier key frame's size in its own fields.
    auto row = [](const char* name, const QByteArray& earlier, const Vp9Frame& f) {
        QTest::newRow(name) << earlier << frame(f) << frame(hidden(f)) << f.width << f.height;
    };
    Vp9Frame key0;
    row("key frame, profile 0", {}, key0);
    Vp9Frame key1;
    key1.profile = 1;
    key1.width = 176;
    key1.height = 144;
    row("key frame, profile 1", {}, key1);
    Vp9Frame key2;
    key2.profile = 2;
    key2.width = 64;
    key2.height = 48;
    row("key frame, profile 2", {}, key2);

    // The key frame before fills every reference slot with 320 x 240.
    Vp9Frame inter;
    inter.key = false;
    inter.foundRef = 1;
    row("inter frame gains intra_only 0 after show_frame", frame(key0), inter);
    Vp9Frame resilient;
    resilient.key = false;
    resilient.errorResilient = true;
    resilient.foundRef = -1;
    resilient.width = 160;
    resilient.height = 120;
    row("error-resilient inter frame with its own size", frame(key0), resilient);

    Vp9Frame notShown;
    notShown.key = false;
    notShown.show = false;
    notShown.intraOnlyBit = true;
    QTest::newRow("show_frame already 0: copied unchanged")
        << frame(key0) << frame(notShown) << frame(notShown) << 320 << 240;

    const Vp9Frame alignedKey = byteAligned(key0);
    const Vp9Frame alignedInter = byteAligned(inter);
    // byteAligned() can return an unaligned frame. Without this stop the two rows below would
    // quietly lose the case they exist for, an inter header that grows by a whole byte.
    if (headerBits(alignedKey) % 8 != 0 || headerBits(alignedInter) % 8 != 0)
        qFatal("no byte-aligned header");
    row("key frame header ending on a byte boundary", {}, alignedKey);
    row("inter frame header ending on a byte boundary", frame(key0), alignedInter);
}

void TestVoxalinVp9::rewriteHeader()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, width);
    QFETCH(int, height);

    const size_t from = logSize();
    VP9HeaderParser parser;
    if (!earlier.isEmpty())
        QCOMPARE(parser.parse(bytesOf(earlier), earlier.size(), false, nullptr, 0), size_t{1});
    // The 16 spare bytes leave room for a rewrite that is one byte longer, and the 0xEE filler
    // shows up any write past the answered size.
    std::vector<uint8_t> out(input.size() + 16, 0xEE);
    const size_t written = parser.parse(bytesOf(input), input.size(), true, out.data(), out.size());
    QCOMPARE(written, static_cast<size_t>(expected.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), expected.size()), expected);
    // Nothing is written past the answered size.
    QVERIFY(
        std::all_of(out.begin() + expected.size(), out.end(), [](uint8_t b) { return b == 0xEE; }));
    QCOMPARE(parser.width(), width);
    QCOMPARE(parser.height(), height);
    // The bit-by-bit reference agrees with the crafted expectation.
    ReferenceRewrite reference;
    if (!earlier.isEmpty())
        reference.rewrite(earlier);
    QCOMPARE(reference.rewrite(input).hidden, expected);

    QCOMPARE(errorLinesSince(from, ""), 0);
    // A frame not shown is read only as a shown one would be: not checked.
    if (!showFrameBit(input))
        return;

    // Read only: the same size from a parser in the same state.
    VP9HeaderParser reader;
    if (!earlier.isEmpty())
        reader.parse(bytesOf(earlier), earlier.size(), false, nullptr, 0);
    int32_t w = 0;
    int32_t h = 0;
    QVERIFY(reader.frameSize(bytesOf(input), input.size(), &w, &h));
    QCOMPARE(w, width);
    QCOMPARE(h, height);
    // In read-only mode parse() answers 1 for success, not a length. It is called after
    // frameSize() on the same frame, so asking for the size first must not keep the frame from
    // being parsed.
    QCOMPARE(reader.parse(bytesOf(input), input.size(), false, nullptr, 0), size_t{1});
    QCOMPARE(errorLinesSince(from, ""), 0);
}

void TestVoxalinVp9::refuseHeader_data()
{
    QTest::addColumn<QByteArray>("input");

    Vp9Frame badMarker;
    badMarker.marker = 1;
    QTest::newRow("wrong frame marker") << frame(badMarker);
    Vp9Frame badSync;
    badSync.syncCode = 0x498343;
    QTest::newRow("wrong sync code") << frame(badSync);
    Vp9Frame key;
    // The whole header has 119 bits in 15 bytes. Nine bytes hold 72 bits, so the data ends after
    // the frame size and inside the later fields.
    QTest::newRow("reading past the end") << uncompressedHeader(key).left(9);
    Vp9Frame noData;
    noData.headerSize = 4;
    noData.tileBytes = 0;
    QTest::newRow("compressed header as long as the rest") << frame(noData);
}

void TestVoxalinVp9::refuseHeader()
{
    QFETCH(QByteArray, input);

    const size_t from = logSize();
    VP9HeaderParser parser;
    std::vector<uint8_t> out(input.size() + 16, 0xEE);
    QCOMPARE(parser.parse(bytesOf(input), input.size(), true, out.data(), out.size()), size_t{0});
    QCOMPARE(errorLinesSince(from, kHeaderFailed), 1);
    // One log line in total, so a refusal must not add a second message of another level or text.
    QCOMPARE(logSize(), from + 1);
}

void TestVoxalinVp9::superFrameIndex_data()
{
    QTest::addColumn<std::vector<uint64_t>>("layers");
    QTest::addColumn<QByteArray>("index");

    // The first and last byte are the same marker: the bits 110, then the bytes per size minus
    // one, then the layer count minus one. 0xCA is 110 01 010, so 2-byte sizes and three layers.
    // Sizes are little-endian: 300 is 0x012C and is written 2c 01.
    QTest::newRow("three layers, largest 300: 2-byte sizes") << std::vector<uint64_t>{120, 300, 80}
                                                             << QByteArray::fromHex(
                                                                    "ca"
                                                                    "7800"
                                                                    "2c01"
                                                                    "5000"
                                                                    "ca");
    // 255 would fit in one byte, yet two are expected. Together with the next row this pins the
    // switch between 254 and 255.
    QTest::newRow("largest exactly 255: 2-byte sizes") << std::vector<uint64_t>{255, 17}
                                                       << QByteArray::fromHex(
                                                              "c9"
                                                              "ff00"
                                                              "1100"
                                                              "c9");
    QTest::newRow("largest 254: 1-byte sizes") << std::vector<uint64_t>{254, 17}
                                               << QByteArray::fromHex(
                                                      "c1"
                                                      "fe"
                                                      "11"
                                                      "c1");
}

void TestVoxalinVp9::superFrameIndex()
{
    QFETCH(std::vector<uint64_t>, layers);
    QFETCH(QByteArray, index);

    // Starting at a used size above zero shows that the index is appended there. The filler bytes
    // just before and just after it are checked below.
    const size_t used0 = 7;
    std::vector<uint8_t> buffer(64, 0x55);
    size_t used = used0;
    QVERIFY(addVP9SuperFrameIndex(buffer.data(), buffer.size(), &used, layers));
    QCOMPARE(used, used0 + index.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer.data() + used0), index.size()), index);
    QCOMPARE(buffer[used], uint8_t{0x55});
    QCOMPARE(buffer[used0 - 1], uint8_t{0x55});
}

void TestVoxalinVp9::superFrameIndexInvalid_data()
{
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<bool>("withUsed");
    QTest::addColumn<int>("used");

    QTest::newRow("missing buffer") << false << true << 10;
    QTest::newRow("missing used size") << true << false << 10;
    QTest::newRow("nothing used") << true << true << 0;
}

void TestVoxalinVp9::superFrameIndexInvalid()
{
    QFETCH(bool, withBuffer);
    QFETCH(bool, withUsed);
    QFETCH(int, used);

    std::vector<uint8_t> buffer(64, 0x55);
    size_t usedSize = static_cast<size_t>(used);
    const size_t from = logSize();
    QVERIFY(!addVP9SuperFrameIndex(withBuffer ? buffer.data() : nullptr, buffer.size(),
                                   withUsed ? &usedSize : nullptr, {100, 200}));
    QCOMPARE(errorLinesSince(from, "addVP9SuperFrameIndex() invalied params"), 1);
    // A refused call must leave both the used size and the buffer as they were, so the caller
    // still has its layers intact.
    QCOMPARE(usedSize, static_cast<size_t>(used));
    QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0x55; }));
}

void TestVoxalinVp9::timeAcrossWrap()
{
    // 30 frames a second on the 90 kHz clock, wrapping after the second.
    const std::vector<uint32_t> stamps{4294961296u, 4294964296u, 0u, 3000u, 6000u};
    RtpVideoClock clock;
    std::vector<int64_t> ms;
    for (uint32_t t : stamps)
        ms.push_back(clock.timeMs(t));
    // The first stamp is 6000 ticks before 2^32, so the third lands exactly on the wrap to 0.
    // Dividing by 90 turns ticks into milliseconds.
    const double start = 4294961296.0 / 90.0;
    QVERIFY(std::abs(static_cast<double>(ms[0]) - start) < 4.0);
    for (size_t i = 1; i < ms.size(); ++i) {
        // 3000 ticks are 33.3 ms, and the range allows for some rounding. A clock that missed the
        // wrap would jump back by about 47.7 million ms here.
        const int64_t step = ms[i] - ms[i - 1];
        QVERIFY2(step >= 28 && step <= 39, qPrintable(QString::number(step)));
    }
    // The last stamp counted on past the wrap. This catches a drift that would stay within the
    // range allowed for each single step.
    const double wrapped = (4294967296.0 + 6000.0) / 90.0;
    QVERIFY(std::abs(static_cast<double>(ms.back()) - wrapped) < 4.0);

    // After the reset 9000 ticks must give plain 100 ms. If the wrap were still remembered, the
    // result would be near 47.7 million.
    clock.reset();
    QCOMPARE(clock.timeMs(9000), int64_t{100});
}

void TestVoxalinVp9::boundedWrites()
{
    Vp9Frame key;
    Vp9Frame inter;
    inter.key = false;
    inter = byteAligned(inter);
    const QByteArray keyBytes = frame(key);
    const QByteArray interBytes = frame(inter);

    // The parser: an inter frame whose header ends on a byte boundary needs
    // one byte more than its input; with only its size it is refused.
    {
        VP9HeaderParser parser;
        // Fills the reference slots, so that the inter frame below can take its size from them.
        parser.parse(bytesOf(keyBytes), keyBytes.size(), false, nullptr, 0);
        std::vector<uint8_t> out(interBytes.size() + 8, 0xEE);
        const size_t from = logSize();
        QCOMPARE(parser.parse(bytesOf(interBytes), interBytes.size(), true, out.data(),
                              interBytes.size()),
                 size_t{0});
        QCOMPARE(errorLinesSince(from, "VP9HeaderParser::parse() incorrect params"), 1);
        QVERIFY(std::all_of(out.begin() + interBytes.size(), out.end(),
                            [](uint8_t b) { return b == 0xEE; }));
        // The same parser accepts the same frame once it has one byte more room, so the refusal
        // must not have spoiled its state. The header grows from 112 to 113 bits, and the frame
        // from 24 to 25 bytes.
        QCOMPARE(parser.parse(bytesOf(interBytes), interBytes.size(), true, out.data(),
                              interBytes.size() + 1),
                 static_cast<size_t>(interBytes.size() + 1));
    }
    // The index: refused when it does not fit, nothing written.
    {
        std::vector<uint8_t> buffer(16, 0x55);
        size_t used = 10;
        const size_t from = logSize();
        // Three layers with 2-byte sizes need an index of 8 bytes. With 10 of 15 bytes used just 5
        // are free.
        QVERIFY(!addVP9SuperFrameIndex(buffer.data(), 15, &used, {120, 300, 80}));
        QCOMPARE(used, size_t{10});
        QCOMPARE(errorLinesSince(from, "addVP9SuperFrameIndex() failed to add superframe index"),
                 1);
        QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0x55; }));
    }

    // Assembly: three layers fit exactly, the lower two not shown.
    const size_t hiddenKey = keyBytes.size();
    const size_t hiddenInter = interBytes.size() + 1;
    const std::vector<uint64_t> sizes{hiddenKey, hiddenInter,
                                      static_cast<uint64_t>(keyBytes.size())};
    // Each layer comes to 25 bytes and the index to 5, two markers and three 1-byte sizes, so
    // exact is 80. The capacities of the failing cases below are derived from these sums.
    const size_t exact = hiddenKey + hiddenInter + keyBytes.size() + vp9SuperFrameIndexSize(sizes);
    {
        SuperFrameBuffer buffer("Test", exact);
        QCOMPARE(buffer.addLayer(bytesOf(keyBytes), keyBytes.size(), true),
                 SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.addLayer(bytesOf(interBytes), interBytes.size(), true),
                 SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.addLayer(bytesOf(keyBytes), keyBytes.size(), false),
                 SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.finish(), SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.size(), exact);
        QVERIFY(buffer.layerSizes() == sizes);
        const QByteArray all(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        QCOMPARE(all.left(hiddenKey), frame(hidden(key)));
        QCOMPARE(all.mid(hiddenKey, hiddenInter), frame(hidden(inter)));
        QCOMPARE(all.mid(hiddenKey + hiddenInter, keyBytes.size()), keyBytes);
        // 0xC2 is 110 00 010: 1-byte sizes and three layers.
        QCOMPARE(static_cast<uint8_t>(all.back()), uint8_t{0xC2});
    }
    // One byte less at each step: the picture is dropped with one line.
    struct Case {
        const char* name;
        size_t capacity;
        // Index into results: 0 is the hidden key layer, 1 the hidden inter layer, 2 the shown
        // copy and 3 finish(). Earlier steps must succeed and later ones are not run.
        int failingStep;
    };
    // The capacities are 74, 49 and 79 bytes. The layers need 25, 50 and 75 bytes in turn and the
    // index brings that to 80, so each case is one byte short at its own step.
    const Case cases[] = {
        {"unchanged copy does not fit", exact - vp9SuperFrameIndexSize(sizes) - 1, 2},
        {"rewritten layer one byte longer does not fit", hiddenKey + interBytes.size(), 1},
        {"index does not fit", exact - 1, 3},
    };
    for (const Case& c : cases) {
        SuperFrameBuffer buffer("Test", c.capacity);
        const size_t from = logSize();
        SuperFrameBuffer::Result results[4] = {
            buffer.addLayer(bytesOf(keyBytes), keyBytes.size(), true), SuperFrameBuffer::Result::Ok,
            SuperFrameBuffer::Result::Ok, SuperFrameBuffer::Result::Ok};
        if (c.failingStep >= 1)
            results[1] = buffer.addLayer(bytesOf(interBytes), interBytes.size(), true);
        if (c.failingStep >= 2 && results[1] == SuperFrameBuffer::Result::Ok)
            results[2] = buffer.addLayer(bytesOf(keyBytes), keyBytes.size(), false);
        if (c.failingStep >= 3 && results[2] == SuperFrameBuffer::Result::Ok)
            results[3] = buffer.finish();
        for (int step = 0; step < 4; ++step)
            QVERIFY2(results[step] == (step == c.failingStep ? SuperFrameBuffer::Result::NoSpace
                                                             : SuperFrameBuffer::Result::Ok),
                     c.name);
        QVERIFY2(errorLinesSince(from, "Test: picture does not fit the assembly buffer") == 1,
                 c.name);
        QVERIFY2(logSize() == from + 1, c.name);
        // A picture that does not fit leaves nothing behind, including the layers that had already
        // been accepted.
        QVERIFY2(buffer.size() == 0 && buffer.layerSizes().empty(), c.name);
    }
}

void TestVoxalinVp9::layersFitImage_data()
{
    QTest::addColumn<size_t>("imageSize");
    QTest::addColumn<std::vector<uint64_t>>("layers");
    QTest::addColumn<bool>("fits");

    QTest::newRow("layers fill the image")
        << size_t{600} << std::vector<uint64_t>{100, 200, 300} << true;
    QTest::newRow("one byte past the image")
        << size_t{600} << std::vector<uint64_t>{100, 200, 301} << false;
    // With a 64-bit size_t the sum is 2^64 + 249, which wraps to 249 and would pass a plain
    // comparison with 600. The check has to notice the overflow itself.
    QTest::newRow("sizes that wrap around when added")
        << size_t{600} << std::vector<uint64_t>{100, SIZE_MAX - 50, 200} << false;
}

void TestVoxalinVp9::layersFitImage()
{
    QFETCH(size_t, imageSize);
    QFETCH(std::vector<uint64_t>, layers);
    QFETCH(bool, fits);
    QCOMPARE(spatialLayersFit(imageSize, layers), fits);
}

void TestVoxalinVp9::realFrames_data()
{
    QTest::addColumn<bool>("errorResilient");
    QTest::addColumn<int>("pairs");

    // A hidden frame changes how the next frame of the same size predicts its
    // motion unless the stream is error resilient; in a layered stream the
    // next layer has another size.
    QTest::newRow("error resilient: every pair one superframe") << true << 2;
    QTest::newRow("key frame pair one superframe, then plain frames") << false << 1;
}

void TestVoxalinVp9::realFrames()
{
    QFETCH(bool, errorResilient);
    QFETCH(int, pairs);

    const std::vector<QByteArray> packets = encodeVp9(320, 240, 4, errorResilient);
    QCOMPARE(packets.size(), size_t{4});

    VP9HeaderParser parser;
    for (const QByteArray& p : packets) {
        QVERIFY(showFrameBit(p));
        // error_resilient_mode: the bit after show_frame.
        QCOMPARE((static_cast<uint8_t>(p[0]) & 0x01) != 0, errorResilient);
        int32_t w = 0;
        int32_t h = 0;
        QVERIFY(parser.frameSize(bytesOf(p), p.size(), &w, &h));
        QCOMPARE(w, 320);
        QCOMPARE(h, 240);
    }

    // Each superframe: a frame rewritten as not shown, then a shown one.
    const size_t from = logSize();
    std::vector<QByteArray> stream;
    SuperFrameBuffer buffer("Test");
    for (size_t i = 0; i < packets.size(); ++i) {
        // Packets beyond the requested pairs go into the stream unchanged. Four packets therefore
        // give two superframes with two pairs, or one superframe and two plain frames with one
        // pair.
        if (i >= static_cast<size_t>(2 * pairs)) {
            stream.push_back(packets[i]);
            continue;
        }
        const QByteArray& lower = packets[i];
        // Moves i on to the second packet of the pair. From here on i is 1 for the pair that
        // starts with the key frame and 3 for the next, which is why the size check below allows
        // the extra byte for i > 1.
        const QByteArray& upper = packets[++i];
        QCOMPARE(buffer.addLayer(bytesOf(lower), lower.size(), true), SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.addLayer(bytesOf(upper), upper.size(), false),
                 SuperFrameBuffer::Result::Ok);
        QCOMPARE(buffer.finish(), SuperFrameBuffer::Result::Ok);
        const QByteArray all(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        const uint64_t hiddenSize = buffer.layerSizes()[0];
        // A key frame keeps its length; an inter frame may gain a byte.
        const uint64_t lowerSize = static_cast<uint64_t>(lower.size());
        QVERIFY(hiddenSize == lowerSize || (i > 1 && hiddenSize == lowerSize + 1));
        QVERIFY(!showFrameBit(all));
        QCOMPARE(all.mid(hiddenSize, upper.size()), upper);
        // 0xC9 is 110 01 001: two layers with 2-byte sizes. The larger frame of every pair must
        // therefore have at least 255 bytes, which depends on the test picture and the encoder's
        // bit rate.
        QCOMPARE(static_cast<uint8_t>(all.back()), uint8_t{0xC9});
        stream.push_back(all);
        buffer.reset();
    }
    QCOMPARE(errorLinesSince(from, ""), 0);

    // One picture per superframe or plain frame.
    const Decoded decoded = decodePackets("vp9", stream);
    QCOMPARE(decoded.errors, 0);
    // A hidden layer yields no picture of its own, so a superframe counts once. A layer whose show
    // bit was left set would raise this number.
    QCOMPARE(decoded.pictures, static_cast<int>(stream.size()));
    QCOMPARE(decoded.width, 320);
    QCOMPARE(decoded.height, 240);
}

void TestVoxalinVp9::realFramesMatchReference_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("errorResilient");
    QTest::addColumn<EncoderOptions>("options");
    QTest::addColumn<bool>("segmentation");
    QTest::addColumn<int>("tileColsLog2");

    // 352 pixels are 6 superblock columns, too few for a tile column bit, so this row exercises
    // the segmentation fields alone.
    QTest::newRow("segmentation from cyclic refresh")
        << 352 << 288 << false << EncoderOptions{{"aq-mode", "3"}} << true << 0;
    // The option is a log2 value, so 2 asks for four columns. 1280 pixels are 20 superblock
    // columns, which allow exactly that many.
    QTest::newRow("four tile columns")
        << 1280 << 720 << false << EncoderOptions{{"tile-columns", "2"}} << false << 2;
    QTest::newRow("error resilient, odd size")
        << 200 << 122 << true << EncoderOptions{} << false << 0;
}

void TestVoxalinVp9::realFramesMatchReference()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, errorResilient);
    QFETCH(EncoderOptions, options);
    QFETCH(bool, segmentation);
    QFETCH(int, tileColsLog2);

    const std::vector<QByteArray> packets = encodeVp9(width, height, 6, errorResilient, options);
    QCOMPARE(packets.size(), size_t{6});

    const size_t from = logSize();
    ReferenceRewrite reference;
    VP9HeaderParser parser;
    SuperFrameBuffer buffer("Test");
    bool sawSegmentation = false;
    int maxTileColsLog2 = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const QByteArray& p = packets[i];
        const ReferenceRewrite::Result expected = reference.rewrite(p);
        // An empty result means the reference could not read the frame, and comparing against it
        // would prove nothing.
        QVERIFY(!expected.hidden.isEmpty());
        // Gathered over all frames and compared after the loop. This makes sure the encoder really
        // produced the feature the row is named for; otherwise the row could pass without testing
        // it.
        sawSegmentation = sawSegmentation || expected.segmentation;
        maxTileColsLog2 = std::max(maxTileColsLog2, expected.tileColsLog2);

        // Each frame in turn through the assembly buffer, which keeps the
        // reference sizes of the frames before.
        buffer.reset();
        QCOMPARE(buffer.addLayer(bytesOf(p), p.size(), true), SuperFrameBuffer::Result::Ok);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size()),
                 expected.hidden);
        // A second parser fed the same frames, into room of exactly that size.
        std::vector<uint8_t> out(expected.hidden.size() + 8, 0xEE);
        // The room passed is exactly the expected size although the vector is 8 bytes longer. An
        // off-by-one bound fails the call, and a stray write lands in the filler checked below.
        QCOMPARE(parser.parse(bytesOf(p), p.size(), true, out.data(), expected.hidden.size()),
                 static_cast<size_t>(expected.hidden.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), expected.hidden.size()),
                 expected.hidden);
        QVERIFY(std::all_of(out.begin() + expected.hidden.size(), out.end(),
                            [](uint8_t b) { return b == 0xEE; }));
        QCOMPARE(buffer.parser().width(), width);
        QCOMPARE(buffer.parser().height(), height);
    }
    QCOMPARE(sawSegmentation, segmentation);
    QCOMPARE(maxTileColsLog2, tileColsLog2);
    QCOMPARE(errorLinesSince(from, ""), 0);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestVoxalinVp9)
#include "tst_voxalin_vp9.moc"
