#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QString>

#include <functional>

namespace crv {
class Error;
}

namespace crv::gui {

// The decline request's time-out per send and its sends (3000 ms, 2); tests
// may shrink them.
rpc::RequestOptions& invitationDeclineOptions();

class FlatButton;
class Label;

// Answers an invitation to a community: "Accept" runs the opener's callback
// and closes the dialog; "Decline" tells the server and closes once it agrees.
class InvitationDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    // The callback may be empty.
    InvitationDialog(int organizationId, const QString& name, std::function<void()> onAccept);
    ~InvitationDialog() override;

    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    int organizationId() const { return organizationId_; }
    Label* nameLabel() const { return nameLabel_; }
    FlatButton* acceptButton() const { return acceptButton_; }
    FlatButton* declineButton() const { return declineButton_; }

private:
    void onAcceptClicked();
    void onDeclineClicked();
    void onDeclined();
    void onDeclineError(const Error& error);

    const int organizationId_;
    const QString name_;
    std::function<void()> onAccept_;
    Label* nameLabel_;
    FlatButton* acceptButton_;
    FlatButton* declineButton_;
};

}  // namespace crv::gui
