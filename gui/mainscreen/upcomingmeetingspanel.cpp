/*
 * Shows the meetings of one day as a list under a painted header, or an icon, a text and a
 * scheduling link when there are none. Row changes in the model and a new date both lead to
 * refreshVisibility(), which switches between the two states and runs the repaint timer only while
 * there are rows. The delegate reports clicks as model indexes, which are turned back into
 * meetings by id. The label and the link are child widgets while the icon is painted, so layout
 * and painting share emptyBlockTop() to stay aligned.
 */
#include "gui/mainscreen/upcomingmeetingspanel.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/lists/meetingdelegate.h"
#include "gui/lists/modelmeetings.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/textbutton.h"

#include <QCursor>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace crv::gui {
namespace {

int px(int n)
{
    return scaled(n, gui::style.scale);
}

// These are unscaled and go through px() at each use.
constexpr int kHeaderHeight = 35;
constexpr int kIconGap = 10;
constexpr int kButtonGap = 5;

RVPixmap emptyIcon()
{
    return gui::style.pixmapCopy(icons::kSvgUpcomingmeetingsScheduleNew);
}

}  // namespace

UpcomingMeetingsPanel::UpcomingMeetingsPanel(QWidget* parent, base::Context* context)
    : RVWidget(parent), context_(context), meetings_(new ModelMeetingsProxy(context, 1, this))
{
    emptyLabel_ = new Label(this, tr("No upcoming meetings today"), Font(px(14), 0, 0),
                            Qt::AlignRight | Qt::AlignVCenter, -1);
    scheduleButton_ =
        new TextButton(this, tr("Click to schedule"), TextButton::LinkStyle, Color(Qt::black),
                       Color(Qt::black), Font(px(14), Font::Bold, 0), 0xffffff);
    connect(scheduleButton_, &TextButton::clicked, this,
            [] { UiFacade::instance()->showCreateScheduledMeetingDialog(); });
    list_ = new ListView(this, ListView::HideScrollBarOnLeave);
    delegate_ = new MeetingDelegate(true, list_);
    list_->setItemDelegate(delegate_);
    connect(delegate_, &MeetingDelegate::accepted, this, &UpcomingMeetingsPanel::onAccepted);
    connect(delegate_, &MeetingDelegate::more, this, &UpcomingMeetingsPanel::onMore);
    // These four signals cover the ways the row count can change. A change inside a row needs no
    // handling here, as it cannot switch between the list and the empty state.
    connect(meetings_, &QAbstractItemModel::rowsInserted, this,
            &UpcomingMeetingsPanel::refreshVisibility);
    connect(meetings_, &QAbstractItemModel::rowsRemoved, this,
            &UpcomingMeetingsPanel::refreshVisibility);
    connect(meetings_, &QAbstractItemModel::layoutChanged, this,
            &UpcomingMeetingsPanel::refreshVisibility);
    // A reset of the context's data empties the list without removing rows.
    connect(meetings_, &QAbstractItemModel::modelReset, this,
            &UpcomingMeetingsPanel::refreshVisibility);
    list_->setModel(meetings_);
    repaintTimer_.setInterval(kRepaintMs);
    repaintTimer_.setSingleShot(false);
    // Repaints the rows even when the model reports no change. The qOverload picks the update()
    // without arguments from its overloads.
    connect(&repaintTimer_, &QTimer::timeout, list_->viewport(), qOverload<>(&QWidget::update));
    // No signal has arrived yet, so the first state has to be set by hand.
    refreshVisibility();
}

UpcomingMeetingsPanel::~UpcomingMeetingsPanel()
{
    // The meetings list, a child, announces a reset when it is deleted,
    // after this panel's own part is gone.
    disconnect(meetings_, nullptr, this, nullptr);
}

void UpcomingMeetingsPanel::setDate(const QDate& day)
{
    meetings_->setDate(day);
    // Refreshes directly, whether or not the new date made the model send one of the connected
    // signals.
    refreshVisibility();
}

void UpcomingMeetingsPanel::refreshVisibility()
{
    const bool any = meetings_->rowCount() > 0;
    // Starting a running timer restarts its interval, so each refresh with rows puts off the next
    // repaint.
    if (any)
        repaintTimer_.start();
    else
        repaintTimer_.stop();
    list_->setVisible(any);
    emptyLabel_->setVisible(!any);
    scheduleButton_->setVisible(!any);
    // The icon belongs to the panel's own painting, so hiding and showing the children is not
    // enough to draw or clear it.
    update();
}

base::meetings::ScheduledMeeting* UpcomingMeetingsPanel::meetingOf(const QModelIndex& index) const
{
    if (!context_ || !index.isValid())
        return nullptr;
    // The index only supplies the id; the meeting comes from the context's model, so one that has
    // been removed there gives null.
    const auto id = index.data(BaseMeetingsModel::MeetingIdRole).toULongLong();
    base::ScheduledEvent* event = context_->model()->scheduledMeeting(id);
    return event ? event->toScheduledMeeting() : nullptr;
}

void UpcomingMeetingsPanel::onAccepted(const QModelIndex& index)
{
    base::meetings::ScheduledMeeting* meeting = meetingOf(index);
    calls::CallsController* controller = calls::CallsController::of(context_);
    if (!meeting || !controller)
        return;
    // One signal serves two actions, and the order matters: an open request is accepted even if
    // the meeting is also own. A meeting that is neither is left alone.
    if (meeting->isOpenRequest())
        controller->accept(meeting);
    else if (meeting->isOwn())
        controller->start(meeting);
}

void UpcomingMeetingsPanel::onMore(const QModelIndex& index)
{
    base::meetings::ScheduledMeeting* meeting = meetingOf(index);
    if (!meeting)
        return;
    auto* actions = new MeetingActionsMenu(meeting, this);
    if (actions->isEmpty()) {
        actions->deleteLater();
        return;
    }
    // At the cursor, shifted left and up so that it stays inside the window.
    QPoint at = QCursor::pos();
    const QRect area = window()->geometry();
    const QSize size = actions->menu()->size();
    // Cursor and window geometry are both in screen coordinates. For a window from 0 to 999 and a
    // menu 200 wide, a cursor at 900 moves to 799. The inner max keeps a menu larger than the
    // window at its left or top edge. A cursor outside the window is used unchanged.
    if (area.contains(at)) {
        at.setX(std::min(at.x(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::min(at.y(), std::max(area.top(), area.bottom() - size.height())));
    }
    actions->popup(at);
}

int UpcomingMeetingsPanel::emptyBlockTop() const
{
    // Icon, label and link are centred as one block over the full height, header included. With
    // heights 60, 20 and 20 and gaps of 10 and 5, the block is 115, so in a panel of 300 it starts
    // at 92.
    const int block = emptyIcon().height() + px(kIconGap) + emptyLabel_->height() + px(kButtonGap) +
                      scheduleButton_->height();
    return (height() - block) / 2;
}

void UpcomingMeetingsPanel::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // A QRect made from two points includes both corners, hence the -1. The list rectangle below
    // also stays one pixel inside the sides and the bottom, leaving the painted frame visible.
    headerRect_ = QRect(QPoint(0, 0), QPoint(w - 1, px(kHeaderHeight) - 1));
    listRect_ = QRect(QPoint(1, px(kHeaderHeight)), QPoint(w - 2, h - 2));
    list_->setGeometry(listRect_);
    // Has to come before emptyBlockTop(), which reads the label's height.
    emptyLabel_->resize(emptyLabel_->sizeHint());
    const int labelTop = emptyBlockTop() + emptyIcon().height() + px(kIconGap);
    emptyLabel_->move((w - emptyLabel_->width()) / 2, labelTop);
    scheduleButton_->move((w - scheduleButton_->width()) / 2,
                          labelTop + emptyLabel_->height() + px(kButtonGap));
}

void UpcomingMeetingsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor grey(240, 240, 240);
    painter.setPen(grey);
    painter.setBrush(gui::style.white->color);
    // The outline is drawn one pixel beyond the rectangle's right and bottom corner, so -2 puts it
    // on the panel's last pixels.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    painter.fillRect(headerRect_, grey);
    // The header was just filled with the grey of the current pen, in which the title would not
    // show.
    painter.setPen(Qt::black);
    painter.setFont(gui::style.fontRegular14->font);
    painter.drawText(headerRect_, Qt::AlignCenter, tr("Upcoming Meetings"));
    // Same condition as in refreshVisibility(), so the icon appears together with the label and
    // the link.
    if (meetings_->rowCount() == 0) {
        const RVPixmap icon = emptyIcon();
        painter.drawPixmap(QPoint((width() - icon.width()) / 2, emptyBlockTop()), icon.pixmap());
    }
}

}  // namespace crv::gui
