#pragma once

#include "gui/mainscreen/mainscreenpage.h"
#include "gui/mainscreen/scheduletabbar.h"

#include <QModelIndex>

namespace crv {
class ModelMeetingsProxy;
class ModelMeetingsSearch;
}  // namespace crv

namespace crv::base::meetings {
class ScheduledMeeting;
}

namespace crv::gui {

class ListView;
class MeetingDelegate;

// Page 4: the context's meetings in three tabs, upcoming, previous and the
// invitations waiting for an answer; a query searches the server's meetings
// in their place. Rows accept, start, open the chat or the waiting room and
// offer the meeting's actions.
class PageMeetings : public MainScreenPageWithSearch {
    Q_OBJECT

public:
    static constexpr int kPageId = 4;

    enum Tab { Upcoming = 0, Previous = 1, Invitations = 2 };

    explicit PageMeetings(MainScreen* mainScreen);
    ~PageMeetings() override;

    int pageId() override;
    void layoutBody() override;
    void onSearchQueryChanged(const QString& query) override;
    void onSearchCleared() override;

    // Checks the tab and gives the list its kind; search mode stays.
    void setCurrentTab(int tab);
    int currentTab() const { return currentTab_; }
    bool isSearchMode() const { return searchMode_; }

    SegmentedButton* tabBar() const { return tabs_; }
    ListView* listView() const { return list_; }
    MeetingDelegate* rowPainter() const { return delegate_; }
    ModelMeetingsProxy* meetings() const { return meetings_; }
    ModelMeetingsSearch* searchResults() const { return search_; }

private:
    base::meetings::ScheduledMeeting* meetingOf(const QModelIndex& index) const;
    void onAccepted(const QModelIndex& index);
    void onMore(const QModelIndex& index);
    void onClicked(const QModelIndex& index);
    void setSearchMode(bool on);

    base::Context* boundContext_;
    int currentTab_ = Upcoming;
    ModelMeetingsProxy* meetings_;
    ModelMeetingsSearch* search_;
    MeetingDelegate* delegate_;
    bool searchMode_ = false;
    ScheduleTabBar* tabs_ = nullptr;
    ListView* list_ = nullptr;
};

}  // namespace crv::gui
