// How the facade presents the current call: the call GUI modes with their
// windows and signal, the call sounds through the real player into a private
// sound server, the conference invitation pushed by the loopback server, and
// what the passcode lock covers beyond the main window (the media preview,
// the call's window, an invitation) and what comes back after it, over the
// real facade and main window with organisation 7 signed in.

#include "tests/gui/callscreens/callviewrig.h"

#include "app/core/appservices.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/model/organization.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/registerinorganizationdialog.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/callwindow.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/messagebox.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/mediapreviewwindow.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/updates/accountupdates.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

using callviewtest::CallViewRig;
using callviewtest::kCallId;
using callviewtest::kChat;
using callviewtest::kChatId;
using callviewtest::Situation;
using crv::gui::CallWindow;
using crv::gui::MainWindow;
using dialogtest::kWait;
namespace gm = crv::gui;

namespace {

constexpr int kPlaying = 1;
const QString kPasscode = QStringLiteral("2468");

int px(int n)
{
    return crv::gui::scaled(n, crv::gui::style.scale);
}

qint32 soundState(qint32 index)
{
    return crv::mmedia::AudioPlayDevice::instance()->soundState(index);
}

bool isPlaying(qint32 index)
{
    return soundState(index) == kPlaying;
}

// A photo whose only size is cached in the record: nothing to download.
tl::TL_photo cachedPhoto(quint64 id)
{
    QImage picture(QSize(120, 80), QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    using namespace tl::core;
    TLTypeBoxed<TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("x")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(id + 1),
                                                    TLint(dialogtest::kOrganization), TLlong(0x51)),
        TLint(picture.width()), TLint(picture.height()), TLstring(bytes.toStdString())));
    return tl::TL_photo(TLlong(id), TLlong(0x51), TLint(1700), TLstring(QString()),
                        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// The files handed to the desktop, caught by a URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// Where the facade puts the floating window on the main window's screen.
QPoint cornerOf(QWidget* window)
{
    const QRect screen = crv::UiFacadeImpl::instance()->screen()->geometry();
    return QPoint(screen.width() - window->width() - px(8), px(8));
}

}  // namespace

class TestCallGuiModes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
        QVERIFY(crv::mmedia::initialize());
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new crv::gui::CallScreen(window, context);
                                   });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.manager();
        crv::UiFacadeImpl::timings().reconnectingSoundStopMs = 300;
    }
    void cleanupTestCase()
    {
        crv::UiFacadeImpl::timings() = crv::UiFacadeImpl::Timings();
        rig_.stop();
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
        crv::calls::cleanupCallLibrary();
        crv::mmedia::uninitialize();
    }
    void cleanup()
    {
        crv::AppServices* services = crv::AppServices::instance();
        if (services->isLocked())
            QVERIFY(services->unlock(kPasscode));
        if (services->hasPasscode())
            services->removePasscode();
        facade()->hideConferenceCallInvitation();
        gm::CallWidget::timings() = gm::CallWidget::Timings();
        QVERIFY(rig_.leave());
        facade()->setCallGuiMode(gm::NoCallGui);
        if (rig_.window()->isMinimized())
            facade()->activateMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!facade()->isMainWindowMinimized(), kWait);
        for (qint32 sound : {0, 1, 2, 3})
            crv::mmedia::Player::instance()->stop(sound);
        QVERIFY(rig_.clearOverlay());
    }

    void timingDefault();
    void otherCommunityFloats_data();
    void otherCommunityFloats();
    void floatingWindowRebuiltAndPlaced_data();
    void floatingWindowRebuiltAndPlaced();
    void noCallOnConnectingScreen();
    void minimisedWindowKeepsFloating_data();
    void minimisedWindowKeepsFloating();
    void lockedChangesNothing();
    void stateSounds_data();
    void stateSounds();
    void reconnectingStopsLater();
    void pushedInvitation_data();
    void pushedInvitation();
    void hidingNothingPlaysNothing();
    void invitationDropTimer();
    void joinableRefusedWhileActive();
    void lockClosesTheMediaPreview();
    void callGuiAfterUnlock_data();
    void callGuiAfterUnlock();
    void invitationBehindTheLock_data();
    void invitationBehindTheLock();
    void invitationBehindTheLockDropped();
    void invitationBehindTheLockDuringACall_data();
    void invitationBehindTheLockDuringACall();
    void dialogsBehindTheLock();
    void accountQuestionsAfterTheUnlock_data();
    void accountQuestionsAfterTheUnlock();
    void communityInvitationAfterTheUnlock_data();
    void communityInvitationAfterTheUnlock();
    void photoOpensAfterTheUnlock();
    void invitationGoesWithItsConference_data();
    void invitationGoesWithItsConference();

private:
    crv::UiFacadeImpl* facade() const { return rig_.facade(); }
    // Locks with the passcode set; the lock screen is current.
    gm::LockScreen* lock()
    {
        crv::AppServices* services = crv::AppServices::instance();
        services->setPasscode(kPasscode);
        services->lock();
        if (!services->isLocked())
            return nullptr;
        return qobject_cast<gm::LockScreen*>(rig_.window()->currentScreen());
    }
    // The passcode typed into the lock screen, as the user unlocks.
    static void unlockThrough(gm::LockScreen* screen)
    {
        QTest::keyClicks(screen->input(), kPasscode);
        QTest::keyClick(screen->input(), Qt::Key_Return);
    }

    // A call of organisation `organization` in `state`, accepted.
    void enterCall(qint32 organization, qint32 state, bool accepted = true, bool conference = false)
    {
        rig_.enter(Situation{conference ? 0 : -1, false, false, crv::Participant, accepted, false,
                             crv::INACTIVE});
        crv::CallEntity* c = rig_.call();
        c->setIdentity(crv::CallId(organization, c->peerId(), kCallId));
        c->setState(state);
    }
    // The service message that opens a conference in the group chat, with
    // the chat record, through organisation 7's update stream.
    void pushConferenceCreated(qint64 callId = kCallId)
    {
        using namespace tl::core;
        namespace conf = tl::calls::conference;
        auto action = QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
            TLlong(quint64(callId)),
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(5)),
            QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)),
            TLBool(false), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
        auto message = QSharedPointer<tl::TL_messageService>::create(
            TLBool(false), TLBool(false), TLint(++messageId_), msgrig::senderOf(5),
            QSharedPointer<tl::TL_peerChat>::create(TLint(kChatId)), TLint(1700000000), action);
        auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        mentioned->users.append(
            msgrig::userRecord(5, dialogtest::kOrganization, QStringLiteral("Host")));
        mentioned->chats.append(dialogtest::DialogRig::chatRecord(
            kChatId, QStringLiteral("Planning"), QSharedPointer<tl::TL_roleRegular>::create()));
        rig_.updates->appendUser(
            dialogtest::kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                TLint(dialogtest::kOrganization), message, TLlong(0), TLint(0)),
            {}, mentioned);
    }

    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    qint32 messageId_ = 500;
};

void TestCallGuiModes::timingDefault()
{
    QCOMPARE(crv::UiFacadeImpl::Timings().reconnectingSoundStopMs, 3000);
    QCOMPARE(gm::CallWidget::Timings().invitationDropMs, 30000);
    QCOMPARE(gm::CallWidget::Timings().hideMs, 1000);
}

void TestCallGuiModes::otherCommunityFloats_data()
{
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<int>("mode");
    QTest::newRow("active community") << dialogtest::kOrganization << int(gm::InMainWindow);
    QTest::newRow("other community") << qint32(3) << int(gm::Floating);
}

// An active call asks for the call screen; another community's call floats.
void TestCallGuiModes::otherCommunityFloats()
{
    QFETCH(qint32, organization);
    QFETCH(int, mode);
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    enterCall(organization, crv::ACTIVE);
    QCOMPARE(facade()->callGuiMode(), mode);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toInt(), mode);
    QCOMPARE(facade()->previousCallGuiMode(), int(gm::NoCallGui));
    QCOMPARE(bool(facade()->callWindow()), mode == gm::Floating);
    QCOMPARE(rig_.window()->currentScreenId(),
             mode == gm::Floating ? int(MainWindow::ScreenMain) : int(MainWindow::ScreenCall));

    // Asking again for the mode it ended in emits nothing.
    QPointer<CallWindow> window = facade()->callWindow();
    facade()->setCallGuiMode(mode);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(facade()->callWindow(), window.data());
    if (mode == gm::Floating) {
        facade()->setCallGuiMode(gm::InMainWindow);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(facade()->callGuiMode(), int(gm::Floating));
        QVERIFY(dialogtest::DialogRig::save(facade()->callWindow(), "callwindow_floating"));
    } else {
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_in_main_window"));
    }
}

void TestCallGuiModes::floatingWindowRebuiltAndPlaced_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("placed");
    QTest::newRow("active floating") << qint32(crv::ACTIVE) << int(gm::Floating) << true;
    QTest::newRow("active sharing") << qint32(crv::ACTIVE) << int(gm::ScreenSharing) << true;
    QTest::newRow("active separate") << qint32(crv::ACTIVE) << int(gm::FullScreen) << false;
    QTest::newRow("connecting floating") << qint32(crv::CONNECTING) << int(gm::Floating) << false;
    QTest::newRow("pre-active sharing")
        << qint32(crv::PREACTIVE) << int(gm::ScreenSharing) << false;
}

// Every change between the window modes builds a new window; only the
// floating modes of a call past connecting go to the corner.
void TestCallGuiModes::floatingWindowRebuiltAndPlaced()
{
    QFETCH(qint32, state);
    QFETCH(int, mode);
    QFETCH(bool, placed);
    enterCall(dialogtest::kOrganization, state);
    const int other = mode == gm::ScreenSharing ? int(gm::Floating) : int(gm::ScreenSharing);
    facade()->setCallGuiMode(other);
    QPointer<CallWindow> before = facade()->callWindow();
    QVERIFY(before);
    QCOMPARE(before->callGuiMode(), other);

    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    facade()->setCallGuiMode(mode);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(facade()->previousCallGuiMode(), other);
    QVERIFY(!before);
    CallWindow* window = facade()->callWindow();
    QVERIFY(window);
    QCOMPARE(window->callGuiMode(), mode);
    QCOMPARE(window->pos() == cornerOf(window), placed);
    if (mode == gm::FullScreen)
        QVERIFY(dialogtest::DialogRig::save(window, "callwindow_separate"));

    facade()->setCallGuiMode(gm::InMainWindow);
    QVERIFY(!facade()->callWindow());
}

// Mode 0 leaves the connecting screen where it is, but is still signalled.
void TestCallGuiModes::noCallOnConnectingScreen()
{
    enterCall(dialogtest::kOrganization, crv::ACTIVE);
    facade()->setCallGuiMode(gm::Floating);
    rig_.window()->setCurrentScreen(MainWindow::ScreenConnecting);
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    facade()->setCallGuiMode(gm::NoCallGui);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toInt(), int(gm::NoCallGui));
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenConnecting));
    QVERIFY(!facade()->callWindow());

    // Elsewhere mode 0 returns to the main screen.
    facade()->setCallGuiMode(gm::InMainWindow);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    facade()->setCallGuiMode(gm::NoCallGui);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
}

void TestCallGuiModes::minimisedWindowKeepsFloating_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("sharing");
    QTest::addColumn<int>("after");
    QTest::newRow("floating stays") << true << int(gm::Floating) << false << int(gm::Floating);
    QTest::newRow("sharing stays")
        << true << int(gm::ScreenSharing) << false << int(gm::ScreenSharing);
    QTest::newRow("separate stays") << true << int(gm::FullScreen) << false << int(gm::FullScreen);
    QTest::newRow("call screen floats")
        << true << int(gm::InMainWindow) << false << int(gm::Floating);
    QTest::newRow("call screen while sharing")
        << true << int(gm::InMainWindow) << true << int(gm::ScreenSharing);
    QTest::newRow("unaccepted floats")
        << false << int(gm::InMainWindow) << false << int(gm::Floating);
}

// Minimising the main window re-derives the mode from the call.
void TestCallGuiModes::minimisedWindowKeepsFloating()
{
    QFETCH(bool, accepted);
    QFETCH(int, before);
    QFETCH(bool, sharing);
    QFETCH(int, after);
    enterCall(dialogtest::kOrganization, crv::ACTIVE, accepted);
    if (sharing)
        rig_.call()->setDesktopCaptureSourceId(crv::voxalin::DesktopCaptureSourceId{0, 100, 0});
    facade()->setCallGuiMode(before);
    QCOMPARE(facade()->callGuiMode(), before);
    rig_.window()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(facade()->isMainWindowMinimized(), kWait);
    facade()->updateCallGuiMode();
    QCOMPARE(facade()->callGuiMode(), after);
    rig_.call()->setDesktopCaptureSourceId(crv::voxalin::DesktopCaptureSourceId());
}

// While the passcode lock is on no mode changes and nothing is signalled.
void TestCallGuiModes::lockedChangesNothing()
{
    enterCall(dialogtest::kOrganization, crv::ACTIVE);
    QCOMPARE(facade()->callGuiMode(), int(gm::InMainWindow));
    crv::AppServices* services = crv::AppServices::instance();
    services->setPasscode(kPasscode);
    services->lock();
    QVERIFY(services->isLocked());
    // The lock screen took the call screen's place; from here on nothing
    // moves.
    const int locked = facade()->callGuiMode();
    QPointer<crv::gui::CallWindow> window = facade()->callWindow();
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    for (int mode : {0, 3, 4, 5})
        facade()->setCallGuiMode(mode);
    facade()->updateCallGuiMode();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(facade()->callGuiMode(), locked);
    QCOMPARE(facade()->callWindow(), window.data());
    QVERIFY(services->unlock(kPasscode));
    services->removePasscode();
    QVERIFY(!services->hasPasscode());
}

void TestCallGuiModes::stateSounds_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("ringtone");
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("connecting rings") << qint32(crv::CONNECTING) << true << false;
    QTest::newRow("pre-active stops") << qint32(crv::PREACTIVE) << false << false;
    QTest::newRow("active stops") << qint32(crv::ACTIVE) << false << false;
    QTest::newRow("error hangs up") << qint32(crv::ERROR) << false << true;
    QTest::newRow("disconnecting hangs up") << qint32(crv::DISCONNECTING) << false << true;
}

void TestCallGuiModes::stateSounds()
{
    QFETCH(qint32, state);
    QFETCH(bool, ringtone);
    QFETCH(bool, disconnect);
    crv::mmedia::Player* player = crv::mmedia::Player::instance();
    // A ringing call first, so that stopping shows.
    enterCall(dialogtest::kOrganization, crv::CONNECTING);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    player->play(crv::mmedia::SoundCallReconnecting, true);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallReconnecting), kWait);
    if (state != crv::CONNECTING)
        rig_.call()->setState(state);

    QTRY_COMPARE_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), ringtone, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallReconnecting),
                              state == crv::CONNECTING, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallDisconnect), disconnect, kWait);
    auto* device = crv::mmedia::AudioPlayDevice::instance();
    if (ringtone) {
        // Looping: still playing well past its own length.
        const qint32 length = device->soundDuration(crv::mmedia::SoundCallRingtone);
        QVERIFY(length > 0);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > length + 500, length + kWait);
        QVERIFY(isPlaying(crv::mmedia::SoundCallRingtone));
    }
    if (disconnect) {
        // Once: it ends by itself.
        const qint32 length = device->soundDuration(crv::mmedia::SoundCallDisconnect);
        QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallDisconnect), length + kWait);
    }
}

// Reconnecting stops its sound only after the delay and keeps the mode.
void TestCallGuiModes::reconnectingStopsLater()
{
    enterCall(dialogtest::kOrganization, crv::ACTIVE);
    const int mode = facade()->callGuiMode();
    crv::mmedia::Player::instance()->play(crv::mmedia::SoundCallReconnecting, true);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallReconnecting), kWait);
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    QElapsedTimer clock;
    clock.start();
    rig_.call()->setState(crv::RECONNECTING);
    QVERIFY(isPlaying(crv::mmedia::SoundCallReconnecting));
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallReconnecting), kWait);
    QVERIFY(clock.elapsed() >= crv::UiFacadeImpl::timings().reconnectingSoundStopMs - 20);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(facade()->callGuiMode(), mode);
}

void TestCallGuiModes::pushedInvitation_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("window shown") << false;
    QTest::newRow("window hidden") << true;
}

// The server opens a conference in the chat: the invitation rings, as the
// dialog or as the floating window, without a mode signal.
void TestCallGuiModes::pushedInvitation()
{
    QFETCH(bool, hidden);
    rig_.model()->findOrCreateChat(kChatId);
    if (hidden) {
        facade()->hideMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(facade()->isMainWindowMinimized(), kWait);
    }
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    pushConferenceCreated();
    QTRY_VERIFY_WITH_TIMEOUT(facade()->hasConferenceCallInvitation(), kWait);
    crv::base::ConferenceCall* conference = facade()->conferenceCallInvitation();
    QCOMPARE(conference, rig_.model()->conferenceCall(kChat));
    QCOMPARE(changes.size(), 0);
    QCOMPARE(facade()->previousCallGuiMode(), int(gm::NoCallGui));
    QVERIFY(rig_.call()->testFlags(crv::InvitationPending));
    QCOMPARE(rig_.call()->peerId(), kChat);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    if (hidden) {
        QCOMPARE(facade()->callGuiMode(), int(gm::Floating));
        QVERIFY(facade()->callWindow());
        QVERIFY(facade()->callWindow()->isVisible());
    } else {
        QCOMPARE(facade()->callGuiMode(), int(gm::InDialog));
        QVERIFY(rig_.waitFor<crv::gui::CallDialog>());
        QVERIFY(!facade()->callWindow());
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), "incoming_conference_dialog"));
    }

    // A second invitation is ignored.
    rig_.model()->addConferenceCall(
        PeerId{PeerId::Chat, kChatId + 1}, kCallId + 1, crv::base::CallParticipantId(0, 5),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    facade()->showConferenceCallInvitation(
        rig_.model()->conferenceCall(PeerId{PeerId::Chat, kChatId + 1}), true);
    QCOMPARE(facade()->conferenceCallInvitation(), conference);

    // Hiding it stops the ringtone and plays the message sound once. That
    // sound is over in a tenth of a second: it is told by the player starting
    // a sound of its length, not by its still playing at a look.
    QSignalSpy starts(crv::mmedia::Player::instance(), &crv::mmedia::Player::muteCmd);
    facade()->hideConferenceCallInvitation();
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).value(0).toInt(),
             crv::mmedia::AudioPlayDevice::instance()->soundDuration(crv::mmedia::SoundNewMessage));
    QVERIFY(!facade()->callWindow());
    rig_.model()->removeConferenceCall(PeerId{PeerId::Chat, kChatId + 1});
    if (hidden)
        facade()->activateMainWindow();
}

void TestCallGuiModes::hidingNothingPlaysNothing()
{
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    facade()->hideConferenceCallInvitation();
    QCOMPARE(changes.size(), 0);
    QVERIFY(!isPlaying(crv::mmedia::SoundNewMessage));
    QVERIFY(!isPlaying(crv::mmedia::SoundCallRingtone));
}

// An unanswered invitation goes when its body's timer runs out; a body armed
// for an earlier invitation leaves a newer one alone.
void TestCallGuiModes::invitationDropTimer()
{
    rig_.model()->findOrCreateChat(kChatId);
    gm::CallWidget::timings().invitationDropMs = 400;
    QElapsedTimer clock;
    clock.start();
    pushConferenceCreated();
    QTRY_VERIFY_WITH_TIMEOUT(facade()->hasConferenceCallInvitation(), kWait);
    crv::base::ConferenceCall* first = facade()->conferenceCallInvitation();
    QVERIFY(rig_.waitFor<crv::gui::CallDialog>());
    QTRY_VERIFY_WITH_TIMEOUT(!facade()->hasConferenceCallInvitation(), kWait);
    // The timer is coarse: it may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= 400 * 9 / 10);
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));

    // The first invitation again, its dialog's timer out of the way, and a
    // second body armed for it with a short delay.
    gm::CallWidget::timings().invitationDropMs = 600000;
    facade()->showConferenceCallInvitation(first, false);
    QCOMPARE(facade()->conferenceCallInvitation(), first);
    gm::CallWidget::timings().invitationDropMs = 300;
    callviewtest::BodyHost armed(gm::InDialog, QSize(640, 480));
    armed.body->activate();
    QVERIFY(armed.body->isActive());
    QCOMPARE(armed.panel()->statusText(), QStringLiteral("Started conference"));

    // Declined, then a newer one whose own dialog drops it much later.
    facade()->hideConferenceCallInvitation();
    const PeerId second{PeerId::Chat, kChatId + 1};
    crv::base::ConferenceCall* newer = rig_.model()->addConferenceCall(
        second, kCallId + 1, crv::base::CallParticipantId(0, 5),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    constexpr int kNewerDropMs = 1500;
    gm::CallWidget::timings().invitationDropMs = kNewerDropMs;
    clock.restart();
    facade()->showConferenceCallInvitation(newer, false);
    QCOMPARE(facade()->conferenceCallInvitation(), newer);
    QVERIFY(rig_.waitFor<crv::gui::CallDialog>());
    QTRY_VERIFY_WITH_TIMEOUT(!facade()->hasConferenceCallInvitation(), kWait);
    QVERIFY2(clock.elapsed() >= kNewerDropMs * 9 / 10,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(armed.body->isActive());
    armed.body->deactivate();
    rig_.model()->removeConferenceCall(second);
}

// While a call runs the manager refuses the offered conference with its own
// line; the facade still shows nothing else.
void TestCallGuiModes::joinableRefusedWhileActive()
{
    // Another community's call floats, so mode 0 leaves no call screen.
    enterCall(3, crv::ACTIVE);
    facade()->setCallGuiMode(gm::NoCallGui);
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        PeerId{PeerId::Chat, kChatId + 2}, kCallId + 2, crv::base::CallParticipantId(0, 5),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    testsupport::LogRecorder log;
    facade()->showConferenceCallInvitation(conference, false);
    QCOMPARE(log.count(QStringLiteral("sig => joinable conference call failed, the call state is "
                                      "active")),
             1);
    QCOMPARE(rig_.call()->callId(), kCallId);
    QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));
    facade()->hideConferenceCallInvitation();
    rig_.model()->removeConferenceCall(PeerId{PeerId::Chat, kChatId + 2});
}

// The preview is a window of its own: locking closes it with the photo, and
// only locking does.
void TestCallGuiModes::lockClosesTheMediaPreview()
{
    crv::base::RVPhotoMedia media(cachedPhoto(0x7100), rig_.model());
    facade()->showMediaPreview(&media);
    QPointer<gm::MediaPreviewWindow> preview = facade()->mediaPreviewWindow();
    QVERIFY(preview);
    QVERIFY(facade()->isMediaPreviewVisible());
    QCOMPARE(preview->photoMedia(), &media);

    // Without a passcode nothing locks and the preview stays.
    crv::AppServices::instance()->lock();
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QVERIFY(facade()->isMediaPreviewVisible());

    gm::LockScreen* screen = lock();
    QVERIFY(screen);
    QVERIFY(!facade()->isMediaPreviewVisible());
    QVERIFY(preview);
    QVERIFY(!preview->photoMedia());

    unlockThrough(screen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QVERIFY(!facade()->isMediaPreviewVisible());
}

void TestCallGuiModes::callGuiAfterUnlock_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("screen");
    // A call on the call screen when the lock came goes back to it.
    QTest::newRow("call screen") << true << qint32(crv::ACTIVE) << true << int(gm::InMainWindow)
                                 << int(MainWindow::ScreenCall);
    // A call that began ringing behind the lock screen.
    QTest::newRow("ringing") << false << qint32(crv::CONNECTING) << false << int(gm::Floating)
                             << int(MainWindow::ScreenMain);
    // The call ended behind the lock screen: its window goes.
    QTest::newRow("ended") << true << qint32(crv::INACTIVE) << true << int(gm::NoCallGui)
                           << int(MainWindow::ScreenMain);
}

// While locked the call GUI stands still; the unlock shows the call as it is
// then.
void TestCallGuiModes::callGuiAfterUnlock()
{
    QFETCH(bool, before);
    QFETCH(qint32, state);
    QFETCH(bool, accepted);
    QFETCH(int, mode);
    QFETCH(int, screen);
    const auto enter = [this](qint32 s, bool a) {
        rig_.enter(Situation{-1, false, false, crv::Participant, a, !a, crv::INACTIVE});
        crv::CallEntity* c = rig_.call();
        c->setIdentity(crv::CallId(dialogtest::kOrganization, c->peerId(), kCallId));
        c->setState(s);
    };
    if (before) {
        enter(crv::ACTIVE, true);
        QCOMPARE(facade()->callGuiMode(), int(gm::InMainWindow));
    }
    gm::LockScreen* lockScreen = lock();
    QVERIFY(lockScreen);
    if (before)
        rig_.call()->setState(state);
    else
        enter(state, accepted);
    // The lock screen took the call screen's place and floated its call.
    QCOMPARE(facade()->callGuiMode(), before ? int(gm::Floating) : int(gm::NoCallGui));
    QCOMPARE(bool(facade()->callWindow()), before);

    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QCOMPARE(facade()->callGuiMode(), mode);
    QCOMPARE(bool(facade()->callWindow()), mode == gm::Floating);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), screen, kWait);
}

void TestCallGuiModes::invitationBehindTheLock_data()
{
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<bool>("declined");
    QTest::newRow("this community") << dialogtest::kOrganization << false;
    QTest::newRow("this community, declined") << dialogtest::kOrganization << true;
    QTest::newRow("other community") << qint32(3) << false;
    QTest::newRow("other community, declined") << qint32(3) << true;
}

// A conference invitation that comes while locked rings behind the lock
// screen and shows nothing over it; the unlock shows it if it is still there.
void TestCallGuiModes::invitationBehindTheLock()
{
    QFETCH(qint32, organization);
    QFETCH(bool, declined);
    crv::base::Context* context = crv::base::Context::find(organization);
    QVERIFY(context);
    context->model()->findOrCreateChat(callviewtest::kChatId);
    crv::base::ConferenceCall* conference = context->model()->addConferenceCall(
        callviewtest::kChat, kCallId + 1, crv::base::CallParticipantId(0, callviewtest::kOther),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    QPointer<gm::LockScreen> lockScreen = lock();
    QVERIFY(lockScreen);

    facade()->showConferenceCallInvitation(conference, true);
    QCOMPARE(facade()->conferenceCallInvitation(), conference);
    QTRY_COMPARE_WITH_TIMEOUT(
        crv::mmedia::AudioPlayDevice::instance()->soundState(crv::mmedia::SoundCallRingtone), 1,
        kWait);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(lockScreen);
    QCOMPARE(rig_.window()->currentScreen(), static_cast<gm::AbstractScreen*>(lockScreen.data()));
    QVERIFY(!rig_.window()->overlay());
    QVERIFY(!facade()->callWindow());
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    QCOMPARE(crv::base::Context::current()->organizationId(), dialogtest::kOrganization);

    if (declined) {
        facade()->hideConferenceCallInvitation();
        QVERIFY(!rig_.window()->overlay());
    }
    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain), kWait);
    QCOMPARE(facade()->hasConferenceCallInvitation(), !declined);
    QCOMPARE(facade()->callGuiMode(), declined ? int(gm::NoCallGui) : int(gm::Floating));
    QCOMPARE(bool(facade()->callWindow()), !declined);

    facade()->hideConferenceCallInvitation();
    context->model()->removeConferenceCall(callviewtest::kChat);
}

// Behind the lock screen nothing shows the invitation to answer it: it stops
// ringing and goes after the same time as a shown one.
void TestCallGuiModes::invitationBehindTheLockDropped()
{
    rig_.model()->findOrCreateChat(callviewtest::kChatId);
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        callviewtest::kChat, kCallId + 3, crv::base::CallParticipantId(0, callviewtest::kOther),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    constexpr int kDropMs = 600;
    gm::CallWidget::timings().invitationDropMs = kDropMs;
    QPointer<gm::LockScreen> lockScreen = lock();
    QVERIFY(lockScreen);
    QElapsedTimer clock;
    clock.start();
    facade()->showConferenceCallInvitation(conference, true);
    QCOMPARE(facade()->conferenceCallInvitation(), conference);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);

    QTRY_VERIFY_WITH_TIMEOUT(!facade()->hasConferenceCallInvitation(), kDropMs + kWait);
    // The timer is coarse: it may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= kDropMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    QVERIFY(crv::AppServices::instance()->isLocked());
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    QVERIFY(!facade()->callWindow());

    // Unlocked, nothing comes back.
    unlockThrough(lockScreen);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain), kWait);
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    QVERIFY(!facade()->callWindow());
    rig_.model()->removeConferenceCall(callviewtest::kChat);
}

void TestCallGuiModes::invitationBehindTheLockDuringACall_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ringing") << qint32(crv::CONNECTING) << false;
    QTest::newRow("running") << qint32(crv::ACTIVE) << true;
}

// Behind the lock screen the call window stands still, but a call that rings
// or runs there still turns a conference invitation away: the call manager
// refuses it, nothing is kept pending, and its drop time leaves the call's
// ring alone.
void TestCallGuiModes::invitationBehindTheLockDuringACall()
{
    QFETCH(qint32, state);
    QFETCH(bool, accepted);
    rig_.model()->findOrCreateChat(callviewtest::kChatId);
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        PeerId{PeerId::Chat, kChatId + 4}, kCallId + 4, crv::base::CallParticipantId(0, 5),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    constexpr int kDropMs = 500;
    gm::CallWidget::timings().invitationDropMs = kDropMs;
    QPointer<gm::LockScreen> lockScreen = lock();
    QVERIFY(lockScreen);
    enterCall(dialogtest::kOrganization, state, accepted);
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    const bool ringing = state == crv::CONNECTING;
    QTRY_COMPARE_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), ringing, kWait);

    testsupport::LogRecorder log;
    QElapsedTimer clock;
    clock.start();
    facade()->showConferenceCallInvitation(conference, true);
    QCOMPARE(log.count(QStringLiteral("sig => joinable conference call failed, the call state is "
                                      "active")),
             1);
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QCOMPARE(rig_.call()->callId(), kCallId);
    QCOMPARE(rig_.call()->state(), state);

    // Well past the drop time the call's own ring is as it was.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > kDropMs + 500, kDropMs + kWait);
    QCOMPARE(isPlaying(crv::mmedia::SoundCallRingtone), ringing);
    QVERIFY(!isPlaying(crv::mmedia::SoundNewMessage));
    QVERIFY(crv::AppServices::instance()->isLocked());

    // The unlock shows the call, not the invitation.
    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QCOMPARE(facade()->callGuiMode(), ringing ? int(gm::Floating) : int(gm::InMainWindow));
    QCOMPARE(isPlaying(crv::mmedia::SoundCallRingtone), ringing);
    rig_.model()->removeConferenceCall(PeerId{PeerId::Chat, kChatId + 4});
}

// The floating call stays over the lock screen, but a dialog over the
// community's data that it opens does not show there; the lock screen's
// log-out question still does, and after the unlock the dialog opens again.
void TestCallGuiModes::dialogsBehindTheLock()
{
    const crv::config::RuntimeConfig saved = crv::config::runtimeConfig();
    crv::config::RuntimeConfig changed = saved;
    changed.defaultOrganizationId = dialogtest::kOrganization;
    crv::config::setRuntimeConfig(changed);
    QList<QPointer<gm::UpgradeCallDialog>> made;
    gm::CallControlPanel::setAddUsersDialogMaker([&made](crv::base::Context* context) {
        auto* dialog = new gm::UpgradeCallDialog(context);
        made.append(dialog);
        return dialog;
    });
    const auto restore = qScopeGuard([saved] {
        gm::CallControlPanel::setAddUsersDialogMaker({});
        crv::config::setRuntimeConfig(saved);
    });
    const auto addUsers = [this] {
        QWidget* host = facade()->callWindow()
                            ? static_cast<QWidget*>(facade()->callWindow())
                            : static_cast<QWidget*>(rig_.window()->currentScreen());
        auto* panel = host ? host->findChild<gm::CallControlPanel*>() : nullptr;
        if (panel)
            emit panel->button(gm::CallControlPanel::AddUsersButton)->iconButton()->clicked();
        return panel != nullptr;
    };

    enterCall(dialogtest::kOrganization, crv::ACTIVE);
    QCOMPARE(facade()->callGuiMode(), int(gm::InMainWindow));
    QVERIFY(addUsers());
    QVERIFY(rig_.waitFor<gm::UpgradeCallDialog>());
    QVERIFY(rig_.clearOverlay());

    gm::LockScreen* lockScreen = lock();
    QVERIFY(lockScreen);
    QVERIFY(facade()->callWindow());
    QVERIFY(addUsers());
    QCOMPARE(made.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!made.last());
    QVERIFY(!rig_.current<gm::UpgradeCallDialog>());
    QCOMPARE(rig_.window()->currentScreen(), static_cast<gm::AbstractScreen*>(lockScreen));

    facade()->confirmLogout();
    QVERIFY(rig_.waitFor<gm::MessageBox>());
    QVERIFY(rig_.clearOverlay());

    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall), kWait);
    QVERIFY(addUsers());
    QVERIFY(rig_.waitFor<gm::UpgradeCallDialog>());
}

void TestCallGuiModes::accountQuestionsAfterTheUnlock_data()
{
    QTest::addColumn<bool>("deleteAccount");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete account")
        << true
        << QStringLiteral("You're creator of some chats. Do you want to delete account anyway?");
    QTest::newRow("leave community")
        << false
        << QStringLiteral(
               "You're creator of some chats in this community. Do you want to leave "
               "the community anyway?");
}

// A question about the account that comes in behind the lock (a server's
// answer to a request made before it) waits for the unlock.
void TestCallGuiModes::accountQuestionsAfterTheUnlock()
{
    QFETCH(bool, deleteAccount);
    QFETCH(QString, text);
    gm::LockScreen* lockScreen = lock();
    QVERIFY(lockScreen);
    if (deleteAccount)
        facade()->confirmDeleteAccount(true, QString());
    else
        facade()->confirmLeaveOrganization(true, QString());
    QCoreApplication::processEvents();
    QVERIFY(!rig_.currentHolder());
    QCOMPARE(rig_.window()->currentScreen(), static_cast<gm::AbstractScreen*>(lockScreen));

    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QVERIFY(rig_.waitFor<gm::MessageBox>());
    QCOMPARE(rig_.currentText(), text);
    QVERIFY(rig_.clearOverlay());
    // Asked once: the next screen shows nothing more.
    facade()->showScreen(MainWindow::ScreenMain);
    QCoreApplication::processEvents();
    QVERIFY(!rig_.currentHolder());
}

void TestCallGuiModes::communityInvitationAfterTheUnlock_data()
{
    QTest::addColumn<bool>("declined");
    QTest::newRow("still invited") << false;
    QTest::newRow("declined meanwhile") << true;
}

// A community invitation pushed behind the lock is neither shown nor
// accepted there; after the unlock it is shown once, unless the account is
// no longer invited, and accepting it asks for the registration.
void TestCallGuiModes::communityInvitationAfterTheUnlock()
{
    QFETCH(bool, declined);
    constexpr qint32 kInvited = 9;
    crv::base::PersistentAccount* account =
        crv::base::AccountManager::instance()->account()->asPersistent();
    QVERIFY(account);
    const auto restore = qScopeGuard([account] {
        account->setOrganizationRegistrationState(kInvited, crv::base::RVOrganization::Invited);
    });
    gm::LockScreen* lockScreen = lock();
    QVERIFY(lockScreen);
    testsupport::LogRecorder log;
    using namespace tl::core;
    for (int i = 0; i < 2; ++i)
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateNewInvitation>::create(TLint(kInvited),
                                                                               TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("[update] NewInvitation")), 2, kWait);
    if (declined) {
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateInvitationDeclined>::create(TLint(kInvited),
                                                                                    TLint(0)));
        QTRY_COMPARE_WITH_TIMEOUT(account->organization(kInvited)->registrationState(),
                                  qint32(crv::base::RVOrganization::NotRegistered), kWait);
    }
    QCoreApplication::processEvents();
    QVERIFY(!rig_.currentHolder());
    QCOMPARE(rig_.window()->currentScreen(), static_cast<gm::AbstractScreen*>(lockScreen));

    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    if (declined) {
        QCoreApplication::processEvents();
        QVERIFY(!rig_.currentHolder());
        return;
    }
    gm::InvitationDialog* invitation = rig_.waitFor<gm::InvitationDialog>();
    QVERIFY(invitation);
    QCOMPARE(invitation->organizationId(), int(kInvited));
    QVERIFY(rig_.window()->overlay()->suspendedHolders().isEmpty());
    QTest::mouseClick(invitation->acceptButton(), Qt::LeftButton, {},
                      invitation->acceptButton()->rect().center());
    auto* registration = rig_.waitFor<gm::RegisterInOrganizationDialog>();
    QVERIFY(registration);
    QCOMPARE(registration->organizationId(), int(kInvited));
}

// A photo asked for in the viewer whose download ends behind the lock screen
// goes to the viewer only after the unlock, and once.
void TestCallGuiModes::photoOpensAfterTheUnlock()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const auto unset =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    QImage picture(QSize(40, 30), QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    constexpr quint64 kFile = 0x7300;
    constexpr quint64 kHash = 0x51;
    rig_.service.sessions->addFile(kFile, kHash, bytes);
    auto photo = QSharedPointer<crv::PhotoRemote>::create(
        crv::PhotoLocation{dialogtest::kOrganization, qint64(kFile), qint64(kHash)}, 40, 30,
        qint32(bytes.size()));
    crv::base::Context* context = crv::base::Context::find(dialogtest::kOrganization);
    QVERIFY(context);
    context->openPhoto(photo);
    gm::LockScreen* lockScreen = lock();
    QVERIFY(lockScreen);
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    // The open comes from the event loop after the download's end.
    bool queued = false;
    QTimer::singleShot(0, [&queued] { queued = true; });
    QTRY_VERIFY_WITH_TIMEOUT(queued, kWait);
    QVERIFY(catcher.urls.isEmpty());
    QCOMPARE(rig_.window()->currentScreen(), static_cast<gm::AbstractScreen*>(lockScreen));

    unlockThrough(lockScreen);
    QVERIFY(!crv::AppServices::instance()->isLocked());
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), qsizetype(1), kWait);
    QFile opened(catcher.urls.first().toLocalFile());
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll(), bytes);
    facade()->showScreen(MainWindow::ScreenMain);
    QCoreApplication::processEvents();
    QCOMPARE(catcher.urls.size(), qsizetype(1));
}

void TestCallGuiModes::invitationGoesWithItsConference_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("conversation deleted elsewhere") << false;
    QTest::newRow("newer conference in the chat") << true;
}

// A ringing invitation whose conference the model lets go (the chat deleted
// on another device, or a newer conference of the chat in its place) stops
// ringing and leaves; a newer conference is offered in its place.
void TestCallGuiModes::invitationGoesWithItsConference()
{
    QFETCH(bool, replaced);
    rig_.model()->findOrCreateChat(kChatId);
    pushConferenceCreated();
    QTRY_VERIFY_WITH_TIMEOUT(facade()->hasConferenceCallInvitation(), kWait);
    QVERIFY(rig_.waitFor<crv::gui::CallDialog>());
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);

    if (replaced) {
        pushConferenceCreated(kCallId + 7);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->conferenceCall(kChat) &&
                                     rig_.model()->conferenceCall(kChat)->id() == kCallId + 7,
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(facade()->conferenceCallInvitation(),
                                  rig_.model()->conferenceCall(kChat), kWait);
        QCOMPARE(facade()->callGuiMode(), int(gm::InDialog));
        QCOMPARE(rig_.call()->identity().callId(), kCallId + 7);
        QVERIFY(isPlaying(crv::mmedia::SoundCallRingtone));
        return;
    }
    using namespace tl::core;
    rig_.updates->appendUser(dialogtest::kOrganization,
                             QSharedPointer<tl::updates::TL_userUpdateDeleteConversation>::create(
                                 TLint(dialogtest::kOrganization),
                                 QSharedPointer<tl::TL_peerChat>::create(TLint(kChatId)),
                                 TLint(1700000100), TLint(0), TLint(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.model()->conferenceCall(kChat), kWait);
    QVERIFY(!facade()->hasConferenceCallInvitation());
    QCOMPARE(facade()->callGuiMode(), int(gm::NoCallGui));
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallGuiModes>(argc, argv);
}

#include "tst_callguimodes.moc"
