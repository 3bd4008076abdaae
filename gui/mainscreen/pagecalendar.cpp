/*
 * Combines a month calendar with the list of the selected day's calls and meetings. Selecting a
 * date moves the list to that day, and turning the month asks the controller for a window of days
 * around it. Loaded ranges come back through onCalendarEventsLoaded(), which renews the marks of
 * the whole range, while a single added or updated event renews just its own day. The delegate
 * reports what the user does on a row, and the handlers find the call or meeting behind the index.
 */
#include "gui/mainscreen/pagecalendar.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/timerange.h"
#include "calls/calendarcontroller.h"
#include "calls/callscontroller.h"
#include "gui/lists/calendarroles.h"
#include "gui/lists/modelcalendar.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/scheduledcallmenu.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendar.h"
#include "gui/widgets/calendarmeetingdelegate.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"

#include <QCursor>
#include <QDateTime>
#include <QPainter>
#include <QTimer>

namespace crv::gui {
namespace {

constexpr int kNarrowWidth = 560;
base::ScheduledCallKey callKeyOf(const QModelIndex& index)
{
    return {index.data(ModelCalendar::CalendarPeerIdRole).value<PeerId>(),
            index.data(ModelCalendar::CalendarEventIdRole).value<quint64>()};
}

base::meetings::ScheduledMeeting* meetingRowOf(const QModelIndex& index)
{
    // The role carries an untyped pointer, so the model has to store it as a ScheduledEvent
    // pointer; another type could be read back at a wrong address. A row without an event yields
    // null.
    auto* event =
        static_cast<base::ScheduledEvent*>(index.data(CalendarMeetingRole).value<void*>());
    return event ? event->toScheduledMeeting() : nullptr;
}

}  // namespace

PageCalendar::PageCalendar(MainScreen* mainScreen)
    : MainScreenPage(mainScreen),
      boundContext_(context()),
      cellWidth_(scaled(52, gui::style.scale)),
      cellHeight_(scaled(54, gui::style.scale))
{
    list_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave);
    list_->setEmptyText(tr("No meetings found"));

    calendar_ = new CalendarWidget(this);
    // The lambda uses dayList_, which is created further down, so the selection must not change
    // before then.
    connect(calendar_, &QCalendarWidget::selectionChanged, this,
            [this] { dayList_->setDate(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { loadShownMonth(); });
    navigation_ = new CalendarNavigationBar(this, calendar_);

    dayList_ = new ModelCalendarProxy(boundContext_, this);
    delegate_ = new CalendarMeetingDelegate(this);
    connect(delegate_, &CalendarMeetingDelegate::accepted, this, &PageCalendar::onAccepted);
    connect(delegate_, &CalendarMeetingDelegate::more, this, &PageCalendar::onMore);
    connect(delegate_, &CalendarMeetingDelegate::clicked, this, &PageCalendar::onClicked);

    // A Qt view does not take ownership of its model or delegate; both are children of the page.
    list_->setModel(dayList_);
    list_->setItemDelegate(delegate_);
}

PageCalendar::~PageCalendar() = default;

int PageCalendar::pageId()
{
    return kPageId;
}

bool PageCalendar::showsViews()
{
    return false;
}

void PageCalendar::initialize()
{
    loadShownMonth();
    // The calendar signals only changes of the selection, so the first date has to be passed on by
    // hand.
    dayList_->setDate(calendar_->selectedDate());
}

void PageCalendar::loadShownMonth()
{
    calendar::CalendarController* controller = calendar::CalendarController::of(boundContext_);
    if (!controller)
        return;
    // The grid also shows days of the neighbouring months, so the window reaches beyond the month.
    // For March 2024 it runs from 20 February 00:00:00 to 10 April 23:59:59, local time.
    const QDate first(calendar_->yearShown(), calendar_->monthShown(), 1);
    const QDateTime from(first.addDays(-10), QTime(0, 0, 0));
    const QDateTime to(first.addDays(40), QTime(23, 59, 59));
    controller->loadCalendar(base::TimeRange{from.toSecsSinceEpoch(), to.toSecsSinceEpoch()});
}

// The marks are read anew from the model and not counted up, so repeated updates of one event do
// no harm.
void PageCalendar::updateDayMarks(base::ScheduledEvent* event)
{
    base::RVModel* model = boundContext_ ? boundContext_->model() : nullptr;
    if (!event || !model)
        return;
    const QDate date = QDateTime::fromSecsSinceEpoch(event->startAt()).date();
    calendar_->setDayMarks(date, model->dayMarks(date));
}

void PageCalendar::onCalendarEventsLoaded(const base::TimeRange& range)
{
    base::RVModel* model = boundContext_ ? boundContext_->model() : nullptr;
    if (!model)
        return;
    const QDate last = QDateTime::fromSecsSinceEpoch(range.to).date();
    // Both end days are included: 20 February to 10 April 2024 makes 51 days. Days without events
    // are set too, which replaces marks that no longer hold.
    for (QDate date = QDateTime::fromSecsSinceEpoch(range.from).date(); date <= last;
         date = date.addDays(1))
        calendar_->setDayMarks(date, model->dayMarks(date));
    calendar_->update();
}

void PageCalendar::onScheduledCallAdded(base::ScheduledEvent* call)
{
    updateDayMarks(call);
}

void PageCalendar::onScheduledCallUpdated(base::ScheduledEvent* call)
{
    updateDayMarks(call);
}

void PageCalendar::onScheduledMeetingAdded(base::meetings::ScheduledMeeting* meeting)
{
    updateDayMarks(meeting);
}

void PageCalendar::onScheduledMeetingUpdated(base::ScheduledEvent* meeting)
{
    updateDayMarks(meeting);
}

void PageCalendar::onContextReset()
{
    calendar_->clearDayMarks();
    // The flag stays set until a reload really runs, so a page that is hidden when the timer fires
    // still catches up in showEvent().
    reloadAfterReset_ = true;
    // The context resets its model after telling its members.
    QTimer::singleShot(0, this, &PageCalendar::reloadAfterReset);
}

void PageCalendar::reloadAfterReset()
{
    // A closed screen (signed out) asks for nothing; a hidden one asks when
    // the page is shown again.
    if (!reloadAfterReset_ || !context() || !parentWidget() || parentWidget()->isHidden())
        return;
    // The timer and showEvent() both lead here, and the first to get through clears the flag. Two
    // resets in a row queue two timers but load the month once.
    reloadAfterReset_ = false;
    loadShownMonth();
}

void PageCalendar::showEvent(QShowEvent* event)
{
    MainScreenPage::showEvent(event);
    reloadAfterReset();
}

// Layout and painting both ask this, so the dividing line always matches the arrangement. A page
// of exactly the limit counts as wide.
bool PageCalendar::isNarrow() const
{
    return width() < scaled(kNarrowWidth, gui::style.scale);
}

void PageCalendar::layoutBody()
{
    const int gap = scaled(12, gui::style.scale);
    const bool narrow = isNarrow();
    const int calendarWidth = narrow ? std::max(0, width() - 2 * gap) : 7 * cellWidth_;
    calendar_->resize(calendarWidth, 6 * cellHeight_);
    // The bar is sized before anything is placed under it, since its height decides where the
    // calendar goes.
    navigation_->updateSize();
    navigation_->move(gap, gap);
    calendar_->move(gap, gap + navigation_->height());
    const QRect placed = calendar_->geometry();
    if (narrow) {
        const int top = placed.bottom() + 1 + 2 * gap;
        list_->setGeometry(gap, top, std::max(0, width() - gap), std::max(0, height() - gap - top));
    } else {
        // right() is the last column inside the calendar, hence the plus one. With a width of 900,
        // a gap of 12 and cells 52 wide, the calendar covers 12 to 375, and the list starts at 400
        // and is 500 wide, reaching the page's right edge.
        const int left = placed.right() + 1 + 2 * gap;
        list_->setGeometry(left, gap, std::max(0, width() - calendarWidth - 3 * gap), height());
    }
}

void PageCalendar::paintContent(QPainter& painter)
{
    MainScreenPage::paintContent(painter);
    const int gap = scaled(12, gui::style.scale);
    const QRect placed = calendar_->geometry();
    painter.setPen(QColor(240, 240, 240));
    if (isNarrow()) {
        const int y = placed.bottom() + 1 + gap;
        painter.drawLine(0, y, width() - 1, y);
    } else {
        // One gap past the calendar is the middle of the two gaps before the list: 388 in a layout
        // where the calendar ends at 375 and the list starts at 400.
        const int x = placed.right() + 1 + gap;
        painter.drawLine(x, 0, x, height() - 1);
    }
}

void PageCalendar::onAccepted(const QModelIndex& index)
{
    calls::CallsController* controller = calls::CallsController::of(boundContext_);
    if (!controller || !index.isValid())
        return;
    if (index.data(ModelCalendar::CalendarIsCallRole).toBool()) {
        // The call is looked up by its key at this moment, so a row whose call is gone does
        // nothing.
        if (base::ScheduledCall* call = findScheduledCall(boundContext_, callKeyOf(index)))
            controller->accept(call);
        return;
    }
    if (!index.data(ModelCalendar::CalendarIsMeetingRole).toBool())
        return;
    base::RVModel* model = boundContext_->model();
    base::ScheduledEvent* event =
        model ? model->scheduledMeeting(
                    index.data(ModelCalendar::CalendarEventIdRole).value<quint64>())
              : nullptr;
    base::meetings::ScheduledMeeting* meeting = event ? event->toScheduledMeeting() : nullptr;
    if (!meeting)
        return;
    // An open request is accepted before ownership is considered. A meeting that is neither an
    // open request nor the user's own is left alone.
    if (meeting->isOpenRequest())
        controller->accept(meeting);
    else if (meeting->isOwn())
        controller->start(meeting);
}

ContextMenu* PageCalendar::makeCallMenu(const QModelIndex& index)
{
    if (!index.isValid() || !index.data(ModelCalendar::CalendarIsCallRole).toBool())
        return nullptr;
    return makeScheduledCallMenu(this, boundContext_, callKeyOf(index),
                                 index.data(CalendarOpenRequestRole).toBool());
}

void PageCalendar::onMore(const QModelIndex& index)
{
    // A null menu means the row is no call, and only then is the row tried as a meeting.
    if (ContextMenu* menu = makeCallMenu(index)) {
        menu->popup(QCursor::pos());
        return;
    }
    if (base::meetings::ScheduledMeeting* meeting = meetingRowOf(index))
        showMeetingActions(meeting, this);
}

// Calls and open requests do not react to a click. A meeting with a chat opens its history, and if
// chat() returns null nothing opens, not even the waiting room, which is for meetings without a
// chat.
void PageCalendar::onClicked(const QModelIndex& index)
{
    base::meetings::ScheduledMeeting* meeting = meetingRowOf(index);
    if (!meeting || meeting->isOpenRequest())
        return;
    if (meeting->hasChat()) {
        if (base::RVChat* chat = meeting->chat())
            UiFacade::instance()->showPeerHistory(chat);
        return;
    }
    UiFacade::instance()->showWaitingRoom(meeting);
}

}  // namespace crv::gui
