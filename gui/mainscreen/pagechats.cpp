/*
 * Runs the conversation list and its searches in one list view, steered by mode_. setSearchMode is
 * the central switch: it sets the model, delegate, texts and panels for a mode and then runs the
 * current query through runQuery. Typing, the mode panel, "see more" rows and a search inside one
 * conversation all lead to a mode, and an empty query normally leads back to None, the plain list.
 * Presses are read according to the mode, because the models answer different roles. Account
 * updates only refresh visibility and layout.
 */
#include "gui/mainscreen/pagechats.h"

#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/businessinfo.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "gui/lists/commondelegate.h"
#include "gui/lists/messagessearchdelegate.h"
#include "gui/lists/modelbotssearch.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/lists/modeloverallsearch.h"
#include "gui/lists/userdelegate.h"
#include "gui/lists/userproxies.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/profiles/businesssearchfilterwidget.h"
#include "gui/profiles/searchmodepanel.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"

#include <QItemSelectionModel>
#include <QPointer>

namespace crv::gui {
namespace {

// Unscaled distances; layoutBody and headerRect pass them through scaled().
constexpr int kBookmarksLeft = 10;
constexpr int kBookmarksSpacing = 5;
// Anonymous chats stay in the ordinary list while this feature is off.
constexpr quint32 kAnonymousListFeature = 13;
const PeerId kBookmarks{PeerId::Bookmarks, 1};

// Null when there is no account manager or no account, so users of the result must check it.
base::Account* currentAccount()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    return accounts ? accounts->account() : nullptr;
}

// A row lacking the role yields an empty PeerId, which the press handler takes as nothing to open.
PeerId peerIdAt(const QModelIndex& index, int role)
{
    const QVariant value = index.data(role);
    return value.canConvert<PeerId>() ? value.value<PeerId>() : PeerId();
}

}  // namespace

// The list index separates the two uses of this class: 2 for anonymous chats, 0 for ordinary ones.
// Both the conversation proxy and the message search take it, so they cover the same list.
PageChats::PageChats(MainScreen* mainScreen, bool anonymous)
    : MainScreenPageWithSearch(mainScreen),
      base::AccountSubscriber(currentAccount()),
      listIndex_(anonymous ? 2 : 0)
{
    registerSearchModeType();
    base::Context* ctx = context();
    // One model per mode, all created up front, so switching modes only exchanges pointers and
    // modelOf never has to build anything.
    dialogs_ = new ModelDialogsProxy(ctx, listIndex_, this);
    overall_ = new ModelOverallSearchProxy(ctx, this);
    messages_ = new ModelMessagesSearch(ctx, listIndex_, this);
    people_ = new ModelPeopleSearch(ctx, this);
    business_ = new ModelBusinessSearch(ctx, this);
    peerMessages_ = new ModelPeerMessagesSearch(ctx, this);
    bots_ = new ModelBotsSearch(ctx, this);

    bookmarksButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kSvgBookmarksButton), 0,
                                      Color(Qt::transparent), IconButton::LightenOnHover);
    connect(bookmarksButton_, &IconButton::clicked, this, [this] {
        // The context is asked for at click time, as it may be null or different by then.
        if (base::Context* c = context())
            c->setCurrentPeer(kBookmarks, false);
    });

    filterPanel_ = new BusinessSearchFilterWidget(ctx, this);
    connect(filterPanel_, &BusinessSearchFilterWidget::activationChanged, this,
            [this] { layoutContent(); });
    // A changed filter takes the same path as changed text: with a query present in business mode,
    // runQuery hands the new filter to the model and searches again.
    connect(filterPanel_, &BusinessSearchFilterWidget::filterChanged, this,
            [this] { onSearchQueryChanged(searchText()); });

    list_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave |
                                   ListView::TopLineWhenScrolled);
    connect(business_, &ModelBusinessSearch::newEmptyText, this, [this](const QString& text) {
        // The list is shared, so a text that arrives after the user has left business mode must
        // not replace the empty text of the current mode.
        if (mode_ == int(SearchMode::Business))
            list_->setEmptyText(text);
    });

    modePanel_ = new SearchModePanel(this);
    modePanel_->hide();
    connect(modePanel_, &SearchModePanel::modeSelected, this, &PageChats::setSearchMode);

    const bool temporary = ctx && ctx->isTemporary();
    // Group creation belongs to the ordinary list of a permanent context. The anonymous variant is
    // offered here only while anonymous chats have no list of their own.
    if (!temporary && !anonymous) {
        addPageAction(tr("New Group"), gui::style.pixmapCopy(icons::kSvgChatsActionNewgroup), 0,
                      [] { UiFacade::instance()->showCreateChatDialog(); });
        if (!config::isFeatureAvailable(kAnonymousListFeature))
            addPageAction(tr("New Anonymous Group"),
                          gui::style.pixmapCopy(icons::kSvgChatsActionNewanonymousgroup), 0,
                          [] { UiFacade::instance()->showCreateAnonymousChatDialog(); });
    }
    if (temporary) {
        setSearchEnabled(false);
        setSearchVisible(false);
    }
    connect(list_, &ListView::pressed, this, &PageChats::onListItemPressed);
    // Must come after all models and both panels are created, since it touches the list, the mode
    // panel and the filter panel. It gives the list its first model and delegate.
    setSearchMode(SearchMode::None);
    updateWidgets();
}

PageChats::~PageChats()
{
    // Keeps a profile reply from being delivered for a page that is going away.
    profileRequest_.cancel();
}

int PageChats::pageId()
{
    return 0;
}

bool PageChats::businessProfilesAvailable() const
{
    // Without an account there is no business feature. The answer can change with the account, so
    // it is asked each time and not stored.
    const base::Account* current = account();
    return current && current->isBusinessFeatureAvailable();
}

bool PageChats::showsModePanel() const
{
    // The panel belongs to the global searches. The plain list has no mode to choose, and a search
    // inside one conversation is not one of the panel's choices.
    return businessProfilesAvailable() && mode_ != int(SearchMode::None) &&
           mode_ != int(SearchMode::PeerMessages);
}

void PageChats::updateWidgets()
{
    base::Context* ctx = context();
    // Visibility is worked out from context, account and mode each time, so this can be called at
    // any moment, as onAccountUpdated does.
    bookmarksButton_->setVisible(!(ctx && ctx->isTemporary()));
    modePanel_->setVisible(showsModePanel());
    filterPanel_->setVisible(businessProfilesAvailable() && mode_ == int(SearchMode::Business));
    list_->show();
    layoutContent();
}

// Takes ownership of the delegate, which must be newly made for each call, since the previous one
// is deleted here.
void PageChats::setListModel(QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    if (list_->model() != model) {
        // The view does not delete its old selection model on setModel, so it is fetched before
        // and deleted after the switch. When the model stays the same, the selection survives.
        QItemSelectionModel* oldSelection = list_->selectionModel();
        list_->setModel(model);
        delete oldSelection;
    }
    // The new delegate is installed before the old one is deleted, so the view never holds a
    // dangling pointer.
    QAbstractItemDelegate* old = delegate_;
    delegate->setParent(list_);
    list_->setItemDelegate(delegate);
    delegate_ = delegate;
    delete old;
}

QAbstractItemModel* PageChats::modelOf(SearchMode mode) const
{
    switch (mode) {
        case SearchMode::All:
            return overall_;
        case SearchMode::Chats:
            return messages_;
        case SearchMode::People:
            return people_;
        case SearchMode::Business:
            return business_;
        case SearchMode::Bots:
            return bots_;
        case SearchMode::PeerMessages:
            return peerMessages_;
        // Covers None, the plain conversation list.
        default:
            return dialogs_;
    }
}

QAbstractItemDelegate* PageChats::makeDelegate(SearchMode mode)
{
    // The delegate has to suit the rows of modelOf for the same mode; a new mode needs an entry in
    // both functions, or it falls back to the conversation list and the common delegate.
    switch (mode) {
        case SearchMode::People:
        case SearchMode::Bots:
            return new UserDelegate();
        case SearchMode::Business:
            return new BusinessCardDelegate(nullptr);
        case SearchMode::PeerMessages:
            return new MessagesSearchDelegate(nullptr);
        default:
            return new CommonDelegate(nullptr);
    }
}

void PageChats::setSearchMode(SearchMode mode)
{
    const int m = int(mode);
    base::Context* ctx = context();
    // A temporary context, or none, allows only None. That one must always pass, because the
    // constructor and the reset paths rely on it.
    if (m != int(SearchMode::None) && (!ctx || ctx->isTemporary()))
        return;
    if (mode == SearchMode::Business && !businessProfilesAvailable())
        return;
    // The value indexes kTexts, which has one row per mode from None to PeerMessages, seven in
    // all, in the order of the enum. A mode added without a row would shift the texts or read past
    // the end.
    if (m < int(SearchMode::None) || m > int(SearchMode::PeerMessages))
        return;
    // Set before the rest, because runQuery and showsModePanel read the field and not the
    // argument.
    mode_ = m;
    // Per mode: the list's empty text (none in mode 0) and the placeholder.
    static const struct {
        // Holds the untranslated source text; QT_TR_NOOP only marks it for translation, and tr()
        // runs at each use, so the static table is not tied to the language of the first call.
        const char* emptyText;
        const char* placeholder;
    } kTexts[] = {
        {nullptr, QT_TR_NOOP("Search")},
        {QT_TR_NOOP("No results found"), QT_TR_NOOP("Search")},
        {QT_TR_NOOP("No messages found"), QT_TR_NOOP("Search in chats")},
        {QT_TR_NOOP("No users found"), QT_TR_NOOP("Search users")},
        {QT_TR_NOOP("No businesses found"), QT_TR_NOOP("Search business")},
        {QT_TR_NOOP("No bots found"), QT_TR_NOOP("Search bots")},
        {QT_TR_NOOP("No messages found"), QT_TR_NOOP("Search messages")},
    };
    setListModel(modelOf(mode), makeDelegate(mode));
    list_->setEmptyText(kTexts[m].emptyText ? tr(kTexts[m].emptyText) : QString());
    setSearchPlaceholder(tr(kTexts[m].placeholder));
    // Carries the text already typed into the new mode: a query entered under All is searched
    // again at once when the user picks People. In None this does nothing.
    runQuery(searchText());
    const bool peerSearch = mode == SearchMode::PeerMessages;
    setClearButtonAlwaysVisible(peerSearch);
    // Without business profiles both panels are left as they are here; updateWidgets sets them
    // when the account changes.
    if (businessProfilesAvailable()) {
        modePanel_->setVisible(showsModePanel());
        filterPanel_->setVisible(mode == SearchMode::Business);
    }
    layoutContent();
    // Other modes leave the focus where it is: they are entered by typing.
    if (peerSearch)
        setFocus(Qt::OtherFocusReason);
    emit messagesSearchModeChanged(peerSearch);
}

void PageChats::runQuery(const QString& query)
{
    switch (SearchMode(mode_)) {
        case SearchMode::None:
            break;
        case SearchMode::All:
            overall_->setQuery(query);
            break;
        case SearchMode::Chats:
            messages_->search(query);
            break;
        case SearchMode::People:
            people_->search(query);
            break;
        case SearchMode::Business:
            // The filter goes in before the search, so the query runs with the conditions now
            // shown in the panel.
            business_->setFilter(filterPanel_->filter());
            business_->search(query);
            break;
        case SearchMode::Bots:
            bots_->search(query);
            break;
        case SearchMode::PeerMessages:
            peerMessages_->search(query);
            break;
    }
}

// Starts a search inside the given conversation, or ends it when the peer is null.
void PageChats::searchPeerMessages(base::RVPeerData* peer)
{
    // Taken before anything changes, because clearSearch and setSearchMode below may alter mode_.
    const bool leaving = !peer && mode_ == int(SearchMode::PeerMessages);
    // Old results are dropped and the new peer set before the mode switch, since setSearchMode
    // runs the current query against peerMessages_ straight away.
    peerMessages_->reset();
    peerMessages_->setPeer(peer);
    // The text typed for that conversation goes with its search, or the
    // field would show a query that the conversation list does not apply.
    if (leaving)
        clearSearch();
    setSearchMode(peer ? SearchMode::PeerMessages : SearchMode::None);
}

void PageChats::onSearchQueryChanged(const QString& query)
{
    // The first typed character leaves the plain list for the mode last chosen in the panel. With
    // a mode already active, the else branch only passes the new text on.
    if (!query.isEmpty() && mode_ == int(SearchMode::None)) {
        // Entering a mode hands it the query already.
        setSearchMode(SearchMode(modePanel_->mode()));
    } else {
        // Deleting the text ends a global search but not a conversation search, which stays open
        // and receives the empty query. After the switch to None, runQuery has nothing to do.
        if (query.isEmpty() && mode_ != int(SearchMode::PeerMessages))
            setSearchMode(SearchMode::None);
        runQuery(query);
    }
    modePanel_->setVisible(showsModePanel());
    layoutContent();
}

void PageChats::onSearchCleared()
{
    // Clearing the field closes a conversation search. The other modes end through an empty query
    // in onSearchQueryChanged.
    if (mode_ == int(SearchMode::PeerMessages))
        setSearchMode(SearchMode::None);
}

void PageChats::onListItemPressed(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    list_->scrollTo(index, QAbstractItemView::EnsureVisible);
    base::Context* ctx = context();
    // These two models have roles of their own, so their rows are handled first; the other modes
    // share the common roles read below.
    switch (SearchMode(mode_)) {
        case SearchMode::Business:
            openBusinessCard(static_cast<const base::RVBusinessCard*>(
                index.data(ModelBusinessSearch::CardRole).value<void*>()));
            return;
        case SearchMode::PeerMessages: {
            const PeerId peer = peerIdAt(index, ModelPeerMessagesSearch::PeerIdRole);
            if (!peer.isEmpty())
                UiFacade::instance()->showMessage(
                    peer, index.data(ModelPeerMessagesSearch::MessageIdRole).toInt());
            return;
        }
        default:
            break;
    }
    // Checked before the section roles because a "see more" row carries its section's role too:
    // tested later, the one under messages would be taken for a message. The mode is set on the
    // panel, which is also where onSearchQueryChanged reads the mode for the next search.
    if (index.data(SeeMoreRole).toBool()) {
        if (index.data(InPeopleRole).toBool())
            modePanel_->setMode(int(SearchMode::People));
        else if (index.data(InMessagesRole).toBool())
            modePanel_->setMode(int(SearchMode::Chats));
        else if (index.data(InBusinessesRole).toBool())
            modePanel_->setMode(int(SearchMode::Business));
        return;
    }
    if (index.data(InMessagesRole).toBool()) {
        const PeerId peer = peerIdAt(index, PeerIdRole);
        if (!peer.isEmpty())
            UiFacade::instance()->showMessage(peer, index.data(MessageIdRole).toInt());
        return;
    }
    if (index.data(InBusinessesRole).toBool()) {
        openBusinessCard(
            static_cast<const base::RVBusinessCard*>(index.data(BusinessCardRole).value<void*>()));
        return;
    }
    // What remains is a conversation, person or bot, and the context decides what a click on it
    // means.
    const PeerId peer = peerIdAt(index, PeerIdRole);
    if (!peer.isEmpty() && ctx)
        ctx->peerClicked(peer);
}

void PageChats::openBusinessCard(const base::RVBusinessCard* card)
{
    base::Context* ctx = context();
    const base::RVPeerData* peer = card ? card->peer() : nullptr;
    if (!ctx || !peer || !peer->isUser() || !ctx->apiWrapper())
        return;
    // Only the id goes into the callback. The card and its peer may be gone when the reply comes,
    // so the user is looked up again in the context's model at that time.
    const qint64 userId = peer->id();
    QPointer<PageChats> self(this);
    profileRequest_ = ctx->apiWrapper()->requestBusinessProfile(
        static_cast<const base::RVUser*>(peer), [self, userId](bool ok) {
            // The page, its context or its model may have disappeared while the request ran; a
            // failed reply is dropped without a message.
            if (!ok || !self || !self->context() || !self->context()->model())
                return;
            if (base::RVUser* user = self->context()->model()->user(userId))
                UiFacade::instance()->showBusinessProfile(user);
        });
}

// Narrows the base header to the part right of the bookmarks button. A temporary context gets an
// empty rect, which layoutBody takes as having no header.
QRect PageChats::headerRect()
{
    base::Context* ctx = context();
    if (ctx && ctx->isTemporary())
        return QRect();
    QRect header = MainScreenPageWithSearch::headerRect();
    // Reads the button's present geometry, so the button must be placed first. A button covering x
    // 10 to 39 with a spacing of 5 puts the left edge at 39 + 1 + 5 = 45.
    header.setLeft(bookmarksButton_->geometry().right() + 1 +
                   scaled(kBookmarksSpacing, gui::style.scale));
    return header;
}

void PageChats::layoutBody()
{
    const float scale = gui::style.scale;
    // Calls the base version on purpose: the button is centred in the full header, and the
    // override depends on where the button ends up.
    const QRect header = MainScreenPageWithSearch::headerRect();
    bookmarksButton_->move(scaled(kBookmarksLeft, scale),
                           header.top() + (header.height() - bookmarksButton_->height()) / 2);
    const QRect strip = headerRect();
    // From here top is a running offset: each visible strip is placed at it and adds its height,
    // and the list takes the rest. With no header it starts at 0 and the list can fill the page.
    int top = 0;
    if (!strip.isEmpty()) {
        // The search field starts right of the bookmarks button.
        SearchField* field = searchField();
        const QRect geometry = field->geometry();
        // Moves only the left edge and keeps the right one. A field from 12 to 311 with the strip
        // starting at 45 becomes 311 + 1 - 45 = 267 wide.
        const int left = std::max(geometry.left(), strip.left());
        field->setGeometry(left, geometry.top(), std::max(0, geometry.right() + 1 - left),
                           geometry.height());
        top = contentRect().top();
    }
    const int w = width();
    if (showsModePanel()) {
        const int h = modePanel_->sizeHint().height();
        modePanel_->setGeometry(0, top, w, h);
        top += h;
    }
    // The same condition as in updateWidgets, so space is reserved just when the filter panel is
    // meant to show.
    if (businessProfilesAvailable() && mode_ == int(SearchMode::Business)) {
        const int h = filterPanel_->sizeHint().height();
        filterPanel_->setGeometry(0, top, w, h);
        top += h;
    }
    list_->setGeometry(0, top, w, std::max(0, height() - top));
}

void PageChats::onCurrentPeerChanged(base::RVPeerData* peer, bool byClick)
{
    // A conversation's search goes with it when another one opens (no open
    // conversation, as behind the narrow layout's list, keeps it).
    if (peer && mode_ == int(SearchMode::PeerMessages) && peer != peerMessages_->peer())
        searchPeerMessages(nullptr);
    // Runs after the block above, which may just have returned the mode to None; the list then
    // scrolls to the new conversation in the same call. Search results are not scrolled.
    if (!byClick && mode_ == int(SearchMode::None)) {
        QModelIndex row;
        const base::History* history = peer && !peer->isChannel() ? peer->history() : nullptr;
        // A negative list row means the conversation is not in the list. A valid one counts in the
        // source model and is mapped through the proxy, and if it is filtered out the list goes to
        // the top.
        if (history && history->listRow() >= 0)
            row = dialogs_->mapFromSource(dialogs_->dialogs()->index(history->listRow(), 0));
        if (row.isValid())
            list_->scrollTo(row, QAbstractItemView::EnsureVisible);
        else
            list_->scrollToTop();
    }
    list_->viewport()->update();
}

void PageChats::onPeerClickCallbackChanged(bool pending)
{
    clearSearch();
    // clearSearch may already have ended the mode, so the switch is made only if one is still
    // active. The list then shows dialogs_ when its own mode changes below.
    if (mode_ != int(SearchMode::None))
        setSearchMode(SearchMode::None);
    dialogs_->setMode(pending);
}

void PageChats::onMessageSent(base::RVPeerData*)
{
    // Brings the start of the results into view after sending; in the other modes the scroll
    // position is kept.
    if (mode_ == int(SearchMode::PeerMessages))
        list_->scrollToTop();
}

void PageChats::onContextReset()
{
    // Lets go of the peer that peerMessages_ holds from before the reset and returns to the
    // conversation list.
    if (mode_ == int(SearchMode::PeerMessages))
        searchPeerMessages(nullptr);
}

void PageChats::onAccountUpdated()
{
    updateWidgets();
}

}  // namespace crv::gui
