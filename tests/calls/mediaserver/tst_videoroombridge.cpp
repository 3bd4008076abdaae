// A conference's video against the real media server: the loopback server's
// conference bridge drives a VideoRoom room, the client's publisher shares
// a one-colour screen of a private X server and a subscription of the client to its
// own feed receives it. The server's video notices reach the call manager
// through the organisation's transient update handlers.

#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMap>

#include <functional>
#include <memory>

#include "tests/calls/mediaserver/bridgetestbase.h"
#include "tests/calls/rendererframe.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tl/schema/updates/transientupdates.h"

using namespace conferencetest;

namespace {

namespace up = tl::updates;

constexpr qint64 kCallId = 910;
constexpr int kWait = 30000;
constexpr uint32_t kScreenRgb = 0x20c040;
const CallParticipantId kSelf(qint64(profiletest::kSelfId));

CallsManager* manager()
{
    return CallsManager::instance();
}

using callstest::artifactsDir;
using callstest::frameOf;
using callstest::nearColour;

QString textOf(const tl::core::TLstring& value)
{
    return QString::fromStdString(value.cdata(tl::core::TLstring::kTypeId)->value);
}

}  // namespace

class TestVideoRoomBridge : public BridgeTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startBridgeCase(); }
    void cleanupTestCase() { endBridgeCase(); }
    void init()
    {
        startBridgeTest(kCallId);
        crv::calls::callsTimings().subscribeRetry = 50;
    }
    void cleanup() { endBridgeTest(); }

    void videoRoomAtMediaServer();

private:
    QString mediaLog() const { return bridge_->mediaLog().join(QStringLiteral(", ")); }
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWait); }
    template <typename Update>
    QList<QSharedPointer<Update>> noticesOf() const
    {
        QList<QSharedPointer<Update>> out;
        for (const auto& notice : bridge_->notices()) {
            if (const auto update = notice.second.template dynamicCast<Update>())
                out.append(update);
        }
        return out;
    }
};

void TestVideoRoomBridge::videoRoomAtMediaServer()
{
    // The conference with its audio room and its VideoRoom room.
    crv::base::RVPeerData* chat = model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QVERIFY2(logged(QString("room %1").arg(kCallId)), qPrintable(mediaLog()));
    QVERIFY2(logged(QString("videoroom %1").arg(kCallId)), qPrintable(mediaLog()));
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);
    QVERIFY(conference);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);
    QVERIFY(!conference->selfParticipant()->isVideoPublished());

    // The user shares a screen of one colour: the publisher starts with its
    // offer, the media server's answer comes back as the publisher answer,
    // the screen's notice follows, and the participant's state changes.
    testsupport::X11TestWindow window;
    QVERIFY2(window.show("shared screen", kScreenRgb, 0, 0, 640, 480), window.error().c_str());
    const crv::voxalin::DesktopCaptureSourceList sources =
        crv::voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    QVERIFY(conference->selfParticipant()->isScreenMuted());
    manager()->enableDesktopSharing(sources->front().id);
    QVERIFY(!call()->testFlags(crv::DesktopMuted));
    QVERIFY(manager()->proxy(crv::VideoPublish)->isStarted());
    QVERIFY(!manager()->publishVideo());
    QTRY_COMPARE_WITH_TIMEOUT(bridge_->requests(conf::TLPPublishVideo::kTypeId).size(), 1, kWait);
    // With the camera off (or none) the offer still has a camera section,
    // first, holding a placeholder; the screen's section follows it.
    const QString published = bridge_->requests(conf::TLPPublishVideo::kTypeId)[0].text;
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QCOMPARE(published.count(QLatin1String("m=video")), 2);
    QVERIFY2(published.indexOf(QLatin1String("CRVSK-fake-camera-track")) >= 0 &&
                 published.indexOf(QLatin1String("CRVSK-fake-camera-track")) <
                     published.indexOf(QLatin1String("CRVSK-fake-screencast-track")),
             qPrintable(published));
    QTRY_COMPARE_WITH_TIMEOUT(bridge_->requests(conf::TLPMuteScreen::kTypeId).size(), 1, kWait);
    QCOMPARE(bridge_->requests(conf::TLPMuteScreen::kTypeId)[0].flag, false);
    QTRY_VERIFY_WITH_TIMEOUT(!conference->selfParticipant()->isScreenMuted(), kWait);
    QVERIFY2(waitFor([&] { return logged(QString("webrtcup %1 video-pub").arg(kCallId)); }),
             qPrintable(mediaLog()));
    QVERIFY(logged(QString("published %1").arg(kCallId)));
    QVERIFY(logged(QString("trickle %1 video-pub").arg(kCallId)));
    QCOMPARE(noticesOf<up::TL_transientUpdateConferenceCallAnswerVideo>().size(), 1);
    QVERIFY(call()->answer(crv::VideoPublish).contains("m=video"));
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished(), kWait);

    // A user who publishes nothing cannot be subscribed to; the retry finds
    // the user outside the conference and drops the request.
    testsupport::LogRecorder log;
    signalling()->sendConferenceCallSubscribeVideo(CallParticipantId(qint64(kUser)));
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("TLPSubscribeVideo( [rid] = 201 ) Error::BadRequestUserNotPublisher"), 1, kWait);

    // The subscription to the own feed, on the lowest spatial layer: the
    // media server's offer under subscription 1, the answer as its start,
    // and the screen's frames in the subscription's desktop renderer, where
    // a call screen shows a shared screen; its camera renderer stays empty.
    QSignalSpy created(manager(), &CallsManager::subscriptionCreated);
    QSignalSpy renderers(manager(), &CallsManager::subscriptionRendererChanged);
    signalling()->sendConferenceCallSubscribeVideo(kSelf);
    QVERIFY2(waitFor([&] { return logged(QString("webrtcup %1 video-sub 1").arg(kCallId)); }),
             qPrintable(mediaLog()));
    const QList<testserver::ConferenceRequest> subscribes =
        bridge_->requests(conf::TLPSubscribeVideo::kTypeId);
    QCOMPARE(subscribes.size(), 2);
    QCOMPARE(subscribes[1].participant, profiletest::kSelfId);
    QCOMPARE(subscribes[1].spatialLayer, 0);
    QCOMPARE(subscribes[1].temporalLayer, 2);
    QCOMPARE(subscribes[1].subscriptionId, 1);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created[0][0].value<tsubscriptionid>(), tsubscriptionid(1));
    QVERIFY(logged(QString("subscribed %1 1").arg(kCallId)));
    QVERIFY(logged(QString("started %1 1").arg(kCallId)));
    QVERIFY(logged(QString("trickle %1 video-sub 1").arg(kCallId)));
    QCOMPARE(bridge_->requests(conf::TLPStartVideoSubscription::kTypeId).size(), 1);
    QVERIFY(
        bridge_->requests(conf::TLPStartVideoSubscription::kTypeId)[0].text.contains("m=video"));
    QCOMPARE(call()->subscriptionParticipant(1), kSelf);
    crv::calls::RtcProxy* subscription = manager()->proxy(crv::VideoSub, 1);
    QVERIFY(subscription);
    QVERIFY(waitFor([&] {
        const auto renderer = subscription->renderer(crv::voxalin::RemoteDesktopVideo);
        return renderer && renderer->hasFrame();
    }));
    // The shared colour came through the media server, away from the
    // pointer the capture shows in the middle.
    QImage received;
    QVERIFY(waitFor([&] {
        received = frameOf(subscription->renderer(crv::voxalin::RemoteDesktopVideo));
        return !received.isNull() &&
               nearColour(received.pixel(received.width() / 4, received.height() * 3 / 4),
                          kScreenRgb);
    }));
    QVERIFY(received.save(artifactsDir() + "/videoroom-screen-received.png"));
    // The media server's candidates of the subscription went to it by its
    // own id, through the update handlers.
    QVERIFY2(logged(QString("candidate %1 video-sub 1").arg(kCallId)), qPrintable(mediaLog()));
    QVERIFY2(log.count("signalingConferenceCallSubscriberCandidate() ( [callId]") > 0,
             qPrintable(log.lines().filter("andidate").join("\n")));
    QCOMPARE(log.count("SubscriberCandidate() ignored"), 0);
    const crv::voxalin::VideoRendererPtr camera = subscription->renderer(crv::voxalin::RemoteVideo);
    QVERIFY(camera);
    QVERIFY(!camera->hasFrame());
    // The manager hands the same renderers on: by its signal with the
    // subscription id, by id, and in the walk over the subscriptions.
    const crv::voxalin::VideoRendererPtr screen =
        subscription->renderer(crv::voxalin::RemoteDesktopVideo);
    QTRY_COMPARE_WITH_TIMEOUT(renderers.size(), 2, kWait);
    QMap<crv::voxalin::VideoRendererType, crv::voxalin::VideoRendererPtr> announced;
    for (const QList<QVariant>& emitted : std::as_const(renderers)) {
        QCOMPARE(emitted[0].value<tsubscriptionid>(), tsubscriptionid(1));
        announced.insert(emitted[2].value<crv::voxalin::VideoRendererType>(),
                         emitted[1].value<crv::voxalin::VideoRendererPtr>());
    }
    QCOMPARE(announced.value(crv::voxalin::RemoteVideo), camera);
    QCOMPARE(announced.value(crv::voxalin::RemoteDesktopVideo), screen);
    QCOMPARE(manager()->renderer(crv::voxalin::RemoteVideo, 1), camera);
    QVERIFY(!manager()->renderer(crv::voxalin::RemoteVideo, 2));
    QVERIFY(!manager()->renderer(crv::voxalin::RemoteVideo));
    QCOMPARE(manager()->renderer(crv::voxalin::LocalDesktopVideo),
             manager()->proxy(crv::VideoPublish)->renderer(crv::voxalin::LocalDesktopVideo));
    QList<QPair<tsubscriptionid, crv::voxalin::VideoRendererType>> walked;
    manager()->forEachSubscriptionRenderer([&](tsubscriptionid id,
                                               crv::voxalin::VideoRendererPtr renderer,
                                               crv::voxalin::VideoRendererType type) {
        walked.append({id, type});
        QCOMPARE(renderer, type == crv::voxalin::RemoteVideo ? camera : screen);
    });
    QCOMPARE(walked, (QList<QPair<tsubscriptionid, crv::voxalin::VideoRendererType>>{
                         {1, crv::voxalin::RemoteVideo}, {1, crv::voxalin::RemoteDesktopVideo}}));

    // A second subscription to the same feed is refused as already there.
    signalling()->sendConferenceCallSubscribeVideo(kSelf);
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("TLPSubscribeVideo( [rid] = 100 ) Error::BadRequestAlreadySubscribed"), 1, kWait);

    // The higher spatial layer: the media server configures it.
    manager()->switchSubscriptionSubstream(1, 1);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("substream %1 1").arg(kCallId)), kWait);
    const testserver::ConferenceRequest layers =
        bridge_->requests(conf::TLPSwitchVideoSubstream::kTypeId).value(0);
    QCOMPARE(layers.subscriptionId, 1);
    QCOMPARE(layers.spatialLayer, 1);
    QCOMPARE(layers.temporalLayer, 2);
    const auto switchedLayers =
        noticesOf<up::TL_transientUpdateConferenceCallVideoSubstreamSwitched>();
    QCOMPARE(switchedLayers.size(), 1);
    QCOMPARE(switchedLayers[0]->spatialLayer.value, 1);
    QCOMPARE(switchedLayers[0]->temporalLayer.value, 2);

    // A switch to a user who publishes nothing is refused; one to a
    // publisher moves the subscription to that feed.
    signalling()->sendConferenceCallSwitchVideo(1, CallParticipantId(qint64(kUser)));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("TLPSwitchVideo Error::BadRequestUserNotPublisher"), 1,
                              kWait);
    QVERIFY(manager()->proxy(crv::VideoSub, 1));
    manager()->switchSubscriptionTo(1, kSelf);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("switched %1 1").arg(kCallId)), kWait);
    const auto switched = noticesOf<up::TL_transientUpdateConferenceCallVideoSwitched>();
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched[0]->subscriptionId.value, 1);

    // A renegotiation of the subscription: a new offer under the same id.
    signalling()->sendConferenceCallRequestRenegotiation(crv::VideoSub, QString(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("reoffered %1 1").arg(kCallId)), kWait);
    const auto offers = noticesOf<up::TL_transientUpdateConferenceCallVideoSubscribed>();
    QCOMPARE(offers.size(), 2);
    QCOMPARE(offers[1]->subscriptionId.value, 1);
    QVERIFY(textOf(offers[1]->offerVideo).contains("m=video"));
    // The client has handled it before the stop (its connection did not
    // ask for it, so it keeps its own): handled after the stop, it would
    // find no subscription 1 and make one anew.
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("signalingConferenceCallOffer() video subscribtion ( 1 ) already exists"), 1,
        kWait);

    // The stop: the media server lets the subscriber go.
    QSignalSpy removed(manager(), &CallsManager::subscriptionRemoved);
    manager()->unsubscribeVideo(1);
    QCOMPARE(removed.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("stopped %1 1").arg(kCallId)), kWait);
    QCOMPARE(bridge_->requests(conf::TLPStopVideoSubscription::kTypeId).size(), 1);
    QCOMPARE(bridge_->requests(conf::TLPStopVideoSubscription::kTypeId)[0].subscriptionId, 1);
    QVERIFY(!manager()->proxy(crv::VideoSub, 1));

    // The finishing drop destroys both rooms.
    manager()->dropCall(crv::DropForAll);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
}

int main(int argc, char** argv)
{
    // The publisher captures this X server's screen, where a window manager
    // takes the shared window; the windows of Qt stay off screen.
    testsupport::WindowManagerScope windowManager(QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestVideoRoomBridge test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videoroombridge.moc"
