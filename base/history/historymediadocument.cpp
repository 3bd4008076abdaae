// The document item of a message: a file row, or a thumbnail with a name bar;
// videos play in place, animations start by themselves.

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymediadraw.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/filesize.h"
#include "base/model/photo.h"
#include "gui/core/durationtext.h"
#include "gui/core/images.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWeakPointer>

#include <algorithm>
#include <cmath>

namespace crv::base {

using namespace mediadraw;

namespace {

using gui::style;
using TrackPtr = QSharedPointer<mmedia::MediaTrack>;

// The duration of a video or audio document in seconds; -1 for other kinds.
qint32 durationOf(const RVDocumentMedia* media)
{
    // A null media is mapped to -1 and so ends in the default branch. The kind decides which class
    // the cast may name. Callers treat a negative result as "cannot have a track", while 0 is a
    // valid duration.
    switch (media ? media->kind() : -1) {
        case RVDocumentMedia::Video:
            return static_cast<const RVDocumentMediaVideo*>(media)->duration();
        case RVDocumentMedia::Audio:
            return static_cast<const RVDocumentMediaAudio*>(media)->duration();
        default:
            return -1;
    }
}

// The thumbnail's picture at the logical size, made for the painter's
// device, or null while it is not loaded (its loading then runs).
QPixmap thumbnailPixmap(const QPainter* painter, const QSharedPointer<AbstractPhoto>& thumbnail,
                        int width, int height, quint16 options)
{
    if (!thumbnail || !thumbnail->ensureLoaded())
        return {};
    const qreal ratio = pictureRatio(painter);
    // Asks for device pixels and passes the ratio along: a 40x40 box at ratio 2 requests 80x80.
    return thumbnail->pixmap(devicePixels(width, ratio), devicePixels(height, ratio), options,
                             ratio);
}

}  // namespace

// What the item remembers between calls: the track, the frame prepared for the current box and the
// pointer position. Each item has its own, and clone() starts with a fresh one.
struct HistoryDocument::State {
    // Weak, so the item does not keep its track alive. Every user must lock it and cope with null.
    QWeakPointer<mmedia::MediaTrack> track;
    // The track's frame count at the moment the cached frame was made. While the two are equal,
    // paintVideo() can reuse the cached frame.
    quint64 frameNumber = 0;
    QImage frame;
    // Set by layout() and cleared at the end of a paint() that ran with no media preview visible.
    // In between it forces the cached frame to be rebuilt for the new box.
    bool relayoutPending = false;
    // The thumbnail's own size as the last layout saw it, before scaling. The initial value
    // matches no real picture, so checkThumbnailSize() sees a difference until a layout has stored
    // one.
    QSize thumbnailSize{-1, -1};
    // Filled by layout() for videos that are not animated; for other documents it stays null.
    QPixmap topBar;
    // The pointer in the item's coordinates; null while it is elsewhere.
    QPoint cursor;
};

HistoryDocument::HistoryDocument(RVDocumentMedia* document)
    : HistoryMedia(document),
      topBarHeight_(s(24)),
      controlsHeight_(s(30)),
      state_(std::make_unique<State>())
{
    // Without services there is no control bar, and controls_ stays null. Each use of it elsewhere
    // therefore tests it first.
    if (HistoryItemServices* services = HistoryItemServices::instance())
        controls_ = services->createMediaTrackBar(1);
    if (controls_)
        controls_->setVolumeWidth(s(40));
    mediaUpdated();
}

HistoryDocument::~HistoryDocument()
{
    // state_ is still alive in the destructor body. A track held elsewhere must drop its pointer
    // to this item before the item goes away.
    if (const TrackPtr track = state_->track.toStrongRef())
        track->detachMedia();
}

HistoryMedia* HistoryDocument::clone() const
{
    return new HistoryDocument(document());
}

RVDocumentMedia* HistoryDocument::document() const
{
    // Unchecked cast, valid because the constructor accepts nothing but an RVDocumentMedia. The
    // result may be null, which the callers test for.
    return static_cast<RVDocumentMedia*>(mediaData());
}

void HistoryDocument::mediaUpdated()
{
    const RVDocumentMedia* media = document();
    // Text commands are stripped from the file name, so a name that contains them cannot change
    // how it is drawn. Missing media leaves an empty name.
    name_.setText(style.fontSemibold13F,
                  media ? gui::withoutTextCommands(media->displayName()) : QString(),
                  plainTextOptions());
    if (HistoryItemServices* services = HistoryItemServices::instance())
        setLink(services->historyDocumentLink(this));
}

QString HistoryDocument::typeText() const
{
    const RVDocumentMedia* media = document();
    return media ? media->displayName() : QString();
}

bool HistoryDocument::hasTimeOverlay() const
{
    const RVDocumentMedia* media = document();
    // Having a thumbnail decides the whole look: a picture box if there is one, a row with a round
    // button if not. hasPadding() is the exact opposite, and paintVideo() chooses its drawing area
    // by the same test.
    return media && media->thumbnail();
}

bool HistoryDocument::isTimeVisible() const
{
    const TrackPtr track = state_->track.toStrongRef();
    // The time gives way while a video track is active, when the picture and its controls use the
    // box. Active audio does not hide it.
    return !(track && track->hasVideo() && isTrackActive(track.data()));
}

bool HistoryDocument::hasPadding() const
{
    return !hasTimeOverlay();
}

bool HistoryDocument::isPlayable() const
{
    // Zero counts as playable, since just negative values mark kinds without a duration.
    return durationOf(document()) >= 0;
}

// Covers ordinary videos; animated ones are left out because they start by themselves and get no
// controls. layout() uses the result to enlarge the box.
bool HistoryDocument::isVideoActive() const
{
    const RVDocumentMedia* media = document();
    if (!media || media->kind() != RVDocumentMedia::Video || media->isAnimated())
        return false;
    const TrackPtr track = state_->track.toStrongRef();
    return isTrackActive(track.data());
}

bool HistoryDocument::isVideoPlaying() const
{
    const RVDocumentMedia* media = document();
    if (!media || media->kind() != RVDocumentMedia::Video || media->isAnimated())
        return false;
    const TrackPtr track = state_->track.toStrongRef();
    // Narrower than isVideoActive(): a paused video can be active without playing.
    return track && track->isPlaying();
}

bool HistoryDocument::isAnimation(const mmedia::MediaTrack* track) const
{
    const RVDocumentMedia* media = document();
    // The media's own flag is enough without a track. Otherwise the track decides, so a document
    // can turn out to be an animation once its track exists. A null track is allowed.
    if (media && media->kind() == RVDocumentMedia::Video && media->isAnimated())
        return true;
    return track && track->isAnimation();
}

QSharedPointer<mmedia::MediaTrack> HistoryDocument::mediaTrack()
{
    if (TrackPtr live = state_->track.toStrongRef())
        return live;
    const RVDocumentMedia* media = document();
    const qint32 duration = durationOf(media);
    // Also the way out for null media, whose duration is -1, so displayName() below is reached
    // with a valid pointer. Callers must expect a null track for documents that cannot be played.
    if (duration < 0) {
        state_->track.clear();
        return {};
    }
    TrackPtr track(new mmedia::MediaTrack(this, duration, media->displayName()));
    // The local strong pointer keeps the new track alive until the caller takes it over; the state
    // holds just the weak one.
    state_->track = track;
    return track;
}

void HistoryDocument::startPlayback()
{
    const TrackPtr track = mediaTrack();
    // Starts animations and nothing else. The track itself is asked here, so an ordinary video
    // waits for the user even when this is called on it.
    if (!track || !track->isPlayable() || track->isPlaying() || !track->isAnimation())
        return;
    // Width in the low and height in the high 32 bits: 420x236 becomes 0x000000EC000001A4. The
    // cast to quint32 keeps the width out of the upper half.
    track->setUserData(qint64(quint32(width())) | (qint64(height()) << 32));
    mmedia::Player::instance()->play(track, false);
}

void HistoryDocument::stopPlayback()
{
    const TrackPtr track = mediaTrack();
    if (track && track->isPlayable() && track->isPlaying())
        mmedia::Player::instance()->stop(track);
}

void HistoryDocument::setCursorPosition(const QPoint& point)
{
    // Stored before any check, because paint() uses the position for its hover tests even when the
    // control bar gets no event.
    state_->cursor = point;
    const TrackPtr track = state_->track.toStrongRef();
    if (track && track->hasVideo() && controls_)
        controls_->mouseMove(point);
}

void HistoryDocument::mousePress(const QPoint& point)
{
    const RVDocumentMedia* media = document();
    if (!media || media->kind() != RVDocumentMedia::Video || media->isAnimated())
        return;
    // The control bar belongs to a live track, so a press without one is ignored and requests no
    // repaint.
    if (!state_->track.toStrongRef())
        return;
    if (controls_)
        controls_->mousePress(point);
    requestRepaint();
}

void HistoryDocument::mouseRelease(const QPoint& point)
{
    const RVDocumentMedia* media = document();
    if (!media || media->kind() != RVDocumentMedia::Video || media->isAnimated())
        return;
    if (controls_) {
        // The track can disappear between press and release. The bar is then reset instead of
        // being told of a release, so that it does not stay in the pressed state.
        if (state_->track.toStrongRef())
            controls_->mouseRelease(point);
        else
            controls_->reset();
    }
    requestRepaint();
}

// The parameter hides the method of the same name, hence this->link(). When the result is false,
// the parameter is left unchanged.
bool HistoryDocument::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    const RVDocumentMedia* media = document();
    if (!media || !this->link())
        return false;
    bool inside = false;
    if (media->thumbnail()) {
        int bottom = height() - 1;
        const TrackPtr track = state_->track.toStrongRef();
        // An active video keeps the strip of its control bar out of the link, so clicks there
        // reach the controls. With a height of 200 and a bar of 30, bottom is 169 and rows 170 to
        // 199 belong to the bar.
        if (track && !media->isAnimated() && isTrackActive(track.data()))
            bottom = height() - controlsHeight_ - 1;
        inside = x >= 0 && x <= width() - 1 && y >= 0 && y <= bottom;
    } else {
        // Without a thumbnail just the round button counts. The test is strict, so a point at
        // exactly the radius is outside.
        const int r = s(40) / 2;
        inside = (x - r) * (x - r) + (y - r) * (y - r) < r * r;
    }
    if (!inside)
        return false;
    link = this->link();
    return true;
}

void HistoryDocument::prepareTopBar(int width, int radius)
{
    // At least one pixel wide, since a pixmap of zero width would be null and could not be painted
    // on.
    QPixmap bar(std::max(width, 1), topBarHeight_);
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    // The rectangle is taller than the pixmap by the radius, so its lower corners fall outside and
    // just the upper ones look round: a bar of 24 with radius 9 is drawn 33 high and cut at 24.
    painter.drawRoundedRect(QRect(0, 0, width, topBarHeight_ + radius), radius, radius);
    // The painter must finish before the pixmap is copied into the state, so that no shared pixmap
    // is still being painted on.
    painter.end();
    state_->topBar = bar;
}

int HistoryDocument::layout(int available)
{
    const RVDocumentMedia* media = document();
    const QSharedPointer<AbstractPhoto> thumbnail =
        media ? media->thumbnail() : QSharedPointer<AbstractPhoto>();
    int w = 0;
    int h = 0;
    if (thumbnail) {
        const int tw = thumbnail->width();
        const int th = thumbnail->height();
        const bool active = isVideoActive();
        // An idle item takes the thumbnail's scaled size. An active video grows to the available
        // room: at 400, a square gets 320x320, a 320x180 picture 400x225 and a 180x320 picture
        // 225x400.
        if (!active) {
            w = s(tw);
            h = s(th);
        } else if (tw == th) {
            w = h = int(std::lround(float(available) * 0.8f));
        } else if (tw > th) {
            w = available;
            h = int(std::lround(float(available * th) / float(tw)));
        } else {
            w = int(std::lround(float(available * tw) / float(th)));
            h = available;
        }
        // Both sides have a minimum, larger for videos, which leaves room for the button and the
        // bars.
        const int m = s(media->kind() == RVDocumentMedia::Video ? 150 : 100);
        w = std::max(w, m);
        h = std::max(h, m);
        // An active video is limited in width alone, as its bound repeats its own height. Idle
        // items also have fixed limits: with s(n) = n and 500 available, 1280x720 is fitted into
        // 420x340 as 420x236.
        const QSize bound =
            active ? QSize(available, h) : QSize(std::min(available, s(420)), std::min(h, s(340)));
        if (w > bound.width() || h > bound.height()) {
            const QSize fitted = QSize(w, h).scaled(bound, Qt::KeepAspectRatio);
            // The minimum goes on again after fitting, so a very long or tall picture can end up
            // in a box of another shape.
            w = std::max(fitted.width(), m);
            h = std::max(fitted.height(), m);
        }
        // Lets checkThumbnailSize() notice a thumbnail that has since changed its size.
        state_->thumbnailSize = QSize(tw, th);
    } else {
        h = s(40);
        // Rounds sixty-fourths up to whole pixels, so 65 gives 2.
        const int nameWidth = (name_.naturalWidth + 63) >> 6;
        // Measured from a sample text instead of infoText(), so the row does not change its width
        // as the download counts up.
        const int infoWidth =
            style.fontRegular13F->metrics.horizontalAdvance(HistoryTexts::tr("9999 / 9999 bytes")) +
            infoWidthOf(message());
        w = std::min(available, std::max(nameWidth, infoWidth) + s(40) + s(8));
    }
    // The bar is as wide as the item, so each layout of an ordinary video has to draw it anew.
    if (media && media->kind() == RVDocumentMedia::Video && !media->isAnimated())
        prepareTopBar(w, s(9));
    // The cached frame was made for the old box; the flag makes the next suitable paint() rebuild
    // it.
    state_->relayoutPending = true;
    setSize(w, h);
    return h;
}

// The cases are tried in order: progress while transferring, then play time once the file is
// there, then the plain file size. A playable document that is not downloaded therefore shows its
// size, not its duration.
QString HistoryDocument::infoText() const
{
    const RVDocumentMedia* media = document();
    if (!media)
        return {};
    if (isTransferring(0))
        return gui::formatBytesProgress(downloadedBytes(0), fileSize(0));
    const qint32 duration = durationOf(media);
    if (duration >= 0 && isDownloaded(0)) {
        // The track gives both values in milliseconds, so both are divided by 1000. The media's
        // duration below is already in seconds and must not be.
        if (const TrackPtr track = state_->track.toStrongRef())
            return QStringLiteral("%1 / %2").arg(
                gui::formatDuration(int(track->position() / 1000)),
                gui::formatDuration(int(track->duration() / 1000)));
        return gui::formatDuration(duration);
    }
    return formatFileSize(fileSize(0));
}

void HistoryDocument::downloadAnimation() const
{
    RVDocumentMedia* media = document();
    // A failed download waits for a click: started again from every paint it
    // would fail again without end.
    if (!media || media->failed() || isTransferring(0))
        return;
    // Media without a context is left alone. Nothing is drawn or returned here; the paint methods
    // show the progress once the transfer runs.
    if (Context* context = media->context())
        context->saveDocument(media, QString());
}

void HistoryDocument::checkThumbnailSize()
{
    const RVDocumentMedia* media = document();
    const QSharedPointer<AbstractPhoto> thumbnail =
        media ? media->thumbnail() : QSharedPointer<AbstractPhoto>();
    // Once the layout has been redone, the stored size equals the thumbnail's again, so repeated
    // calls from painting do not mark the history dirty over and over.
    if (!thumbnail || QSize(thumbnail->width(), thumbnail->height()) == state_->thumbnailSize)
        return;
    const HistoryBaseMessage* owner = message();
    if (History* history = owner ? owner->history() : nullptr)
        history->markLayoutDirty();
}

// Draws the current video frame, scaled once per frame and then reused, and the control bar when
// it is wanted. paint() calls it just for an active track with video, so track is not null here.
void HistoryDocument::paintVideo(QPainter* painter, int x, int y, const TrackPtr& track,
                                 bool refresh, bool recentlyMoved, bool over, int cursorY)
{
    State& state = *state_;
    const bool withThumbnail = hasTimeOverlay();
    const QSize area = withThumbnail ? QSize(width(), height()) : QSize(s(40), s(40));
    // Rebuilds when there is no frame yet, when the track has moved on to another one, or when a
    // layout has changed the box. Other repaints, such as those for pointer movement, reuse the
    // scaled frame.
    if (state.frame.isNull() || track->frameCount() != state.frameNumber || refresh) {
        const QImage current = track->currentFrame();
        // If the track has no picture at the moment, nothing is drawn and the stored count stays
        // as it was, so a later paint tries again.
        if (!current.isNull()) {
            state.frameNumber = track->frameCount();
            if (current.size() == area) {
                state.frame = current;
            } else {
                // A box of another shape than the picture (its thumbnail was
                // not made from the video) shows the picture whole, bordered.
                const QSize fitted = current.size().scaled(area, Qt::KeepAspectRatio);
                // One pixel of difference is put down to integer rounding. In a box of 420x236, a
                // 1280x720 frame fits as 420x236 and is simply scaled; a 640x480 frame fits as
                // 314x236, 106 pixels short, and gets black borders of 53 on each side.
                const bool sameShape = std::abs(fitted.width() - area.width()) <= 1 &&
                                       std::abs(fitted.height() - area.height()) <= 1;
                if (sameShape) {
                    state.frame =
                        current.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                } else {
                    QImage boxed(area, QImage::Format_ARGB32_Premultiplied);
                    boxed.fill(Qt::black);
                    QPainter framePainter(&boxed);
                    framePainter.setRenderHint(QPainter::SmoothPixmapTransform);
                    framePainter.drawImage(QRect(QPoint((area.width() - fitted.width()) / 2,
                                                        (area.height() - fitted.height()) / 2),
                                                 fitted),
                                           current);
                    // Ended before the image is copied, so the cached frame does not share data
                    // with an image still being painted on.
                    framePainter.end();
                    state.frame = boxed;
                }
                // The player hears of the size just after a layout, not with every frame. With
                // borders it is given the size of the picture inside them, not that of the box.
                if (refresh)
                    mmedia::Player::instance()->setVideoScalingHint(sameShape ? area : fitted);
            }
            // The rounding is stored in the cached frame, so the reuse branch can draw it as it
            // is.
            gui::roundImageCorners(state.frame, 0);
            painter->drawImage(x, y, state.frame);
        }
    } else {
        painter->drawImage(x, y, state.frame);
    }
    if (isAnimation(track.data()) || !controls_)
        return;
    // The bar shows while the video is paused, for a second after the pointer moved, and for as
    // long as the pointer rests on the bar itself. Otherwise it leaves the picture free.
    if (!track->isPaused() && !recentlyMoved && !(over && cursorY > height() - controlsHeight_))
        return;
    // The pointer events come in the item's coordinates, so the bar lives there too.
    painter->save();
    painter->translate(x, y);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    controls_->paint(*painter, QRect(0, height() - controlsHeight_, width(), controlsHeight_), s(9),
                     track);
    painter->restore();
}

// Paints from back to front: thumbnail, button circle or progress, then one icon or the video
// frame, then the texts. It also moves the item along, by starting downloads and playback of
// animations.
void HistoryDocument::paint(QPainter* painter, int x, int y)
{
    RVDocumentMedia* media = document();
    if (!media)
        return;
    const TrackPtr track = state_->track.toStrongRef();
    const bool active = isTrackActive(track.data());
    const bool withVideo = track && track->hasVideo();
    const bool own = isOwnSide(message());
    const QSharedPointer<AbstractPhoto> thumbnail = media->thumbnail();
    const int w = width();
    const int h = height();
    const QSize area = thumbnail ? QSize(w, h) : QSize(s(40), s(40));
    const QRect button(x + (area.width() - s(40)) / 2, y + (area.height() - s(40)) / 2, s(40),
                       s(40));
    const gui::Color fill = thumbnail ? gui::Color(0, 0, 0, 128) : gui::Color(46, 125, 106, 255);
    const gui::Color ring =
        thumbnail || !own ? gui::Color(255, 255, 255, 255) : gui::Color(239, 253, 222, 255);

    // An active video keeps its thumbnail until the track delivers a first frame, so the box does
    // not go blank in between.
    if (thumbnail && !(active && !track->currentFrame().isNull())) {
        const QPixmap picture =
            thumbnailPixmap(painter, thumbnail, w, h, AbstractPhoto::RoundedCorners);
        if (picture.isNull()) {
            fillRounded(painter, QRectF(x, y, w, h), s(9), QColor(0, 0, 0, 48));
        } else {
            drawPictureInBox(painter, QRect(x, y, w, h), picture, QColor(249, 249, 249, 255));
        }
    }

    const bool transferring = isTransferring(0);
    // An active video gets no circle at all, as its frame fills the box. The second branch needs
    // isTrackActive() to be false for a null track, since it uses track unchecked.
    if (transferring)
        paintProgress(painter, button, ring, fill, downloadProgress(0));
    else if (active && !withVideo)
        paintProgress(painter, button, ring, fill, track->progress());
    else if (!active)
        fillEllipse(painter, button, fill);

    const HistoryBaseMessage* owner = message();
    const QPoint cursor = state_->cursor;
    // A null point means the pointer is elsewhere, so it has to be ruled out before the
    // coordinates are compared.
    const bool over = !cursor.isNull() && 0 < cursor.x() && cursor.x() < w;
    // The owner is tested before use, because the item may have no message. Without one the
    // pointer never counts as recently moved.
    const bool recentlyMoved =
        over && owner && appClock()->elapsedMs() - owner->lastCursorUpdate() < 1000;
    const bool previewVisible = UiFacade::instance()->isMediaPreviewVisible();
    // While a media preview is visible, the rebuild for a new layout is put off and the flag stays
    // set for a later paint.
    const bool refresh = state_->relayoutPending && !previewVisible;
    const bool animation = isAnimation(track.data());
    const int kind = media->kind();
    const bool playable = kind == RVDocumentMedia::Video || kind == RVDocumentMedia::Audio;

    // The order matters: each branch relies on those before it. Playback is reached just for a
    // downloaded, playable file without an error, and the last two branches need an active and
    // therefore existing track.
    if (transferring) {
        drawIcon(painter, button, own ? gui::icons::kCloseYellow : gui::icons::kCloseWhite);
    } else if (!isDownloaded(0)) {
        drawIcon(painter, button, own ? gui::icons::kSvgArrowDown2 : gui::icons::kSvgArrowDown);
        // Animations fetch their file without a click. downloadAnimation() turns down failed media
        // itself, so calling it on each repaint is harmless.
        if (animation)
            downloadAnimation();
    } else if (hasError()) {
        drawIcon(painter, button,
                 own ? gui::icons::kArrowDownMirroredOutgoing : gui::icons::kArrowDownMirrored);
    } else if (!playable) {
        drawIcon(painter, button,
                 own ? gui::icons::kAttachItemFileOutgoingInverse
                     : gui::icons::kAttachItemFileIncomingInverse);
    } else if (!active) {
        drawIcon(painter, button, own ? gui::icons::kPlayYellow : gui::icons::kPlayWhite, s(2));
        // The play icon is drawn for this paint even though an animation starts now; its frames
        // appear with later repaints.
        if (animation)
            startPlayback();
        if (thumbnail)
            checkThumbnailSize();
    } else if (!withVideo) {
        if (track->isPlaying())
            drawIcon(painter, button, own ? gui::icons::kPauseYellow : gui::icons::kPauseWhite);
        else
            drawIcon(painter, button, own ? gui::icons::kPlayYellow : gui::icons::kPlayWhite, s(2));
    } else {
        paintVideo(painter, x, y, track, refresh, recentlyMoved, over, cursor.y());
    }

    const QString info = infoText();
    const gui::Font& font = style.fontSemibold13F;
    if (!thumbnail) {
        const int left = x + s(40) + s(8);
        // The room matches what layout() added for the button and the gap. The info line gives up
        // the width of the message info as well.
        const int room = w - s(40) - s(8);
        painter->setPen(QColor(0, 0, 0, 255));
        name_.drawElided(*painter, left, y, room, 1, Qt::AlignLeft | Qt::AlignVCenter);
        painter->setFont(font->font);
        painter->setPen(QColor(160, 160, 160, 255));
        painter->drawText(
            left, y + font->height + font->ascent + s(4),
            font->metrics.elidedText(info, Qt::ElideRight, room - infoWidthOf(owner)));
    } else if (!animation && (!track || (active && (track->isPaused() || recentlyMoved)))) {
        // The name bar appears before there is a track, and later while an active video is paused
        // or the pointer has just moved. For kinds other than ordinary videos topBar is null, and
        // QPainter draws nothing for a null pixmap.
        painter->drawPixmap(x, y, state_->topBar);
        fillRounded(painter, QRectF(x + s(4), y + s(4), w - s(8), s(6) + font->height), s(3),
                    QColor(0, 0, 0, 128));
        painter->setPen(QColor(255, 255, 255, 192));
        const int infoWidth = font->metrics.horizontalAdvance(info);
        // The name yields to the info text: with s(n) = n, it starts at 8 and ends 24 plus the
        // info width before the right edge, which leaves a gap of 16 between the two.
        name_.drawElided(*painter, x + s(8), y + s(6), w - s(32) - infoWidth, 1,
                         Qt::AlignLeft | Qt::AlignVCenter);
        painter->setFont(font->font);
        painter->drawText(x + w - infoWidth - s(8), y + s(6) + font->ascent, info);
    }

    // Cleared at the very end, after paintVideo() has had its chance to rebuild, and not while a
    // preview is visible, or the postponed rebuild would be lost.
    if (!previewVisible)
        state_->relayoutPending = false;
}

void HistoryDocument::paintPreview(QPainter* painter, int x, int y, int width, int height,
                                   bool hovered)
{
    RVDocumentMedia* media = document();
    if (!media)
        return;
    // The picture is a square filling the row between s(5) margins, with the button centred on it:
    // with s(n) = n, a row of 70 gives a side of 60 and a button offset of 10.
    const int side = height - 2 * s(5);
    const QRect square(x + s(10), y + s(5), side, side);
    const QRect button(x + s(10) + (side - s(40)) / 2, y + s(5) + (side - s(40)) / 2, s(40), s(40));
    const QSharedPointer<AbstractPhoto> thumbnail = media->thumbnail();
    const gui::Color ring(255, 255, 255, 255);
    gui::Color fill = thumbnail ? gui::Color(0, 0, 0, 128) : gui::Color(46, 125, 106, 255);
    // Lightened before any drawing, so the hover effect covers both the plain circle and the
    // progress ring.
    if (hovered)
        fill = fill.lighter(110);

    if (thumbnail) {
        const QPixmap picture =
            thumbnailPixmap(painter, thumbnail, side, side, AbstractPhoto::RoundedCornersSmall);
        if (picture.isNull())
            fillRounded(painter, square, s(4), QColor(0, 0, 0, 48));
        else
            painter->drawPixmap(square.topLeft(), picture);
    }

    const bool transferring = isTransferring(0);
    if (transferring)
        paintProgress(painter, button, ring, fill, downloadProgress(0));
    else
        fillEllipse(painter, button, fill);

    const TrackPtr track = state_->track.toStrongRef();
    if (transferring) {
        drawIcon(painter, button, gui::icons::kCloseWhite);
    } else if (hasError()) {
        drawIcon(painter, button, gui::icons::kArrowDownMirrored);
    } else if (!isDownloaded(0)) {
        drawIcon(painter, button, gui::icons::kSvgArrowDown);
        // The row can start an animation's download too, but it does not start playback.
        if (isAnimation(track.data()))
            downloadAnimation();
    } else if (media->kind() == RVDocumentMedia::Audio) {
        // Audio is the one kind with play and pause icons in this row; a downloaded video shows
        // the file icon like any other document.
        if (track && track->isPlaying()) {
            drawIcon(painter, button, gui::icons::kPauseWhite);
        } else {
            drawIcon(painter, button, gui::icons::kPlayWhite, s(2));
            checkThumbnailSize();
        }
    } else {
        drawIcon(painter, button, gui::icons::kAttachItemFileIncomingInverse);
    }

    const gui::Font& font = style.fontRegular13F;
    const int textWidth = width - 2 * s(10) - s(40);
    const int left = button.left() + s(40) - 1 + 2 * s(5);
    const gui::Color title(104, 104, 104, 255);
    // Centres the two lines with their s(5) gap on the button: with s(n) = n and a font height of
    // 15, the block starts (40 - 35) / 2 = 2 pixels below the button's top.
    const int firstBaseline = button.top() + font->ascent + (s(40) - (2 * font->height + s(5))) / 2;
    painter->setFont(font->font);
    painter->setPen(hovered ? title.darker(135)->color : title->color);
    painter->drawText(left, firstBaseline,
                      font->metrics.elidedText(track ? track->name() : media->displayName(),
                                               Qt::ElideRight, textWidth));
    painter->setPen(QColor(160, 160, 160, 255));
    painter->drawText(left, firstBaseline + s(5) + font->ascent,
                      font->metrics.elidedText(infoText(), Qt::ElideRight, textWidth));
}

}  // namespace crv::base
