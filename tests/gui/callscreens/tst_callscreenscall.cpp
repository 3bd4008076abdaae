// The call screens over a real one-to-one call with the call peer program:
// the incoming call dialog and the accepted call's body, the microphone's
// problem dialog and muted hint on a real capture, the status line through a
// real reconnection, and the call screen's buttons under the problem dialog.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/support/pulserig.h"

#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callmeetingdialogs/callssettingsdialog.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/micproblemsdialog.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/messagebox.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/calls/signalling.h"
#include "voxalin/voxalin.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>

#include <signal.h>

using callviewtest::BodyHost;
using callviewtest::CallViewRig;
using crv::gui::CallDialog;
using crv::gui::MicProblemsDialog;
using dialogtest::kWait;
using peercalltest::kCallWait;
using B = crv::gui::CallControlPanel;

namespace {

// This side's microphone: the monitor of a sink nothing plays into unless
// a test loads a tone into it.
const QString kMicSink = QStringLiteral("mic_sink");
const QString kMicDescription = QStringLiteral("Mic Sink");

// The camera's buttons show only where the machine has a camera.
QList<int> withVideo(QList<int> buttons)
{
    if (!crv::calls::hasVideoCaptureDevices())
        buttons.removeAll(B::VideoButton);
    return buttons;
}

// Whether any pixel of the rectangle is other than black.
bool paintedIn(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return true;
        }
    }
    return false;
}

}  // namespace

class TestCallScreensCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void incomingCall_data();
    void incomingCall();
    void silentMicrophone();
    void silentMicrophoneAfterTheCall();
    void silentMicrophoneReplaced();
    void silentMicrophoneSettingsAtTheEnd();
    void talkingWhileMuted();
    void reconnecting();
    void leaveUnderMicrophoneWarning();

private:
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
};

void TestCallScreensCall::initTestCase()
{
    // This side records the monitor of the silent sink and plays into its own
    // speaker; the peer has a tone microphone and a speaker of its own.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker(kMicSink, kMicDescription) >= 0, qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("own_speaker", "Own Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addToneMicrophone("peer_mic", "Peer Mic", 660, 0.5),
             qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("peer_speaker", "Peer Speaker") >= 0, qPrintable(pulse_.error()));
    crv::config::CallsConfig sound;
    sound.setAudioInputDevice(testsupport::PulseRig::microphoneName(kMicDescription));
    sound.setAudioPlaybackDevice(QStringLiteral("Own Speaker"));
    crv::config::setCallsConfig(sound);
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY2(call_.start(rig_, pulse_, testsupport::PulseRig::microphoneName("Peer Mic"),
                         QStringLiteral("Peer Speaker"), &reason),
             qPrintable(reason));
}

void TestCallScreensCall::cleanupTestCase()
{
    call_.stop();
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestCallScreensCall::init()
{
    call_.relay->clearRecords();
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    // The bar's status line stays, not replaced by the running duration.
    crv::calls::callsTimings().durationTick = 600000;
}

void TestCallScreensCall::cleanup()
{
    while (rig_.currentHolder()) {
        rig_.currentHolder()->dialog()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder() || rig_.currentHolder()->dialog() == nullptr,
                                 kWait);
    }
    QVERIFY(call_.end());
    crv::calls::callsTimings() = crv::calls::CallsTimings();
}

void TestCallScreensCall::incomingCall_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("audio") << QByteArray("audio");
    QTest::newRow("screen") << QByteArray("screen");
}

// The peer calls: the dialog rings with the incoming buttons; Accept answers
// at the server and the dialog goes at ACTIVE; the body then shows the
// accepted call's bar over the peer's avatar or its shared screen.
void TestCallScreensCall::incomingCall()
{
    QFETCH(QByteArray, kind);
    QVERIFY(call_.ring(rig_, kind));
    crv::UiFacade::instance()->showDialog(new CallDialog, false, false);
    QVERIFY(rig_.settleBox());
    QPointer<CallDialog> dialog = rig_.current<CallDialog>();
    QVERIFY(dialog);
    crv::gui::CallWidget* ringing = dialog->body();
    QVERIFY(ringing->isActive());
    QCOMPARE(ringing->peer(), rig_.model()->findPeer(PeerId::User, call_.peerUser()));
    B* panel = ringing->controlPanel();
    QVERIFY(panel->isIncomingLayout());
    const QList<int> incoming =
        withVideo({B::MicButton, B::VideoButton, B::AcceptButton, B::EndCallButton});
    for (int i = 0; i < B::kButtonCount; ++i)
        QCOMPARE(panel->isButtonShown(i), incoming.contains(i));
    const int small = crv::gui::scaled(58, crv::gui::style.scale);
    for (int index : incoming)
        QCOMPARE(panel->button(index)->width(), small);
    QCOMPARE(ringing->statusText(), QStringLiteral("Incoming call"));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreens_incoming_" + kind));
    // Escape keeps it ringing.
    QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(rig_.current<CallDialog>(), dialog.data());
    QVERIFY(call_.relay->requests(tl::calls::TLPSendAnswer::kTypeId).isEmpty());

    QTest::mouseClick(panel->button(B::AcceptButton)->iconButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!call_.relay->requests(tl::calls::TLPSendAnswer::kTypeId).isEmpty(),
                             kCallWait);
    const testserver::CallRequest answer =
        call_.relay->requests(tl::calls::TLPSendAnswer::kTypeId).first();
    QCOMPARE(answer.userId, qint32(rig_.selfId()));
    QCOMPARE(answer.callId, rig_.call()->callId());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), kCallWait);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull() || !rig_.current<CallDialog>(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(call_.peer.state(), int(crv::ACTIVE), kCallWait);

    // The accepted call's body in a host of its own.
    BodyHost view(crv::gui::InMainWindow, QSize(1400, 800));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    QVERIFY(view.body->isActive());
    QVERIFY(!view.panel()->isIncomingLayout());
    QCOMPARE(view.shown(),
             withVideo({B::BackButton, B::SettingsButton, B::FullScreenButton, B::WhiteboardButton,
                        B::ScreencastButton, B::RecordButton, B::MicButton, B::VideoButton,
                        B::AddUsersButton, B::ChatButton, B::EndCallButton}));
    const int large = crv::gui::scaled(76, crv::gui::style.scale);
    for (int index : view.shown())
        QCOMPARE(view.panel()->button(index)->width(), large);
    const QRect area = view.body->videoSurface()->geometry();
    QVERIFY(!area.isEmpty());
    const QRect middle(area.center() - QPoint(area.width() / 8, area.height() / 8),
                       QSize(area.width() / 4, area.height() / 4));
    if (kind == "screen") {
        // The peer's shared screen in the middle of the video area.
        QTRY_VERIFY_WITH_TIMEOUT(view.body->centralHasVideo(), kCallWait);
        QTRY_VERIFY_WITH_TIMEOUT(paintedIn(view.body->grab().toImage(), middle), kCallWait);
    } else {
        // No video: the peer's avatar and name in the middle of the area.
        QVERIFY(!view.body->centralHasVideo());
        QVERIFY(view.body->statusText().isEmpty());
        QCOMPARE(view.panel()->statusText(), QStringLiteral("Online"));
        const QImage shot = view.body->grab().toImage();
        QVERIFY(paintedIn(shot, middle));
        // The edges stay black.
        QVERIFY(!paintedIn(shot, QRect(area.topLeft(), QSize(area.width() / 8, area.height()))));
    }
    QVERIFY(dialogtest::DialogRig::save(view.host.get(), "callscreens_accepted_" + kind));
    view.body->deactivate();
}

// Nothing plays into the microphone's sink: after the shrunk interval the
// problem dialog opens once; "Don't show it anymore" and Close store the
// choice and arm no further check.
void TestCallScreensCall::silentMicrophone()
{
    callviewtest::MicSettings settings(true);
    crv::calls::callsTimings().audioDetectorTick = 10;
    // The microphone is there: what follows is its silence, not its absence.
    const QList<crv::calls::PhoneDevice> microphones = crv::calls::audioInputDevices();
    QVERIFY(std::any_of(microphones.begin(), microphones.end(), [](const auto& device) {
        return device.name == testsupport::PulseRig::microphoneName(kMicDescription);
    }));
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.body->activate();
    QVERIFY(view.body->micCheckTimer().isActive());
    QCOMPARE(view.body->micCheckTimer().interval(), 1000);
    MicProblemsDialog* dialog = rig_.waitFor<MicProblemsDialog>();
    QVERIFY(dialog);
    QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
    // What the microphone records is silence indeed.
    QCOMPARE(crv::voxalin::GetDeviceManager()->recordingLevel(), 0.0f);
    QVERIFY(!view.body->micCheckTimer().isActive());
    QCOMPARE(rig_.window()->findChildren<MicProblemsDialog*>().size(), 1);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callscreens_silent_mic")));

    QTest::mouseClick(dialog->checkbox(), Qt::LeftButton, {}, dialog->checkbox()->rect().center());
    QVERIFY(dialog->dontShowAgain());
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<MicProblemsDialog>(), kWait);
    QVERIFY(!crv::config::callsConfig().showMicProblemDialog());
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
    QVERIFY(!view.body->micCheckTimer().isActive());
    QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));
    view.body->deactivate();
}

// The problem dialog goes with the call it was about: it closes by itself
// when the call ends, stores nothing, arms no further check, and no dialog
// comes back after the call.
void TestCallScreensCall::silentMicrophoneAfterTheCall()
{
    callviewtest::MicSettings settings(true);
    crv::calls::callsTimings().audioDetectorTick = 10;
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.body->activate();
    QVERIFY(view.body->micCheckTimer().isActive());
    QPointer<MicProblemsDialog> dialog = rig_.waitFor<MicProblemsDialog>();
    QVERIFY(dialog);
    QVERIFY(call_.end());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<MicProblemsDialog>(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWait);
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
    QVERIFY(crv::config::callsConfig().showMicProblemDialog());
    QVERIFY(!view.body->micCheckTimer().isActive());
    view.body->deactivate();
    QVERIFY(rig_.window()->findChildren<MicProblemsDialog*>().isEmpty());
}

// Another box that replaces every box takes the problem dialog away
// unanswered: the check runs again and the dialog can come back.
void TestCallScreensCall::silentMicrophoneReplaced()
{
    callviewtest::MicSettings settings(true);
    crv::calls::callsTimings().audioDetectorTick = 10;
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.body->activate();
    QPointer<MicProblemsDialog> dialog = rig_.waitFor<MicProblemsDialog>();
    QVERIFY(dialog);
    QVERIFY(!view.body->micCheckTimer().isActive());

    auto* box =
        new crv::gui::MessageBox(QStringLiteral("Another box"), crv::gui::MessageBox::Ok, 0);
    rig_.facade()->showDialog(box, false, true);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWait);
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
    QVERIFY(view.body->micCheckTimer().isActive());
    QVERIFY(crv::config::callsConfig().showMicProblemDialog());

    QVERIFY(rig_.clearOverlay());
    QVERIFY(rig_.waitFor<MicProblemsDialog>());
    QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
    QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));
    view.body->deactivate();
}

// "Show settings" and the call ends while the settings are open: they close
// by themselves, and the next call's silent microphone is reported again.
void TestCallScreensCall::silentMicrophoneSettingsAtTheEnd()
{
    using crv::gui::CallsSettingsDialog;
    callviewtest::MicSettings settings(true);
    crv::calls::callsTimings().audioDetectorTick = 10;
    QVERIFY(call_.connect(rig_));
    {
        BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
        view.body->activate();
        QVERIFY(rig_.waitFor<MicProblemsDialog>());
        QVERIFY(rig_.clickBox(true));
        QPointer<CallsSettingsDialog> open = rig_.waitFor<CallsSettingsDialog>();
        QVERIFY(open);
        QVERIFY(open->content()->isInCallMode());
        QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
        QVERIFY(call_.end());
        QTRY_VERIFY_WITH_TIMEOUT(!open, kWait);
        QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
        QVERIFY(!view.body->micCheckTimer().isActive());
        view.body->deactivate();
    }

    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.body->activate();
    QVERIFY(rig_.waitFor<MicProblemsDialog>());
    QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
    view.body->deactivate();
}

// A loud tone reaches the muted microphone: the hint shows for about four
// seconds, comes back while the talking goes on, and a click on it unmutes.
void TestCallScreensCall::talkingWhileMuted()
{
    callviewtest::MicSettings settings(false);
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    QTest::mouseClick(view.icon(B::MicButton), Qt::LeftButton);
    QVERIFY(rig_.call()->testFlags(crv::MicrophoneMuted));

    const int tone = pulse_.loadModule({"module-sine", "sink=" + kMicSink, "frequency=440"});
    QVERIFY2(tone >= 0, qPrintable(pulse_.error()));
    const auto silence = qScopeGuard([this, tone] { pulse_.unloadModule(tone); });
    crv::gui::IconButton* hint = view.body->micHint();
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), kCallWait);
    QElapsedTimer shown;
    shown.start();
    QVERIFY(crv::voxalin::GetDeviceManager()->recordingLevel() > 0.2f);
    QVERIFY(view.body->hintTimer().isActive());
    QCOMPARE(hint->geometry().bottom(), view.panel()->y() - crv::gui::style.px1 - 1);
    QVERIFY(dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callscreens_muted_hint")));
    QTRY_VERIFY_WITH_TIMEOUT(!hint->isVisible(), 20000);
    QVERIFY2(shown.elapsed() >= 3500 && shown.elapsed() < 8000,
             qPrintable(QString::number(shown.elapsed())));
    QVERIFY(rig_.call()->testFlags(crv::MicrophoneMuted));

    // Still talking, still muted: it shows again; a click unmutes.
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), kCallWait);
    QTest::mouseClick(hint, Qt::LeftButton);
    QVERIFY(!rig_.call()->testFlags(crv::MicrophoneMuted));
    QVERIFY(!hint->isVisible());
    QVERIFY(!view.body->hintTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!view.icon(B::MicButton)->isChecked(), kWait);
    view.body->deactivate();
}

// The peer stops answering: the weak connection's status in red, kept over
// the call's duration until the connection is back.
void TestCallScreensCall::reconnecting()
{
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1200, 700));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    B* panel = view.panel();
    QCOMPARE(panel->statusText(), QStringLiteral("Online"));

    const pid_t pid = pid_t(call_.peer.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::RECONNECTING), kCallWait);
    QCOMPARE(panel->statusText(), QStringLiteral("Weak connection..."));
    QCOMPARE(panel->statusColor(), QColor(243, 79, 73));
    QCOMPARE(view.body->statusText(),
             QStringLiteral("Your connection is weak,\nplease wait while we try to fix this"));
    QCOMPARE(view.body->statusColor(), QColor(243, 79, 73));
    QVERIFY(
        dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callscreens_reconnecting")));

    QCOMPARE(::kill(pid, SIGCONT), 0);
    resume.dismiss();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), kCallWait);
    // Active again: the running call's duration, in white.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(panel->statusText()).hasMatch(),
        qPrintable(panel->statusText()));
    QCOMPARE(panel->statusColor(), QColor(Qt::white));
    QVERIFY(view.body->statusText().isEmpty());
    view.body->deactivate();
}

// The problem dialog over the main window's call screen blocks nothing: a
// click on the screen's own end-call button, through the window, leaves the
// call, and the dialog goes with it.
void TestCallScreensCall::leaveUnderMicrophoneWarning()
{
    using crv::gui::CallScreen;
    using crv::gui::MainWindow;
    callviewtest::MicSettings settings(true);
    crv::calls::callsTimings().audioDetectorTick = 10;
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new CallScreen(window, context);
                               });
    const auto restore = qScopeGuard([this] {
        rig_.facade()->setCallGuiMode(crv::gui::NoCallGui);
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    });
    QVERIFY(call_.connect(rig_));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall), kWait);
    auto* screen = qobject_cast<CallScreen*>(rig_.window()->currentScreen());
    QVERIFY(screen);
    QPointer<MicProblemsDialog> dialog = rig_.waitFor<MicProblemsDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder() && rig_.currentHolder()->isAnimationStopped(),
                             kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callscreens_mic_warning")));

    crv::gui::IconButton* end =
        screen->callWidget()->controlPanel()->button(B::EndCallButton)->iconButton();
    QVERIFY(end->isVisible());
    const QPoint at = end->mapTo(rig_.window(), end->rect().center());
    QVERIFY(!rig_.currentHolder()->geometry().contains(
        rig_.window()->overlay()->mapFrom(rig_.window(), at)));
    QTest::mouseClick(rig_.window()->windowHandle(), Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kCallWait);
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() <= 0, kCallWait);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWait);
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallScreensCall>(argc, argv);
}

#include "tst_callscreenscall.moc"
