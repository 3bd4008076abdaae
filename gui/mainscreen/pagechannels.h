#pragma once

#include "gui/mainscreen/mainscreenpage.h"
#include "net/rpcsender.h"

class QModelIndex;

namespace crv {
class Error;
class ListedChannelsProxyModel;
class ModelDialogsProxy;
class ModelMessagesSearch;
}  // namespace crv

namespace crv::gui {

class ListView;
class SegmentedButton;

// Page 2: the user's channels and the community's directory of listed
// channels in two tabs; a query searches the messages of the channels.
class PageChannels : public MainScreenPageWithSearch, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    static constexpr int kPageId = 2;

    explicit PageChannels(MainScreen* mainScreen);
    ~PageChannels() override;

    int pageId() override;
    // Requests the listed channels, then the base's initialisation.
    void initialize() override;
    void layoutBody() override;
    void onSearchQueryChanged(const QString& query) override;
    void onSearchCleared() override;
    base::IOrganizationContext* organizationContext() override;

    void setSearchActive(bool active);
    bool isSearchActive() const { return searching_; }
    void updateContextMenu();

    void onCurrentPeerChanged(base::RVPeerData* peer, bool byClick) override;
    void onRolesChanged() override;

    ListView* list() const { return list_; }
    // Null when the tabs are not in use.
    SegmentedButton* tabBar() const { return tabs_; }
    ModelDialogsProxy* channelsModel() const { return channels_; }
    ModelMessagesSearch* messagesModel() const { return messages_; }
    ListedChannelsProxyModel* listedModel() const { return listed_; }

public slots:
    void onListItemPressed(const QModelIndex& index);

private:
    void requestListedChannels();
    void onListedChannelsFailed(const Error& error);
    bool tabsInUse() const;

    bool searching_ = false;
    ModelDialogsProxy* channels_;
    ModelMessagesSearch* messages_;
    ListedChannelsProxyModel* listed_;
    ListView* list_;
    SegmentedButton* tabs_ = nullptr;
};

}  // namespace crv::gui
