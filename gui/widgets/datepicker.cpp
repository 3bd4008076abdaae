/*
 * Lays out a navigation bar above a grid of seven by six day cells on a rounded card, and runs the
 * card's fades. popupAt starts the show fade, the end of that fade hands the focus to the
 * calendar, and from then on losing that focus starts the hide fade. Sizes derive from cellSize_:
 * it fixes the calendar, the bar is measured after it, and sizeHint adds the margins around both.
 * A click only goes out as daySelected and hides nothing here.
 */
#include "gui/widgets/datepicker.h"

#include "app/core/uifacade.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendar.h"
#include "gui/widgets/popuplist.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace crv::gui {

DatePicker::DatePicker(const QSize& cellSize) : RVWidgetShadowImpl(1), cellSize_(cellSize)
{
    build();
}

// Integer division drops the remainder: a width of 300 gives cells of 42 and a calendar 294 wide.
// The height is divided by 7 although the calendar has six rows, so 280 gives cells of 40 and a
// calendar 240 high.
DatePicker::DatePicker(int width, int height)
    : RVWidgetShadowImpl(1), cellSize_(width / 7, height != 0 ? height / 7 : width / 7)
{
    build();
}

DatePicker::~DatePicker()
{
    // The calendar loses the focus while the bases go; the picker is no
    // longer there to fade out.
    disconnect(calendar_, nullptr, this, nullptr);
}

void DatePicker::build()
{
    calendar_ = new CalendarWidget(this);
    bar_ = new CalendarNavigationBar(this, calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, &DatePicker::daySelected);
    connect(calendar_, &CalendarWidget::focusOut, this, [this] {
        if (isVisible())
            hideAnimated(120);
    });
    setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    calendar_->resize(7 * cellSize_.width(), 6 * cellSize_.height());
    bar_->updateSize();
    // sizeHint reads the bar's height, so the bar must be measured first. Qt holds back the resize
    // event of a hidden widget until it is shown, hence the direct placeChildren call.
    resize(sizeHint());
    placeChildren();
}

void DatePicker::placeChildren()
{
    const int r = gui::style.common.radius;
    const int s = shadowMargin();
    calendar_->resize(7 * cellSize_.width(), 6 * cellSize_.height());
    bar_->updateSize();
    bar_->move(r + s, r + s);
    calendar_->move(r + s, r + s + bar_->height());
}

void DatePicker::setDate(const QDate& date)
{
    // Selecting by code does not emit clicked, so daySelected stays silent. The title is refreshed
    // after the date is in place.
    calendar_->setSelectedDate(date);
    bar_->updateTitle();
}

void DatePicker::popupAt(const QPoint& global)
{
    const QPoint at = popupPosition(global, size());
    move(at);
    // A picker that is fading out still counts as visible, so the Hiding test is what lets it come
    // back in mid-fade. One that is already open is just moved and raised.
    if (animationState() == Hiding || !isVisible())
        showAnimated(QPixmap(), 120);
    raise();
}

QSize DatePicker::sizeHint() const
{
    // With cells of 40 by 40, radius 3, shadow margin 10 and a bar 50 high, the result is 306 by
    // 316.
    const int r = gui::style.common.radius;
    const int s = shadowMargin();
    const int barHeight = bar_ ? bar_->height() : 0;
    return QSize(7 * cellSize_.width() + 2 * r + 2 * s,
                 2 * (s + r) + 6 * cellSize_.height() + barHeight);
}

void DatePicker::resizeEvent(QResizeEvent* event)
{
    RVAnimatedWidget::resizeEvent(event);
    const int r = gui::style.common.radius;
    updateShadow(QRect(0, 0, width(), height()), r);
    placeChildren();
}

void DatePicker::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    painter.setClipRect(event->rect());
    drawShadow(painter);
    const int s = shadowMargin();
    const int r = gui::style.common.radius;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRect(s, s, width() - 2 * s, height() - 2 * s), r, r);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    // With the keyboard in the calendar, Escape closes the picker alone.
    if (event->key() == Qt::Key_Escape) {
        // A second Escape during the fade does not restart it, yet is still accepted, so it does
        // not travel on to a parent.
        if (isVisible() && animationState() != Hiding)
            hideAnimated(120);
        event->accept();
        return;
    }
    RVAnimatedWidget::keyPressEvent(event);
}

void DatePicker::animationFinished(int state)
{
    RVAnimatedWidget::animationFinished(state);
    if (state == Showing && isVisible()) {
        // The focus moves only now, so code that runs right after popupAt must not expect the
        // calendar to have it.
        calendar_->setFocus(Qt::OtherFocusReason);
        setFocusProxy(calendar_);
    }
}

}  // namespace crv::gui
