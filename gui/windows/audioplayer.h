#pragma once

#include "base/context/contextmember.h"
#include "base/values/peerid.h"
#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/toolbox.h"
#include "mmedia/mediatrack.h"

#include <QList>
#include <QSharedPointer>

#include <functional>

class QAbstractScrollArea;

namespace crv::base {
class History;
}

namespace crv::gui {

class IconButton;
class Label;
class ScrollArea;
class Slider;

// The volume pop-up of the audio bar: one vertical slider from 0 to 1.3.
class VolumeSlider : public ToolBox {
    Q_OBJECT

public:
    explicit VolumeSlider(QWidget* parent);
    ~VolumeSlider() override;

    float volume() const;
    // Sets the value without emitting volumeChanged.
    void setVolume(float volume);
    Slider* slider() const { return slider_; }

signals:
    void volumeChanged();

protected:
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

private:
    Slider* slider_;
};

// The voice messages of a chat in a pop-up under the audio bar: a scroll
// area holding the shared-media tile grid. The grid lies above this library,
// so the program registers a maker for it; without one the pop-up stays
// hidden.
class AudioOverviewPopup : public ToolBox, public base::ContextMember {
    Q_OBJECT

public:
    // The grid made inside a scroll area; load shows a history's media of
    // one kind.
    struct Grid {
        QWidget* widget = nullptr;
        std::function<void(base::History*, int)> load;
    };
    using GridMaker = std::function<Grid(QAbstractScrollArea* area, base::Context* context)>;
    static void setGridMaker(GridMaker maker);

    AudioOverviewPopup(QWidget* parent, base::Context* context);
    ~AudioOverviewPopup() override;

    // The voice messages of the chat's history, when it exists.
    void load(PeerId peer);
    void loadHistory(base::History* history);
    bool hasGrid() const { return grid_.widget != nullptr; }
    QWidget* grid() const { return grid_.widget; }
    ScrollArea* scrollArea() const { return scrollArea_; }

protected:
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

private:
    ScrollArea* scrollArea_;
    Grid grid_;
};

// The strip above the main screen's columns that follows the track the
// player plays: title, position or download progress, play and pause,
// neighbouring voice messages of the chat, repeat, volume and close.
class AudioPlayer : public RVWidget, public base::ContextMember, public mmedia::MediaTrackOwner {
    Q_OBJECT

public:
    using TrackPtr = QSharedPointer<mmedia::MediaTrack>;

    AudioPlayer(QWidget* mainScreen, base::Context* context);
    ~AudioPlayer() override;

    // Makes the track current; a null track clears the bar and emits
    // hideMe().
    void setTrack(const TrackPtr& track);
    const TrackPtr& track() const { return track_; }
    const QList<TrackPtr>& playlist() const { return playlist_; }
    bool isRepeat() const { return repeat_; }
    bool isMuted() const { return muted_; }
    bool playsWhenDownloaded() const { return playWhenDownloaded_; }
    QString titleText() const;
    QString timeText() const;
    int sliderHeight() const { return sliderHeight_.value(); }

    IconButton* previousButton() const { return previousButton_; }
    IconButton* playButton() const { return playButton_; }
    IconButton* nextButton() const { return nextButton_; }
    IconButton* volumeButton() const { return volumeButton_; }
    IconButton* repeatButton() const { return repeatButton_; }
    IconButton* closeButton() const { return closeButton_; }
    Slider* positionSlider() const { return positionSlider_; }
    Label* titleLabel() const { return titleLabel_; }
    Label* timeLabel() const { return timeLabel_; }
    VolumeSlider* volumePopup() const { return volumePopup_; }
    AudioOverviewPopup* overviewPopup() const { return overviewPopup_; }

    bool isHistoriesSubscriber() const override;
    void onHistoryCleared(base::History* history) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    // The model reports a finished download here, not as an item update.
    void onFileMediaLoaded(base::RVMediaData* media) override;
    void onMediaDetached(mmedia::MediaTrack* track) override;

signals:
    void hideMe();

public slots:
    void onButtonPrevClicked();
    void onButtonNextClicked();
    void onButtonPlayPauseClicked();
    void onButtonCloseClicked();
    void onButtonVolumeClicked();
    void onButtonRepeatClicked();
    void onPositionChanged();
    void onVolumeChanged();
    void onAudioFinished();
    void showVolumeSlider();
    void hideVolumeSlider();
    void showAudioOverview();
    void hideAudioOverview();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateLayout();
    void updateState();
    // The current track's media changed: the state follows, and a track
    // waiting for its file starts once it is there.
    void onTrackMediaUpdated();
    void loadPlaylist();
    void switchTrack(bool next);
    TrackPtr neighbour(bool next) const;
    // The chat history of the track's message; null for none.
    base::History* historyOf(const TrackPtr& track) const;
    bool isPlayable(const TrackPtr& track) const;
    void setVolumeIcon();

    TrackPtr track_;
    bool playWhenDownloaded_ = false;
    Color normalTextColor_;
    Color hoverTextColor_;
    AnimatedValue<int> sliderHeight_;
    bool repeat_ = false;
    bool muted_ = false;
    float restoreVolume_ = 1.0f;
    QList<TrackPtr> playlist_;
    QString title_;

    IconButton* previousButton_;
    IconButton* playButton_;
    IconButton* nextButton_;
    Slider* positionSlider_;
    Label* titleLabel_;
    Label* timeLabel_;
    IconButton* volumeButton_;
    IconButton* repeatButton_;
    IconButton* closeButton_;
    VolumeSlider* volumePopup_;
    AudioOverviewPopup* overviewPopup_;
};

}  // namespace crv::gui
