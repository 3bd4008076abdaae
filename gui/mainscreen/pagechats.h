/*
 * Declares the chat page, which shows one list view and keeps a dialogs model beside six search
 * models for it. The search text arrives through onSearchQueryChanged, mode_ says which search is
 * current, and modelOf and makeDelegate are keyed by that mode, while setListModel takes the
 * matching pair. The page also listens to its context and account, so that peer changes, sent
 * messages, resets and account updates reach it as overrides.
 */
#pragma once

#include "app/core/asyncop.h"
#include "base/account/account.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/profiles/searchmode.h"

// Forward declarations are enough here because the header handles these types through pointers and
// references; code that calls into them has to include their own headers.
class QAbstractItemDelegate;
class QAbstractItemModel;
class QModelIndex;

namespace crv {
class ModelBotsSearch;
class ModelBusinessSearch;
class ModelDialogsProxy;
class ModelMessagesSearch;
class ModelOverallSearchProxy;
class ModelPeerMessagesSearch;
class ModelPeopleSearch;
namespace base {
class RVBusinessCard;
}
}  // namespace crv

namespace crv::gui {

class BusinessSearchFilterWidget;
class IconButton;
class ListView;
class SearchModePanel;

// The community's conversations and the search over them: typing switches
// the list to the search mode of the current tab. Page 0 lists the ordinary
// conversations, page 1 the anonymous ones.
class PageChats : public MainScreenPageWithSearch, public base::AccountSubscriber {
    Q_OBJECT

public:
    PageChats(MainScreen* mainScreen, bool anonymous);
    ~PageChats() override;

    int pageId() override;
    void layoutBody() override;
    QRect headerRect() override;
    void onSearchQueryChanged(const QString& query) override;
    void onSearchCleared() override;

    void setSearchMode(crv::gui::SearchMode mode);
    SearchMode searchMode() const { return SearchMode(mode_); }
    // Searches one conversation's messages; null returns to the list.
    void searchPeerMessages(base::RVPeerData* peer);
    // Goes by the mode alone, so it says nothing about whether a query has been typed.
    bool isPeerMessagesSearch() const { return mode_ == int(SearchMode::PeerMessages); }
    void updateWidgets();

    int historyListIndex() const { return listIndex_; }
    ListView* list() const { return list_; }
    IconButton* bookmarksButton() const { return bookmarksButton_; }
    SearchModePanel* searchModePanel() const { return modePanel_; }
    BusinessSearchFilterWidget* businessFilterPanel() const { return filterPanel_; }
    ModelDialogsProxy* dialogsModel() const { return dialogs_; }
    ModelOverallSearchProxy* overallSearchModel() const { return overall_; }
    ModelPeopleSearch* peopleSearchModel() const { return people_; }
    ModelBusinessSearch* businessSearchModel() const { return business_; }
    ModelPeerMessagesSearch* peerMessagesSearchModel() const { return peerMessages_; }
    ModelMessagesSearch* messagesSearchModel() const { return messages_; }
    ModelBotsSearch* botsSearchModel() const { return bots_; }

    void onCurrentPeerChanged(base::RVPeerData* peer, bool byClick) override;
    void onPeerClickCallbackChanged(bool pending) override;
    void onMessageSent(base::RVPeerData* peer) override;
    // A reset takes the searched conversation away: its search ends.
    void onContextReset() override;
    void onAccountUpdated() override;

signals:
    void messagesSearchModeChanged(bool enabled);

public slots:
    void onListItemPressed(const QModelIndex& index);

private:
    bool businessProfilesAvailable() const;
    bool showsModePanel() const;
    // Hands the query to the current mode's model.
    void runQuery(const QString& query);
    void openBusinessCard(const base::RVBusinessCard* card);
    void setListModel(QAbstractItemModel* model, QAbstractItemDelegate* delegate);
    QAbstractItemModel* modelOf(SearchMode mode) const;
    // Static, so the delegate is chosen from the mode without access to the page's members.
    static QAbstractItemDelegate* makeDelegate(SearchMode mode);

    // Const: a page stays with its list for its whole life.
    const int listIndex_;
    // Held as a plain integer and cast to SearchMode in the accessor; it starts at 0.
    qint32 mode_ = 0;
    ModelDialogsProxy* dialogs_;
    ModelOverallSearchProxy* overall_;
    ModelMessagesSearch* messages_;
    ModelPeopleSearch* people_;
    ModelBusinessSearch* business_;
    ModelPeerMessagesSearch* peerMessages_;
    ModelBotsSearch* bots_;
    AbstractAsyncOp profileRequest_;
    IconButton* bookmarksButton_;
    SearchModePanel* modePanel_;
    BusinessSearchFilterWidget* filterPanel_;
    ListView* list_;
    // Null from the start, unlike the model and widget pointers above, which hold no value until
    // the constructor assigns them and must not be read before that.
    QAbstractItemDelegate* delegate_ = nullptr;
};

}  // namespace crv::gui
