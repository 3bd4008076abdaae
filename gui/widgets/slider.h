#pragma once

#include "gui/widgets/rvwidget.h"

#include <QRect>

namespace crv::gui {

// A rounded track with a filled part and an optional round knob, horizontal
// (orientation 0, fills from the left) or vertical (1, fills from the
// bottom). A press, and a drag when enabled, sets the value.
class Slider : public RVWidget {
    Q_OBJECT

public:
    Slider(QWidget* parent, int orientation, float minimum, float maximum);
    ~Slider() override;

    void setValue(float value);
    void setRange(float minimum, float maximum);
    float value() const { return value_; }
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }
    void setFollowsMouseMove(bool follows) { followsMouseMove_ = follows; }
    bool followsMouseMove() const { return followsMouseMove_; }
    void setHoverHighlight(bool highlight) { hoverHighlight_ = highlight; }
    bool isHovered() const { return hovered_; }
    void setKnobVisible(bool visible);
    bool isKnobVisible() const { return knobVisible_; }

    // The track's rectangle, right and bottom inclusive.
    QRect trackRect() const;
    int knobRadius() const;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setValueFromPoint(const QPoint& point);

    int orientation_;
    float minimum_;
    float maximum_;
    float value_ = 0.0f;
    bool followsMouseMove_ = false;
    bool hoverHighlight_ = true;
    bool hovered_ = false;
    bool knobVisible_ = true;
};

}  // namespace crv::gui
