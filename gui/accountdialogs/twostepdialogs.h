#pragma once

#include "base/account/accountmanager.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"
#include "net/rpcsender.h"

#include <QString>

#include <functional>
#include <memory>

namespace crv::gui {

class Label;
class LineInput;
class SecretText;
class TextButton;

// The click on the settings item of two-step verification: the enabling
// dialog for an account without a password; the settings menu at once while
// the recovery address is unconfirmed; otherwise after the password prompt
// and the server's check of the typed password.
void showTwoStepVerification();

// Asks for the two-step password and hands the text as typed to the
// callback; shows the hint and, with a confirmed recovery address, the link
// that starts the reset by a mailed code.
class TwoAuthPasswordDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    using Callback = std::function<void(const QString&)>;

    TwoAuthPasswordDialog(const base::AccountPasswordSettings& settings, Callback callback);
    ~TwoAuthPasswordDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    LineInput* passwordInput() const { return passwordInput_; }
    Label* hintLabel() const { return hintLabel_; }
    TextButton* recoveryLink() const { return recoveryLink_; }

private:
    void requestRecovery();
    bool hasHint() const { return !settings_.hint().isEmpty(); }

    Callback callback_;
    base::AccountPasswordSettings settings_;
    LineInput* passwordInput_;
    Label* hintLabel_;
    TextButton* recoveryLink_;
};

// Takes the code mailed to the recovery address; a right one turns two-step
// verification off.
class TwoAuthRecoverPasswordDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    TwoAuthRecoverPasswordDialog();
    ~TwoAuthRecoverPasswordDialog() override;

    bool canAccept() override;
    // Sends the code; the reply closes the dialog.
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    // The code as sent: the text read as a decimal 32-bit number, blanks
    // around it allowed; 0 for anything else.
    static qint32 codeOf(const QString& text);

    LineInput* codeInput() const { return codeInput_; }
    Label* noticeLabel() const { return noticeLabel_; }

private:
    LineInput* codeInput_;
    Label* noticeLabel_;
};

// Sets the first two-step password with its hint and recovery address.
class EnableTwoStepVerificationDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    class Content;

    EnableTwoStepVerificationDialog();
    ~EnableTwoStepVerificationDialog() override;

    bool canAccept() override;
    // Checks the form and sends it; the reply closes the dialog.
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    Content* content() const { return content_; }

private:
    int innerWidth(int width) const;

    Content* content_;
};

class EnableTwoStepVerificationDialog::Content : public RVWidget {
    Q_OBJECT

public:
    explicit Content(EnableTwoStepVerificationDialog* dialog);
    ~Content() override;

    int heightForWidth(int width) const override;
    void updateLayout(int width);

    LineInput* passwordInput() const { return passwordInput_; }
    LineInput* repeatInput() const { return repeatInput_; }
    Label* label() const { return label_; }
    LineInput* hintInput() const { return hintInput_; }
    LineInput* emailInput() const { return emailInput_; }

private:
    EnableTwoStepVerificationDialog* dialog_;
    LineInput* passwordInput_;
    LineInput* repeatInput_;
    Label* label_;
    LineInput* hintInput_;
    LineInput* emailInput_;
};

// The menu of an account with a two-step password: change it, change the
// recovery address, or turn the password off. Each action carries the
// password typed to open the menu.
class TwoAuthDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    TwoAuthDialog(const base::AccountPasswordSettings& settings, const QString& password);
    ~TwoAuthDialog() override;

    int contentHeight() override;
    void layoutContent() override;

    TextButton* changePasswordButton() const { return changePasswordButton_; }
    TextButton* changeEmailButton() const { return changeEmailButton_; }
    TextButton* turnOffButton() const { return turnOffButton_; }

private:
    void turnOff(const QString& password);

    TextButton* changePasswordButton_;
    TextButton* changeEmailButton_;
    TextButton* turnOffButton_;
};

// Replaces the two-step password and its hint; after a successful change the
// callback gets the new password.
class TwoAuthChangePasswordDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    using Callback = std::function<void(const QString&)>;

    TwoAuthChangePasswordDialog(const QString& currentPassword, Callback callback);
    ~TwoAuthChangePasswordDialog() override;

    bool canAccept() override;
    // Checks the re-entry and sends; the reply closes the dialog.
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    LineInput* passwordInput() const { return passwordInput_; }
    LineInput* repeatInput() const { return repeatInput_; }
    LineInput* hintInput() const { return hintInput_; }
    Label* label() const { return label_; }

private:
    std::unique_ptr<SecretText> currentPassword_;
    Callback callback_;
    LineInput* passwordInput_;
    LineInput* repeatInput_;
    LineInput* hintInput_;
    Label* label_;
};

// Sets or replaces the recovery address of two-step verification.
class RecoveryEmailDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    RecoveryEmailDialog(const QString& password, const QString& currentEmail);
    ~RecoveryEmailDialog() override;

    bool canAccept() override;
    // Sends the address; the reply closes the dialog.
    bool onAccept() override;
    bool onCancel() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    LineInput* emailInput() const { return emailInput_; }
    Label* noticeLabel() const { return noticeLabel_; }

private:
    bool isComplete() const;

    std::unique_ptr<SecretText> password_;
    QString currentEmail_;
    LineInput* emailInput_;
    Label* noticeLabel_;
};

}  // namespace crv::gui
