/*
 * Draws the control strip of a media track, with play button, progress bar and optional mute
 * button and volume bar, and turns mouse input on it into player calls. The mouse handlers only
 * store points and a flag. paint() does the rest: it lays out the parts, sums up the visible state
 * in a Look, redraws the cached picture only if that Look has changed, and then acts on the stored
 * press. A click therefore takes effect with the next paint, and setRect() or paintAt() has to
 * supply a rectangle first. Volume and mute are also kept here, so that they can be handed to the
 * player once a track starts.
 */
#include "gui/widgets/mediatrackcontrol.h"

#include "gui/core/durationtext.h"
#include "gui/theme/font.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

// The packed size (-1, -1): no size wanted.
constexpr qint64 kNoSize = -1;

// A slot without a pixmap yields a shared empty one, so callers can take its width and height
// without a null check.
const RVPixmap& icon(unsigned slot)
{
    static const RVPixmap none;
    const RVPixmap* p = style.pixmap(slot);
    return p ? *p : none;
}

// Built on each call, so the text size follows the current style.scale.
Font textFont()
{
    return Font(scaled(13, style.scale), 0, 0);
}

QColor accentColor()
{
    return style.accent->color;
}

QColor white(bool strong)
{
    return QColor(255, 255, 255, strong ? 255 : 176);
}

void drawIcon(QPainter* painter, const RVPixmap& pixmap, int x, int y, bool hovered)
{
    if (pixmap.isNull())
        return;
    painter->setOpacity(hovered ? 1.0 : 0.8);
    painter->drawPixmap(QRect(x, y, pixmap.width(), pixmap.height()), pixmap.pixmap());
    painter->setOpacity(1.0);
}

// The player's calls for volume, pause and position name no track, so this test decides whether
// they concern the track being painted.
bool isActive(const mmedia::MediaTrack& track)
{
    return track.isPlaying() || track.isPaused();
}

void start(const QSharedPointer<mmedia::MediaTrack>& track, bool paused)
{
    track->setUserData(kNoSize);
    mmedia::Player::instance()->play(track, paused);
}

}  // namespace

// The rectangle starts out null, which makes paint() return at once until a real one is set.
MediaTrackControl::MediaTrackControl(int mode)
    : mode_(mode), rect_(QPoint(0, 0), QPoint(-1, -1)), volumeBarWidth_(scaled(80, style.scale))
{
}

void MediaTrackControl::setRect(const QRect& rect, int radius)
{
    rect_ = rect;
    // Only a new size costs a new background; moving the strip keeps the pixmap, which is drawn
    // relative to the rectangle's corner.
    if (rect.isNull() || background_.size() == rect.size())
        return;
    background_ = QPixmap(rect.size());
    background_.fill(Qt::transparent);
    QPainter p(&background_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    // In Compact mode the shape starts above the pixmap, so its upper rounded corners are cut off
    // and only the lower ones show. With radius 4 and height 30 it runs from -4 with height 34 and
    // still ends at 30.
    const int top = mode_ == Compact ? -radius : 0;
    p.drawRoundedRect(QRect(0, top, rect.width(), rect.height() - top), radius, radius);
}

void MediaTrackControl::mousePress(const QPoint& point)
{
    pressPoint_ = point;
    pressed_ = true;
}

// The point (0, 0) stands for "not over the strip"; processClick() relies on the same value for a
// press that has been used up.
void MediaTrackControl::mouseMove(const QPoint& point)
{
    if (rect_.contains(point))
        hoverPoint_ = point;
    else
        hoverPoint_ = QPoint(0, 0);
}

// The press point stays, so a press and release that both come before the next paint still count
// as a click.
void MediaTrackControl::mouseRelease()
{
    pressed_ = false;
}

// Dropping the picture forces a redraw at the next paint. The background stays, since it depends
// on the size and not on the track.
void MediaTrackControl::reset()
{
    rect_ = QRect(QPoint(0, 0), QPoint(-1, -1));
    hoverPoint_ = QPoint(0, 0);
    pressPoint_ = QPoint(0, 0);
    pressed_ = false;
    volume_ = 1.0f;
    muted_ = false;
    picture_ = QImage();
}

void MediaTrackControl::applyVolume()
{
    mmedia::Player::instance()->setVolume(muted_ ? 0.0f : volume_);
}

// Widths come from the play and volume icons whatever the current state, so the bars don't shift
// when the pause or muted icon is shown. Example with px16, both icons 16, a volume bar of 80 and
// a rectangle from 0 to 399: progress runs from 48 to 264, mute starts at 279, and volume runs
// from 304 to 384. Without audio, progress ends at 384.
MediaTrackControl::Geometry MediaTrackControl::geometry(bool withAudio) const
{
    Geometry g;
    if (rect_.isNull())
        return g;
    const int v = style.px16;
    const int wP = icon(icons::kPlayWhite).width();
    const int wV = icon(icons::kVolumeWhite).width();
    const int vw = withAudio ? volumeBarWidth_ : 0;
    const int shift = withAudio ? -(5 * v / 2) : 0;
    g.progressStart = rect_.left() + 2 * v + wP;
    g.progressEnd = rect_.right() + 1 - vw - wV + shift;
    g.volumeStart = g.progressEnd + wV + v + v / 2;
    g.volumeWidth = vw;
    g.muteX = g.progressEnd - 1 + v;
    return g;
}

void MediaTrackControl::paintAt(const QRect& rect, int radius, QPainter* painter,
                                const QSharedPointer<mmedia::MediaTrack>& track)
{
    setRect(rect, radius);
    paint(painter, track);
}

// Collects what render() depends on. Anything new that render() reads and that can change between
// paints has to go in here too, or the cached picture stays on screen with the old state.
MediaTrackControl::Look MediaTrackControl::lookOf(const mmedia::MediaTrack& track,
                                                  const Geometry& g, bool withAudio,
                                                  qreal ratio) const
{
    const int l = rect_.left();
    const int v = style.px16;
    Look look;
    look.rect = rect_;
    look.background = background_.cacheKey();
    look.ratio = ratio;
    look.scale = style.scale;
    look.accent = accentColor().rgba();
    look.playing = track.isPlaying();
    look.muted = muted_;
    look.playIcon = icon(look.playing ? icons::kPauseWhite : icons::kPlayWhite).pixmap().cacheKey();
    const RVPixmap& mute = icon(muted_ ? icons::kVolumeOffWhite : icons::kVolumeWhite);
    look.muteIcon = mute.pixmap().cacheKey();
    look.audio = withAudio;
    const int wP = icon(look.playing ? icons::kPauseWhite : icons::kPlayWhite).width();
    const bool hovering = rect_.contains(hoverPoint_);
    const int x = hoverPoint_.x();
    const int vs = g.volumeStart;
    look.playHovered = hovering && l < x && x < l + 3 * v / 2 + wP;
    look.progressHovered = hovering && g.progressStart < x && x < g.progressEnd;
    look.volumeHovered = hovering && withAudio && vs < x && x < vs + g.volumeWidth;
    look.muteHovered =
        hovering && withAudio && g.muteX - v / 2 < x && x < g.muteX + v / 2 + mute.width();
    look.pressed = pressed_;
    // The pointer's x counts only over a bar, so moves elsewhere leave the Look equal and cause no
    // redraw.
    look.x = look.progressHovered || look.volumeHovered ? x : 0;
    look.duration = track.duration();
    look.seconds = mode_ == Full ? int(track.position() / 1000) : 0;
    const int n = g.progressEnd - g.progressStart;
    // Kept in whole pixels, so progress too small to move the bar's end doesn't redraw. With n =
    // 216 and progress 0.25 this is 216 - 162 = 54.
    look.fill = n - int(std::lround((1.0f - track.progress()) * float(n)));
    if (withAudio) {
        // For an active track the player's volume is the true one; otherwise the values remembered
        // here are shown.
        look.shown = isActive(track) ? mmedia::Player::instance()->volume()
                     : muted_        ? 0.0f
                                     : volume_;
    }
    return look;
}

void MediaTrackControl::paint(QPainter* painter, const QSharedPointer<mmedia::MediaTrack>& track)
{
    if (rect_.isNull() || !painter || !track)
        return;
    const bool audio = track->hasAudio();
    const Geometry g = geometry(audio);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // Taken before processClick() runs, so the effect of a click shows in the following paint.
    const Look look = lookOf(*track, g, audio, ratio);
    if (picture_.isNull() || !(look == pictureLook_)) {
        const QSize size = rect_.size() * ratio;
        // The image is reused while its pixel size and ratio fit; otherwise a new one is made, so
        // that it stays sharp on high-density screens.
        if (picture_.size() != size || picture_.devicePixelRatio() != ratio) {
            picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(ratio);
        }
        picture_.fill(Qt::transparent);
        QPainter target(&picture_);
        // render() works in the coordinates of rect_, while the picture begins at its own (0, 0).
        target.translate(-rect_.left(), -rect_.top());
        render(&target, look, g);
        pictureLook_ = look;
    }
    painter->drawImage(rect_.topLeft(), picture_);
    // The icon widths passed are those of the icons just drawn, so the click areas match what the
    // user saw.
    processClick(track, g, audio,
                 icon(look.playing ? icons::kPauseWhite : icons::kPlayWhite).width(),
                 icon(muted_ ? icons::kVolumeOffWhite : icons::kVolumeWhite).width());
}

// The layout and its measurements are redone only for a new text or other font data. render() also
// reads the width to place the hover time.
void MediaTrackControl::CachedText::update(const QString& value, const Font& font)
{
    if (value == text && font.data() == fontData)
        return;
    text = value;
    fontData = font.data();
    layout.setTextFormat(Qt::PlainText);
    layout.setText(value);
    layout.prepare(QTransform(), font->font);
    width = font->metrics.horizontalAdvance(value);
    ascent = QFontMetricsF(font->font).ascent();
}

void MediaTrackControl::CachedText::draw(QPainter* painter, int x, int baseline) const
{
    // Static text is placed by its top edge, hence the ascent is taken off the baseline.
    painter->drawStaticText(QPointF(x, baseline - ascent), layout);
}

void MediaTrackControl::render(QPainter* painter, const Look& look, const Geometry& g)
{
    const int l = rect_.left();
    const int t = rect_.top();
    const int b = rect_.bottom();
    const int v = style.px16;
    const RVPixmap& play = icon(look.playing ? icons::kPauseWhite : icons::kPlayWhite);
    const RVPixmap& mute = icon(look.muted ? icons::kVolumeOffWhite : icons::kVolumeWhite);
    const bool audio = look.audio;
    const int ps = g.progressStart;
    const int pe = g.progressEnd;
    const int n = pe - ps;
    const int vs = g.volumeStart;
    const int vw = g.volumeWidth;
    const int x = look.x;
    const bool pressed = look.pressed;
    const bool progressHovered = look.progressHovered;
    const bool volumeHovered = look.volumeHovered;

    const int progressHeight = progressHovered ? style.px7 : style.px6;
    const int volumeHeight = style.px6;
    const int radius = style.px2;
    // Compact centres a bar vertically: with t = 0, b = 29 and h = 6 it starts at 12, leaving 12
    // rows on both sides. Full puts it px8 above the bottom row.
    const auto barY = [&](int h) {
        return mode_ == Compact ? t + (b - h - t + 1) / 2 : b - h - style.px8;
    };
    const int progressY = barY(progressHeight);
    const int volumeY = barY(volumeHeight);

    painter->drawPixmap(l, t, background_);

    const int playY =
        t + (rect_.height() - play.height()) / 2 + (look.playHovered && pressed ? style.px1 : 0);
    drawIcon(painter, play, l + v, playY, look.playHovered);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const Font font = textFont();
    painter->setFont(font->font);
    const int baseline = t + style.px3 + font->ascent;
    const qint64 duration = look.duration;

    if (mode_ == Full) {
        // Has to come before the hover time below, which uses both widths to keep clear of these
        // texts.
        positionText_.update(formatDuration(look.seconds), font);
        durationText_.update(formatDuration(int(duration / 1000)), font);
        painter->setPen(white(progressHovered));
        positionText_.draw(painter, ps, baseline);
        durationText_.draw(painter, pe - 1 - durationText_.width, baseline);
        painter->setPen(Qt::NoPen);
    }

    painter->setBrush(QColor(110, 110, 110, progressHovered ? 176 : 128));
    painter->drawRoundedRect(QRect(ps, progressY, n, progressHeight), radius, radius);
    if (audio) {
        painter->setBrush(QColor(110, 110, 110, volumeHovered ? 176 : 128));
        painter->drawRoundedRect(QRect(vs, volumeY, vw, volumeHeight), radius, radius);
    }

    const int fill = look.fill;
    if (fill > 0) {
        painter->setBrush(white(progressHovered));
        painter->drawRoundedRect(QRect(ps, progressY, fill, progressHeight), radius, radius);
    }

    if (progressHovered) {
        painter->setBrush(accentColor());
        painter->drawRect(QRect(x, progressY, style.px1, progressHeight));
        if (mode_ == Full && n > 0) {
            // The time under the pointer: 54 of 216 pixels into a 60000 ms track gives 15 seconds.
            const int seconds = int(double(duration) * (double(x - ps) / double(n)) / 1000.0);
            const QString text = formatDuration(seconds);
            const int width = font->metrics.horizontalAdvance(text);
            const int low = ps + positionText_.width + style.px5;
            const int high = pe - durationText_.width - style.px5 - width;
            // The lower limit wins if the strip is too narrow for all three texts; std::clamp
            // would not allow a high below low.
            const int left = std::max(low, std::min(x - width / 2, high));
            painter->setPen(accentColor());
            painter->drawText(left, baseline, text);
            painter->setPen(Qt::NoPen);
        }
    }

    if (audio) {
        const int muteY = t + (rect_.height() - mute.height()) / 2 +
                          (look.muteHovered && pressed ? style.px2 : style.px1);
        drawIcon(painter, mute, g.muteX, muteY, look.muteHovered);

        const float shown = look.shown;
        const bool dragging = volumeHovered && pressed;
        const int mouseFill = std::clamp(x - vs, 0, vw);
        // During a drag the bar follows the pointer, because the volume in the Look was read
        // before this paint's click handling sets the new one.
        const int volumeFill = dragging ? mouseFill : int(std::lround(shown * float(vw)));
        if (volumeFill > 0) {
            painter->setBrush(white(volumeHovered));
            painter->drawRoundedRect(QRect(vs, volumeY, volumeFill, volumeHeight), radius, radius);
        }
        if (volumeHovered) {
            const int knobX = pressed ? vs + mouseFill : vs + int(std::lround(float(vw) * shown));
            const int knobY = style.px1 + (volumeHeight + 2 * volumeY - 1) / 2;
            painter->setBrush(accentColor());
            painter->drawEllipse(QPoint(knobX, knobY), volumeHeight, volumeHeight);
            if (mode_ == Full && vw > 0) {
                const float fraction =
                    pressed ? std::clamp(float(x - vs) / float(vw), 0.0f, 1.0f) : shown;
                const QString text = QStringLiteral("%1%").arg(int(std::lround(100.0f * fraction)));
                const int width = font->metrics.horizontalAdvance(text);
                // The inner max keeps the upper limit from falling below vs when the text is wider
                // than the bar, as std::clamp requires.
                const int left = std::clamp(knobX - width / 2, vs, std::max(vs, vs + vw - width));
                painter->setPen(accentColor());
                painter->drawText(left, baseline, text);
                painter->setPen(Qt::NoPen);
            }
        }
    }
}

// Play, seek and mute are tested against the press position, volume against the current point. The
// press position is cleared on first use, so a held button triggers the first three once, while
// the volume keeps following the drag from paint to paint.
void MediaTrackControl::processClick(const QSharedPointer<mmedia::MediaTrack>& track,
                                     const Geometry& g, bool withAudio, int playWidth,
                                     int muteWidth)
{
    const QPoint point = pressed_ ? hoverPoint_ : pressPoint_;
    const int xp = pressPoint_.x();
    // Cleared before the checks, so a press that hits nothing is dropped instead of waiting for a
    // later paint.
    pressPoint_ = QPoint(0, 0);
    if (point == QPoint(0, 0) || !rect_.contains(point))
        return;
    const int l = rect_.left();
    const int v = style.px16;
    const int xh = point.x();
    mmedia::Player* player = mmedia::Player::instance();
    if (l < xp && xp < l + 3 * v / 2 + playWidth) {
        if (track->isPlaying()) {
            player->pause();
        } else if (track->isPaused()) {
            player->resume(0);
        } else {
            start(track, false);
            applyVolume();
        }
        return;
    }
    const int n = g.progressEnd - g.progressStart;
    // An x that passes this test implies n > 0, so the division below is sound.
    if (g.progressStart < xp && xp < g.progressEnd - 1) {
        if (!isActive(*track)) {
            // Started paused, so that seeking in an idle track gives the player something to
            // position without playing it first.
            start(track, true);
            applyVolume();
        }
        player->setPosition(
            qint64(double(xp - g.progressStart) * double(track->duration()) / double(n) + 0.5));
        return;
    }
    if (!withAudio)
        return;
    if (g.muteX < xp && xp < g.muteX + v / 2 + muteWidth) {
        muted_ = !muted_;
        if (!muted_) {
            player->setVolume(volume_);
        } else if (isActive(*track)) {
            // Saves the player's volume before silencing it, so that unmuting can bring it back.
            volume_ = player->volume();
            player->setVolume(0.0f);
        }
    }
    const int vs = g.volumeStart;
    const int vw = g.volumeWidth;
    if (vs < xh && xh < vs + vw - 1) {
        const float f = float(xh - vs) / float(vw);
        // For an idle track the value is only remembered; applyVolume() passes it on after the
        // start.
        if (isActive(*track))
            player->setVolume(f);
        volume_ = f;
        muted_ = false;
    }
}

}  // namespace crv::gui
