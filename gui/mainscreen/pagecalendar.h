#pragma once

#include "gui/mainscreen/mainscreenpage.h"

#include <QModelIndex>

namespace crv {
class ModelCalendarProxy;
}

namespace crv::base {
class ScheduledCall;
class ScheduledEvent;
struct ScheduledCallKey;
}  // namespace crv::base

namespace crv::gui {

class CalendarMeetingDelegate;
class CalendarNavigationBar;
class CalendarWidget;
class ContextMenu;
class ListView;

// Page 7: a month calendar with a mark per open call or meeting on each day,
// and beside it (below it when narrow) the selected day's calls and
// meetings. The shown month's window of days is loaded from the server.
class PageCalendar : public MainScreenPage {
    Q_OBJECT

public:
    static constexpr int kPageId = 7;

    explicit PageCalendar(MainScreen* mainScreen);
    ~PageCalendar() override;

    int pageId() override;
    bool showsViews() override;
    void initialize() override;
    void layoutBody() override;
    void paintContent(QPainter& painter) override;

    // Asks for the shown month from 10 days before its first day to 40 days
    // after it, local time.
    void loadShownMonth();
    void updateDayMarks(base::ScheduledEvent* event);

    void onCalendarEventsLoaded(const base::TimeRange& range) override;
    void onScheduledCallAdded(base::ScheduledEvent* call) override;
    void onScheduledCallUpdated(base::ScheduledEvent* call) override;
    void onScheduledMeetingAdded(base::meetings::ScheduledMeeting* meeting) override;
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    // The marks go; the shown month is asked for again once the model has
    // forgotten what it had loaded.
    void onContextReset() override;

    bool isNarrow() const;
    CalendarWidget* calendar() const { return calendar_; }
    CalendarNavigationBar* navigationBar() const { return navigation_; }
    ListView* listView() const { return list_; }
    CalendarMeetingDelegate* rowPainter() const { return delegate_; }
    ModelCalendarProxy* dayList() const { return dayList_; }

    // The menu of a scheduled-call row; null for other rows.
    ContextMenu* makeCallMenu(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadAfterReset();
    void onAccepted(const QModelIndex& index);
    void onMore(const QModelIndex& index);
    void onClicked(const QModelIndex& index);

    base::Context* boundContext_;
    int cellWidth_;
    int cellHeight_;
    ModelCalendarProxy* dayList_;
    CalendarMeetingDelegate* delegate_;
    ListView* list_;
    CalendarWidget* calendar_;
    CalendarNavigationBar* navigation_;
    bool reloadAfterReset_ = false;
};

}  // namespace crv::gui
