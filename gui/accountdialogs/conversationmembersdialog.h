#pragma once

#include "base/values/peerid.h"
#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"

namespace crv::base {
class RVConversationPeer;
}

namespace crv::gui {

class UsersList;

// The members of a group chat or channel. View mode lists them, and a
// click opens a member's profile; add mode lists the context's users with
// the members checked and fixed, and "Save" adds the users checked.
class ConversationMembersDialog : public ContextDialog {
    Q_OBJECT

public:
    ConversationMembersDialog(base::RVConversationPeer* conversation, bool addMode);
    ~ConversationMembersDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the conversation: the dialog goes.
    void onContextReset() override;

    bool isAddMode() const { return addMode_; }
    UsersList* usersList() const { return usersList_; }
    base::RVConversationPeer* conversation() const { return conversation_; }

private:
    void onPeerClicked(PeerId peer);

    base::RVConversationPeer* conversation_;
    bool addMode_;
    ModelConversationMembers members_;
    ModelConversationAddMembers addMembers_;
    UsersList* usersList_;
};

}  // namespace crv::gui
