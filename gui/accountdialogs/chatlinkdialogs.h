#pragma once

#include "base/context/aliaschecker.h"
#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

namespace crv::base {
class RVChatPeer;
class RVConversationPeer;
}  // namespace crv::base

namespace crv::gui {

class Label;
class LineInput;
class TextButton;

// Shows the invite link of a group chat or a private anonymous group, to
// copy or to replace by a new one. A group without a token gets one from
// the server as soon as the dialog is shown.
class ChatInviteLinkDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    explicit ChatInviteLinkDialog(base::RVChatPeer* peer);
    ~ChatInviteLinkDialog() override;

    // Asks the server for a new token of the group.
    void revokeLink();

    void prepare() override;
    bool onCancel() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    // The reset frees the group: the dialog goes.
    void onContextReset() override;
    base::IOrganizationContext* organizationContext() override;

    base::RVChatPeer* peer() const { return peer_; }
    Label* linkLabel() const { return linkLabel_; }
    Label* descriptionLabel() const { return descriptionLabel_; }
    TextButton* copyButton() const { return copyButton_; }
    TextButton* revokeButton() const { return revokeButton_; }

private:
    void showLink(const QString& token);
    void copyLink();
    void confirmRevoke();

    base::RVChatPeer* peer_;
    Label* linkLabel_;
    Label* descriptionLabel_;
    TextButton* copyButton_;
    TextButton* revokeButton_;
};

// Edits the public link (the alias) of a public group chat, channel or
// public anonymous group; saving hands the change to the request API and
// closes at once.
class ConversationPublicLinkDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit ConversationPublicLinkDialog(base::RVConversationPeer* peer);
    ~ConversationPublicLinkDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;
    // The reset frees the conversation: the dialog goes.
    void onContextReset() override;

    LineInput* linkInput() const { return linkInput_; }
    const AliasChecker& checker() const { return checker_; }

private:
    void onCheckerStateChanged();

    base::RVConversationPeer* peer_;
    AliasChecker checker_;
    LineInput* linkInput_;
};

}  // namespace crv::gui
