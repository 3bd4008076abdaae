// The call video surface of a one-to-one call: the call manager's renderer
// and mute signals carry real renderers of two in-process connections, and
// the surface places, moves and drops the tiles.

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/callscreens/callvideolayout.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "tests/gui/callscreens/videorig.h"
#include "tests/gui/support/guitest.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using callscreenstest::CameraPair;
using callscreenstest::FrameFeed;
using callscreenstest::Picture;
using crv::calls::CallsManager;
using crv::gui::CallVideoSurface;
using crv::gui::Color;
using crv::gui::VideoWidget;

namespace {

// The singleton is shared by the whole run, so call state set in one test is still there in the
// next. init() and cleanup() therefore clear the flags, and nothing may call this after
// cleanupTestCase() has deleted the instance.
CallsManager* manager()
{
    return CallsManager::instance();
}

crv::CallEntity* call()
{
    return manager()->callEntity();
}

}  // namespace

class TestCallVideoSurface : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::initStyle();
        // The pair lives for all tests; a null result fails here, before a test can dereference
        // it.
        pair_ = callscreenstest::startLibraryWithPair();
        QVERIFY(pair_);
    }
    void cleanupTestCase()
    {
        // Torn down in dependency order: the manager first, then the two connections, and the
        // library they run in last.
        CallsManager::deleteInstance();
        pair_.reset();
        callscreenstest::cleanupLibrary();
    }
    void init()
    {
        // Clears the low 16 flag bits, so a test starts from an unanswered call with nothing muted
        // and sets just the flags it needs.
        call()->setFlags(0xFFFF, false);
        // The own tile may grow to 160 x 120 in a surface of 800 x 600; the positions expected in
        // the tests are worked out from these two sizes.
        surface_ =
            std::make_unique<CallVideoSurface>(nullptr, QSize(160, 120), Color(16, 16, 16, 255));
        surface_->resize(800, 600);
        // The window has to be shown first: isVisible() on a tile is false while its parent is
        // hidden.
        QVERIFY(guitest::showAndExpose(surface_.get()));
    }
    void cleanup()
    {
        // Some tests have already deactivated the surface and construction() never activates it,
        // so deactivate() has to cope with a surface that is not active.
        surface_->deactivate();
        surface_.reset();
        call()->setFlags(0xFFFF, false);
    }

    void construction();
    void notAnsweredCentresLocal();
    void activeOneToOne();
    void remoteHiddenOnlyWithBothFlags();
    void errorAndDeactivate();
    void stripAndGrid();

private:
    // Activation comes first because an inactive surface does not listen to the call manager and
    // would miss both signals. The wait covers the own video only; frames arrive asynchronously,
    // so a test that needs the remote picture waits for it itself.
    void startVideos()
    {
        surface_->activate();
        emit manager()->rendererChanged(pair_->local(), crv::voxalin::LocalVideo);
        emit manager()->rendererChanged(pair_->remote(), crv::voxalin::RemoteVideo);
        QTRY_VERIFY(surface_->hasLocalVideo());
    }

    // Declared before surface_, so it is also destroyed after it: the surface's tiles show
    // renderers of this pair.
    std::unique_ptr<CameraPair> pair_;
    std::unique_ptr<CallVideoSurface> surface_;
};

void TestCallVideoSurface::construction()
{
    VideoWidget* local = surface_->localVideo();
    QCOMPARE(local->type(), VideoWidget::Local);
    QVERIFY(local->flags().testFlag(VideoWidget::AutoHide));
    QVERIFY(local->flags().testFlag(VideoWidget::Rounded));
    QCOMPARE(local->maximumVideoSize(), QSize(160, 120));
    QVERIFY(surface_->scrollLeftButton()->isHidden());
    QVERIFY(surface_->scrollRightButton()->isHidden());
    QVERIFY(!surface_->videoLayout());
    QCOMPARE(surface_->remoteVideoCount(), 0);
    // True with no remote tile at all, so "all disabled" also means "none there".
    QVERIFY(surface_->areAllRemoteVideosDisabled());
    // Equal to a default QSize, which is invalid: there is no central tile to measure.
    QCOMPARE(surface_->centralVideoSize(), QSize(-1, -1));
    QVERIFY(surface_->isFreeArea(QPoint(400, 300)));
}

// Before the answer the own camera is centred.
void TestCallVideoSurface::notAnsweredCentresLocal()
{
    // Accepted stays unset here, which is what puts the own tile in the middle, at (320, 240),
    // although a remote renderer has been announced too.
    startVideos();
    VideoWidget* local = surface_->localVideo();
    QTRY_COMPARE(local->size(), QSize(160, 120));
    QTRY_COMPARE(local->pos(), QPoint((800 - 160) / 2, (600 - 120) / 2));
    guitest::saveScreenshot(surface_.get(), QStringLiteral("not-answered"));
}

void TestCallVideoSurface::activeOneToOne()
{
    // Moves run on this clock, so the state before the end of a move can be checked as reliably as
    // the state after it.
    guitest::FakeAnimationClock clock;
    call()->setFlags(crv::Accepted, true);
    startVideos();
    QTRY_COMPARE(surface_->remoteVideoCount(), 1);
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QVERIFY(remote);
    QTRY_VERIFY(remote->hasVideo());
    QCOMPARE(surface_->centralVideo(), remote);
    // The remote video fills the surface; the own camera sits top-right.
    QTRY_COMPARE(remote->geometry(), QRect(0, 0, 800, 600));
    VideoWidget* local = surface_->localVideo();
    const int margin = crv::gui::style.px4;
    // 800 - 1 is the surface's right() in QRect terms. With a tile 160 wide and a margin of 4, x
    // is 799 - 160 - 4 = 635.
    QTRY_COMPARE(local->pos(), QPoint(800 - 1 - local->width() - margin, margin));
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    QVERIFY(!surface_->isFreeArea(local->geometry().center()));
    // This point lies clear of the corner tile, so its colour comes from the remote picture.
    QTRY_VERIFY(guitest::pixelAt(surface_.get(), QPoint(100, 300)).red() > 200);
    guitest::saveScreenshot(surface_.get(), QStringLiteral("one-to-one-active"));

    // A click on the own tile is reported at once; it is central after its move.
    QSignalSpy clicked(surface_.get(), &CallVideoSurface::videoClicked);
    QTest::mouseClick(local, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.size(), 1);
    // Id 0 stands for the own tile; remote tiles of a conference count from 1.
    QCOMPARE(clicked.first().first().value<tsubscriptionid>(), tsubscriptionid(0));
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    clock.advance(260);
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Central));

    // Switching the camera off disables the tile and sends it to the corner.
    manager()->switchCamera();
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QVERIFY(local->isVideoDisabled());
    // Unlike the click, this placement changes at once, without advancing the clock.
    QCOMPARE(surface_->videoPlacement(local), int(crv::gui::Corner));
    manager()->switchCamera();
    QVERIFY(!call()->testFlags(crv::CameraMuted));
}

void TestCallVideoSurface::remoteHiddenOnlyWithBothFlags()
{
    call()->setFlags(crv::Accepted, true);
    startVideos();
    QTRY_COMPARE(surface_->remoteVideoCount(), 1);
    VideoWidget* remote = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    QVERIFY(remote->isVisible());
    QSignalSpy remoteDisabled(surface_.get(), &CallVideoSurface::allRemoteVideosDisabled);

    // The signal says "muted" here as it does below, yet the tile stays: the surface goes by the
    // call's flags, not by the argument alone. The flags must therefore be set before the signal
    // is emitted.
    call()->setFlags(crv::RemoteVideoDisabled, true);
    emit manager()->videoMuteChanged(crv::voxalin::RemoteVideo, true);
    QVERIFY(remote->isVisible());
    QVERIFY(!remote->isVideoDisabled());

    call()->setFlags(crv::RemoteDesktopDisabled, true);
    emit manager()->videoMuteChanged(crv::voxalin::RemoteVideo, true);
    QVERIFY(remote->isHidden());
    QVERIFY(remote->isVideoDisabled());
    // A count of one also shows that the first, ineffective signal reported nothing.
    QCOMPARE(remoteDisabled.size(), 1);
    QCOMPARE(remoteDisabled.first().first().toBool(), true);

    call()->setFlags(crv::RemoteVideoDisabled | crv::RemoteDesktopDisabled, false);
    emit manager()->videoMuteChanged(crv::voxalin::RemoteVideo, false);
    QVERIFY(remote->isVisible());
    QCOMPARE(remoteDisabled.size(), 2);
}

// An error drops the remote tiles and their placements; deactivation
// deletes the tiles.
void TestCallVideoSurface::errorAndDeactivate()
{
    call()->setFlags(crv::Accepted, true);
    startVideos();
    QTRY_COMPARE(surface_->remoteVideoCount(), 1);
    // The count drops at once but the widget may be deleted later, hence a QPointer and a wait for
    // it to become null.
    QPointer<VideoWidget> dropped = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    surface_->callStateChanged(crv::ERROR);
    QCOMPARE(surface_->remoteVideoCount(), 0);
    QVERIFY(!surface_->centralVideo());
    QVERIFY(surface_->localVideo()->isVideoDisabled());
    QCOMPARE(surface_->videoPlacement(surface_->localVideo()), int(crv::gui::Corner));
    QTRY_VERIFY(dropped.isNull());

    // After an error the surface is still active, so a new renderer gets a new tile straight away.
    emit manager()->rendererChanged(pair_->remote(), crv::voxalin::RemoteVideo);
    QCOMPARE(surface_->remoteVideoCount(), 1);
    QPointer<VideoWidget> tile = surface_->remoteVideo(CallVideoSurface::kOneToOne);
    surface_->deactivate();
    QCOMPARE(surface_->remoteVideoCount(), 0);
    QVERIFY(!surface_->videoLayout());
    QTRY_VERIFY(tile.isNull());
    // No longer connected to the call manager.
    emit manager()->rendererChanged(pair_->remote(), crv::voxalin::RemoteVideo);
    QCOMPARE(surface_->remoteVideoCount(), 0);
}

// Three remote tiles of a conference: a click puts the first in the centre
// below a strip of the others, which ends where the corner tile begins; a
// click on the central tile sends it back and the grid takes the surface.
void TestCallVideoSurface::stripAndGrid()
{
    guitest::FakeAnimationClock clock;
    call()->setConference(true);
    call()->setFlags(crv::Accepted, true);
    std::vector<std::unique_ptr<FrameFeed>> feeds;
    surface_->activate();
    emit manager()->rendererChanged(pair_->local(), crv::voxalin::LocalVideo);
    QTRY_VERIFY(surface_->hasLocalVideo());
    VideoWidget* local = surface_->localVideo();
    for (const uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        // One plain colour per tile, red, green and blue, tells them apart in the screenshots.
        feeds.push_back(std::make_unique<FrameFeed>(Picture{640, 360, colour, colour}, 0));
        feeds.back()->sendFrame();
        // The feed is already in the vector, so the ids run 1, 2, 3.
        surface_->onRemoteVideoRendererChanged(feeds.back()->renderer(), crv::voxalin::RemoteVideo,
                                               tsubscriptionid(feeds.size()));
        feeds.back()->sendFrame();
    }
    QCOMPARE(surface_->remoteVideoCount(), 3);
    VideoWidget* first = surface_->remoteVideo(1);
    QTRY_VERIFY(first->hasVideo() && surface_->remoteVideo(3)->hasVideo());
    QTRY_COMPARE(first->state(), VideoWidget::Active);
    QTRY_COMPARE(local->state(), VideoWidget::Active);
    QVERIFY(!surface_->centralVideo());

    QSignalSpy clicked(surface_.get(), &CallVideoSurface::videoClicked);
    QSignalSpy activated(surface_.get(), &CallVideoSurface::centralVideoActivated);
    QSignalSpy deactivated(surface_.get(), &CallVideoSurface::centralVideoDeactivated);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().value<tsubscriptionid>(), tsubscriptionid(1));
    clock.advance(260);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(surface_->centralVideo(), first);
    QCOMPARE(surface_->centralSubscriptionId(), tsubscriptionid(1));

    // The strip is 120 + 2 x 4 high; the central tile takes the rest.
    const int margin = crv::gui::style.px4;
    const int strip = 120 + 2 * margin;
    // Both corners are inclusive. With a margin of 4 the strip is 128 high and the tile spans (4,
    // 128) to (795, 595), which is 792 x 468.
    QTRY_COMPARE(first->geometry(),
                 QRect(QPoint(margin, strip), QPoint(800 - 1 - margin, 600 - 1 - margin)));
    QCOMPARE(local->pos(), QPoint(800 - 1 - local->width() - margin, margin));
    for (const tsubscriptionid id : {tsubscriptionid(2), tsubscriptionid(3)}) {
        VideoWidget* tile = surface_->remoteVideo(id);
        QVERIFY(tile->isVisible());
        QVERIFY(tile->geometry().bottom() < strip);
        // The strip stops short of the own tile by a scaled gap. If that gap is 76, the margin 4
        // and the tile 160 wide, right() must stay below 799 - 76 - 4 - 160 + 1 = 560.
        QVERIFY(tile->geometry().right() < 800 - 1 - crv::gui::scaled(76, crv::gui::style.scale) -
                                               margin - local->width() + 1);
    }
    guitest::saveScreenshot(surface_.get(), QStringLiteral("strip-and-central"));

    // Back into the row: no central tile, the grid over the whole surface.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 2);
    // The click is reported immediately, the deactivation only when the move back has ended.
    QCOMPARE(deactivated.size(), 0);
    clock.advance(260);
    QCOMPARE(deactivated.size(), 1);
    QVERIFY(!surface_->centralVideo());
    QVERIFY(surface_->videoLayout()->contentRect().height() > strip);
    QCOMPARE(surface_->videoLayout()->rowCount(), 2);
    guitest::saveScreenshot(surface_.get(), QStringLiteral("grid"));
    // The feeds are destroyed on return, before cleanup() runs, so the tiles showing their
    // renderers are dropped first.
    surface_->deactivate();
    call()->setConference(false);
}

BRIVOLA_GUI_TEST_MAIN(TestCallVideoSurface)

#include "tst_callvideosurface.moc"
