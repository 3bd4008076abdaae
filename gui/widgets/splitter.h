/*
 * Holds the split as a share of a stored rectangle instead of as pixels, so a new area or new
 * limits can derive both widgets' geometry afresh. The signals let an owner follow a drag made
 * with the mouse.
 */
#pragma once

#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QPointer>
#include <QRect>

namespace crv::gui {

// A draggable handle sharing one rectangle of its parent between two sibling
// widgets, side by side (orientation 0) or stacked (orientation 1).
class Splitter : public RVWidget {
    Q_OBJECT

public:
    Splitter(QWidget* parent, int orientation, QWidget* first, QWidget* second, int thickness,
             int offset);
    ~Splitter() override;

    void setWidgets(QWidget* first, QWidget* second);
    void setArea(const QRect& area);
    QRect area() const { return area_; }
    void setRatio(float ratio);
    float ratio() const { return ratio_; }
    // -1 for no limit.
    void setFirstSizeLimits(int minimum, int maximum);
    void setSecondSizeLimits(int minimum, int maximum);
    // Null colours take the theme's.
    void setColors(const Color& color, const Color& hoverColor);
    void showOnTop();
    void updateLayout();

signals:
    void pressed();
    void released();
    // Emitted during a drag, after the widgets have been placed; setRatio() doesn't emit it.
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // One remaining widget is enough; without any, painting and the mouse signals stop.
    bool isActive() const;

    int orientation_;
    // Not owned: a QPointer turns null when its widget is destroyed, and the layout then skips it.
    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
    int firstMaximum_ = -1;
    int firstMinimum_ = -1;
    int secondMaximum_ = -1;
    int secondMinimum_ = -1;
    int thickness_;
    // Shifts the handle across the boundary, but neither the boundary nor the drawn line.
    int offset_;
    QRect area_;
    // The first widget's share, from 0 to 1, before limits are applied.
    float ratio_ = 0.0f;
    Color color_;
    Color hoverColor_;
};

}  // namespace crv::gui
