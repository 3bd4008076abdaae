/*
 * Shows one list view over three models: the user's channels, the listed channels and the message
 * search results. setSearchActive is the single place that picks the model, from the search state
 * and the selected tab, and the constructor, tab changes and search events all go through it. The
 * listed channels arrive by a request sent from initialize and land in a model looked up from the
 * context, which the proxy here filters. The page action follows the community's permission and is
 * rebuilt only when that answer changes.
 */
#include "gui/mainscreen/pagechannels.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/history/history.h"
#include "base/model/organization.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "config/defaults.h"
#include "gui/lists/commondelegate.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagestimings.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/segmentedbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/requests.h"

#include <QItemSelectionModel>

namespace crv::gui {
namespace {

// History list 1 holds the channels.
constexpr int kChannelsList = 1;
// The tabs of the listed channels.
constexpr quint32 kListedChannelsFeature = 2;
// The community's right to create channels.
constexpr qint32 kCreateChannelPermission = 4;

// Whether the community lets the user create channels here.
bool offersNewChannel(const base::Context* ctx)
{
    // A missing context, a temporary one or one without an organization all count as no
    // permission.
    const base::RVOrganization* organization = ctx ? ctx->organization() : nullptr;
    return ctx && !ctx->isTemporary() && organization &&
           organization->hasPermission(kCreateChannelPermission);
}

// Gives an empty PeerId when the row has no such value, so callers test isEmpty() instead of the
// variant.
PeerId peerIdAt(const QModelIndex& index, int role)
{
    const QVariant value = index.data(role);
    return value.canConvert<PeerId>() ? value.value<PeerId>() : PeerId();
}

}  // namespace

PageChannels::PageChannels(MainScreen* mainScreen) : MainScreenPageWithSearch(mainScreen)
{
    base::Context* ctx = context();
    channels_ = new ModelDialogsProxy(ctx, kChannelsList, this);
    messages_ = new ModelMessagesSearch(ctx, kChannelsList, this);
    listed_ = new ListedChannelsProxyModel(ModelListedChannels::of(ctx), this);
    list_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave);
    // One delegate serves all three models, so each of them has to answer the roles it paints
    // from.
    list_->setItemDelegate(new CommonDelegate(list_));
    connect(list_, &ListView::pressed, this, &PageChannels::onListItemPressed);

    const bool temporary = ctx && ctx->isTemporary();
    tabs_ = new SegmentedButton(this, {tr("Channels"), tr("Listed Channels")}, gui::style.accent,
                                gui::style.panelBackground, scaled(20, gui::style.scale),
                                scaled(6, gui::style.scale), 0);
    // Hiding the tabs is also what switches the listed channels off: tabsInUse() reads this state,
    // and setSearchActive and layoutBody follow it.
    if (!config::isFeatureAvailable(kListedChannelsFeature) || temporary)
        tabs_->hide();
    if (!temporary)
        connect(tabs_, &SegmentedButton::segmentSelected, this, [this] {
            // During a search the tab bar only remembers the choice; the message results stay, and
            // the new tab takes effect when the search ends.
            if (!searching_)
                setSearchActive(false);
        });
    // Needs the models, the list and the tabs to exist already, since it chooses among them and
    // gives the list its first model.
    setSearchActive(false);
    updateContextMenu();
    if (temporary)
        setSearchEnabled(false);
}

PageChannels::~PageChannels() = default;

int PageChannels::pageId()
{
    return kPageId;
}

base::IOrganizationContext* PageChannels::organizationContext()
{
    return context();
}

bool PageChannels::tabsInUse() const
{
    // isHidden() is about the tabs themselves. isVisible() would also be false whenever the page
    // is not on screen, and the layout and model choice would then ignore the tabs.
    return tabs_ && !tabs_->isHidden();
}

void PageChannels::initialize()
{
    requestListedChannels();
    MainScreenPageWithSearch::initialize();
}

void PageChannels::requestListedChannels()
{
    list_->setEmptyText(tr("No channels found"));
    using Answer = tl::conversation::TLGetListedChannelsResponse;
    send(QSharedPointer<tl::conversation::TLPGetListedChannels>::create(),
         rpc::RpcCallbackEx<Answer>::create(
             [this](QSharedPointer<Answer> answer) {
                 // The model is looked up when the answer arrives, not captured at sending,
                 // because the context may have changed in between.
                 if (ModelListedChannels* listed = ModelListedChannels::of(context());
                     listed && answer)
                     listed->addChannels(*answer);
             },
             [this](const Error& error) { onListedChannelsFailed(error); }),
         rpc::RequestOptions{pagesTimings().listedChannelsTimeout,
                             pagesTimings().listedChannelsSends});
}

void PageChannels::onListedChannelsFailed(const Error& error)
{
    // A temporary error sends the whole request again with the same timeout and send count; any
    // other error is shown to the user and ends the attempt.
    if (error.isTemporary()) {
        requestListedChannels();
        return;
    }
    UiFacade::instance()->showError(tr("Failed to get listed channels"), QString());
}

void PageChannels::setSearchActive(bool active)
{
    searching_ = active;
    QAbstractItemModel* model = channels_;
    if (active)
        model = messages_;
    else if (tabsInUse() && tabs_->currentIndex() != 0)
        model = listed_;
    if (list_->model() != model) {
        // QAbstractItemView::setModel creates a new selection model and leaves the old one to the
        // caller. It is fetched before the switch and deleted after it, when the view no longer
        // uses it.
        QItemSelectionModel* oldSelection = list_->selectionModel();
        list_->setModel(model);
        delete oldSelection;
    }
    list_->setEmptyText(active ? tr("No messages found") : tr("No channels found"));
    list_->update();
}

void PageChannels::updateContextMenu()
{
    // Clearing first keeps repeated calls from adding the same action twice.
    clearPageActions();
    if (offersNewChannel(context()))
        addPageAction(tr("New Channel"), gui::style.pixmapCopy(icons::kSvgChatsActionNewchannel), 0,
                      [] { UiFacade::instance()->showCreateChannelDialog(); });
}

void PageChannels::onSearchQueryChanged(const QString& query)
{
    listed_->setFilterFixedString(query);
    messages_->search(searchText());
    // An empty query brings back the list of the current tab, so deleting the text by hand ends
    // the search too.
    setSearchActive(!query.isEmpty());
}

void PageChannels::onSearchCleared()
{
    setSearchActive(false);
}

void PageChannels::onListItemPressed(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    list_->scrollTo(index, QAbstractItemView::EnsureVisible);
    // A message result opens at its message, while a channel row goes through the context's
    // peerClicked. Both need a peer id, and a row without one does nothing.
    if (index.data(InMessagesRole).toBool()) {
        const PeerId peer = peerIdAt(index, PeerIdRole);
        if (!peer.isEmpty())
            UiFacade::instance()->showMessage(peer, index.data(MessageIdRole).toInt());
        return;
    }
    const PeerId peer = peerIdAt(index, PeerIdRole);
    if (!peer.isEmpty())
        if (base::Context* ctx = context())
            ctx->peerClicked(peer);
}

void PageChannels::onCurrentPeerChanged(base::RVPeerData* peer, bool byClick)
{
    // A click leaves the scroll position alone. For other changes the list moves to the channel's
    // row, or to the top when the peer is no channel or is not listed.
    if (!byClick) {
        QModelIndex row;
        const base::History* history = peer && peer->isChannel() ? peer->history() : nullptr;
        // listRow() counts in the unfiltered source model, so it is mapped through the proxy; a
        // row filtered out maps to an invalid index and ends in scrollToTop.
        if (history && history->listRow() >= 0)
            row = channels_->mapFromSource(channels_->dialogs()->index(history->listRow(), 0));
        if (row.isValid())
            list_->scrollTo(row, QAbstractItemView::EnsureVisible);
        else
            list_->scrollToTop();
    }
    list_->viewport()->update();
}

void PageChannels::onRolesChanged()
{
    // Another permission changing leaves an open actions menu alone.
    if (offersNewChannel(context()) != pageActions().isEmpty())
        return;
    updateContextMenu();
}

void PageChannels::layoutBody()
{
    const QRect rect = contentRect();
    if (!tabsInUse()) {
        list_->setGeometry(rect);
        return;
    }
    const int margin = scaled(10, gui::style.scale);
    // The margin comes off both sides: with a margin of 10 and a content width of 320 the tabs are
    // 300 wide. Their height is kept as it is.
    tabs_->setGeometry(rect.left() + margin, rect.top(), rect.width() - 2 * margin,
                       tabs_->height());
    const int top = tabs_->geometry().bottom() + 1 + scaled(12, gui::style.scale);
    list_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.bottom() + 1 - top));
}

}  // namespace crv::gui
