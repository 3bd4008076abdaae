// The call screen inside the main window: the pre-join preview, leaving it
// during a call, the side panel's slide that widens and narrows the main
// window, and the conference's participants in the panel's stack with their
// menu and the press that brings a video to the centre, over the real facade
// with organisation 7 signed in, on the test command's X server with a
// window manager.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"

#include "base/model/rvchat.h"
#include "gui/callscreens/calljoinwidget.h"
#include "gui/callscreens/callparticipantmenu.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/callwindow.h"
#include "gui/callscreens/videowidget.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/splitter.h"
#include "tl/schema/calls/conference/conference.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

using callviewtest::CallViewRig;
using callviewtest::kChat;
using callviewtest::Situation;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallControlPanel;
using crv::gui::CallParticipantMenu;
using crv::gui::CallParticipantsList;
using crv::gui::CallScreen;
using crv::gui::CallSidePanel;
using crv::gui::MainWindow;
using dialogtest::kWait;
using P = crv::base::ConferenceCallParticipant;
namespace conf = tl::calls::conference;
namespace gm = crv::gui;

Q_DECLARE_METATYPE(Situation)

namespace {

// A third participant of the conference, with a published camera.
constexpr qint64 kThird = 6;

int px(int base)
{
    return crv::gui::scaled(base, crv::gui::style.scale);
}

}  // namespace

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
    void participantsPage();
    void participantsPageWidthLimits_data();
    void participantsPageWidthLimits();
    void participantMenu_data();
    void participantMenu();
    void pressBringsVideoToCentre();

private:
    CallScreen* callScreen() const
    {
        return qobject_cast<CallScreen*>(rig_.window()->existingScreen(MainWindow::ScreenCall));
    }
    // A running conference of the chat shown on the call screen.
    CallScreen* enterConference(int type = ConferenceCallType::Democracy, bool own = false)
    {
        rig_.enter(Situation{type, own, true, crv::Participant, true, false, crv::ACTIVE});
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

    crv::base::ConferenceCall* conference() const
    {
        return rig_.model()->conferenceCall(callviewtest::kChat);
    }
    crv::base::RVChat* chat() const { return rig_.model()->chat(callviewtest::kChatId); }
    // Adds the third participant, camera on, to the running conference.
    void addThird()
    {
        if (!rig_.model()->user(kThird))
            rig_.model()->addUser(msgrig::userRecord(qint32(kThird), dialogtest::kOrganization,
                                                     QStringLiteral("Sam")),
                                  false);
        conference()->addParticipant(callviewtest::participantOf(kThird));
        conference()->participant(CallParticipantId(kThird))->setFlag(P::IsVideoPublished, true);
    }
    // The conference on the call screen with the participants page slid in.
    CallParticipantsList* openParticipants(int type = ConferenceCallType::Democracy)
    {
        if (!place(QRect(rig_.window()->QWidget::screen()->geometry().topLeft() + QPoint(20, 40),
                         QSize(900, 720))))
            return nullptr;
        CallScreen* screen = enterConference(type, true);
        if (!screen)
            return nullptr;
        addThird();
        screen->setSidePanelPage(1);
        CallSidePanel* panel = screen->sidePanel();
        if (!QTest::qWaitFor([panel] { return !panel->isAnimating(); }, kWait) ||
            !QTest::qWaitFor([screen] { return screen->splitter()->isVisible(); }, kWait))
            return nullptr;
        return panel->participantsList();
    }
    static QList<qint64> rowIds(CallParticipantsList* list)
    {
        QList<qint64> out;
        QAbstractItemModel* rows = list->listView()->model();
        for (int i = 0; i < rows->rowCount(); ++i) {
            auto* p = static_cast<P*>(rows->index(i, 0)
                                          .data(crv::ModelConferenceParticipants::ParticipantRole)
                                          .value<void*>());
            out.append(p ? p->id().id() : -1);
        }
        return out;
    }
    // Puts the real pointer on the widget's point and waits until it is there.
    static bool pointAt(QWidget* widget, const QPoint& point)
    {
        const QPoint global = widget->mapToGlobal(point);
        QCursor::setPos(global);
        return QTest::qWaitFor([global] { return QCursor::pos() == global; }, kWait);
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

// Page 1 of the stack is the conference's participants list, made with the
// call screen; the panel hands the conference to it and null clears it.
void TestCallScreen::participantsPage()
{
    CallParticipantsList* list = openParticipants();
    QVERIFY(list);
    CallScreen* screen = callScreen();
    CallSidePanel* panel = screen->sidePanel();
    QCOMPARE(panel->stackPage(), 1);
    QVERIFY(!webViewChecked());
    QCOMPARE(panel->conference(), conference());
    QCOMPARE(list->conferenceCall(), conference());
    QCOMPARE(panel->stack()->currentWidget(), list);
    QVERIFY(list->isVisible());
    QCOMPARE(list->geometry(), panel->stack()->rect());
    QCOMPARE(panel->stack()->geometry(), panel->rect());
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(list).size(), 3, kWait);
    QList<qint64> ids = rowIds(list);
    std::sort(ids.begin(), ids.end());
    QList<qint64> expected{rig_.selfId(), callviewtest::kOther, kThird};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(ids, expected);
    QCOMPARE(list->titleText(), QStringLiteral("Participants (3)"));
    // The panel opens at the middle of the stack's limits, right of the
    // call, over the screen's full height.
    QCOMPARE(panel->width(),
             (CallSidePanel::stackMinimumWidth() + CallSidePanel::stackMaximumWidth()) / 2);
    QCOMPARE(panel->geometry().right(), screen->width() - 1);
    QCOMPARE(panel->height(), screen->height());
    QVERIFY(screen->callWidget()->geometry().right() < panel->x());
    // The list lays itself out for the panel's width.
    QCOMPARE(list->closeButton()->geometry().right(), list->width() - px(10) - 1);
    QVERIFY(list->searchField()->isVisible());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_participants"));

    // Its close is the panel's.
    QSignalSpy closed(panel, &CallSidePanel::participantsCloseClicked);
    QTest::mouseClick(list->closeButton(), Qt::LeftButton, {},
                      list->closeButton()->rect().center());
    QCOMPARE(closed.size(), 1);

    panel->setConference(nullptr);
    QVERIFY(!list->conferenceCall());
    QCOMPARE(list->listView()->model()->rowCount(), 0);
    QCOMPARE(list->titleText(), QStringLiteral("Participants"));
    panel->setConference(conference());
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(list).size(), 3, kWait);

    screen->setSidePanelPage(0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
    QVERIFY(!panel->isVisible());
}

void TestCallScreen::participantsPageWidthLimits_data()
{
    QTest::addColumn<bool>("toLeft");
    QTest::newRow("dragged to the left edge") << true;
    QTest::newRow("dragged to the right edge") << false;
}

// The splitter keeps the participants page within the stack's limits.
void TestCallScreen::participantsPageWidthLimits()
{
    QFETCH(bool, toLeft);
    CallParticipantsList* list = openParticipants();
    QVERIFY(list);
    CallScreen* screen = callScreen();
    CallSidePanel* panel = screen->sidePanel();
    gm::Splitter* splitter = screen->splitter();
    const int windowWidth = rig_.window()->width();
    const QPoint handle = splitter->rect().center();
    QTest::mousePress(splitter, Qt::LeftButton, {}, handle);
    const int target = toLeft ? 0 : screen->width() - 1;
    QTest::mouseMove(splitter, splitter->mapFrom(screen, QPoint(target, handle.y())));
    QTest::mouseRelease(splitter, Qt::LeftButton, {},
                        splitter->mapFrom(screen, QPoint(target, handle.y())));
    const int limit =
        toLeft ? CallSidePanel::stackMaximumWidth() : CallSidePanel::stackMinimumWidth();
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), limit, kWait);
    QCOMPARE(panel->geometry().right(), screen->width() - 1);
    QCOMPARE(list->size(), panel->size());
    QCOMPARE(list->closeButton()->geometry().right(), list->width() - px(10) - 1);
    QVERIFY(screen->callWidget()->geometry().right() < panel->x());
    QCOMPARE(rig_.window()->width(), windowWidth);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), toLeft
                                                           ? "callscreen_participants_widest"
                                                           : "callscreen_participants_narrowest"));
}

void TestCallScreen::participantMenu_data()
{
    QTest::addColumn<qint32>("flag");
    QTest::addColumn<qint32>("role");
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<quint32>("method");
    QTest::newRow("requesting: allow")
        << qint32(P::IsRequestedToSpeak) << qint32(1) << QList<int>{0, 1}
        << int(CallParticipantMenu::AllowToSpeak) << conf::TLPSetAllowedToSpeak::kTypeId;
    QTest::newRow("allowed to speak: mute")
        << qint32(P::IsAllowedToSpeak) << qint32(1) << QList<int>{2}
        << int(CallParticipantMenu::Mute) << conf::TLPSetAllowedToSpeak::kTypeId;
    QTest::newRow("requesting, creator: remove")
        << qint32(P::IsRequestedToSpeak) << qint32(6) << QList<int>{0, 1, 4}
        << int(CallParticipantMenu::Remove) << conf::TLPDeleteParticipant::kTypeId;
}

// A press on a participant of a moderated conference, the real pointer on
// the row, opens the menu on the call screen beside the row with the items
// that apply; the pointer on the chosen item keeps it open until the click,
// whose request reaches the server.
void TestCallScreen::participantMenu()
{
    QFETCH(qint32, flag);
    QFETCH(qint32, role);
    QFETCH(QList<int>, items);
    QFETCH(int, chosen);
    QFETCH(quint32, method);
    chat()->setRole(role);
    CallParticipantsList* list = openParticipants(ConferenceCallType::Moderated);
    QVERIFY(list);
    CallScreen* screen = callScreen();
    conference()->participant(CallParticipantId(callviewtest::kOther))->setFlag(flag, true);
    QTRY_VERIFY_WITH_TIMEOUT(callviewtest::participantRow(list, callviewtest::kOther).isValid(),
                             kWait);
    const QModelIndex row = callviewtest::participantRow(list, callviewtest::kOther);
    QWidget* viewport = list->listView()->viewport();
    const QPoint at = list->listView()->visualRect(row).center();
    QVERIFY(pointAt(viewport, at));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    CallParticipantMenu* menu = list->menu();
    QVERIFY(menu);
    QCOMPARE(menu->parentWidget(), screen);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    QCOMPARE(menu->activeItems(), items);
    QCOMPARE(menu->participantId(), CallParticipantId(callviewtest::kOther));
    // Beside the row, ending 3 px into it, over the call's video.
    const QRect r = list->listView()->visualRect(row);
    QCOMPARE(menu->x() + menu->width() - px(3),
             list->mapTo(screen, QPoint(r.left() + list->listView()->x(), 0)).x());
    QVERIFY(menu->x() >= 0);
    QVERIFY(menu->geometry().bottom() < screen->height());
    QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_participant_menu"));

    crv::gui::MenuToolBoxItem* item = nullptr;
    for (crv::gui::MenuToolBoxItem* i : menu->items()) {
        if (i->id() == chosen)
            item = i;
    }
    QVERIFY(item && item->isVisible());
    QVERIFY(pointAt(item, item->rect().center()));
    const int before = rig_.count(method);
    QVERIFY(menu->isVisible());
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.count(method), before + 1, kWait);
    if (method == conf::TLPSetAllowedToSpeak::kTypeId) {
        // The flag is the request's last word.
        QCOMPARE(rig_.requests(method)->last().method.right(4),
                 nettest::serializedBytes(
                     tl::core::TLBool(chosen == int(CallParticipantMenu::AllowToSpeak))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    QCOMPARE(menu->participantId(), CallParticipantId());
    chat()->setRole(1);
}

// With nothing in the menu for the participant, the press on a row whose
// camera is on brings that participant into the call widget's central tile,
// and the switch reaches the server.
void TestCallScreen::pressBringsVideoToCentre()
{
    chat()->setRole(1);
    CallParticipantsList* list = openParticipants();
    QVERIFY(list);
    CallScreen* screen = callScreen();
    // The other participant's video in subscription 1.
    rig_.call()->setSubscriptionParticipant(1, CallParticipantId(callviewtest::kOther));
    callscreenstest::FrameFeed feed(callscreenstest::Picture{640, 360, 0x00A0FF, 0x00A0FF}, 0);
    feed.sendFrame();
    emit rig_.manager()->subscriptionRendererChanged(1, feed.renderer(), crv::voxalin::RemoteVideo);
    gm::VideoWidget* tile = screen->callWidget()->videoSurface()->remoteVideo(1);
    QVERIFY(tile);
    QTRY_VERIFY_WITH_TIMEOUT((feed.sendFrame(), tile->hasVideo()), kWait);
    QCOMPARE(screen->subscriptionForParticipant(CallParticipantId(callviewtest::kOther)),
             tsubscriptionid(1));
    // The only remote tile takes the centre.
    QTRY_COMPARE_WITH_TIMEOUT(screen->centralSubscriptionId(), tsubscriptionid(1), kWait);
    QCOMPARE(screen->subscriptionForParticipant(CallParticipantId(kThird)), tsubscriptionid(0));

    // The own row does nothing.
    const int before = rig_.count(conf::TLPSwitchVideo::kTypeId);
    QWidget* viewport = list->listView()->viewport();
    QTRY_VERIFY_WITH_TIMEOUT(callviewtest::participantRow(list, kThird).isValid(), kWait);
    QTest::mouseClick(
        viewport, Qt::LeftButton, {},
        list->listView()->visualRect(callviewtest::participantRow(list, rig_.selfId())).center());
    QVERIFY(!list->menu()->isVisible());
    QCOMPARE(screen->subscriptionForParticipant(CallParticipantId(callviewtest::kOther)),
             tsubscriptionid(1));

    const QPoint at =
        list->listView()->visualRect(callviewtest::participantRow(list, kThird)).center();
    QVERIFY(pointAt(viewport, at));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QVERIFY(list->menu()->hasNoActiveItem());
    QVERIFY(!list->menu()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(screen->subscriptionForParticipant(CallParticipantId(kThird)),
                              tsubscriptionid(1), kWait);
    QCOMPARE(screen->centralSubscriptionId(), tsubscriptionid(1));
    QCOMPARE(screen->subscriptionForParticipant(CallParticipantId(callviewtest::kOther)),
             tsubscriptionid(0));
    QCOMPARE(rig_.call()->subscriptionParticipant(1), CallParticipantId(kThird));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSwitchVideo::kTypeId), before + 1, kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_participant_video"));

    emit rig_.manager()->subscriptionRendererChanged(1, nullptr, crv::voxalin::RemoteVideo);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->callWidget()->videoSurface()->remoteVideo(1), kWait);
    rig_.call()->removeSubscription(1);
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallScreen>(argc, argv);
}

#include "tst_callscreen.moc"
