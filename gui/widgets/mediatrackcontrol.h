#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>

class QPainter;

namespace crv::mmedia {
class MediaTrack;
}

namespace crv::gui {

// The playback controls of one track painted inside an owner's area: a play
// button, a seekable progress bar and, for tracks with sound, a mute button
// and a volume bar. Not a widget: the owner forwards its mouse events and
// paints it; a click takes effect during the next paint.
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
};

}  // namespace crv::gui
