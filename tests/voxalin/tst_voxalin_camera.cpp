// Camera capture: the capture request, the choice of device and format, the
// real (camera-less) platform path and camera sources over a fake device.
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "rtc_base/time_utils.h"
#include "tests/voxalin/fakecamera.h"
#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/camera_backend.h"
#include "voxalin/src/cameracapturer.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

// Checks camera capture from the choice of size, rate, format and device up to frames arriving at
// a sink. The choosing functions are tested on tables, and the whole path first with the platform
// backend and then with a fake camera. cameraBackendFactory and gFakeHasFormats are shared by the
// process, so the platform test has to run before a test installs the fake, and tests that create
// a source from the fake set both. The sink notes the column of the first bright pixel in each
// frame, which shows whether the picture moves; its lock separates frame delivery from the reading
// test.
class FrameSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    void OnFrame(const webrtc::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex_);
        ++count_;
        width_ = frame.width();
        height_ = frame.height();
        // Converts whatever buffer type the source delivers, so the scan below can rely on a plane
        // of luma bytes.
        rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
        const uint8_t* row = i420->DataY();
        // Stays -1 if the top row has no pixel brighter than 128, so a black frame is told apart
        // from a bar at column 0.
        int bar = -1;
        for (int x = 0; x < i420->width(); ++x)
            if (row[x] > 128) {
                bar = x;
                break;
            }
        // Adds one entry for each frame, also for -1, so the list is as long as the frame count.
        bars_.push_back(bar);
    }
    int count()
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    QSize size()
    {
        std::lock_guard lock(mutex_);
        return {width_, height_};
    }
    std::vector<int> bars()
    {
        std::lock_guard lock(mutex_);
        return bars_;
    }

private:
    std::mutex mutex_;
    int count_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<int> bars_;
};

}  // namespace

// The order of the slots matters: platformPathWithoutCamera expects the platform backend, which
// the fake camera tests after it replace.
class TestVoxalinCamera : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void request_data();
    void request();
    void formatChoice_data();
    void formatChoice();
    void deviceChoice_data();
    void deviceChoice();
    void platformPathWithoutCamera();
    void fakeCameraListed();
    void fakeCameraDelivers_data();
    void fakeCameraDelivers();
    void fakeCameraRefuses_data();
    void fakeCameraRefuses();
};

void TestVoxalinCamera::initTestCase()
{
    setLogCallback(&recordLog);
    enableWebRtcLog(true);
}

void TestVoxalinCamera::cleanupTestCase()
{
    // Puts the process-wide factory back and then drops the device manager that was used with the
    // fake.
    cameraBackendFactory = &platformCameraBackend;
    destroyDeviceManager();
    enableWebRtcLog(false);
    setLogCallback(nullptr);
}

// Presets 1 to 3 keep the rate they are given. Any other value, 0 and negative ones included,
// gives 1280 x 720 at 30 whatever rate was passed.
void TestVoxalinCamera::request_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("askedFps");
    QTest::newRow("preset 1") << 1 << 25 << 640 << 480 << 25;
    QTest::newRow("preset 2") << 2 << 15 << 1280 << 720 << 15;
    QTest::newRow("preset 3") << 3 << 30 << 1920 << 1080 << 30;
    QTest::newRow("preset 0 ignores the rate") << 0 << 25 << 1280 << 720 << 30;
    QTest::newRow("unknown preset") << 7 << 10 << 1280 << 720 << 30;
    QTest::newRow("negative preset") << -1 << 60 << 1280 << 720 << 30;
}

void TestVoxalinCamera::request()
{
    QFETCH(int, preset);
    QFETCH(int, fps);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, askedFps);
    QCOMPARE(cameraCaptureRequest(preset, fps), (CameraCaptureRequest{width, height, askedFps}));
}

// The distance is the difference in width plus that in height, and the smallest wins. The
// preferred type, I420 in this test, decides only between equal distances.
void TestVoxalinCamera::formatChoice_data()
{
    using VT = webrtc::VideoType;
    QTest::addColumn<std::vector<CameraFormat>>("formats");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("distance");
    // 1280 x 720 is 640 + 360 = 1000 away from 1920 x 1080, while 640 x 480 is 1280 + 600 = 1880
    // away.
    QTest::newRow("preset 3 on a 720p camera")
        << std::vector<CameraFormat>{{640, 480, VT::kI420}, {1280, 720, VT::kI420}} << 1920 << 1080
        << 1 << 1000;
    QTest::newRow("exact match") << std::vector<CameraFormat>{{640, 480, VT::kYUY2},
                                                              {1280, 720, VT::kI420}}
                                 << 640 << 480 << 0 << 0;
    QTest::newRow("equal distance, later preferred wins")
        << std::vector<CameraFormat>{{1280, 720, VT::kYUY2}, {1280, 720, VT::kI420}} << 1280 << 720
        << 1 << 0;
    QTest::newRow("equal distance, neither preferred: first stays")
        << std::vector<CameraFormat>{{1280, 720, VT::kYUY2}, {1280, 720, VT::kMJPEG}} << 1280 << 720
        << 0 << 0;
    QTest::newRow("equal distance, preferred first stays")
        << std::vector<CameraFormat>{{1280, 720, VT::kI420}, {1280, 720, VT::kYUY2}} << 1280 << 720
        << 0 << 0;
    // The I420 format is 80 lines off, and its preferred type does not make up for that.
    QTest::newRow("smaller distance beats preferred format")
        << std::vector<CameraFormat>{{1280, 720, VT::kYUY2}, {1280, 800, VT::kI420}} << 1280 << 720
        << 0 << 0;
    // 800 x 600 is 160 + 120 = 280 away, 640 x 360 only 120, so a larger format is not favoured
    // over a smaller one.
    QTest::newRow("distance counts both sides")
        << std::vector<CameraFormat>{{800, 600, VT::kI420}, {640, 360, VT::kI420}} << 640 << 480
        << 1 << 120;
    // With nothing to choose from, both the index and the distance are -1.
    QTest::newRow("no format") << std::vector<CameraFormat>{} << 1280 << 720 << -1 << -1;
}

void TestVoxalinCamera::formatChoice()
{
    QFETCH(std::vector<CameraFormat>, formats);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, chosen);
    QFETCH(int, distance);
    // An arbitrary start value, so the distance must really be written, even when no format is
    // found.
    int32_t d = 12345;
    QCOMPARE(chooseCameraFormat(formats, width, height, webrtc::VideoType::kI420, &d), chosen);
    QCOMPARE(d, distance);
}

void TestVoxalinCamera::deviceChoice_data()
{
    QTest::addColumn<std::vector<std::string>>("ids");
    QTest::addColumn<std::string>("id");
    QTest::addColumn<int>("chosen");
    const std::vector<std::string> two{"cam-a", "cam-b"};
    QTest::newRow("empty id takes the first") << two << std::string() << 0;
    QTest::newRow("by id") << two << std::string("cam-b") << 1;
    // An id that is not in the list is refused; it does not fall back to the first camera as an
    // empty id does.
    QTest::newRow("unplugged") << two << std::string("cam-c") << -1;
    // An empty id still needs at least one camera to take.
    QTest::newRow("no camera") << std::vector<std::string>{} << std::string() << -1;
    QTest::newRow("duplicate ids: the first")
        << std::vector<std::string>{"cam-a", "cam-a"} << std::string("cam-a") << 0;
}

void TestVoxalinCamera::deviceChoice()
{
    QFETCH(std::vector<std::string>, ids);
    QFETCH(std::string, id);
    QFETCH(int, chosen);
    QCOMPARE(chooseCameraDevice(ids, id), chosen);
}

void TestVoxalinCamera::platformPathWithoutCamera()
{
    // WebRTC's V4L2 device list, on a machine without a camera.
    QVERIFY(cameraBackendFactory == &platformCameraBackend);
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(!devices->hasVideoCaptureDevices());
    QVERIFY(devices->videoCaptureDevices()->empty());
    // Preset 0 turns the rate of 25 into 30, which is why the log text below says 1280, 720 and
    // 30.
    const CameraCaptureRequest request = cameraCaptureRequest(0, 25);
    const size_t from = logSize();
    QVERIFY(!devices->createCameraSource(request.width, request.height, request.fps));
    QCOMPARE(countLogSince(from, "Failed to create CameraCapturerMac(w = 1280, h = 720, fps = 30)"),
             1);
}

void TestVoxalinCamera::fakeCameraListed()
{
    cameraBackendFactory = &fakeBackend;
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(devices->hasVideoCaptureDevices());
    const DeviceList list = devices->videoCaptureDevices();
    QCOMPARE(list->size(), size_t(1));
    QCOMPARE(list->at(0).first, std::string(kFakeId));
    QCOMPARE(list->at(0).second, std::string(kFakeName));
}

void TestVoxalinCamera::fakeCameraDelivers_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QSize>("size");
    QTest::newRow("preset 1 by id") << QString(kFakeId) << 1 << 15 << QSize(640, 480);
    // The request is 1920 x 1080, but the sink must see 1280 x 720, the nearest size the fake
    // offers. The empty id takes the first camera.
    QTest::newRow("preset 3 on 720p, first camera") << QString() << 3 << 25 << QSize(1280, 720);
    QTest::newRow("preset 0") << QString(kFakeId) << 0 << 25 << QSize(1280, 720);
}

// Takes the path of a real call: a preset becomes a request, the device manager opens the camera,
// and the source feeds the sink.
void TestVoxalinCamera::fakeCameraDelivers()
{
    QFETCH(QString, id);
    QFETCH(int, preset);
    QFETCH(int, fps);
    QFETCH(QSize, size);
    cameraBackendFactory = &fakeBackend;
    // Set explicitly because the flag is global and another test switches it off.
    gFakeHasFormats = true;
    DeviceManagerImpl* devices = deviceManager();
    devices->setVideoCaptureDevice(id.toStdString());
    const CameraCaptureRequest request = cameraCaptureRequest(preset, fps);
    std::unique_ptr<CameraSource> source =
        devices->createCameraSource(request.width, request.height, request.fps);
    QVERIFY(source);
    QVERIFY(source->source);
    QCOMPARE(source->capturer->capability().width, size.width());
    QCOMPARE(source->capturer->capability().height, size.height());
    QCOMPARE(source->capturer->capability().maxFPS, 30);  // whatever was asked

    FrameSink sink;
    source->source->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
    // Several frames are needed, as the bar's movement can be seen only by comparing at least two.
    QTRY_VERIFY_WITH_TIMEOUT(sink.count() >= 4, 5000);
    // The sink is destroyed before the source, being declared later, so it has to be detached
    // first.
    source->source->RemoveSink(&sink);
    QCOMPARE(sink.size(), size);
    const std::vector<int> bars = sink.bars();
    // The first frame must contain the bar; otherwise a change from -1 to a column could pass for
    // movement.
    QVERIFY(bars.front() >= 0);
    QVERIFY(bars.back() != bars.front());  // the bar moves
    source.reset();
}

// Each row has one reason to fail: a wrong id on a camera with formats, or the right id without
// formats.
void TestVoxalinCamera::fakeCameraRefuses_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("formats");
    QTest::newRow("unplugged id") << QString("test-camera-9") << true;
    QTest::newRow("no format") << QString(kFakeId) << false;
}

void TestVoxalinCamera::fakeCameraRefuses()
{
    QFETCH(QString, id);
    QFETCH(bool, formats);
    cameraBackendFactory = &fakeBackend;
    gFakeHasFormats = formats;
    DeviceManagerImpl* devices = deviceManager();
    devices->setVideoCaptureDevice(id.toStdString());
    const size_t from = logSize();
    // A refusal is an empty result, with one log line that names the requested size and rate and
    // is the same for both reasons.
    QVERIFY(!devices->createCameraSource(640, 480, 15));
    // Gives the fake its formats back before the log is checked, as a failing comparison would
    // leave the function there.
    gFakeHasFormats = true;
    QCOMPARE(countLogSince(from, "Failed to create CameraCapturerMac(w = 640, h = 480, fps = 15)"),
             1);
}

QTEST_GUILESS_MAIN(TestVoxalinCamera)
#include "tst_voxalin_camera.moc"
