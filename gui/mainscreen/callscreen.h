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

class QStackedWidget;

namespace crv::gui {

class CallJoinWidget;
class CallParticipantsList;
class CallScreen;
class CallWidget;
class Splitter;

// The side panel of the call screen: a stack of pages (the conference's
// participants, the web panel) that slides in from the right of the call
// while the main window grows to make room for it.
class CallSidePanel : public RVWidget, public base::ContextMember, public calls::CallWatcher {
    Q_OBJECT

public:
    static constexpr int kSlideMs = 300;

    CallSidePanel(CallScreen* callScreen, base::Context* context);
    ~CallSidePanel() override;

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
    // The widths the stack may take.
    static int stackMinimumWidth();
    static int stackMaximumWidth();
    int stackWidth() const;

signals:
    void participantsCloseClicked();
    void historyCloseClicked();
    void medicalCloseClicked();
    void animated();
    void animationFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Fixes the widths a slide starts from.
    void takeBaseWidths();
    void resizeWithWindow(int extra);

    QStackedWidget* stack_;
    CallParticipantsList* participantsList_;
    QWidget* medicalPage_;
    AnimatedValue<float> stackOffset_;
    int stackPage_ = 0;
    bool animationPending_ = false;
    int baseWidth_ = 0;
    int windowBaseWidth_ = 0;
    // How much wider than its base the running slide has made the panel.
    int extraWidth_ = 0;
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

    void showJoin(const base::JoinableConferenceCall& call) override;
    void setMode(int mode);
    int mode() const { return mode_; }
    bool isActive() const { return active_; }
    void setSidePanelPage(int page);
    CallSidePanel* sidePanel() const { return sidePanel_; }
    CallWidget* callWidget() const { return callWidget_; }
    CallJoinWidget* joinWidget() const { return joinWidget_; }
    Splitter* splitter() const { return splitter_; }
    int rememberedStackPage() const { return rememberedStackPage_; }

    QWidget* callScreenWidget() override;
    base::Context* callScreenContext() const override;
    tsubscriptionid centralSubscriptionId() const override;
    tsubscriptionid subscriptionForParticipant(const base::CallParticipantId& id) const override;
    void showParticipantVideo(const base::CallParticipantId& id) override;
    void selectVideo(tsubscriptionid subscriptionId);

    void callStateChanged(CallStates state) override;
    void onParticipantsChanged() override;
    void onConferenceCallDestroyed() override;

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
    void onMainWindowStateChanged();
    // The limits of the panel's side of the splitter for its open parts.
    void setSplitterLimits();
    bool isConferenceCall() const;

    CallWidget* callWidget_;
    CallJoinWidget* joinWidget_;
    CallSidePanel* sidePanel_;
    Splitter* splitter_;
    bool active_ = false;
    int rememberedStackPage_ = 0;
    int rememberedPanelWidth_ = 0;
    int mode_ = ModeNone;
};

}  // namespace crv::gui
