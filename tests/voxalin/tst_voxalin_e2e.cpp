// End to end in one process: A shares the first screen of a private X
// server and sends a tone; B receives the picture and plays the tone.
#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>

#include "rtc_base/ssl_adapter.h"
#include "tests/support/pulserig.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tests/voxalin/desktopkit.h"
#include "tests/voxalin/trackevents.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_connection.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

constexpr int kRate = 48000;

// Speech processing is off because it could weaken or reshape a steady tone, and the tone's power
// is what the test measures. The cursor is left out so that it cannot cover the pixel being
// compared.
RtcConnectionOptions callOptions()
{
    RtcConnectionOptions options;
    options.desktopFps = 10;
    options.screencastMouseCursorCapturing = false;
    options.echoCancellation = false;
    options.autoGainControl = false;
    options.noiseSuppression = false;
    options.highpassFilter = false;
    options.audioMirroring = false;
    return options;
}

}  // namespace

class TestVoxalinEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenAndTone();

private:
    testsupport::PulseRig rig_;
    testsupport::X11TestWindow window_;
};

void TestVoxalinEndToEnd::initTestCase()
{
    setLogCallback(&recordLog);
    QVERIFY(rtc::InitializeSSL());
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_b", "Speaker B") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addToneMicrophone("mic_a", "Mic A", 440, 0.5), qPrintable(rig_.error()));
    // The window spans x 440 to 839 and y 210 to 509 on the 1280x720 screen, so its middle is
    // (640, 360), the pixel checked in the received picture.
    QVERIFY2(window_.show(kWindowTitle, kWindowRgb, 440, 210, 400, 300), window_.error().c_str());
    DeviceManagerImpl* devices = deviceManager();
    // Both devices are chosen before any connection exists, so the call starts on them.
    QVERIFY(devices->setAudioPlayoutDevice("Speaker B"));
    QVERIFY(devices->setAudioRecordingDevice(
        testsupport::PulseRig::microphoneName("Mic A").toStdString()));
}

void TestVoxalinEndToEnd::cleanupTestCase()
{
    // Shutdown runs while the device manager still exists, and both managers are gone before the
    // sound server stops.
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyDeviceManager();
    destroyRtcManager();
    rtc::CleanupSSL();
    rig_.stop();
    setLogCallback(nullptr);
}

void TestVoxalinEndToEnd::screenAndTone()
{
    TrackEvents eventsA;
    TrackEvents eventsB;
    RtcConnectionOptions options = callOptions();
    IRtcConnection* a = rtcManager()->createConnection(&eventsA, options);
    IRtcConnection* b = rtcManager()->createConnection(&eventsB, options);
    // Declared after the event objects, so it is destroyed before them on every way out, including
    // a failed check.
    const ConnectionsRelease release{rtcManager(), a, b};
    auto monitor = rig_.recordMonitor("spk_b", kRate, 1);
    QVERIFY(monitor->started());

    a->createPeerConnection(0x1 | 0x4 | 0x20);
    a->setDesktopCaptureSource(DesktopCaptureSourceId{0, 0, 0}, 0);
    b->createPeerConnection(0x1);
    connectPair(a, eventsA, b, eventsB);
    // A failed check inside connectPair() returns only from that function, so the failure has to
    // be looked up here to stop the test.
    if (QTest::currentTestFailed())
        return;

    // A shows its own screen share.
    QVERIFY(eventsA.renderer(LocalDesktopVideo));
    // B shows the received screen at its full size.
    QTRY_VERIFY_WITH_TIMEOUT(
        eventsB.renderer(RemoteVideo) && eventsB.counters[RemoteVideo].frames >= 3, 20000);
    // The size is awaited, not compared once, so smaller frames at the start of the stream do not
    // fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.counters[RemoteVideo].lastWidth == 1280 &&
                                 eventsB.counters[RemoteVideo].lastHeight == 720,
                             20000);
    VideoRendererPtr remote = eventsB.renderer(RemoteVideo);
    QImage received;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The renderer's buffer is read only between lock() and unlock(). QImage merely wraps
            // the pixels it is given, so copy() is needed to keep the picture after unlocking. A
            // row is 1280 * 4 = 5120 bytes. A pass with the wrong colour is simply replaced by the
            // next one.
            remote->lock();
            const RendererFrameBuffer buffer = remote->frameBuffer();
            if (buffer.pixels && buffer.width == 1280)
                received = QImage(buffer.pixels, buffer.width, buffer.height, buffer.width * 4,
                                  QImage::Format_RGB32)
                               .copy();
            remote->unlock();
            return !received.isNull() && nearColour(received.pixel(640, 360), kWindowRgb);
        }(),
        20000);
    QVERIFY(received.save(artifactsDir() + "/voxalin-e2e-received.png"));

    // The raw frames: A's sent screencast, B's received video, both upright.
    QTRY_VERIFY_WITH_TIMEOUT(eventsA.videoFrames(0) >= 2 && eventsB.videoFrames(1) >= 2, 10000);
    // A's list may hold frames of another direction, so those are skipped; B's frames must all be
    // received ones.
    for (const VideoFrameData& f : eventsA.videoFrames())
        if (f.direction == 0)
            QVERIFY(f.width == 1280 && f.height == 720);
    for (const VideoFrameData& f : eventsB.videoFrames()) {
        QCOMPARE(f.direction, 1);
        // One luma plane plus two chroma planes of half the height, rounded up. With strides 1280,
        // 640 and 640 and height 720 that is 921600 + 1280 * 360 = 1382400 bytes; a height of 721
        // would need 361 chroma rows.
        QCOMPARE(f.size, uint64_t(int64_t(f.strideY) * f.height +
                                  int64_t(f.strideU + f.strideV) * ((f.height + 1) / 2)));
    }

    // A's tone plays on B's speaker.
    QVERIFY(monitor->waitForFrames(kRate * 2, 15000));
    const std::vector<int16_t>& samples = monitor->samples();
    const qsizetype frames = qsizetype(samples.size());
    // Only the last half second is analysed, since the recording began before the call was
    // connected. With 96000 mono frames the analysis starts at frame 72000.
    const qsizetype tail = kRate / 2;
    const int16_t* end = samples.data() + (frames - tail);
    const double tone = testsupport::tonePower(end, tail, 1, 0, 440, kRate);
    // Comparing with other frequencies makes the check independent of playback volume: noise or
    // distortion would raise these too.
    for (double other : {250.0, 1000.0, 3000.0})
        QVERIFY2(tone > 20 * testsupport::tonePower(end, tail, 1, 0, other, kRate),
                 qPrintable(QString::number(tone)));
}

int main(int argc, char** argv)
{
    // The display must be up before the test runs, hence a main() of its own. Its size is what the
    // picture checks expect. Being declared first, it is also taken down last, after the test
    // object and the application.
    testsupport::WindowManagerScope windowManager(QStringLiteral("1280x720x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestVoxalinEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voxalin_e2e.moc"
