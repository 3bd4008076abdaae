#pragma once

#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QPointer>

namespace crv {
class Error;
class ModelBlockedUsers;
}  // namespace crv

namespace crv::gui {

class ButtonsGroup;
class Label;
class RadioButton;
class UsersList;

// Who may see the account's online status: the context's value, moved by
// the server's updates while open, saved with one request.
class UserStatusPrivacyDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    UserStatusPrivacyDialog();
    ~UserStatusPrivacyDialog() override;

    void prepare() override;
    int contentHeight() override;
    bool onAccept() override;
    void layoutContent() override;
    void onStatusPrivacyChanged(int value) override;
    base::IOrganizationContext* organizationContext() override;

    RadioButton* button(int id) const;
    int checkedId() const;

private:
    Label* label_;
    RadioButton* buttons_[3];
    ButtonsGroup* group_;
};

// The users blocked in the current organisation, loaded from the server
// into the context's model on opening. A click opens the user's profile.
class BlockedUsersDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    BlockedUsersDialog();
    ~BlockedUsersDialog() override;

    void prepare() override;
    int contentHeight() override;
    void layoutContent() override;
    base::IOrganizationContext* organizationContext() override;

    UsersList* list() const { return list_; }

private:
    void onPeerClicked(PeerId peer);

    // The context is its Qt parent; deleted with the dialog.
    QPointer<ModelBlockedUsers> model_;
    UsersList* list_;
};

}  // namespace crv::gui
