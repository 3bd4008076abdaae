#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QStaticText>
#include <QString>

class QPainter;

namespace crv::mmedia {
class MediaTrack;
}

namespace crv::gui {

class Font;
struct FontData;

// The playback controls of one track painted inside an owner's area: a play
// button, a seekable progress bar and, for tracks with sound, a mute button
// and a volume bar. Not a widget: the owner forwards its mouse events and
// paints it; a click takes effect during the next paint. The control keeps
// its last picture and draws it again while nothing it shows has changed.
class MediaTrackControl {
public:
    enum Mode : int {
        // Times, hover time and volume percentage; bars near the bottom.
        Full = 0,
        // Bars centred vertically.
        Compact = 1,
    };

    explicit MediaTrackControl(int mode);

    // The backdrop is rebuilt unless the rect is null or keeps its size.
    void setRect(const QRect& rect, int radius);
    QRect rect() const { return rect_; }
    bool contains(const QPoint& point) const { return rect_.contains(point); }
    void setVolumeBarWidth(int width) { volumeBarWidth_ = width; }
    int volumeBarWidth() const { return volumeBarWidth_; }
    float volume() const { return volume_; }
    bool isMuted() const { return muted_; }

    void mousePress(const QPoint& point);
    void mouseMove(const QPoint& point);
    void mouseRelease();
    // Back to the initial state, for another track.
    void reset();
    // The player's volume: 0 while muted.
    void applyVolume();

    // Paints, then processes a pending click.
    void paint(QPainter* painter, const QSharedPointer<mmedia::MediaTrack>& track);
    void paintAt(const QRect& rect, int radius, QPainter* painter,
                 const QSharedPointer<mmedia::MediaTrack>& track);

    // Where the parts lie for a track with or without sound, in the owner's
    // coordinates; all zero while the rect is null.
    struct Geometry {
        int progressStart = 0;
        int progressEnd = 0;
        int volumeStart = 0;
        int volumeWidth = 0;
        int muteX = 0;
    };
    Geometry geometry(bool withAudio) const;

private:
    // Everything a paint shows; equal looks give equal pictures.
    struct Look {
        QRect rect;
        qint64 background = 0;
        qreal ratio = 1.0;
        float scale = 1.0f;
        QRgb accent = 0;
        qint64 playIcon = 0;
        qint64 muteIcon = 0;
        bool playing = false;
        bool muted = false;
        bool audio = false;
        bool playHovered = false;
        bool progressHovered = false;
        bool volumeHovered = false;
        bool muteHovered = false;
        bool pressed = false;
        // The hover x where the picture depends on it, else 0.
        int x = 0;
        int seconds = 0;
        qint64 duration = 0;
        int fill = 0;
        float shown = 0.0f;
        bool operator==(const Look&) const = default;
    };
    // A text laid out once for as long as it stays the same.
    struct CachedText {
        void update(const QString& value, const Font& font);
        void draw(QPainter* painter, int x, int baseline) const;

        QString text;
        const FontData* fontData = nullptr;
        QStaticText layout;
        int width = 0;
        qreal ascent = 0.0;
    };

    Look lookOf(const mmedia::MediaTrack& track, const Geometry& g, bool withAudio,
                qreal ratio) const;
    void render(QPainter* painter, const Look& look, const Geometry& g);
    void processClick(const QSharedPointer<mmedia::MediaTrack>& track, const Geometry& g,
                      bool withAudio, int playWidth, int muteWidth);

    int mode_;
    QRect rect_;
    QPoint hoverPoint_;
    QPoint pressPoint_;
    bool pressed_ = false;
    int volumeBarWidth_;
    float volume_ = 1.0f;
    bool muted_ = false;
    QPixmap background_;
    QImage picture_;
    Look pictureLook_;
    CachedText positionText_;
    CachedText durationText_;
};

}  // namespace crv::gui
