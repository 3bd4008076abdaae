// The videos of the current call: the own camera tile and one tile per video
// subscription of the other side, their placements (corner, central, row),
// clicks that move a tile into the centre, and the subscriptions' steering.
#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "base/model/conferencecall.h"
#include "base/values/callparticipantid.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"
#include "voxalin/voxalin.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMultiMap>
#include <QRect>
#include <QSize>

#include <memory>

namespace crv::base {
class Context;
}

namespace crv::calls {
class LocalCamera;
}

namespace crv::gui {

class CallVideoLayout;
class IconButton;
class VideoWidget;

// Unscoped and int sized, so values pass freely to the plain int placements used below.
// NoPlacement is 0, which is also what value() of an int map gives for a missing key, so a tile
// without an entry in placements_ reads as unplaced.
enum VideoPlacement : qint32 { NoPlacement = 0, Corner = 1, Central = 2, Row = 3 };

// CallWidget owns one of these, asks it for tiles and sizes, and passes most of its signals on.
// The two other bases bring in call state and conference participant callbacks, which arrive as
// plain virtual calls, not through signals.
class CallVideoSurface : public RVWidget,
                         public calls::CallWatcher,
                         public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    // The subscription id that stands for a one-to-one call's remote video.
    static constexpr tsubscriptionid kOneToOne = 2147483647;

    CallVideoSurface(QWidget* parent, const QSize& maxLocalVideoSize, const Color& background);
    // Must be defined where LocalCamera and CallVideoLayout are complete types: both are only
    // declared here, and the unique_ptr members have to delete them.
    ~CallVideoSurface() override;

    // CallWidget pairs this with deactivate(), and calls neither of them in its ScreenSharing
    // mode, where it hides the surface instead.
    void activate();
    void deactivate();

    void clickCentralVideo();
    tsubscriptionid centralSubscriptionId() const;
    tsubscriptionid subscriptionForParticipant(const base::CallParticipantId& id) const;
    void showParticipantVideo(const base::CallParticipantId& participantId);
    void scrollVideos(int direction);
    // Takes the point in the surface's own coordinates; CallWidget::isDragArea() maps it with
    // mapFrom() before asking.
    bool isFreeArea(const QPoint& point) const;
    bool hasLocalVideo() const;
    bool hasAnyRemoteVideo() const;
    bool hasCentralVideo() const;
    bool hasRemoteVideo(tsubscriptionid subscriptionId) const;
    bool hasLocalAndRemoteVideo() const;
    QSize localVideoSize() const;
    // Ask hasCentralVideo() first, as CallWidget::centralFrameHeight() does before it compares the
    // height with the space above the panel.
    QSize centralVideoSize() const;
    QSize remoteVideoSize(tsubscriptionid subscriptionId) const;
    bool areAllRemoteVideosDisabled() const;
    // Counts tiles, not running pictures. A caller that needs the latter has to test hasVideo() on
    // the tiles, as CallWidget::paintEvent() does.
    int remoteVideoCount() const { return int(remoteVideos_.size()); }
    VideoWidget* remoteVideo(tsubscriptionid subscriptionId) const;
    void setLocalVideoMaximumSize(const QSize& size, bool fixed);
    void setRemoteVideoMaximumSize(const QSize& size, tsubscriptionid subscriptionId);
    void setRemoteVideoParticipant(const base::CallParticipantId& id,
                                   tsubscriptionid subscriptionId);
    // Switched by CallWidget together with mouse tracking when full screen begins or ends. Without
    // tracking Qt reports moves only while a button is held.
    void setPassMouseMoves(bool on);
    void setAnimateGeometry(bool on);
    void setPagingButtonsHidden(bool hidden);
    base::Context* callContext() const;

    // Placement and steering.
    VideoWidget* centralVideo() const;
    VideoWidget* firstCornerVideo() const;
    // Null until a local tile exists, so check the result before using it.
    VideoWidget* localVideo() const { return localVideo_; }
    // A reference to the live list, not a snapshot: do not run code that adds or removes tiles
    // while looping over it.
    const QList<VideoWidget*>& remoteVideos() const { return remoteVideos_; }
    int videoPlacement(VideoWidget* tile) const;
    int cornerVideoHeight(bool portrait) const;
    float videoAspectRatio(VideoWidget* tile) const;
    QRect centralArea() const { return centralArea_; }
    // The surface keeps ownership; the pointer must not be deleted or kept beyond the surface's
    // life.
    CallVideoLayout* videoLayout() const { return layout_.get(); }
    IconButton* scrollLeftButton() const { return scrollLeftButton_; }
    IconButton* scrollRightButton() const { return scrollRightButton_; }
    bool hasHiddenPublishers() const;
    void onVideoClicked(VideoWidget* tile);
    void updateScrollButtons(bool hasCentral);
    void updateSubstreams(VideoWidget* tile, int placement);
    void setVideoSubstream(VideoWidget* tile, int substream);

    // ConferenceCallSubscriber
    void onParticipantVideoPublishedChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantLeaving(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantSpeakingChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAudioMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantRequestToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantCameraMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantScreenMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    // CallWatcher
    void callStateChanged(CallStates state) override;

signals:
    // CallWidget connects this twice, to its own avatar update and to its signal of the same name.
    void localVideoSizeChanged(QSize size);
    void videoClicked(tsubscriptionid subscriptionId);
    void videoHovered(tsubscriptionid subscriptionId);
    // Like allRemoteVideosDisabled, this makes CallWidget lay its content out again, so a slot
    // that emits either one can be followed at once by a resize of this surface.
    void allVideosDisabled(bool disabled);
    void allRemoteVideosDisabled(bool disabled);
    void centralVideoActivated();
    void centralVideoDeactivated();
    void scrollVideosButtonClicked(int direction);

public slots:
    void adjustLayout();
    void selectRemoteVideo(tsubscriptionid subscriptionId);
    // Lets signals without an argument reach the one-to-one tile; a conference has to name its
    // subscription through the other overload.
    void selectRemoteVideo() { selectRemoteVideo(kOneToOne); }
    void ensureVideoLayoutVisible();
    void onLocalVideoMuteChanged(bool isMuted);
    void onRemoteVideoMuteChanged(bool isMuted, tsubscriptionid subscriptionId);
    void onRemoteVideoRendererChanged(voxalin::VideoRendererPtr renderer,
                                      voxalin::VideoRendererType type,
                                      tsubscriptionid subscriptionId);
    void onSubscriptionVideoSwitched(tsubscriptionid subscriptionId,
                                     base::CallParticipantId participantId);
    void onButtonScrollVideosLeftClicked();
    void onButtonScrollVideosRightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A default constructed value has no tile, so the pointer tells whether a transition is noted
    // at all.
    struct VideoTransition {
        VideoWidget* tile = nullptr;
        int kind = 0;
    };

    VideoWidget* lookup(tsubscriptionid subscriptionId) const;
    VideoWidget* participantTile(const base::CallParticipantId& id) const;
    bool isAcceptedOrBroadcast() const;
    bool isConference() const;
    void findConferenceCall();
    void updateLocalVideo(const voxalin::VideoRendererPtr& renderer);
    voxalin::VideoRendererPtr currentRenderer(voxalin::VideoRendererType type) const;
    void connectVideoSignals(bool connect);
    void connectVideo(VideoWidget* tile, bool connect);
    void createRemoteVideo(const voxalin::VideoRendererPtr& renderer,
                           voxalin::VideoRendererType type, tsubscriptionid subscriptionId);
    void removeSubscriptionTiles(tsubscriptionid subscriptionId);
    void updateVideoParticipant(VideoWidget* tile, const base::CallParticipantId& participantId);
    void updateAllVideosDisabled();
    void updateAllRemoteVideosDisabled();
    void initVideoPlacements();
    void setVideoPlacement(VideoWidget* tile, int placement);
    void onDeadVideo(VideoWidget* tile);
    int parentHeight() const;
    void dropRemoteTiles();

    QSize maxLocalVideoSize_;
    Color background_;
    int margin_ = 0;
    std::unique_ptr<calls::LocalCamera> localCamera_;
    VideoWidget* localVideo_ = nullptr;
    QList<VideoWidget*> remoteVideos_;
    // A multimap, so one subscription can hold several tiles. A lookup by id alone may therefore
    // be ambiguous, and removing a key takes all its tiles at once.
    QMultiMap<tsubscriptionid, VideoWidget*> videosBySubscription_;
    // Keyed by raw pointer: an entry must go together with its tile, or a later tile allocated at
    // the same address would inherit the old placement.
    QMap<VideoWidget*, int> placements_;
    std::unique_ptr<CallVideoLayout> layout_;
    bool passMouseMoves_ = false;
    bool allVideosDisabledState_ = false;
    bool allRemoteVideosDisabledState_ = false;
    VideoTransition transition_;
    QRect centralArea_;
    IconButton* scrollLeftButton_ = nullptr;
    IconButton* scrollRightButton_ = nullptr;
    bool pagingButtonsHidden_ = false;
    // Handles kept so that exactly these connections can be cut later, without touching others
    // between the same objects.
    QList<QMetaObject::Connection> managerConnections_;
};

}  // namespace crv::gui
