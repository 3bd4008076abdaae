#include "gui/widgets/slider.h"

#include "gui/theme/style.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace crv::gui {

Slider::Slider(QWidget* parent, int orientation, float minimum, float maximum)
    : RVWidget(parent), orientation_(orientation), minimum_(minimum), maximum_(maximum)
{
}

Slider::~Slider() = default;

void Slider::setValue(float value)
{
    value_ = value;
    update();
}

void Slider::setRange(float minimum, float maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void Slider::setKnobVisible(bool visible)
{
    knobVisible_ = visible;
    update();
}

int Slider::knobRadius() const
{
    return orientation_ == 0 ? height() / 2 : width() / 2;
}

QRect Slider::trackRect() const
{
    const int w = width();
    const int h = height();
    if (!knobVisible_)
        return QRect(QPoint(0, 0), QPoint(w - 1, h - 1));
    const int t = gui::style.px3;
    const int k = knobRadius();
    const int w2 = w - w % 2;
    if (orientation_ == 0)
        return QRect(QPoint(k, t), QPoint(w2 - 1 - k, h - 1 - t));
    return QRect(QPoint(t, k), QPoint(w2 - 1 - t, h - 1 - k));
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect track = trackRect();
    int radius;
    if (knobVisible_)
        radius = orientation_ == 0 ? track.height() / 2 : track.width() / 2;
    else
        radius = orientation_ == 0 ? height() / 2 : width() / 2;

    if (hovered_) {
        QPen pen(gui::style.secondaryText->color, gui::style.px1 * 0.5, Qt::SolidLine,
                 Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::transparent);
        painter.drawRoundedRect(track, radius, radius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.accent->brush);
    painter.setOpacity(0.3);
    painter.drawRoundedRect(track, radius, radius);

    const float range = maximum_ - minimum_;
    if (range <= 0.0f)
        return;
    const int length = orientation_ == 0 ? track.width() : track.height();
    const int f = int(std::trunc(float(length) * value_ / range));
    painter.setOpacity(1.0);
    if (f != 0) {
        if (orientation_ == 1)
            painter.drawRoundedRect(
                QRect(QPoint(track.left(), track.bottom() + 1 - f), track.bottomRight()), radius,
                radius);
        else
            painter.drawRoundedRect(QRect(track.left(), track.top(), f, track.height()), radius,
                                    radius);
    }
    if (knobVisible_) {
        const int k = knobRadius();
        if (orientation_ == 1)
            painter.drawEllipse(QRect(0, height() - 2 * k - f, 2 * k, 2 * k));
        else
            painter.drawEllipse(QRect(f, 0, 2 * k, 2 * k));
    }
}

void Slider::setValueFromPoint(const QPoint& point)
{
    const int w = width();
    const int h = height();
    const int k = knobVisible_ ? knobRadius() : 0;
    const QRect active = orientation_ == 0 ? QRect(k, 0, w - 2 * k, h) : QRect(0, k, w, h - 2 * k);
    if (!active.contains(point))
        return;
    const float before = value_;
    const float range = maximum_ - minimum_;
    if (orientation_ == 1)
        value_ = range * float(h - k - point.y()) / float(h - 2 * k);
    else
        value_ = range * float(point.x() - k) / float(w - 2 * k);
    update();
    if (value_ != before)
        emit valueChanged();
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setValueFromPoint(event->position().toPoint());
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    if (followsMouseMove_ && event->buttons() != Qt::NoButton)
        setValueFromPoint(event->position().toPoint());
}

void Slider::enterEvent(QEnterEvent*)
{
    if (!hoverHighlight_)
        return;
    hovered_ = true;
    update();
}

void Slider::leaveEvent(QEvent*)
{
    if (!hoverHighlight_)
        return;
    hovered_ = false;
    update();
}

}  // namespace crv::gui
