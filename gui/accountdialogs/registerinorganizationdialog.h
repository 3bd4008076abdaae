#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QString>

namespace tl::auth {
class TLAuthorization;
}

namespace crv {
class Error;
}

namespace crv::gui {

class Label;
class LineInput;

// Registers the signed-in user in a community open to them under the typed
// names; on success the community becomes the active context.
class RegisterInOrganizationDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    RegisterInOrganizationDialog(int organizationId, const QString& name);
    ~RegisterInOrganizationDialog() override;

    // A first name is enough; the last name may stay empty.
    bool canAccept() override;
    // Sends the registration; the reply closes the dialog.
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    int organizationId() const { return organizationId_; }
    Label* nameLabel() const { return nameLabel_; }
    LineInput* firstNameInput() const { return firstName_; }
    LineInput* lastNameInput() const { return lastName_; }

private:
    void onRegistered(QSharedPointer<tl::auth::TLAuthorization> authorization);
    void onRegisterError(Error error);

    const int organizationId_;
    Label* nameLabel_;
    LineInput* firstName_;
    LineInput* lastName_;
};

}  // namespace crv::gui
