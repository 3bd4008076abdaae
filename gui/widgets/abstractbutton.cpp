#include "gui/widgets/abstractbutton.h"

#include <QMouseEvent>

namespace crv::gui {

AbstractButton::AbstractButton(QWidget* parent) : RVWidget(parent) {}

AbstractButton::~AbstractButton() = default;

void AbstractButton::setMaxWidth(int width)
{
    setMaximumWidth(qMax(width, 0));
}

int AbstractButton::id() const
{
    return 0;
}

void AbstractButton::setBit(int bit, bool on)
{
    const int old = state_;
    state_ = on ? (state_ | bit) : (state_ & ~bit);
    if (state_ == old)
        return;
    stateChanged(old);
    update();
}

void AbstractButton::setActive(bool active)
{
    setBit(Active, active);
}

void AbstractButton::setChecked(bool checked)
{
    if (isChecked() == checked)
        return;
    setBit(Checked, checked);
    emit toggled(checked);
}

void AbstractButton::setCheckable(bool checkable)
{
    if (checkable_ == checkable)
        return;
    checkable_ = checkable;
    // As if the checked bit had changed, so that colours are chosen again.
    stateChanged(state_ ^ Checked);
}

void AbstractButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isActive())
        return;
    setBit(Pressed, true);
    emit pressed();
}

void AbstractButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isPressed())
        return;
    // Not rounded: at a fractional ratio the edge pixels are half a pixel
    // from the next whole position.
    const QPointF at = event->position();
    const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < width() && at.y() < height();
    if (inside && isActive()) {
        if (checkable_) {
            const bool checked = !isChecked();
            setBit(Checked, checked);
            emit toggled(checked);
        }
        setBit(Pressed, false);
        emit released();
        emit clicked();
    } else {
        setBit(Pressed, false);
        emit released();
    }
}

void AbstractButton::enterEvent(QEnterEvent*)
{
    if (!isActive())
        return;
    setBit(Hovered, true);
    emit mouseEnter();
}

void AbstractButton::leaveEvent(QEvent*)
{
    setBit(Hovered, false);
    if (isActive())
        emit mouseLeave();
}

void AbstractButton::hideEvent(QHideEvent*)
{
    setBit(Hovered, false);
}

void AbstractButton::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::EnabledChange)
        return;
    if (!isEnabled())
        setBit(Hovered, false);
    stateChanged(state_);
}

}  // namespace crv::gui
