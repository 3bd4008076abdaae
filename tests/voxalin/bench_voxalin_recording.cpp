// Costs of the call library's recording paths, measured in one run: the
// wrapped VP8 encoder while nobody records against the plain encoder, and the
// joining of a three-layer VP9 picture into one superframe against a copy of
// its bytes.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video/video_bitrate_allocation.h"
#include "api/video_codecs/video_codec.h"
#include "api/video_codecs/video_encoder.h"
#include "modules/video_coding/codecs/vp8/include/vp8.h"
#include "modules/video_coding/codecs/vp9/include/vp9.h"
#include "tests/tl/core/benchutil.h"
#include "voxalin/src/codec_wrappers.h"
#include "voxalin/src/rtc_manager.h"
#include "voxalin/src/vp9_superframe.h"

using namespace crv::voxalin;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Distinct source pictures, used in turn.
constexpr int kFrames = 60;

// Takes the encoded images as the sending side would, keeping their sizes.
class SizeSink : public webrtc::EncodedImageCallback {
public:
    Result OnEncodedImage(const webrtc::EncodedImage& image,
                          const webrtc::CodecSpecificInfo*) override
    {
        sizes.push_back(image.size());
        return Result(Result::OK);
    }
    std::vector<size_t> sizes;
};

// Keeps the layer images of each picture.
class LayerSink : public webrtc::EncodedImageCallback {
public:
    struct Picture {
        std::vector<std::vector<uint8_t>> layers;
        bool key = false;
    };
    Result OnEncodedImage(const webrtc::EncodedImage& image,
                          const webrtc::CodecSpecificInfo* info) override
    {
        if (pictures.empty() || pictureDone) {
            pictures.emplace_back();
            pictures.back().key = image._frameType == webrtc::VideoFrameType::kVideoFrameKey;
        }
        pictures.back().layers.emplace_back(image.data(), image.data() + image.size());
        pictureDone = !info || info->end_of_picture;
        return Result(Result::OK);
    }
    std::vector<Picture> pictures;
    bool pictureDone = false;
};

// A textured scene panning a few pixels per picture, like a moving camera.
std::vector<webrtc::VideoFrame> panningFrames(int count)
{
    const int sceneWidth = kWidth + 4 * count;
    const int sceneHeight = kHeight + 2 * count;
    std::vector<uint8_t> scene(size_t(sceneWidth) * size_t(sceneHeight));
    uint32_t seed = 12345;
    for (int y = 0; y < sceneHeight; ++y)
        for (int x = 0; x < sceneWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int smooth = (x / 3 + y / 2) % 160 + 40;
            scene[size_t(y) * size_t(sceneWidth) + size_t(x)] =
                uint8_t(smooth + int((seed >> 24) & 15));
        }
    std::vector<webrtc::VideoFrame> frames;
    for (int i = 0; i < count; ++i) {
        rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(buffer->MutableDataY() + y * buffer->StrideY(),
                        scene.data() + size_t(y + 2 * i) * size_t(sceneWidth) + size_t(4 * i),
                        size_t(kWidth));
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                buffer->MutableDataU()[y * buffer->StrideU() + x] = uint8_t(100 + (x + i) % 50);
                buffer->MutableDataV()[y * buffer->StrideV() + x] = uint8_t(140 + (y + i) % 40);
            }
        frames.push_back(webrtc::VideoFrame::Builder()
                             .set_video_frame_buffer(buffer)
                             .set_timestamp_rtp(uint32_t(90000 + i * 3000))
                             .set_timestamp_ms(1000 + i * 33)
                             .build());
    }
    return frames;
}

// The same picture again at a later time.
webrtc::VideoFrame at(const webrtc::VideoFrame& frame, int n)
{
    return webrtc::VideoFrame::Builder()
        .set_video_frame_buffer(frame.video_frame_buffer())
        .set_timestamp_rtp(uint32_t(90000 + n * 3000))
        .set_timestamp_ms(1000 + int64_t(n) * 33)
        .build();
}

webrtc::VideoCodec vp8Settings()
{
    webrtc::VideoCodec codec;
    codec.codecType = webrtc::kVideoCodecVP8;
    codec.width = kWidth;
    codec.height = kHeight;
    codec.maxFramerate = 30;
    codec.startBitrate = 2000;
    codec.minBitrate = 100;
    codec.maxBitrate = 2500;
    codec.qpMax = 56;
    codec.numberOfSimulcastStreams = 1;
    codec.simulcastStream[0] = {kWidth, kHeight, 30, 1, 2500, 2000, 100, 56, true};
    codec.mode = webrtc::VideoCodecMode::kRealtimeVideo;
    *codec.VP8() = webrtc::VideoEncoder::GetDefaultVp8Settings();
    return codec;
}

webrtc::VideoCodec threeLayerVp9()
{
    webrtc::VideoCodec codec;
    codec.codecType = webrtc::kVideoCodecVP9;
    codec.width = kWidth;
    codec.height = kHeight;
    codec.maxFramerate = 30;
    codec.startBitrate = 2600;
    codec.minBitrate = 100;
    codec.maxBitrate = 4000;
    codec.qpMax = 56;
    codec.numberOfSimulcastStreams = 1;
    codec.mode = webrtc::VideoCodecMode::kRealtimeVideo;
    *codec.VP9() = webrtc::VideoEncoder::GetDefaultVp9Settings();
    codec.VP9()->numberOfSpatialLayers = 3;
    codec.VP9()->numberOfTemporalLayers = 1;
    codec.VP9()->interLayerPred = webrtc::InterLayerPredMode::kOn;
    codec.spatialLayers[0] = {320, 180, 30, 1, 400, 300, 50, 56, true};
    codec.spatialLayers[1] = {640, 360, 30, 1, 1000, 800, 100, 56, true};
    codec.spatialLayers[2] = {kWidth, kHeight, 30, 1, 2500, 1500, 300, 56, true};
    return codec;
}

const webrtc::VideoEncoder::Settings kEncoderSettings(webrtc::VideoEncoder::Capabilities(false), 1,
                                                      1200);

bool startEncoder(webrtc::VideoEncoder& encoder, webrtc::EncodedImageCallback* sink,
                  const webrtc::VideoCodec& codec, const webrtc::VideoBitrateAllocation& rates)
{
    if (encoder.RegisterEncodeCompleteCallback(sink) != WEBRTC_VIDEO_CODEC_OK ||
        encoder.InitEncode(&codec, kEncoderSettings) != WEBRTC_VIDEO_CODEC_OK)
        return false;
    encoder.SetRates(webrtc::VideoEncoder::RateControlParameters(rates, 30.0));
    return true;
}

// The wrapped encoder with nobody recording against the encoder it wraps: the
// two encode the same pictures in turn, the first of each pair alternating.
// The figure is the median of the pairs' ratios, so that a change of load
// between pairs cancels out.
int wrappedVp8(RtcManagerImpl& manager)
{
    const std::vector<webrtc::VideoFrame> frames = panningFrames(kFrames);
    const webrtc::VideoCodec codec = vp8Settings();
    webrtc::VideoBitrateAllocation rates;
    rates.SetBitrate(0, 0, 2000000);
    SizeSink wrappedSink;
    SizeSink plainSink;
    VideoEncoderWrapper wrapped(&manager, webrtc::VP8Encoder::Create());
    std::unique_ptr<webrtc::VideoEncoder> plain = webrtc::VP8Encoder::Create();
    if (!startEncoder(wrapped, &wrappedSink, codec, rates) ||
        !startEncoder(*plain, &plainSink, codec, rates)) {
        std::printf("VP8 encoder does not start\n");
        return 1;
    }
    const std::vector<webrtc::VideoFrameType> key{webrtc::VideoFrameType::kVideoFrameKey};
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    const int pictures = 300;
    std::vector<double> wrappedNs, plainNs, ratios;
    int failures = 0;
    for (int n = 0; n < pictures; ++n) {
        const webrtc::VideoFrame frame = at(frames[size_t(n % kFrames)], n);
        const std::vector<webrtc::VideoFrameType>* types = n == 0 ? &key : &delta;
        auto encodeWrapped = [&] {
            return bench::timed([&] { failures += wrapped.Encode(frame, types) != 0; });
        };
        auto encodePlain = [&] {
            return bench::timed([&] { failures += plain->Encode(frame, types) != 0; });
        };
        double w = 0;
        double p = 0;
        if (n % 2 == 0) {
            w = double(encodeWrapped());
            p = double(encodePlain());
        } else {
            p = double(encodePlain());
            w = double(encodeWrapped());
        }
        wrappedNs.push_back(w);
        plainNs.push_back(p);
        ratios.push_back(w / p);
    }
    wrapped.Release();
    plain->Release();
    if (failures != 0 || wrappedSink.sizes.empty()) {
        std::printf("VP8 encoding failed\n");
        return 1;
    }
    std::printf(
        "VP8 %dx%d, %d pictures: wrapped %.0f us, plain %.0f us (medians); %zu and %zu "
        "images, %s\n",
        kWidth, kHeight, pictures, bench::median(wrappedNs) / 1000.0,
        bench::median(plainNs) / 1000.0, wrappedSink.sizes.size(), plainSink.sizes.size(),
        wrappedSink.sizes == plainSink.sizes ? "same sizes" : "sizes differ");
    return bench::checkRatio("VP8 encode, wrapped and idle / plain", bench::median(ratios), 1.03)
               ? 0
               : 1;
}

// The layers of each picture joined as the encoder wrapper joins them (lower
// layers rewritten as not shown, the superframe index last) against one copy
// of the superframe's bytes, for every picture of a short stream.
int vp9SuperFrames()
{
    const std::vector<webrtc::VideoFrame> frames = panningFrames(30);
    LayerSink sink;
    std::unique_ptr<webrtc::VideoEncoder> encoder = webrtc::VP9Encoder::Create();
    webrtc::VideoBitrateAllocation rates;
    rates.SetBitrate(0, 0, 300000);
    rates.SetBitrate(1, 0, 800000);
    rates.SetBitrate(2, 0, 1500000);
    if (!startEncoder(*encoder, &sink, threeLayerVp9(), rates)) {
        std::printf("VP9 encoder does not start\n");
        return 1;
    }
    const std::vector<webrtc::VideoFrameType> key{webrtc::VideoFrameType::kVideoFrameKey};
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    for (size_t i = 0; i < frames.size(); ++i)
        encoder->Encode(frames[i], i == 0 ? &key : &delta);
    encoder->Release();

    SuperFrameBuffer buffer("bench");
    auto assemble = [&buffer](const LayerSink::Picture& picture) {
        buffer.reset();
        for (size_t l = 0; l < picture.layers.size(); ++l) {
            const bool hidden = l + 1 < picture.layers.size();
            if (buffer.addLayer(picture.layers[l].data(), picture.layers[l].size(), hidden) !=
                SuperFrameBuffer::Result::Ok)
                return false;
        }
        return buffer.finish() == SuperFrameBuffer::Result::Ok;
    };

    // Each picture's superframe bytes, in buffers of their own for the copies.
    std::vector<const LayerSink::Picture*> pictures;
    std::vector<std::vector<uint8_t>> sources;
    size_t keyBytes = 0;
    size_t deltaBytes = 0;
    for (const LayerSink::Picture& picture : sink.pictures) {
        if (picture.layers.size() != 3 || !assemble(picture)) {
            std::printf("VP9 picture of %zu layers not assembled\n", picture.layers.size());
            return 1;
        }
        std::vector<uint8_t> source(bench::kSourceOffsetWords * sizeof(uint64_t) + buffer.size());
        std::memcpy(source.data() + bench::kSourceOffsetWords * sizeof(uint64_t), buffer.data(),
                    buffer.size());
        (picture.key ? keyBytes : deltaBytes) += buffer.size();
        sources.push_back(std::move(source));
        pictures.push_back(&picture);
    }
    if (pictures.size() < 2) {
        std::printf("VP9: too few pictures (%zu)\n", pictures.size());
        return 1;
    }
    std::vector<uint8_t> target(SuperFrameBuffer::kDefaultCapacity);
    auto copy = [&](size_t i) {
        const std::vector<uint8_t>& source = sources[i];
        const size_t offset = bench::kSourceOffsetWords * sizeof(uint64_t);
        std::memcpy(target.data(), source.data() + offset, source.size() - offset);
        bench::keep(target);
    };
    const int reps = 201;
    const int runs = 50;
    // The header rewrites of the hidden layers alone, for the breakdown.
    std::vector<uint8_t> scratch(SuperFrameBuffer::kDefaultCapacity);
    VP9HeaderParser parser;
    size_t rewritten = 0;
    auto rewriteAll = [&] {
        return bench::timed(
            [&] {
                for (const LayerSink::Picture* picture : pictures)
                    for (size_t l = 0; l + 1 < picture->layers.size(); ++l)
                        rewritten +=
                            parser.parse(picture->layers[l].data(), picture->layers[l].size(), true,
                                         scratch.data(), scratch.size());
                bench::keep(scratch);
            },
            runs);
    };
    std::vector<double> rewriteNs;
    bool assembled = true;
    std::vector<double> ratios;
    std::vector<double> assemblyNs, copyNs;
    for (int r = 0; r < reps; ++r) {
        auto assembleAll = [&] {
            return bench::timed(
                [&] {
                    for (const LayerSink::Picture* picture : pictures)
                        assembled = assemble(*picture) && assembled;
                    bench::keep(buffer);
                },
                runs);
        };
        auto copyAll = [&] {
            return bench::timed(
                [&] {
                    for (size_t i = 0; i < pictures.size(); ++i)
                        copy(i);
                },
                runs);
        };
        double a = 0;
        double c = 0;
        if (r % 2 == 0) {
            a = double(assembleAll());
            c = double(copyAll());
        } else {
            c = double(copyAll());
            a = double(assembleAll());
        }
        rewriteNs.push_back(double(rewriteAll()));
        assemblyNs.push_back(a);
        copyNs.push_back(c);
        ratios.push_back(a / c);
    }
    if (!assembled || rewritten == 0) {
        std::printf("VP9 assembly failed while timed\n");
        return 1;
    }
    const double perPicture = double(runs) * double(pictures.size()) * 1000.0;
    std::printf(
        "VP9 three layers, %zu pictures (%zu key bytes, %zu delta bytes): assembly %.3f us "
        "(rewriting the two hidden layers alone %.3f us), copy %.3f us per picture (medians)\n",
        pictures.size(), keyBytes, deltaBytes, bench::median(assemblyNs) / perPicture,
        bench::median(rewriteNs) / perPicture, bench::median(copyNs) / perPicture);
    return bench::checkRatio("VP9 superframe assembly / memcpy", bench::median(ratios), 3.0) ? 0
                                                                                             : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Nobody records: the manager's recording switches are off.
    RtcManagerImpl manager;
    int failures = wrappedVp8(manager);
    failures += vp9SuperFrames();
    return failures == 0 ? 0 : 1;
}
