// Places the remote tiles of a call's video surface: a grid of equal cells or
// a sideways-scrolling single row whose whole tiles are centred.
#pragma once

#include "gui/core/animation.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>

class QObject;

namespace crv::gui {

class VideoWidget;

// Neither pointer is owned. The tile list is read through a plain pointer, so it must outlive the
// layout, while tiles added or removed later need no new registration. The surface sets the row
// mode and the central tile first, then calls layout() and reads the rectangles.
class CallVideoLayout {
public:
    // `surface` gets adjustLayout() called when a scroll has ended.
    CallVideoLayout(QObject* surface, const QList<VideoWidget*>* tiles, int spacing);
    CallVideoLayout(const CallVideoLayout&) = delete;
    CallVideoLayout& operator=(const CallVideoLayout&) = delete;

    void setSingleRow(bool on) { singleRow_ = on; }
    // The surface passes 1 along with the single row and 0 along with the grid.
    void setScrollable(int scrollable) { scrollable_ = scrollable; }
    // With `returning` set, the tile is on its way back from the centre, and the surface animates
    // it to returnRect().
    void setCentralVideo(VideoWidget* tile, bool returning);
    void layout(const QRect& area);

    QRect contentRect() const { return contentRect_; }
    QRect returnRect() const { return returnRect_; }
    int spacing() const { return spacing_; }
    int rowCount() const { return rowCount_; }
    int scrollOffset() const { return scrollOffset_; }
    const QList<QRect>& tileRects() const { return tileRects_; }

    bool canScrollLeft() const;
    bool canScrollRight() const;
    void scrollLeft();
    void scrollRight();
    void fadeIn();

private:
    void updateRatios();
    QList<QList<VideoWidget*>> buildRows() const;
    // A tile without a stored ratio yields 0.
    float ratioOf(VideoWidget* tile) const { return ratios_.value(tile, 0.0f); }
    void scrollStep();
    void opacityStep();
    void startScroll(int to);

    // Becomes null by itself when the surface is destroyed; tiles_ has no such guard.
    QPointer<QObject> surface_;
    const QList<VideoWidget*>* tiles_;
    int spacing_;
    bool singleRow_ = false;
    int scrollable_ = 0;
    VideoWidget* centralVideo_ = nullptr;
    bool returning_ = false;
    QRect area_;
    QRect contentRect_;
    QRect returnRect_;
    QMap<VideoWidget*, float> ratios_;
    int columns_ = 1;
    int rows_ = 1;
    int rowCount_ = 0;
    QList<QRect> tileRects_;
    int scrollOffset_ = 0;
    AnimatedValue<int> scrollAnimation_;
    AnimatedValue<float> opacityAnimation_;
};

}  // namespace crv::gui
