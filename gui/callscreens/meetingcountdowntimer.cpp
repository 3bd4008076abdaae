/*
 * Draws the time left until a start as four boxes. setTargetTime() stores the start and runs a
 * timer whose ticks only request a repaint; paintEvent() asks entries() for the values, which are
 * worked out afresh from the server clock, so no countdown is stored that could drift.
 */
#include "gui/callscreens/meetingcountdowntimer.h"

#include "app/core/clock.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace crv::gui {
namespace {

// Five digits of days at most, what a box holds.
constexpr quint64 kLongestRemaining = quint64(99999) * 86400 + 86399;

}  // namespace

MeetingCountdownTimer::MeetingCountdownTimer(QWidget* parent)
    : RVWidget(parent),
      boxWidth_(scaled(80, gui::style.scale)),
      boxHeight_(scaled(90, gui::style.scale)),
      spacing_(scaled(15, gui::style.scale))
{
    // Only the height is fixed here; the width comes from whoever places the widget, and
    // firstBoxX() centres the boxes in it.
    resize(0, boxHeight_);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

MeetingCountdownTimer::~MeetingCountdownTimer() = default;

void MeetingCountdownTimer::setTargetTime(qint64 seconds)
{
    targetTime_ = seconds;
    // Two ticks a second keep a slightly late tick from skipping a displayed second.
    if (qint64(appClock()->serverTime()) < seconds)
        timer_.start(500);
    else
        timer_.stop();
    update();
}

QList<MeetingCountdownTimer::Entry> MeetingCountdownTimer::entries() const
{
    // The start is 64-bit: a start past 2038 or far off counts down as
    // well, and the difference cannot overflow.
    const qint64 now = appClock()->serverTime();
    if (targetTime_ <= now)
        return {};
    // The target is later than now here, so the unsigned difference is positive. The cap also
    // keeps the day count within int.
    const quint64 remaining = std::min(quint64(targetTime_) - quint64(now), kLongestRemaining);
    // For example, 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds.
    const int days = int(remaining / 86400);
    return {
        {days, days < 2 ? QWidget::tr("Day") : QWidget::tr("Days")},
        {int(remaining % 86400 / 3600), QWidget::tr("Hours")},
        {int(remaining % 3600 / 60), QWidget::tr("Minutes")},
        {int(remaining % 60), QWidget::tr("Seconds")},
    };
}

int MeetingCountdownTimer::firstBoxX() const
{
    // Four boxes and three gaps: boxes of 80 and gaps of 15 take 365, so a width of 500 starts at
    // 67. In a narrower widget the result is negative and both ends are cut off.
    return (width() - 4 * boxWidth_ - 3 * spacing_) / 2;
}

void MeetingCountdownTimer::paintEvent(QPaintEvent*)
{
    const QList<Entry> shown = entries();
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QColor(0x19, 0x19, 0x19));
    const Font numberFont(scaled(24, gui::style.scale), Font::Bold, 0);
    const Font unitFont = gui::style.fontRegular14;
    const int half = boxHeight_ / 2;
    // A box height of 90 gives 40 here and 49 for unitTop: the number sits on the bottom of rows 0
    // to 40, the unit hangs from row 49, and the gap lies around the middle.
    const int numberBottom = boxHeight_ - 1 + int(-half - 0.05 * boxHeight_);
    const int unitTop = int(half + 0.05 * boxHeight_);
    int x = firstBoxX();
    for (const Entry& entry : shown) {
        // Set again for every box, since the text below switches the pen to white.
        painter.setPen(
            QPen(QColor(0x55, 0x55, 0x55), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRoundedRect(QRect(x, 0, boxWidth_, boxHeight_), 4, 4, Qt::AbsoluteSize);
        painter.setPen(Qt::white);
        painter.setFont(numberFont->font);
        painter.drawText(QRect(QPoint(x, 0), QPoint(x + boxWidth_ - 1, numberBottom)),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(entry.value));
        painter.setFont(unitFont->font);
        painter.drawText(QRect(QPoint(x, unitTop), QPoint(x + boxWidth_ - 1, boxHeight_ - 1)),
                         Qt::AlignHCenter | Qt::AlignTop, entry.unit);
        x += boxWidth_ + spacing_;
    }
}

}  // namespace crv::gui
