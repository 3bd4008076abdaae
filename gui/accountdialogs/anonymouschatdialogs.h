#pragma once

#include "base/context/aliaschecker.h"
#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

namespace crv::base {
class RVChatPeer;
namespace anonymous {
class RVAnonymousChat;
}
}  // namespace crv::base

namespace crv::gui {

class Checkbox;
class LineInput;

// Creates an anonymous group in the current context: title, owner name and
// the two options, then, for a public group, its link. The dialog sends the
// request itself and opens the new group's profile on the answer.
class CreateAnonymousChatDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    enum Step : int {
        DetailsStep = 0,
        LinkStep = 1,
    };

    CreateAnonymousChatDialog();
    ~CreateAnonymousChatDialog() override;

    void setStep(int step);
    int step() const { return step_; }

    bool canAccept() override;
    // Never closes at once: the answer does.
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;
    base::IOrganizationContext* organizationContext() override;

    LineInput* titleInput() const { return titleInput_; }
    LineInput* ownerNameInput() const { return ownerNameInput_; }
    Checkbox* publicBox() const { return publicBox_; }
    Checkbox* temporaryUsersBox() const { return temporaryUsersBox_; }
    LineInput* linkInput() const { return linkInput_; }
    const AliasChecker& checker() const { return checker_; }

private:
    void sendCreate(bool publicGroup);
    void onCheckerStateChanged();

    int step_ = DetailsStep;
    AliasChecker checker_;
    LineInput* titleInput_;
    LineInput* ownerNameInput_;
    Checkbox* publicBox_;
    Checkbox* temporaryUsersBox_;
    LineInput* linkInput_;
};

// Asks for the display name under which the user joins an anonymous group
// and sends the join: by id for a public group, by its invite hash for a
// private one. Bound to the group's own context.
class JoinAnonymousChatDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    explicit JoinAnonymousChatDialog(base::RVChatPeer* peer);
    ~JoinAnonymousChatDialog() override;

    bool canAccept() override;
    // Never closes at once: the answer does.
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the group: the dialog goes, its join unanswered.
    void onContextReset() override;
    base::IOrganizationContext* organizationContext() override;

    base::RVChatPeer* peer() const { return peer_; }
    LineInput* nameInput() const { return nameInput_; }

private:
    base::RVChatPeer* peer_;
    LineInput* nameInput_;
};

}  // namespace crv::gui
