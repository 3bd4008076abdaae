// The call screen inside the main window: the pre-join preview, leaving it
// during a call, and the side panel's slide that widens and narrows the main
// window, over the real facade with organisation 7 signed in, on the test
// command's X server with a window manager.

#include "tests/gui/callscreens/callviewrig.h"

#include "gui/callscreens/calljoinwidget.h"
#include "gui/callscreens/callwindow.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/style.h"
#include "gui/widgets/splitter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>

using callviewtest::CallViewRig;
using callviewtest::kChat;
using callviewtest::Situation;
using crv::gui::CallControlPanel;
using crv::gui::CallScreen;
using crv::gui::CallSidePanel;
using crv::gui::MainWindow;
using dialogtest::kWait;
namespace gm = crv::gui;

Q_DECLARE_METATYPE(Situation)

class TestCallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new CallScreen(window, context);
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
    }
    void cleanup()
    {
        QVERIFY(rig_.leave());
        rig_.facade()->setCallGuiMode(gm::NoCallGui);
        rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    }

    void joinPreview();
    void joinPreviewEndsWithConference();
    void leavingFloatsTheCall_data();
    void leavingFloatsTheCall();
    void webViewSlidesThePanel();
    void panelStopsAtScreenEdge();

private:
    CallScreen* callScreen() const
    {
        return qobject_cast<CallScreen*>(rig_.window()->existingScreen(MainWindow::ScreenCall));
    }
    // A running conference of the chat shown on the call screen.
    CallScreen* enterConference()
    {
        rig_.enter(Situation{0, false, true, crv::Participant, true, false, crv::ACTIVE});
        if (!QTest::qWaitFor(
                [this] {
                    return rig_.window()->currentScreenId() == MainWindow::ScreenCall &&
                           callScreen() && callScreen()->isActive();
                },
                kWait))
            return nullptr;
        return callScreen();
    }
    bool webViewChecked() const
    {
        return callScreen()
            ->callWidget()
            ->controlPanel()
            ->button(CallControlPanel::WebPanelButton)
            ->iconButton()
            ->isChecked();
    }
    // Places the main window, not maximised, and waits until it took it.
    bool place(const QRect& geometry)
    {
        MainWindow* window = rig_.window();
        window->showNormal();
        window->setGeometry(geometry);
        return QTest::qWaitFor([&] { return window->size() == geometry.size(); }, kWait);
    }

    CallViewRig rig_;
};

// The facade's offer to join shows the preview on screen 5.
void TestCallScreen::joinPreview()
{
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        kChat, callviewtest::kCallId, crv::base::CallParticipantId(0, callviewtest::kOther),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    rig_.facade()->showConferenceCallJoin(crv::base::JoinableConferenceCall{conference, {}});
    CallScreen* screen = callScreen();
    QVERIFY(screen);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    QCOMPARE(screen->mode(), int(CallScreen::ModeJoin));
    QCOMPARE(screen->conferenceCall(), conference);
    QVERIFY(!screen->callWidget()->isVisible());
    QVERIFY(!screen->sidePanel()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(screen->joinWidget()->isVisible(), kWait);
    QCOMPARE(screen->joinWidget()->joinableCall().call, conference);
    QVERIFY(screen->joinWidget()->isCameraEnabled());
    QCOMPARE(screen->joinWidget()->geometry(), screen->rect());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_join_preview"));
    rig_.model()->removeConferenceCall(kChat);
}

// A conference that ends during the preview returns to the main screen.
void TestCallScreen::joinPreviewEndsWithConference()
{
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        kChat, callviewtest::kCallId, crv::base::CallParticipantId(0, callviewtest::kOther),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    rig_.facade()->showConferenceCallJoin(crv::base::JoinableConferenceCall{conference, {}});
    QCOMPARE(callScreen()->mode(), int(CallScreen::ModeJoin));
    rig_.model()->removeConferenceCall(kChat);
    QCOMPARE(callScreen()->mode(), int(CallScreen::ModeNone));
    QVERIFY(!callScreen()->conferenceCall());
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QVERIFY(!callScreen()->joinWidget()->isVisible());
    QVERIFY(!callScreen()->joinWidget()->isCameraEnabled());
}

void TestCallScreen::leavingFloatsTheCall_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("mode");
    QTest::newRow("to the main screen") << false << -1 << int(gm::Floating);
    QTest::newRow("while sharing") << true << -1 << int(gm::ScreenSharing);
    QTest::newRow("separate window kept") << false << int(gm::FullScreen) << int(gm::FullScreen);
    QTest::newRow("floating kept") << true << int(gm::Floating) << int(gm::Floating);
}

// Leaving the call screen during a call moves the call to the floating
// window unless a window mode was chosen.
void TestCallScreen::leavingFloatsTheCall()
{
    QFETCH(bool, sharing);
    QFETCH(int, asked);
    QFETCH(int, mode);
    rig_.enter(Situation{-1, false, false, crv::Participant, true, false, crv::ACTIVE});
    QCOMPARE(rig_.facade()->callGuiMode(), int(gm::InMainWindow));
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    CallScreen* screen = callScreen();
    QVERIFY(screen->isActive());
    QCOMPARE(screen->mode(), int(CallScreen::ModeCall));
    QVERIFY(screen->callWidget()->isActive());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_call"));
    if (sharing)
        rig_.call()->setDesktopCaptureSourceId(crv::voxalin::DesktopCaptureSourceId{0, 100, 0});
    if (asked >= 0)
        rig_.facade()->setCallGuiMode(asked);
    else
        rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QVERIFY(!screen->isActive());
    QCOMPARE(screen->mode(), int(CallScreen::ModeNone));
    QCOMPARE(rig_.facade()->callGuiMode(), mode);
    QVERIFY(rig_.facade()->callWindow());
    QCOMPARE(rig_.facade()->callWindow()->callGuiMode(), mode);
    rig_.call()->setDesktopCaptureSourceId(crv::voxalin::DesktopCaptureSourceId());
}

// The web-view button slides the stack in, the window growing by its width;
// the panel's own close unchecks the button and slides it out again.
void TestCallScreen::webViewSlidesThePanel()
{
    QScreen* desktop = rig_.window()->QWidget::screen();
    QVERIFY(desktop);
    const QRect available = desktop->geometry();
    QVERIFY(place(QRect(available.left() + 20, available.top() + 40, 900, 720)));
    CallScreen* screen = enterConference();
    QVERIFY(screen);
    CallSidePanel* panel = screen->sidePanel();
    const int before = rig_.window()->width();
    QVERIFY(!webViewChecked());

    emit screen->callWidget()->webViewToggled(true);
    QCOMPARE(panel->stackPage(), 2);
    QVERIFY(panel->isAnimating());
    QVERIFY(webViewChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), before + panel->stackWidth(), kWait);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->stack()->isVisible());
    QVERIFY(screen->splitter()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), panel->stackWidth(), kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_side_panel"));

    // The splitter may have given the panel a pixel of its handle; the
    // window narrows by the panel's width as the splitter left it.
    const int open = rig_.window()->width();
    const int panelWidth = panel->stackWidth();
    emit panel->medicalCloseClicked();
    QVERIFY(!webViewChecked());
    QCOMPARE(panel->stackPage(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), open - panelWidth, kWait);
    QVERIFY(qAbs(rig_.window()->width() - before) <= crv::gui::style.px1);
    QVERIFY(!panel->isVisible());
    QVERIFY(!screen->splitter()->isVisible());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_without_panel"));

    // The button toggles it back in, and out.
    emit screen->callWidget()->webViewToggled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
    const int reopened = rig_.window()->width();
    const int reopenedPanel = panel->stackWidth();
    emit screen->callWidget()->webViewToggled(false);
    QCOMPARE(panel->stackPage(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), reopened - reopenedPanel, kWait);
}

// Near the screen's right edge the window widens only up to the edge.
void TestCallScreen::panelStopsAtScreenEdge()
{
    QScreen* desktop = rig_.window()->QWidget::screen();
    const QRect available = desktop->geometry();
    const int x = available.right() - 900 - 100;
    QVERIFY(place(QRect(x, available.top() + 40, 900, 720)));
    CallScreen* screen = enterConference();
    QVERIFY(screen);
    emit screen->callWidget()->webViewToggled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isAnimating(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), available.right() - rig_.window()->x(),
                              kWait);
    QVERIFY(rig_.window()->width() < 900 + screen->sidePanel()->stackWidth());
    emit screen->callWidget()->webViewToggled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isAnimating(), kWait);
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallScreen>(argc, argv);
}

#include "tst_callscreen.moc"
