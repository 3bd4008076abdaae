#pragma once

#include "gui/widgets/rvwidget.h"

namespace crv::gui {

// Base of every clickable control: keeps the hover, press, active and
// checked bits, turns mouse events into signals and reports every change of
// the bits to stateChanged(). Paints nothing.
class AbstractButton : public RVWidget {
    Q_OBJECT

public:
    enum State {
        Hovered = 0x1,
        Pressed = 0x2,
        Active = 0x4,
        Checked = 0x8,
    };

    explicit AbstractButton(QWidget* parent = nullptr);
    ~AbstractButton() override;

    // Negative widths count as 0.
    virtual void setMaxWidth(int width);
    virtual int id() const;

    bool isChecked() const { return state_ & Checked; }
    bool isHovered() const { return state_ & Hovered; }
    bool isPressed() const { return state_ & Pressed; }
    bool isCheckable() const { return checkable_; }
    // Active and enabled.
    bool isActive() const { return (state_ & Active) && isEnabled(); }
    int state() const { return state_; }

signals:
    void mouseEnter();
    void mouseLeave();
    void clicked();
    void pressed();
    void released();
    void toggled(bool checked);

public slots:
    void setActive(bool active);
    // Emits toggled() when the bit changes, checkable or not.
    void setChecked(bool checked);
    void setCheckable(bool checkable);

protected:
    // After every change of the state bits, with the bits before it.
    virtual void stateChanged(int oldState) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setBit(int bit, bool on);

    int state_ = Active;
    bool checkable_ = false;
};

}  // namespace crv::gui
