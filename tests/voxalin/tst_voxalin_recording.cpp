// Encoded recording: A shares the first screen of a private X server (VP8,
// VP9 in two spatial layers, H.264) or a fake camera that turns with B, A
// records what it sends and B what it receives; two-layer VP9 pictures and
// turning pictures also go through the codec wrappers directly. Every
// recorded frame is checked and decoded with FFmpeg.
#include <QByteArray>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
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
#include "tests/voxalin/fakecamera.h"
#include "tests/voxalin/ffmpegdecode.h"
#include "tests/voxalin/trackevents.h"
#include "voxalin/src/camera_backend.h"
#include "voxalin/src/codec_wrappers.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_connection.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

// Records encoded video and checks the stored copies: RecordingTrackEvents keeps the frames it is
// handed, superFrameSizes splits VP9 data into its layers, and decodeAll proves that the bytes
// decode. Two tests record over connected pairs, one follows a turning camera without recording,
// and three feed the encoder or decoder wrapper by hand. For the decoder ones RemoteRecording
// supplies the connection that records. The tests go through the one manager behind rtcManager(),
// so a connection or record mode left over from one would show up in the next.
struct Recorded {
    EncodedVideoFrame frame;  // data points into bytes
    QByteArray bytes;
};

// Adds a store of encoded frames to what TrackEvents already counts. The mutex guards recorded_,
// because frames can arrive while the test polls recordedCount().
class RecordingTrackEvents : public TrackEvents {
public:
    void OnEncodedVideoFrame(const EncodedVideoFrame& frame) override
    {
        // This QByteArray constructor copies the bytes, so the record does not depend on how long
        // the caller's buffer lives.
        Recorded r{frame, QByteArray(reinterpret_cast<const char*>(frame.data),
                                     static_cast<qsizetype>(frame.size))};
        // The copied struct would otherwise still point to the caller's buffer. Readers use bytes
        // instead; the other fields of frame stay as delivered.
        r.frame.data = nullptr;
        std::lock_guard lock(mutex_);
        recorded_.push_back(std::move(r));
    }
    std::vector<Recorded> recorded()
    {
        // Returns a copy made under the lock, so a test can walk through it while further frames
        // are added.
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    size_t recordedCount()
    {
        // Used for polling, where copying the stored pictures each time would be wasteful.
        std::lock_guard lock(mutex_);
        return recorded_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Recorded> recorded_;
};

// The fake camera as the capture backend, upright, for one test.
struct FakeCameraScope {
    // Open this scope before creating the connections. Locals are destroyed in reverse order, so
    // the platform backend then comes back after the connections of the test have been released.
    FakeCameraScope()
    {
        cameraBackendFactory = &fakeBackend;
        gFakeRotation = 0;
    }
    ~FakeCameraScope()
    {
        // The camera tests leave the rotation at 90, and it is a global that would carry over into
        // the next test.
        gFakeRotation = 0;
        cameraBackendFactory = &platformCameraBackend;
    }
};

// Decodes the recorded frames in order with FFmpeg's own decoder.
Decoded decodeAll(const char* decoderName, const std::vector<Recorded>& frames)
{
    // The first frame has to be a key frame and none may be missing in between, since delta frames
    // are decoded against earlier ones.
    std::vector<QByteArray> packets;
    for (const Recorded& r : frames)
        packets.push_back(r.bytes);
    return decodePackets(decoderName, packets);
}

// The frame sizes of a VP9 superframe index, or none when the data ends
// without one.
std::vector<size_t> superFrameSizes(const QByteArray& bytes)
{
    // The index is the tail of the data: a marker byte, the frame sizes, and the same marker
    // again. The marker's top three bits are 110, the next two hold the bytes per size minus one,
    // the low three the frame count minus one. For 0xc9 that is 2 frames with 2 bytes per size, so
    // the index takes 2 + 2 * 2 = 6 bytes.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    // The test for empty data comes first, as data[size - 1] would otherwise read in front of the
    // buffer.
    if (size == 0 || (data[size - 1] & 0xe0) != 0xc0)
        return {};
    const uint8_t marker = data[size - 1];
    const size_t frames = (marker & 7) + 1;
    const size_t bytesPerSize = ((marker >> 3) & 3) + 1;
    const size_t indexSize = 2 + frames * bytesPerSize;
    // A last byte that merely looks like a marker is turned down here, because the first byte of a
    // real index must equal it. Comparing the sizes first keeps that read inside the data.
    if (indexSize > size || data[size - indexSize] != marker)
        return {};
    std::vector<size_t> sizes;
    // Starts one byte past the leading marker, at the first size.
    const uint8_t* p = data + size - indexSize + 1;
    for (size_t i = 0; i < frames; ++i) {
        size_t s = 0;
        // Sizes are stored with the low byte first: the bytes 0x34 0x12 give 0x1234.
        for (size_t b = 0; b < bytesPerSize; ++b)
            s |= size_t(*p++) << (8 * b);
        sizes.push_back(s);
    }
    return sizes;
}

// The SDP with the payload types of the named video codec moved to the front
// of the video media line.
std::string preferVideoCodec(const std::string& sdp, const std::string& name)
{
    // Each line keeps its own line end, so joining the lines again gives back the same text. A
    // last line without a line end is taken up to the end of the string.
    std::vector<std::string> lines;
    for (size_t start = 0; start < sdp.size();) {
        const size_t end = sdp.find('\n', start);
        lines.push_back(sdp.substr(start, end == std::string::npos ? end : end + 1 - start));
        start = end == std::string::npos ? sdp.size() : end + 1;
    }
    std::vector<std::string> preferred;
    const std::string rtpmap = "a=rtpmap:";
    for (const std::string& line : lines) {
        const size_t blank = line.find(' ');
        // The slash after the name belongs to the comparison, so a codec whose name merely begins
        // the same way does not match. From "a=rtpmap:102 H264/90000" and the name H264 this takes
        // "102". A codec listed under several payload types adds them in the order of the SDP.
        if (line.rfind(rtpmap, 0) == 0 && blank != std::string::npos &&
            line.compare(blank + 1, name.size() + 1, name + "/") == 0)
            preferred.push_back(line.substr(rtpmap.size(), blank - rtpmap.size()));
    }
    for (std::string& line : lines) {
        if (line.rfind("m=video ", 0) != 0)
            continue;
        // The line end is cut off before splitting and put back afterwards; otherwise it would
        // stick to the last payload type, which would then not be found among the preferred ones.
        const size_t eol = line.find_first_of("\r\n");
        std::vector<std::string> words;
        for (size_t start = 0; start < eol;) {
            const size_t blank = std::min(line.find(' ', start), eol);
            words.push_back(line.substr(start, blank - start));
            start = blank + 1;
        }
        // The first three words are the media type, the port and the protocol; the payload types
        // start at word 3. With 102 preferred, a list of 96 98 102 becomes 102 96 98.
        std::string media = words[0] + " " + words[1] + " " + words[2];
        for (const std::string& pt : preferred)
            media += " " + pt;
        // The other payload types follow in their old order, without those already written, so no
        // number appears twice. If the codec is not in the SDP, the order stays as it was.
        for (size_t i = 3; i < words.size(); ++i)
            if (std::find(preferred.begin(), preferred.end(), words[i]) == preferred.end())
                media += " " + words[i];
        line = media + line.substr(eol);
    }
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

// show_frame of a VP9 frame of profile 0 to 2 without show_existing_frame.
bool showFrame(uint8_t firstByte)
{
    // From the top, the first byte holds two marker bits, two profile bits, show_existing_frame,
    // the frame type and then show_frame. So 0x86 is a delta frame that is shown and 0x84 one that
    // is decoded but not shown. Profile 3 has one more bit in front, which moves show_frame.
    return (firstByte & 0x02) != 0;
}

// Takes the encoded images as the sending side would.
class NullImageSink : public webrtc::EncodedImageCallback {
public:
    Result OnEncodedImage(const webrtc::EncodedImage&, const webrtc::CodecSpecificInfo*) override
    {
        // Called once per layer image, so a picture in two layers adds two.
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
        // The bytes are copied because the image belongs to the encoder's callback. Images are
        // kept in the order they come, lower layer first, and the decoder test finds the layers of
        // a picture by position. The codec info may be null, in which case end stays false.
        layers.push_back(
            {QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())),
             image._frameType == webrtc::VideoFrameType::kVideoFrameKey,
             info && info->end_of_picture});
        return Result(Result::OK);
    }
    std::vector<Layer> layers;
};

// Counts what the real decoder puts out, to show that the wrapper passes pictures on while it
// records them or refuses to.
class CountingDecodedSink : public webrtc::DecodedImageCallback {
public:
    int32_t Decoded(webrtc::VideoFrame&) override
    {
        ++pictures;
        return 0;
    }
    int pictures = 0;
};

// Draws a bright bar 80 pixels wide over the full height of a black picture and moves it right by
// its own width from one picture to the next, so that delta frames have something to encode. At
// 1280 pixels width / 80 - 2 is 14, so picture 14 starts at the left again; at 640 it is picture
// 6. The width must be at least 240, or the divisor would not be positive.
webrtc::VideoFrame movingBar(int i, int width = 1280, int height = 720)
{
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
    webrtc::I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < height; ++y)
        std::memset(buffer->MutableDataY() + y * buffer->StrideY() + (i % (width / 80 - 2)) * 80,
                    235, 80);
    // 3000 ticks of the 90 kHz RTP clock are a thirtieth of a second, which goes with the step of
    // 33 ms and the 30 frames per second the encoders are set to.
    return webrtc::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_timestamp_rtp(uint32_t(90000 + i * 3000))
        .set_timestamp_ms(1000 + i * 33)
        .build();
}

// The encoder setup shared by both layered tests. Rates are in kbit/s: the start rate of 2800 is
// the sum of the layer targets 800 and 2000, and the maximum of 4000 is the sum of their maxima
// 1500 and 2500.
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
    // The upper layer is predicted from the lower one of the same picture, so it cannot be decoded
    // alone. A recording therefore needs both layers, even though just the upper one is shown.
    codec.VP9()->interLayerPred = webrtc::InterLayerPredMode::kOn;
    // In order: width, height, frame rate, temporal layers, the maximum, target and minimum rate,
    // the highest quantizer, and whether the layer is active. The second layer doubles the first
    // in both directions.
    codec.spatialLayers[0] = {640, 360, 30, 1, 1500, 800, 100, 56, true};
    codec.spatialLayers[1] = {1280, 720, 30, 1, 2500, 2000, 300, 56, true};
    return codec;
}

// B learns A's video SSRC from A's offer and records the video it would
// receive; the test hands B's decoder wrapper the pictures itself.
struct RemoteRecording {
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    IRtcConnection* a = nullptr;
    IRtcConnection* b = nullptr;
    uint32_t ssrc = 0;

    // The waiting macros leave this function when they fail, not the test that called it. Callers
    // must check QTest::currentTestFailed() afterwards, since ssrc may still be 0 then.
    void start()
    {
        RtcConnectionOptions options;
        options.screencastMouseCursorCapturing = false;
        a = rtcManager()->createConnection(&eventsA, options);
        b = rtcManager()->createConnection(&eventsB, options);
        a->createPeerConnection(SendDesktopVideo | DesktopCapture);
        a->setDesktopCaptureSource(DesktopCaptureSourceId{0, 0, 0}, 0);
        b->createPeerConnection(0);
        a->createOffer();
        QTRY_COMPARE_WITH_TIMEOUT(eventsA.count("offer"), 1, 10000);
        // B gets A's offer, but its answer is not handed back to A. The pair is thus never
        // connected, and what B records comes from the images the test passes to the decoder
        // wrapper.
        b->setRemoteDescription(eventsA.last("offer"), true);
        auto* implB = static_cast<RtcConnectionImpl*>(b);
        QTRY_VERIFY_WITH_TIMEOUT(implB->remoteVideoSsrc() != 0, 10000);
        // The test stamps this SSRC on its images; it is how the manager finds the connection that
        // records them.
        ssrc = implB->remoteVideoSsrc();
        b->setMediaRecordMode(VideoRemote, true);
        // The record mode takes effect some time after the call. Waiting for both the connection
        // and the manager keeps the first picture, a key frame, from passing before the recording
        // is on.
        QTRY_VERIFY_WITH_TIMEOUT(
            implB->recordMode() == VideoRemote && rtcManager()->encodedRecording(), 5000);
    }
    // The body runs before the members are destroyed, so the connections are released while their
    // event sinks still exist. The pointers are null if start() was never reached.
    ~RemoteRecording()
    {
        if (a)
            rtcManager()->releaseConnection(a);
        if (b)
            rtcManager()->releaseConnection(b);
    }
};

// A received image of one picture as the receiver hands it to its decoder.
webrtc::EncodedImage receivedImage(const QByteArray& bytes, bool key, uint32_t ssrc, int picture)
{
    // Builds an image of a single layer; the layered test joins its own. SetEncodedData gets a
    // fresh buffer with a copy of the bytes, so the image does not depend on the sink's storage.
    webrtc::EncodedImage image;
    image.SetEncodedData(webrtc::EncodedImageBuffer::Create(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    image._frameType =
        key ? webrtc::VideoFrameType::kVideoFrameKey : webrtc::VideoFrameType::kVideoFrameDelta;
    // A size comes with key frames alone and is 0 otherwise. 640x480 is what the encoder of the
    // rotation test is set to.
    image._encodedWidth = key ? 640 : 0;
    image._encodedHeight = key ? 480 : 0;
    image.SetTimestamp(uint32_t(90000 + picture * 3000));
    // The SSRC reaches the decoder wrapper through the packet infos, so without them the image
    // could not be matched to a connection.
    image.SetPacketInfos(webrtc::RtpPacketInfos(
        {webrtc::RtpPacketInfo(ssrc, {}, image.Timestamp(), webrtc::Timestamp::Millis(0))}));
    return image;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, between initTestCase and cleanupTestCase.
// A slot whose name ends in _data is not a test; it fills the table for the slot of the same name,
// which then runs once per row.
class TestVoxalinRecording : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordedScreen_data();
    void recordedScreen();
    void layeredEncoderPicture();
    void layeredDecoderPicture();
    void rotationKeyFrameRequests_data();
    void recordedCamera_data();
    void recordedCamera();
    void turnedCameraReachesThePeer_data();
    void turnedCameraReachesThePeer();
    void rotationKeyFrameRequests();

private:
    // A member rather than a local, so the window stays on the captured screen until the last test
    // has ended.
    testsupport::X11TestWindow window_;
};

void TestVoxalinRecording::initTestCase()
{
    // Several tests count log lines with logSize() and countLogSince(), so the messages have to be
    // collected from the start.
    setLogCallback(&recordLog);
    QVERIFY(rtc::InitializeSSL());
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // The window sits in the middle of the 1280x720 screen: 440 + 400 / 2 = 640 and 210 + 300 / 2
    // = 360.
    QVERIFY2(window_.show(kWindowTitle, kWindowRgb, 440, 210, 400, 300), window_.error().c_str());
}

void TestVoxalinRecording::cleanupTestCase()
{
    // The manager is shut down before the device manager goes, and destroyed after it. SSL is
    // cleaned up once both are gone, and the log callback is removed last so that messages from
    // the teardown are still collected.
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyDeviceManager();
    destroyRtcManager();
    rtc::CleanupSSL();
    setLogCallback(nullptr);
}

void TestVoxalinRecording::recordedScreen_data()
{
    // These numbers are the values expected in EncodedVideoFrame::codec; the test compares them
    // with the recorded frames directly.
    QTest::addColumn<int>("codec");
    QTest::newRow("VP8") << 1;
    QTest::newRow("VP9") << 2;
    QTest::newRow("H.264") << 3;
}

void TestVoxalinRecording::recordedScreen()
{
    QFETCH(int, codec);
    const bool vp9 = codec == 2;
    const bool h264 = codec == 3;
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    RtcConnectionOptions options;
    options.desktopFps = 15;
    options.screencastMouseCursorCapturing = false;
    options.desktopPeerVP9CodecPreference = vp9;
    options.videoLayering = vp9 ? 3 : 0;
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    // Declared after the event sinks, so it is destroyed before them, also when a failed check
    // returns early.
    const ConnectionsRelease release{rtcManager(), a, b};

    a->createPeerConnection(SendAudio | SendDesktopVideo | DesktopCapture);
    a->setDesktopCaptureSource(DesktopCaptureSourceId{0, 0, 0}, 0);
    // The second spatial layer of the screen starts at about 0.8 Mbit/s.
    a->setStreamBitrateKbps(1500, 300, 3000);
    b->createPeerConnection(SendAudio);
    // B answers in the offer's order: H.264 first makes A send H.264.
    connectPair(a, eventsA, b, eventsB, [h264](const std::string& offer) {
        return h264 ? preferVideoCodec(offer, "H264") : offer;
    });
    // A failed check inside the helper ends the helper alone, so the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;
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
        // No real picture: these frames test the routing, and one delivered by mistake would show
        // as a recordedCount() above zero below.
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
        // Direction 0 stands for local video. Such a frame carries no SSRC, so a connection can be
        // found for it by record mode alone, and B is recording remote video at this point.
        EncodedVideoFrame local = remote;
        local.direction = 0;
        local.ssrc = 0;
        QVERIFY(!rtcManager()->handleEncodedVideoFrame(local));
        // Recording is turned off again so that the real recording below starts from two empty
        // lists.
        b->setMediaRecordMode(Off, false);
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<RtcConnectionImpl*>(b)->recordMode() == Off, 5000);
        QCOMPARE(eventsB.recordedCount(), size_t(0));
        QCOMPARE(eventsA.recordedCount(), size_t(0));
    }

    // Taken after the routing checks, so that the counts below cover the actual recording and
    // nothing logged before it.
    const size_t logMark = logSize();
    // Local frames go to the first connection recording local video: only A
    // does, B records what it receives.
    a->setMediaRecordMode(VideoLocalRemote, true);
    b->setMediaRecordMode(VideoRemote, true);
    // A recorded frame on each side shows that the switch has happened. Decoded counts read any
    // earlier could still grow and fail the comparison below.
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.recordedCount() >= 1 && eventsB.recordedCount() >= 1, 20000);
    // Decoded taps are silent while encoded video is recorded.
    const int decodedA = eventsA.videoFrames(0);
    const int decodedB = eventsB.videoFrames(1);
    // At 15 frames per second 30 frames take about two seconds, long enough for a decoded tap that
    // is still open to show.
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
    // Three more decoded pictures on each side give an encoded frame that is still coming the time
    // to show up before the counts are compared.
    QTRY_VERIFY_WITH_TIMEOUT(
        eventsA.videoFrames(0) >= decodedA + 3 && eventsB.videoFrames(1) >= decodedB + 3, 20000);
    QCOMPARE(eventsA.recordedCount(), stoppedA);
    QCOMPARE(eventsB.recordedCount(), stoppedB);

    const std::vector<Recorded> framesA = eventsA.recorded();
    const std::vector<Recorded> framesB = eventsB.recorded();
    for (const auto* frames : {&framesA, &framesB}) {
        const bool local = frames == &framesA;
        // The list is not empty, as the wait above asked for 30 frames. A recording that began
        // with a delta frame could not be decoded.
        QVERIFY(frames->front().frame.keyFrame);
        // Starts below zero so that a first time of 0 passes; from then on the times must rise,
        // and two equal ones fail.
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
            // Key frames carry the size of the picture shown (a VP9 picture
            // received in layers: its top layer's).
            if (f.keyFrame) {
                QCOMPARE(f.width, 1280u);
                QCOMPARE(f.height, 720u);
            }
            if (!vp9)
                continue;
            // One superframe of every spatial layer; only the top one shown.
            const std::vector<size_t> sizes = superFrameSizes(r.bytes);
            QVERIFY2(sizes.size() >= 2, qPrintable(QString::number(sizes.size())));
            size_t offset = 0;
            size_t largest = 0;
            for (size_t i = 0; i < sizes.size(); ++i) {
                QVERIFY(sizes[i] > 0);
                // The offset points to the first byte of each layer's frame, where show_frame is
                // read. It must be set in the last frame and clear in those before it, or a player
                // would show one picture several times.
                QCOMPARE(showFrame(uint8_t(r.bytes[qsizetype(offset)])), i + 1 == sizes.size());
                offset += sizes[i];
                largest = std::max(largest, sizes[i]);
            }
            // The largest layer sets the bytes per size for the whole index. Layers of 300 and
            // 5000 bytes need two bytes each, so the index takes 2 + 2 * 2 = 6 bytes and the
            // record 5306. A size of exactly 255 already takes two bytes.
            const size_t bytesPerSize = largest < 255 ? 1 : largest < 65535 ? 2 : 3;
            // An exact match shows that nothing lies between the layers or behind the index.
            QCOMPARE(size_t(r.bytes.size()), offset + 2 + bytesPerSize * sizes.size());
        }
        // A request should lead to a key frame in the recording; the one extra allows for a
        // request still unanswered when the recording stopped.
        if (!local)
            QVERIFY(countLogSince(logMark, "VideoDecoderWrapper: key frame is requested") <=
                    keyFrames + 1);

        // Every recorded frame decodes to one picture of the top layer's size:
        // the screen as A encodes it.
        const Decoded decoded = decodeAll(vp9 ? "vp9" : h264 ? "h264" : "vp8", *frames);
        QCOMPARE(decoded.errors, 0);
        // For VP9 this also shows that a superframe counts as one picture, however many layers it
        // holds.
        QCOMPARE(decoded.pictures, int(frames->size()));
        QCOMPARE(decoded.width, 1280);
        QCOMPARE(decoded.height, 720);
    }
    QCOMPARE(framesA.front().frame.width, 1280u);
    QCOMPARE(framesA.front().frame.height, 720u);
    // Starting the local recording asks the encoder once, not again with each picture until the
    // key frame comes.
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
    // A failed QVERIFY or QCOMPARE returns from the test, so the connection is released by a
    // destructor rather than by a last line that might not be reached.
    struct Release {
        IRtcConnection* c;
        ~Release() { rtcManager()->releaseConnection(c); }
    } release{connection};
    // The connection has no peer connection and no track. The encoder wrapper reaches it through
    // the manager, which looks for a connection recording local video.
    connection->setMediaRecordMode(VideoLocal, true);
    QTRY_VERIFY_WITH_TIMEOUT(
        rtcManager()->encodedRecording() && rtcManager()->localVideoRecording(), 5000);

    webrtc::InternalEncoderFactory internal;
    // The wrapper stands between the encoder and the sink: images are gathered for the recording
    // and still go on to the sink.
    VideoEncoderWrapper encoder(rtcManager(),
                                internal.CreateVideoEncoder(webrtc::SdpVideoFormat("VP9")));
    NullImageSink sink;
    QCOMPARE(encoder.RegisterEncodeCompleteCallback(&sink), WEBRTC_VIDEO_CODEC_OK);
    const webrtc::VideoCodec codec = twoLayerVp9();
    QCOMPARE(encoder.InitEncode(&codec, webrtc::VideoEncoder::Settings(
                                            webrtc::VideoEncoder::Capabilities(false), 1, 1200)),
             WEBRTC_VIDEO_CODEC_OK);
    webrtc::VideoBitrateAllocation allocation;
    // The arguments are spatial layer, temporal layer and bits per second, the same targets of 800
    // and 2000 kbit/s as in twoLayerVp9().
    allocation.SetBitrate(0, 0, 800000);
    allocation.SetBitrate(1, 0, 2000000);
    encoder.SetRates(webrtc::VideoEncoder::RateControlParameters(allocation, 30.0));

    const size_t logMark = logSize();
    // The last bar begins at 11 * 80 = 880 and ends at 960, inside a row of 1280 pixels.
    const int pictures = 12;
    // The test asks for delta frames throughout, even for the first picture. The one key frame
    // request counted below therefore comes from the wrapper, which needs a key frame to begin a
    // recording.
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
    // One record per picture, although the encoder delivered an image for each of the two layers.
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
        // The second frame begins right behind the first, at offset sizes[0]. The lower layer must
        // stay hidden and the upper one be shown.
        QVERIFY(showFrame(uint8_t(r.bytes[qsizetype(sizes[0])])));
        // The index uses one byte per size if both layers are below 255 bytes, and two otherwise,
        // which holds for layers below 65535 bytes. Layers of 200 and 900 bytes make a record of
        // 1100 + 2 + 4 = 1106 bytes.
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
    // The picture at which recording can begin again after picture 0 was refused; 10 - 4 = 6
    // pictures are then recorded.
    const int secondKey = 4;
    const std::vector<webrtc::VideoFrameType> key{webrtc::VideoFrameType::kVideoFrameKey};
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    for (int i = 0; i < pictures; ++i)
        QCOMPARE(encoder->Encode(movingBar(i), i == 0 || i == secondKey ? &key : &delta),
                 WEBRTC_VIDEO_CODEC_OK);
    encoder->Release();
    // The positions used further down depend on this: picture p has its lower layer at 2 * p and
    // its upper one at 2 * p + 1.
    QCOMPARE(int(layers.layers.size()), 2 * pictures);

    RemoteRecording pair;
    pair.start();
    if (QTest::currentTestFailed())
        return;
    RecordingTrackEvents& eventsB = pair.eventsB;
    const uint32_t ssrc = pair.ssrc;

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
        // The lower layer comes first, in the same order as the layer sizes set below; the wrapper
        // has to split the joined bytes by these sizes.
        const QByteArray joined = low.bytes + top.bytes;
        webrtc::EncodedImage image;
        image.SetEncodedData(webrtc::EncodedImageBuffer::Create(
            reinterpret_cast<const uint8_t*>(joined.constData()), size_t(joined.size())));
        // The index of the highest layer in the image, so the sizes of layers 0 and 1 both count.
        image.SetSpatialIndex(1);
        image.SetSpatialLayerFrameSize(0, size_t(low.bytes.size()));
        // With extraTop at 1 the two sizes add up to one byte more than the image holds, the
        // smallest mismatch there can be.
        image.SetSpatialLayerFrameSize(1, size_t(top.bytes.size()) + extraTop);
        image._frameType = low.key ? webrtc::VideoFrameType::kVideoFrameKey
                                   : webrtc::VideoFrameType::kVideoFrameDelta;
        // As the receiver joins the layers: the key frame tells the lowest
        // layer's size, the others none.
        image._encodedWidth = low.key ? 640 : 0;
        image._encodedHeight = low.key ? 360 : 0;
        image.SetTimestamp(uint32_t(90000 + picture * 3000));
        image.SetPacketInfos(webrtc::RtpPacketInfos(
            {webrtc::RtpPacketInfo(ssrc, {}, image.Timestamp(), webrtc::Timestamp::Millis(0))}));
        return image;
    };

    const size_t logMark = logSize();
    // A picture claiming more bytes than it has is not recorded; the
    // recording waits for the next key frame and asks for it once.
    QCOMPARE(decoder.Decode(received(0, 1), false, 1000), WEBRTC_VIDEO_CODEC_OK);
    // Picture 0 was handed on for decoding, as Decode succeeded, but left out of the recording.
    QCOMPARE(eventsB.recordedCount(), size_t(0));
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: spatial layers do not fit"), 1);
    for (int i = 1; i < pictures; ++i)
        QCOMPARE(decoder.Decode(received(i, 0), false, 1000 + 33 * i), WEBRTC_VIDEO_CODEC_OK);
    // Pictures 1 to 3 are delta frames and all come while the recording waits, yet they cause a
    // single request between them.
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: key frame is requested"), 1);
    // Recording resumes at the next key frame.
    const std::vector<Recorded> frames = eventsB.recorded();
    // Picture 4 is the next key frame, so pictures 4 to 9 are recorded.
    QCOMPARE(int(frames.size()), pictures - secondKey);
    QVERIFY(frames.front().frame.keyFrame);
    int64_t lastTime = -1;
    for (const Recorded& r : frames) {
        QCOMPARE(r.frame.direction, 1);
        QCOMPARE(r.frame.ssrc, ssrc);
        QCOMPARE(r.frame.codec, 2);
        // A key picture's record tells the size shown: the top layer's.
        QCOMPARE(r.frame.width, r.frame.keyFrame ? 1280u : 0u);
        // The image itself says 640x360 for a key frame, so the recorded size cannot be taken from
        // its fields. Delta frames are recorded with a size of 0.
        QCOMPARE(r.frame.height, r.frame.keyFrame ? 720u : 0u);
        QVERIFY(r.frame.timeMs > lastTime);
        lastTime = r.frame.timeMs;
        const std::vector<size_t> sizes = superFrameSizes(r.bytes);
        QCOMPARE(sizes.size(), size_t(2));
        QVERIFY(!showFrame(uint8_t(r.bytes[0])));
        QVERIFY(showFrame(uint8_t(r.bytes[qsizetype(sizes[0])])));
    }
    // Decoding without pictures 0 to 3 works because the recording starts with a key frame of its
    // own.
    const Decoded decoded = decodeAll("vp9", frames);
    QCOMPARE(decoded.errors, 0);
    QCOMPARE(decoded.pictures, pictures - secondKey);
    QCOMPARE(decoded.width, 1280);
    QCOMPARE(decoded.height, 720);
    // The real decoder got every picture.
    QVERIFY(decodedSink.pictures >= pictures - 1);
    decoder.Release();
}

void TestVoxalinRecording::rotationKeyFrameRequests_data()
{
    // The rotation of each received picture; pictures 0 and 5 are key frames.
    QTest::addColumn<std::vector<int>>("rotations");
    // The expected requests are the changes from one picture to the next, counted from a rotation
    // of 0 before the first. A stream at 180 degrees from the start thus gives one, and turning to
    // 90 and back gives two.
    QTest::addColumn<int>("requests");
    QTest::newRow("upright") << std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0} << 0;
    QTest::newRow("turned once") << std::vector<int>{0, 0, 90, 90, 90, 90, 90, 90} << 1;
    // A turn that arrives together with a key frame still costs a request.
    QTest::newRow("turned at a key frame") << std::vector<int>{0, 0, 0, 0, 0, 270, 270, 270} << 1;
    QTest::newRow("turned and back") << std::vector<int>{0, 90, 90, 90, 0, 0, 0, 0} << 2;
    QTest::newRow("turned from the start")
        << std::vector<int>{180, 180, 180, 180, 180, 180, 180, 180} << 1;
    // Seven changes among eight pictures, because the first one is upright as assumed at the
    // start.
    QTest::newRow("turning each picture")
        << std::vector<int>{0, 90, 180, 270, 0, 90, 180, 270} << 7;
}

// A change of the received rotation asks the sender for a key frame once;
// recording goes on with every picture and its rotation.
void TestVoxalinRecording::rotationKeyFrameRequests()
{
    QFETCH(std::vector<int>, rotations);
    QFETCH(int, requests);
    const int pictures = int(rotations.size());
    const int secondKey = 5;

    webrtc::InternalEncoderFactory encoders;
    std::unique_ptr<webrtc::VideoEncoder> encoder =
        encoders.CreateVideoEncoder(webrtc::SdpVideoFormat("VP8"));
    LayerSink encoded;
    encoder->RegisterEncodeCompleteCallback(&encoded);
    webrtc::VideoCodec codec;
    codec.codecType = webrtc::kVideoCodecVP8;
    codec.width = 640;
    codec.height = 480;
    codec.maxFramerate = 30;
    codec.startBitrate = 800;
    codec.minBitrate = 100;
    codec.maxBitrate = 1500;
    codec.qpMax = 56;
    codec.numberOfSimulcastStreams = 1;
    *codec.VP8() = webrtc::VideoEncoder::GetDefaultVp8Settings();
    QCOMPARE(encoder->InitEncode(&codec, webrtc::VideoEncoder::Settings(
                                             webrtc::VideoEncoder::Capabilities(false), 1, 1200)),
             WEBRTC_VIDEO_CODEC_OK);
    webrtc::VideoBitrateAllocation allocation;
    allocation.SetBitrate(0, 0, 800000);
    encoder->SetRates(webrtc::VideoEncoder::RateControlParameters(allocation, 30.0));
    const std::vector<webrtc::VideoFrameType> key{webrtc::VideoFrameType::kVideoFrameKey};
    const std::vector<webrtc::VideoFrameType> delta{webrtc::VideoFrameType::kVideoFrameDelta};
    for (int i = 0; i < pictures; ++i)
        QCOMPARE(encoder->Encode(movingBar(i, 640, 480), i == 0 || i == secondKey ? &key : &delta),
                 WEBRTC_VIDEO_CODEC_OK);
    encoder->Release();
    QCOMPARE(int(encoded.layers.size()), pictures);
    // The checks on the recorded key flags below depend on the encoder having made exactly these
    // pictures key frames.
    QVERIFY(encoded.layers[0].key && encoded.layers[size_t(secondKey)].key);

    RemoteRecording pair;
    pair.start();
    if (QTest::currentTestFailed())
        return;
    webrtc::InternalDecoderFactory decoders;
    VideoDecoderWrapper decoder(rtcManager(),
                                decoders.CreateVideoDecoder(webrtc::SdpVideoFormat("VP8")));
    webrtc::VideoDecoder::Settings settings;
    settings.set_codec_type(webrtc::kVideoCodecVP8);
    settings.set_number_of_cores(1);
    QVERIFY(decoder.Configure(settings));
    CountingDecodedSink decodedSink;
    decoder.RegisterDecodeCompleteCallback(&decodedSink);

    const size_t logMark = logSize();
    for (int i = 0; i < pictures; ++i) {
        const LayerSink::Layer& layer = encoded.layers[size_t(i)];
        webrtc::EncodedImage image = receivedImage(layer.bytes, layer.key, pair.ssrc, i);
        // The values of webrtc::VideoRotation are the degrees themselves, so the table entry can
        // be cast.
        image.rotation_ = webrtc::VideoRotation(rotations[size_t(i)]);
        QCOMPARE(decoder.Decode(image, false, 1000 + 33 * i), WEBRTC_VIDEO_CODEC_OK);
    }
    decoder.Release();
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: key frame is requested"), requests);

    const std::vector<Recorded> frames = pair.eventsB.recorded();
    // No picture is left out after a turn: unlike after a refused picture, the recording does not
    // wait for the key frame it asked for.
    QCOMPARE(int(frames.size()), pictures);
    for (int i = 0; i < pictures; ++i) {
        const EncodedVideoFrame& f = frames[size_t(i)].frame;
        QCOMPARE(f.direction, 1);
        QCOMPARE(f.codec, 1);
        QCOMPARE(f.ssrc, pair.ssrc);
        QCOMPARE(f.rotation, rotations[size_t(i)]);
        QCOMPARE(f.keyFrame, i == 0 || i == secondKey);
        // Recorded times count from the first recorded picture: picture 3 is decoded with the
        // render time 1099 and recorded at 99.
        QCOMPARE(f.timeMs, int64_t(33 * i));
    }
    const Decoded decoded = decodeAll("vp8", frames);
    QCOMPARE(decoded.errors, 0);
    QCOMPARE(decoded.pictures, pictures);
    QCOMPARE(decodedSink.pictures, pictures);
}

void TestVoxalinRecording::recordedCamera_data()
{
    QTest::addColumn<int>("codec");
    QTest::newRow("VP8") << 1;
    QTest::newRow("VP9") << 2;
}

// A sends its camera; when the camera turns, B's recording asks A for a key
// frame and goes on with the new rotation. VP9 comes in two spatial layers.
void TestVoxalinRecording::recordedCamera()
{
    QFETCH(int, codec);
    const bool vp9 = codec == 2;
    // Comes before the connections, so the fake backend stays in place until they have been
    // released.
    const FakeCameraScope camera;
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    RtcConnectionOptions options;
    options.desktopPeerVP9CodecPreference = vp9;
    options.videoLayering = vp9 ? 3 : 0;
    // The rotation travels in a plain header extension.
    options.sdpOfferAddRtpHdrextEncrypt = false;
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    const ConnectionsRelease release{rtcManager(), a, b};
    a->createPeerConnection(SendVideo);
    a->setStreamBitrateKbps(1500, 300, 3000);
    b->createPeerConnection(0);
    connectPair(a, eventsA, b, eventsB);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.videoFrames(1) >= 2, 20000);
    const uint32_t ssrc = static_cast<RtcConnectionImpl*>(b)->remoteVideoSsrc();

    const size_t logMark = logSize();
    a->setMediaRecordMode(VideoLocal, true);
    b->setMediaRecordMode(VideoRemote, true);
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.recordedCount() >= 10 && eventsB.recordedCount() >= 10, 20000);
    // Marked again just before the turn, so that a request made when the recording started does
    // not count as one caused by the turn.
    const size_t turnMark = logSize();
    const size_t turnedAt = eventsB.recordedCount();
    gFakeRotation = 90;
    // The 20 further frames leave time for the request to travel to A and for the key frame to
    // come back.
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.recordedCount() >= turnedAt + 20, 20000);
    a->setMediaRecordMode(Off, false);
    b->setMediaRecordMode(Off, false);
    // Waits until neither connection records encoded video, so the lists read below no longer
    // grow.
    QTRY_VERIFY_WITH_TIMEOUT(!rtcManager()->encodedRecording(), 5000);
    QCOMPARE(countLogSince(turnMark, "VideoDecoderWrapper: key frame is requested"), 1);
    QCOMPARE(countLogSince(logMark, "VideoDecoderWrapper: failed"), 0);

    // B records every picture with its rotation; after the turn a key frame
    // comes with the new rotation, and the rotation never turns back.
    const std::vector<Recorded> framesB = eventsB.recorded();
    QVERIFY(framesB.front().frame.keyFrame);
    QCOMPARE(framesB.front().frame.rotation, 0);
    // Pictures already on their way at the turn still arrive upright, so the first turned one is
    // searched for instead of being assumed at turnedAt.
    size_t firstTurned = 0;
    while (firstTurned < framesB.size() && framesB[firstTurned].frame.rotation == 0)
        ++firstTurned;
    QVERIFY(firstTurned < framesB.size());
    bool turnedKeyFrame = false;
    for (size_t i = firstTurned; i < framesB.size(); ++i) {
        QCOMPARE(framesB[i].frame.rotation, 90);
        // Looks for a key frame after the first turned picture; the check below also accepts the
        // first turned picture itself as the key frame.
        turnedKeyFrame |= framesB[i].frame.keyFrame && i > firstTurned;
    }
    QVERIFY(turnedKeyFrame || framesB[firstTurned].frame.keyFrame);
    for (const Recorded& r : framesB) {
        QCOMPARE(r.frame.direction, 1);
        QCOMPARE(r.frame.ssrc, ssrc);
        QCOMPARE(r.frame.codec, codec);
    }

    const std::vector<Recorded> framesA = eventsA.recorded();
    QVERIFY(framesA.front().frame.keyFrame);
    for (const auto* frames : {&framesA, &framesB}) {
        for (const Recorded& r : *frames) {
            if (!vp9)
                continue;
            const std::vector<size_t> sizes = superFrameSizes(r.bytes);
            QVERIFY2(sizes.size() >= 2, qPrintable(QString::number(sizes.size())));
            QVERIFY(!showFrame(uint8_t(r.bytes[0])));
            QVERIFY(showFrame(uint8_t(r.bytes[qsizetype(sizes[0])])));
        }
        // The last key frame of A gives the size of the top layer.
        uint32_t width = 0;
        uint32_t height = 0;
        // A's key frames give the expected size for both sides, as B receives the pictures the way
        // A encodes them. Delta frames are passed over, since their size may be 0.
        for (const Recorded& r : framesA)
            if (r.frame.keyFrame) {
                width = r.frame.width;
                height = r.frame.height;
            }
        // The rotation travels beside the coded picture and not inside it, so frames from before
        // and after the turn decode to the same size.
        const Decoded decoded = decodeAll(vp9 ? "vp9" : "vp8", *frames);
        QCOMPARE(decoded.errors, 0);
        QCOMPARE(decoded.pictures, int(frames->size()));
        QCOMPARE(uint32_t(decoded.width), width);
        QCOMPARE(uint32_t(decoded.height), height);
    }
}

void TestVoxalinRecording::turnedCameraReachesThePeer_data()
{
    // In both rows B must end up with an upright picture; they differ in which side turns it.
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain header extensions") << false;
    // The rotation extension is then offered only in its encrypted form and
    // is not agreed on: the sender turns the pictures itself.
    QTest::newRow("encrypted header extensions") << true;
}

// A camera turned by 90 degrees keeps reaching the peer, upright.
void TestVoxalinRecording::turnedCameraReachesThePeer()
{
    QFETCH(bool, encrypted);
    const FakeCameraScope camera;
    RecordingTrackEvents eventsA;
    RecordingTrackEvents eventsB;
    RtcConnectionOptions options;
    options.sdpOfferAddRtpHdrextEncrypt = encrypted;
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    const ConnectionsRelease release{rtcManager(), a, b};
    a->createPeerConnection(SendVideo);
    b->createPeerConnection(0);
    connectPair(a, eventsA, b, eventsB);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.videoFrames(1) >= 2, 20000);
    // Whether the newest remote picture stands upright (higher than wide).
    const auto lastRemoteUpright = [&eventsB] {
        const std::vector<crv::voxalin::VideoFrameData> frames = eventsB.videoFrames();
        // Goes from the newest picture back to the first remote one, passing over pictures of
        // other directions.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->direction == 1)
                return it->height > it->width;
        // Without a remote picture the answer is no; the wait above made sure that there is one.
        return false;
    };
    // The camera must first give a picture that is wider than high, or the check after the turn
    // would prove nothing.
    QVERIFY(!lastRemoteUpright());
    gFakeRotation = 90;
    QTRY_VERIFY_WITH_TIMEOUT(lastRemoteUpright(), 20000);
    const int turned = eventsB.videoFrames(1);
    // Ten more pictures show that the stream goes on after the turn instead of stopping at the
    // first turned picture.
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.videoFrames(1) >= turned + 10, 20000);
    QVERIFY(lastRemoteUpright());
}

int main(int argc, char** argv)
{
    // Created before the application and the test object, so it is destroyed after both. The size
    // is the 1280x720 that recordedScreen expects of the recorded pictures, at a depth of 24 bits.
    testsupport::WindowManagerScope windowManager(QStringLiteral("1280x720x24"));
    // Without the screen no test is run, and the exit code reports a failure rather than a skipped
    // run.
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestVoxalinRecording test;
    // qExec returns the number of failed tests, so the process ends with 0 when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voxalin_recording.moc"
