/*
 * Runs a screen-sharing call against a private display and follows it from capture source to
 * rendered frame. The main function brings up the display, then the Qt application, then the test,
 * whose setup registers a facade and starts the call library. The test takes the first listed
 * screen, starts a connection with it, and waits first for the renderer signal and then for a
 * frame.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/rtcproxy.h"
#include "tests/calls/callsfacade.h"
#include "tests/support/windowmanager.h"

using namespace crv;
using calls::RtcProxy;

// A call that starts by sharing the screen of a private X server: the
// one-to-one proxy captures the chosen screen, leaving out the main window,
// and announces the local screen renderer, which receives frames.
class TestRtcProxyScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registered before the library starts and withdrawn after its cleanup, so the pointer
        // stays valid for as long as the library runs.
        UiFacade::registerImplementation(&facade_);
        QVERIFY(calls::initializeCallLibrary());
    }
    void cleanupTestCase()
    {
        calls::cleanupCallLibrary();
        UiFacade::registerImplementation(nullptr);
    }
    void sharedScreenRenders();

private:
    callstest::CallsFacade facade_;
};

void TestRtcProxyScreen::sharedScreenRenders()
{
    const voxalin::DesktopCaptureSourceList sources =
        voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    const voxalin::DesktopCaptureSourceId screen = sources->front().id;
    QCOMPARE(screen.type, 0);

    CallEntity call;
    call.setCallType(Screen);
    call.setMediaRole(Participant);
    call.setDesktopCaptureSourceId(screen);
    QCOMPARE(RtcProxy::peerConnectionFlags(P2P, call), quint32(0x25));
    RtcProxy proxy(P2P);
    QSignalSpy renderers(&proxy, &RtcProxy::rendererChanged);
    QVERIFY(proxy.startConnection(call));
    // The request has to be made by the time startConnection returns, and only once.
    QCOMPARE(facade_.windowNumberRequests, 1);

    QTRY_VERIFY_WITH_TIMEOUT(!renderers.isEmpty(), 10000);
    QCOMPARE(renderers.first().at(1).value<voxalin::VideoRendererType>(),
             voxalin::LocalDesktopVideo);
    const auto renderer = renderers.first().at(0).value<voxalin::VideoRendererPtr>();
    QVERIFY(renderer);
    // Looking the renderer up by type must give the same object that the signal carried.
    QCOMPARE(proxy.renderer(voxalin::LocalDesktopVideo), renderer);
    QTRY_VERIFY_WITH_TIMEOUT(renderer->hasFrame(), 10000);
    QVERIFY(renderer->frameWidth() > 0 && renderer->frameHeight() > 0);
    proxy.releaseConnection();
    QVERIFY(!proxy.renderer(voxalin::LocalDesktopVideo));
}

int main(int argc, char** argv)
{
    // Declared first and so destroyed last, which keeps the display up until the test and the
    // application are gone.
    testsupport::WindowManagerScope windowManager(QStringLiteral("1280x720x24"), false);
    if (!windowManager.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    qputenv("ALSOFT_DRIVERS", "null");
    QCoreApplication app(argc, argv);
    TestRtcProxyScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rtcproxy_screen.moc"
