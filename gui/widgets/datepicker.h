#pragma once

#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QDate>
#include <QSize>

namespace crv::gui {

class CalendarNavigationBar;
class CalendarWidget;

// A frameless popup panel with a shadow holding a navigation bar and a month
// calendar; reports the day the user clicks. Its owner hides it on a choice;
// it fades out by itself when the calendar loses the focus.
class DatePicker : public RVAnimatedWidget, public RVWidgetShadowImpl {
    Q_OBJECT

public:
    explicit DatePicker(const QSize& cellSize);
    // Cells of width / 7 by height / 7, or square when height is 0.
    DatePicker(int width, int height);
    ~DatePicker() override;

    void setDate(const QDate& date);
    void popupAt(const QPoint& global);

    QSize cellSize() const { return cellSize_; }
    CalendarWidget* calendar() const { return calendar_; }
    CalendarNavigationBar* navigationBar() const { return bar_; }

    QSize sizeHint() const override;

signals:
    void daySelected(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void animationFinished(int state) override;

private:
    void build();
    void placeChildren();

    QSize cellSize_;
    CalendarWidget* calendar_ = nullptr;
    CalendarNavigationBar* bar_ = nullptr;
};

}  // namespace crv::gui
