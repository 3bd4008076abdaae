// The facade's call presentation over real one-to-one calls with the call
// peer program: the ringing call in the floating window with its ringtone,
// the call screen once accepted, the floating window after leaving it, and
// the end of the call with its sound, through the real player into a private
// sound server; a quit question that a taken call leaves behind.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/support/pulserig.h"

#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callscreens/callwindow.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textinput.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"

#include <qpa/qwindowsysteminterface.h>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>

using callviewtest::CallViewRig;
using crv::gui::CallDialog;
using crv::gui::CallScreen;
using crv::gui::CallWindow;
using crv::gui::MainWindow;
using dialogtest::kWait;
using B = crv::gui::CallControlPanel;
namespace gm = crv::gui;

namespace {

bool isPlaying(qint32 sound)
{
    return crv::mmedia::AudioPlayDevice::instance()->soundState(sound) == 1;
}

}  // namespace

class TestCallGuiModesCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void incomingCall();
    void outgoingCall();
    void callTakenDuringCloseQuestion();
    void declineAfterDismissAttempts_data();
    void declineAfterDismissAttempts();
    void secondCallRingsAfterFirst();
    void peerHangsUpAsDeclinePressed();
    void keyboardAfterCall_data();
    void keyboardAfterCall();

private:
    crv::UiFacadeImpl* facade() const { return rig_.facade(); }
    QList<int> modes(const QSignalSpy& spy) const
    {
        QList<int> out;
        for (const QList<QVariant>& args : spy)
            out.append(args.first().toInt());
        return out;
    }

    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
};

void TestCallGuiModesCall::initTestCase()
{
    // This side records the tone monitor and plays into sink B, the peer the
    // other way round.
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::calls::initializeCallLibrary());
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new CallScreen(window, context);
                               });
    gm::MainScreen::setViewMaker(gm::HistoryView::kViewId, [](gm::MainScreen* screen) {
        return new gm::HistoryView(screen);
    });
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
}

void TestCallGuiModesCall::cleanupTestCase()
{
    call_.stop();
    rig_.stop();
    MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    gm::MainScreen::setViewMaker(gm::HistoryView::kViewId, {});
    crv::calls::cleanupCallLibrary();
    crv::mmedia::uninitialize();
    pulse_.stop();
}

void TestCallGuiModesCall::cleanup()
{
    QVERIFY(call_.end());
    facade()->setCallGuiMode(gm::NoCallGui);
    for (qint32 sound : {0, 1, 2, 3})
        crv::mmedia::Player::instance()->stop(sound);
    QVERIFY(rig_.clearOverlay());
}

// The peer calls: the call rings in the floating window; Accept there gives
// the call screen, leaving it the floating window again, and the peer's
// hang-up ends both with the end sound once.
void TestCallGuiModesCall::incomingCall()
{
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    QVERIFY(call_.ring(rig_, "audio"));
    QCOMPARE(facade()->callGuiMode(), int(gm::Floating));
    QVERIFY(!rig_.current<CallDialog>());
    QPointer<CallWindow> ringing = facade()->callWindow();
    QVERIFY(ringing);
    QTRY_VERIFY_WITH_TIMEOUT(ringing->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    B* panel = ringing->body()->controlPanel();
    QVERIFY(panel->isIncomingLayout());
    QVERIFY(panel->isButtonShown(B::AcceptButton));
    QVERIFY(dialogtest::DialogRig::save(ringing, "call_incoming_window"));

    QTest::mouseClick(panel->button(B::AcceptButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QTRY_COMPARE_WITH_TIMEOUT(call_.peer.state(), qint32(crv::ACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::InMainWindow), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    QTRY_VERIFY_WITH_TIMEOUT(ringing.isNull() || !ringing->isVisible(), kWait);
    auto* screen = qobject_cast<CallScreen*>(rig_.window()->currentScreen());
    QVERIFY(screen);
    QVERIFY(screen->callWidget()->isActive());
    QVERIFY(!screen->callWidget()->controlPanel()->isIncomingLayout());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "call_accepted_screen"));

    // Leaving the call screen floats the call.
    rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    QCOMPARE(facade()->callGuiMode(), int(gm::Floating));
    QPointer<CallWindow> window = facade()->callWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
    QVERIFY(dialogtest::DialogRig::save(window, "call_floating_window"));
    QCOMPARE(modes(changes), (QList<int>{gm::Floating, gm::InMainWindow, gm::Floating}));

    // The peer's drop: DISCONNECTING with the end sound, then INACTIVE.
    call_.peer.command("drop");
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallDisconnect), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || !window->isVisible(), kWait);
    const qint32 length =
        crv::mmedia::AudioPlayDevice::instance()->soundDuration(crv::mmedia::SoundCallDisconnect);
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallDisconnect), length + kWait);
    QCOMPARE(modes(changes).last(), int(gm::NoCallGui));
}

// Calling the peer rings in the floating window, then the answered call takes
// the call screen; hanging up from there ends it at both ends.
void TestCallGuiModesCall::outgoingCall()
{
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    QVERIFY(call_.connect(rig_));
    QCOMPARE(facade()->callGuiMode(), int(gm::InMainWindow));
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    QVERIFY(!rig_.current<CallDialog>());
    QVERIFY(!facade()->callWindow());
    auto* screen = qobject_cast<CallScreen*>(rig_.window()->currentScreen());
    QVERIFY(screen);
    B* panel = screen->callWidget()->controlPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isButtonShown(B::EndCallButton), kWait);
    QTest::mouseClick(panel->button(B::EndCallButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() <= 0, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QCOMPARE(modes(changes), (QList<int>{gm::Floating, gm::InMainWindow, gm::NoCallGui}));
}

// The call rings while the main window asks whether to quit: once it is
// taken, the call screen shows without the question over it, and the
// application goes on.
void TestCallGuiModesCall::callTakenDuringCloseQuestion()
{
    rig_.window()->askAboutClose();
    QVERIFY(rig_.settleBox());
    QPointer<crv::gui::MessageBox> question = rig_.currentBox();
    QVERIFY(question);
    QCOMPARE(question->text().text, QStringLiteral("Do you really want to close application?"));
    QSignalSpy confirmed(question.data(), &crv::gui::MessageBox::confirmed);

    QVERIFY(call_.ring(rig_, "audio"));
    QPointer<CallWindow> ringing = facade()->callWindow();
    QVERIFY(ringing);
    QTRY_VERIFY_WITH_TIMEOUT(ringing->isVisible(), kWait);
    // Still asked while the call only rings.
    QCOMPARE(rig_.currentBox(), question.data());
    B* panel = ringing->body()->controlPanel();
    QTest::mouseClick(panel->button(B::AcceptButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::InMainWindow), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    QTRY_VERIFY_WITH_TIMEOUT(question.isNull(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
    QCOMPARE(confirmed.count(), 0);
    QCOMPARE(rig_.appManager->runState(), qint32(crv::base::RVAppManager::Running));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "call_taken_after_close_question"));
}

void TestCallGuiModesCall::declineAfterDismissAttempts_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("closeRequest");
    QTest::newRow("Escape") << true << false;
    QTest::newRow("close request") << false << true;
    QTest::newRow("Escape, close request") << true << true;
}

// Neither Escape nor the window manager's close takes the ringing window
// away or stops its buttons: Decline afterwards still ends the call at both
// ends at once.
void TestCallGuiModesCall::declineAfterDismissAttempts()
{
    QFETCH(bool, escape);
    QFETCH(bool, closeRequest);
    QVERIFY(call_.ring(rig_, "audio"));
    QPointer<CallWindow> ringing = facade()->callWindow();
    QVERIFY(ringing);
    QTRY_VERIFY_WITH_TIMEOUT(ringing->isVisible(), kWait);

    if (escape) {
        ringing->activateWindow();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == ringing ? focus : ringing.data(),
                        Qt::Key_Escape);
    }
    if (closeRequest) {
        QVERIFY(ringing->windowHandle());
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            ringing->windowHandle());
    }
    QVERIFY(ringing);
    QCOMPARE(facade()->callWindow(), ringing.data());
    QVERIFY(ringing->isVisible());
    QVERIFY(ringing->body()->isVisible());
    QCOMPARE(rig_.call()->state(), qint32(crv::CONNECTING));

    B* panel = ringing->body()->controlPanel();
    QVERIFY(panel->isButtonShown(B::EndCallButton));
    QTest::mouseClick(panel->button(B::EndCallButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    // The peer's own wait for an answer is far longer.
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() == 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QVERIFY(ringing.isNull() || !ringing->isVisible());
}

// A call that rings right after the peer gave up the first one comes in a
// window of its own, whose Decline ends it.
void TestCallGuiModesCall::secondCallRingsAfterFirst()
{
    QVERIFY(call_.ring(rig_, "audio"));
    QPointer<CallWindow> first = facade()->callWindow();
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(first->isVisible(), kWait);
    call_.peer.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() == 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() || !first->isVisible(), kWait);

    QVERIFY(call_.ring(rig_, "audio"));
    QPointer<CallWindow> second = facade()->callWindow();
    QVERIFY(second);
    QVERIFY(second != first);
    QTRY_VERIFY_WITH_TIMEOUT(second->isVisible(), kWait);
    B* panel = second->body()->controlPanel();
    QVERIFY(panel->isIncomingLayout());
    QVERIFY(panel->isButtonShown(B::AcceptButton));
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(crv::mmedia::SoundCallRingtone), kWait);
    QTest::mouseClick(panel->button(B::EndCallButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() == 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
}

// Both sides end the ringing call at the same moment: each ends once, with
// no error, and nothing of the call stays on the screen.
void TestCallGuiModesCall::peerHangsUpAsDeclinePressed()
{
    QVERIFY(call_.ring(rig_, "audio"));
    QPointer<CallWindow> ringing = facade()->callWindow();
    QVERIFY(ringing);
    QTRY_VERIFY_WITH_TIMEOUT(ringing->isVisible(), kWait);
    QList<qint32> states;
    crv::CallEntity* call = rig_.call();
    QObject guard;
    QObject::connect(call, &crv::CallEntity::stateChanged, &guard,
                     [&states](crv::CallStates state) { states.append(qint32(state)); });
    call_.peer.command("drop");
    B* panel = ringing->body()->controlPanel();
    QTest::mouseClick(panel->button(B::EndCallButton)->iconButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(call->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(call_.peer.state() == 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QVERIFY(ringing.isNull() || !ringing->isVisible());
    QVERIFY(!states.contains(qint32(crv::ERROR)));
    QCOMPARE(states.count(qint32(crv::INACTIVE)), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!isPlaying(crv::mmedia::SoundCallRingtone), kWait);
}

void TestCallGuiModesCall::keyboardAfterCall_data()
{
    QTest::addColumn<bool>("chatOpen");
    QTest::addColumn<bool>("peerHangsUp");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("no chat open, own hang-up") << false << false << false;
    QTest::newRow("no chat open, peer hangs up") << false << true << false;
    QTest::newRow("chat open, own hang-up") << true << false << false;
    QTest::newRow("chat open, peer hangs up") << true << true << false;
    QTest::newRow("no chat open, peer hangs up, other window active") << false << true << true;
    QTest::newRow("chat open, peer hangs up, other window active") << true << true << true;
}

// Back from the call screen the keyboard is in the composer of the call's
// conversation, whether that was open before the call or opens with its end,
// not in the search field of the page beside it.
void TestCallGuiModesCall::keyboardAfterCall()
{
    QFETCH(bool, chatOpen);
    QFETCH(bool, peerHangsUp);
    QFETCH(bool, elsewhere);
    crv::base::RVPeerData* other = rig_.model()->findPeer(PeerId::User, call_.peerUser());
    QVERIFY(other);
    rig_.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
    gm::MainScreen* main = rig_.mainScreen();
    QVERIFY(main);
    if (chatOpen) {
        facade()->showPeerHistory(other);
    } else {
        // The conversation view stays, with no conversation in it.
        QVERIFY(main->view(gm::HistoryView::kViewId));
        rig_.context()->setCurrentPeer(PeerId(), false);
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView(), 1, kWait);
    }
    if (chatOpen) {
        auto* before = qobject_cast<gm::HistoryView*>(main->view(gm::HistoryView::kViewId));
        QVERIFY(before);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), before->messageInput()->textField(),
                                  kWait);
    }

    QVERIFY(call_.connect(rig_));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall), kWait);
    auto* screen = qobject_cast<CallScreen*>(rig_.window()->currentScreen());
    QVERIFY(screen);
    // Another window has the keyboard when the call ends: the end brings
    // the main window back to the front.
    QWidget another;
    if (elsewhere) {
        another.resize(200, 100);
        another.show();
        another.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&another));
    }
    if (peerHangsUp) {
        call_.peer.command("drop");
    } else {
        B* panel = screen->callWidget()->controlPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isButtonShown(B::EndCallButton), kWait);
        QTest::mouseClick(panel->button(B::EndCallButton)->iconButton(), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QCOMPARE(rig_.mainScreen(), main);
    QTRY_COMPARE_WITH_TIMEOUT(main->currentView(), int(gm::HistoryView::kViewId), kWait);
    auto* history = qobject_cast<gm::HistoryView*>(main->view(gm::HistoryView::kViewId));
    QVERIFY(history);
    QCOMPARE(history->peer(), other);
    QWidget* composer = history->messageInput()->textField();
    QTRY_VERIFY_WITH_TIMEOUT(composer->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.window()->isActiveWindow(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), composer, kWait);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    QCOMPARE(history->messageInput()->text(), QStringLiteral("ok"));
    history->messageInput()->clear();
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallGuiModesCall>(argc, argv);
}

#include "tst_callguimodescall.moc"
