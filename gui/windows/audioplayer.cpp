/*
 * Runs the audio bar, which holds one current track, drives the shared player with it and shows
 * its progress. Track changes go through setTrack(), apart from the close button; it stops the old
 * track, makes the bar the owner of the new one and rebuilds the playlist when the chat differs.
 * Callbacks about the track's message or file end in onTrackMediaUpdated(), which refreshes the
 * bar and starts a track that was waiting for its download. updateState() sets the texts and the
 * slider, and updateLayout() then fits them. The volume and overview popups share the timed hiding
 * of ToolBox.
 */
#include "gui/windows/audioplayer.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/filemedia.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "gui/core/durationtext.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/slider.h"
#include "gui/windows/uifacadeimpl.h"
#include "mmedia/player.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace crv::gui {
namespace {

constexpr float kSliderMaximum = 10000.0f;
// Slider volumes under this count as muted and reach the player as 0.
constexpr float kMuteBelow = 0.02f;
constexpr int kHoverMs = 120;
constexpr int kDelayedHideMs = 350;
// Playlist, overview popup and full media overview must all use this one value, or they would list
// different media.
constexpr int kVoiceMessagesFilter = 6;

int px(int base)
{
    return scaled(base, gui::style.scale);
}

}  // namespace

// ---- VolumeSlider

VolumeSlider::VolumeSlider(QWidget* parent)
    : ToolBox(parent), slider_(new Slider(this, 1, 0.0f, 1.3f))
{
    slider_->setFollowsMouseMove(true);
    connect(slider_, &Slider::valueChanged, this, &VolumeSlider::volumeChanged);
    // Runs here and not in the ToolBox constructor, where contentWidth() is still pure virtual;
    // slider_ must already exist, because layoutContent() places it.
    updateSize();
    hide();
}

VolumeSlider::~VolumeSlider() = default;

float VolumeSlider::volume() const
{
    return slider_->value();
}

void VolumeSlider::setVolume(float volume)
{
    slider_->setValue(volume);
}

int VolumeSlider::contentWidth() const
{
    return px(22);
}

int VolumeSlider::contentHeight() const
{
    return px(120);
}

void VolumeSlider::layoutContent()
{
    // At scale 1 the slider is 12 wide and 110 high, which leaves 5 above and below it in the 120
    // of contentHeight().
    const int w = px(12);
    const int h = contentHeight() - px(10);
    const int top = px(5) + shadowMargin() + gui::style.common.radius / 2;
    slider_->setGeometry((width() - w) / 2, top, w, h);
}

void VolumeSlider::paintContent(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.white->color);
    const int m = shadowMargin();
    const int radius = gui::style.common.radius;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawRoundedRect(rect().adjusted(m, m, -m, -m), radius, radius);
}

// ---- AudioOverviewPopup

namespace {

AudioOverviewPopup::GridMaker& gridMaker()
{
    static AudioOverviewPopup::GridMaker maker;
    return maker;
}

}  // namespace

void AudioOverviewPopup::setGridMaker(GridMaker maker)
{
    // Reaches only popups made later: the constructor asks for the maker once.
    gridMaker() = std::move(maker);
}

AudioOverviewPopup::AudioOverviewPopup(QWidget* parent, base::Context* context)
    : ToolBox(parent),
      base::ContextMember(context),
      scrollArea_(
          new ScrollArea(this, ScrollArea::NarrowScrollBar | ScrollArea::ScrollBarOnHoverOnly))
{
    scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    if (const GridMaker& maker = gridMaker())
        grid_ = maker(scrollArea_, context);
    if (grid_.widget)
        scrollArea_->setWidget(grid_.widget);
    updateSize();
    hide();
}

AudioOverviewPopup::~AudioOverviewPopup() = default;

void AudioOverviewPopup::load(PeerId peer)
{
    base::Context* owner = context();
    loadHistory(owner ? owner->model()->history(peer, false) : nullptr);
}

void AudioOverviewPopup::loadHistory(base::History* history)
{
    if (grid_.load && history)
        grid_.load(history, kVoiceMessagesFilter);
}

int AudioOverviewPopup::contentWidth() const
{
    return gui::style.mainWindow.minWidth - px(24);
}

int AudioOverviewPopup::contentHeight() const
{
    return px(250);
}

void AudioOverviewPopup::layoutContent()
{
    const int at = shadowMargin() + gui::style.common.radius / 2;
    scrollArea_->setGeometry(at, at, contentWidth(), contentHeight());
    if (grid_.widget)
        grid_.widget->resize(scrollArea_->width(), grid_.widget->height());
}

void AudioOverviewPopup::paintContent(QPainter&) {}

// ---- AudioPlayer

AudioPlayer::AudioPlayer(QWidget* mainScreen, base::Context* context)
    : RVWidget(mainScreen),
      base::ContextMember(context),
      normalTextColor_(104, 104, 104, 255),
      hoverTextColor_(QColor(104, 104, 104).darker(135)),
      sliderHeight_(
          easeLinear, [this] { updateLayout(); }, px(3))
{
    const Color background = gui::style.panelBackground;
    const auto button = [this, &background](unsigned slot) {
        // A checked button (repeat on, say) rests in the accent colour.
        auto* made = new IconButton(this, gui::style.pixmapCopy(slot), 0, background,
                                    IconButton::CheckedHover, gui::style.accent);
        made->setHighlight(true, gui::style.white, 0.85f);
        return made;
    };
    previousButton_ = button(icons::kPrevious);
    playButton_ = button(icons::kPlay);
    playButton_->setPixmaps(gui::style.pixmapCopy(icons::kPlay),
                            gui::style.pixmapCopy(icons::kPause));
    // A click must not toggle the button by itself: its checked state is set from
    // track_->isPlaying().
    playButton_->setCheckable(false);
    nextButton_ = button(icons::kNext);
    volumeButton_ = button(icons::kVolume);
    repeatButton_ = button(icons::kRepeat);
    repeatButton_->setCheckable(true);
    closeButton_ = button(icons::kCloseSmallCutout);

    positionSlider_ = new Slider(this, 0, 0.0f, kSliderMaximum);
    positionSlider_->setKnobVisible(false);
    positionSlider_->resize(px(200), px(3));

    titleLabel_ = new Label(this, tr("Audio"), gui::style.fontRegular13);
    timeLabel_ = new Label(this, QStringLiteral("00:00 / 00:00"), gui::style.fontRegular13);
    for (Label* label : {titleLabel_, timeLabel_}) {
        label->setColors(Color(130, 130, 130, 255));
        label->updateGeometry();
    }

    // Children of the main screen, since a child of the bar would be clipped to the bar's own
    // rectangle.
    volumePopup_ = new VolumeSlider(mainScreen);
    overviewPopup_ = new AudioOverviewPopup(mainScreen, context);
    resize(px(200), px(40));

    connect(previousButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonPrevClicked);
    connect(playButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonPlayPauseClicked);
    connect(nextButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonNextClicked);
    connect(volumeButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonVolumeClicked);
    connect(repeatButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonRepeatClicked);
    connect(closeButton_, &AbstractButton::clicked, this, &AudioPlayer::onButtonCloseClicked);
    connect(volumeButton_, &AbstractButton::mouseEnter, this, &AudioPlayer::showVolumeSlider);
    connect(volumeButton_, &AbstractButton::mouseLeave, this, &AudioPlayer::hideVolumeSlider);
    connect(positionSlider_, &Slider::valueChanged, this, &AudioPlayer::onPositionChanged);
    connect(volumePopup_, &VolumeSlider::volumeChanged, this, &AudioPlayer::onVolumeChanged);
    // showVolumeSlider() checks the button when the popup opens, and this takes the mark away when
    // it goes.
    connect(volumePopup_, &ToolBox::fadedOut, this, [this] { volumeButton_->setChecked(false); });
    // Title and time share the popup: going from one to the other starts the 350 ms hide, and
    // popup(0) on entering stops it again.
    connect(titleLabel_, &Label::mouseEntered, this, &AudioPlayer::showAudioOverview);
    connect(titleLabel_, &Label::mouseLeaved, this, &AudioPlayer::hideAudioOverview);
    connect(timeLabel_, &Label::mouseEntered, this, &AudioPlayer::showAudioOverview);
    connect(timeLabel_, &Label::mouseLeaved, this, &AudioPlayer::hideAudioOverview);
    connect(mmedia::Player::instance(), &mmedia::Player::finished, this,
            &AudioPlayer::onAudioFinished);
    updateLayout();
}

AudioPlayer::~AudioPlayer()
{
    if (track_) {
        // The bar goes with its screen (another community, say): its track
        // would play on with nothing left to stop it.
        if ((track_->isPlaying() || track_->isPaused()) && mmedia::Player::exists())
            mmedia::Player::instance()->stop(track_);
        // The track is shared and can outlive the bar, so it must not keep a pointer to it.
        track_->setOwner(nullptr);
    }
    // Out of sight at once: until they go, the overview's tiles may show
    // messages that go first (a reset of the context empties the model).
    volumePopup_->hide();
    overviewPopup_->hide();
    // The main screen is their parent, so destroying the bar would not delete them.
    volumePopup_->deleteLater();
    overviewPopup_->deleteLater();
}

QString AudioPlayer::titleText() const
{
    return titleLabel_->text();
}

QString AudioPlayer::timeText() const
{
    return timeLabel_->text();
}

bool AudioPlayer::isPlayable(const TrackPtr& track) const
{
    return track && track->isPlayable();
}

base::History* AudioPlayer::historyOf(const TrackPtr& track) const
{
    if (!track || !track->historyMedia())
        return nullptr;
    auto* message = dynamic_cast<base::HistoryMessage*>(track->historyMedia()->message());
    return message ? message->history() : nullptr;
}

void AudioPlayer::setTrack(const TrackPtr& track)
{
    if (track != track_) {
        mmedia::Player* player = mmedia::Player::instance();
        if (track_ && (track_->isPlaying() || track_->isPaused()))
            player->stop(track_);
        // Read before track_ changes, since the old chat decides below whether the playlist is
        // rebuilt.
        base::History* previous = isPlayable(track_) ? historyOf(track_) : nullptr;
        // Only the current track reports to the bar.
        if (track_)
            track_->setOwner(nullptr);
        track_ = track;
        if (track_) {
            // Nothing is started here. A track not yet downloaded is only marked, and
            // onTrackMediaUpdated() plays it once it has arrived; switchTrack() starts a
            // downloaded one itself.
            playWhenDownloaded_ = !track_->isDownloaded();
            track_->setOwner(this);
        } else {
            playWhenDownloaded_ = false;
            emit hideMe();
        }
        if (isPlayable(track_)) {
            // A message that came after the list was made joins it.
            if (historyOf(track_) != previous || !playlist_.contains(track_))
                loadPlaylist();
        } else if (previous) {
            // With no playable track loadPlaylist() only empties the list.
            loadPlaylist();
        }
    }
    // Also runs for an unchanged track, which makes setTrack() a refresh. The state comes first
    // because the layout needs the new title and the width of the time label.
    updateState();
    updateLayout();
    update();
}

void AudioPlayer::loadPlaylist()
{
    // Emptied first, so that each early return below leaves no entries of another chat.
    playlist_.clear();
    if (!isPlayable(track_))
        return;
    base::History* history = historyOf(track_);
    base::Context* owner = context();
    if (!history || !owner || !history->peer())
        return;
    const PeerId peer = history->peer()->peerId();
    const QMap<qint32, qint32>& ids = history->mediaIndex(kVoiceMessagesFilter);
    // The map is walked in ascending message id, which gives the order neighbour() relies on; ids
    // whose message is missing or not playable are passed over.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        auto* message =
            dynamic_cast<base::HistoryMessage*>(owner->model()->message({peer, it.key()}));
        base::HistoryMedia* media = message ? message->media() : nullptr;
        if (!media || !media->isPlayable())
            continue;
        const TrackPtr entry = media->mediaTrack();
        if (isPlayable(entry))
            playlist_.append(entry);
    }
}

AudioPlayer::TrackPtr AudioPlayer::neighbour(bool next) const
{
    // In a list of three, next from index 0 wraps to 2 and previous gives 1; from index 2 previous
    // wraps to 0. A single entry yields the current track itself, which switchTrack() ignores. A
    // current track that is not listed has no neighbour.
    const qsizetype k = playlist_.indexOf(track_);
    if (k < 0 || playlist_.isEmpty())
        return {};
    const qsizetype last = playlist_.size() - 1;
    // The list runs from the oldest: next goes to the older one.
    const qsizetype index = next ? (k == 0 ? last : k - 1) : (k == last ? 0 : k + 1);
    return playlist_.at(index);
}

void AudioPlayer::switchTrack(bool next)
{
    if (!track_)
        return;
    // An entry whose message has gone since the list was made is left out.
    playlist_.removeIf(
        [this](const TrackPtr& entry) { return entry != track_ && !isPlayable(entry); });
    const TrackPtr target = neighbour(next);
    if (!target || target == track_)
        return;
    if (track_->isDownloading())
        track_->cancelDownload();
    // Only a file that is neither here nor on its way is requested. It does not play yet:
    // setTrack() marks it and onTrackMediaUpdated() starts it.
    if (!target->isDownloaded() && !target->isDownloading() && !target->isUploading() &&
        isPlayable(target)) {
        mmedia::Player::instance()->stop(TrackPtr());
        if (base::HistoryMedia* media = target->historyMedia())
            if (base::RVMediaData* data = media->mediaData())
                data->download(QString());
    }
    setTrack(target);
    if (track_->isDownloaded())
        mmedia::Player::instance()->play(track_, false);
}

void AudioPlayer::updateState()
{
    if (!isPlayable(track_))
        return;
    if (track_->isDownloading()) {
        base::HistoryMedia* media = track_->historyMedia();
        const qint64 done = media ? media->downloadedBytes(0) : 0;
        const qint64 total = media ? media->fileSize(0) : 0;
        timeLabel_->setText(tr("Loading  ") + formatBytesProgress(done, total) +
                            QStringLiteral("..."));
        // 256 of 1024 bytes gives 0.25 * 10000 = 2500; a total of 0 would divide by zero and shows
        // as no progress.
        positionSlider_->setValue(total > 0 ? float(done) / float(total) * kSliderMaximum : 0.0f);
    } else {
        // Whole seconds, cut and not rounded: a position of 65900 shows as 65 seconds.
        timeLabel_->setText(
            QStringLiteral("%1 / %2").arg(formatDuration(int(track_->position() / 1000)),
                                          formatDuration(int(track_->duration() / 1000))));
        positionSlider_->setValue(track_->progress() * kSliderMaximum);
    }
    playButton_->setChecked(track_->isPlaying());
    timeLabel_->updateGeometry();
    // A file name from the sender, shown as it reads.
    title_ = withoutTextCommands(track_->name());
}

void AudioPlayer::updateLayout()
{
    const int h = height();
    const int w = width();
    // Centres in the bar's height and lifts by 3 to leave room for the slider below: a bar of 40
    // and a button of 20 give 10 - 3 = 7.
    const auto centred = [h](QWidget* widget) { return (h - widget->height()) / 2 - px(3); };
    previousButton_->move(px(8), centred(previousButton_));
    // right() is the last pixel inside, hence the + 1: a button at 8 with width 20 ends at 27, and
    // play starts at 27 + 1 + 12 = 40.
    playButton_->move(previousButton_->geometry().right() + 1 + px(12), centred(playButton_));
    nextButton_->move(playButton_->geometry().right() + 1 + px(10), centred(nextButton_));
    // The right-hand group is placed from the close button leftwards, so each move must follow
    // that of its neighbour.
    closeButton_->move(w - px(8) - closeButton_->width(), centred(closeButton_));
    repeatButton_->move(closeButton_->x() - px(12) - repeatButton_->width(),
                        centred(repeatButton_) + 1);
    volumeButton_->move(repeatButton_->x() - px(12) - volumeButton_->width(),
                        centred(volumeButton_));
    const int labelTop = (h - gui::style.fontRegular13->height) / 2 - px(3);
    timeLabel_->move(volumeButton_->x() - px(12) - timeLabel_->width(), labelTop);
    titleLabel_->move(nextButton_->geometry().right() + 1 + px(12), labelTop);
    const int titleWidth = std::max(0, timeLabel_->x() - px(12) - titleLabel_->x());
    if (!title_.isEmpty()) {
        const QFontMetrics metrics(gui::style.fontRegular13->font);
        const QString shown = metrics.elidedText(title_, Qt::ElideRight, titleWidth);
        // This method runs on each step of the slider's height animation, so an unchanged title is
        // left alone.
        if (shown != titleLabel_->text()) {
            titleLabel_->setText(Label::plainText(shown));
            titleLabel_->updateGeometry();
        }
    }
    const int sliderH = sliderHeight_.value();
    // Grows upwards: in a bar of 40 a height of 3 gives top 33 and a height of 6 gives 30, both
    // ending at 36.
    positionSlider_->setGeometry(px(4), h - px(4) - sliderH, w - px(5) - px(4), sliderH);
}

void AudioPlayer::setVolumeIcon()
{
    volumeButton_->setPixmaps(gui::style.pixmapCopy(muted_ ? icons::kVolumeOff : icons::kVolume),
                              RVPixmap());
}

void AudioPlayer::onButtonPrevClicked()
{
    switchTrack(false);
}

void AudioPlayer::onButtonNextClicked()
{
    switchTrack(true);
}

void AudioPlayer::onButtonPlayPauseClicked()
{
    if (!track_ || track_->isDownloading() || track_->isUploading())
        return;
    mmedia::Player* player = mmedia::Player::instance();
    // A track that failed is played again like a stopped one.
    if (track_->isStopped() || track_->isFailed())
        player->play(track_, false);
    else if (track_->isPlaying())
        player->pause();
    else if (track_->isPaused())
        player->resume(0);
    // Read back from the track, so the icon shows what the player did and not what was asked.
    playButton_->setChecked(track_->isPlaying());
}

void AudioPlayer::onButtonCloseClicked()
{
    if (track_) {
        if (track_->isDownloading())
            track_->cancelDownload();
        else if (track_->isPlaying() || track_->isPaused())
            mmedia::Player::instance()->stop(track_);
        // Takes the track away without setTrack(), so playlist, owner and download mark are
        // cleared by hand; hideMe() then goes out once.
        playlist_.clear();
        track_->setOwner(nullptr);
        track_.reset();
        playWhenDownloaded_ = false;
    }
    emit hideMe();
}

void AudioPlayer::onButtonRepeatClicked()
{
    repeat_ = repeatButton_->isChecked();
}

void AudioPlayer::onPositionChanged()
{
    if (!track_)
        return;
    // The player seeks whatever it plays: a track of the bar that does not
    // play leaves another one (a video in the chat) where it is.
    if (!track_->isPlaying() && !track_->isPaused()) {
        updateState();
        return;
    }
    // Slider 2500 in a track of 200000 ms gives 50000; the 0.5 turns the cast's cutting into
    // rounding.
    const float at = positionSlider_->value() * float(track_->duration()) / kSliderMaximum + 0.5f;
    mmedia::Player::instance()->setPosition(qint64(at));
}

void AudioPlayer::onAudioFinished()
{
    // The end of another track (a video in the chat) neither repeats nor
    // advances the bar's.
    if (!track_ || mmedia::Player::instance()->finishedTrack() != track_)
        return;
    if (repeat_) {
        mmedia::Player::instance()->play(track_, false);
        return;
    }
    // Only a Document moves on to the next track; with other media playback ends here.
    base::HistoryMedia* media = track_->historyMedia();
    if (media && media->type() == base::HistoryMedia::Document)
        switchTrack(true);
}

void AudioPlayer::showVolumeSlider()
{
    volumeButton_->setChecked(true);
    float value = 0.0f;
    // A muted player shows as 0. After a click that unmutes, restoreVolume_ still holds the volume
    // from before and is used up here; else the player is asked. Muting at 0.8 shows 0, and the
    // next click shows 0.8 and sets restoreVolume_ back to 0.
    if (!muted_) {
        if (restoreVolume_ != 0.0f) {
            value = restoreVolume_;
            restoreVolume_ = 0.0f;
        } else {
            value = mmedia::Player::instance()->volume();
        }
    }
    volumePopup_->setVolume(value);
    volumePopup_->popup(0);
    const QRect button = volumeButton_->geometry();
    // Centres the popup under the button: edges 300 and 319 and a popup 40 wide give 309 - 20 =
    // 289.
    const QPoint at((button.left() + button.right()) / 2 - volumePopup_->width() / 2,
                    button.bottom());
    volumePopup_->move(mapTo(volumePopup_->parentWidget(), at));
    volumePopup_->raise();
}

void AudioPlayer::hideVolumeSlider()
{
    // The 350 ms let the pointer cross from the button into the popup, whose enterEvent() stops
    // the timer.
    volumePopup_->hideDelayed(kDelayedHideMs);
}

void AudioPlayer::onVolumeChanged()
{
    float value = volumePopup_->volume();
    // A value at or above 0.02 ends the mute and one below starts it: 0.05 unmutes, 0.01 goes to
    // the player as 0.
    if (muted_ && value >= kMuteBelow) {
        muted_ = false;
        setVolumeIcon();
    }
    if (value < kMuteBelow) {
        muted_ = true;
        setVolumeIcon();
        value = 0.0f;
    }
    mmedia::Player::instance()->setVolume(value);
}

void AudioPlayer::onButtonVolumeClicked()
{
    mmedia::Player* player = mmedia::Player::instance();
    muted_ = !muted_;
    setVolumeIcon();
    if (muted_) {
        // Saved before the volume is set to 0, or the old one would be lost.
        restoreVolume_ = player->volume();
        player->setVolume(0.0f);
    } else {
        player->setVolume(restoreVolume_);
    }
    showVolumeSlider();
}

void AudioPlayer::showAudioOverview()
{
    if (!isPlayable(track_) || !overviewPopup_->hasGrid())
        return;
    if (UiFacadeImpl::exists() &&
        UiFacadeImpl::instance()->mediaOverviewFilter() == kVoiceMessagesFilter)
        return;
    base::History* history = historyOf(track_);
    if (!history)
        return;
    overviewPopup_->loadHistory(history);
    overviewPopup_->popup(0);
    overviewPopup_->move(mapTo(overviewPopup_->parentWidget(), rect().bottomLeft()));
    overviewPopup_->raise();
}

void AudioPlayer::hideAudioOverview()
{
    overviewPopup_->hideDelayed(kDelayedHideMs);
}

bool AudioPlayer::isHistoriesSubscriber() const
{
    return true;
}

void AudioPlayer::onHistoryCleared(base::History* history)
{
    if (track_ && history && historyOf(track_) == history)
        setTrack(TrackPtr());
}

void AudioPlayer::onHistoryItemUpdated(base::HistoryItem* item)
{
    if (!track_ || !track_->historyMedia() ||
        static_cast<base::HistoryItem*>(track_->historyMedia()->message()) != item)
        return;
    onTrackMediaUpdated();
}

void AudioPlayer::onFileMediaLoaded(base::RVMediaData* media)
{
    // The download reports its file and not the message, so the track is matched by media data.
    if (track_ && media && track_->historyMedia() && track_->historyMedia()->mediaData() == media)
        onTrackMediaUpdated();
}

void AudioPlayer::onTrackMediaUpdated()
{
    updateState();
    if (playWhenDownloaded_ && track_->isDownloaded()) {
        // Cleared before play(), so an update that arrives during the call cannot start the track
        // again.
        playWhenDownloaded_ = false;
        updateLayout();
        mmedia::Player::instance()->play(track_, false);
    }
}

void AudioPlayer::onMediaDetached(mmedia::MediaTrack* track)
{
    if (track_.get() == track)
        setTrack(TrackPtr());
    // By now the track may have been deleted; its address is only compared, not followed.
    playlist_.removeIf([track](const TrackPtr& entry) { return entry.get() == track; });
}

void AudioPlayer::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

void AudioPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gui::style.white->color);
    painter.setPen(QColor(240, 240, 240));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void AudioPlayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isPlayable(track_))
        return;
    // Reaches from the corner to the lower right end of the time label, so a click past the time
    // or below the labels opens nothing.
    const QRect area(QPoint(0, 0), timeLabel_->geometry().bottomRight());
    if (!area.contains(event->position().toPoint()))
        return;
    base::History* history = historyOf(track_);
    if (history && history->peer())
        UiFacade::instance()->showMediaOverview(kVoiceMessagesFilter, history->peer());
}

void AudioPlayer::enterEvent(QEnterEvent*)
{
    // Starts from the current height, so a pointer that comes back midway does not make the slider
    // jump.
    sliderHeight_.start(sliderHeight_.value(), px(6), kHoverMs);
    titleLabel_->setColors(hoverTextColor_);
    timeLabel_->setColors(hoverTextColor_);
    updateLayout();
}

void AudioPlayer::leaveEvent(QEvent*)
{
    sliderHeight_.start(sliderHeight_.value(), px(3), kHoverMs);
    positionSlider_->resize(positionSlider_->width(), px(3));
    titleLabel_->setColors(normalTextColor_);
    timeLabel_->setColors(normalTextColor_);
    updateLayout();
}

}  // namespace crv::gui
