/*
 * Divides one rectangle of the parent between two sibling widgets at a stored ratio, and draws and
 * drags the line between them. The geometry setters store their value and call updateLayout(),
 * which turns the ratio and the size limits into a pixel length, places both widgets and puts the
 * handle over their boundary. A drag runs the other way: mouseMoveEvent() turns the pointer
 * position into a ratio and then calls updateLayout(). Nothing is placed until setArea() has given
 * a rectangle that isn't empty.
 */
#include "gui/widgets/splitter.h"

#include "gui/theme/style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

Splitter::Splitter(QWidget* parent, int orientation, QWidget* first, QWidget* second, int thickness,
                   int offset)
    : RVWidget(parent),
      orientation_(orientation),
      first_(first),
      second_(second),
      thickness_(thickness),
      offset_(offset)
{
    setCursor(orientation == 0 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setMouseTracking(true);
}

Splitter::~Splitter() = default;

void Splitter::setWidgets(QWidget* first, QWidget* second)
{
    // Both widgets are placed in the same coordinates as the handle, so they must share its
    // parent.
    first_ = first;
    second_ = second;
    updateLayout();
}

void Splitter::setArea(const QRect& area)
{
    if (area == area_)
        return;
    area_ = area;
    updateLayout();
}

void Splitter::setRatio(float ratio)
{
    ratio_ = std::clamp(ratio, 0.0f, 1.0f);
    updateLayout();
}

void Splitter::setFirstSizeLimits(int minimum, int maximum)
{
    firstMinimum_ = minimum;
    firstMaximum_ = maximum;
    updateLayout();
}

void Splitter::setSecondSizeLimits(int minimum, int maximum)
{
    secondMinimum_ = minimum;
    secondMaximum_ = maximum;
    updateLayout();
}

void Splitter::setColors(const Color& color, const Color& hoverColor)
{
    color_ = color;
    hoverColor_ = hoverColor;
    update();
}

void Splitter::showOnTop()
{
    // The handle overlaps the edges of both widgets, so it has to be above them to be seen and to
    // get the mouse.
    updateLayout();
    show();
    raise();
}

// Limits change the pixel length only; ratio_ keeps the value asked for, so the split returns to
// it when a limit is lifted.
void Splitter::updateLayout()
{
    // A default QRect has its right edge one less than its left, so calls made before setArea()
    // end here.
    if (area_.left() > area_.right() || area_.top() > area_.bottom())
        return;
    const int length =
        orientation_ == 0 ? area_.right() - area_.left() + 1 : area_.bottom() - area_.top() + 1;
    int s = int(std::trunc(ratio_ * float(length)));
    // Later limits win over earlier ones. With length 300 and ratio 0.5, s starts at 150; a first
    // minimum of 200 raises it to 200, then a second minimum of 150 brings it back to 150. When
    // stacked, the second widget's limits are looked at only if the first has none.
    if (orientation_ == 0) {
        if (firstMinimum_ != -1)
            s = std::max(s, firstMinimum_);
        if (firstMaximum_ != -1)
            s = std::min(s, firstMaximum_);
        if (secondMinimum_ != -1)
            s = std::min(s, length - secondMinimum_);
        if (secondMaximum_ != -1)
            s = std::max(s, length - secondMaximum_);
    } else if (firstMinimum_ != -1 || firstMaximum_ != -1) {
        if (firstMinimum_ != -1)
            s = std::max(s, firstMinimum_);
        if (firstMaximum_ != -1)
            s = std::min(s, firstMaximum_);
    } else if (secondMinimum_ != -1) {
        s = std::min(s, length - secondMinimum_);
        if (secondMaximum_ != -1)
            s = std::max(s, length - secondMaximum_);
    }

    if (orientation_ == 0) {
        if (first_)
            first_->setGeometry(area_.left(), area_.top(), s, area_.height());
        // The second widget takes what is left, without a gap: with left 10, right 309 and s 120
        // it starts at 130 and is 309 - 130 + 1 = 180 wide.
        if (second_)
            second_->setGeometry(area_.left() + s, area_.top(),
                                 area_.right() - (area_.left() + s) + 1, area_.height());
        resize(thickness_, area_.height());
        move(area_.left() + s - thickness_ / 2 + offset_, area_.top());
    } else {
        if (first_)
            first_->setGeometry(area_.left(), area_.top(), area_.width(), s);
        if (second_)
            second_->setGeometry(area_.left(), area_.top() + s, area_.width(),
                                 area_.bottom() - (area_.top() + s) + 1);
        resize(area_.width(), thickness_);
        move(area_.left(), area_.top() + s - thickness_ / 2 + offset_);
    }
}

bool Splitter::isActive() const
{
    return parentWidget() != nullptr && (first_ || second_);
}

void Splitter::paintEvent(QPaintEvent*)
{
    if (!isActive())
        return;
    QPainter painter(this);
    const Color& normal = color_.isNull() ? gui::style.separator : color_;
    const Color& hover = hoverColor_.isNull() ? gui::style.splitter : hoverColor_;
    painter.setPen(underMouse() ? hover->color : normal->color);
    // Undoes the shift updateLayout() gave the handle, so the line falls on the boundary itself
    // whatever the offset.
    const int at = thickness_ / 2 - offset_;
    if (orientation_ == 0)
        painter.drawLine(at, 0, at, height());
    else
        painter.drawLine(0, at, width(), at);
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    if (isActive() && event->button() == Qt::LeftButton)
        emit pressed();
}

void Splitter::mouseReleaseEvent(QMouseEvent*)
{
    if (isActive())
        emit released();
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking also delivers moves without a button held; those must not change the ratio.
    if (!isActive() || !(event->buttons() & Qt::LeftButton))
        return;
    // The handle moves during the drag, so its own coordinates are no fixed reference; area_ is in
    // the parent's.
    const QPoint point = mapToParent(event->position().toPoint());
    const int start = orientation_ == 0 ? area_.left() : area_.top();
    const int end = orientation_ == 0 ? area_.right() : area_.bottom();
    if (end < start)
        return;
    const int position = std::clamp(orientation_ == 0 ? point.x() : point.y(), start, end);
    // Dividing by the pixel count keeps a dragged ratio below 1: in an area from 0 to 299,
    // position 150 gives 0.5 and the far end 299/300.
    ratio_ = float(position - start) / float(end - start + 1);
    updateLayout();
    emit moved();
}

void Splitter::enterEvent(QEnterEvent*)
{
    // paintEvent() picks its colour by underMouse(), so entering and leaving each need a repaint.
    update();
}

void Splitter::leaveEvent(QEvent*)
{
    update();
}

}  // namespace crv::gui
