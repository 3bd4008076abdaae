/*
 * Paints a rounded track and over it a fill whose width comes from the set value or, in busy mode,
 * from a running animation that repaints on each step.
 */
#include "gui/widgets/progressbar.h"

#include "gui/theme/style.h"

#include <QPainter>

#include <cmath>

namespace crv::gui {

ProgressBar::ProgressBar(QWidget* parent, float minimum, float maximum, int height)
    : RVWidget(parent),
      trackColor_(gui::style.accent.transparent(0.7f)),
      fillColor_(gui::style.accent),
      minimum_(minimum),
      maximum_(maximum),
      busyValue_(&easeLinear, [this] { update(); })
{
    setFixedHeight(height);
}

ProgressBar::~ProgressBar() = default;

void ProgressBar::setValue(float value)
{
    value_ = value;
    update();
}

void ProgressBar::setRange(float minimum, float maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void ProgressBar::setBusy(bool busy, int duration)
{
    // Asking for the current mode again does nothing, so a new duration takes effect only after
    // busy mode has been left.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (!busy) {
        busyValue_.finish();
        update();
        return;
    }
    busyValue_.start(int(minimum_), int(maximum_), duration, true);
}

int ProgressBar::filledWidth() const
{
    // An empty or reversed range gives no fill and never reaches the division. Fractions are cut
    // off: in a range of 0 to 100, a value of 33 on a bar 50 wide gives 16.5, painted as 16.
    const float range = maximum_ - minimum_;
    if (range <= 0.0f)
        return 0;
    const float v = busy_ ? float(busyValue_.value()) : value_;
    return int(std::trunc(v * float(width()) / range));
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    const int radius = h / 2;
    painter.setBrush(trackColor_->brush);
    painter.drawRoundedRect(QRect(0, 0, w, h), radius, radius);
    const int filled = filledWidth();
    if (filled != 0) {
        painter.setBrush(fillColor_->brush);
        painter.drawRoundedRect(QRect(0, 0, filled, h), radius, radius);
    }
}

}  // namespace crv::gui
