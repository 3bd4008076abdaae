#pragma once

#include "base/values/peerid.h"
#include "gui/mainscreen/mainscreenpage.h"

namespace crv {
class ModelContacts;
}

namespace crv::gui {

class SegmentedButton;
class UsersList;

// Page 5: the community's users in two tabs, the own contacts and the public
// ones, filtered by the search text; a click opens the user's profile.
class PageContacts : public MainScreenPageWithSearch {
    Q_OBJECT

public:
    static constexpr int kPageId = 5;

    explicit PageContacts(MainScreen* mainScreen);
    ~PageContacts() override;

    int pageId() override;
    void layoutBody() override;
    void onSearchQueryChanged(const QString& query) override;
    void onSearchCleared() override;

    ModelContacts* contactsModel() const { return contacts_; }
    // Null when the public tab's feature is off.
    SegmentedButton* tabBar() const { return tabs_; }
    UsersList* usersList() const { return list_; }

private:
    void onPeerClicked(::PeerId peer);

    ModelContacts* contacts_;
    SegmentedButton* tabs_ = nullptr;
    UsersList* list_;
};

}  // namespace crv::gui
