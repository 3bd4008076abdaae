#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"
#include "base/values/peerid.h"
#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/rvwidget.h"

#include <QSize>
#include <QString>
#include <QTimer>

namespace crv::calls {
class CallsAudioDetector;
}

namespace crv::gui {

class CallControlPanel;
class CallEventManager;
class CallVideoSurface;
class FlatButton;
class IconButton;

// The body of every view of the current call: the video surface, the button
// bar, the broadcast badges, the muted-microphone hint and, without video, the
// other party's large avatar with a status line. Watches the microphone and
// decides how hanging up goes.
class CallWidget : public RVWidget,
                   public base::ContextMember,
                   public calls::CallWatcher,
                   public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    // The full-screen bar's idle delay and the life of an unanswered
    // conference invitation, read at construction; tests shrink them.
    struct Timings {
        int hideMs = 1000;
        int invitationDropMs = 30000;
    };
    static Timings& timings();

    CallWidget(QWidget* parent, int mode, const QSize& localTileSize);
    ~CallWidget() override;

    void activate();
    void deactivate();
    bool isActive() const { return active_; }
    int callGuiMode() const { return mode_; }
    base::RVPeerData* peer() const { return peer_; }

    void setOpacity(double opacity) { opacity_ = opacity; }
    double opacity() const { return opacity_; }
    void setCornerRadius(int radius);
    void setChatChecked(bool checked);
    void setParticipantsChecked(bool checked);
    void setWebViewChecked(bool checked);
    int controlPanelHeight() const;
    int controlPanelMinimumWidth() const;
    int controlPanelMinimumHeight() const;
    // The point in the parent's coordinates.
    bool isDragArea(const QPoint& point) const;
    void toggleGridView();
    // Opens a panel of the main window's call body as a click on that bar
    // button would: ChatButton, WebPanelButton or ParticipantsButton.
    static void openMainWindowPanel(int button);

    bool localHasVideo() const;
    QSize localVideoFrameSize() const;
    void setLocalVideoBoundingSize(const QSize& size, bool fixed);
    bool centralHasVideo() const;
    tsubscriptionid centralSubscriptionId() const;
    tsubscriptionid subscriptionForParticipant(const base::CallParticipantId& id) const;
    void showParticipantVideo(const base::CallParticipantId& id);
    void selectVideo(tsubscriptionid subscriptionId);

    CallControlPanel* controlPanel() const { return controlPanel_; }
    CallEventManager* eventManager() const { return eventManager_; }
    CallVideoSurface* videoSurface() const { return videoSurface_; }
    FlatButton* liveBadge() const { return liveBadge_; }
    FlatButton* viewersBadge() const { return viewersBadge_; }
    IconButton* micHint() const { return micHint_; }
    QString statusText() const { return statusText_; }
    // The square of the other party's large avatar shown while there is no
    // video, in the widget's coordinates; empty when there is none to show.
    QRect avatarViewRect() const;
    QColor statusColor() const;
    int panelHeightValue() const { return panelHeight_.value(); }
    const QTimer& hideTimer() const { return hideTimer_; }
    const QTimer& micCheckTimer() const { return micCheckTimer_; }
    const QTimer& hintTimer() const { return hintTimer_; }
    calls::CallsAudioDetector* speechDetector() const { return speechDetector_; }
    calls::CallsAudioDetector* silenceDetector() const { return silenceDetector_; }
    // Whether a microphone problem dialog of any call widget is on screen.
    static bool isMicProblemDialogShown();

    void onAvatarPhotoLoaded(quint64 photoId) override;
    // The model drops its peers: the widget no longer draws the one it had.
    void onContextReset() override;
    void callStateChanged(CallStates state) override;
    void onParticipantsChanged() override;
    void onParticipantStateChanged(const base::ConferenceCallParticipantPtr& participant) override;
    void onConferenceCallChanged() override;

signals:
    void localVideoSizeChanged(QSize size);
    void centralVideoActivated();
    void centralVideoDeactivated();
    void videoClicked(tsubscriptionid subscriptionId);
    void videoHovered(tsubscriptionid subscriptionId);
    void scrollVideosButtonClicked(int direction);
    void chatToggled(bool checked);
    void participantsToggled(bool checked);
    void webViewToggled(bool checked);

public slots:
    void layoutContent();
    void updatePeerAvatar();
    void showControlPanelAnim();
    void hideControlPanelAnim();
    void onVideoClicked();
    void onDropCall();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The large avatar with the name and the status line under it.
    struct AvatarView {
        base::RVPeerData* shown = nullptr;
        Font nameFont;
        Font statusFont;
        QString name;
        QString status;
        QRect statusBox;
        QRect avatar;
        int left = 0;
        int column = 0;
    };
    AvatarView avatarView() const;

    void setFullScreenMode(bool on);
    void updateLiveBadge();
    void updateStatusText();
    void onBackClicked();
    void onSpeechDetected();
    void onHintTick();
    void onHintClicked();
    void onMuteChanged(bool muted);
    void onMicCheck();
    void onSilenceDetected();
    void notifyMicProblem();
    void playProblemSound();
    bool isMuted() const;
    bool isFullScreenNow() const;
    int centralFrameHeight() const;

    int mode_;
    QSize localTileSize_;
    base::RVPeerData* peer_ = nullptr;
    int cornerRadius_ = 0;
    double opacity_ = 1.0;
    bool active_ = false;
    AnimatedValue<int> panelHeight_;
    QTimer hideTimer_;
    QString statusText_;
    Color statusColor_;
    int previousCallState_ = 0;
    calls::CallsAudioDetector* speechDetector_;
    QTimer hintTimer_;
    int hintTicks_ = 0;
    calls::CallsAudioDetector* silenceDetector_;
    QTimer micCheckTimer_;
    // The invitation the drop timer was armed for.
    base::ConferenceCallPeerKey invitationKey_;
    QTimer invitationTimer_;
    CallVideoSurface* videoSurface_;
    CallControlPanel* controlPanel_;
    FlatButton* liveBadge_;
    IconButton* micHint_;
    FlatButton* viewersBadge_;
    // The notices about the conference's participants over the video.
    CallEventManager* eventManager_;
};

}  // namespace crv::gui
