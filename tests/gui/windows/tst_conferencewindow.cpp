// A conference in the window on the real media server: the own user starts
// it in a group chat of the main window, the call peer program joins by
// invitation through the loopback server's conference bridge, and the call
// screen shows it with its participants and the join notice, until the
// own hang-up. In a video conference a second peer program with a generated
// camera and a server stand-in showing its video give the call screen two
// remote videos for the bar's Grid view button.

#include "tests/base/api/profilerig.h"
#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/pulserig.h"

#include "base/model/conferencecall.h"
#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/calleventmanager.h"
#include "gui/callscreens/calleventnotification.h"
#include "gui/callscreens/callpanelbutton.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/callwindow.h"
#include "gui/callscreens/videowidget.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "mmedia/audioplaydevice.h"
#include "tl/schema/calls/conference/service.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSignalSpy>

#include <cmath>

using callviewtest::CallViewRig;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::gui::CallControlPanel;
using crv::gui::CallScreen;
using crv::gui::CallVideoSurface;
using crv::gui::MainWindow;
using crv::gui::VideoWidget;
using dialogtest::kWait;
namespace gm = crv::gui;
namespace conf = tl::calls::conference;

namespace {

constexpr qint32 kGroupId = 66;
constexpr qint64 kConferenceId = 940;
// The video conference, the peer program with the camera and the stand-in.
constexpr qint64 kVideoConferenceId = 941;
constexpr qint32 kCameraAccount = 44;
constexpr qint32 kStandIn = 1070;

}  // namespace

class TestConferenceWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void conferenceOnTheCallScreen();
    void gridViewButton();
    void oneToOneVideoChangesShape();

private:
    bool startCameraPeer();
    crv::UiFacadeImpl* facade() const { return rig_.facade(); }
    CallScreen* callScreen() const
    {
        return qobject_cast<CallScreen*>(rig_.window()->existingScreen(MainWindow::ScreenCall));
    }
    testsupport::JanusRig janus_;
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
    callpeertest::PeerProcess cameraPeer_;
    qint32 cameraPeerUser_ = 0;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
};

void TestConferenceWindow::initTestCase()
{
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::calls::initializeCallLibrary());
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new CallScreen(window, context);
                               });
    crv::gui::CallSidePanel::setChatPanelMaker([](QWidget* parent, CallScreen* screen) {
        return new crv::gui::CallChatPanel(parent, screen);
    });
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.service.sessions, *rig_.updates,
                                                             janus_.url(), rig_.signIn.get());
    bridge_->setNextCallId(kConferenceId);
}

void TestConferenceWindow::cleanupTestCase()
{
    cameraPeer_.stop();
    call_.stop();
    bridge_.reset();
    rig_.stop();
    crv::gui::CallSidePanel::setChatPanelMaker({});
    MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    crv::calls::cleanupCallLibrary();
    crv::mmedia::uninitialize();
    pulse_.stop();
    janus_.stop();
}

// The second peer program, signed in with a generated green camera; once
// per test program.
bool TestConferenceWindow::startCameraPeer()
{
    if (cameraPeerUser_ != 0)
        return true;
    const qint32 org = dialogtest::kOrganization;
    rig_.signIn->addAccount(QStringLiteral("+15550144"), kCameraAccount, {{org, 3}});
    const QByteArray token = rig_.signIn->organizationToken(kCameraAccount, org);
    rig_.updates->addToken(org, token);
    QByteArray key(crv::base::AuthKey::kSize, Qt::Uninitialized);
    crv::base::randomBytes(key.data(), int(key.size()));
    rig_.signIn->signIn(rig_.service.server.registerKey(key), kCameraAccount);
    const qint32 peerUser = rig_.signIn->userOf(kCameraAccount, org);
    if (!rig_.model()->addUser(profiletest::personRecord(peerUser, 0x0a0b), false))
        return false;
    QJsonObject setUp =
        callpeertest::peerSetUpFor(rig_.service, key, org, QString::fromLatin1(token),
                                   rig_.model()->selfUserId(), QString(), QString());
    setUp.insert("selfUser", peerUser);
    setUp.insert("errorLines", true);
    setUp.insert("camera", QStringLiteral("20c040"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
    if (!cameraPeer_.start(QStringLiteral(BRIVOLA_CALLPEER), env, setUp)) {
        qWarning("%s", cameraPeer_.lines().join(", ").constData());
        return false;
    }
    cameraPeerUser_ = peerUser;
    return true;
}

// The own conference takes the call screen with the participants section
// open; the peer's join shows in the list and as a notice; the own hang-up
// ends it and leaves the call screen.
void TestConferenceWindow::conferenceOnTheCallScreen()
{
    const auto hangUp = qScopeGuard([this] { call_.end(); });
    rig_.model()->findOrCreateChat(kGroupId);
    crv::base::RVPeerData* group = rig_.model()->findPeer(PeerId::Chat, kGroupId);
    QVERIFY(group);
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    rig_.manager()->startConferenceCall(
        group, ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, false, true),
                                    false));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QCOMPARE(rig_.call()->callId(), kConferenceId);
    QCOMPARE(bridge_->requests(conf::TLPCreateConferenceCall::kTypeId).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::InMainWindow), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    CallScreen* screen = callScreen();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->mode(), int(CallScreen::ModeCall), kWait);
    QVERIFY(screen->callWidget()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(screen->sidePanel()->isParticipantsOpen(), kWait);
    QAbstractItemModel* rows = screen->sidePanel()->participantsList()->listView()->model();
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 1, kWait);

    // The peer takes the invitation and joins.
    call_.peer.command("conference " + QByteArray::number(kGroupId) + " " +
                       QByteArray::number(kConferenceId) + " " +
                       QByteArray::number(rig_.model()->selfUserId()));
    QTRY_COMPARE_WITH_TIMEOUT(call_.peer.state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 2, kWait);
    crv::gui::CallEventManager* events = screen->callWidget()->eventManager();
    QTRY_COMPARE_WITH_TIMEOUT(events->notifications().size(), 1, kWait);
    QCOMPARE(events->notifications().first()->text(), QStringLiteral("Joined the conference"));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "conference_call_screen"));
    QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));

    // The own hang-up: the call ends here and the main screen comes back.
    rig_.manager()->dropCall();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QCOMPARE(changes.first().first().toInt(), int(gm::InMainWindow));
}

// A video conference with the camera peer and a stand-in showing its video:
// the bar's Grid view button stays hidden while one remote participant shows
// video; with two, a click on a tile makes it central and the button shows;
// the button's click puts every remote tile back into the grid, and with no
// central tile the button hides again.
void TestConferenceWindow::gridViewButton()
{
    QVERIFY(startCameraPeer());
    const qint32 peerUser = cameraPeerUser_;
    auto peerLines = [this] { return cameraPeer_.lines().join(", "); };

    rig_.model()->findOrCreateChat(kGroupId);
    crv::base::RVPeerData* group = rig_.model()->findPeer(PeerId::Chat, kGroupId);
    QVERIFY(group);
    bridge_->setNextCallId(kVideoConferenceId);
    const auto hangUp = qScopeGuard([this] {
        if (rig_.call()->state() != crv::INACTIVE)
            rig_.manager()->dropCall(crv::DropForAll);
        static_cast<void>(
            QTest::qWaitFor([this] { return cameraPeer_.state() <= 0; }, peercalltest::kCallWait));
    });
    rig_.manager()->startConferenceCall(
        group,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QCOMPARE(rig_.call()->callId(), kVideoConferenceId);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::InMainWindow), kWait);
    CallScreen* screen = callScreen();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->mode(), int(CallScreen::ModeCall), kWait);
    // Wide enough for the bar to hold its buttons beside the side panel,
    // once the panel has opened.
    QTRY_VERIFY_WITH_TIMEOUT(screen->sidePanel()->isParticipantsOpen(), kWait);
    const QRect placement = rig_.window()->geometry();
    const auto restore = qScopeGuard([&] { rig_.window()->setGeometry(placement); });
    rig_.window()->setGeometry(0, placement.y(), 1600, placement.height());
    gm::CallWidget* body = screen->callWidget();
    QTRY_VERIFY_WITH_TIMEOUT(body->width() >= 1200, kWait);
    CallControlPanel* bar = body->controlPanel();
    CallVideoSurface* surface = body->videoSurface();
    crv::base::ConferenceCall* conference =
        rig_.model()->conferenceCall(PeerId(PeerId::Chat, kGroupId));
    QVERIFY(conference);

    // The peer joins with its camera on and is subscribed.
    cameraPeer_.command("conference " + QByteArray::number(kGroupId) + " " +
                        QByteArray::number(kVideoConferenceId) + " " +
                        QByteArray::number(rig_.model()->selfUserId()) + " video");
    QTRY_VERIFY2_WITH_TIMEOUT(cameraPeer_.state() == int(crv::ACTIVE), qPrintable(peerLines()),
                              peercalltest::kCallWait);
    cameraPeer_.command("camera");
    QTRY_VERIFY2_WITH_TIMEOUT(cameraPeer_.lines().contains("camera on"), qPrintable(peerLines()),
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(conference->activeVideoCount(), 1, peercalltest::kCallWait);
    // The bar's width, the rule's inputs and the buttons it shows.
    auto barState = [&] {
        QString out = QString("width %1 accepted %2 video %3 mode %4 videos %5 central %6 shown")
                          .arg(bar->width())
                          .arg(rig_.call()->isAccepted())
                          .arg(rig_.call()->conferenceParams().type().videoAllowed())
                          .arg(int(rig_.call()->conferenceParams().type().type()))
                          .arg(conference->activeVideoCount())
                          .arg(body->centralHasVideo());
        for (int i = 0; i < CallControlPanel::kButtonCount; ++i)
            if (bar->isButtonShown(i))
                out += QString(" %1").arg(i);
        return out;
    };
    auto subscribe = [&](qint32 user) {
        const CallParticipantId id{qint64(user)};
        return rig_.manager()->subscribeVideo(id) || rig_.call()->subscriptionIdOf(id) != 0;
    };
    auto liveTiles = [&](int count) {
        if (surface->remoteVideoCount() != count)
            return false;
        for (VideoWidget* tile : surface->remoteVideos())
            if (!tile->hasVideo() || tile->state() != VideoWidget::Active)
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(subscribe(peerUser), peercalltest::kCallWait);
    QTRY_VERIFY2_WITH_TIMEOUT(liveTiles(1),
                              qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))),
                              peercalltest::kCallWait);
    // One remote video, central by itself: no Grid view with one video.
    QVERIFY(body->centralHasVideo());
    QVERIFY2(!bar->isButtonShown(CallControlPanel::GridViewButton), qPrintable(barState()));
    QVERIFY(!bar->button(CallControlPanel::GridViewButton)->isVisible());

    // The stand-in shows the peer's video: two remote videos in the grid.
    QVERIFY(rig_.model()->addUser(profiletest::personRecord(kStandIn, 0x0a0c), false));
    bridge_->addStandIns(kVideoConferenceId, peerUser, {kStandIn});
    QTRY_COMPARE_WITH_TIMEOUT(conference->activeVideoCount(), 2, peercalltest::kCallWait);
    QTRY_VERIFY_WITH_TIMEOUT(subscribe(kStandIn), peercalltest::kCallWait);
    QTRY_VERIFY2_WITH_TIMEOUT(liveTiles(2),
                              qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))),
                              peercalltest::kCallWait);
    QVERIFY(!body->centralHasVideo());
    // With no central tile the button has nothing to act on.
    QTRY_VERIFY2_WITH_TIMEOUT(!bar->isButtonShown(CallControlPanel::GridViewButton),
                              qPrintable(barState()), kWait);

    // A click on a tile makes it central: the button shows.
    QSignalSpy activated(surface, &CallVideoSurface::centralVideoActivated);
    VideoWidget* chosen = surface->remoteVideos().first();
    QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, kWait);
    QCOMPARE(surface->centralVideo(), chosen);
    QVERIFY(body->centralHasVideo());
    QTRY_VERIFY2_WITH_TIMEOUT(bar->isButtonShown(CallControlPanel::GridViewButton),
                              qPrintable(barState()), kWait);
    crv::gui::IconButton* grid = bar->button(CallControlPanel::GridViewButton)->iconButton();
    QVERIFY(grid->isVisible());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "conference_grid_view_central"));

    // The click: no central tile, every remote tile in the grid's rows.
    QSignalSpy deactivated(surface, &CallVideoSurface::centralVideoDeactivated);
    QTest::mouseClick(grid, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(deactivated.count(), 1, kWait);
    QVERIFY(!surface->centralVideo());
    QVERIFY(!body->centralHasVideo());
    const QList<VideoWidget*> tiles = surface->remoteVideos();
    QCOMPARE(tiles.size(), 2);
    for (VideoWidget* tile : tiles)
        QCOMPARE(surface->videoPlacement(tile), int(crv::gui::Row));
    auto spread = [&] {
        for (VideoWidget* tile : tiles) {
            if (!tile->isVisible() || tile->width() <= 0 || tile->height() <= 0)
                return false;
            for (VideoWidget* other : tiles)
                if (other != tile && other->geometry().intersects(tile->geometry()))
                    return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(spread(), kWait);
    // Without a central video the rule hides the button.
    QTRY_VERIFY2_WITH_TIMEOUT(!bar->isButtonShown(CallControlPanel::GridViewButton),
                              qPrintable(barState()), kWait);
    QVERIFY(!grid->isVisible());
    QCOMPARE(conference->activeVideoCount(), 2);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "conference_grid_view_grid"));

    // The peer's camera changes shape: portrait, turned, 4K, very wide. The
    // grid's cells keep their places and each tile letterboxes the new
    // picture upright in its cell; a tile made central stays in the surface.
    const QList<QRect> cells = {tiles[0]->geometry(), tiles[1]->geometry()};
    struct Shape {
        QByteArray command;
        QSize upright;
    };
    const QList<Shape> shapes = {{"480 854 0", QSize(480, 854)},
                                 {"640 480 90", QSize(480, 640)},
                                 {"3840 2160 0", QSize(3840, 2160)},
                                 {"1280 40 0", QSize(1280, 40)},
                                 {"640 480 0", QSize(640, 480)}};
    for (const Shape& shape : shapes) {
        cameraPeer_.command("picture " + shape.command);
        const double aspect = double(shape.upright.width()) / shape.upright.height();
        auto shaped = [&] {
            for (VideoWidget* tile : tiles) {
                const QSize v = tile->videoSize();
                if (v.height() <= 0 || std::abs(double(v.width()) / v.height() - aspect) > 0.05)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shaped(), shape.command.constData(), peercalltest::kCallWait);
        for (int i = 0; i < 2; ++i) {
            QTRY_COMPARE(tiles[i]->geometry(), cells[i]);
            QVERIFY(surface->rect().contains(tiles[i]->geometry()));
            // The camera's green in the middle of the cell.
            QTRY_VERIFY2(guitest::pixelAt(tiles[i], tiles[i]->rect().center()).green() > 150,
                         shape.command.constData());
        }
    }
    VideoWidget* speaker = tiles[1];
    cameraPeer_.command("picture 480 854 0");
    QTRY_VERIFY_WITH_TIMEOUT(speaker->videoSize().width() < speaker->videoSize().height(),
                             peercalltest::kCallWait);
    QTest::mouseClick(speaker, Qt::LeftButton, {}, speaker->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, kWait);
    QCOMPARE(surface->centralVideo(), speaker);
    for (VideoWidget* tile : tiles)
        QTRY_VERIFY(!tile->isVisible() || surface->rect().contains(tile->geometry()));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "conference_portrait_speaker"));

    // The regular conference goes on for the peer until it leaves too.
    rig_.manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    cameraPeer_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(cameraPeer_.state(), int(crv::INACTIVE), peercalltest::kCallWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    for (const QByteArray& line : cameraPeer_.lines())
        QVERIFY2(!line.startsWith("failed"), line.constData());
}

// The camera peer calls one to one with its camera on and changes the
// camera's shape during the call, in the main window, the floating window
// and full screen: the remote tile stays whole in the surface, centred and
// letterboxed, and the window keeps its size.
void TestConferenceWindow::oneToOneVideoChangesShape()
{
    QVERIFY(startCameraPeer());
    auto peerLines = [this] { return cameraPeer_.lines().join(", "); };
    const auto hangUp = qScopeGuard([this] {
        if (rig_.call()->state() != crv::INACTIVE)
            rig_.manager()->dropCall();
        static_cast<void>(
            QTest::qWaitFor([this] { return cameraPeer_.state() <= 0; }, peercalltest::kCallWait));
        cameraPeer_.command("picture 640 480 0");
    });
    cameraPeer_.clearLines();
    cameraPeer_.command("call " + QByteArray::number(rig_.model()->selfUserId()) + " audio");
    QTRY_VERIFY2_WITH_TIMEOUT(rig_.call()->state() == crv::CONNECTING && rig_.call()->isIncoming(),
                              qPrintable(peerLines()), peercalltest::kCallWait);
    rig_.manager()->acceptCall();
    QTRY_VERIFY2_WITH_TIMEOUT(
        rig_.call()->state() == crv::ACTIVE && cameraPeer_.state() == int(crv::ACTIVE),
        qPrintable(peerLines()), peercalltest::kCallWait);
    cameraPeer_.command("camera");
    QTRY_VERIFY2_WITH_TIMEOUT(cameraPeer_.lines().contains("camera on"), qPrintable(peerLines()),
                              kWait);

    struct Shape {
        QByteArray command;
        QSize upright;
    };
    const QList<Shape> shapes = {
        {"1920 1080 0", QSize(1920, 1080)}, {"480 854 0", QSize(480, 854)},
        {"640 480 90", QSize(480, 640)},    {"3840 2160 0", QSize(3840, 2160)},
        {"1280 40 0", QSize(1280, 40)},     {"320 240 0", QSize(320, 240)}};
    for (const int mode : {int(gm::InMainWindow), int(gm::Floating), int(gm::FullScreen)}) {
        facade()->setCallGuiMode(mode);
        QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), mode, kWait);
        QWidget* window = mode == gm::InMainWindow ? static_cast<QWidget*>(rig_.window())
                                                   : static_cast<QWidget*>(facade()->callWindow());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
        gm::CallWidget* body =
            mode == gm::InMainWindow ? callScreen()->callWidget() : facade()->callWindow()->body();
        CallVideoSurface* surface = body->videoSurface();
        QTRY_VERIFY_WITH_TIMEOUT(surface->remoteVideo(CallVideoSurface::kOneToOne) &&
                                     surface->remoteVideo(CallVideoSurface::kOneToOne)->hasVideo(),
                                 peercalltest::kCallWait);
        VideoWidget* tile = surface->remoteVideo(CallVideoSurface::kOneToOne);
        const QSize windowSize = window->size();
        for (const Shape& shape : shapes) {
            const QByteArray what = QByteArray::number(mode) + ": " + shape.command;
            cameraPeer_.command("picture " + shape.command);
            const double aspect = double(shape.upright.width()) / shape.upright.height();
            QTRY_VERIFY2_WITH_TIMEOUT(
                tile->videoSize().height() > 0 &&
                    std::abs(double(tile->videoSize().width()) / tile->videoSize().height() -
                             aspect) < 0.05,
                what.constData(), peercalltest::kCallWait);
            QTRY_VERIFY2(
                tile->isVisible() && surface->rect().contains(tile->geometry()) &&
                    std::abs(tile->geometry().center().x() - surface->rect().center().x()) <= 1,
                what.constData());
            // The camera's green in the middle of the picture.
            QTRY_VERIFY2(guitest::pixelAt(tile, tile->rect().center()).green() > 150,
                         what.constData());
            QCOMPARE(window->size(), windowSize);
        }
        QVERIFY(
            dialogtest::DialogRig::save(window, "one_to_one_odd_video_" + QString::number(mode)));
    }
    facade()->setCallGuiMode(gm::InMainWindow);
    for (const QByteArray& line : cameraPeer_.lines())
        QVERIFY2(!line.startsWith("failed"), line.constData());
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestConferenceWindow>(argc, argv);
}

#include "tst_conferencewindow.moc"
