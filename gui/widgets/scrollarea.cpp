/*
 * Draws an overlay bar whose position lives in the area's native scroll bar, which stays hidden
 * but still holds range and value. Range and size changes recompute the handle's length and
 * ratio_, the pixels per scroll unit; value changes only move the handle. Pressing and dragging
 * divide by the same ratio and write to the native bar, whose valueChanged signal then moves the
 * handle. ScrollArea keeps the bar at its right edge and fades it as the pointer comes and goes.
 */
#include "gui/widgets/scrollarea.h"

#include "gui/theme/style.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace crv::gui {
namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
QPoint roundedAway(const QPointF& p)
{
    return QPoint(int(std::round(p.x())), int(std::round(p.y())));
}

}  // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QAbstractScrollArea* area, bool autoShow)
    : RVAnimatedWidget(area),
      slider_(orientation == Qt::Vertical ? area->verticalScrollBar()
                                          : area->horizontalScrollBar()),
      autoShow_(autoShow),
      hideTimer_(new QTimer(this))
{
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(kHideDelayMs);
    connect(hideTimer_, &QTimer::timeout, this, &ScrollBar::onHideTimeout);
    connect(slider_, &QScrollBar::valueChanged, this, &ScrollBar::onValueChanged);
    connect(slider_, &QScrollBar::rangeChanged, this, &ScrollBar::updateHandle);
    updateHandle();
}

ScrollBar::~ScrollBar() = default;

bool ScrollBar::isHideTimerActive() const
{
    return hideTimer_->isActive();
}

void ScrollBar::reveal()
{
    // A bar that is fading out counts as hidden and is brought back. The timer stops even when
    // there is nothing to fade in, so a revealed bar stays until the pointer leaves or
    // updateHandle() starts the timer again.
    if (slider_->maximum() != 0 && (!isVisible() || animationState() == Hiding))
        showAnimated(QPixmap(), 250);
    hideTimer_->stop();
}

void ScrollBar::updateHandle()
{
    // A maximum of 0 means nothing to scroll; the empty handle also keeps paintEvent() from
    // drawing the groove.
    if (slider_->maximum() == 0) {
        ratio_ = 1.0;
        handleRect_ = QRect(0, 0, 0, 0);
        if (isVisible()) {
            hide();
            stopAnimation();
        }
        return;
    }
    const int h = height();
    const int range = slider_->maximum() - slider_->minimum();
    // With a height of 400, a page of 400 and a range of 1200 the ratio is 400 / 1600 = 0.25 and
    // the handle 100 long; at value 1200 its top is 300, so it ends exactly at the bottom.
    ratio_ = double(h) / double(range + slider_->pageStep());
    int length = int(slider_->pageStep() * ratio_);
    const int minimum = gui::style.px24;
    if (length < minimum) {
        length = minimum;
        // A handle raised to the minimum has less room to travel, so the ratio is taken from what
        // remains. Otherwise it would run past the bottom at the highest values.
        ratio_ = double(h - minimum) / double(range);
    }
    grooveRect_ = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1));
    const int top = int(slider_->value() * ratio_);
    handleRect_ = QRect(QPoint(0, top), QPoint(width() - 1, top + length - 1));
    if (autoShow_) {
        QWidget* area = parentWidget();
        // A bar already shown is not faded in again, but every update restarts the hide delay.
        if (area && area->isVisible() && (!isVisible() || animationState() == Hiding))
            showAnimated(QPixmap(), 250);
        hideTimer_->start();
    }
    update();
}

void ScrollBar::onValueChanged()
{
    const int top = int(slider_->value() * ratio_);
    handleRect_.moveTop(top);
    update();
}

void ScrollBar::onHideTimeout()
{
    QWidget* area = parentWidget();
    // While the pointer is over the area the bar stays, and ScrollArea::leaveEvent() fades it out
    // later.
    if (isVisible() && !(area && area->testAttribute(Qt::WA_UnderMouse)))
        hideAnimated(200);
}

void ScrollBar::resizeEvent(QResizeEvent*)
{
    updateHandle();
    onValueChanged();
}

void ScrollBar::mousePressEvent(QMouseEvent* event)
{
    pressGlobalPos_ = roundedAway(event->globalPosition());
    const QPoint at = roundedAway(event->position());
    if (handleRect_.contains(at)) {
        pressValue_ = slider_->value();
    } else {
        // A press outside the handle centres it on the pointer: at ratio 0.25 and length 100, y =
        // 250 gives (250 - 50) / 0.25 = 800. Storing the clamped value lets a drag go on from
        // there.
        int value = ratio_ > 0 ? int((at.y() - handleRect_.height() / 2) / ratio_) : 0;
        value = qBound(0, value, slider_->maximum());
        pressValue_ = value;
        slider_->setValue(value);
    }
    pressed_ = true;
}

void ScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || ratio_ <= 0)
        return;
    // Measured from the press point rather than the last event, so rounding does not add up: 10
    // pixels at ratio 0.25 are 40 units. Global coordinates stay valid if the bar itself moves
    // meanwhile.
    const int y = roundedAway(event->globalPosition()).y();
    slider_->setValue(int((y - pressGlobalPos_.y()) / ratio_ + pressValue_));
}

void ScrollBar::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = false;
}

void ScrollBar::enterEvent(QEnterEvent*)
{
    // The colours depend on underMouse(), so entering and leaving both need a repaint.
    update();
    emit mouseEntered();
}

void ScrollBar::leaveEvent(QEvent*)
{
    update();
    emit mouseLeft();
}

QRect ScrollBar::fadeRect() const
{
    // Only the part that shows: the bar of a list sized to thousands of rows
    // inside another scroll area is far taller than the screen.
    const QWidget* parent = parentWidget();
    // The region is in the parent's coordinates; subtracting pos() brings it into the bar's own.
    const QRect seen =
        parent ? parent->visibleRegion().boundingRect().translated(-pos()).intersected(rect())
               : QRect();
    return seen.isEmpty() ? rect() : seen;
}

void ScrollBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (paintAnimation(p))
        return;
    if (!qobject_cast<QAbstractScrollArea*>(parentWidget()))
        return;
    // QRect(0, 0, 0, 0) has its right edge at -1, so the handle set for an unscrollable area ends
    // here.
    if (handleRect_.left() > handleRect_.right() || handleRect_.top() > handleRect_.bottom())
        return;
    const bool hovered = underMouse();
    const int inset = gui::style.px2;
    const int radius = gui::style.px2;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only what shows is filled, in a snapshot for the fading too: the bar
    // of a list sized to thousands of rows inside another scroll area is
    // far taller than the screen. The shapes are cut a little above and
    // below that part, where their cut ends stay unseen.
    QRect shown = event->rect();
    const QWidget* parent = parentWidget();
    const QRect seen =
        parent ? parent->visibleRegion().boundingRect().translated(-pos()).intersected(shown)
               : QRect();
    if (!seen.isEmpty())
        shown = seen;
    const int margin = 2 * (radius + inset);
    const QRect exposed = shown.adjusted(0, -margin, 0, margin);
    const auto visiblePart = [&](const QRect& rect) {
        const QRect inner = rect.adjusted(inset, inset, -inset, -inset);
        // Cuts top and bottom only; the sides stay those of the inset shape.
        return inner.intersected(
            QRect(inner.left(), exposed.top(), inner.width(), exposed.height()));
    };
    p.setBrush(QColor(0, 0, 0, hovered ? 30 : 20));
    if (const QRect groove = visiblePart(grooveRect_); !groove.isEmpty())
        p.drawRoundedRect(groove, radius, radius);
    p.setBrush(QColor(0, 0, 0, hovered ? 82 : 64));
    if (const QRect handle = visiblePart(handleRect_); !handle.isEmpty())
        p.drawRoundedRect(handle, radius, radius);
}

// The area.

ScrollArea::ScrollArea(QWidget* parent, int flags)
    : QScrollArea(parent),
      flags_(flags),
      scrollBar_(Qt::Vertical, this, !(flags & ScrollBarOnHoverOnly))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // An explicit hide keeps the bar from appearing together with the area. Its height stays 0
    // until the first resizeEvent().
    scrollBar_.hide();
    scrollBar_.resize((flags & NarrowScrollBar) ? gui::style.px8 : gui::style.px10, 0);
    connect(&scrollBar_, &ScrollBar::mouseEntered, this, &ScrollArea::scrollBarEntered);
    connect(&scrollBar_, &ScrollBar::mouseLeft, this, &ScrollArea::scrollBarLeft);
}

// The bar is both a member and a Qt child. As a member it is destroyed first and leaves the child
// list, so the base class does not delete it again.
ScrollArea::~ScrollArea() = default;

void ScrollArea::triggerScrollAction(QAbstractSlider::SliderAction action)
{
    if (verticalScrollBar()->maximum() == 0)
        return;
    verticalScrollBar()->triggerAction(action);
    scrollBar_.reveal();
}

void ScrollArea::revealScrollBar()
{
    scrollBar_.reveal();
}

void ScrollArea::scrollTo(int value)
{
    verticalScrollBar()->setValue(value);
}

void ScrollArea::hideScrollBar()
{
    scrollBar_.hide();
}

void ScrollArea::resizeEvent(QResizeEvent* event)
{
    // Placed against the area rather than its content, so the bar does not scroll away.
    scrollBar_.resize(scrollBar_.width(), height());
    scrollBar_.move(width() - scrollBar_.width(), 0);
    scrollBar_.update();
    QScrollArea::resizeEvent(event);
}

void ScrollArea::enterEvent(QEnterEvent*)
{
    if (isVisible())
        scrollBar_.reveal();
}

void ScrollArea::leaveEvent(QEvent*)
{
    if (scrollBar_.isVisible())
        scrollBar_.hideAnimated(200);
}

void ScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // enterEvent() ignores a hidden area, so a pointer already over it is handled here.
    if (underMouse())
        scrollBar_.reveal();
}

void ScrollArea::paintEvent(QPaintEvent*)
{
    if (!(flags_ & TopLineWhenScrolled))
        return;
    const QScrollBar* v = verticalScrollBar();
    if (v->maximum() == 0 || v->value() <= 0)
        return;
    // The event belongs to the viewport, so the painter has to open there and not on the area.
    QPainter p(viewport());
    p.setPen(static_cast<const QPen&>(gui::style.separator));
    p.drawLine(0, 0, width(), gui::style.px1);
}

}  // namespace crv::gui
