#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QAbstractSlider>
#include <QScrollArea>

class QAbstractScrollArea;
class QScrollBar;
class QTimer;

namespace crv::gui {

// The thin overlay bar that mirrors a scroll area's vertical scroll bar: it
// fades in when there is something to scroll and out after a pause.
class ScrollBar : public RVAnimatedWidget {
    Q_OBJECT

public:
    static constexpr int kHideDelayMs = 1500;

    ScrollBar(Qt::Orientation orientation, QAbstractScrollArea* area, bool autoShow);
    ~ScrollBar() override;

    // Fades in when there is something to scroll; cancels a pending hide.
    void reveal();

    QRect grooveRect() const { return grooveRect_; }
    QRect handleRect() const { return handleRect_; }
    double ratio() const { return ratio_; }
    bool isHideTimerActive() const;

signals:
    void mouseEntered();
    void mouseLeft();

public slots:
    void updateHandle();
    void onValueChanged();
    void onHideTimeout();

protected:
    QRect fadeRect() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QScrollBar* slider_;
    QRect grooveRect_;
    QRect handleRect_;
    double ratio_ = 1.0;
    QPoint pressGlobalPos_;
    int pressValue_ = 0;
    bool pressed_ = false;
    bool autoShow_;
    QTimer* hideTimer_;
};

// A scroll area without native scroll bars or frame, with the overlay bar on
// its right edge.
class ScrollArea : public QScrollArea {
    Q_OBJECT

public:
    enum Flag {
        NarrowScrollBar = 1,
        ScrollBarOnHoverOnly = 2,
        TopLineWhenScrolled = 4,
    };

    explicit ScrollArea(QWidget* parent = nullptr, int flags = 0);
    ~ScrollArea() override;

    void triggerScrollAction(QAbstractSlider::SliderAction action);
    void revealScrollBar();
    void scrollTo(int value);
    void hideScrollBar();
    ScrollBar* overlayScrollBar() { return &scrollBar_; }
    int flags() const { return flags_; }

signals:
    void scrollBarEntered();
    void scrollBarLeft();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int flags_;
    ScrollBar scrollBar_;
};

}  // namespace crv::gui
