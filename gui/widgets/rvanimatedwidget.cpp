/*
 * Fades a widget in or out, or slides new content in over old, by moving pictures instead of live
 * widgets. Each start takes a snapshot, hides the children and runs an animated value; its
 * callback repaints until the value is finished and endAnimation then restores the children or
 * hides the widget. state_ ties this together: it tells paintAnimation what to draw and the
 * callbacks whether to act. A subclass with its own paintEvent has to call paintAnimation first
 * and stop when it returns true.
 */
#include "gui/widgets/rvanimatedwidget.h"

#include "gui/widgets/rvwidgetshadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

RVAnimatedWidget::RVAnimatedWidget(QWidget* parent)
    : RVWidget(parent),
      opacity_(easeLinear, [this] { onOpacityChanged(); }),
      offset_(easeOutCirc, [this] { onOffsetChanged(); })
{
    opacity_.setValue(0.0f);
}

RVAnimatedWidget::~RVAnimatedWidget() = default;

QPixmap RVAnimatedWidget::blankPixmap(const QSize& size) const
{
    // The size is in device pixels, rounded up so that no edge is cut: a width of 101 at ratio 1.5
    // needs 152.
    const qreal ratio = std::max(1.0, devicePixelRatioF());
    QPixmap pixmap(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QRect RVAnimatedWidget::fadeRect() const
{
    return rect();
}

QPixmap RVAnimatedWidget::snapshot(const QRect& part)
{
    // A part that lies outside the widget falls back to the whole widget. The origin and full size
    // are kept so that paintAnimation can put a partial picture back in its place.
    const QRect area = part.intersected(rect()).isEmpty() ? rect() : part.intersected(rect());
    snapshotOrigin_ = area.topLeft();
    snapshotWhole_ = size();
    // In the device's pixels: a snapshot at ratio 1 would be stretched and
    // soft on a scaled screen.
    QPixmap pixmap = blankPixmap(area.size());
    render(&pixmap, QPoint(0, 0), QRegion(area),
           QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return pixmap;
}

void RVAnimatedWidget::showAnimated(const QPixmap& background, qint64 duration)
{
    if (state_ == Showing)
        return;
    // From rest the fade starts at 0; caught while hiding, it goes on from the opacity reached.
    if (state_ == NoAnimation)
        opacity_.setValue(0.0f);
    // render() runs paintEvent, which in any animated state would draw the old snapshot instead of
    // the real content, so the state is cleared first. The children have to be visible for the
    // picture and hidden after it, or they would stand at full strength over the fade.
    state_ = NoAnimation;
    showChildren();
    background_ = background;
    snapshot_ = snapshot(fadeRect());
    hideChildren();
    opacity_.start(opacity_.value(), 1.0f, duration);
    state_ = Showing;
    show();
}

void RVAnimatedWidget::hideAnimated(qint64 duration)
{
    if (state_ == Hiding)
        return;
    if (state_ == NoAnimation)
        opacity_.setValue(1.0f);
    state_ = NoAnimation;
    snapshot_ = snapshot(fadeRect());
    hideChildren();
    opacity_.start(opacity_.value(), 0.0f, duration);
    state_ = Hiding;
}

void RVAnimatedWidget::slideAnimated(const QPixmap& oldContent, unsigned direction, qint64 duration)
{
    if (oldContent.isNull()) {
        show();
        return;
    }
    showChildren();
    const QPixmap current = snapshot(rect());
    hideChildren();
    const int w = width();
    const int h = height();
    const bool horizontal = direction == FromLeft || direction == FromRight;
    // Both contents lie in one strip twice the widget's size, and only its offset moves. At width
    // 300, FromLeft puts the new content left and runs from -300 to 0, while FromRight puts it
    // right and runs from 0 to -300.
    QPixmap strip = blankPixmap(horizontal ? QSize(2 * w, h) : QSize(w, 2 * h));
    int from = 0;
    int to = 0;
    {
        QPainter p(&strip);
        switch (direction) {
            case FromLeft:
                p.drawPixmap(0, 0, current);
                p.drawPixmap(w, 0, oldContent);
                from = -w;
                break;
            case FromRight:
                p.drawPixmap(0, 0, oldContent);
                p.drawPixmap(w, 0, current);
                to = -w;
                break;
            case FromTop:
                p.drawPixmap(0, 0, current);
                p.drawPixmap(0, h, oldContent);
                from = -h;
                break;
            // Any direction not named above slides in from below.
            default:
                p.drawPixmap(0, 0, oldContent);
                p.drawPixmap(0, h, current);
                to = -h;
                break;
        }
    }
    snapshot_ = strip;
    offset_.start(from, to, duration);
    state_ = horizontal ? SlidingHorizontally : SlidingVertically;
    show();
}

void RVAnimatedWidget::stopAnimation()
{
    opacity_.finish();
    offset_.finish();
    state_ = NoAnimation;
    snapshot_ = QPixmap();
    background_ = QPixmap();
}

void RVAnimatedWidget::setOpacity(float opacity)
{
    opacity_.setValue(opacity);
}

bool RVAnimatedWidget::paintAnimation(QPainter& painter)
{
    switch (state_) {
        case Showing:
        case Hiding:
            if (!background_.isNull())
                painter.drawPixmap(QRect(0, 0, width(), height()), background_);
            painter.setOpacity(fadesOpaque() ? 1.0 : opacity_.value());
            // Centres the picture if the widget was resized during the fade: a snapshot of a
            // widget 200 wide is shifted by 20 once the widget is 240 wide.
            painter.drawPixmap((width() - snapshotWhole_.width()) / 2 + snapshotOrigin_.x(),
                               (height() - snapshotWhole_.height()) / 2 + snapshotOrigin_.y(),
                               snapshot_);
            return true;
        case SlidingHorizontally:
            painter.drawPixmap(offset_.value(), 0, snapshot_);
            return true;
        case SlidingVertically:
            painter.drawPixmap(0, offset_.value(), snapshot_);
            return true;
        default:
            return false;
    }
}

bool RVAnimatedWidget::fadesOpaque() const
{
    // A translucent window can't blend with what lies behind it without compositing, so there the
    // picture is drawn at full opacity for the whole fade.
    return isWindow() && testAttribute(Qt::WA_TranslucentBackground) &&
           !RVWidgetShadowImpl::isComposited(screen());
}

void RVAnimatedWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintAnimation(p);
}

void RVAnimatedWidget::hideEvent(QHideEvent*)
{
    opacity_.setValue(0.0f);
}

void RVAnimatedWidget::hideChildren()
{
    // Direct children are enough, as deeper ones disappear and return with their parents.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
}

void RVAnimatedWidget::showChildren()
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
}

void RVAnimatedWidget::animationFinished(int) {}

void RVAnimatedWidget::onOpacityChanged()
{
    if (state_ != Showing && state_ != Hiding)
        return;
    update();
    if (opacity_.isFinished())
        endAnimation();
}

void RVAnimatedWidget::onOffsetChanged()
{
    if (state_ != SlidingHorizontally && state_ != SlidingVertically)
        return;
    update();
    if (offset_.isFinished())
        endAnimation();
}

void RVAnimatedWidget::endAnimation()
{
    // The state is reset before hide(), so a callback from the opacity reset in hideEvent finds no
    // animation and returns.
    const int ended = state_;
    state_ = NoAnimation;
    snapshot_ = QPixmap();
    background_ = QPixmap();
    if (ended == Hiding)
        hide();
    else
        showChildren();
    // Called last, with the state and pictures already cleared, so an animation started from here
    // is not undone.
    animationFinished(ended);
}

}  // namespace crv::gui
