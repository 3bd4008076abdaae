// The call video surface in a conference with several real publishers: this
// program (account 42) creates a video conference on the real media server
// and publishes its generated camera; three call peer programs join it by
// invitation, each publishing a generated camera of its own colour. This
// side subscribes to their videos, which reach the surface as its remote
// tiles. The last peer has a tone microphone, muted at the sound server
// until it is to speak.

#include <QtTest>

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <array>
#include <memory>

#include "app/appservicesimpl.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/videowidget.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/rendererframe.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"

using crv::CallEntity;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::calls::CallsManager;
using crv::gui::CallVideoSurface;
using crv::gui::Color;
using crv::gui::VideoWidget;
using testserver::ConferenceRequest;
using namespace callpeertest;
namespace conf = tl::calls::conference;

namespace {

constexpr qint32 kChatId = 40;
constexpr qint64 kCallId = 940;
constexpr int kWait = 60000;
// The speaking peer's microphone at the sound server.
constexpr char kSpeakerMic[] = "mic_c.monitor";

// The three publishers: their accounts and camera colours.
struct Publisher {
    qint32 account;
    const char* phone;
    uint32_t colour;
};
constexpr std::array<Publisher, 3> kPublishers{
    {{kAccountB, nullptr, 0xe02020}, {50, "+15550150", 0x20c040}, {51, "+15550151", 0x2040e0}}};

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

}  // namespace

class TestCallVideoSurfacePublishers : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void threePublishersInTheStripAndTheGrid();

private:
    // The bridge's requests of that method from this program's key.
    QList<ConferenceRequest> own(quint32 method) const
    {
        QList<ConferenceRequest> out;
        for (const ConferenceRequest& r : bridge_->requests(method)) {
            if (r.keyId == accounts_.keyId)
                out.append(r);
        }
        return out;
    }
    // The substream the server was last asked for on a subscription of
    // this program: the subscription's, then its switches'; -1 for none.
    int substreamOf(tsubscriptionid id) const
    {
        int layer = -1;
        for (const ConferenceRequest& r : own(conf::TLPSubscribeVideo::kTypeId)) {
            if (r.subscriptionId == qint32(id))
                layer = r.spatialLayer;
        }
        for (const ConferenceRequest& r : own(conf::TLPSwitchVideoSubstream::kTypeId)) {
            if (r.subscriptionId == qint32(id))
                layer = r.spatialLayer;
        }
        return layer;
    }
    uint32_t colourOf(const CallParticipantId& participant) const
    {
        for (size_t i = 0; i < kPublishers.size(); ++i) {
            if (participant == CallParticipantId(qint64(users_[i])))
                return kPublishers[i].colour;
        }
        return 0;
    }
    QByteArray peerLines() const
    {
        QByteArray out;
        for (const PeerProcess& peer : peers_)
            out += peer.lines().join(", ") + " | ";
        return out;
    }

    callstest::CallsFacade facade_;
    testsupport::PulseRig pulse_;
    testsupport::JanusRig janus_;
    TwoAccounts accounts_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    std::array<qint32, 3> users_{};
    std::array<quint64, 3> peerKeys_{};
    std::array<PeerProcess, 3> peers_;
};

void TestCallVideoSurfacePublishers::initTestCase()
{
    // The generated camera stands for the machine's here as in the peers.
    QVERIFY(callscreenstest::initializeLibrary());
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    // Only the last peer uses the sound server; this side's audio tracks run
    // on OpenAL Soft's null output.
    QVERIFY2(pulse_.start() && pulse_.addSpeaker("spk_c", "Speaker C") >= 0 &&
                 pulse_.addToneMicrophone("mic_c", "Mic C", 440, 0.5) &&
                 pulse_.pactl({"set-source-mute", kSpeakerMic, "1"}),
             qPrintable(pulse_.error()));
    for (const char* name : {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SERVER"})
        qunsetenv(name);
    qputenv("ALSOFT_DRIVERS", "null");
    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    QVERIFY(crv::calls::hasVideoCaptureDevices());
    guitest::initStyle();
    startTest();
    accounts_.setUp(rig_);
    std::array<QByteArray, 3> keys{accounts_.peerKey, {}, {}};
    peerKeys_[0] = accounts_.peerKeyId;
    for (size_t i = 1; i < kPublishers.size(); ++i) {
        const Publisher& p = kPublishers[i];
        accounts_.signIn->addAccount(QString::fromLatin1(p.phone), p.account, {{kOrg, 3}});
        accounts_.updates->addToken(kOrg, accounts_.signIn->organizationToken(p.account, kOrg));
        keys[i] = QByteArray(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(keys[i].data(), int(keys[i].size()));
        peerKeys_[i] = rig_.server.registerKey(keys[i]);
        accounts_.signIn->signIn(peerKeys_[i], p.account);
    }
    for (size_t i = 0; i < kPublishers.size(); ++i)
        users_[i] = accounts_.signIn->userOf(kPublishers[i].account, kOrg);
    rig_.sessions->setRule(
        tl::calls::TLPGetTurnConfig::kTypeId,
        {testserver::Reply::Answer,
         nettest::serializedBytes(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {}))});
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.sessions, *accounts_.updates,
                                                             janus_.url(), accounts_.signIn.get());
    bridge_->setNextCallId(kCallId);

    crv::calls::registerCallSignalling();
    crv::base::Context* context = openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    crv::base::RVModel* model = context->model();
    QVERIFY(model->addUser(selfRecordOf(kUserA, accounts_.tokenOf(kAccountA)), false));
    for (size_t i = 1; i < kPublishers.size(); ++i)
        QVERIFY(model->addUser(profiletest::personRecord(users_[i], 0x0a0b), false));
    QVERIFY(model->findOrCreateChat(kChatId));
    context->startUpdates();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
    for (size_t i = 0; i < kPublishers.size(); ++i) {
        const bool speaker = i + 1 == kPublishers.size();
        QJsonObject setUp = peerSetUpFor(
            rig_, keys[i], kOrg, accounts_.tokenOf(kPublishers[i].account), kUserA,
            speaker ? testsupport::PulseRig::microphoneName(QStringLiteral("Mic C")) : QString(),
            speaker ? QStringLiteral("Speaker C") : QString());
        setUp.insert("selfUser", users_[i]);
        setUp.insert("errorLines", true);
        setUp.insert(
            "camera",
            QString::number(kPublishers[i].colour, 16).rightJustified(6, QLatin1Char('0')));
        QVERIFY2(peers_[i].start(QStringLiteral(BRIVOLA_CALLPEER),
                                 speaker ? pulse_.environment() : env, setUp),
                 peers_[i].lines().join(", ").constData());
    }
}

void TestCallVideoSurfacePublishers::cleanupTestCase()
{
    for (PeerProcess& peer : peers_)
        peer.stop();
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    bridge_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    janus_.stop();
    pulse_.stop();
    callscreenstest::cleanupLibrary();
}

// Three publishers and the own camera: the remote tiles make a strip along
// the top with the central tile below it and the own tile at the strip's
// right end; the central tile gets the high substream, the others the low
// one. A click on the central tile spreads the tiles over a grid.
void TestCallVideoSurfacePublishers::threePublishersInTheStripAndTheGrid()
{
    crv::base::RVModel* model = manager_->findContext(kOrg)->model();
    crv::base::RVPeerData* chat = model->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kCallId);
    crv::base::ConferenceCall* conference = model->conferenceCall(PeerId(PeerId::Chat, kChatId));
    QVERIFY(conference);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);
    if (call()->testFlags(crv::CameraMuted))
        manager()->switchCamera();
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished(), kWait);

    for (PeerProcess& peer : peers_) {
        peer.command("conference " + QByteArray::number(kChatId) + " " +
                     QByteArray::number(kCallId) + " " + QByteArray::number(kUserA) + " video");
        QTRY_VERIFY2_WITH_TIMEOUT(peer.state() == int(crv::ACTIVE), peerLines().constData(), kWait);
        peer.command("camera");
        QTRY_VERIFY2_WITH_TIMEOUT(peer.lines().contains("camera on"), peerLines().constData(),
                                  kWait);
    }
    // Each peer's camera reaches the media server.
    for (quint64 key : peerKeys_) {
        auto published = [&] {
            for (const ConferenceRequest& r : bridge_->requests(conf::TLPPublishVideo::kTypeId))
                if (r.keyId == key && r.text.contains(QLatin1String("m=video")))
                    return true;
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            published(), qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))), kWait);
    }

    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    // Asked again until the model has the three videos from the server.
    QDeadlineTimer deadline(kWait);
    do {
        manager()->subscribeVideos();
    } while (!QTest::qWaitFor([&] { return surface.remoteVideoCount() == 3; }, 500) &&
             !deadline.hasExpired());
    QVERIFY2(surface.remoteVideoCount() == 3,
             qPrintable(QString::number(surface.remoteVideoCount()) + QLatin1String(" ") +
                        bridge_->mediaLog().join(QLatin1String(" | "))));
    QCOMPARE(own(conf::TLPSubscribeVideo::kTypeId).size(), 3);

    // Each tile shows its publisher's colour, from the renderer.
    const QList<VideoWidget*> tiles = surface.remoteVideos();
    for (VideoWidget* tile : tiles) {
        const uint32_t colour = colourOf(tile->participantId());
        QVERIFY2(colour != 0, qPrintable(QString::number(tile->participantId().id())));
        QTRY_VERIFY_WITH_TIMEOUT(tile->hasVideo() && tile->state() == VideoWidget::Active, kWait);
        auto shows = [&] {
            const QImage frame = callstest::frameOf(
                manager()->renderer(crv::voxalin::RemoteVideo, tile->subscriptionId()));
            return !frame.isNull() &&
                   callstest::nearColour(frame.pixel(frame.width() / 2, frame.height() / 2),
                                         colour);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(), kWait);
    }
    QTRY_VERIFY_WITH_TIMEOUT(surface.localVideo()->hasVideo(), kWait);

    // The strip, the central tile below it, the own tile at its right end.
    VideoWidget* central = surface.centralVideo();
    QVERIFY(central);
    QVERIFY(tiles.contains(central));
    QCOMPARE(surface.videoPlacement(surface.localVideo()), int(crv::gui::Corner));
    auto strip = [&] {
        QList<VideoWidget*> out;
        for (VideoWidget* tile : tiles)
            if (tile != central && surface.videoPlacement(tile) == crv::gui::Row)
                out.append(tile);
        return out;
    };
    QCOMPARE(strip().size(), 2);
    auto laidOut = [&] {
        const QRect local = surface.localVideo()->geometry();
        for (VideoWidget* tile : strip()) {
            const QRect g = tile->geometry();
            if (!tile->isVisible() || g.bottom() >= central->geometry().top() ||
                g.right() >= local.left() || g.top() > local.bottom() || g.bottom() < local.top())
                return false;
        }
        return local.right() < surface.width() && local.right() > surface.width() - 20 &&
               central->geometry().top() > local.bottom() - 20;
    };
    QTRY_VERIFY2(laidOut(), qPrintable(QString("central %1,%2 %3x%4")
                                           .arg(central->x())
                                           .arg(central->y())
                                           .arg(central->width())
                                           .arg(central->height())));
    // The central tile on the high substream, the strip on the low one.
    QTRY_COMPARE_WITH_TIMEOUT(substreamOf(central->subscriptionId()), 1, kWait);
    for (VideoWidget* tile : strip())
        QCOMPARE(substreamOf(tile->subscriptionId()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("substream %1 1").arg(kCallId)),
                             kWait);
    guitest::saveScreenshot(&surface, QStringLiteral("conference-three-publishers"));

    // A click on the central tile: no central tile, all tiles in the grid.
    QSignalSpy deactivated(&surface, &CallVideoSurface::centralVideoDeactivated);
    const tsubscriptionid former = central->subscriptionId();
    QTest::mouseClick(central, Qt::LeftButton, {}, central->rect().center());
    QTRY_COMPARE(deactivated.count(), 1);
    QVERIFY(!surface.centralVideo());
    for (VideoWidget* tile : tiles)
        QCOMPARE(surface.videoPlacement(tile), int(crv::gui::Row));
    auto grid = [&] {
        int below = 0;
        for (VideoWidget* tile : tiles) {
            if (!tile->isVisible())
                return false;
            for (VideoWidget* other : tiles)
                if (other != tile && other->geometry().intersects(tile->geometry()))
                    return false;
            if (tile->geometry().top() >= surface.height() / 2)
                ++below;
        }
        return below >= 1;
    };
    QTRY_VERIFY(grid());
    QTRY_COMPARE_WITH_TIMEOUT(substreamOf(former), 0, kWait);
    guitest::saveScreenshot(&surface, QStringLiteral("conference-three-publishers-grid"));

    // The last peer speaks: the media server hears it, its tile moves to
    // the front and pulses; silent again, the pulse stops.
    VideoWidget* speaking = nullptr;
    for (VideoWidget* tile : tiles) {
        if (colourOf(tile->participantId()) == kPublishers.back().colour)
            speaking = tile;
    }
    QVERIFY(speaking);
    QVERIFY(surface.remoteVideos().first() != speaking);
    QVERIFY(!speaking->flags().testFlag(VideoWidget::Pulsing));
    QVERIFY(pulse_.pactl({"set-source-mute", kSpeakerMic, "0"}));
    QTRY_VERIFY2_WITH_TIMEOUT(speaking->flags().testFlag(VideoWidget::Pulsing),
                              qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))), kWait);
    QCOMPARE(surface.remoteVideos().first(), speaking);
    QTRY_VERIFY(grid());
    QTRY_VERIFY(speaking->geometry().top() < surface.height() / 2 &&
                speaking->geometry().left() < surface.width() / 2);
    guitest::saveScreenshot(&surface, QStringLiteral("conference-speaker"));
    QVERIFY(pulse_.pactl({"set-source-mute", kSpeakerMic, "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(!speaking->flags().testFlag(VideoWidget::Pulsing), kWait);
    QCOMPARE(surface.remoteVideos().first(), speaking);

    surface.deactivate();
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    for (PeerProcess& peer : peers_)
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("destroyed %1").arg(kCallId)),
                             kWait);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    for (const PeerProcess& peer : peers_)
        for (const QByteArray& line : peer.lines())
            QVERIFY2(!line.startsWith("failed"), line.constData());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCallVideoSurfacePublishers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callvideosurfacepublishers.moc"
