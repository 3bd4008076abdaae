#pragma once

#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"
#include "base/values/callparticipantid.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"
#include "voxalin/voxalin.h"

#include <QBitArray>
#include <QList>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>

namespace crv::base {
class Context;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class CallPanelButton;
class CallWidget;
class MenuToolBox;

// The button bar of a call view: a title block with the call's peer and a
// status line, and up to nineteen buttons whose set follows the call, the
// conference and a pending invitation. Acts only through the call manager
// and the UI facade.
class CallControlPanel : public RVWidget,
                         public base::ContextMember,
                         public calls::CallWatcher,
                         public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    enum Button {
        MoreButton = 0,
        BackButton = 1,
        SettingsButton = 2,
        FullScreenButton = 3,
        GridViewButton = 4,
        WhiteboardButton = 5,
        MuteAllButton = 6,
        ScreencastButton = 7,
        RaiseHandButton = 8,
        StopSpeakButton = 9,
        RecordButton = 10,
        MicButton = 11,
        VideoButton = 12,
        AddUsersButton = 13,
        ChatButton = 14,
        WebPanelButton = 15,
        ParticipantsButton = 16,
        AcceptButton = 17,
        EndCallButton = 18,
    };
    static constexpr int kButtonCount = 19;

    explicit CallControlPanel(CallWidget* parent);
    ~CallControlPanel() override;

    // Makes the dialog that "Add users" shows for a context; the program sets
    // it at start-up (the dialog lives above this library). None: the button
    // does nothing.
    using AddUsersDialogMaker = std::function<QWidget*(base::Context*)>;
    static void setAddUsersDialogMaker(const AddUsersDialogMaker& maker);

    void activate(base::RVPeerData* peer);
    void deactivate();
    bool isActive() const { return active_; }
    base::RVPeerData* peer() const { return peer_; }

    // A null colour gives the default one; the caller repaints.
    void setStatus(const QString& text, const Color& color);
    QString statusText() const { return statusText_; }
    QColor statusColor() const;
    void setCornerRadius(int radius);
    int cornerRadius() const { return cornerRadius_; }
    void setAvatarVisible(bool visible);
    bool isAvatarVisible() const { return avatarVisible_; }
    void setChatChecked(bool checked);
    void setParticipantsChecked(bool checked);
    void setWebViewChecked(bool checked);
    void updateLayoutIfActive(int width);
    // The point in the parent's coordinates.
    bool hasButtonAt(const QPoint& point) const;

    int buttonsWidth() const;
    int preferredHeight() const;
    int minimumWidth() const;
    int minimumHeight() const;
    void updateLayout(int width);
    void updateButtons(bool silent);
    bool setButtonVisible(int index, bool wanted);
    void showMoreMenu();
    bool isIncomingLayout() const;

    CallPanelButton* button(int index) const { return buttons_[size_t(index)]; }
    bool isButtonShown(int index) const { return visibleButtons_.testBit(index); }
    bool isButtonInMenu(int index) const { return overflowButtons_.testBit(index); }
    MenuToolBox* moreMenu() const { return moreMenu_; }
    int buttonSize() const { return buttonSize_; }
    int buttonSpacing() const { return buttonSpacing_; }
    base::RVPeerData* speakingPeer() const { return speakingPeer_; }

    void onContextReset() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void callStateChanged(CallStates state) override;
    void onParticipantConnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoPublishedChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAllowedToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantSpeakingChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantStateChanged(const base::ConferenceCallParticipantPtr& participant) override;

signals:
    void chatToggled(bool checked);
    void participantsToggled(bool checked);
    void webViewToggled(bool checked);
    void callAcceptClicked();
    void callDropClicked();
    void backClicked();
    void layoutChanged();

public slots:
    void onMuteVideoButtonClicked();
    void onMuteAudioButtonClicked();
    void onShareDesktopButtonClicked();
    void onWhiteboardButtonClicked();
    void onRequestToSpeakToggled(bool toggled);
    void onFinishToSpeakClicked();
    void onUnmuteAllParticipantsClicked();
    void onRecordButtonToggled(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createButtons();
    void connectButtons();
    void onSettingsClicked();
    void onFullScreenClicked();
    void onMenuItemSelected(int id);
    void onAddUsersClicked();
    void onAudioMuteChanged(bool muted);
    void onVideoMuteChanged(voxalin::VideoRendererType type, bool muted);
    void onRequestToSpeakChanged(bool requested);
    void updateMuteAllChecked();
    bool isWhiteboardShared() const;
    int barHeight() const;
    // Moves the filled menu to its place; wanted is its top left in the
    // bar's coordinates.
    void placeMoreMenu(const QPoint& wanted);

    int mode_;
    CallWidget* callWidget_;
    int margin_;
    int invitationExtra_;
    int buttonSize_;
    bool active_ = false;
    base::RVPeerData* peer_ = nullptr;
    base::RVPeerData* speakingPeer_ = nullptr;
    Color defaultStatusColor_;
    Color statusColor_;
    QString statusText_;
    bool avatarVisible_ = false;
    int buttonSpacing_;
    int cornerRadius_ = 0;
    QBitArray visibleButtons_;
    QBitArray overflowButtons_;
    // What the rules last wanted shown, menu or not; the menu and the More
    // button only count buttons still wanted (a layout that keeps the menu,
    // as in screen sharing, keeps bits of buttons the rules now hide).
    QBitArray wantedButtons_;
    QList<base::CallParticipantId> speakers_;
    std::array<CallPanelButton*, kButtonCount> buttons_{};
    MenuToolBox* moreMenu_ = nullptr;
};

}  // namespace crv::gui
