// The call video surface in a conference on the real media server: the
// loopback server's conference bridge drives a VideoRoom room, the user's
// generated camera is published and the user's own subscription to it
// reaches the surface as its one remote tile, whose substream the surface
// steers.

#include <QtTest>

#include <QApplication>

#include <memory>

#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/videowidget.h"
#include "tests/calls/mediaserver/bridgetestbase.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"

using namespace conferencetest;
using crv::gui::CallVideoSurface;
using crv::gui::Color;
using crv::gui::VideoWidget;

namespace {

namespace conf = tl::calls::conference;

constexpr qint64 kCallId = 930;
constexpr int kWait = 30000;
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
};

// A running subscription taken over by the surface: its lone tile fills the
// surface, and 1200 ms after its video started the surface asks for the
// high substream of the subscription, which started on the low one.
void TestCallVideoSurfaceConference::oneSubscriptionGetsTheHighSubstream()
{
    crv::base::RVPeerData* chat = model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);
    QVERIFY(conference);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCallVideoSurfaceConference test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callvideosurfaceconference.moc"
