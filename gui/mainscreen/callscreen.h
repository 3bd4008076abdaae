#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"
#include "gui/callscreens/callscreenaccess.h"
#include "gui/core/animation.h"
#include "gui/widgets/rvwidget.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/callscreencontrol.h"

#include <functional>

class QStackedWidget;

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class CallJoinWidget;
class CallParticipantsList;
class CallScreen;
class CallWidget;
class MedicalPanel;
class Splitter;

// The side panel's chat panel: the call chat's conversation and the
// conference's participants. Its conversation view lives above this
// library, so the panel is made by a maker registered at start-up.
class AbstractCallChatPanel : public RVWidget {
    Q_OBJECT

public:
    explicit AbstractCallChatPanel(QWidget* parent);
    ~AbstractCallChatPanel() override;

    virtual void setConferenceCall(base::ConferenceCall* call) = 0;
    virtual void setHistoryVisible(bool visible) = 0;
    virtual bool isHistoryVisible() const = 0;
    virtual void setParticipantsVisible(bool visible) = 0;
    virtual bool isParticipantsVisible() const = 0;
    // Null keeps the draft first; the history shows the call's peer.
    virtual void updatePeer(base::RVPeerData* peer) = 0;
    virtual void reset() = 0;
    virtual void hideHistoryScrollBar() = 0;

signals:
    void participantsCloseClicked();
    void historyCloseClicked();
};

// The side panel of the call screen: a stack of pages (the conference's
// participants, the web panel) that slides in from the right of the call
// while the main window grows to make room for it.
class CallSidePanel : public RVWidget, public base::ContextMember, public calls::CallWatcher {
    Q_OBJECT

public:
    static constexpr int kSlideMs = 300;
    using ChatPanelMaker = std::function<AbstractCallChatPanel*(QWidget* parent, CallScreen*)>;

    CallSidePanel(CallScreen* callScreen, base::Context* context);
    ~CallSidePanel() override;

    // Without a maker the panel has no chat panel.
    static void setChatPanelMaker(ChatPanelMaker maker);
    AbstractCallChatPanel* chatPanel() const { return chatPanel_; }
    // The chat panel's two sections; it is open while one of them is. Only
    // an animated change (the user's toggle) widens or narrows the main
    // window with the panel.
    void setHistoryOpen(bool open, bool animate);
    void setParticipantsOpen(bool open, bool animate);
    bool isChatPanelOpen() const { return chatOpen_; }
    bool isHistoryOpen() const;
    bool isParticipantsOpen() const;
    static int chatPanelMinimumWidth();
    static int chatPanelMaximumWidth();

    // 0 none; 1 the participants list, 2 the web panel.
    void setStackPage(int page, bool animate);
    int stackPage() const { return stackPage_; }
    bool isStackShown() const { return stackPage_ != 0; }
    bool isAnimating() const { return animationPending_; }
    // Null clears it.
    void setConference(base::ConferenceCall* conference);
    base::ConferenceCall* conference() const { return conference_; }
    void resetPanels();
    void layoutPanels();
    QStackedWidget* stack() const { return stack_; }
    CallParticipantsList* participantsList() const { return participantsList_; }
    MedicalPanel* medicalPanel() const { return medicalPage_; }
    // The widths the stack may take.
    static int stackMinimumWidth();
    static int stackMaximumWidth();
    int stackWidth() const;

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

signals:
    void participantsCloseClicked();
    void historyCloseClicked();
    void medicalCloseClicked();
    void animated();
    void animationFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fixes the widths a slide starts from.
    void takeBaseWidths();
    void resizeWithWindow(int extra);
    // Narrows the main window by what the panel's slides widened it.
    void giveBackWindowWidth();
    void setChatPanelOpen(bool open, bool animate);
    // The part of the panel left of the stack.
    int chatPanelWidth() const;

    AbstractCallChatPanel* chatPanel_ = nullptr;
    bool chatOpen_ = false;
    QStackedWidget* stack_;
    CallParticipantsList* participantsList_;
    MedicalPanel* medicalPage_;
    AnimatedValue<float> stackOffset_;
    int stackPage_ = 0;
    bool animationPending_ = false;
    int baseWidth_ = 0;
    int windowBaseWidth_ = 0;
    // How much wider than its base the running slide has made the panel.
    int extraWidth_ = 0;
    // How much wider the slides have made the main window.
    int windowGrowth_ = 0;
    // Width to give back once the minimised main window is restored.
    int deferredGiveBack_ = 0;
    base::ConferenceCall* conference_ = nullptr;
};

// Screen 5 of the main window: the current call inside the main window, or
// the pre-join preview of a conference, with the side panel on its right.
class CallScreen : public AbstractScreen,
                   public base::ContextMember,
                   public calls::CallWatcher,
                   public base::ConferenceCallSubscriber,
                   public CallScreenControl,
                   public CallScreenAccess {
    Q_OBJECT

public:
    enum Mode : int { ModeNone = 0, ModeJoin = 1, ModeCall = 2 };

    CallScreen(QWidget* mainWindow, base::Context* context);
    ~CallScreen() override;

    void activate() override;
    void afterActivate() override;
    void aboutToHide() override;
    void cleanup() override;
    bool isExclusive() override;
    int currentView() override;
    void keepDrafts() override;

    void showJoin(const base::JoinableConferenceCall& call) override;
    void setMode(int mode);
    int mode() const { return mode_; }
    bool isActive() const { return active_; }
    void setSidePanelPage(int page);
    // Open or close the side panel's chat and participants sections.
    void setChatVisible(bool visible);
    void setParticipantsVisible(bool visible);
    CallSidePanel* sidePanel() const { return sidePanel_; }
    CallWidget* callWidget() const { return callWidget_; }
    CallJoinWidget* joinWidget() const { return joinWidget_; }
    Splitter* splitter() const { return splitter_; }
    int rememberedStackPage() const { return rememberedStackPage_; }
    bool rememberedChatOpen() const { return rememberedChatOpen_; }

    QWidget* callScreenWidget() override;
    base::Context* callScreenContext() const override;
    tsubscriptionid centralSubscriptionId() const override;
    tsubscriptionid subscriptionForParticipant(const base::CallParticipantId& id) const override;
    void showParticipantVideo(const base::CallParticipantId& id) override;
    void selectVideo(tsubscriptionid subscriptionId);

    void callStateChanged(CallStates state) override;
    void onParticipantsChanged() override;
    void onConferenceCallDestroyed() override;
    void onContextReset() override;

public slots:
    void layoutWidgets();

signals:
    void videoClicked(tsubscriptionid subscriptionId);
    void videoHovered(tsubscriptionid subscriptionId);
    void scrollVideosButtonClicked(int direction);

protected:
    void showChildren() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void leaveCall();
    void onPanelAnimationFinished();
    void onMedicalClosed();
    void setChatSection(bool history, bool visible);
    // The splitter between the call and an open panel, or none.
    void placeSplitter();
    void onMainWindowStateChanged();
    // The limits of the panel's side of the splitter for its open parts.
    void setSplitterLimits();
    bool isConferenceCall() const;

    CallWidget* callWidget_;
    CallJoinWidget* joinWidget_;
    CallSidePanel* sidePanel_;
    Splitter* splitter_;
    bool active_ = false;
    bool rememberedChatOpen_ = false;
    int rememberedStackPage_ = 0;
    int rememberedPanelWidth_ = 0;
    int mode_ = ModeNone;
};

}  // namespace crv::gui
