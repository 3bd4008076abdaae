#include <QSignalSpy>
#include <QTest>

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
