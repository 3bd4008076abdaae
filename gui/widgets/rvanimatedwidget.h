#pragma once

#include "gui/core/animation.h"
#include "gui/widgets/rvwidget.h"

#include <QPixmap>

class QPainter;

namespace crv::gui {

// A widget that fades in and out and slides between two contents by
// painting a snapshot of itself while its children are hidden. Subclasses
// call paintAnimation() first in their paintEvent and paint their own
// content only when it returns false.
class RVAnimatedWidget : public RVWidget {
public:
    enum AnimationState {
        NoAnimation = 0,
        Showing = 1,
        Hiding = 2,
        SlidingHorizontally = 3,
        SlidingVertically = 4,
    };

    // Where the new content comes from.
    enum SlideDirection : unsigned {
        FromLeft = 0,
        FromRight = 1,
        FromTop = 2,
        FromBottom = 3,
    };

    explicit RVAnimatedWidget(QWidget* parent = nullptr);
    ~RVAnimatedWidget() override;

    // Fades in over `background` (drawn stretched under the snapshot; may be
    // null). A second call while fading in does nothing.
    void showAnimated(const QPixmap& background, qint64 duration);
    // Fades out, then hides.
    void hideAnimated(qint64 duration);
    // Slides from `oldContent` to the current content; a null old content
    // only shows the widget.
    void slideAnimated(const QPixmap& oldContent, unsigned direction, qint64 duration);
    // Ends any animation at once: neither shows the children nor reports.
    void stopAnimation();
    void setOpacity(float opacity);

    bool isAnimationStopped() const { return state_ == NoAnimation; }
    int animationState() const { return state_; }
    float opacity() const { return opacity_.value(); }
    int offset() const { return offset_.value(); }

    // Paints the running animation; false, painting nothing, when none runs.
    // The painter keeps the fade's opacity afterwards.
    bool paintAnimation(QPainter& painter);
    // A translucent window on a screen without a compositing manager would
    // show its partly transparent pixels darkened: its fades keep their time
    // but paint at full opacity.
    bool fadesOpaque() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // The part of the widget a fade's snapshot covers: all of it, unless a
    // subclass far larger than what shows of it narrows it.
    virtual QRect fadeRect() const;
    virtual void hideChildren();
    // Shows every direct child, also those hidden before the animation.
    virtual void showChildren();
    // Called once an animation has ended, with the state it ended.
    virtual void animationFinished(int state);

private:
    void onOpacityChanged();
    void onOffsetChanged();
    void endAnimation();
    // The part of the widget as a pixmap; remembers where it lies.
    QPixmap snapshot(const QRect& part);
    // A transparent pixmap of the logical size at the widget's ratio.
    QPixmap blankPixmap(const QSize& size) const;

    int state_ = NoAnimation;
    AnimatedValue<float> opacity_;
    AnimatedValue<int> offset_;
    QPixmap snapshot_;
    // Where the snapshot lies in the widget, and the widget's size then.
    QPoint snapshotOrigin_;
    QSize snapshotWhole_;
    QPixmap background_;
};

}  // namespace crv::gui
