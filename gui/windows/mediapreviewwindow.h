#pragma once

#include "base/context/contextmember.h"
#include "base/history/historiesmanager.h"
#include "gui/core/animation.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/mediatrackcontrol.h"
#include "gui/widgets/rvwidget.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QStaticText>
#include <QTimer>

class QPainter;
class QWindow;

namespace crv {
class AbstractPhoto;
}

namespace crv::base {
class History;
class HistoryMedia;
class HistoryMessage;
class Link;
class RVMediaData;
class RVPhotoMedia;
}  // namespace crv::base

namespace crv::mmedia {
class MediaTrack;
}

namespace crv::gui {

class FrameScale;
class TextButton;

// A clickable edge of the media preview: a rectangle with a hover shade and
// an icon in its centre.
class MediaPreviewActionArea {
public:
    MediaPreviewActionArea(QWidget* window, const RVPixmap& icon);

    // True when the area is visible and under the point.
    bool updateHover(const QPoint& point);
    void leave();
    bool isActive() const { return hovered && visible; }
    void paint(QPainter& painter) const;

    QRect rect;
    bool pressed = false;
    bool visible = true;
    bool hovered = false;
    bool active = false;
    RVPixmap icon;
    AnimatedColor background;
};

// The full-screen viewer of a chat's photos, video documents and GIFs: one
// item at a time fitted to the screen, the chat's neighbouring items behind
// the edge areas and the arrow keys.
class MediaPreviewWindow : public RVWidget,
                           public base::ContextMember,
                           public base::HistoriesManagerSubscriber {
    Q_OBJECT

public:
    using TrackPtr = QSharedPointer<mmedia::MediaTrack>;

    // How long the mouse rests before the controls of a playing video slide
    // out; tests shrink it.
    struct Timings {
        int controlsHideMs = 1000;
    };
    static Timings& timings();

    MediaPreviewWindow();
    ~MediaPreviewWindow() override;

    // Kind 0 (photos, with the chat's videos) or 9 (GIFs of the GIF service).
    void showMedia(int kind, base::RVMediaData* media, base::HistoryMessage* message,
                   int galleryIndex);
    void closePreview();
    bool isVideo() const;

    void showPrevious();
    void showNext();

    const QString& title() const { return title_; }
    int position() const { return position_; }
    int messageId() const { return messageId_; }
    int galleryIndex() const { return galleryIndex_; }
    int kind() const { return kind_; }
    const QRect& photoRect() const { return photoRect_; }
    const QRect& mediaRect() const { return mediaRect_; }
    const QImage& frameImage() const { return frameImage_; }
    const QPixmap& preparedPixmap() const { return preparedPixmap_; }
    const MediaPreviewActionArea& closeArea() const { return closeArea_; }
    const MediaPreviewActionArea& previousArea() const { return previousArea_; }
    const MediaPreviewActionArea& nextArea() const { return nextArea_; }
    const MediaTrackControl& trackControl() const { return trackControl_; }
    int slideOffset() const { return slideOffset_.value(); }
    bool isSlideFinished() const { return slideOffset_.isFinished(); }
    int photoProgress() const { return photoProgress_.value(); }
    // The share of the ring the full photo's indicator draws.
    float photoProgressShare() const;
    const QTimer& mouseUnmovedTimer() const { return mouseUnmovedTimer_; }
    TextButton* senderButton() const { return senderButton_; }
    TextButton* dateButton() const { return dateButton_; }
    ContextMenu* contextMenu() const { return contextMenu_; }
    base::HistoryMedia* document() const { return document_; }
    base::HistoryMedia* gif() const { return gif_; }
    base::RVPhotoMedia* photoMedia() const { return photoMedia_; }
    const QSharedPointer<AbstractPhoto>& fullPhoto() const { return fullPhoto_; }
    const QSharedPointer<AbstractPhoto>& thumbnail() const { return thumbnail_; }
    // How many times the player got the (-1, -1) scaling hint from here.
    int scalingHints() const { return scalingHints_; }

    void onContextReset() override;
    void onContextChanged(base::Context* previous) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryUpdated(base::History* history, int flags) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    void onMessageDeleted(base::HistoryBaseMessage* message) override;
    void onMessageMediaReplaced(base::HistoryMessage* message) override;
    void onFileMediaLoaded(base::RVMediaData* media) override;

    void onHistoryMessagesLoaded(base::History*) override {}
    void onHistoryLoadFailed(base::History*) override {}
    void onHistoryUnreadLoaded(base::History*) override {}
    void onHistoryMediaLoaded(base::History* history, base::MediaPreview kind) override;
    void onHistoryLoadingChanged(base::History*) override {}

public slots:
    void popupMenuDestroyed(QObject* object);
    void saveAs();
    void setAsProfilePhoto();
    void adjustAndShow();
    void adjustContentSize();
    void onButtonSenderClicked();
    void onMouseUnmovedTimeout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Drops the shown item without touching it and stops its video.
    void forgetShownItem();
    // What a paint reads of the shown file and its track, once per paint.
    struct MediaState {
        base::RVMediaData* file = nullptr;
        TrackPtr track;
        bool playing = false;
        bool loading = false;
        bool downloaded = false;
        bool uploading = false;
        // The track's frame when frameImage no longer shows it, else null.
        QImage frame;
        // A frame to show: a new one or the one in frameImage.
        bool hasFrame = false;
    };

    void reset();
    void loadItem(int messageId, int galleryIndex);
    void updateArrows(base::HistoryMedia* media);
    // The counter and the arrows after the list of the kind changed.
    void followListChange();
    void updateCounter(int delta);
    void updateLayout();
    void loadDocumentThumbnail(base::RVMediaData* media);
    void preloadItem();
    void usePhoto(base::RVPhotoMedia* photo);
    void watchPhoto(const QSharedPointer<AbstractPhoto>& photo);
    void stopPlayback();
    void slideControls(int to);
    // A message of the shown history still in the model, or null.
    base::HistoryMessage* findMessage(int id) const;
    bool inLiveHistory() const;
    int areaSize() const;
    TrackPtr currentTrack() const;
    base::RVMediaData* shownFile() const;
    bool isAnimated(const TrackPtr& track) const;
    void showContextMenu(const QPoint& global);
    // Takes the keyboard back from a window it covers.
    void reclaimFocus(QWindow* focus);

    void paintPhoto(QPainter& painter);
    // False when the paint ends early.
    bool paintMedia(QPainter& painter, const MediaState& state, FrameScale& scale);
    MediaState mediaState() const;
    // The rectangle an opaque video frame covers in this paint, or empty.
    QRect opaqueFrameRect(const MediaState& state) const;
    void paintBackdrop(QPainter& painter, const QRect& covered);
    // True when frameImage must be made again from the track's frame.
    bool isFrameStale(const TrackPtr& track) const;
    // Starts replacing frameImage's content with the state's new frame.
    void beginFrame(QPainter& painter, const MediaState& state, FrameScale& scale);
    // Draws frameImage once the scale has finished.
    void paintFrame(QPainter& painter, FrameScale& scale);
    void paintSizeBadge(QPainter& painter, base::RVMediaData* file);
    void paintFileCard(QPainter& painter);
    void paintTitleAndAreas(QPainter& painter);

    MediaPreviewActionArea closeArea_;
    MediaPreviewActionArea previousArea_;
    MediaPreviewActionArea nextArea_;
    AnimatedValue<int> photoProgress_;
    int photoProgressTarget_ = 0;
    AnimatedValue<unsigned short> spinnerAngle_;
    AnimatedValue<int> slideOffset_;
    int slideTarget_ = 0;
    QSharedPointer<AbstractPhoto> fullPhoto_;
    QSharedPointer<AbstractPhoto> thumbnail_;
    int galleryIndex_ = -1;
    QPixmap preparedPixmap_;
    QRect photoRect_;
    QRect mediaRect_;
    MediaTrackControl trackControl_;
    QImage frameImage_;
    quint64 frameStamp_ = 0;
    QTimer mouseUnmovedTimer_;
    int kind_ = 0;
    base::RVPhotoMedia* photoMedia_ = nullptr;
    base::HistoryMedia* document_ = nullptr;
    base::HistoryMedia* gif_ = nullptr;
    base::RVMediaData* gifMedia_ = nullptr;
    base::History* history_ = nullptr;
    int messageId_ = -1;
    int position_ = -1;
    QSharedPointer<base::Link> hoveredLink_;
    bool pressedOnMedia_ = false;
    bool documentDownloaded_ = false;
    QString title_;
    QStaticText titleText_;
    QPointer<ContextMenu> contextMenu_;
    QObject* menuObject_ = nullptr;  // the menu contextMenu_ holds, as a plain object
    TextButton* senderButton_;
    TextButton* dateButton_;
    int scalingHints_ = 0;
};

}  // namespace crv::gui
