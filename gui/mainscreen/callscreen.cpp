/*
 * Shows a call in the main window: CallScreen holds the join preview, the call widget and a
 * CallSidePanel, and setMode() picks which are seen. The side panel puts the chat panel left and a
 * stack of pages right; page 0 means the stack is shut, 1 the participants, 2 the medical page.
 * stackOffset_ runs from the stack's width (out) to 0 (in), and its steps go through
 * layoutPanels(), which resizes panel and window and signals CallScreen. The splitter is hidden
 * while the stack slides, and placeSplitter() brings it back at the end.
 */
#include "gui/mainscreen/callscreen.h"

#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/calljoinwidget.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callwidget.h"
#include "gui/callscreens/medicalpanel.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/theme/color.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/splitter.h"
#include "gui/windows/mainwindow.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace crv::gui {
namespace {

int px(int n)
{
    return scaled(n, style.scale);
}

// The stack's and the chat panel's width limits.
constexpr int kStackMinimum = 300;
constexpr int kStackMaximum = 500;
constexpr int kChatMinimum = 280;
constexpr int kChatMaximum = 400;

// A static inside the function exists from its first use, so the maker can be set before any panel
// is built. CallSidePanel reads it only in its constructor: a maker set later has no effect on a
// panel that already exists.
CallSidePanel::ChatPanelMaker& chatPanelMaker()
{
    static CallSidePanel::ChatPanelMaker maker;
    return maker;
}

base::RVPeerData* callPeer()
{
    CallEntity* call = calls::CallWatcher::callEntity();
    return call ? call->peer() : nullptr;
}

bool isCallActive()
{
    CallEntity* call = calls::CallWatcher::callEntity();
    return call && call->isActive();
}

int facadeMode()
{
    return UiFacade::instance()->callGuiMode();
}

}  // namespace

AbstractCallChatPanel::AbstractCallChatPanel(QWidget* parent) : RVWidget(parent) {}

AbstractCallChatPanel::~AbstractCallChatPanel() = default;

CallSidePanel::CallSidePanel(CallScreen* callScreen, base::Context* context)
    : RVWidget(callScreen),
      base::ContextMember(context),
      stack_(new QStackedWidget(this)),
      participantsList_(new CallParticipantsList(stack_, callScreen)),
      medicalPage_(new MedicalPanel(stack_, callScreen)),
      stackOffset_(&easeOutCubicRoot, [this] { layoutPanels(); })
{
    stack_->addWidget(participantsList_);
    stack_->addWidget(medicalPage_);
    connect(participantsList_, &CallParticipantsList::closeClicked, this,
            &CallSidePanel::participantsCloseClicked);
    connect(medicalPage_, &MedicalPanel::closeClicked, this, &CallSidePanel::medicalCloseClicked);
    const int height = callScreen ? callScreen->height() : 0;
    // Without a maker the panel has no chat, and the chat methods below return early or answer
    // false.
    if (const ChatPanelMaker& maker = chatPanelMaker())
        chatPanel_ = maker(this, callScreen);
    if (chatPanel_) {
        connect(chatPanel_, &AbstractCallChatPanel::participantsCloseClicked, this,
                &CallSidePanel::participantsCloseClicked);
        connect(chatPanel_, &AbstractCallChatPanel::historyCloseClicked, this,
                &CallSidePanel::historyCloseClicked);
        // Starts midway between the limits: (280 + 400) / 2 = 340 at scale 1. The stack gets 400
        // the same way.
        chatPanel_->resize((chatPanelMinimumWidth() + chatPanelMaximumWidth()) / 2, height);
        chatPanel_->hide();
    }
    stack_->resize((stackMinimumWidth() + stackMaximumWidth()) / 2, height);
    stack_->hide();
    // An offset of the full width means slid out. layoutPanels() takes an offset of 0 at rest for
    // an open stack, so this must match the hidden one.
    stackOffset_.setValue(float(stack_->width()));
    resize(0, height);
}

CallSidePanel::~CallSidePanel() = default;

void CallSidePanel::setChatPanelMaker(ChatPanelMaker maker)
{
    chatPanelMaker() = std::move(maker);
}

int CallSidePanel::chatPanelMinimumWidth()
{
    return px(kChatMinimum);
}

int CallSidePanel::chatPanelMaximumWidth()
{
    return px(kChatMaximum);
}

bool CallSidePanel::isHistoryOpen() const
{
    return chatPanel_ && chatPanel_->isHistoryVisible();
}

bool CallSidePanel::isParticipantsOpen() const
{
    return chatPanel_ && chatPanel_->isParticipantsVisible();
}

// Alone, the chat fills the panel. Beside the stack it keeps its own width within the limits, so
// at scale 1 a chat 450 wide gives 400 and the stack takes the rest.
int CallSidePanel::chatPanelWidth() const
{
    if (!chatOpen_)
        return 0;
    if (stackPage_ == 0)
        return width();
    return std::clamp(chatPanel_->width(), chatPanelMinimumWidth(), chatPanelMaximumWidth());
}

void CallSidePanel::setHistoryOpen(bool open, bool animate)
{
    if (!chatPanel_)
        return;
    // The two sections share one panel, which shuts only when the other is closed too: hiding the
    // history with the participants visible leaves it open.
    setChatPanelOpen(open || isParticipantsOpen(), animate);
    chatPanel_->setHistoryVisible(open);
}

void CallSidePanel::setParticipantsOpen(bool open, bool animate)
{
    if (!chatPanel_)
        return;
    setChatPanelOpen(open || isHistoryOpen(), animate);
    chatPanel_->setParticipantsVisible(open);
}

void CallSidePanel::setChatPanelOpen(bool open, bool animate)
{
    if (!chatPanel_ || open == chatOpen_)
        return;
    // The panel widens or narrows by the chat panel's width at once.
    const int chatWidth = chatPanel_->width();
    // The width is summed from the open parts as they were before the change. Opening a 340 chat
    // beside a 400 stack gives base 400 and extra 340, so 740; closing goes from 740 back to 400.
    baseWidth_ = (isStackShown() ? stackWidth() : 0) + (chatOpen_ ? chatWidth : 0);
    QWidget* mainWindow = window();
    windowBaseWidth_ = mainWindow ? mainWindow->width() : 0;
    if (!open) {
        chatPanel_->updatePeer(nullptr);
        chatPanel_->hide();
    }
    // Set before the resize below, whose resizeEvent() lays the panels out by this flag.
    chatOpen_ = open;
    if (open) {
        chatPanel_->setGeometry(0, 0, chatWidth, height());
        chatPanel_->updatePeer(callPeer());
        chatPanel_->show();
        chatPanel_->raise();
        show();
    }
    const int extra = open ? chatWidth : -chatWidth;
    if (animate) {
        resizeWithWindow(extra);
    } else {
        // Opened for the call, not by the user: the panel takes its room
        // from the call and the main window keeps the width it has.
        resize(std::max(0, baseWidth_ + extra), height());
    }
    extraWidth_ = 0;
    layoutPanels();
}

int CallSidePanel::stackMinimumWidth()
{
    return px(kStackMinimum);
}

int CallSidePanel::stackMaximumWidth()
{
    return px(kStackMaximum);
}

int CallSidePanel::stackWidth() const
{
    return stack_->width();
}

void CallSidePanel::setConference(base::ConferenceCall* conference)
{
    conference_ = conference;
    participantsList_->setConferenceCall(conference);
    if (chatPanel_)
        chatPanel_->setConferenceCall(conference);
    medicalPage_->setVisitId(conference ? visitIdOf(conference->peer()) : QString());
    base::RVModel* model = context() ? context()->model() : nullptr;
    const base::RVUser* self = model && model->selfUser() ? model->selfUser()->toUser() : nullptr;
    medicalPage_->setButtonsVisible(self && self->accountType() == 1);
    layoutPanels();
}

void CallSidePanel::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // The chat's metadata changed: its visit id may have.
    if (!peer || peer != callPeer() || !(flags & base::RVPeerData::AnonymousChatMetadata) ||
        !(peer->isChat() || peer->isAnonymousChat()))
        return;
    medicalPage_->setVisitId(visitIdOf(peer));
}

// Shuts everything at once, without a slide. windowGrowth_ is not among the values cleared here;
// giveBackWindowWidth() needs it to know how much the window has to shrink.
void CallSidePanel::resetPanels()
{
    stackOffset_.setValue(float(stackWidth()));
    baseWidth_ = 0;
    extraWidth_ = 0;
    stackPage_ = 0;
    medicalPage_->setVisitId(QString());
    stack_->hide();
    if (chatPanel_) {
        chatPanel_->reset();
        chatPanel_->hide();
    }
    chatOpen_ = false;
    giveBackWindowWidth();
}

// Works out the widths as if the slide in the new direction had begun at rest, so that turning
// round midway makes no jump. With a 400 stack at offset 150, opening has added 250. Closing from
// there takes extra -150, making the base width() + 150, the fully open width, and the slide ends
// 400 below that.
void CallSidePanel::takeBaseWidths()
{
    // The slide's extra width at the current offset, in the new direction.
    const int offset = qRound(stackOffset_.value());
    const int extra = stackPage_ != 0 ? stackWidth() - offset : -offset;
    baseWidth_ = width() - extra;
    QWidget* mainWindow = window();
    windowBaseWidth_ = (mainWindow ? mainWindow->width() : 0) - extra;
    extraWidth_ = extra;
}

void CallSidePanel::setStackPage(int page, bool animate)
{
    if (page == stackPage_ && stackOffset_.isFinished())
        return;
    // Only going between shut and open slides; pages 1 and 2 swap in place.
    const bool change = (stackPage_ == 0) != (page == 0);
    stackPage_ = page;
    if (page == 2)
        stack_->setCurrentWidget(medicalPage_);
    else if (page == 1)
        stack_->setCurrentWidget(participantsList_);
    if (change) {
        // From rest, the stack starts to the left of its place and beneath the chat, so it seems
        // to slide out from under it. A slide being reversed keeps its current position.
        if (page != 0 && stackOffset_.isFinished()) {
            stack_->setGeometry(chatPanelWidth() - stackWidth(), 0, stackWidth(), height());
            stack_->show();
            stack_->raise();
            if (chatOpen_)
                chatPanel_->raise();
        }
        // Needs the new stackPage_ and the old offset, so it stands between the two changes.
        takeBaseWidths();
        const float target = page != 0 ? 0.0f : float(stackWidth());
        if (animate) {
            if (chatOpen_)
                chatPanel_->hideHistoryScrollBar();
            // Marks the slide before it starts; layoutPanels() looks for the mark at the last
            // step.
            animationPending_ = true;
            stackOffset_.start(stackOffset_.value(), target, kSlideMs);
        } else {
            // No width changes on this path: the caller sizes the panel first, as setMode() does.
            stackOffset_.setValue(target);
            layoutPanels();
        }
    }
    if (page != 0)
        show();
}

// Sets widths counted from the base widths, not steps added to the current ones. That matters
// because resize() can return through resizeEvent() into layoutPanels() and here again: the second
// pass asks for the same sizes, so it ends.
void CallSidePanel::resizeWithWindow(int extra)
{
    extraWidth_ = extra;
    resize(std::max(0, baseWidth_ + extra), height());
    QWidget* mainWindow = window();
    // A maximised window keeps its size; the call then gives up the room.
    if (!mainWindow || mainWindow == this || mainWindow->isMaximized())
        return;
    QScreen* screen = mainWindow->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    int target = windowBaseWidth_ + extra;
    if (screen) {
        // The window's frame stays on the screen too.
        const QRect frame = mainWindow->frameGeometry();
        const int frameWidth = frame.width() - mainWindow->width();
        // right() is inclusive, hence the + 1. On a 1920 wide screen starting at 0, a frame at
        // 1000 with 16 of border leaves 1920 - 1000 - 16 = 904.
        target = std::min(target, screen->geometry().right() + 1 - frame.left() - frameWidth);
    }
    // Narrowing gives back no more than the panel took.
    const int before = mainWindow->width();
    // If that window was 800 and wanted 1200, it grew by only 104. Closing a 400 stack asks for
    // 904 - 400 = 504, and this limit holds it at 904 - 104 = 800.
    target = std::max(target, before - windowGrowth_);
    mainWindow->resize(target, mainWindow->height());
    // The width really reached is counted, since the window may not take the size asked for.
    windowGrowth_ = std::max(0, windowGrowth_ + mainWindow->width() - before);
}

void CallSidePanel::giveBackWindowWidth()
{
    QWidget* mainWindow = window();
    // Taken and zeroed at once, so a second reset gives back nothing more; a maximised window
    // drops the amount.
    const int growth = std::exchange(windowGrowth_, 0);
    if (growth <= 0 || !mainWindow || mainWindow == this || mainWindow->isMaximized())
        return;
    if (mainWindow->windowState() & Qt::WindowMinimized) {
        // Resizing a minimised window maps it again, which undoes the
        // minimising (the call leaves the window just then, to float): the
        // width goes back once the window is restored.
        deferredGiveBack_ += growth;
        mainWindow->installEventFilter(this);
        return;
    }
    mainWindow->resize(mainWindow->width() - growth, mainWindow->height());
}

bool CallSidePanel::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* mainWindow = window();
    if (watched == mainWindow && event->type() == QEvent::WindowStateChange &&
        !(mainWindow->windowState() & Qt::WindowMinimized)) {
        // One restore settles the whole deferred amount, so the filter is no longer needed. The
        // event itself is passed on below.
        mainWindow->removeEventFilter(this);
        const int growth = std::exchange(deferredGiveBack_, 0);
        if (growth > 0 && !mainWindow->isMaximized())
            mainWindow->resize(mainWindow->width() - growth, mainWindow->height());
    }
    return RVWidget::eventFilter(watched, event);
}

void CallSidePanel::layoutPanels()
{
    if (stackOffset_.isFinished() && animationPending_) {
        // The slide's last step: the full width in or out.
        const int offset = qRound(stackOffset_.value());
        // Comes before the placing below, which divides up the final width.
        resizeWithWindow(stackPage_ != 0 ? stackWidth() - offset : -offset);
    }
    if (stackOffset_.isFinished()) {
        // At rest, any offset but 0 means the stack is out. stackPage_ is settled first, because
        // chatPanelWidth() depends on it.
        if (stackOffset_.value() != 0.0f) {
            stackPage_ = 0;
            stack_->hide();
        }
        const int chatWidth = chatPanelWidth();
        if (chatOpen_)
            chatPanel_->setGeometry(0, 0, chatWidth, height());
        if (stackPage_ != 0)
            stack_->setGeometry(chatWidth, 0, width() - chatWidth, height());
        else if (!chatOpen_)
            hide();
        participantsList_->updateLayout();
        extraWidth_ = 0;
        // Cleared before the signal, whose slot lays things out and could otherwise get here again
        // and emit twice.
        if (animationPending_) {
            animationPending_ = false;
            emit animationFinished();
        }
        return;
    }
    const int offset = qRound(stackOffset_.value());
    if (chatOpen_)
        chatPanel_->setGeometry(0, 0, chatPanel_->width(), height());
    // Both parts keep their full widths and only the stack's left edge moves: chat 340 and offset
    // 150 put a 400 stack at 190, ending at 590, which is the panel's width at that step.
    stack_->setGeometry((chatOpen_ ? chatPanel_->width() : 0) - offset, 0, stackWidth(), height());
    resizeWithWindow(stackPage_ != 0 ? stackWidth() - offset : -offset);
    emit animated();
}

void CallSidePanel::showEvent(QShowEvent* event)
{
    RVWidget::showEvent(event);
    if (QWidget* screen = parentWidget())
        resize(width(), screen->height());
    if (chatOpen_)
        chatPanel_->updatePeer(callPeer());
}

void CallSidePanel::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    layoutPanels();
}

CallScreen::CallScreen(QWidget* mainWindow, base::Context* context)
    : AbstractScreen(mainWindow),
      base::ContextMember(context),
      callWidget_(new CallWidget(this, InMainWindow, QSize(px(120), px(120)))),
      joinWidget_(new CallJoinWidget(this)),
      sidePanel_(new CallSidePanel(this, context)),
      splitter_(new Splitter(this, 0, nullptr, nullptr, gui::style.px10, 0))
{
    callWidget_->hide();
    joinWidget_->hide();
    sidePanel_->hide();
    splitter_->setColors(Color(52, 52, 52, 255), Color(94, 118, 142, 255));
    splitter_->hide();

    connect(callWidget_, &CallWidget::videoClicked, this, &CallScreen::videoClicked);
    connect(callWidget_, &CallWidget::videoHovered, this, &CallScreen::videoHovered);
    connect(callWidget_, &CallWidget::scrollVideosButtonClicked, this,
            &CallScreen::scrollVideosButtonClicked);
    connect(callWidget_, &CallWidget::webViewToggled, this,
            [this](bool on) { setSidePanelPage(on ? 2 : 0); });
    connect(callWidget_, &CallWidget::chatToggled, this, &CallScreen::setChatVisible);
    connect(callWidget_, &CallWidget::participantsToggled, this,
            &CallScreen::setParticipantsVisible);
    connect(sidePanel_, &CallSidePanel::historyCloseClicked, this,
            [this] { setChatVisible(false); });
    connect(sidePanel_, &CallSidePanel::participantsCloseClicked, this,
            [this] { setParticipantsVisible(false); });
    connect(sidePanel_, &CallSidePanel::medicalCloseClicked, this, &CallScreen::onMedicalClosed);
    // The call widget has to follow the panel's width at each step of the slide.
    connect(sidePanel_, &CallSidePanel::animated, this, &CallScreen::layoutWidgets);
    connect(sidePanel_, &CallSidePanel::animationFinished, this,
            &CallScreen::onPanelAnimationFinished);
    connect(splitter_, &Splitter::moved, this, &CallScreen::layoutWidgets);
    connect(UiFacade::instance(), &UiFacade::mainWndStateChanged, this,
            &CallScreen::onMainWindowStateChanged);
}

CallScreen::~CallScreen()
{
    // The participants list lets go of its menu, a child of this screen,
    // while both still live.
    delete sidePanel_;
}

bool CallScreen::isConferenceCall() const
{
    CallEntity* call = callEntity();
    return call && call->state() != INACTIVE && call->isConference();
}

void CallScreen::activate()
{
    joinWidget_->activate();
    joinWidget_->setGeometry(rect());
    callWidget_->setGeometry(rect());
}

void CallScreen::afterActivate()
{
    if (active_)
        return;
    active_ = true;
    // A conference opens with its participants.
    if (isConferenceCall()) {
        // Opened before setMode(), which restores the side panel only if rememberedChatOpen_ or a
        // remembered page is set.
        sidePanel_->setParticipantsOpen(true, false);
        // Without a chat panel there is nothing to open.
        rememberedChatOpen_ = sidePanel_->isChatPanelOpen();
    }
    // The join preview shown just before the switch stays.
    if (mode_ != ModeJoin)
        setMode(ModeCall);
}

void CallScreen::leaveCall()
{
    // Cleared first, so a state change or hide that arrives while the mode is switched returns at
    // once.
    active_ = false;
    if (mode_ == ModeCall) {
        callWidget_->deactivate();
        rememberedStackPage_ = sidePanel_->stackPage();
        rememberedPanelWidth_ = sidePanel_->isVisible() ? sidePanel_->width() : 0;
        const int mode = facadeMode();
        // A live call goes on outside the main window: with capture source id -1 it floats,
        // otherwise it takes the screen sharing mode. A call already floating or full screen keeps
        // its mode.
        if (isCallActive() && mode != Floating && mode != FullScreen) {
            CallEntity* call = callEntity();
            UiFacade::instance()->setCallGuiMode(
                call->desktopCaptureSourceId().id == -1 ? Floating : ScreenSharing);
        }
    }
    setMode(ModeNone);
}

void CallScreen::aboutToHide()
{
    if (active_)
        leaveCall();
}

void CallScreen::keepDrafts()
{
    // The chat panel's conversation view.
    AbstractCallChatPanel* panel = sidePanel_ ? sidePanel_->chatPanel() : nullptr;
    if (!panel)
        return;
    // findChildren() searches all levels, and saveDraft() does nothing in views that do not
    // override it.
    for (AbstractView* view : panel->findChildren<AbstractView*>())
        view->saveDraft();
}

void CallScreen::cleanup() {}

bool CallScreen::isExclusive()
{
    return false;
}

int CallScreen::currentView()
{
    // The chat panel hosts the call chat's conversation view.
    return sidePanel_->isChatPanelOpen() ? 2 : 0;
}

void CallScreen::showJoin(const base::JoinableConferenceCall& call)
{
    // Stays set for the preview, because setMode() clears the conference call for ModeNone only.
    setConferenceCall(call.call);
    joinWidget_->setJoinableCall(call);
    setMode(ModeJoin);
}

// The second size is the side panel's, so the limits add up over its open parts: at scale 1 from
// 580 to 900 with both, from 280 to 400 with the chat alone.
void CallScreen::setSplitterLimits()
{
    const bool stack = sidePanel_->isStackShown();
    const bool chat = sidePanel_->isChatPanelOpen();
    splitter_->setSecondSizeLimits((stack ? CallSidePanel::stackMinimumWidth() : 0) +
                                       (chat ? CallSidePanel::chatPanelMinimumWidth() : 0),
                                   (stack ? CallSidePanel::stackMaximumWidth() : 0) +
                                       (chat ? CallSidePanel::chatPanelMaximumWidth() : 0));
}

// ModeNone and ModeJoin both shut the side panel and forget the remembered state; they differ in
// the join widget and the conference call. ModeCall brings the panel back for a conference, so
// rememberedChatOpen_ and rememberedStackPage_ have to be set before this is called.
void CallScreen::setMode(int mode)
{
    mode_ = mode;
    if (mode == ModeNone || mode == ModeJoin) {
        if (mode == ModeNone) {
            setConferenceCall(nullptr);
            joinWidget_->setCameraEnabled(false);
            joinWidget_->hide();
        } else {
            joinWidget_->setCameraEnabled(true);
            joinWidget_->show();
        }
        callWidget_->deactivate();
        callWidget_->hide();
        sidePanel_->setConference(nullptr);
        sidePanel_->resetPanels();
        sidePanel_->hide();
        // The panels are shut: their buttons must not stay checked.
        callWidget_->setChatChecked(false);
        callWidget_->setParticipantsChecked(false);
        callWidget_->setWebViewChecked(false);
        splitter_->setWidgets(nullptr, nullptr);
        splitter_->hide();
        rememberedChatOpen_ = false;
        rememberedStackPage_ = 0;
        rememberedPanelWidth_ = 0;
        layoutWidgets();
        return;
    }
    joinWidget_->setCameraEnabled(false);
    joinWidget_->hide();
    callWidget_->activate();
    callWidget_->show();
    CallEntity* call = callEntity();
    if (isConferenceCall() && (rememberedChatOpen_ || rememberedStackPage_ != 0)) {
        setConferenceCall(call->conferenceCall());
        // An open chat panel alone keeps the width it opened with.
        int width = rememberedPanelWidth_;
        if (width <= 0 && sidePanel_->isChatPanelOpen() && rememberedStackPage_ == 0)
            width = sidePanel_->width();
        if (width <= 0)
            width = (CallSidePanel::stackMinimumWidth() + CallSidePanel::stackMaximumWidth()) / 3;
        // Sized before setStackPage(), which without animation only divides the width it finds.
        sidePanel_->resize(width, height());
        sidePanel_->show();
        sidePanel_->setConference(call->conferenceCall());
        if (rememberedChatOpen_ && !sidePanel_->isChatPanelOpen())
            sidePanel_->setParticipantsOpen(true, false);
        sidePanel_->setStackPage(rememberedStackPage_, false);
        // The ratio is the call's share: a 1200 wide screen and a 400 panel give 800 / 1200, about
        // 0.67. The test keeps a screen of width 0 from dividing by zero.
        if (this->width() > 0)
            splitter_->setRatio(float(this->width() - width) / float(this->width()));
        setSplitterLimits();
        splitter_->setWidgets(callWidget_, sidePanel_);
        splitter_->showOnTop();
        const bool chat = sidePanel_->isChatPanelOpen();
        callWidget_->setChatChecked(chat && sidePanel_->isHistoryOpen());
        callWidget_->setParticipantsChecked(chat && sidePanel_->isParticipantsOpen());
        callWidget_->setWebViewChecked(rememberedStackPage_ == 2);
    }
    layoutWidgets();
}

void CallScreen::setSidePanelPage(int page)
{
    if (page == sidePanel_->stackPage())
        return;
    rememberedStackPage_ = page;
    const bool wasShown = sidePanel_->isStackShown();
    sidePanel_->setStackPage(page, true);
    callWidget_->setWebViewChecked(page == 2);
    // Only opening or closing the stack moves the widths, so only then is the splitter detached.
    // onPanelAnimationFinished() attaches it again.
    if (wasShown != (page != 0)) {
        splitter_->setWidgets(nullptr, nullptr);
        splitter_->hide();
        if (page != 0)
            sidePanel_->show();
    }
    layoutWidgets();
}

void CallScreen::setChatVisible(bool visible)
{
    setChatSection(true, visible);
}

void CallScreen::setParticipantsVisible(bool visible)
{
    setChatSection(false, visible);
}

void CallScreen::setChatSection(bool history, bool visible)
{
    if (!sidePanel_->chatPanel() ||
        (history ? sidePanel_->isHistoryOpen() : sidePanel_->isParticipantsOpen()) == visible)
        return;
    const bool other = history ? sidePanel_->isParticipantsOpen() : sidePanel_->isHistoryOpen();
    // The chat panel opens with the first section and closes with the last; a change in between
    // leaves the splitter alone.
    if ((visible || other) != sidePanel_->isChatPanelOpen()) {
        rememberedChatOpen_ = visible;
        splitter_->setWidgets(nullptr, nullptr);
        splitter_->hide();
        if (visible)
            sidePanel_->show();
    }
    if (history) {
        sidePanel_->setHistoryOpen(visible, true);
        callWidget_->setChatChecked(visible);
    } else {
        sidePanel_->setParticipantsOpen(visible, true);
        callWidget_->setParticipantsChecked(visible);
    }
    // The chat opens without a slide, so the splitter can return now. If the stack is sliding, the
    // end of that slide brings it back.
    if (!sidePanel_->isAnimating())
        placeSplitter();
}

void CallScreen::onContextReset()
{
    // The chat beside the call loses its history with the model and would
    // stay open with nothing in it: once the reset is through, its section
    // closes as its close button closes it.
    if (!sidePanel_->isHistoryOpen())
        return;
    // The state is tested again since it may change before the timer runs; with this as context,
    // the call is dropped if the screen is gone.
    QTimer::singleShot(0, this, [this] {
        if (sidePanel_->isHistoryOpen())
            setChatVisible(false);
    });
}

void CallScreen::onMedicalClosed()
{
    // With the splitter hidden, layoutWidgets() follows the panel's own width during the slide.
    splitter_->hide();
    sidePanel_->setStackPage(0, true);
    rememberedStackPage_ = 0;
    callWidget_->setWebViewChecked(false);
}

void CallScreen::onPanelAnimationFinished()
{
    placeSplitter();
}

void CallScreen::placeSplitter()
{
    if (sidePanel_->isStackShown() || sidePanel_->isChatPanelOpen()) {
        // Takes the ratio from the widths now in use, so that the splitter does not start from an
        // old one.
        if (width() > 0)
            splitter_->setRatio(float(callWidget_->width()) / float(width()));
        setSplitterLimits();
        splitter_->setArea(rect());
        splitter_->setWidgets(callWidget_, sidePanel_);
        splitter_->showOnTop();
    } else {
        splitter_->setWidgets(nullptr, nullptr);
        splitter_->hide();
        sidePanel_->hide();
    }
    layoutWidgets();
}

// Nothing open gives the call the whole area. During a slide, or while the splitter is hidden, the
// panel keeps its own width and the call gets the rest. Otherwise the splitter divides the area.
void CallScreen::layoutWidgets()
{
    if (!sidePanel_->isStackShown() && !sidePanel_->isChatPanelOpen() &&
        !sidePanel_->isAnimating()) {
        callWidget_->setGeometry(rect());
    } else if (sidePanel_->isAnimating() || splitter_->isHidden()) {
        const int callWidth = std::max(0, width() - sidePanel_->width());
        callWidget_->setGeometry(0, 0, callWidth, height());
        // right() is inclusive: a call 800 wide ends at 799, and px1 of 1 puts the panel at 800.
        sidePanel_->move(callWidget_->geometry().right() + gui::style.px1, 0);
    } else {
        splitter_->setArea(rect());
        splitter_->updateLayout();
    }
    joinWidget_->setGeometry(rect());
}

QWidget* CallScreen::callScreenWidget()
{
    return this;
}

base::Context* CallScreen::callScreenContext() const
{
    return context();
}

tsubscriptionid CallScreen::centralSubscriptionId() const
{
    return callWidget_->centralSubscriptionId();
}

tsubscriptionid CallScreen::subscriptionForParticipant(const base::CallParticipantId& id) const
{
    return callWidget_->subscriptionForParticipant(id);
}

void CallScreen::showParticipantVideo(const base::CallParticipantId& id)
{
    callWidget_->showParticipantVideo(id);
}

void CallScreen::selectVideo(tsubscriptionid subscriptionId)
{
    callWidget_->selectVideo(subscriptionId);
}

// Ignored while the screen is not active. Connecting opens the participants and records that
// before setMode(), for the same reason as in afterActivate(), and it also moves on from the join
// preview.
void CallScreen::callStateChanged(CallStates state)
{
    if (!active_)
        return;
    CallEntity* call = callEntity();
    if (state == INACTIVE) {
        leaveCall();
    } else if (state == ACTIVE && call && call->isConference()) {
        setConferenceCall(call->conferenceCall());
        sidePanel_->setConference(call->conferenceCall());
    } else if (state == CONNECTING && call && call->isConference()) {
        sidePanel_->setParticipantsOpen(true, false);
        rememberedChatOpen_ = sidePanel_->isChatPanelOpen();
        setMode(ModeCall);
    }
    layoutWidgets();
}

void CallScreen::onParticipantsChanged()
{
    sidePanel_->layoutPanels();
}

void CallScreen::onConferenceCallDestroyed()
{
    // Matters only to the join preview; a running call leaves through callStateChanged().
    if (mode_ != ModeJoin)
        return;
    setMode(ModeNone);
    if (auto* window = qobject_cast<MainWindow*>(parentWidget()))
        window->setCurrentScreen(MainWindow::ScreenMain);
}

void CallScreen::onMainWindowStateChanged()
{
    if (isCallActive() && facadeMode() == InMainWindow)
        callWidget_->activate();
}

void CallScreen::showChildren()
{
    joinWidget_->setVisible(mode_ == ModeJoin);
    callWidget_->setVisible(mode_ == ModeCall);
    // Restores the panel as setMode() does, but at its present width.
    if (isConferenceCall() && (rememberedChatOpen_ || rememberedStackPage_ != 0)) {
        sidePanel_->show();
        if (rememberedChatOpen_ && !sidePanel_->isChatPanelOpen())
            sidePanel_->setParticipantsOpen(true, false);
        sidePanel_->setStackPage(rememberedStackPage_, false);
        splitter_->showOnTop();
        layoutWidgets();
    }
}

void CallScreen::resizeEvent(QResizeEvent* event)
{
    AbstractScreen::resizeEvent(event);
    layoutWidgets();
}

}  // namespace crv::gui
