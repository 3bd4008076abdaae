/*
 * Runs the meetings page: one list view switches between a model filtered by tab and a model of
 * search results. An empty query brings the tab's model back, a non-empty one puts the results in
 * and hides the tabs. The delegate draws the rows and reports their clicks as signals, and the
 * handlers turn the row's index into a meeting before they act on it.
 */
#include "gui/mainscreen/pagemeetings.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/lists/meetingdelegate.h"
#include "gui/lists/modelmeetings.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/scheduledcallmenu.h"
#include "gui/mainscreen/scheduletabbar.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"

namespace crv::gui {
namespace {

// Invitations is 2, so the bar must have 3 tabs. kKindOfTab below is indexed by the same values
// and needs an entry for each.
static_assert(PageMeetings::Invitations + 1 == ScheduleTabBar::kTabCount);

// The meetings list's kind of each tab.
constexpr int kKindOfTab[] = {1, 2, 0};

}  // namespace

PageMeetings::PageMeetings(MainScreen* mainScreen)
    : MainScreenPageWithSearch(mainScreen), boundContext_(context())
{
    tabs_ = new ScheduleTabBar(this, [this](int tab) { setCurrentTab(tab); });

    addPageAction(tr("Meet Now"), gui::style.pixmapCopy(icons::kSvgMeetingsContextmenuNew), 0,
                  [] { UiFacade::instance()->showStartQuickMeetingDialog(); });
    addPageAction(tr("Schedule"), gui::style.pixmapCopy(icons::kSvgMeetingsContextmenuSchedule), 0,
                  [] { UiFacade::instance()->showCreateScheduledMeetingDialog(); });

    list_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave);
    list_->setEmptyText(tr("No meetings found"));

    meetings_ = new ModelMeetingsProxy(boundContext_, kKindOfTab[Upcoming], this);
    search_ = new ModelMeetingsSearch(boundContext_, this);
    delegate_ = new MeetingDelegate(false, this);
    connect(delegate_, &MeetingDelegate::accepted, this, &PageMeetings::onAccepted);
    connect(delegate_, &MeetingDelegate::more, this, &PageMeetings::onMore);
    connect(delegate_, &MeetingDelegate::clicked, this, &PageMeetings::onClicked);

    // The bar's callback leads to setCurrentTab, which uses meetings_ and list_, so the first tab
    // is selected after both exist.
    list_->setModel(meetings_);
    list_->setItemDelegate(delegate_);
    tabs_->setCurrentIndex(Upcoming);
}

PageMeetings::~PageMeetings() = default;

int PageMeetings::pageId()
{
    return kPageId;
}

void PageMeetings::setCurrentTab(int tab)
{
    // When the bar refuses the tab, the index, the kind and the empty text all keep their values.
    if (!tabs_->showTab(tab))
        return;
    currentTab_ = tab;
    // The kind differs from the tab's index: Invitations is tab 2 but kind 0.
    meetings_->setKind(kKindOfTab[tab]);
    list_->setEmptyText(tab == Invitations ? tr("No invitations found") : tr("No meetings found"));
}

void PageMeetings::setSearchMode(bool on)
{
    // Typing further letters keeps the mode, so the page is not laid out again for each of them.
    if (searchMode_ == on)
        return;
    searchMode_ = on;
    tabs_->setVisible(!on);
    layoutContent();
}

void PageMeetings::onSearchQueryChanged(const QString& query)
{
    if (!query.isEmpty()) {
        // The model is set only when it changes, so the view is not given its model again on every
        // keystroke.
        if (list_->model() != search_)
            list_->setModel(search_);
        search_->search(query);
    } else {
        if (list_->model() != meetings_)
            list_->setModel(meetings_);
        search_->clear();
    }
    setSearchMode(!query.isEmpty());
}

void PageMeetings::onSearchCleared()
{
    search_->clear();
    setSearchMode(false);
}

void PageMeetings::layoutBody()
{
    // The page actions lay the page out while it is being built.
    if (!list_)
        return;
    const QRect rect = contentRect();
    // In search mode the list starts at the top of the page, in the room of the hidden tabs;
    // otherwise it starts where placeAtTop says.
    const int top = searchMode_ ? rect.top() : tabs_->placeAtTop(rect);
    list_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.bottom() + 1 - top));
}

base::meetings::ScheduledMeeting* PageMeetings::meetingOf(const QModelIndex& index) const
{
    // Looks the meeting up by the id stored in the row. The result is null without a context or
    // model, for an invalid index, for an unknown id and for an event that is not a meeting.
    base::RVModel* model = boundContext_ ? boundContext_->model() : nullptr;
    if (!model || !index.isValid())
        return nullptr;
    base::ScheduledEvent* event =
        model->scheduledMeeting(index.data(ModelMeetings::MeetingIdRole).value<quint64>());
    return event ? event->toScheduledMeeting() : nullptr;
}

void PageMeetings::onAccepted(const QModelIndex& index)
{
    base::meetings::ScheduledMeeting* meeting = meetingOf(index);
    calls::CallsController* controller = calls::CallsController::of(boundContext_);
    if (!meeting || !controller)
        return;
    // An open request is tested first, so it is accepted even if the meeting is also the user's
    // own. A meeting that is neither is left alone.
    if (meeting->isOpenRequest())
        controller->accept(meeting);
    else if (meeting->isOwn())
        controller->start(meeting);
}

void PageMeetings::onMore(const QModelIndex& index)
{
    if (base::meetings::ScheduledMeeting* meeting = meetingOf(index))
        showMeetingActions(meeting, this);
}

void PageMeetings::onClicked(const QModelIndex& index)
{
    // Takes the event's pointer straight from the row, without the lookup by id in meetingOf; a
    // row without one gives null and the click ends below.
    auto* event =
        static_cast<base::ScheduledEvent*>(index.data(ModelMeetings::EventRole).value<void*>());
    base::meetings::ScheduledMeeting* meeting = event ? event->toScheduledMeeting() : nullptr;
    if (!meeting || meeting->isOpenRequest())
        return;
    // A meeting that has a chat never falls through to the waiting room, even when the chat object
    // is not there.
    if (meeting->hasChat()) {
        if (base::RVChat* chat = meeting->chat())
            UiFacade::instance()->showPeerHistory(chat);
        return;
    }
    UiFacade::instance()->showWaitingRoom(meeting);
}

}  // namespace crv::gui
