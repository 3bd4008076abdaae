// The call screen inside the main window: the pre-join preview, leaving it
// during a call, the side panel's slide that widens and narrows the main
// window, and the conference's participants in the panel's stack with their
// menu and the press that brings a video to the centre, the chat panel with
// the call chat's conversation and the participants, over the real facade
// with organisation 7 signed in, on the test command's X server with a
// window manager.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/mainscreen/callscreenrig.h"
#include "tests/server/historystore.h"

#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/widgets/textinput.h"

#include "base/model/anonymouschat.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "gui/callscreens/calljoinwidget.h"
#include "gui/callscreens/callparticipantmenu.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/callwindow.h"
#include "gui/callscreens/medicalpanel.h"
#include "gui/callscreens/videowidget.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/splitter.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>

#include <algorithm>
#include <memory>

using callviewtest::CallViewRig;
using callviewtest::kChat;
using callviewtest::Situation;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallChatPanel;
using crv::gui::CallControlPanel;
using crv::gui::CallParticipantMenu;
using crv::gui::CallParticipantsList;
using crv::gui::CallScreen;
using crv::gui::CallSidePanel;
using crv::gui::MainWindow;
using crv::gui::MedicalPanel;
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

// The chat's messages the server holds, and the newest one's id.
constexpr qint32 kChatMessages = 12;

QByteArray bytesOf(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

QByteArray chatMessageBytes(qint32 id)
{
    using namespace tl::core;
    const tl::TL_message message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(qint32(callviewtest::kOther)),
        QSharedPointer<tl::TL_peerChat>::create(TLint(callviewtest::kChatId)),
        TLint(1700000000 + id * 60), msgrig::richText(QStringLiteral("message %1").arg(id)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return bytesOf(message);
}

// An anonymous chat whose metadata carries the visit id.
QSharedPointer<tl::anonymous::TLAnonymousChat> anonymousChat(qint64 id, const QString& visit)
{
    using namespace tl::core;
    TLTypeBoxed<TLmap<TLstring, TLstring>> data;
    data.insert(TLstring(QStringLiteral("visitId")), TLstring(visit));
    return QSharedPointer<tl::anonymous::TL_anonymousChatGroupPublic>::create(
        TLlong(quint64(id)), TLstring(QStringLiteral("Desk")),
        QSharedPointer<tl::TL_photoEmpty>::create(), QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2), TLint(1),
        TLstring(QString()), QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLstring(QString()), data);
}

crv::base::anonymous::RVAnonymousChat::MetaData visitMeta(const QString& visit)
{
    crv::base::anonymous::RVAnonymousChat::MetaData data;
    data.insert(tl::core::TLstring(QStringLiteral("visitId")), tl::core::TLstring(visit));
    return data;
}

// Hears the context's peer updates, as the side panel does, so a test can
// wait until one was handed out.
class PeerProbe : public crv::base::ContextMember {
public:
    explicit PeerProbe(crv::base::Context* context) : crv::base::ContextMember(context) {}
    void onPeerUpdated(crv::base::RVPeerData* peer, int flags) override
    {
        seen.append({peer, flags});
    }
    bool saw(crv::base::RVPeerData* peer, int flags) const
    {
        for (const auto& [p, f] : seen) {
            if (p == peer && (f & flags) == flags)
                return true;
        }
        return false;
    }
    QList<std::pair<crv::base::RVPeerData*, int>> seen;
};

QSharedPointer<tl::TLMessage> chatMessage(qint32 id)
{
    const QByteArray bytes = chatMessageBytes(id);
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::TLMessage::create(in);
}

}  // namespace

class TestCallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(callscreentest::startCallScreen(rig_, store_, &reason), qPrintable(reason));
    }
    void cleanupTestCase() { callscreentest::stopCallScreen(rig_, store_); }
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
    void enteringOpensParticipants_data();
    void enteringOpensParticipants();
    void webViewSlidesThePanel();
    void webPanelFollowsConference_data();
    void webPanelFollowsConference();
    void panelStopsAtScreenEdge();
    void leavingGivesBackTheWidth_data();
    void leavingGivesBackTheWidth();
    void participantsPage();
    void participantsPageWidthLimits_data();
    void participantsPageWidthLimits();
    void participantMenu_data();
    void participantMenu();
    void pressBringsVideoToCentre();
    void noChatPanelWithoutMaker();
    void chatPanelHistory();
    void chatPanelSplit();
    void chatPanelDragLimits_data();
    void chatPanelDragLimits();
    void chatPanelPartAlone_data();
    void chatPanelPartAlone();
    void chatPanelKeepsDraft();
    void chatPanelDraftKeptForStop();
    void chatPanelReset();
    void chatPanelBesideWebPanel();
    void chatPanelLetsDeletedGo_data();
    void chatPanelLetsDeletedGo();
    void chatButtonAfterFloating();

private:
    CallScreen* callScreen() const { return callscreentest::callScreenOf(rig_); }
    // A running conference of the chat shown on the call screen.
    // It enters with the participants section open; unless kept, the
    // section is closed again, the panel out.
    CallScreen* enterConference(int type = ConferenceCallType::Democracy, bool own = false,
                                bool keepParticipants = false)
    {
        rig_.enter(Situation{type, own, true, crv::Participant, true, false, crv::ACTIVE});
        if (!QTest::qWaitFor(
                [this] {
                    return rig_.window()->currentScreenId() == MainWindow::ScreenCall &&
                           callScreen() && callScreen()->isActive();
                },
                kWait))
            return nullptr;
        CallScreen* screen = callScreen();
        if (keepParticipants || !screen->sidePanel()->isParticipantsOpen())
            return screen;
        screen->setParticipantsVisible(false);
        CallSidePanel* panel = screen->sidePanel();
        if (!QTest::qWaitFor([panel] { return !panel->isAnimating() && !panel->isChatPanelOpen(); },
                             kWait))
            return nullptr;
        return screen;
    }
    bool buttonChecked(int button) const
    {
        return callScreen()
            ->callWidget()
            ->controlPanel()
            ->button(button)
            ->iconButton()
            ->isChecked();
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

    // The conference on the call screen with the chat panel's sections
    // open as asked; the server holds the chat's messages.
    CallChatPanel* openChat(bool history, bool participants)
    {
        if (!place(QRect(rig_.window()->QWidget::screen()->geometry().topLeft() + QPoint(20, 40),
                         QSize(900, 720))))
            return nullptr;
        rig_.model()->findOrCreateChat(callviewtest::kChatId);
        crv::base::History* chatHistory = rig_.model()->history(kChat, true);
        if (!chatHistory->isLoaded()) {
            const QByteArray input = bytesOf(*chat()->inputPeer());
            for (qint32 id = 1; id <= kChatMessages; ++id)
                store_->addMessage(input, id, chatMessageBytes(id));
            // As the conversation list does with a dialog.
            chatHistory->prependTlMessages({chatMessage(kChatMessages)});
            chatHistory->setDialogState(kChatMessages, 0);
            chatHistory->setLoaded();
        }
        CallScreen* screen = enterConference();
        if (!screen)
            return nullptr;
        auto* panel = qobject_cast<CallChatPanel*>(screen->sidePanel()->chatPanel());
        if (!panel)
            return nullptr;
        if (participants)
            screen->setParticipantsVisible(true);
        if (history)
            screen->setChatVisible(true);
        if (!QTest::qWaitFor([screen] { return screen->splitter()->isVisible(); }, kWait))
            return nullptr;
        return panel;
    }
    // Drags the panel's splitter handle with the real pointer to a height
    // in the panel.
    static bool dragSplitter(CallChatPanel* panel, int y)
    {
        gm::Splitter* splitter = panel->splitter();
        const QPoint handle = splitter->rect().center();
        if (!pointAt(splitter, handle))
            return false;
        QTest::mousePress(splitter, Qt::LeftButton, {}, handle);
        const QPoint to = splitter->mapFrom(panel, QPoint(handle.x(), y));
        QTest::mouseMove(splitter, to);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, to);
        return true;
    }

    CallViewRig rig_;
    std::unique_ptr<testserver::HistoryStore> store_;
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

void TestCallScreen::enteringOpensParticipants_data()
{
    QTest::addColumn<bool>("conference");
    QTest::newRow("conference") << true;
    QTest::newRow("one-to-one call") << false;
}

// Entering the call screen during a conference opens the participants
// section at once, without a slide; the panel takes its room from the call
// and the main window keeps the width it has. The chat panel counts as
// open. A one-to-one call opens nothing.
void TestCallScreen::enteringOpensParticipants()
{
    QFETCH(bool, conference);
    QVERIFY(place(QRect(rig_.window()->QWidget::screen()->geometry().topLeft() + QPoint(20, 40),
                        QSize(900, 720))));
    const int before = rig_.window()->width();
    rig_.enter(Situation{conference ? int(ConferenceCallType::Democracy) : -1, false, true,
                         crv::Participant, true, false, crv::ACTIVE});
    QTRY_VERIFY_WITH_TIMEOUT(callScreen() && callScreen()->isActive(), kWait);
    CallScreen* screen = callScreen();
    CallSidePanel* panel = screen->sidePanel();
    QVERIFY(!panel->isAnimating());
    QCOMPARE(panel->isChatPanelOpen(), conference);
    QCOMPARE(panel->isParticipantsOpen(), conference);
    QVERIFY(!panel->isHistoryOpen());
    QCOMPARE(screen->rememberedChatOpen(), conference);
    QCOMPARE(screen->currentView(), conference ? 2 : 0);
    QCOMPARE(panel->stackPage(), 0);
    if (!conference) {
        QVERIFY(!panel->isVisible());
        QCOMPARE(screen->callWidget()->geometry(), screen->rect());
        QCOMPARE(rig_.window()->width(), before);
        return;
    }
    QVERIFY(buttonChecked(CallControlPanel::ParticipantsButton));
    QVERIFY(!buttonChecked(CallControlPanel::ChatButton));
    QCOMPARE(panel->conference(), this->conference());
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && screen->splitter()->isVisible(), kWait);
    QVERIFY(panel->chatPanel()->isVisible());
    QCOMPARE(panel->chatPanel()->geometry(), panel->rect());
    QCOMPARE(panel->width(), panel->chatPanel()->width());
    QCOMPARE(panel->geometry().right(), screen->width() - 1);
    QCOMPARE(rig_.window()->width(), before);
    QVERIFY(screen->callWidget()->geometry().right() < panel->x());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_entered_conference"));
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
    MedicalPanel* web = panel->medicalPanel();
    QVERIFY(web);
    QCOMPARE(panel->stack()->indexOf(web), 1);
    QCOMPARE(panel->stack()->currentWidget(), web);
    QVERIFY(web->isVisible());
    QCOMPARE(web->geometry(), panel->stack()->rect());
    QSignalSpy closed(panel, &CallSidePanel::medicalCloseClicked);
    QTest::mouseClick(web->closeButton(), Qt::LeftButton, {}, web->closeButton()->rect().center());
    QCOMPARE(closed.size(), 1);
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

void TestCallScreen::webPanelFollowsConference_data()
{
    QTest::addColumn<bool>("business");
    QTest::newRow("business account") << true;
    QTest::newRow("other account") << false;
}

// Every conference given to the side panel tells the web panel the visit id
// of its chat and whether the own account is a business account; a change
// of the call chat's metadata brings the new visit id, and the reset
// empties it.
void TestCallScreen::webPanelFollowsConference()
{
    QFETCH(bool, business);
    // The own user's account type is the signed-in account's.
    crv::base::PersistentAccount* account =
        crv::base::AccountManager::instance()->account()->asPersistent();
    QVERIFY(account);
    const bool saved = account->isBusiness();
    account->setBusiness(business);
    const crv::base::RVUser* self = rig_.model()->selfUser()->toUser();
    QVERIFY(self);
    QCOMPARE(self->accountType(), business ? 1 : 0);
    CallScreen* screen = enterConference();
    QVERIFY(screen);
    CallSidePanel* panel = screen->sidePanel();
    MedicalPanel* web = panel->medicalPanel();
    // A group chat has no visit.
    panel->setConference(conference());
    QCOMPARE(web->visitId(), QString());
    QCOMPARE(web->buttonsVisible(), business);

    // The call moves to a visit's anonymous chat.
    constexpr qint64 kVisitChat = 66;
    constexpr qint64 kOtherChat = 67;
    crv::base::RVModel* model = rig_.model();
    PeerProbe probe(rig_.context());
    auto* chat = model->addAnonymousChat(anonymousChat(kVisitChat, QStringLiteral("visit-81")));
    auto* other = model->addAnonymousChat(anonymousChat(kOtherChat, QStringLiteral("visit-90")));
    QVERIFY(chat && other);
    const PeerId visitPeer{PeerId::AnonymousChat, kVisitChat};
    crv::base::ConferenceCall* visitCall = model->addConferenceCall(
        visitPeer, callviewtest::kCallId + 1, CallParticipantId(0, callviewtest::kOther),
        crv::base::ConferenceCallType(ConferenceCallType::Democracy, true, false));
    rig_.call()->setIdentity(
        crv::CallId(dialogtest::kOrganization, visitPeer, callviewtest::kCallId));
    QCOMPARE(rig_.call()->peer(), chat);
    account->setBusiness(!business);
    panel->setConference(visitCall);
    QCOMPARE(web->visitId(), QStringLiteral("visit-81"));
    QCOMPARE(web->buttonsVisible(), !business);
    account->setBusiness(business);

    // The updates of the new chats are out once a later one is.
    rig_.context()->peerUpdated(other, crv::base::RVPeerData::CallState);
    QVERIFY(
        QTest::qWaitFor([&] { return probe.saw(other, crv::base::RVPeerData::CallState); }, kWait));
    probe.seen.clear();
    QCOMPARE(web->visitId(), QStringLiteral("visit-81"));

    // Another chat's metadata and another change of the call's chat leave
    // the visit id as it is.
    other->setMetadata(visitMeta(QStringLiteral("visit-91")));
    chat->setMetadata(visitMeta(QStringLiteral("visit-82")));
    rig_.context()->peerUpdated(other, crv::base::RVPeerData::AnonymousChatMetadata);
    rig_.context()->peerUpdated(chat, crv::base::RVPeerData::CallState);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return probe.saw(other, crv::base::RVPeerData::AnonymousChatMetadata) &&
                   probe.saw(chat, crv::base::RVPeerData::CallState);
        },
        kWait));
    QCOMPARE(web->visitId(), QStringLiteral("visit-81"));
    rig_.context()->peerUpdated(chat, crv::base::RVPeerData::AnonymousChatMetadata);
    QTRY_COMPARE_WITH_TIMEOUT(web->visitId(), QStringLiteral("visit-82"), kWait);

    panel->resetPanels();
    QCOMPARE(web->visitId(), QString());
    panel->setConference(nullptr);
    QCOMPARE(web->visitId(), QString());
    QCOMPARE(web->buttonsVisible(), business);

    rig_.call()->setIdentity(
        crv::CallId(dialogtest::kOrganization, callviewtest::kChat, callviewtest::kCallId));
    model->removeConferenceCall(visitPeer);
    account->setBusiness(saved);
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
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->frameGeometry().right(), available.right(), kWait);
    QVERIFY(rig_.window()->width() < 900 + screen->sidePanel()->stackWidth());
    emit screen->callWidget()->webViewToggled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isAnimating(), kWait);
}

void TestCallScreen::leavingGivesBackTheWidth_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("how");
    // 0: the call ends; 1: the call screen is left and entered again;
    // 2: the participants section is closed; 3: the main window is
    // minimised and restored.
    for (const int gap : {500, 100}) {
        const QByteArray where = gap == 500 ? "" : ", at the screen edge";
        QTest::newRow("call ends" + where) << gap << 0;
        QTest::newRow("screen left and entered" + where) << gap << 1;
        QTest::newRow("participants closed" + where) << gap << 2;
        QTest::newRow("window minimised and restored" + where) << gap << 3;
    }
}

// The main window widened for the panel, when the user opened it, narrows
// back to its own width when the call ends, the call screen is left or the
// panel closes, also when the screen's edge stopped the widening. Entering
// the call screen again opens the panel without widening the window.
void TestCallScreen::leavingGivesBackTheWidth()
{
    QFETCH(int, gap);
    QFETCH(int, how);
    const QRect desktop = rig_.window()->QWidget::screen()->geometry();
    const QRect placed(desktop.right() + 1 - gap - 900, desktop.top() + 40, 900, 720);
    QVERIFY(place(placed));
    CallScreen* screen = enterConference(ConferenceCallType::Democracy, false, true);
    QVERIFY(screen);
    CallSidePanel* panel = screen->sidePanel();
    QVERIFY(panel->isParticipantsOpen());
    QCOMPARE(rig_.window()->width(), 900);
    // Closing what entering opened gives back nothing: the window did not
    // grow for it.
    const auto reopen = [&] {
        screen->setParticipantsVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating() && !panel->isChatPanelOpen(), kWait);
        QCOMPARE(rig_.window()->width(), 900);
        screen->setParticipantsVisible(true);
    };
    reopen();
    if (QTest::currentTestFailed())
        return;
    const int widened = 900 + std::min(panel->chatPanel()->width(), gap);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), widened, kWait);
    QVERIFY(rig_.window()->frameGeometry().right() <= desktop.right());
    if (how == 1) {
        for (int round = 0; round < 2; ++round) {
            rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
            QCOMPARE(rig_.facade()->callGuiMode(), int(gm::Floating));
            QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), 900, kWait);
            rig_.facade()->setCallGuiMode(gm::InMainWindow);
            QTRY_VERIFY_WITH_TIMEOUT(callScreen()->isActive(), kWait);
            QVERIFY(panel->isParticipantsOpen());
            QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
            QCOMPARE(rig_.window()->width(), 900);
            reopen();
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), widened, kWait);
        }
    }
    if (how == 3) {
        // The call floats; the minimised window keeps its width, since a
        // resize would show it again, and gets it back once restored; the
        // call coming back into it does not widen it anew.
        rig_.window()->showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade()->callGuiMode(), int(gm::Floating), kWait);
        QVERIFY(rig_.window()->windowState() & Qt::WindowMinimized);
        QCOMPARE(rig_.window()->width(), widened);
        rig_.window()->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(callScreen()->isActive(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), 900, kWait);
        QVERIFY(panel->isParticipantsOpen());
        reopen();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), widened, kWait);
    }
    if (how == 2) {
        screen->setParticipantsVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isAnimating() && !panel->isChatPanelOpen(), kWait);
    } else {
        QVERIFY(rig_.leave());
        QCOMPARE(screen->mode(), int(CallScreen::ModeNone));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->width(), 900, kWait);
    QCOMPARE(rig_.window()->pos(), placed.topLeft());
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

#include "tst_callscreen.moc"

// With no maker the side panel has no chat panel, and the chat and
// participants sections stay closed.
void TestCallScreen::noChatPanelWithoutMaker()
{
    CallSidePanel::setChatPanelMaker({});
    {
        CallScreen screen(nullptr, rig_.context());
        QVERIFY(!screen.sidePanel()->chatPanel());
        screen.setChatVisible(true);
        screen.setParticipantsVisible(true);
        QVERIFY(!screen.sidePanel()->isChatPanelOpen());
        QCOMPARE(screen.currentView(), 0);
    }
    CallSidePanel::setChatPanelMaker(
        [](QWidget* parent, CallScreen* screen) { return new CallChatPanel(parent, screen); });
}

// The chat section shows the real conversation view of the call's chat,
// its messages loaded from the server, filling the panel; its close button
// closes the section and folds the panel away.
void TestCallScreen::chatPanelHistory()
{
    CallChatPanel* panel = openChat(true, false);
    QVERIFY(panel);
    CallScreen* screen = callScreen();
    CallSidePanel* side = screen->sidePanel();
    crv::gui::HistoryView* view = panel->historyView();
    QVERIFY(side->isChatPanelOpen());
    QVERIFY(panel->isHistoryVisible());
    QVERIFY(!panel->isParticipantsVisible());
    QCOMPARE(view->parentWidget(), panel);
    QCOMPARE(view->context(), rig_.context());
    QCOMPARE(view->peer(), static_cast<crv::base::RVPeerData*>(chat()));
    QCOMPARE(screen->currentView(), 2);
    QVERIFY(view->isVisible());
    QVERIFY(!panel->participantsList()->isVisible());
    QVERIFY(!panel->splitter()->isVisible());
    QCOMPARE(view->geometry(), panel->rect());
    QCOMPARE(panel->geometry(), side->rect());
    QVERIFY(screen->callWidget()->geometry().right() < side->x());
    // The older messages come from the server.
    crv::base::History* history = view->history();
    QVERIFY(history);
    QTRY_VERIFY_WITH_TIMEOUT(history->findMessage(1), kWait);
    QVERIFY(!store_->requests(tl::messages::TLPGetHistory::kTypeId).isEmpty());
    QCOMPARE(view->messageInput()->margin(), px(2));
    QVERIFY(view->titleBar()->isVisible());
    QVERIFY(view->titleBar()->isButtonVisible(crv::gui::HistoryTitleBar::CloseButton));
    QVERIFY(!view->titleBar()->isButtonVisible(crv::gui::HistoryTitleBar::SearchButton));
    // A chat's plain title, in black on the bar's white.
    crv::gui::HistoryTitleBar* bar = view->titleBar();
    QCOMPARE(bar->callScreenTitle(), QStringLiteral("Chats"));
    const QImage painted = bar->grab().toImage();
    const QRect area = bar->titleArea();
    const qreal ratio = painted.devicePixelRatio();
    int dark = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            dark += qGray(painted.pixel(QPoint(x, y) * ratio)) < 96 ? 1 : 0;
    }
    QVERIFY(dark > 0);

    QSignalSpy closed(panel, &CallChatPanel::historyCloseClicked);
    crv::gui::IconButton* close = view->titleBar()->button(crv::gui::HistoryTitleBar::CloseButton);
    QVERIFY(close->isVisible());
    QVERIFY(view->titleBar()->rect().contains(close->geometry()));
    QVERIFY(pointAt(close, close->rect().center()));
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!panel->isHistoryVisible());
    QVERIFY(!view->peer());
    QVERIFY(!side->isChatPanelOpen());
    QCOMPARE(screen->currentView(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!side->isVisible(), kWait);
    QCOMPARE(screen->callWidget()->geometry(), screen->rect());
}

// Both sections: the participants above the conversation, each half of the
// panel.
void TestCallScreen::chatPanelSplit()
{
    CallChatPanel* panel = openChat(true, true);
    QVERIFY(panel);
    CallParticipantsList* list = panel->participantsList();
    crv::gui::HistoryView* view = panel->historyView();
    QTRY_VERIFY_WITH_TIMEOUT(panel->splitter()->isVisible(), kWait);
    QCOMPARE(list->conferenceCall(), conference());
    QVERIFY(list->isVisible() && view->isVisible());
    const int half = panel->height() / 2;
    QCOMPARE(list->geometry(), QRect(0, 0, panel->width(), half));
    QCOMPARE(view->geometry(), QRect(0, half, panel->width(), panel->height() - half));
    QCOMPARE(panel->splitter()->y() + panel->splitter()->height() / 2, half);
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(list).size(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(view->history() && view->history()->findMessage(1), kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "callscreen_chat_panel_split"));

    // Its participants' close closes that section only.
    QSignalSpy closed(panel, &CallChatPanel::participantsCloseClicked);
    QTest::mouseClick(list->closeButton(), Qt::LeftButton, {},
                      list->closeButton()->rect().center());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!panel->isParticipantsVisible());
    QVERIFY(panel->isHistoryVisible());
    QVERIFY(callScreen()->sidePanel()->isChatPanelOpen());
}

void TestCallScreen::chatPanelDragLimits_data()
{
    QTest::addColumn<bool>("up");
    QTest::newRow("dragged to the top") << true;
    QTest::newRow("dragged to the bottom") << false;
}

// Dragging the handle stops where either part keeps 250 px.
void TestCallScreen::chatPanelDragLimits()
{
    QFETCH(bool, up);
    CallChatPanel* panel = openChat(true, true);
    QVERIFY(panel);
    QVERIFY(panel->height() >= 2 * px(250));
    QVERIFY(dragSplitter(panel, up ? 0 : panel->height() - 1));
    CallParticipantsList* list = panel->participantsList();
    crv::gui::HistoryView* view = panel->historyView();
    QTRY_COMPARE_WITH_TIMEOUT(up ? list->height() : view->height(), px(250), kWait);
    QCOMPARE(list->geometry().bottom() + 1, view->y());
    QCOMPARE(view->geometry().bottom(), panel->height() - 1);
    QCOMPARE(list->width(), panel->width());
    QCOMPARE(view->width(), panel->width());
    // A drag within the limits follows the pointer.
    const int middle = panel->height() / 2 + px(20);
    QVERIFY(dragSplitter(panel, middle));
    QTRY_COMPARE_WITH_TIMEOUT(list->height(), middle, kWait);
}

void TestCallScreen::chatPanelPartAlone_data()
{
    QTest::addColumn<bool>("hideHistory");
    QTest::newRow("participants alone") << true;
    QTest::newRow("conversation alone") << false;
}

// Hiding one part gives the other the whole panel without a splitter;
// showing it again starts at one half each, whatever was dragged before.
void TestCallScreen::chatPanelPartAlone()
{
    QFETCH(bool, hideHistory);
    CallChatPanel* panel = openChat(true, true);
    QVERIFY(panel);
    CallScreen* screen = callScreen();
    QVERIFY(dragSplitter(panel, 0));
    QTRY_COMPARE_WITH_TIMEOUT(panel->participantsList()->height(), px(250), kWait);
    QWidget* kept = hideHistory ? static_cast<QWidget*>(panel->participantsList())
                                : static_cast<QWidget*>(panel->historyView());
    QWidget* gone = hideHistory ? static_cast<QWidget*>(panel->historyView())
                                : static_cast<QWidget*>(panel->participantsList());
    if (hideHistory)
        screen->setChatVisible(false);
    else
        screen->setParticipantsVisible(false);
    QVERIFY(screen->sidePanel()->isChatPanelOpen());
    QVERIFY(!panel->splitter()->isVisible());
    QVERIFY(!gone->isVisible());
    QVERIFY(kept->isVisible());
    QCOMPARE(kept->geometry(), panel->rect());

    if (hideHistory)
        screen->setChatVisible(true);
    else
        screen->setParticipantsVisible(true);
    QVERIFY(panel->splitter()->isVisible());
    const int half = panel->height() / 2;
    QCOMPARE(panel->participantsList()->geometry(), QRect(0, 0, panel->width(), half));
    QCOMPARE(panel->historyView()->y(), half);
}

// Text typed in the call's conversation is its draft when the section
// closes and is there again when it opens.
void TestCallScreen::chatPanelKeepsDraft()
{
    CallChatPanel* panel = openChat(true, false);
    QVERIFY(panel);
    CallScreen* screen = callScreen();
    crv::gui::MessageInput* input = panel->historyView()->messageInput();
    QVERIFY(input->isVisible());
    input->textField()->setFocus();
    const QString typed = QStringLiteral("see you after the call");
    QTest::keyClicks(input->textField(), typed);
    QCOMPARE(input->text(), typed);

    screen->setChatVisible(false);
    QVERIFY(!panel->historyView()->peer());
    crv::base::History* history = rig_.model()->history(kChat, true);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);

    screen->setChatVisible(true);
    QCOMPARE(panel->historyView()->peer(), static_cast<crv::base::RVPeerData*>(chat()));
    QCOMPARE(input->text(), typed);
    // Folding the panel away keeps it too.
    screen->setParticipantsVisible(true);
    screen->setChatVisible(false);
    screen->setParticipantsVisible(false);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isVisible(), kWait);
    screen->setChatVisible(true);
    QCOMPARE(input->text(), typed);
    // Nothing left for the next test.
    input->clear();
    history->setDraftText(QString());
}

// What a stop runs first saves the chat panel's text as the chat's draft
// on the server; the panel keeps showing it.
void TestCallScreen::chatPanelDraftKeptForStop()
{
    CallChatPanel* panel = openChat(true, false);
    QVERIFY(panel);
    // A save an earlier test left on its way would count here, and its
    // answer could reset the field.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.context()->historiesManager()->isSavingDraft(), kWait);
    crv::gui::MessageInput* input = panel->historyView()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("notes from the call");
    QTest::keyClicks(input->textField(), typed);
    crv::base::History* history = rig_.model()->history(kChat, true);
    QVERIFY(!history->draft());
    const QByteArray peer = bytesOf(*chat()->inputPeer());
    store_->clear();

    bool ran = false;
    rig_.facade()->keepDrafts([&ran] { ran = true; });
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    QTRY_VERIFY_WITH_TIMEOUT(ran, kWait);
    const QList<testserver::HistoryRequest> saves =
        store_->requests(tl::conversation::TLPUpdateDraft::kTypeId);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().peer, peer);
    QCOMPARE(panel->historyView()->peer(), static_cast<crv::base::RVPeerData*>(chat()));
    QCOMPARE(input->text(), typed);

    // Text typed while saves are under way goes with the next stop.
    store_->clear();
    bool first = false;
    bool second = false;
    rig_.facade()->keepDrafts([&first] { first = true; });
    // The windows take no keys meanwhile: the text changes as a draft that
    // arrives would change it.
    input->textField()->moveCursor(QTextCursor::End);
    input->textField()->insertPlainText(QStringLiteral(", part two"));
    rig_.facade()->keepDrafts([&second] { second = true; });
    QCOMPARE(history->draft()->text(), typed + QStringLiteral(", part two"));
    QTRY_VERIFY_WITH_TIMEOUT(first && second, kWait);
    QVERIFY(!store_->requests(tl::conversation::TLPUpdateDraft::kTypeId).isEmpty());
    // Nothing left for the next test.
    input->clear();
    history->setDraftText(QString());
}

// The end of the call empties the chat panel: no sections, no peer, no
// conference, no splitter.
void TestCallScreen::chatPanelReset()
{
    CallChatPanel* panel = openChat(true, true);
    QVERIFY(panel);
    CallScreen* screen = callScreen();
    const QString typed = QStringLiteral("last words");
    QTest::keyClicks(panel->historyView()->messageInput()->textField(), typed);
    QVERIFY(rig_.leave());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isChatPanelOpen(), kWait);
    QVERIFY(!panel->isHistoryVisible());
    QVERIFY(!panel->isParticipantsVisible());
    QVERIFY(!panel->historyView()->peer());
    QVERIFY(!panel->historyView()->isVisible());
    QVERIFY(!panel->participantsList()->conferenceCall());
    QVERIFY(!panel->participantsList()->isVisible());
    QVERIFY(!panel->splitter()->isVisible());
    QVERIFY(!panel->isVisible());
    crv::base::History* history = rig_.model()->history(kChat, true);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    history->setDraftText(QString());
}

// The web panel slides in right of an open chat panel, which keeps its
// width, and out again, leaving the chat panel the whole side panel.
void TestCallScreen::chatPanelBesideWebPanel()
{
    CallChatPanel* panel = openChat(true, false);
    QVERIFY(panel);
    CallScreen* screen = callScreen();
    CallSidePanel* side = screen->sidePanel();
    const int chatWidth = panel->width();
    QCOMPARE(side->width(), chatWidth);
    screen->setSidePanelPage(2);
    QTRY_VERIFY_WITH_TIMEOUT(!side->isAnimating() && screen->splitter()->isVisible(), kWait);
    QCOMPARE(side->width(), chatWidth + side->stackWidth());
    QCOMPARE(panel->geometry(), QRect(0, 0, chatWidth, side->height()));
    QCOMPARE(side->stack()->geometry(),
             QRect(chatWidth, 0, side->width() - chatWidth, side->height()));
    QVERIFY(panel->isVisible() && side->stack()->isVisible());
    QCOMPARE(panel->historyView()->peer(), static_cast<crv::base::RVPeerData*>(chat()));

    screen->setSidePanelPage(0);
    QTRY_VERIFY_WITH_TIMEOUT(!side->isAnimating() && screen->splitter()->isVisible(), kWait);
    QVERIFY(!side->stack()->isVisible());
    QCOMPARE(side->width(), chatWidth);
    QCOMPARE(panel->geometry(), side->rect());
    QVERIFY(side->isChatPanelOpen());
}

void TestCallScreen::chatPanelLetsDeletedGo_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("conversation deleted") << true;
    QTest::newRow("history cleared") << false;
}

// The server's word that the conversation of a one-to-one call was deleted
// takes it out of the call's chat: what would bring its newest messages asks
// the server nothing. A cleared history stays shown and takes new messages.
void TestCallScreen::chatPanelLetsDeletedGo()
{
    QFETCH(bool, deleted);
    QVERIFY(place(QRect(rig_.window()->QWidget::screen()->geometry().topLeft() + QPoint(20, 40),
                        QSize(900, 720))));
    rig_.enter(Situation{-1, false, true, crv::Participant, true, false, crv::ACTIVE});
    QTRY_VERIFY_WITH_TIMEOUT(callScreen() && callScreen()->isActive(), kWait);
    CallScreen* screen = callScreen();
    screen->setChatVisible(true);
    auto* panel = qobject_cast<CallChatPanel*>(screen->sidePanel()->chatPanel());
    QVERIFY(panel);
    crv::gui::HistoryView* view = panel->historyView();
    crv::base::RVUser* other = rig_.model()->user(callviewtest::kOther);
    QVERIFY(other);
    QCOMPARE(view->peer(), static_cast<crv::base::RVPeerData*>(other));
    crv::base::History* history = view->history();
    QVERIFY(history);
    const QByteArray input = bytesOf(*other->inputPeer());
    const auto asked = [&] {
        int count = 0;
        for (const testserver::HistoryRequest& request :
             store_->requests(tl::messages::TLPGetHistory::kTypeId))
            count += request.peer == input ? 1 : 0;
        return count;
    };
    // The first slice came and the list asks no more.
    QTRY_VERIFY_WITH_TIMEOUT(asked() > 0 && history->topLoaded() != 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view->content()->loadTimer().isActive(), kWait);
    const int before = asked();

    using namespace tl::core;
    const auto peer = QSharedPointer<tl::TL_peerUser>::create(TLint(qint32(callviewtest::kOther)));
    if (deleted)
        rig_.updates->appendUser(
            dialogtest::kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateDeleteConversation>::create(
                TLint(dialogtest::kOrganization), peer, TLint(1700000000), TLint(0), TLint(0)));
    else
        rig_.updates->appendUser(dialogtest::kOrganization,
                                 QSharedPointer<tl::updates::TL_userUpdateDeleteHistory>::create(
                                     TLint(dialogtest::kOrganization), peer,
                                     TLint(history->topMessageId()), TLint(0), TLint(0)));
    QTRY_VERIFY_WITH_TIMEOUT(deleted ? !view->history() : history->isEmpty(), kWait);
    QVERIFY(panel->isHistoryVisible());
    QCOMPARE(view->content()->history(), deleted ? nullptr : history);
    QCOMPARE(view->peer(), deleted ? nullptr : static_cast<crv::base::RVPeerData*>(other));

    view->showLastMessage();
    view->activate();
    if (!deleted) {
        // Still the list's: a message that comes now is placed in it.
        using namespace tl::core;
        const qint32 next = history->topMessageId() + 1;
        const auto message = QSharedPointer<tl::TL_message>::create(
            TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(next),
            msgrig::senderOf(qint32(callviewtest::kOther)), msgrig::userPeer(qint32(rig_.selfId())),
            TLint(1700100000), msgrig::richText(QStringLiteral("after the clearing")),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        rig_.updates->appendUser(
            dialogtest::kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                TLint(dialogtest::kOrganization), message, TLlong(0), TLint(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!history->isEmpty(), kWait);
        QCOMPARE(view->content()->history(), history);
        QCOMPARE(history->lastMessage() ? history->lastMessage()->id() : 0, next);
        return;
    }
    // A request sent now arrives after anything the list would have sent.
    using FullUser = tl::users::TLPGetFullUser;
    const int barrier = rig_.arrivals(FullUser::kTypeId);
    rig_.context()->apiWrapper()->requestFullUserInfo(other);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(FullUser::kTypeId) > barrier, kWait);
    QCOMPARE(asked(), before);
    // Opened anew from the call, it is asked for again.
    screen->setChatVisible(false);
    screen->setChatVisible(true);
    QCOMPARE(view->peer(), static_cast<crv::base::RVPeerData*>(other));
    QTRY_VERIFY_WITH_TIMEOUT(asked() > before, kWait);
}

// A one-to-one call's chat open on the call screen, then floated and
// brought back: the panel is shut and so is its button, so one click
// opens the chat again.
void TestCallScreen::chatButtonAfterFloating()
{
    rig_.enter(Situation{-1, false, true, crv::Participant, true, false, crv::ACTIVE});
    QTRY_VERIFY_WITH_TIMEOUT(callScreen() && callScreen()->isActive(), kWait);
    CallScreen* screen = callScreen();
    CallSidePanel* side = screen->sidePanel();
    crv::gui::IconButton* chatButton =
        screen->callWidget()->controlPanel()->button(CallControlPanel::ChatButton)->iconButton();
    QTRY_VERIFY_WITH_TIMEOUT(chatButton->isVisible(), kWait);
    QTest::mouseClick(chatButton, Qt::LeftButton, {}, chatButton->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(side->isHistoryOpen() && !side->isAnimating(), kWait);
    QVERIFY(buttonChecked(CallControlPanel::ChatButton));

    rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    QCOMPARE(rig_.facade()->callGuiMode(), int(gm::Floating));
    QVERIFY(!side->isChatPanelOpen());
    rig_.facade()->setCallGuiMode(gm::InMainWindow);
    QTRY_VERIFY_WITH_TIMEOUT(screen->isActive() && screen->mode() == CallScreen::ModeCall, kWait);
    QVERIFY(!side->isChatPanelOpen());
    QVERIFY(!buttonChecked(CallControlPanel::ChatButton));
    QVERIFY(!buttonChecked(CallControlPanel::ParticipantsButton));
    QVERIFY(!webViewChecked());

    QTRY_VERIFY_WITH_TIMEOUT(chatButton->isVisible(), kWait);
    QTest::mouseClick(chatButton, Qt::LeftButton, {}, chatButton->rect().center());
    QVERIFY(side->isHistoryOpen());
    QVERIFY(buttonChecked(CallControlPanel::ChatButton));
    QTRY_VERIFY_WITH_TIMEOUT(!side->isAnimating(), kWait);
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallScreen>(argc, argv);
}
