#pragma once

#include "gui/core/animation.h"
#include "gui/widgets/rvwidget.h"

#include <QRect>

namespace crv::gui {

class IconButton;

// The window's own title strip, for desktops on which the window draws its
// title itself: the logo (a click opens the about dialog, hovering spins it)
// and the product name, and the layout button that narrows or widens the
// window. The minimise, maximise and close buttons are made hidden.
class TitleBar : public RVWidget {
    Q_OBJECT

public:
    // The window is also the parent. Its changeLayoutMode() slot, when it
    // has one, takes the layout button's clicks.
    explicit TitleBar(QWidget* window);
    ~TitleBar() override;

    // 1 compact, else normal.
    void setLayoutMode(int mode);
    void onWindowStateChanged(Qt::WindowStates state);
    // No child widget and not the logo under the point.
    bool isFreeArea(const QPoint& point) const;

    QRect logoRect() const { return logoRect_; }
    int logoRotation() const { return rotation_.value(); }
    bool isLogoSpinning() const { return !rotation_.isFinished(); }
    IconButton* minimizeButton() const { return minimizeButton_; }
    IconButton* layoutButton() const { return layoutButton_; }
    IconButton* maximizeButton() const { return maximizeButton_; }
    IconButton* closeButton() const { return closeButton_; }

public slots:
    void onMinimized();
    void onMaximized();
    void onClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IconButton* makeButton(unsigned icon);

    QWidget* window_;
    QRect logoRect_;
    bool logoPressed_ = false;
    AnimatedValue<short> rotation_;
    IconButton* minimizeButton_;
    IconButton* layoutButton_;
    IconButton* maximizeButton_;
    IconButton* closeButton_;
};

}  // namespace crv::gui
