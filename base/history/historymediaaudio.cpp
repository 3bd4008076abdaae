// The voice message and GIF items of a message.

#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymediadraw.h"
#include "base/history/historymessage.h"
#include "base/model/audiomedia.h"
#include "base/model/giphymedia.h"
#include "base/model/photo.h"
#include "config/appsettings.h"
#include "gui/core/durationtext.h"
#include "gui/core/images.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace crv::base {

using namespace mediadraw;

namespace {

using gui::style;
using TrackPtr = QSharedPointer<mmedia::MediaTrack>;

// Returned by reference to a function-local static, built on the first call, so that paint() can
// bind either this colour or a style colour to one const reference without a copy.
const gui::Color& ownFill()
{
    static const gui::Color color(120, 198, 127, 255);
    return color;
}

const gui::Color& dimFill()
{
    static const gui::Color color(0, 0, 0, 128);
    return color;
}

const gui::Color& placeholderFill()
{
    static const gui::Color color(0, 0, 0, 48);
    return color;
}

// The two arguments differ in unit: the position is in milliseconds and is cut down to whole
// seconds, so 61900 becomes 61, while the duration is already in seconds.
QString timeLine(qint64 positionMs, qint32 durationSeconds)
{
    return QStringLiteral("%1 / %2").arg(gui::formatDuration(int(positionMs / 1000)),
                                         gui::formatDuration(durationSeconds));
}

// One line of text, elided at the right, on a baseline.
void drawLine(QPainter* painter, const gui::Font& font, const gui::Color& color, int x,
              int baseline, int width, const QString& text)
{
    painter->setPen(color->pen);
    painter->setFont(font->font);
    // Callers subtract margins and the info width from the room they have, which can go below zero
    // in a narrow item, so the width is clamped before eliding.
    painter->drawText(QPoint(x, baseline),
                      font->metrics.elidedText(text, Qt::ElideRight, std::max(0, width)));
}

}  // namespace

// Voice messages.

HistoryAudio::HistoryAudio(RVAudioMedia* audio) : HistoryMedia(audio)
{
    mediaUpdated();
}

HistoryAudio::~HistoryAudio()
{
    // The track was created with a pointer to this item and can outlive it while somebody else
    // holds a strong reference. Detaching cuts that pointer before the item is gone.
    if (const TrackPtr track = track_.toStrongRef())
        track->detachMedia();
}

HistoryMedia* HistoryAudio::clone() const
{
    // The copy is built over the same media object but does not take over track_, so it makes a
    // track of its own at its first mediaTrack() call.
    return new HistoryAudio(audio());
}

RVAudioMedia* HistoryAudio::audio() const
{
    // The cast is unchecked. It holds because the constructor takes nothing but an RVAudioMedia.
    // The callers that read from the result test it for null first.
    return static_cast<RVAudioMedia*>(mediaData());
}

bool HistoryAudio::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    // Only the round button is clickable. Comparing squares avoids a root, and the rim itself is
    // outside: with s(40) = 40, r is 20, so (20, 0) gives 400 >= 400 and misses, while (20, 1)
    // gives 361 and hits.
    const int r = s(40) / 2;
    if ((x - r) * (x - r) + (y - r) * (y - r) >= r * r)
        return false;
    return HistoryMedia::linkAt(x, y, link);
}

void HistoryAudio::mediaUpdated()
{
    title_.setText(style.fontRegular13, HistoryTexts::tr("Voice message"), plainTextOptions());
    HistoryItemServices* services = HistoryItemServices::instance();
    // Without services the link is replaced by an empty one, so no link from an earlier call stays
    // behind.
    setLink(services ? services->historyAudioLink(this) : QSharedPointer<Link>());
}

QString HistoryAudio::typeText() const
{
    return HistoryTexts::tr("Voice message");
}

// Makes the track on demand. The item keeps just a weak reference, so the caller must hold the
// returned pointer for the track to live on. While anybody holds it, further calls return the same
// track and its position is kept.
QSharedPointer<mmedia::MediaTrack> HistoryAudio::mediaTrack()
{
    TrackPtr track = track_.toStrongRef();
    if (!track) {
        const RVAudioMedia* media = audio();
        track = TrackPtr::create(this, media ? media->duration() : 0,
                                 HistoryTexts::tr("Voice message"));
        track_ = track;
    }
    return track;
}

QString HistoryAudio::timeText() const
{
    const TrackPtr track = track_.toStrongRef();
    const RVAudioMedia* media = audio();
    // Looks the track up without creating one, so asking for the text has no side effect. With no
    // live track the position reads as 0.
    return timeLine(track ? track->position() : 0, media ? media->duration() : 0);
}

int HistoryAudio::layout(int available)
{
    // The time line is measured from a fixed sample instead of the current text, so the item keeps
    // its width while the position counts up.
    const int times =
        style.fontRegular13->metrics.horizontalAdvance(QStringLiteral("99:99 / 99:99"));
    // Divides by 64, rounding up, so the title is not elided for a lost fraction: 130 becomes 193
    // >> 6 = 3, where plain division would give 2.
    const int titleWidth = (title_.naturalWidth + 63) >> 6;
    const int content = std::max(titleWidth, times + infoWidthOf(message()));
    setSize(std::min(available, s(40) + s(8) + content), s(40));
    return s(40);
}

void HistoryAudio::autoDownload()
{
    RVAudioMedia* media = audio();
    // paint() and paintPreview() call this on each repaint while the file is absent and idle.
    // Leaving out failed media keeps a broken download from being restarted by every one of those
    // repaints.
    if (media && config::appSettings().autoAudioDownload() && !media->failed())
        media->download(QString());
}

void HistoryAudio::paint(QPainter* painter, int x, int y)
{
    // The strong reference is held for the whole method, so the raw pointer passed to
    // isTrackActive() stays valid while painting.
    const TrackPtr track = track_.toStrongRef();
    const bool own = isOwnSide(message());
    const gui::Color& fill = own ? ownFill() : style.accent;
    const gui::Color& ring = own ? style.outgoingBubble : style.white;
    const QRect circle(x, y, s(40), s(40));

    const bool transferring = isTransferring(0);
    // A running transfer takes precedence over playback for the ring. The second branch uses track
    // without a check, so it relies on isTrackActive() being false for a null pointer.
    if (transferring)
        paintProgress(painter, circle, ring, fill, downloadProgress(0));
    else if (isTrackActive(track.data()))
        paintProgress(painter, circle, ring, fill, track->progress());
    else
        fillEllipse(painter, circle, fill);

    if (transferring) {
        drawIcon(painter, circle, own ? gui::icons::kCloseYellow : gui::icons::kCloseWhite);
    } else if (isDownloaded(0)) {
        if (track && track->isPlaying())
            drawIcon(painter, circle, own ? gui::icons::kPauseYellow : gui::icons::kPauseWhite);
        else
            drawIcon(painter, circle, own ? gui::icons::kPlayYellow : gui::icons::kPlayWhite, s(2));
    } else {
        drawIcon(painter, circle, own ? gui::icons::kSvgArrowDown2 : gui::icons::kSvgArrowDown);
    }

    // s(48) stands for the s(40) button and the s(8) gap that layout() added separately, so the
    // two methods must change together.
    const int left = x + s(48);
    const int textWidth = std::max(0, width() - s(48));
    painter->setPen(style.mediaInfoText->pen);
    title_.drawElided(*painter, left, y, textWidth, 1, Qt::AlignLeft | Qt::AlignTop);

    const gui::Font& titleFont = style.fontRegular13;
    // The second line gives up the info width that layout() reserved beside the time text, which
    // keeps the two from overlapping.
    drawLine(painter, style.fontRegular11B, style.gray160, left,
             y + titleFont->height + titleFont->ascent, textWidth - infoWidthOf(message()),
             timeText());
    // Last: a download served from the cache reports at once.
    if (!transferring && !isDownloaded(0))
        autoDownload();
}

void HistoryAudio::paintPreview(QPainter* painter, int x, int y, int width, int height,
                                bool hovered)
{
    const TrackPtr track = track_.toStrongRef();
    const bool playing = track && track->isPlaying();
    // Centres the button between the s(5) margins: with s(n) = n and a row height of 60, the
    // offset is 5 + (60 - 10 - 40) / 2 = 10.
    const QRect circle(x + s(10), y + s(5) + (height - 2 * s(5) - s(40)) / 2, s(40), s(40));
    const gui::Color fill = hovered ? style.accent.lighter(110) : style.accent;

    const bool transferring = isTransferring(0);
    if (transferring) {
        paintProgress(painter, circle, style.white, fill, downloadProgress(0));
        // Unlike in paint(), a track that plays while its file is still being transferred shows
        // the pause icon instead of the close icon.
        drawIcon(painter, circle, playing ? gui::icons::kPauseWhite : gui::icons::kCloseWhite);
    } else {
        if (isTrackActive(track.data())) {
            // The row background has to be filled before the ring, the icon and the text, or it
            // would cover them.
            painter->fillRect(QRect(x, y, width, height), style.audioBackground->brush);
            paintProgress(painter, circle, style.white, fill, track->progress());
        } else {
            fillEllipse(painter, circle, fill);
        }
        if (playing) {
            drawIcon(painter, circle, gui::icons::kPauseWhite);
        } else if (isDownloaded(0)) {
            drawIcon(painter, circle, gui::icons::kPlayWhite, s(2));
        } else {
            drawIcon(painter, circle, gui::icons::kSvgArrowDown);
        }
    }

    const gui::Font& font = style.fontRegular13;
    const int left = circle.left() + s(40) + 2 * s(5);
    const int textWidth = width - 2 * s(10) - s(40);
    // Centres two text lines with an s(5) gap on the button. With s(n) = n and a font height of
    // 15, (40 - 5 - 30) / 2 puts the block 2 pixels below the button's top, and the ascent then
    // leads to the baseline.
    const int titleBaseline = circle.top() + font->ascent + (s(40) - s(5) - 2 * font->height) / 2;
    drawLine(painter, font, style.mediaInfoText, left, titleBaseline, textWidth,
             HistoryTexts::tr("Voice message"));
    const RVAudioMedia* media = audio();
    // The position is shown for a playing track alone. A paused one reads as 0 here, while
    // timeText() would give its real position.
    drawLine(painter, font, style.gray160, left, titleBaseline + s(5) + font->ascent, textWidth,
             timeLine(playing ? track->position() : 0, media ? media->duration() : 0));
    // Comes after all drawing, as in paint(), because the download may report back before the call
    // returns.
    if (!transferring && !isDownloaded(0))
        autoDownload();
}

// GIFs.

HistoryGiphy::HistoryGiphy(RVGiphyMedia* giphy) : HistoryMedia(giphy)
{
    if (HistoryItemServices* services = HistoryItemServices::instance())
        setLink(services->historyGiphyLink(this));
}

HistoryGiphy::~HistoryGiphy()
{
    // As for voice messages, a track that outlives the item must lose its pointer to it.
    if (const TrackPtr track = track_.toStrongRef())
        track->detachMedia();
}

HistoryMedia* HistoryGiphy::clone() const
{
    return new HistoryGiphy(giphy());
}

RVGiphyMedia* HistoryGiphy::giphy() const
{
    return static_cast<RVGiphyMedia*>(mediaData());
}

QString HistoryGiphy::typeText() const
{
    return HistoryTexts::tr("Giphy GIF animation");
}

bool HistoryGiphy::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    // The whole box is clickable here, not just the round button. QRect counts the columns 0 to
    // width() - 1 and the rows 0 to height() - 1 as inside.
    if (!QRect(0, 0, width(), height()).contains(x, y))
        return false;
    return HistoryMedia::linkAt(x, y, link);
}

int HistoryGiphy::layout(int available)
{
    const RVGiphyMedia* media = giphy();
    const RVGiphyMedia::Resource* resource = media ? media->currentResource() : nullptr;
    const int m = s(100);
    // Without a resource both sides fall back to the minimum, so the item has a usable box before
    // its size is known.
    int w = std::max(resource ? s(resource->width) : 0, m);
    int h = std::max(resource ? s(resource->height) : 0, m);
    const int maxW = std::min(s(320), available);
    const int maxH = s(340);
    if (w > maxW || h > maxH) {
        // With s(n) = n and 500 available, 640x480 is fitted to 320x240. The minimum is applied
        // again afterwards: 1000x100 is fitted to 320x32 and then raised to 320x100, so the box
        // can differ in shape from the picture.
        const QSize scaled = QSize(w, h).scaled(maxW, std::min(maxH, h), Qt::KeepAspectRatio);
        w = std::max(m, scaled.width());
        h = std::max(m, scaled.height());
    }
    setSize(w, h);
    return h;
}

QSharedPointer<mmedia::MediaTrack> HistoryGiphy::mediaTrack()
{
    TrackPtr track = track_.toStrongRef();
    if (!track) {
        track = TrackPtr::create(this, 0, QString());
        track_ = track;
    }
    return track;
}

void HistoryGiphy::startPlayback()
{
    const TrackPtr track = mediaTrack();
    // paintIn() calls this on repaint, so a track that already plays must be left alone.
    if (!track->isPlayable() || track->isPlaying())
        return;
    // Packs the size into one number, width in the low and height in the high 32 bits: 320x240
    // becomes 0x000000F000000140. Going through quint32 keeps a sign from spilling into the other
    // half.
    track->setUserData(qint64(quint64(quint32(playbackSize_.width())) |
                              quint64(quint32(playbackSize_.height())) << 32));
    mmedia::Player::instance()->play(track, false);
}

void HistoryGiphy::stopPlayback()
{
    // Uses the weak reference directly, since a track that does not exist has nothing to stop.
    const TrackPtr track = track_.toStrongRef();
    if (track && track->isPlayable() && track->isPlaying())
        mmedia::Player::instance()->stop(track);
}

void HistoryGiphy::paint(QPainter* painter, int x, int y)
{
    paintIn(painter, QRect(x, y, width(), height()), false);
}

void HistoryGiphy::paintPreview(QPainter* painter, int x, int y, int width, int height, bool)
{
    paintIn(painter, QRect(x, y, width, height), true);
}

// Shared by paint() and paintPreview(); tile selects square corners for the thumbnail and
// placeholder. Painting also drives the item: it starts the download when the file is absent and
// the playback when it is there.
void HistoryGiphy::paintIn(QPainter* painter, const QRect& rect, bool tile)
{
    const TrackPtr track = track_.toStrongRef();
    RVGiphyMedia* media = giphy();
    const bool own = isOwnSide(message());
    const QRect circle(rect.left() + (rect.width() - s(40)) / 2,
                       rect.top() + (rect.height() - s(40)) / 2, s(40), s(40));
    const bool playing = track && track->isPlaying();
    // A frame is taken from a playing track alone; in any other state the thumbnail serves as the
    // picture.
    QImage frame = playing ? track->currentFrame() : QImage();

    // Under a frame nothing; else the first frame, or the dark placeholder.
    const QSharedPointer<AbstractPhoto> thumbnail =
        media ? media->thumbnail() : QSharedPointer<AbstractPhoto>();
    // Pictures and frames are made in device pixels.
    const qreal ratio = pictureRatio(painter);
    // At a ratio of 2, a box of 100x100 asks for a picture of 200x200.
    const QSize deviceSize(devicePixels(rect.width(), ratio), devicePixels(rect.height(), ratio));
    const QPixmap picture =
        !frame.isNull() || !thumbnail
            ? QPixmap()
            : thumbnail->pixmap(deviceSize.width(), deviceSize.height(),
                                tile ? AbstractPhoto::ExactSize : AbstractPhoto::RoundedCorners,
                                ratio);
    if (frame.isNull() && picture.isNull()) {
        if (tile)
            painter->fillRect(rect, placeholderFill()->brush);
        else
            fillRounded(painter, rect, s(9), placeholderFill());
    } else if (frame.isNull()) {
        drawPictureInBox(painter, rect, picture, style.cardBackground);
    }

    const bool transferring = isTransferring(0);
    const bool failed = media && media->failed();
    if (transferring)
        paintProgress(painter, circle, style.white, dimFill(), downloadProgress(0));
    else if (failed)
        fillEllipse(painter, circle, dimFill());

    if (transferring) {
        drawIcon(painter, circle, own ? gui::icons::kCloseYellow : gui::icons::kCloseWhite);
        return;
    }
    const bool cached = isDownloaded(0);
    // playbackSize_ must be set before startPlayback(), which packs it into the track. It holds
    // the logical size of the latest box painted without playback. The first frame is drawn by a
    // later repaint.
    if (cached && !failed) {
        if (!playing) {
            playbackSize_ = rect.size();
            startPlayback();
        } else if (!frame.isNull()) {
            if (frame.size() != deviceSize)
                frame = frame.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Stickers are drawn without rounding. The frame is a local QImage, whose data
            // detaches on writing, so the track's own image is not changed.
            if (!media || !media->isSticker())
                gui::roundImageCorners(frame, 0, ratio);
            // Tells the painter that the image is in device pixels. Without it the frame would be
            // drawn larger than the box by the ratio.
            frame.setDevicePixelRatio(ratio);
            painter->drawImage(rect.topLeft(), frame);
        }
        return;
    }
    // Every source was tried and failed: the retry arrow.
    if (failed && (cached || media->queuedActions() == 0)) {
        // failed implies a media object, so the condition above needs no null check. Returning
        // here keeps repaints from reaching download(); a failed item that still has queued
        // actions goes on to it.
        drawIcon(painter, circle,
                 own ? gui::icons::kArrowDownMirroredOutgoing : gui::icons::kArrowDownMirrored);
        return;
    }
    drawIcon(painter, circle, own ? gui::icons::kSvgArrowDown2 : gui::icons::kSvgArrowDown);
    if (media)
        media->download(QString());
}

}  // namespace crv::base
