#include "gui/accountdialogs/conversationmembersdialog.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"

namespace crv::gui {

ConversationMembersDialog::ConversationMembersDialog(base::RVConversationPeer* conversation,
                                                     bool addMode)
    : ContextDialog(addMode ? tr("Add Members") : tr("Members"), addMode ? tr("Save") : QString(),
                    tr("Close"), gui::style.dialog),
      conversation_(conversation),
      addMode_(addMode),
      members_(conversation, this),
      addMembers_(conversation, this),
      usersList_(
          addMode ? new UsersList(&addMembers_,
                                  UsersList::Searchable | UsersList::Marks | UsersList::Checkable,
                                  this, context())
                  : new UsersList(&members_, UsersList::Marks, this, context()))
{
    usersList_->setEmptyText(addMode ? tr("No users found") : tr("Loading..."));
    connect(usersList_, &UsersList::selectionChanged, this, &Dialog::updateAcceptButton);
    connect(usersList_, &UsersList::peerClicked, this, &ConversationMembersDialog::onPeerClicked);
}

ConversationMembersDialog::~ConversationMembersDialog() = default;

void ConversationMembersDialog::onPeerClicked(PeerId peer)
{
    base::Context* own = context();
    if (!addMode_ && own) {
        if (base::RVUser* user = own->model()->user(peer.id))
            UiFacade::instance()->showPeerInfo(user, false);
    }
    close();
}

bool ConversationMembersDialog::canAccept()
{
    return !usersList_->selection().isEmpty();
}

bool ConversationMembersDialog::onAccept()
{
    base::Context* own = context();
    if (own && conversation_ && !usersList_->selection().isEmpty())
        own->apiWrapper()->addConversationUsers(conversation_, usersList_->selection());
    return true;
}

void ConversationMembersDialog::onContextReset()
{
    conversation_ = nullptr;
    close();
}

int ConversationMembersDialog::contentHeight()
{
    return usersList_->heightForRows(6);
}

void ConversationMembersDialog::layoutContent()
{
    usersList_->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
