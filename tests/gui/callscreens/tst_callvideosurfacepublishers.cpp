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

#include <algorithm>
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
#include "gui/widgets/iconbutton.h"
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
    void deadVideoAndPaging();

private:
    // This side's video conference in the chat with the three peers joined,
    // each publishing its camera.
    void startConference();
    // Subscribes until the surface has `count` remote tiles.
    void subscribeUntil(CallVideoSurface& surface, int count);
    // Ends the conference for everybody.
    void endConference();
    crv::base::ConferenceCall* conference() const
    {
        return manager_->findContext(kOrg)->model()->conferenceCall(PeerId(PeerId::Chat, kChatId));
    }
    // Switches a peer's camera and waits for its answer.
    void switchPeerCamera(PeerProcess& peer, bool on)
    {
        const QByteArray answer = on ? "camera on" : "camera off";
        const qsizetype before = peer.lines().count(answer);
        peer.command("camera");
        QTRY_VERIFY2_WITH_TIMEOUT(peer.lines().count(answer) > before, peerLines().constData(),
                                  kWait);
    }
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
    // The current case's conference.
    qint64 callId_ = kCallId;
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

void TestCallVideoSurfacePublishers::startConference()
{
    crv::base::RVModel* model = manager_->findContext(kOrg)->model();
    crv::base::RVPeerData* chat = model->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    bridge_->setNextCallId(callId_);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), callId_);
    crv::base::ConferenceCall* conference = model->conferenceCall(PeerId(PeerId::Chat, kChatId));
    QVERIFY(conference);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);
    if (call()->testFlags(crv::CameraMuted))
        manager()->switchCamera();
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant()->isVideoPublished(), kWait);

    for (PeerProcess& peer : peers_) {
        peer.command("conference " + QByteArray::number(kChatId) + " " +
                     QByteArray::number(callId_) + " " + QByteArray::number(kUserA) + " video");
        QTRY_VERIFY2_WITH_TIMEOUT(peer.state() == int(crv::ACTIVE), peerLines().constData(), kWait);
        switchPeerCamera(peer, true);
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
}

void TestCallVideoSurfacePublishers::subscribeUntil(CallVideoSurface& surface, int count)
{
    // Asked again until the model has the videos from the server.
    QDeadlineTimer deadline(kWait);
    do {
        manager()->subscribeVideos();
    } while (!QTest::qWaitFor([&] { return surface.remoteVideoCount() == count; }, 500) &&
             !deadline.hasExpired());
    QVERIFY2(surface.remoteVideoCount() == count,
             qPrintable(QString::number(surface.remoteVideoCount()) + QLatin1String(" ") +
                        bridge_->mediaLog().join(QLatin1String(" | "))));
}

void TestCallVideoSurfacePublishers::endConference()
{
    // A regular conference goes on for the peers until they leave too.
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    for (PeerProcess& peer : peers_) {
        if (peer.state() > 0)  // neither none nor INACTIVE
            peer.command("drop");
    }
    for (PeerProcess& peer : peers_)
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(bridge_->mediaLog().contains(QString("destroyed %1").arg(callId_)),
                             kWait);
}

// Three publishers and the own camera: the remote tiles make a strip along
// the top with the central tile below it and the own tile at the strip's
// right end; the central tile gets the high substream, the others the low
// one. A click on the central tile spreads the tiles over a grid.
void TestCallVideoSurfacePublishers::threePublishersInTheStripAndTheGrid()
{
    startConference();
    if (QTest::currentTestFailed())
        return;
    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    subscribeUntil(surface, 3);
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
    // The peers subscribe to each other too: the call's subscriptions are
    // numbered across all of them.
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(
            QString("substream %1 %2").arg(callId_).arg(central->subscriptionId())),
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
    endConference();
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    for (const PeerProcess& peer : peers_)
        for (const QByteArray& line : peer.lines())
            QVERIFY2(!line.startsWith("failed"), line.constData());
}

// A tile whose subscription's video is muted dies: with six other live
// videos the subscription moves to a participant not shown, with five it
// ends. Then four subscriptions among ten publishers, no central tile: the
// right arrow points them at the next four candidates. The extra publishers
// are the server's stand-ins, showing the first peer's feed.
void TestCallVideoSurfacePublishers::deadVideoAndPaging()
{
    callId_ = kCallId + 1;
    startConference();
    if (QTest::currentTestFailed())
        return;
    crv::base::ConferenceCall* conf = conference();
    QVERIFY(conf);
    crv::base::RVModel* model = manager_->findContext(kOrg)->model();
    auto addStandIns = [&](QList<qint32> ids) {
        for (qint32 id : ids)
            QVERIFY(model->addUser(profiletest::personRecord(id, 0x0a0c), false));
        const int before = conf->videoPublishedCount();
        bridge_->addStandIns(callId_, users_[0], ids);
        QTRY_COMPARE_WITH_TIMEOUT(conf->videoPublishedCount(), before + int(ids.size()), kWait);
    };
    // The own camera and the three peers' first.
    QTRY_COMPARE_WITH_TIMEOUT(conf->videoPublishedCount(), 4, kWait);
    addStandIns({1060, 1061, 1062});

    CallVideoSurface surface(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
    surface.resize(800, 600);
    surface.show();
    surface.activate();
    // Only the three peers' videos are asked for.
    for (qint32 user : users_)
        QTRY_VERIFY_WITH_TIMEOUT(manager()->subscribeVideo(CallParticipantId(qint64(user))) ||
                                     call()->subscriptionIdOf(CallParticipantId(qint64(user))),
                                 kWait);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 3, kWait);
    for (VideoWidget* tile : surface.remoteVideos())
        QTRY_VERIFY2_WITH_TIMEOUT(
            tile->hasVideo() && tile->state() == VideoWidget::Active,
            qPrintable(QString("%1 %2 %3 | %4")
                           .arg(tile->participantId().id())
                           .arg(tile->subscriptionId())
                           .arg(int(tile->state()))
                           .arg(bridge_->mediaLog().join(QLatin1String(" | ")))),
            kWait);

    const CallParticipantId green{qint64(users_[1])};
    const tsubscriptionid greenId = surface.subscriptionForParticipant(green);
    QVERIFY(greenId != 0);
    auto stops = [&](tsubscriptionid id) {
        int n = 0;
        for (const ConferenceRequest& r : own(conf::TLPStopVideoSubscription::kTypeId))
            n += r.subscriptionId == qint32(id);
        return n;
    };
    auto switchesOf = [&](tsubscriptionid id) {
        QList<qint32> out;
        for (const ConferenceRequest& r : own(conf::TLPSwitchVideo::kTypeId))
            if (r.subscriptionId == qint32(id))
                out.append(r.participant);
        return out;
    };

    // Five other live videos once the green peer's camera is off: ended.
    switchPeerCamera(peers_[1], false);
    QTRY_COMPARE_WITH_TIMEOUT(stops(greenId), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 2, kWait);
    QVERIFY(!call()->subscriptionIdOf(green));
    QVERIFY(switchesOf(greenId).isEmpty());

    // Six: the subscription moves to a participant that no tile shows.
    switchPeerCamera(peers_[1], true);
    addStandIns({1063});
    QTRY_VERIFY_WITH_TIMEOUT(manager()->subscribeVideo(green) || call()->subscriptionIdOf(green),
                             kWait);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 3, kWait);
    const tsubscriptionid again = surface.subscriptionForParticipant(green);
    QVERIFY(again != 0);
    QTRY_VERIFY_WITH_TIMEOUT(surface.remoteVideo(again)->state() == VideoWidget::Active, kWait);
    switchPeerCamera(peers_[1], false);
    QTRY_COMPARE_WITH_TIMEOUT(switchesOf(again).size(), 1, kWait);
    const qint32 movedTo = switchesOf(again).first();
    QVERIFY2(movedTo >= 1060 && movedTo <= 1063, qPrintable(QString::number(movedTo)));
    QCOMPARE(stops(again), 0);
    QCOMPARE(call()->subscriptionParticipant(qint32(again)), CallParticipantId(qint64(movedTo)));
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QString("switched %1 %2").arg(callId_).arg(qint32(again))),
        kWait);
    // Both of its video streams, the camera's and the screen's, now carry
    // the new publisher's feed.
    const QString updated = QString("streams %1 %2 feeds ").arg(callId_).arg(qint32(again));
    QStringList feeds;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList lines = bridge_->mediaLog().filter(updated);
            feeds = lines.isEmpty() ? QStringList()
                                    : lines.last().mid(updated.size()).split(QLatin1Char(','));
            return !feeds.isEmpty();
        }(),
        kWait);
    QCOMPARE(feeds.size(), 2);
    QCOMPARE(feeds[1], feeds[0]);
    switchPeerCamera(peers_[1], true);

    // Four subscriptions, ten publishers, the tiles in the grid.
    QTRY_VERIFY_WITH_TIMEOUT(manager()->subscribeVideo(green) || call()->subscriptionIdOf(green),
                             kWait);
    QTRY_COMPARE_WITH_TIMEOUT(surface.remoteVideoCount(), 4, kWait);
    addStandIns({1064, 1065, 1066});
    if (VideoWidget* central = surface.centralVideo())
        QTest::mouseClick(central, Qt::LeftButton, {}, central->rect().center());
    QTRY_VERIFY(!surface.centralVideo());
    QTRY_VERIFY(surface.hasHiddenPublishers());
    QTRY_VERIFY(surface.scrollRightButton()->isVisible());

    // The candidates: the shown ones by subscription, then the others by id.
    QList<tsubscriptionid> ids;
    QList<CallParticipantId> candidates;
    for (VideoWidget* tile : surface.remoteVideos())
        ids.append(tile->subscriptionId());
    std::sort(ids.begin(), ids.end());
    for (tsubscriptionid id : ids)
        candidates.append(call()->subscriptionParticipant(qint32(id)));
    QList<CallParticipantId> others;
    for (const crv::base::ConferenceCallParticipantPtr& p : *conf->participants()) {
        if (!p->isSelf() && p->isVideoPublished() && !candidates.contains(p->id()))
            others.append(p->id());
    }
    std::sort(others.begin(), others.end());
    candidates += others;
    QCOMPARE(candidates.size(), 10);
    QList<qint32> before;
    for (tsubscriptionid id : ids)
        before.append(switchesOf(id).size());
    QTest::mouseClick(surface.scrollRightButton(), Qt::LeftButton);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(switchesOf(ids[i]).size(), before[i] + 1, kWait);
        QCOMPARE(switchesOf(ids[i]).last(), qint32(candidates[4 + i].id()));
        QCOMPARE(call()->subscriptionParticipant(qint32(ids[i])), candidates[4 + i]);
    }
    guitest::saveScreenshot(&surface, QStringLiteral("conference-paging"));

    surface.deactivate();
    endConference();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCallVideoSurfacePublishers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callvideosurfacepublishers.moc"
