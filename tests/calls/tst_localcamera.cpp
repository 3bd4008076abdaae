#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "tests/support/logrecorder.h"

using namespace crv;
using calls::LocalCamera;
using testsupport::LogRecorder;

// No camera here: the preview runs on the library's placeholder source.
class TestLocalCamera : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("ALSOFT_DRIVERS", "null");
        QVERIFY(calls::initializeCallLibrary());
        QVERIFY(!calls::hasVideoCaptureDevices());
    }
    void cleanupTestCase() { calls::cleanupCallLibrary(); }
    void startAndStop();
    void lateRendererAfterStop_data();
    void lateRendererAfterStop();
    void stopWithoutStart();
    void otherRenderersIgnored();
    void errorsAreLogged();
};

void TestLocalCamera::startAndStop()
{
    LocalCamera camera;
    QSignalSpy renderers(&camera, &LocalCamera::rendererChanged);
    QVERIFY(!camera.renderer());
    QVERIFY(camera.start());
    QTRY_VERIFY_WITH_TIMEOUT(!renderers.isEmpty(), 10000);
    const auto local = renderers.first().first().value<voxalin::VideoRendererPtr>();
    QVERIFY(local);
    QCOMPARE(camera.renderer(), local);

    // A second start makes no second connection.
    QVERIFY(!camera.start());
    QCoreApplication::processEvents();
    QCOMPARE(renderers.size(), 1);
    QCOMPARE(camera.renderer(), local);

    // The empty renderer comes first, while the preview still holds its own.
    renderers.clear();
    bool heldAtFirstNotice = false;
    connect(
        &camera, &LocalCamera::rendererChanged, this,
        [&](voxalin::VideoRendererPtr renderer) {
            if (renderers.size() == 1 && !renderer)
                heldAtFirstNotice = camera.renderer() != nullptr;
        },
        Qt::DirectConnection);
    camera.stop();
    QVERIFY(renderers.size() >= 1);
    QVERIFY(!renderers.first().first().value<voxalin::VideoRendererPtr>());
    QVERIFY(heldAtFirstNotice);
    // The library's removal empties the held renderer.
    QTRY_VERIFY_WITH_TIMEOUT(!camera.renderer(), 5000);

    // Started again: a new connection with a new renderer.
    disconnect(&camera, &LocalCamera::rendererChanged, this, nullptr);
    renderers.clear();
    QVERIFY(camera.start());
    QTRY_VERIFY_WITH_TIMEOUT(camera.renderer() != nullptr, 10000);
    QVERIFY(camera.renderer() != local);
}

namespace {

// Waits for the library's own thread to hand over a renderer other than
// `old`, without running the event loop, so that a queued hand-over is
// still pending.
bool waitForLibraryRenderer(const LocalCamera& camera, const voxalin::VideoRendererPtr& old)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const voxalin::VideoRendererPtr now = camera.renderer();
        if (now && now != old)
            return true;
        QThread::msleep(1);
    }
    return false;
}

}  // namespace

void TestLocalCamera::lateRendererAfterStop_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("stopped") << false;
    QTest::newRow("stopped and started again") << true;
}

// A renderer handed over on the library's thread must not reach a receiver
// after the stop that ended its connection.
void TestLocalCamera::lateRendererAfterStop()
{
    QFETCH(bool, restart);
    LocalCamera camera;
    QObject receiver;
    voxalin::VideoRendererPtr shown;
    int notices = 0;
    connect(&camera, &LocalCamera::rendererChanged, &receiver,
            [&](voxalin::VideoRendererPtr renderer) {
                shown = std::move(renderer);
                ++notices;
            });
    QVERIFY(camera.start());
    QVERIFY(waitForLibraryRenderer(camera, {}));
    const voxalin::VideoRendererPtr first = camera.renderer();
    camera.stop();
    QVERIFY(notices >= 1);
    QVERIFY(!shown);
    voxalin::VideoRendererPtr expected;
    if (restart) {
        QVERIFY(camera.start());
        QVERIFY(waitForLibraryRenderer(camera, first));
        expected = camera.renderer();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(shown != first);
    QCOMPARE(shown, expected);
    QCOMPARE(camera.renderer(), expected);
}

void TestLocalCamera::stopWithoutStart()
{
    LocalCamera camera;
    QSignalSpy renderers(&camera, &LocalCamera::rendererChanged);
    camera.stop();
    QCOMPARE(renderers.size(), 0);
}

void TestLocalCamera::otherRenderersIgnored()
{
    LocalCamera camera;
    QVERIFY(camera.start());
    QTRY_VERIFY_WITH_TIMEOUT(camera.renderer() != nullptr, 10000);
    const voxalin::VideoRendererPtr local = camera.renderer();
    QSignalSpy renderers(&camera, &LocalCamera::rendererChanged);
    for (voxalin::VideoRendererType type :
         {voxalin::LocalDesktopVideo, voxalin::RemoteVideo, voxalin::RemoteDesktopVideo})
        camera.OnRendererChanged({}, type);
    QCOMPARE(renderers.size(), 0);
    QCOMPARE(camera.renderer(), local);
}

void TestLocalCamera::errorsAreLogged()
{
    LocalCamera camera;
    LogRecorder log;
    camera.OnError("camera busy");
    QCOMPARE(log.count("ERROR - camera - OnError(): camera busy\n"), 1);
}

QTEST_GUILESS_MAIN(TestLocalCamera)
#include "tst_localcamera.moc"
