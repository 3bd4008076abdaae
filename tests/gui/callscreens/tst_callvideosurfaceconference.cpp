// The call video surface in a conference on the real media server: the
// loopback server's conference bridge drives a VideoRoom room, the user's
// generated camera is published and the user's own subscription to it
// reaches the surface as its one remote tile, whose substream the surface
// steers. A screen of one colour on a private X server, shared with the
// camera off or without a camera, reaches that tile too.

#include <QtTest>

#include <QApplication>
#include <QScopeGuard>

#include <memory>

#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/videowidget.h"
#include "tests/calls/mediaserver/bridgetestbase.h"
#include "tests/calls/rendererframe.h"
#include "tests/gui/callscreens/cameralisting.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"

using namespace conferencetest;
using crv::gui::CallVideoSurface;
using crv::gui::Color;
using crv::gui::VideoWidget;

namespace {

namespace conf = tl::calls::conference;

constexpr qint64 kCallId = 930;
constexpr int kWait = 30000;
constexpr uint32_t kScreenRgb = 0x20c040;
const CallParticipantId kSelf(qint64(profiletest::kSelfId));

CallsManager* manager()
{
    return CallsManager::instance();
}

}  // namespace

class TestCallVideoSurfaceConference : public BridgeTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The generated camera stands for the machine's.
        QVERIFY(callscreenstest::initializeLibrary());
        startBridgeCase();
        QVERIFY(crv::calls::hasVideoCaptureDevices());
        guitest::initStyle();
    }
    void cleanupTestCase()
    {
        endBridgeCase();
        callscreenstest::cleanupLibrary();
    }
    void init() { startBridgeTest(kCallId); }
    void cleanup() { endBridgeTest(); }

    void oneSubscriptionGetsTheHighSubstream();
    void streamChangesShapeMidCall();
    void sharedScreenWithTheCameraOff_data();
    void sharedScreenWithTheCameraOff();

private:
    // Starts the test chat's conference with video and waits until the
    // user stands in it.
    void startConference(crv::base::ConferenceCall*& conference)
    {
        crv::base::RVPeerData* chat = model()->findPeer(PeerId::Chat, kChatId);
        QVERIFY(chat);
        manager()->startConferenceCall(
            chat, ConferenceCallParams(
                      ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
        conference = model()->conferenceCall(kChat);
        QVERIFY(conference);
        QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);
    }
};

// A running subscription taken over by the surface: its lone tile fills the
// surface, and 1200 ms after its video started the surface asks for the
// high substream of the subscription, which started on the low one.
void TestCallVideoSurfaceConference::oneSubscriptionGetsTheHighSubstream()
{
    crv::base::ConferenceCall* conference = nullptr;
    startConference(conference);
    if (QTest::currentTestFailed())
        return;

    if (call()->testFlags(crv::CameraMuted))
        manager()->switchCamera();
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished(), kWait);

    // The subscription runs before the surface takes it over.
    signalling()->sendConferenceCallSubscribeVideo(kSelf);
    QTRY_VERIFY_WITH_TIMEOUT(manager()->renderer(crv::voxalin::RemoteVideo, 1) &&
                                 manager()->renderer(crv::voxalin::RemoteVideo, 1)->hasFrame(),
                             kWait);
    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    QCOMPARE(surface.remoteVideoCount(), 1);
    VideoWidget* tile = surface.remoteVideos().first();
    QCOMPARE(tile->subscriptionId(), tsubscriptionid(1));
    QCOMPARE(tile->participantId(), kSelf);
    QCOMPARE(bridge_->requests(conf::TLPSubscribeVideo::kTypeId).value(0).spatialLayer, 0);
    QTRY_VERIFY_WITH_TIMEOUT(tile->hasVideo() && tile->state() == VideoWidget::Active, kWait);
    QTRY_COMPARE(tile->geometry(), QRect(0, 0, 800, 600));
    // The generated camera through the media server: red left, blue right.
    QTRY_VERIFY(guitest::pixelAt(&surface, QPoint(200, 300)).red() > 200 &&
                guitest::pixelAt(&surface, QPoint(500, 300)).blue() > 200);

    QTRY_VERIFY_WITH_TIMEOUT(!bridge_->requests(conf::TLPSwitchVideoSubstream::kTypeId).isEmpty(),
                             kWait);
    const testserver::ConferenceRequest layers =
        bridge_->requests(conf::TLPSwitchVideoSubstream::kTypeId).first();
    QCOMPARE(layers.subscriptionId, 1);
    QCOMPARE(layers.spatialLayer, 1);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("substream %1 1").arg(kCallId)),
                             kWait);
    guitest::saveScreenshot(&surface, QStringLiteral("conference-one-subscription"));

    surface.deactivate();
    manager()->dropCall(crv::DropForAll);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("destroyed %1").arg(kCallId)),
                             kWait);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
}

// The published camera changes its size and rotation during the call: the
// lone remote tile keeps filling the surface and letterboxes each new shape
// upright in its middle, over the background outside the picture.
void TestCallVideoSurfaceConference::streamChangesShapeMidCall()
{
    bridge_->setNextCallId(kCallId + 3);
    crv::base::ConferenceCall* conference = nullptr;
    startConference(conference);
    if (QTest::currentTestFailed())
        return;
    const auto restore = qScopeGuard([] {
        callscreenstest::setCameraPicture({});
        crv::gui::videoTileTimings() = crv::gui::VideoTileTimings();
    });
    // Frames missing for a second make a tile weak.
    crv::gui::videoTileTimings().weakConnectionMs = 1000;
    if (call()->testFlags(crv::CameraMuted))
        manager()->switchCamera();
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished(), kWait);
    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    signalling()->sendConferenceCallSubscribeVideo(kSelf);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 1, kWait);
    VideoWidget* tile = surface.remoteVideos().first();
    QTRY_VERIFY_WITH_TIMEOUT(tile->hasVideo() && tile->state() == VideoWidget::Active, kWait);

    struct Step {
        int width, height, rotation;
        // Where the sent picture's red (left) half shows: l, r, t or b.
        char red;
    };
    const QList<Step> steps = {
        {480, 854, 0, 'l'},   {640, 480, 90, 't'},  {640, 480, 180, 'r'},
        {1920, 1080, 0, 'l'}, {640, 480, 270, 'b'}, {3840, 2160, 0, 'l'},
    };
    for (const Step& step : steps) {
        const QString what =
            QStringLiteral("%1x%2 turned %3").arg(step.width).arg(step.height).arg(step.rotation);
        callscreenstest::setCameraFrames(
            {step.width, step.height, 0xFF0000, 0x0000FF, step.rotation});
        const bool turned = step.rotation % 180 != 0;
        const QSize upright =
            turned ? QSize(step.height, step.width) : QSize(step.width, step.height);
        const double aspect = double(upright.width()) / upright.height();
        QTRY_VERIFY2_WITH_TIMEOUT(
            tile->videoSize().height() > 0 &&
                std::abs(double(tile->videoSize().width()) / tile->videoSize().height() - aspect) <
                    0.02,
            qPrintable(what), kWait);
        QTRY_COMPARE(tile->geometry(), QRect(0, 0, 800, 600));
        const QSize shown = upright.scaled(QSize(800, 600), Qt::KeepAspectRatio);
        const QRect place(QPoint((800 - shown.width()) / 2, (600 - shown.height()) / 2), shown);
        const QPoint c = place.center();
        const QPoint off = step.red == 'l'   ? QPoint(-shown.width() / 4, 0)
                           : step.red == 'r' ? QPoint(shown.width() / 4, 0)
                           : step.red == 't' ? QPoint(0, -shown.height() / 4)
                                             : QPoint(0, shown.height() / 4);
        QTRY_VERIFY2_WITH_TIMEOUT(guitest::pixelAt(&surface, c + off).red() > 200 &&
                                      guitest::pixelAt(&surface, c - off).blue() > 200,
                                  qPrintable(what), kWait);
        // Outside the picture: the tile's background.
        const QPoint outside = shown.width() < 790 ? QPoint(2, 300) : QPoint(400, 2);
        if (shown.width() < 790 || shown.height() < 590)
            QCOMPARE(guitest::pixelAt(&surface, outside), QColor(16, 16, 16));
    }
    guitest::saveScreenshot(&surface, QStringLiteral("conference-changing-shape"));

    // The stream stops and starts again: weak meanwhile, with the tile in
    // its place and the last picture under the caption, then active again.
    callscreenstest::setCameraFrames({0, 0, 0, 0, 0});
    QTRY_COMPARE_WITH_TIMEOUT(tile->state(), VideoWidget::WeakConnection, kWait);
    QVERIFY(tile->hasVideo());
    QCOMPARE(tile->geometry(), QRect(0, 0, 800, 600));
    callscreenstest::setCameraFrames({});
    QTRY_COMPARE_WITH_TIMEOUT(tile->state(), VideoWidget::Active, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(guitest::pixelAt(&surface, QPoint(200, 300)).red() > 200 &&
                                 guitest::pixelAt(&surface, QPoint(600, 300)).blue() > 200,
                             kWait);

    surface.deactivate();
    manager()->dropCall(crv::DropForAll);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("destroyed %1").arg(kCallId + 3)),
                             kWait);
}

void TestCallVideoSurfaceConference::sharedScreenWithTheCameraOff_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<qint64>("callId");
    QTest::newRow("camera off") << true << qint64(kCallId + 1);
    QTest::newRow("no camera") << false << qint64(kCallId + 2);
}

// The user shares a screen with the camera off, or on a machine without a
// camera: the publisher's first video section holds a camera placeholder,
// so the screen comes second, to the subscription's desktop renderer, and
// the tile shows it while the muted camera stays hidden. A camera switched
// on later goes out in the first section.
void TestCallVideoSurfaceConference::sharedScreenWithTheCameraOff()
{
    QFETCH(bool, camera);
    QFETCH(qint64, callId);
    callscreenstest::listGeneratedCamera(camera);
    const auto listed = qScopeGuard([] { callscreenstest::listGeneratedCamera(true); });
    QCOMPARE(crv::calls::hasVideoCaptureDevices(), camera);
    bridge_->setNextCallId(callId);
    crv::base::ConferenceCall* conference = nullptr;
    startConference(conference);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(call()->testFlags(crv::CameraMuted));

    testsupport::X11TestWindow window;
    QVERIFY2(window.show("shared screen", kScreenRgb, 0, 0, 640, 480), window.error().c_str());
    const crv::voxalin::DesktopCaptureSourceList sources =
        crv::voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    manager()->enableDesktopSharing(sources->front().id);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished() &&
                                 !conference->selfParticipant()->isScreenMuted(),
                             kWait);
    QVERIFY(conference->selfParticipant()->isCameraMuted());

    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    signalling()->sendConferenceCallSubscribeVideo(kSelf);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 1, kWait);
    VideoWidget* tile = surface.remoteVideos().first();
    QCOMPARE(tile->participantId(), kSelf);
    QTRY_VERIFY_WITH_TIMEOUT(tile->hasVideo() && tile->state() == VideoWidget::Active, kWait);
    // The shared colour, away from the pointer the capture shows in the
    // middle.
    QTRY_VERIFY_WITH_TIMEOUT(
        callstest::nearColour(guitest::pixelAt(&surface, QPoint(200, 450)).rgb(), kScreenRgb),
        kWait);
    const crv::voxalin::VideoRendererPtr cameraRenderer =
        manager()->renderer(crv::voxalin::RemoteVideo, tile->subscriptionId());
    QVERIFY(cameraRenderer);
    QVERIFY(!cameraRenderer->hasFrame());
    guitest::saveScreenshot(&surface, QStringLiteral("conference-shared-screen"));
    // The camera was not sent: its section went out with the placeholder.
    QCOMPARE(bridge_->requests(conf::TLPPublishVideo::kTypeId).size(), 1);
    const QString offer = bridge_->requests(conf::TLPPublishVideo::kTypeId).first().text;
    const qsizetype placeholder = offer.indexOf(QLatin1String("CRVSK-fake-camera-track"));
    QVERIFY2(placeholder >= 0 &&
                 placeholder < offer.indexOf(QLatin1String("CRVSK-fake-screencast-track")) &&
                 !offer.contains(QLatin1String("CRVSK-camera-track")),
             qPrintable(offer));

    if (camera) {
        // The camera switched on takes the placeholder's place without a new
        // offer: its picture, red left and blue right, reaches the
        // subscription's camera renderer.
        manager()->switchCamera();
        QVERIFY(!call()->testFlags(crv::CameraMuted));
        auto cameraShows = [&] {
            const QImage frame = callstest::frameOf(cameraRenderer);
            return !frame.isNull() &&
                   qRed(frame.pixel(frame.width() / 4, frame.height() / 2)) > 200 &&
                   qBlue(frame.pixel(frame.width() * 3 / 4, frame.height() / 2)) > 200;
        };
        QTRY_VERIFY_WITH_TIMEOUT(cameraShows(), kWait);
        QCOMPARE(bridge_->requests(conf::TLPPublishVideo::kTypeId).size(), 1);
    }

    surface.deactivate();
    manager()->dropCall(crv::DropForAll);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("destroyed %1").arg(callId)),
                             kWait);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
}

int main(int argc, char** argv)
{
    // The shared screen is this X server's, where a window manager takes the
    // shared window; the windows of Qt stay off screen.
    testsupport::WindowManagerScope windowManager(QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCallVideoSurfaceConference test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callvideosurfaceconference.moc"
