// Encoded recording: A shares the first screen of a private X server with B,
// A records what it sends and B what it receives; two-layer VP9 pictures go
// through the encoder and decoder wrappers directly. Every recorded frame is
// checked and decoded with FFmpeg.
#include <QByteArray>
#include <QCoreApplication>
#include <QTest>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "media/engine/internal_decoder_factory.h"
#include "media/engine/internal_encoder_factory.h"
#include "modules/video_coding/include/video_error_codes.h"
#include "rtc_base/ssl_adapter.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tests/voxalin/desktopkit.h"
#include "tests/voxalin/ffmpegdecode.h"
#include "tests/voxalin/trackevents.h"
#include "voxalin/src/codec_wrappers.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_connection.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

struct Recorded {
    EncodedVideoFrame frame;  // data points into bytes
    QByteArray bytes;
};

class RecordingTrackEvents : public TrackEvents {
public:
    void OnEncodedVideoFrame(const EncodedVideoFrame& frame) override
    {
        Recorded r{frame, QByteArray(reinterpret_cast<const char*>(frame.data),
                                     static_cast<qsizetype>(frame.size))};
        r.frame.data = nullptr;
        std::lock_guard lock(mutex_);
        recorded_.push_back(std::move(r));
    }
    std::vector<Recorded> recorded()
    {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    size_t recordedCount()
    {
        std::lock_guard lock(mutex_);
        return recorded_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Recorded> recorded_;
};

void forward(TrackEvents& from, size_t& seen, IRtcConnection* to)
{
    const auto events = from.events();
    for (; seen < events.size(); ++seen)
        if (events[seen].kind == "candidate" && isLoopbackCandidate(events[seen].text))
            to->setIceCandidate(events[seen].text, events[seen].mline);
}

// Decodes the recorded frames in order with FFmpeg's own decoder.
Decoded decodeAll(const char* decoderName, const std::vector<Recorded>& frames)
{
    std::vector<QByteArray> packets;
    for (const Recorded& r : frames)
        packets.push_back(r.bytes);
    return decodePackets(decoderName, packets);
}

// The frame sizes of a VP9 superframe index, or none when the data ends
// without one.
std::vector<size_t> superFrameSizes(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    if (size == 0 || (data[size - 1] & 0xe0) != 0xc0)
        return {};
    const uint8_t marker = data[size - 1];
    const size_t frames = (marker & 7) + 1;
    const size_t bytesPerSize = ((marker >> 3) & 3) + 1;
    const size_t indexSize = 2 + frames * bytesPerSize;
    if (indexSize > size || data[size - indexSize] != marker)
        return {};
    std::vector<size_t> sizes;
    const uint8_t* p = data + size - indexSize + 1;
    for (size_t i = 0; i < frames; ++i) {
        size_t s = 0;
        for (size_t b = 0; b < bytesPerSize; ++b)
            s |= size_t(*p++) << (8 * b);
        sizes.push_back(s);
    }
    return sizes;
}

// show_frame of a VP9 frame of profile 0 to 2 without show_existing_frame.
bool showFrame(uint8_t firstByte)
{
    return (firstByte & 0x02) != 0;
}

// Takes the encoded images as the sending side would.
class NullImageSink : public webrtc::EncodedImageCallback {
public:
    Result OnEncodedImage(const webrtc::EncodedImage&, const webrtc::CodecSpecificInfo*) override
    {
        ++images;
        return Result(Result::OK);
    }
    int images = 0;
};

// Keeps every layer image of the encoder.
class LayerSink : public webrtc::EncodedImageCallback {
public:
    struct Layer {
        QByteArray bytes;
        bool key = false;
        bool end = false;
    };
    Result OnEncodedImage(const webrtc::EncodedImage& image,
                          const webrtc::CodecSpecificInfo* info) override
    {
        layers.push_back(
            {QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())),
             image._frameType == webrtc::VideoFrameType::kVideoFrameKey,
             info && info->end_of_picture});
        return Result(Result::OK);
    }
    std::vector<Layer> layers;
};

class CountingDecodedSink : public webrtc::DecodedImageCallback {
public:
    int32_t Decoded(webrtc::VideoFrame&) override
    {
        ++pictures;
        return 0;
    }
    int pictures = 0;
};

webrtc::VideoFrame movingBar(int i)
{
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(1280, 720);
    webrtc::I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < 720; ++y)
        std::memset(buffer->MutableDataY() + y * buffer->StrideY() + (i % 14) * 80, 235, 80);
    return webrtc::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_timestamp_rtp(uint32_t(90000 + i * 3000))
        .set_timestamp_ms(1000 + i * 33)
        .build();
}

webrtc::VideoCodec twoLayerVp9()
{
    webrtc::VideoCodec codec;
    codec.codecType = webrtc::kVideoCodecVP9;
    codec.width = 1280;
    codec.height = 720;
    codec.maxFramerate = 30;
    codec.startBitrate = 2800;
    codec.minBitrate = 100;
    codec.maxBitrate = 4000;
    codec.qpMax = 56;
    codec.numberOfSimulcastStreams = 1;
    codec.mode = webrtc::VideoCodecMode::kRealtimeVideo;
    *codec.VP9() = webrtc::VideoEncoder::GetDefaultVp9Settings();
    codec.VP9()->numberOfSpatialLayers = 2;
    codec.VP9()->numberOfTemporalLayers = 1;
    codec.VP9()->interLayerPred = webrtc::InterLayerPredMode::kOn;
    codec.spatialLayers[0] = {640, 360, 30, 1, 1500, 800, 100, 56, true};
    codec.spatialLayers[1] = {1280, 720, 30, 1, 2500, 2000, 300, 56, true};
    return codec;
}

}  // namespace

class TestVoxalinRecording : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordedScreen_data();
    void recordedScreen();
    void layeredEncoderPicture();
    void layeredDecoderPicture();

private:
    testsupport::X11TestWindow window_;
};

void TestVoxalinRecording::initTestCase()
{
    setLogCallback(&recordLog);
    QVERIFY(rtc::InitializeSSL());
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    QVERIFY2(window_.show(kWindowTitle, kWindowRgb, 440, 210, 400, 300), window_.error().c_str());
}

void TestVoxalinRecording::cleanupTestCase()
{
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyDeviceManager();
    destroyRtcManager();
    rtc::CleanupSSL();
    setLogCallback(nullptr);
}

void TestVoxalinRecording::recordedScreen_data()
{
    QTest::addColumn<bool>("vp9");
    QTest::addColumn<int>("codec");
    QTest::newRow("VP8") << false << 1;
    QTest::newRow("VP9") << true << 2;
}

void TestVoxalinRecording::recordedScreen()
{
    QFETCH(bool, vp9);
    QFETCH(int, codec);
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    RtcConnectionOptions options;
    options.desktopFps = 15;
    options.screencastMouseCursorCapturing = false;
    options.desktopPeerVP9CodecPreference = vp9;
    options.videoLayering = vp9 ? 3 : 0;
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    const ConnectionsRelease release{rtcManager(), a, b};

    a->createPeerConnection(SendAudio | SendDesktopVideo | DesktopCapture);
    a->setDesktopCaptureSource(DesktopCaptureSourceId{0, 0, 0}, 0);
    b->createPeerConnection(SendAudio);
    a->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(eventsA.count("offer"), 1, 10000);
    b->setRemoteDescription(eventsA.last("offer"), true);
    b->createAnswer();
    QTRY_COMPARE_WITH_TIMEOUT(eventsB.count("answer"), 1, 10000);
    a->setRemoteDescription(eventsB.last("answer"), false);
    size_t seenA = 0;
    size_t seenB = 0;
    QTRY_VERIFY_WITH_TIMEOUT((forward(eventsA, seenA, b), forward(eventsB, seenB, a),
                              eventsA.count("connected") == 1 && eventsB.count("connected") == 1),
                             15000);
    // Decoded pictures flow on both sides before recording.
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.videoFrames(0) >= 2 && eventsB.videoFrames(1) >= 2, 20000);
    const uint32_t ssrcB = static_cast<RtcConnectionImpl*>(b)->remoteVideoSsrc();
    QVERIFY(ssrcB != 0);

    // Routing: a remote frame of B's SSRC on a connection recording only
    // local video is taken and not delivered; a local frame with nobody
    // recording local video is refused.
    {
        b->setMediaRecordMode(VideoLocal, false);
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<RtcConnectionImpl*>(b)->recordMode() == VideoLocal,
                                 5000);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        EncodedVideoFrame remote;
        remote.direction = 1;
        remote.codec = codec;
        remote.data = bytes;
        remote.size = sizeof bytes;
        remote.ssrc = ssrcB;
        QVERIFY(rtcManager()->handleEncodedVideoFrame(remote));
        b->setMediaRecordMode(VideoRemote, false);
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<RtcConnectionImpl*>(b)->recordMode() == VideoRemote,
                                 5000);
        EncodedVideoFrame local = remote;
        local.direction = 0;
        local.ssrc = 0;
        QVERIFY(!rtcManager()->handleEncodedVideoFrame(local));
        b->setMediaRecordMode(Off, false);
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<RtcConnectionImpl*>(b)->recordMode() == Off, 5000);
        QCOMPARE(eventsB.recordedCount(), size_t(0));
        QCOMPARE(eventsA.recordedCount(), size_t(0));
    }

    const size_t logMark = logSize();
    // Local frames go to the first connection recording local video: only A
    // does, B records what it receives.
    a->setMediaRecordMode(VideoLocalRemote, true);
    b->setMediaRecordMode(VideoRemote, true);
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.recordedCount() >= 1 && eventsB.recordedCount() >= 1, 20000);
    // Decoded taps are silent while encoded video is recorded.
    const int decodedA = eventsA.videoFrames(0);
    const int decodedB = eventsB.videoFrames(1);
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.recordedCount() >= 30 && eventsB.recordedCount() >= 30, 30000);
    QCOMPARE(eventsA.videoFrames(0), decodedA);
    QCOMPARE(eventsB.videoFrames(1), decodedB);

    // Off stops the encoded frames: once decoded pictures come again, no
    // encoded frame follows them.
    a->setMediaRecordMode(Off, false);
    b->setMediaRecordMode(Off, false);
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.videoFrames(0) > decodedA && eventsB.videoFrames(1) > decodedB,
                             20000);
    const size_t stoppedA = eventsA.recordedCount();
    const size_t stoppedB = eventsB.recordedCount();
    QTRY_VERIFY_WITH_TIMEOUT(
        eventsA.videoFrames(0) >= decodedA + 3 && eventsB.videoFrames(1) >= decodedB + 3, 20000);
    QCOMPARE(eventsA.recordedCount(), stoppedA);
    QCOMPARE(eventsB.recordedCount(), stoppedB);

    const std::vector<Recorded> framesA = eventsA.recorded();
    const std::vector<Recorded> framesB = eventsB.recorded();
    for (const auto* frames : {&framesA, &framesB}) {
        const bool local = frames == &framesA;
        QVERIFY(frames->front().frame.keyFrame);
        int64_t lastTime = -1;
        int keyFrames = 0;
        for (const Recorded& r : *frames) {
            const EncodedVideoFrame& f = r.frame;
            QCOMPARE(f.direction, local ? 0 : 1);
            QCOMPARE(f.ssrc, local ? 0u : ssrcB);
            QCOMPARE(f.codec, codec);
            QVERIFY(f.timeMs >= 0);
            QVERIFY2(f.timeMs > lastTime, qPrintable(QString::number(f.timeMs)));
            lastTime = f.timeMs;
            keyFrames += f.keyFrame;
            if (f.keyFrame)
                QVERIFY(f.width > 0 && f.height > 0);
            if (!vp9)
                continue;
            const std::vector<size_t> sizes = superFrameSizes(r.bytes);
            if (sizes.empty())
                continue;
            size_t offset = 0;
            for (size_t i = 0; i < sizes.size(); ++i) {
                QVERIFY(sizes[i] > 0);
                QCOMPARE(showFrame(uint8_t(r.bytes[qsizetype(offset)])), i + 1 == sizes.size());
                offset += sizes[i];
            }
            const size_t indexSize = size_t(r.bytes.size()) - offset;
            QVERIFY(indexSize >= 2 + sizes.size() && indexSize <= 2 + 4 * sizes.size());
        }
        if (!local)
            QVERIFY(countLogSince(logMark, "VideoDecoderWrapper: key frame is requested") <=
                    keyFrames + 1);

        // Every recorded frame decodes to one picture of the top layer's size.
        const Decoded decoded = decodeAll(vp9 ? "vp9" : "vp8", *frames);
        QCOMPARE(decoded.errors, 0);
        QCOMPARE(decoded.pictures, int(frames->size()));
        QCOMPARE(decoded.width, int(frames->back().frame.width != 0 ? frames->back().frame.width
                                                                    : frames->front().frame.width));
        QCOMPARE(decoded.height,
                 int(frames->back().frame.height != 0 ? frames->back().frame.height
                                                      : frames->front().frame.height));
    }
    QCOMPARE(countLogSince(logMark, "VideoEncoderWrapper: key frame is requested"), 1);
    QCOMPARE(countLogSince(logMark, "EncodedImageCallbackWrapper:"), 0);
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: failed"), 0);
}

// A real two-layer VP9 encoder behind the wrapper: each picture is recorded
// as one superframe that a plain decoder shows once.
void TestVoxalinRecording::layeredEncoderPicture()
{
    RecordingTrackEvents events;
    RtcConnectionOptions options;
    IRtcConnection* connection = rtcManager()->createConnection(&events, options);
    struct Release {
        IRtcConnection* c;
        ~Release() { rtcManager()->releaseConnection(c); }
    } release{connection};
    connection->setMediaRecordMode(VideoLocal, true);
    QTRY_VERIFY_WITH_TIMEOUT(
        rtcManager()->encodedRecording() && rtcManager()->localVideoRecording(), 5000);

    webrtc::InternalEncoderFactory internal;
    VideoEncoderWrapper encoder(rtcManager(),
                                internal.CreateVideoEncoder(webrtc::SdpVideoFormat("VP9")));
    NullImageSink sink;
    QCOMPARE(encoder.RegisterEncodeCompleteCallback(&sink), WEBRTC_VIDEO_CODEC_OK);
    const webrtc::VideoCodec codec = twoLayerVp9();
    QCOMPARE(encoder.InitEncode(&codec, webrtc::VideoEncoder::Settings(
                                            webrtc::VideoEncoder::Capabilities(false), 1, 1200)),
             WEBRTC_VIDEO_CODEC_OK);
    webrtc::VideoBitrateAllocation allocation;
    allocation.SetBitrate(0, 0, 800000);
    allocation.SetBitrate(1, 0, 2000000);
    encoder.SetRates(webrtc::VideoEncoder::RateControlParameters(allocation, 30.0));

    const size_t logMark = logSize();
    const int pictures = 12;
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    for (int i = 0; i < pictures; ++i) {
        rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(1280, 720);
        webrtc::I420Buffer::SetBlack(buffer.get());
        // A bright bar that moves from picture to picture.
        for (int y = 0; y < 720; ++y)
            std::memset(buffer->MutableDataY() + y * buffer->StrideY() + i * 80, 235, 80);
        const webrtc::VideoFrame frame = webrtc::VideoFrame::Builder()
                                             .set_video_frame_buffer(buffer)
                                             .set_timestamp_rtp(uint32_t(90000 + i * 3000))
                                             .set_timestamp_ms(1000 + i * 33)
                                             .build();
        QCOMPARE(encoder.Encode(frame, &delta), WEBRTC_VIDEO_CODEC_OK);
    }
    QCOMPARE(encoder.Release(), WEBRTC_VIDEO_CODEC_OK);
    // Every image still reached the sending side.
    QVERIFY(sink.images >= 2 * pictures);

    const std::vector<Recorded> frames = events.recorded();
    QCOMPARE(int(frames.size()), pictures);
    QVERIFY(frames.front().frame.keyFrame);
    QCOMPARE(countLogSince(logMark, "VideoEncoderWrapper: key frame is requested"), 1);
    int64_t lastTime = -1;
    for (const Recorded& r : frames) {
        QCOMPARE(r.frame.direction, 0);
        QCOMPARE(r.frame.codec, 2);
        QCOMPARE(r.frame.width, 1280u);
        QCOMPARE(r.frame.height, 720u);
        QVERIFY(r.frame.timeMs > lastTime);
        lastTime = r.frame.timeMs;
        const std::vector<size_t> sizes = superFrameSizes(r.bytes);
        QCOMPARE(sizes.size(), size_t(2));
        QVERIFY(!showFrame(uint8_t(r.bytes[0])));
        QVERIFY(showFrame(uint8_t(r.bytes[qsizetype(sizes[0])])));
        const size_t bytesPerSize = sizes[0] < 255 && sizes[1] < 255 ? 1 : 2;
        QCOMPARE(size_t(r.bytes.size()), sizes[0] + sizes[1] + 2 + 2 * bytesPerSize);
    }
    const Decoded decoded = decodeAll("vp9", frames);
    QCOMPARE(decoded.errors, 0);
    QCOMPARE(decoded.pictures, pictures);
    QCOMPARE(decoded.width, 1280);
    QCOMPARE(decoded.height, 720);
}

// A received two-layer VP9 picture is recorded as one superframe; layer sizes
// that do not lie within the image are not read.
void TestVoxalinRecording::layeredDecoderPicture()
{
    // Two-layer pictures from a real encoder, one image per layer.
    webrtc::InternalEncoderFactory encoders;
    std::unique_ptr<webrtc::VideoEncoder> encoder =
        encoders.CreateVideoEncoder(webrtc::SdpVideoFormat("VP9"));
    LayerSink layers;
    encoder->RegisterEncodeCompleteCallback(&layers);
    const webrtc::VideoCodec codec = twoLayerVp9();
    QCOMPARE(encoder->InitEncode(&codec, webrtc::VideoEncoder::Settings(
                                             webrtc::VideoEncoder::Capabilities(false), 1, 1200)),
             WEBRTC_VIDEO_CODEC_OK);
    webrtc::VideoBitrateAllocation allocation;
    allocation.SetBitrate(0, 0, 800000);
    allocation.SetBitrate(1, 0, 2000000);
    encoder->SetRates(webrtc::VideoEncoder::RateControlParameters(allocation, 30.0));
    const int pictures = 10;
    const int secondKey = 4;
    const std::vector<webrtc::VideoFrameType> key{webrtc::VideoFrameType::kVideoFrameKey};
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    for (int i = 0; i < pictures; ++i)
        QCOMPARE(encoder->Encode(movingBar(i), i == 0 || i == secondKey ? &key : &delta),
                 WEBRTC_VIDEO_CODEC_OK);
    encoder->Release();
    QCOMPARE(int(layers.layers.size()), 2 * pictures);

    // B learns A's video SSRC from A's offer and records received video.
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    RtcConnectionOptions options;
    options.screencastMouseCursorCapturing = false;
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    const ConnectionsRelease release{rtcManager(), a, b};
    a->createPeerConnection(SendDesktopVideo | DesktopCapture);
    a->setDesktopCaptureSource(DesktopCaptureSourceId{0, 0, 0}, 0);
    b->createPeerConnection(0);
    a->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(eventsA.count("offer"), 1, 10000);
    b->setRemoteDescription(eventsA.last("offer"), true);
    auto* implB = static_cast<RtcConnectionImpl*>(b);
    QTRY_VERIFY_WITH_TIMEOUT(implB->remoteVideoSsrc() != 0, 10000);
    const uint32_t ssrc = implB->remoteVideoSsrc();
    b->setMediaRecordMode(VideoRemote, true);
    QTRY_VERIFY_WITH_TIMEOUT(implB->recordMode() == VideoRemote && rtcManager()->encodedRecording(),
                             5000);

    webrtc::InternalDecoderFactory decoders;
    VideoDecoderWrapper decoder(rtcManager(),
                                decoders.CreateVideoDecoder(webrtc::SdpVideoFormat("VP9")));
    webrtc::VideoDecoder::Settings settings;
    settings.set_codec_type(webrtc::kVideoCodecVP9);
    settings.set_number_of_cores(1);
    QVERIFY(decoder.Configure(settings));
    CountingDecodedSink decodedSink;
    decoder.RegisterDecodeCompleteCallback(&decodedSink);
    // The picture as the receiver joins it; extraTop claims more bytes for
    // the top layer than the image holds.
    auto received = [&](int picture, size_t extraTop) {
        const LayerSink::Layer& low = layers.layers[size_t(2 * picture)];
        const LayerSink::Layer& top = layers.layers[size_t(2 * picture + 1)];
        const QByteArray joined = low.bytes + top.bytes;
        webrtc::EncodedImage image;
        image.SetEncodedData(webrtc::EncodedImageBuffer::Create(
            reinterpret_cast<const uint8_t*>(joined.constData()), size_t(joined.size())));
        image.SetSpatialIndex(1);
        image.SetSpatialLayerFrameSize(0, size_t(low.bytes.size()));
        image.SetSpatialLayerFrameSize(1, size_t(top.bytes.size()) + extraTop);
        image._frameType = low.key ? webrtc::VideoFrameType::kVideoFrameKey
                                   : webrtc::VideoFrameType::kVideoFrameDelta;
        image._encodedWidth = 1280;
        image._encodedHeight = 720;
        image.SetTimestamp(uint32_t(90000 + picture * 3000));
        image.SetPacketInfos(webrtc::RtpPacketInfos(
            {webrtc::RtpPacketInfo(ssrc, {}, image.Timestamp(), webrtc::Timestamp::Millis(0))}));
        return image;
    };

    const size_t logMark = logSize();
    // A picture claiming more bytes than it has is not recorded; the
    // recording waits for the next key frame and asks for it once.
    QCOMPARE(decoder.Decode(received(0, 1), false, 1000), WEBRTC_VIDEO_CODEC_OK);
    QCOMPARE(eventsB.recordedCount(), size_t(0));
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: spatial layers do not fit"), 1);
    for (int i = 1; i < pictures; ++i)
        QCOMPARE(decoder.Decode(received(i, 0), false, 1000 + 33 * i), WEBRTC_VIDEO_CODEC_OK);
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: key frame is requested"), 1);
    // Recording resumes at the next key frame.
    const std::vector<Recorded> frames = eventsB.recorded();
    QCOMPARE(int(frames.size()), pictures - secondKey);
    QVERIFY(frames.front().frame.keyFrame);
    int64_t lastTime = -1;
    for (const Recorded& r : frames) {
        QCOMPARE(r.frame.direction, 1);
        QCOMPARE(r.frame.ssrc, ssrc);
        QCOMPARE(r.frame.codec, 2);
        QVERIFY(r.frame.timeMs > lastTime);
        lastTime = r.frame.timeMs;
        const std::vector<size_t> sizes = superFrameSizes(r.bytes);
        QCOMPARE(sizes.size(), size_t(2));
        QVERIFY(!showFrame(uint8_t(r.bytes[0])));
        QVERIFY(showFrame(uint8_t(r.bytes[qsizetype(sizes[0])])));
    }
    const Decoded decoded = decodeAll("vp9", frames);
    QCOMPARE(decoded.errors, 0);
    QCOMPARE(decoded.pictures, pictures - secondKey);
    QCOMPARE(decoded.width, 1280);
    QCOMPARE(decoded.height, 720);
    // The real decoder got every picture.
    QVERIFY(decodedSink.pictures >= pictures - 1);
    decoder.Release();
}

int main(int argc, char** argv)
{
    testsupport::WindowManagerScope windowManager(QStringLiteral("1280x720x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestVoxalinRecording test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voxalin_recording.moc"
