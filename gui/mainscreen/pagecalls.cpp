/*
 * Serves three tabs from one list view by swapping two proxy models under it: the scheduled-calls
 * proxy covers two tabs through its filter kind, and the recent-calls proxy covers the third.
 * Search text goes to both proxies, so it still applies after a tab change. Buttons in a row come
 * back from the delegate as signals with a model index, which is turned into a key and looked up
 * again before a call is acted on.
 */
#include "gui/mainscreen/pagecalls.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/lists/callmodels.h"
#include "gui/lists/scheduledcalldelegate.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/scheduledcallmenu.h"
#include "gui/mainscreen/scheduletabbar.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"

#include <QCursor>
#include <QPointer>

namespace crv::gui {
namespace {

// Tab values double as tab bar indices, so the enum and the bar must have the same length:
// Invitations is 2, hence three tabs.
static_assert(PageCalls::Invitations + 1 == ScheduleTabBar::kTabCount);

// These numbers must match the roles the models answer. An invalid QVariant, the usual reply for
// an unknown role, reads below as null, false or 0.
constexpr int kPeerIdRole = 256;
constexpr int kPeerRole = 258;
constexpr int kScheduledRole = 283;
constexpr int kCallIdRole = 287;
constexpr int kOpenRequestRole = 288;

// The filter kinds of the scheduled-calls list.
constexpr int kOpenRequests = 0;
constexpr int kNotRequests = 1;

// Reads peer and call id out of the row at once, so later steps no longer depend on the index
// staying valid.
base::ScheduledCallKey keyOf(const QModelIndex& index)
{
    return {index.data(kPeerIdRole).value<PeerId>(), index.data(kCallIdRole).value<quint64>()};
}

}  // namespace

PageCalls::PageCalls(MainScreen* mainScreen)
    : MainScreenPageWithSearch(mainScreen), boundContext_(context())
{
    tabs_ = new ScheduleTabBar(this, [this](int tab) { setCurrentTab(tab); });

    list_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave);
    list_->setEmptyText(tr("No calls found"));

    scheduled_ = new ModelScheduledCallsProxy(boundContext_, this);
    recent_ = new ModelRecentCallsProxy(boundContext_, this);
    delegate_ = new ScheduledCallDelegate(this);
    connect(delegate_, &ScheduledCallDelegate::accepted, this, &PageCalls::onAccepted);
    connect(delegate_, &ScheduledCallDelegate::more, this, &PageCalls::onMore);
    list_->setItemDelegate(delegate_);
    connect(list_, &QAbstractItemView::pressed, this, &PageCalls::onListItemPressed);

    addPageAction(tr("Schedule a call"),
                  gui::style.pixmapCopy(icons::kSvgMeetingsContextmenuSchedule), 0,
                  [this] { scheduleCall(); });

    hide();
    // Sets by hand the state that setCurrentTab(Upcoming) would leave; field, tab bar, filter kind
    // and model have to agree from the start.
    currentTab_ = Upcoming;
    tabs_->setCurrentIndex(Upcoming);
    scheduled_->setFilterKind(kNotRequests);
    list_->setModel(scheduled_);
}

PageCalls::~PageCalls() = default;

int PageCalls::pageId()
{
    return kPageId;
}

void PageCalls::setCurrentTab(int tab)
{
    // The tab bar decides first: when it refuses the tab, the field, filter and model all stay as
    // they were.
    if (!tabs_->showTab(tab))
        return;
    currentTab_ = tab;
    // Previous needs no filter kind because it shows recent_. The filter is set before the model
    // is attached, so the list does not first fill with the other tab's rows.
    if (tab == Invitations)
        scheduled_->setFilterKind(kOpenRequests);
    else if (tab == Upcoming)
        scheduled_->setFilterKind(kNotRequests);
    QAbstractItemModel* model = tab == Previous ? static_cast<QAbstractItemModel*>(recent_)
                                                : static_cast<QAbstractItemModel*>(scheduled_);
    // Upcoming and Invitations share scheduled_, so moving between them only refilters; setting a
    // model again would reset the view.
    if (list_->model() != model)
        list_->setModel(model);
}

void PageCalls::layoutBody()
{
    const QRect rect = contentRect();
    const int top = tabs_->placeAtTop(rect);
    // QRect::bottom() is top + height - 1, hence the + 1. With a content rect from 50 to 449 and
    // tabs ending at 90, the list gets 449 + 1 - 90 = 360 pixels; a page too short gives 0, not a
    // negative height.
    list_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.bottom() + 1 - top));
}

void PageCalls::onSearchQueryChanged(const QString& query)
{
    scheduled_->setFilterFixedString(query);
    recent_->setFilterFixedString(query);
}

void PageCalls::onSearchCleared()
{
    scheduled_->setFilterFixedString(QString());
    recent_->setFilterFixedString(QString());
}

void PageCalls::onListItemPressed(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    list_->scrollTo(index, QAbstractItemView::EnsureVisible);
    // The pointer passes through void*, so the model must store it as an RVPeerData*. A row
    // without a peer is only scrolled into view.
    if (auto* peer = static_cast<base::RVPeerData*>(index.data(kPeerRole).value<void*>()))
        UiFacade::instance()->showPeerHistory(peer);
}

void PageCalls::onAccepted(const QModelIndex& index)
{
    calls::CallsController* controller = calls::CallsController::of(boundContext_);
    // The call may have gone since the row was painted, so it is looked up by key; without a call
    // or a controller the click does nothing.
    if (base::ScheduledCall* call = findScheduledCall(boundContext_, keyOf(index));
        call && controller)
        controller->accept(call);
}

ContextMenu* PageCalls::makeRowMenu(const QModelIndex& index)
{
    // Rows that do not report themselves as scheduled get no menu, so no key is built from a call
    // id they may not have.
    if (!index.isValid() || !index.data(kScheduledRole).toBool())
        return nullptr;
    return makeScheduledCallMenu(this, boundContext_, keyOf(index),
                                 index.data(kOpenRequestRole).toBool());
}

void PageCalls::onMore(const QModelIndex& index)
{
    if (ContextMenu* menu = makeRowMenu(index))
        menu->popup(QCursor::pos());
}

void PageCalls::scheduleCall()
{
    // The picker can outlive the context, so the callback holds a QPointer, which turns null when
    // the context is destroyed.
    const QPointer<base::Context> bound(boundContext_);
    auto* picker = new ContactsPickerDialog(tr("Select a user"), [bound](const base::RVUser* user) {
        base::RVModel* model = bound ? bound->model() : nullptr;
        // The picker hands over a const user, while the dialog gets the model's own mutable one,
        // found by id. No selection, a lost context or an unknown id opens nothing.
        if (base::RVUser* peer = user && model ? model->user(user->id()) : nullptr)
            UiFacade::instance()->showDialog(new CreateScheduledCallDialog(peer), true, false);
    });
    UiFacade::instance()->showDialog(picker, true, false);
}

}  // namespace crv::gui
