#pragma once

// Recorded video frames decoded with FFmpeg's own decoders, for the tests
// that check what the call library records.

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace voxtest {

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct Decoded {
    int pictures = 0;
    int errors = 0;
    int width = 0;
    int height = 0;
};

// Feeds the packets in order to the named decoder ("vp8", "vp9") and counts
// the pictures it gives, with the last one's size.
inline Decoded decodePackets(const char* decoderName, const std::vector<QByteArray>& packets)
{
    Decoded out;
    const AVCodec* codec = avcodec_find_decoder_by_name(decoderName);
    if (!codec) {
        out.errors = 1;
        return out;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        out.errors = 1;
        return out;
    }
    FramePtr picture(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    auto receive = [&] {
        while (avcodec_receive_frame(ctx.get(), picture.get()) == 0) {
            ++out.pictures;
            out.width = picture->width;
            out.height = picture->height;
            av_frame_unref(picture.get());
        }
    };
    for (const QByteArray& bytes : packets) {
        if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) {
            ++out.errors;
            continue;
        }
        std::memcpy(packet->data, bytes.constData(), static_cast<size_t>(bytes.size()));
        // A split superframe may hold the decoder's input: take its pictures
        // and send again.
        int result = avcodec_send_packet(ctx.get(), packet.get());
        for (int retry = 0; result == AVERROR(EAGAIN) && retry < 4; ++retry) {
            receive();
            result = avcodec_send_packet(ctx.get(), packet.get());
        }
        if (result < 0)
            ++out.errors;
        av_packet_unref(packet.get());
        receive();
    }
    avcodec_send_packet(ctx.get(), nullptr);
    receive();
    return out;
}

}  // namespace voxtest
