// What the passcode lock covers beyond the main window and what comes back
// after the lock screen: the media preview window and the call's window or
// screen, over the real facade, main window and application object with
// organisation 7 signed in at the loopback test server.

#include "tests/gui/callscreens/callviewrig.h"

#include "app/core/appservices.h"
#include "base/model/photomedia.h"
#include "gui/callscreens/callwindow.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/widgets/lineinput.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/mediapreviewwindow.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>

using callviewtest::CallViewRig;
using callviewtest::kCallId;
using callviewtest::Situation;
using crv::gui::MainWindow;
using dialogtest::kWait;
namespace gm = crv::gui;

namespace {

const QString kPasscode = QStringLiteral("8642");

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

}  // namespace

class TestLockedWindows : public QObject {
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
    }
    void cleanupTestCase()
    {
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
        QVERIFY(rig_.leave());
        facade()->setCallGuiMode(gm::NoCallGui);
        for (qint32 sound : {0, 1, 2, 3})
            crv::mmedia::Player::instance()->stop(sound);
        QVERIFY(rig_.clearOverlay());
    }

    void lockClosesTheMediaPreview();
    void callGuiAfterUnlock_data();
    void callGuiAfterUnlock();
    void invitationBehindTheLock_data();
    void invitationBehindTheLock();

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

    testsupport::PulseRig pulse_;
    CallViewRig rig_;
};

// The preview is a window of its own: locking closes it with the photo, and
// only locking does.
void TestLockedWindows::lockClosesTheMediaPreview()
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

void TestLockedWindows::callGuiAfterUnlock_data()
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
void TestLockedWindows::callGuiAfterUnlock()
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

void TestLockedWindows::invitationBehindTheLock_data()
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
void TestLockedWindows::invitationBehindTheLock()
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

int main(int argc, char** argv)
{
    return windowstest::runTests<TestLockedWindows>(argc, argv);
}

#include "tst_lockedwindows.moc"
