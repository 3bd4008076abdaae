#pragma once

#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

namespace crv {
class Error;
}

namespace tl::auth {
class TLAuthorization;
}

namespace crv::gui {

class LineInput;

// Registers the signed-in account in the chosen community with a first and a
// last name, then enters that community.
class StartupOrganizationSignupPage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    explicit StartupOrganizationSignupPage(StartupScreen* screen);
    ~StartupOrganizationSignupPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    LineInput* firstNameInput() const { return firstName_; }
    LineInput* lastNameInput() const { return lastName_; }

private:
    void onRegistered(const QSharedPointer<tl::auth::TLAuthorization>& authorization);
    void onRegisterError(const Error& error);

    LineInput* firstName_;
    LineInput* lastName_;
};

}  // namespace crv::gui
