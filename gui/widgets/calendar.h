#pragma once

#include "gui/widgets/rvwidget.h"

#include <QCalendarWidget>
#include <QDate>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>

namespace crv::gui {

class CalendarWidget;
class FlatButton;
class Label;

// Transparent overlay of a calendar: turns pointer moves and clicks into the
// calendar's hover and click points.
class CalendarHoverWidget : public QWidget {
public:
    explicit CalendarHoverWidget(CalendarWidget* calendar);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CalendarWidget* calendar_;
};

// A month calendar whose cells are painted as rounded day tiles with hover
// and selection tints and a row of coloured dots for the day's events. The
// week starts on Sunday, as the navigation bar's letters do.
class CalendarWidget : public QCalendarWidget {
    Q_OBJECT

public:
    // Where a day's marks go in a cell: the dots and, when not all fit, the
    // "+" that follows them (its left and baseline; null when none).
    struct MarkLayout {
        QList<QRect> dots;
        QList<int> kinds;
        QPoint plus;
    };

    explicit CalendarWidget(QWidget* parent = nullptr);
    ~CalendarWidget() override;

    void setDayMarks(const QDate& date, const QList<int>& kinds);
    void clearDayMarks();
    QList<int> dayMarks(const QDate& date) const { return dayMarks_.value(date); }
    // (0, 0) means none.
    void setHoverPos(const QPoint& point);
    QPoint hoverPos() const { return hoverPos_; }
    void setClickPos(const QPoint& point);
    QPoint clickPos() const { return clickPos_; }
    QSize cellSize() const;
    CalendarHoverWidget* hoverWidget() const { return hoverWidget_; }

    static QRect tileRect(const QRect& cell);
    static MarkLayout markLayout(const QRect& cell, int count);

signals:
    void focusOut();

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CalendarHoverWidget;
    void repaintCells();

    QPoint hoverPos_;
    mutable QPoint clickPos_;
    CalendarHoverWidget* hoverWidget_;
    QMap<QDate, QList<int>> dayMarks_;
};

// The bar above a calendar: month and year, previous / "Today" / next
// buttons, a separator line and the weekday letters.
class CalendarNavigationBar : public RVWidget {
public:
    CalendarNavigationBar(QWidget* parent, QCalendarWidget* calendar);
    ~CalendarNavigationBar() override;

    void updateTitle();
    void updateSize();
    int margin() const { return margin_; }
    int headerHeight() const { return headerHeight_; }
    Label* titleLabel() const { return titleLabel_; }
    FlatButton* previousButton() const { return prevButton_; }
    FlatButton* todayButton() const { return todayButton_; }
    FlatButton* nextButton() const { return nextButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QCalendarWidget* calendar_;
    QString weekdayLetters_;
    int margin_;
    int headerHeight_ = 0;
    QString longTitle_;
    QString shortTitle_;
    Label* titleLabel_;
    FlatButton* prevButton_;
    FlatButton* nextButton_;
    FlatButton* todayButton_;
};

}  // namespace crv::gui
