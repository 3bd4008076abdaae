// The video renderer and the frame tap on WebRTC frames made here.
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/frame_tap.h"
#include "voxalin/src/log.h"
#include "voxalin/src/video_renderer.h"

using namespace crv::voxalin;
using namespace voxtest;

// Builds I420 frames in memory, passes them straight to OnFrame of a VideoRendererImpl or a
// VideoFrameTap, and checks what comes out. On the renderer path a Listener logs size and ready
// events in order, and pixels are read through frameBuffer. On the tap path a TapConnection takes
// the place of the connection and keeps what it is handed. Frames with a bright left and a dark
// right half let a single sampled point reveal a rotation or a mirroring. Each test makes its own
// renderer or tap, so only the log callback is shared between them.
Q_DECLARE_METATYPE(webrtc::VideoRotation)

namespace {

// Keeps the events as text in one list, so a single comparison covers kind, size and order. A
// first 640x480 frame reads "size 640x480", then "ready".
class Listener : public IVideoRendererEvents {
public:
    void OnFrameSizeChanged(int32_t width, int32_t height) override
    {
        events.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OnFrameReady() override { events.push_back("ready"); }
    void OnError(const std::string& text) override { events.push_back("error " + text); }
    std::vector<std::string> events;
};

// A frame whose left half has (yLeft, u, v) and whose right half has (yRight, u, v).
webrtc::VideoFrame makeFrame(int width, int height, uint8_t yLeft, uint8_t yRight, uint8_t u,
                             uint8_t v, webrtc::VideoRotation rotation = webrtc::kVideoRotation_0)
{
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows are filled one at a time through the stride, because a buffer row may be longer
        // than the picture is wide.
        uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
        // For an odd width the right half gets the extra column: 641 splits into 320 bright and
        // 321 dark pixels.
        std::memset(row, yLeft, size_t(width / 2));
        std::memset(row + width / 2, yRight, size_t(width - width / 2));
    }
    // I420 halves chroma in both directions, rounded up, so that the last odd row and column have
    // colour too: 641x361 needs 321x181 samples in each of U and V.
    for (int y = 0; y < (height + 1) / 2; ++y) {
        std::memset(buffer->MutableDataU() + y * buffer->StrideU(), u, size_t((width + 1) / 2));
        std::memset(buffer->MutableDataV() + y * buffer->StrideV(), v, size_t((width + 1) / 2));
    }
    // The fixed time lets tapRecord expect an exact value: 123456789 microseconds become 123456
    // ms, with the rest cut off.
    return webrtc::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_rotation(rotation)
        .set_timestamp_us(123456789)
        .build();
}

// BT.601 limited range, as blue, green, red.
std::array<int, 3> bt601(int y, int u, int v)
{
    // Limited range puts black at 16, so that is taken off before scaling. Red (81, 90, 240) gives
    // c = 75.66, then red 75.66 + 1.596 * 112 = 254, while green and blue fall just below 0 and
    // are clamped.
    const double c = 1.164 * (y - 16);
    auto clamp = [](double x) { return int(std::lround(std::clamp(x, 0.0, 255.0))); };
    return {clamp(c + 2.018 * (u - 128)), clamp(c - 0.391 * (u - 128) - 0.813 * (v - 128)),
            clamp(c + 1.596 * (v - 128))};
}

// Takes the rows as tightly packed with four bytes per pixel: in a 640 wide picture, (320, 240)
// starts at byte (240 * 640 + 320) * 4 = 615680. The caller keeps x and y inside the picture;
// nothing is checked here.
const uint8_t* pixelAt(const RendererFrameBuffer& buffer, int x, int y)
{
    return buffer.pixels + (size_t(y) * size_t(buffer.width) + size_t(x)) * 4;
}

// Reports zero strides for its planes, as some decoders do.
class ZeroStrideBuffer : public webrtc::I420BufferInterface {
public:
    // Reference counting is left out of this class, so an object has to be made with
    // rtc::make_ref_counted, which adds it.
    explicit ZeroStrideBuffer(rtc::scoped_refptr<webrtc::I420Buffer> inner) : inner_(inner) {}
    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    const uint8_t* DataY() const override { return inner_->DataY(); }
    const uint8_t* DataU() const override { return inner_->DataU(); }
    const uint8_t* DataV() const override { return inner_->DataV(); }
    int StrideY() const override { return inner_->StrideY(); }
    // Only the chroma strides are hidden; luma keeps its real stride, so a test can tell a derived
    // value from a reported one.
    int StrideU() const override { return 0; }
    int StrideV() const override { return 0; }

private:
    rtc::scoped_refptr<webrtc::I420Buffer> inner_;
};

// Records what a tap hands to its connection.
class TapConnection : public PeerConnectionManagerObserver {
public:
    void OnIceCandidateReady(int32_t, const std::string&, const std::string&) override {}
    void OnAnswerReady(const std::string&) override {}
    void OnOfferReady(const std::string&) override {}
    void addRenderer(webrtc::VideoTrackInterface*, VideoRendererType) override {}
    void removeRenderer(VideoRendererType) override {}
    // Answers from the public field, which a test sets before it delivers a frame.
    bool isMediaRecordEncoded() override { return encoded; }
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnError(const std::string&) override {}
    void OnIceFailed() override {}
    void OnRenegotiationNeeded() override {}
    void OnClosed() override {}
    void OnStatsReport(const std::string&) override {}
    void OnVideoFrame(const VideoFrameData& frame) override
    {
        frames.push_back(frame);
        // The first luma byte is copied during the callback, so the test need not follow the data
        // pointer once OnFrame has returned.
        firstLuma.push_back(frame.data[0]);
    }
    void OnEncodedVideoFrame(const EncodedVideoFrame&) override {}
    void OnEncodedAudioData(const EncodedAudioData&) override {}

    bool encoded = false;
    std::vector<VideoFrameData> frames;
    std::vector<uint8_t> firstLuma;
};

}  // namespace

// QtTest runs the private slots in the order declared, with initTestCase first and cleanupTestCase
// last. A slot ending in _data fills the table for the slot of the same name, so the two must be
// renamed together.
class TestVoxalinRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void firstFrame_data();
    void firstFrame();
    void rotation_data();
    void rotation();
    void lockedHostDropsFrames();
    void sizeChangeKeepsArray();
    void mirror_data();
    void mirror();
    void listeners();
    void tapRecord_data();
    void tapRecord();
    void tapSkips_data();
    void tapSkips();
    void zeroStrides();
};

void TestVoxalinRenderer::initTestCase()
{
    setLogCallback(&recordLog);
}

void TestVoxalinRenderer::cleanupTestCase()
{
    setLogCallback(nullptr);
}

void TestVoxalinRenderer::firstFrame_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::newRow("red") << 81 << 90 << 240;
    QTest::newRow("green") << 145 << 54 << 34;
    QTest::newRow("blue") << 41 << 240 << 110;
    QTest::newRow("mid grey") << 126 << 128 << 128;
    QTest::newRow("limited black") << 16 << 128 << 128;
    QTest::newRow("limited white") << 235 << 128 << 128;
}

void TestVoxalinRenderer::firstFrame()
{
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    VideoRendererImpl renderer(nullptr, false);
    Listener listener;
    renderer.addListener(&listener);
    QVERIFY(!renderer.hasFrame());
    // Before the first frame a host sees size 0 and a null pixel pointer, so it has to check
    // before it reads.
    QCOMPARE(renderer.frameBuffer().size, uint64_t(0));
    QVERIFY(!renderer.frameBuffer().pixels);

    renderer.OnFrame(makeFrame(640, 480, uint8_t(y), uint8_t(y), uint8_t(u), uint8_t(v)));
    QCOMPARE(listener.events, (std::vector<std::string>{"size 640x480", "ready"}));
    // The lock is held while pixels are read, since a frame arriving in between could otherwise
    // change them. lockedHostDropsFrames covers what happens to such a frame.
    renderer.lock();
    const RendererFrameBuffer buffer = renderer.frameBuffer();
    QVERIFY(renderer.hasFrame());
    QCOMPARE(renderer.frameWidth(), 640);
    QCOMPARE(renderer.frameHeight(), 480);
    // 640 * 480 pixels of 4 bytes, without padding.
    QCOMPARE(buffer.size, uint64_t(1228800));
    const std::array<int, 3> bgr = bt601(y, u, v);
    // First, middle and last pixel: a conversion that stops early or uses a wrong row length would
    // miss one of them.
    for (auto [px, py] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}}) {
        const uint8_t* p = pixelAt(buffer, px, py);
        // Bytes 0 to 2 are blue, green and red, in the order bt601 returns them. A difference of 3
        // leaves room for the rounding of a fixed-point conversion.
        for (int c = 0; c < 3; ++c)
            QVERIFY2(
                std::abs(int(p[c]) - bgr[size_t(c)]) <= 3,
                qPrintable(
                    QString("channel %1: %2, expected %3").arg(c).arg(p[c]).arg(bgr[size_t(c)])));
        QCOMPARE(int(p[3]), 255);
    }
    renderer.unlock();
}

void TestVoxalinRenderer::rotation_data()
{
    QTest::addColumn<webrtc::VideoRotation>("rotation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Where the bright left half of the source ends up: the top or the bottom.
    QTest::addColumn<bool>("brightTop");
    // Picks the sampled side. After a quarter turn the bright half spans the full width, and
    // without one the full height, so one of the two flags merely chooses a point inside it.
    QTest::addColumn<bool>("brightLeft");
    QTest::newRow("0") << webrtc::kVideoRotation_0 << 640 << 480 << true << true;
    QTest::newRow("90") << webrtc::kVideoRotation_90 << 480 << 640 << true << true;
    QTest::newRow("180") << webrtc::kVideoRotation_180 << 640 << 480 << true << false;
    // 270 degrees clockwise brings the left edge to the bottom, so the sample is taken at (2, 637)
    // of the 480x640 picture.
    QTest::newRow("270") << webrtc::kVideoRotation_270 << 480 << 640 << false << true;
}

void TestVoxalinRenderer::rotation()
{
    QFETCH(webrtc::VideoRotation, rotation);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, brightTop);
    QFETCH(bool, brightLeft);
    VideoRendererImpl renderer(nullptr, false);
    Listener listener;
    renderer.addListener(&listener);
    renderer.OnFrame(makeFrame(640, 480, 235, 16, 128, 128, rotation));
    QCOMPARE(listener.events.front(),
             "size " + std::to_string(width) + "x" + std::to_string(height));
    renderer.lock();
    const RendererFrameBuffer buffer = renderer.frameBuffer();
    QCOMPARE(buffer.width, width);
    QCOMPARE(buffer.height, height);
    // Sampling two pixels inside the edge keeps clear of the border itself.
    const int x = brightLeft ? 2 : width - 3;
    const int y = brightTop ? 2 : height - 3;
    QVERIFY2(pixelAt(buffer, x, y)[1] > 200, "the bright half is not where it belongs");
    renderer.unlock();
}

void TestVoxalinRenderer::lockedHostDropsFrames()
{
    VideoRendererImpl renderer(nullptr, false);
    Listener listener;
    renderer.addListener(&listener);
    // The frames come in on the thread that holds the lock, so OnFrame has to drop them and
    // return; waiting for the lock would hang here.
    renderer.lock();
    for (int i = 0; i < 3; ++i)
        renderer.OnFrame(makeFrame(640, 480, 100, 100, 128, 128));
    renderer.unlock();
    QVERIFY(listener.events.empty());
    QVERIFY(!renderer.hasFrame());
    // The first frame accepted after the unlock reports its size as any first frame does, and
    // nothing of the three dropped ones is delivered late.
    renderer.OnFrame(makeFrame(320, 240, 100, 100, 128, 128));
    QCOMPARE(listener.events, (std::vector<std::string>{"size 320x240", "ready"}));
}

void TestVoxalinRenderer::sizeChangeKeepsArray()
{
    VideoRendererImpl renderer(nullptr, false);
    Listener listener;
    renderer.addListener(&listener);
    renderer.OnFrame(makeFrame(640, 480, 100, 100, 128, 128));
    // The address is kept to show that 640x480 and 480x640, both 1228800 bytes, use the same
    // array.
    const uint8_t* first = renderer.frameBuffer().pixels;
    // A repeated size raises only "ready", so three frames give five events.
    renderer.OnFrame(makeFrame(640, 480, 100, 100, 128, 128));
    renderer.OnFrame(makeFrame(480, 640, 100, 100, 128, 128));
    QCOMPARE(listener.events,
             (std::vector<std::string>{"size 640x480", "ready", "ready", "size 480x640", "ready"}));
    QCOMPARE(renderer.frameBuffer().pixels, first);
    QCOMPARE(renderer.frameBuffer().size, uint64_t(1228800));
    // A smaller picture must report its own 307200 bytes, not the size of the larger one before
    // it.
    renderer.OnFrame(makeFrame(320, 240, 100, 100, 128, 128));
    QCOMPARE(renderer.frameBuffer().size, uint64_t(320 * 240 * 4));
}

void TestVoxalinRenderer::mirror_data()
{
    QTest::addColumn<bool>("mirror");
    QTest::newRow("mirrored (local camera)") << true;
    QTest::newRow("as it comes") << false;
}

void TestVoxalinRenderer::mirror()
{
    QFETCH(bool, mirror);
    VideoRendererImpl renderer(nullptr, mirror);
    QCOMPARE(renderer.mirrored(), mirror);
    renderer.OnFrame(makeFrame(640, 480, 235, 16, 128, 128));
    renderer.lock();
    const RendererFrameBuffer buffer = renderer.frameBuffer();
    // Columns 5 and 634 mirror each other in a 640 wide picture (639 - 5 = 634), so mirroring
    // swaps the two results exactly. Luma 235 becomes about 255 and luma 16 about 0, far from the
    // limit of 200.
    const bool leftBright = pixelAt(buffer, 5, 100)[1] > 200;
    const bool rightBright = pixelAt(buffer, 634, 100)[1] > 200;
    renderer.unlock();
    QCOMPARE(leftBright, !mirror);
    QCOMPARE(rightBright, mirror);
}

void TestVoxalinRenderer::listeners()
{
    VideoRendererImpl renderer(nullptr, false);
    Listener a;
    Listener b;
    // A null listener is ignored, and adding the same one twice still delivers each event once.
    renderer.addListener(nullptr);
    renderer.addListener(&a);
    renderer.addListener(&a);
    renderer.addListener(&b);
    renderer.OnFrame(makeFrame(64, 64, 100, 100, 128, 128));
    QCOMPARE(a.events, (std::vector<std::string>{"size 64x64", "ready"}));
    QCOMPARE(b.events, a.events);
    renderer.removeListener(&b);
    renderer.removeListener(nullptr);
    // The size is unchanged, so the remaining listener gets just one more "ready" and goes from 2
    // events to 3.
    renderer.OnFrame(makeFrame(64, 64, 100, 100, 128, 128));
    QCOMPARE(a.events.size(), size_t(3));
    QCOMPARE(b.events.size(), size_t(2));
    renderer.removeAllListeners();
    renderer.OnFrame(makeFrame(64, 64, 100, 100, 128, 128));
    QCOMPARE(a.events.size(), size_t(3));
}

void TestVoxalinRenderer::tapRecord_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<webrtc::VideoRotation>("rotation");
    QTest::addColumn<int>("outWidth");
    QTest::addColumn<int>("outHeight");
    QTest::newRow("local 640x480") << 0 << 640 << 480 << webrtc::kVideoRotation_0 << 640 << 480;
    QTest::newRow("remote portrait camera")
        << 1 << 640 << 480 << webrtc::kVideoRotation_90 << 480 << 640;
    // Odd sides check that chroma is rounded up, both as it comes and when turned.
    QTest::newRow("odd size") << 1 << 641 << 361 << webrtc::kVideoRotation_0 << 641 << 361;
    QTest::newRow("odd size turned") << 0 << 641 << 361 << webrtc::kVideoRotation_270 << 361 << 641;
}

void TestVoxalinRenderer::tapRecord()
{
    QFETCH(int, side);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(webrtc::VideoRotation, rotation);
    QFETCH(int, outWidth);
    QFETCH(int, outHeight);
    TapConnection connection;
    VideoFrameTap tap(&connection, side, nullptr);
    QVERIFY(tap.enabled());
    tap.OnFrame(makeFrame(width, height, 200, 30, 128, 128, rotation));
    QCOMPARE(connection.frames.size(), size_t(1));
    const VideoFrameData& f = connection.frames.front();
    QCOMPARE(f.direction, side);
    QCOMPARE(f.width, outWidth);
    QCOMPARE(f.height, outHeight);
    QCOMPARE(f.renderTimeMs, int64_t(123456));
    // Strides may be wider than the picture, so only a lower limit is checked; the size must then
    // follow from the strides really reported.
    QVERIFY(f.strideY >= outWidth);
    QVERIFY(f.strideU >= (outWidth + 1) / 2);
    // Chroma rows are rounded up: with tight strides 641x361 gives 641 * 361 + 642 * 181 = 347603
    // bytes.
    QCOMPARE(f.size, uint64_t(int64_t(f.strideY) * outHeight +
                              int64_t(f.strideU + f.strideV) * ((outHeight + 1) / 2)));
    // Upright: the bright left half of a 90-degree frame is at the top left.
    QCOMPARE(int(connection.firstLuma.front()), rotation == webrtc::kVideoRotation_270 ? 30 : 200);
}

void TestVoxalinRenderer::tapSkips_data()
{
    QTest::addColumn<bool>("encoded");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("delivered");
    // A raw frame is delivered only if the tap is enabled and the connection does not record
    // encoded frames; each of the other rows breaks one condition.
    QTest::newRow("enabled, raw recording") << false << true << 1;
    QTest::newRow("recording encoded frames") << true << true << 0;
    QTest::newRow("track not sent") << false << false << 0;
}

void TestVoxalinRenderer::tapSkips()
{
    QFETCH(bool, encoded);
    QFETCH(bool, enabled);
    QFETCH(int, delivered);
    TapConnection connection;
    connection.encoded = encoded;
    VideoFrameTap tap(&connection, 0, nullptr);
    tap.setEnabled(enabled);
    tap.OnFrame(makeFrame(64, 64, 100, 100, 128, 128));
    QCOMPARE(int(connection.frames.size()), delivered);
}

void TestVoxalinRenderer::zeroStrides()
{
    // The inner buffer has chroma strides of 400, which the wrapper reports as 0. The expected 321
    // is (641 + 1) / 2, so it can only come from the width.
    auto inner = webrtc::I420Buffer::Create(641, 10, 641, 400, 400);
    auto buffer = rtc::make_ref_counted<ZeroStrideBuffer>(inner);
    const VideoFrameData f = videoFrameData(*buffer, 1, 5000);
    QCOMPARE(f.strideY, 641);
    QCOMPARE(f.strideU, 321);
    QCOMPARE(f.strideV, 321);
    QCOMPARE(f.renderTimeMs, int64_t(5));
    // 6410 luma bytes and 642 * 5 chroma bytes make 9620.
    QCOMPARE(f.size, uint64_t(641 * 10 + (321 + 321) * 5));
}

// Starts the tests without a GUI application. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestVoxalinRenderer)
#include "tst_voxalin_renderer.moc"
