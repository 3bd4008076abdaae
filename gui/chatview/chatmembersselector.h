#pragma once

#include "base/context/contextmember.h"
#include "gui/widgets/toolbox.h"

namespace crv {
class ModelConversationMembers;
}

namespace crv::base {
class RVConversationPeer;
}

namespace crv::gui {

class UsersList;

// The members popup of a chat, at most five rows high; a click on a member
// opens that user's profile.
class ChatMembersSelector : public ToolBox, public base::ContextMember {
public:
    ChatMembersSelector(QWidget* parent, base::Context* context);
    ~ChatMembersSelector() override;

    // With a chat: binds to the chat's context, asks the server for its
    // members and shows "Loading..." until they arrive. Null unbinds.
    void setConversation(base::RVConversationPeer* conversation);
    base::RVConversationPeer* conversation() const { return conversation_; }
    UsersList* list() const { return list_; }
    ModelConversationMembers* members() const { return members_; }

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    // The reset frees the chat: the popup lets it go and hides.
    void onContextReset() override;

protected:
    void aboutToShow() override;
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;

private:
    base::RVConversationPeer* conversation_ = nullptr;
    ModelConversationMembers* members_;
    UsersList* list_;
};

}  // namespace crv::gui
