#pragma once

#include "gui/mainscreen/mainscreenpage.h"
#include "gui/mainscreen/scheduletabbar.h"

#include <QModelIndex>

namespace crv {
class ModelRecentCallsProxy;
class ModelScheduledCallsProxy;
}  // namespace crv

namespace crv::base {
class ScheduledCall;
struct ScheduledCallKey;
}  // namespace crv::base

namespace crv::gui {

class ContextMenu;
class ListView;
class ScheduledCallDelegate;

// Page 3: the context's calls in three tabs, upcoming scheduled calls, the
// call history and the invitations waiting for an answer, filtered by the
// search text. A row opens its conversation; its buttons accept, decline or
// cancel a scheduled call.
class PageCalls : public MainScreenPageWithSearch {
    Q_OBJECT

public:
    static constexpr int kPageId = 3;

    enum Tab { Upcoming = 0, Previous = 1, Invitations = 2 };

    explicit PageCalls(MainScreen* mainScreen);
    ~PageCalls() override;

    int pageId() override;
    void layoutBody() override;
    void onSearchQueryChanged(const QString& query) override;
    void onSearchCleared() override;

    void setCurrentTab(int tab);
    int currentTab() const { return currentTab_; }

    SegmentedButton* tabBar() const { return tabs_; }
    ListView* listView() const { return list_; }
    ScheduledCallDelegate* rowPainter() const { return delegate_; }
    ModelScheduledCallsProxy* scheduledCalls() const { return scheduled_; }
    ModelRecentCallsProxy* recentCalls() const { return recent_; }

    // Builds the row menu of a row; null when the row offers none. Shown by
    // the row painter's more button at the cursor.
    ContextMenu* makeRowMenu(const QModelIndex& index);

public slots:
    void onListItemPressed(const QModelIndex& index);

private:
    void onAccepted(const QModelIndex& index);
    void onMore(const QModelIndex& index);
    void scheduleCall();

    base::Context* boundContext_;
    int currentTab_ = Upcoming;
    ModelScheduledCallsProxy* scheduled_;
    ModelRecentCallsProxy* recent_;
    ScheduledCallDelegate* delegate_;
    ScheduleTabBar* tabs_;
    ListView* list_;
};

}  // namespace crv::gui
