#pragma once

#include "gui/widgets/rvwidget.h"
#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

namespace crv {
class Error;
}

namespace tl::auth {
class TLAuthorization;
}

namespace crv::gui {

class Label;
class LineInput;
class StartupEmailPage;
class TextButton;

// One of the contents of the e-mail page: its inputs, whether they allow
// Next, and the request Next sends. The function given to done() runs once
// the request has succeeded.
class StartupEmailPageContent : public RVWidget, public rpc::RpcSender {
    Q_OBJECT

public:
    explicit StartupEmailPageContent(StartupEmailPage* page);
    ~StartupEmailPageContent() override;

    // Empties every input and clears every error state.
    virtual void reset() = 0;
    virtual void clearErrors() = 0;
    virtual int contentHeight() = 0;
    virtual bool isValid() = 0;
    virtual void done(std::function<void()> handOn) = 0;
    virtual void updateLayout() = 0;

    StartupEmailPage* page() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

    // An input of the contents: the 15 px font for text and caption,
    // mandatory, its text changes revalidating the page.
    LineInput* makeInput(const QString& caption);
    // The e-mail filter with its error text.
    LineInput* makeEmailInput();
    // The password pattern of the configured minimum length with its error
    // text, echo mode Password.
    LineInput* makePasswordInput(const QString& caption);
    void setPageBusy(bool busy);
    static void clearError(LineInput* input);
    static void storeEmailAuthorization(
        const QSharedPointer<tl::auth::TLAuthorization>& authorization);

    const int spacing_;
};

// Sign-in with an address and its password.
class LoginContent : public StartupEmailPageContent {
    Q_OBJECT

public:
    explicit LoginContent(StartupEmailPage* page);
    ~LoginContent() override;

    void reset() override;
    void clearErrors() override;
    int contentHeight() override;
    bool isValid() override;
    void done(std::function<void()> handOn) override;
    void updateLayout() override;

    LineInput* emailInput() const { return emailInput_; }
    LineInput* passwordInput() const { return passwordInput_; }
    TextButton* forgotButton() const { return forgotButton_; }

private:
    LineInput* emailInput_;
    LineInput* passwordInput_;
    TextButton* forgotButton_;
};

// The address to which a code is mailed, under an optional header.
class SignupBaseContent : public StartupEmailPageContent {
    Q_OBJECT

public:
    SignupBaseContent(StartupEmailPage* page, const QString& header);
    ~SignupBaseContent() override;

    void reset() override;
    void clearErrors() override;
    int contentHeight() override;
    bool isValid() override;
    void updateLayout() override;

    LineInput* emailInput() const { return emailInput_; }
    Label* headerLabel() const { return header_; }

protected:
    // Keeps the address for the verification, then sends `request`; `name`
    // is the request's name in the error line. A registered address goes to
    // the login content when `conflictToLogin`.
    void requestCode(const QSharedPointer<tl::core::RVLRequest>& request, const char* name,
                     bool conflictToLogin, std::function<void()> handOn);

private:
    Label* header_;
    LineInput* emailInput_;
};

class SignupContent : public SignupBaseContent {
    Q_OBJECT

public:
    explicit SignupContent(StartupEmailPage* page);
    ~SignupContent() override;

    void done(std::function<void()> handOn) override;
};

class PasswordRecoveryContent : public SignupBaseContent {
    Q_OBJECT

public:
    explicit PasswordRecoveryContent(StartupEmailPage* page);
    ~PasswordRecoveryContent() override;

    void done(std::function<void()> handOn) override;
};

// The mailed code with a password and its repetition; after success the
// inputs give way to a confirmation picture.
class VerificationBaseContent : public StartupEmailPageContent {
    Q_OBJECT

public:
    VerificationBaseContent(StartupEmailPage* page, const QString& passwordCaption,
                            const QString& confirmationCaption);
    ~VerificationBaseContent() override;

    void reset() override;
    void clearErrors() override;
    int contentHeight() override;
    bool isValid() override;
    void updateLayout() override;

    void setVerified(bool verified);
    bool isVerified() const { return verified_; }
    // False, with the confirmation input marked, when the two differ.
    bool passwordsMatch();

    Label* titleLabel() const { return title_; }
    Label* subtitleLabel() const { return subtitle_; }
    LineInput* codeInput() const { return codeInput_; }
    LineInput* passwordInput() const { return passwordInput_; }
    LineInput* confirmationInput() const { return confirmationInput_; }

protected:
    void paintEvent(QPaintEvent* event) override;

    // Sends `request` unless the passwords differ; `onError` gets the
    // failures after the error line and the busy state.
    void sendVerification(const QSharedPointer<tl::core::RVLRequest>& request, const char* name,
                          std::function<void()> handOn, std::function<void(const Error&)> onError);
    int iconHeight() const;

private:
    bool verified_ = false;
    Label* title_;
    Label* subtitle_;
    LineInput* codeInput_;
    LineInput* passwordInput_;
    LineInput* confirmationInput_;
};

class SignupVerificationContent : public VerificationBaseContent {
    Q_OBJECT

public:
    explicit SignupVerificationContent(StartupEmailPage* page);
    ~SignupVerificationContent() override;

    void done(std::function<void()> handOn) override;

private:
    void startOver();
};

class RecoveryVerificationContent : public VerificationBaseContent {
    Q_OBJECT

public:
    explicit RecoveryVerificationContent(StartupEmailPage* page);
    ~RecoveryVerificationContent() override;

    void done(std::function<void()> handOn) override;
};

}  // namespace crv::gui
