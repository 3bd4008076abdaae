// The call video surface in a real one-to-one call with the call peer
// program: the real call manager's renderers, mute signals and states reach
// the surface. This side sends the generated camera; the peer sends nothing
// when called, and its screen when it calls.

#include "tests/gui/callscreens/peercallrig.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/support/pulserig.h"

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/style.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/updates/transientupdates.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using crv::calls::CallsManager;
using crv::gui::CallVideoSurface;
using crv::gui::Color;
using crv::gui::VideoWidget;
using dialogtest::kWait;
using peercalltest::kCallWait;

namespace {

constexpr QSize kSurface(800, 600);
constexpr QSize kLocalBox(160, 120);

}  // namespace

class TestCallVideoSurfaceCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void notAnsweredCentresLocal();
    void activeScreenCall();
    void reactivationKeepsSharedScreen();
    void remoteHiddenOnlyWithBothFlags_data();
    void remoteHiddenOnlyWithBothFlags();
    void errorDropsRemoteTiles();

private:
    static CallsManager* manager() { return CallsManager::instance(); }
    static crv::CallEntity* call() { return manager()->callEntity(); }
    static bool bothActive(const callpeertest::PeerProcess& peer)
    {
        return call()->state() == crv::ACTIVE && peer.state() == crv::ACTIVE;
    }

    bool takeScreenCall();
    quint64 ownKey() const;
    void push(const QSharedPointer<tl::updates::TLTransientUpdate>& update);
    QPoint cornerOf(const VideoWidget* tile) const;

    testsupport::PulseRig pulse_;
    dialogtest::DialogRig rig_;
    peercalltest::PeerCall peer_;
    std::unique_ptr<CallVideoSurface> surface_;
};

void TestCallVideoSurfaceCall::initTestCase()
{
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    // The generated camera stands for the machine's.
    QVERIFY(callscreenstest::initializeLibrary());
    QVERIFY(crv::calls::initializeCallLibrary());
    QVERIFY(crv::calls::hasVideoCaptureDevices());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    manager();
    QVERIFY2(peer_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
}

void TestCallVideoSurfaceCall::cleanupTestCase()
{
    peer_.stop();
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    callscreenstest::cleanupLibrary();
    pulse_.stop();
}

void TestCallVideoSurfaceCall::init()
{
    surface_ = std::make_unique<CallVideoSurface>(nullptr, kLocalBox, Color(16, 16, 16, 255));
    surface_->resize(kSurface);
    QVERIFY(guitest::showAndExpose(surface_.get()));
    surface_->activate();
}

void TestCallVideoSurfaceCall::cleanup()
{
    peer_.relay->clearRules();
    QVERIFY(peer_.end());
    surface_->deactivate();
    surface_.reset();
    QVERIFY(rig_.clearOverlay());
}

// The peer calls sharing its screen and this side answers: true once both
// ends are ACTIVE and the remote tile shows the screen.
bool TestCallVideoSurfaceCall::takeScreenCall()
{
    peer_.peer.clearLines();
    peer_.peer.command("call " + QByteArray::number(rig_.model()->selfUserId()) + " screen");
    if (!QTest::qWaitFor([] { return call()->state() == crv::CONNECTING && call()->isIncoming(); },
                         kWait))
        return false;
    manager()->acceptCall();
    return QTest::qWaitFor([this] { return bothActive(peer_.peer); }, kCallWait) &&
           QTest::qWaitFor(
               [this] {
                   const VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
                   return remote && remote->hasVideo();
               },
               kCallWait);
}

// The key this side's call requests came with.
quint64 TestCallVideoSurfaceCall::ownKey() const
{
    const qint32 self = qint32(rig_.model()->selfUserId());
    for (const testserver::CallRequest& request : peer_.relay->requests()) {
        if (request.userId == self)
            return request.keyId;
    }
    return 0;
}

// A call notice from the server to this side.
void TestCallVideoSurfaceCall::push(const QSharedPointer<tl::updates::TLTransientUpdate>& update)
{
    rig_.updates->pushTransient(ownKey(), dialogtest::kOrganization, update);
}

// Top-right, 4 px in.
QPoint TestCallVideoSurfaceCall::cornerOf(const VideoWidget* tile) const
{
    const int margin = crv::gui::style.px4;
    return QPoint(kSurface.width() - 1 - tile->width() - margin, margin);
}

// Calling with the camera: centred until the peer answers, then in the
// corner. The peer sends no video, so both remote flags are set and the
// remote tile stays hidden.
void TestCallVideoSurfaceCall::notAnsweredCentresLocal()
{
    crv::base::RVPeerData* other = rig_.model()->findPeer(PeerId::User, peer_.peerUser());
    QVERIFY(other);
    // The offer reaches the peer late, so the call stays unanswered a while.
    peer_.relay->setRule(tl::calls::TLPSendOffer::kTypeId,
                         {testserver::Reply::Answer, {}, 5000, 1});
    manager()->startCallP2P(other, crv::Video);
    VideoWidget* local = surface_->localVideo();
    QTRY_VERIFY_WITH_TIMEOUT(local->hasVideo() && local->isVisible(), kWait);
    QVERIFY(!call()->isAccepted());
    QCOMPARE(local->size(), kLocalBox);
    QCOMPARE(local->pos(), QPoint((800 - 160) / 2, (600 - 120) / 2));
    QVERIFY(dialogtest::DialogRig::save(surface_.get(), QStringLiteral("one-to-one-calling")));

    QTRY_VERIFY_WITH_TIMEOUT(bothActive(peer_.peer), kCallWait);
    QTRY_COMPARE(local->pos(), cornerOf(local));
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    QVERIFY(call()->testFlags(crv::RemoteVideoDisabled));
    QVERIFY(call()->testFlags(crv::RemoteDesktopDisabled));
    QCOMPARE(surface_->remoteVideoCount(), 1);
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QVERIFY(remote->isHidden());
    QVERIFY(remote->isVideoDisabled());
    QVERIFY(surface_->areAllRemoteVideosDisabled());
}

// The peer's screen fills the surface; the own camera, switched on, sits
// top-right; a click moves it into the centre, switching it off sends it
// back to the corner. Deactivation deletes the remote tile.
void TestCallVideoSurfaceCall::activeScreenCall()
{
    QVERIFY(takeScreenCall());
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QCOMPARE(surface_->remoteVideoCount(), 1);
    QCOMPARE(surface_->centralVideo(), remote);
    QVERIFY(remote->isVisible());
    QTRY_COMPARE(remote->geometry(), QRect(QPoint(0, 0), kSurface));
    QTRY_COMPARE(remote->state(), VideoWidget::Active);

    // The screen call starts with the camera off.
    VideoWidget* local = surface_->localVideo();
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QVERIFY(local->isVideoDisabled());
    manager()->switchCamera();
    QTRY_VERIFY_WITH_TIMEOUT(local->hasVideo() && local->isVisible(), kWait);
    QCOMPARE(local->size(), kLocalBox);
    QTRY_COMPARE(local->pos(), cornerOf(local));
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    QVERIFY(!surface_->isFreeArea(local->geometry().center()));
    QVERIFY(dialogtest::DialogRig::save(surface_.get(), QStringLiteral("one-to-one-active")));

    // Reported at once; central once the move is over.
    QSignalSpy clicked(surface_.get(), &CallVideoSurface::videoClicked);
    QTest::mouseClick(local, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().value<tsubscriptionid>(), tsubscriptionid(0));
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    QTRY_COMPARE(surface_->videoPlacement(local), int(crv::gui::Central));

    // Off again: disabled and back in the corner; the peer hears of it.
    manager()->switchCamera();
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QVERIFY(local->isVideoDisabled());
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    QTRY_VERIFY_WITH_TIMEOUT(
        !peer_.relay->requests(tl::calls::TLPDisableVideo::kTypeId).isEmpty() &&
            peer_.relay->requests(tl::calls::TLPDisableVideo::kTypeId).last().flag,
        kWait);

    QPointer<VideoWidget> dropped = remote;
    surface_->deactivate();
    QCOMPARE(surface_->remoteVideoCount(), 0);
    QVERIFY(!surface_->videoLayout());
    QTRY_VERIFY(dropped.isNull());
    QVERIFY(!local->hasVideo());
}

// The peer calls without video and shares its screen later, in place of
// its camera, whose switch stays off. A view that binds to the call meanwhile (another call window,
// or the call screen again) shows the shared screen at once.
void TestCallVideoSurfaceCall::reactivationKeepsSharedScreen()
{
    peer_.peer.clearLines();
    peer_.peer.command("call " + QByteArray::number(rig_.model()->selfUserId()) + " audio");
    QTRY_VERIFY_WITH_TIMEOUT(call()->state() == crv::CONNECTING && call()->isIncoming(), kWait);
    manager()->acceptCall();
    QTRY_VERIFY_WITH_TIMEOUT(bothActive(peer_.peer), kCallWait);
    peer_.peer.command("share");
    QTRY_VERIFY_WITH_TIMEOUT(!call()->testFlags(crv::RemoteDesktopDisabled), kCallWait);
    QVERIFY(call()->testFlags(crv::RemoteVideoDisabled));
    QTRY_VERIFY_WITH_TIMEOUT(surface_->remoteVideo(CallVideoSurface::kOneToOne), kCallWait);
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QTRY_VERIFY_WITH_TIMEOUT(remote->isVisible() && remote->hasVideo(), kCallWait);

    surface_->deactivate();
    QCOMPARE(surface_->remoteVideoCount(), 0);
    surface_->activate();
    QCOMPARE(surface_->remoteVideoCount(), 1);
    remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QVERIFY(remote);
    QVERIFY(remote->isVisible());
    QVERIFY(!remote->isVideoDisabled());
    QVERIFY(!surface_->areAllRemoteVideosDisabled());
    QTRY_VERIFY_WITH_TIMEOUT(remote->hasVideo(), kCallWait);
    QTRY_COMPARE(remote->geometry(), QRect(QPoint(0, 0), kSurface));
}

void TestCallVideoSurfaceCall::remoteHiddenOnlyWithBothFlags_data()
{
    QTest::addColumn<bool>("videoFirst");
    QTest::newRow("video, then screen") << true;
    QTest::newRow("screen, then video") << false;
}

// The peer's notices through the server: one of the two remote switches
// leaves the tile shown, both hide it, either one back shows it again.
void TestCallVideoSurfaceCall::remoteHiddenOnlyWithBothFlags()
{
    QFETCH(bool, videoFirst);
    QVERIFY(takeScreenCall());
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QVERIFY(remote->isVisible());
    QSignalSpy disabled(surface_.get(), &CallVideoSurface::allRemoteVideosDisabled);
    const tl::core::TLint org(dialogtest::kOrganization);
    const tl::core::TLlong id(quint64(call()->callId()));
    const std::function<void(bool)> video = [&](bool off) {
        push(QSharedPointer<tl::updates::TL_transientUpdateVideoDisabled>::create(
            org, id, tl::core::TLBool(off)));
    };
    const std::function<void(bool)> screen = [&](bool off) {
        push(QSharedPointer<tl::updates::TL_transientUpdateScreenSharingDisabled>::create(
            org, id, tl::core::TLBool(off)));
    };
    const qint32 firstFlag = videoFirst ? crv::RemoteVideoDisabled : crv::RemoteDesktopDisabled;
    const qint32 secondFlag = videoFirst ? crv::RemoteDesktopDisabled : crv::RemoteVideoDisabled;
    const auto first = videoFirst ? video : screen;
    const auto second = videoFirst ? screen : video;

    first(true);
    QTRY_VERIFY_WITH_TIMEOUT(call()->testFlags(firstFlag), kWait);
    QVERIFY(remote->isVisible());
    QVERIFY(!remote->isVideoDisabled());
    QCOMPARE(disabled.size(), 0);

    second(true);
    QTRY_VERIFY_WITH_TIMEOUT(call()->testFlags(secondFlag), kWait);
    QVERIFY(remote->isHidden());
    QVERIFY(remote->isVideoDisabled());
    QCOMPARE(disabled.size(), 1);
    QCOMPARE(disabled.first().first().toBool(), true);

    second(false);
    QTRY_VERIFY_WITH_TIMEOUT(!call()->testFlags(secondFlag), kWait);
    QVERIFY(remote->isVisible());
    QVERIFY(!remote->isVideoDisabled());
    QCOMPARE(disabled.size(), 2);
    QCOMPARE(disabled.last().first().toBool(), false);
    QTRY_VERIFY(remote->hasVideo());
}

// An answer the call cannot take puts it into ERROR: the remote tile goes
// with its placement, and the own camera tile is disabled in the corner.
void TestCallVideoSurfaceCall::errorDropsRemoteTiles()
{
    QVERIFY(takeScreenCall());
    QPointer<VideoWidget> remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    push(QSharedPointer<tl::updates::TL_transientUpdateAnswer>::create(
        tl::core::TLint(dialogtest::kOrganization),
        QSharedPointer<tl::calls::TL_callParticipantUser>::create(
            tl::core::TLint(peer_.peerUser())),
        tl::core::TLlong(quint64(call()->callId())),
        QSharedPointer<tl::calls::TL_answer>::create(tl::core::TLBool(false),
                                                     tl::core::TLstring(QStringLiteral("v=0")))));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), kWait);
    QCOMPARE(surface_->remoteVideoCount(), 0);
    QVERIFY(!surface_->centralVideo());
    QCOMPARE(surface_->videoPlacement(remote), int(crv::gui::NoPlacement));
    QVERIFY(surface_->localVideo()->isVideoDisabled());
    QCOMPARE(surface_->videoPlacement(surface_->localVideo()), int(crv::gui::Corner));
    QTRY_VERIFY(remote.isNull());
    QVERIFY(surface_->areAllRemoteVideosDisabled());
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallVideoSurfaceCall>(argc, argv);
}

#include "tst_callvideosurfacecall.moc"
