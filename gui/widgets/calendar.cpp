#include "gui/widgets/calendar.h"

#include "app/core/clock.h"
#include "gui/theme/font.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace crv::gui {

namespace {

int scaled(int base)
{
    return int(std::lround(float(base) * gui::style.scale));
}

Font dayFont()
{
    return Font(scaled(16), 0, 0);
}

Font plusFont()
{
    return Font(gui::style.px4, 0, 0);
}

}  // namespace

// ---- hover overlay

CalendarHoverWidget::CalendarHoverWidget(CalendarWidget* calendar)
    : QWidget(calendar), calendar_(calendar)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
}

void CalendarHoverWidget::mouseMoveEvent(QMouseEvent* event)
{
    calendar_->hoverPos_ = event->position().toPoint();
    calendar_->repaintCells();
}

void CalendarHoverWidget::mousePressEvent(QMouseEvent*) {}

void CalendarHoverWidget::mouseReleaseEvent(QMouseEvent* event)
{
    calendar_->clickPos_ = event->position().toPoint();
    calendar_->repaintCells();
}

void CalendarHoverWidget::leaveEvent(QEvent*)
{
    calendar_->hoverPos_ = QPoint();
    calendar_->repaintCells();
}

void CalendarHoverWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit calendar_->focusOut();
}

// ---- calendar

CalendarWidget::CalendarWidget(QWidget* parent)
    : QCalendarWidget(parent), hoverWidget_(new CalendarHoverWidget(this))
{
    setFocusProxy(hoverWidget_);
    setDateEditEnabled(false);
    setNavigationBarVisible(false);
    setHorizontalHeaderFormat(QCalendarWidget::NoHorizontalHeader);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The navigation bar's letters start on Sunday; the grid must agree.
    setFirstDayOfWeek(Qt::Sunday);
    // Not the machine's date, which may be off.
    setSelectedDate(serverDateTime().date());
}

CalendarWidget::~CalendarWidget()
{
    // The hover child reports its focus loss to this calendar: let it go
    // while the calendar is still whole.
    setFocusProxy(nullptr);
    delete hoverWidget_;
    hoverWidget_ = nullptr;
}

void CalendarWidget::setDayMarks(const QDate& date, const QList<int>& kinds)
{
    dayMarks_.insert(date, kinds);
    updateCell(date);
}

void CalendarWidget::clearDayMarks()
{
    dayMarks_.clear();
    repaintCells();
}

void CalendarWidget::setHoverPos(const QPoint& point)
{
    hoverPos_ = point;
    repaintCells();
}

void CalendarWidget::setClickPos(const QPoint& point)
{
    clickPos_ = point;
    repaintCells();
}

void CalendarWidget::repaintCells()
{
    updateCells();
}

QSize CalendarWidget::cellSize() const
{
    return QSize(width() / 7, height() / 6);
}

QRect CalendarWidget::tileRect(const QRect& cell)
{
    return QRect(cell.left() + gui::style.px5, cell.top() + gui::style.px5,
                 cell.width() - 2 * gui::style.px5,
                 cell.height() - gui::style.px5 - gui::style.px1);
}

CalendarWidget::MarkLayout CalendarWidget::markLayout(const QRect& cell, int count)
{
    MarkLayout layout;
    const QRect tile = tileRect(cell);
    const int w = tile.width();
    const int d = gui::style.px5;
    const int gap = gui::style.px3;
    const Font plus = plusFont();
    const int p = plus->metrics.horizontalAdvance(QStringLiteral("+"));
    const int fits = std::max(0, (w - 5 * gap - p) / (gap + d));
    const int shown = std::min(count, fits);
    const bool overflow = count > fits;
    const int extra = overflow ? p + gap : -gap;
    int x = tile.left() + (w - ((gap + d) * shown + extra)) / 2;
    const int top = tile.top() + 3 * tile.height() / 4;
    for (int i = 0; i < shown; ++i) {
        layout.dots.append(QRect(x, top, d, d));
        x += gap + d;
    }
    if (overflow) {
        const int baseline =
            int(std::trunc(float(top) + float(d - plus->height + gui::style.px9) / 2.0f)) +
            plus->ascent;
        layout.plus = QPoint(x - gui::style.px1, baseline);
    }
    return layout;
}

void CalendarWidget::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    if (!clickPos_.isNull() && rect.contains(clickPos_)) {
        clickPos_ = QPoint();
        auto* self = const_cast<CalendarWidget*>(this);
        self->setSelectedDate(date);
        emit self->clicked(date);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::white);
    painter->drawRect(rect);

    painter->setPen(Qt::NoPen);
    if (date == selectedDate()) {
        QColor tint = gui::style.unreadCounter->color;
        tint.setAlpha(30);
        painter->setBrush(tint);
    } else if (!hoverPos_.isNull() && rect.contains(hoverPos_)) {
        painter->setBrush(gui::style.separator->brush);
    }
    const QRect tile = tileRect(rect);
    painter->drawRoundedRect(tile, gui::style.px5, gui::style.px5);

    const bool shownMonth = date.month() == monthShown() && date.year() == yearShown();
    painter->setPen(shownMonth ? gui::style.controlText->color : gui::style.secondaryText->color);
    const Font font = dayFont();
    painter->setFont(font->font);
    const QString day = QString::number(date.day());
    const int advance = font->metrics.horizontalAdvance(day);
    painter->drawText(rect.left() + (rect.width() - advance) / 2,
                      rect.top() + font->ascent + (rect.height() - font->height) / 2, day);

    const auto marks = dayMarks_.constFind(date);
    if (marks != dayMarks_.constEnd()) {
        const QList<int>& kinds = marks.value();
        const MarkLayout placed = markLayout(rect, int(kinds.size()));
        const Color* colors[3] = {&gui::style.orange, &gui::style.amber,
                                  &gui::style.unreadCounter2};
        painter->setPen(Qt::NoPen);
        for (int i = 0; i < placed.dots.size(); ++i) {
            const int kind = kinds[i];
            if (kind >= 0 && kind < 3)
                painter->setBrush((*colors[kind])->brush);
            else
                painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(placed.dots[i]);
        }
        if (!placed.plus.isNull()) {
            painter->setPen(Qt::black);
            painter->setFont(plusFont()->font);
            painter->drawText(placed.plus, QStringLiteral("+"));
        }
    }
    painter->restore();
    painter->setRenderHint(QPainter::Antialiasing, false);
}

void CalendarWidget::resizeEvent(QResizeEvent* event)
{
    QCalendarWidget::resizeEvent(event);
    hoverWidget_->setGeometry(0, 0, width(), height());
    hoverWidget_->raise();
}

// ---- navigation bar

CalendarNavigationBar::CalendarNavigationBar(QWidget* parent, QCalendarWidget* calendar)
    : RVWidget(parent),
      calendar_(calendar),
      weekdayLetters_(QStringLiteral("SMTWTFS")),
      margin_(gui::style.px12)
{
    titleLabel_ =
        new Label(this, QString(), Font(scaled(17), 0, 1), Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setColors(gui::style.controlText);
    const Font buttonFont(scaled(14), 0, 1);
    auto makeButton = [&](const QString& text, int paddingX, int radius) {
        auto* button = new FlatButton(this, text, Color(Qt::white), paddingX, gui::style.px5,
                                      buttonFont, true);
        button->setRadius(radius);
        button->setBorderColor(gui::style.splitter);
        button->setTextColor(gui::style.controlText);
        return button;
    };
    prevButton_ = makeButton(QString(), scaled(11), gui::style.px10);
    todayButton_ = makeButton(QStringLiteral("Today"), scaled(20), gui::style.px6);
    nextButton_ = makeButton(QString(), scaled(11), gui::style.px10);
    if (const RVPixmap* icon = gui::style.pixmap(icons::kSvgArrowLeft))
        prevButton_->setIcon(*icon);
    if (const RVPixmap* icon = gui::style.pixmap(icons::kSvgArrowRight))
        nextButton_->setIcon(*icon);

    connect(nextButton_, &FlatButton::clicked, this, [this] {
        calendar_->showNextMonth();
        updateTitle();
    });
    connect(prevButton_, &FlatButton::clicked, this, [this] {
        calendar_->showPreviousMonth();
        updateTitle();
    });
    connect(todayButton_, &FlatButton::clicked, this, [this] {
        calendar_->setSelectedDate(serverDateTime().date());
        calendar_->showSelectedDate();
        updateTitle();
    });
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { updateTitle(); });
    updateTitle();
}

CalendarNavigationBar::~CalendarNavigationBar() = default;

void CalendarNavigationBar::updateTitle()
{
    const QLocale locale;
    const QString year = QLatin1Char(' ') + QString::number(calendar_->yearShown());
    longTitle_ = locale.standaloneMonthName(calendar_->monthShown(), QLocale::LongFormat) + year;
    shortTitle_ = locale.standaloneMonthName(calendar_->monthShown(), QLocale::ShortFormat) + year;
    titleLabel_->setText(longTitle_);
    updateSize();
    layoutChildren();
    // The separator starts after the title: it moves with the title's width.
    update();
}

void CalendarNavigationBar::updateSize()
{
    headerHeight_ = std::max(titleLabel_->height(), nextButton_->height());
    resize(calendar_->width(), headerHeight_ + 2 * margin_ + calendar_->height() / 6);
}

void CalendarNavigationBar::layoutChildren()
{
    const int m = margin_;
    const int h = headerHeight_;
    nextButton_->move(width() - nextButton_->width() - m, m + (h - nextButton_->height()) / 2);
    todayButton_->move(nextButton_->x() - m / 2 - todayButton_->width(),
                       m + (h - todayButton_->height()) / 2);
    prevButton_->move(todayButton_->x() - m / 2 - prevButton_->width(),
                      m + (h - prevButton_->height()) / 2);
    // In a narrow bar a long month name would run under the previous button:
    // the short name stands in for it there.
    if (titleLabel_->text() != longTitle_)
        titleLabel_->setText(longTitle_);
    if (m + titleLabel_->width() > prevButton_->x() - m && !shortTitle_.isEmpty())
        titleLabel_->setText(shortTitle_);
    titleLabel_->move(m, m + (h - titleLabel_->height()) / 2);
}

void CalendarNavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int m = margin_;
    const int h = headerHeight_;
    // The separator keeps a margin to the title and to the previous button;
    // where the gap leaves no room for both, there is none.
    const int from = titleLabel_->geometry().right() + m;
    const int to = prevButton_->x() - m;
    if (from < to) {
        painter.setPen(gui::style.separator->color);
        painter.drawLine(from, m + h / 2, to, m + h / 2);
    }

    const Font font(scaled(14), 0, 1);
    painter.setFont(font->font);
    painter.setPen(gui::style.hintText->color);
    const int cw = calendar_->width() / 7;
    const int ch = calendar_->height() / 6;
    for (int i = 0; i < weekdayLetters_.size(); ++i) {
        const QString letter = weekdayLetters_.mid(i, 1);
        const int advance = font->metrics.horizontalAdvance(letter);
        painter.drawText(i * cw + (cw - advance) / 2,
                         2 * m + h + font->ascent + (ch - font->height) / 2, letter);
    }
}

void CalendarNavigationBar::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    layoutChildren();
}

}  // namespace crv::gui
