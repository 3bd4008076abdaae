#pragma once

#include "base/appmanager/applink.h"
#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QString>

#include <array>

namespace crv::gui {

class FlatButton;
class StartupEmailPageContent;
class SwitchBar;
class TextButton;

// Sign-in by e-mail: a LOGIN / SIGNUP switch over one of five contents
// (login, sign-up, password recovery and the two verifications), Next under
// them and the way back to phone sign-in. A confirmation or recovery link
// fills the code of the verification content that shows.
class StartupEmailPage : public StartupPage, public rpc::RpcSender, public AppLinksListener {
    Q_OBJECT

public:
    enum ContentIndex : int {
        Login = 0,
        Signup = 1,
        PasswordRecovery = 2,
        SignupVerification = 3,
        RecoveryVerification = 4,
    };
    static constexpr int kContentCount = 5;
    static constexpr int kSlideDuration = 300;
    static constexpr int kFadeDuration = 3000;

    explicit StartupEmailPage(StartupScreen* screen);
    ~StartupEmailPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;
    int openAppLink(const AppLink& link) override;

    void showContent(int index, bool focus);
    // "Forgot Password?": the recovery content slides in without focus.
    void showRecovery();

    // The address of the last sign-up or recovery request.
    const QString& email() const { return email_; }
    void setEmail(const QString& email) { email_ = email; }

    int currentIndex() const { return current_; }
    StartupEmailPageContent* content(int index) const;
    StartupEmailPageContent* currentContent() const { return content(current_); }
    SwitchBar* switchBar() const { return switchBar_; }
    FlatButton* nextButton() const { return nextButton_; }
    TextButton* phoneButton() const { return phoneButton_; }

public slots:
    void validate();

protected:
    void showChildren() override;
    void animationFinished(int state) override;

private:
    void applyVisibility();
    // Shows `index` without focus and slides to it from the page's look now.
    void slideToContent(int index, unsigned direction);
    int reservedHeight() const;

    int current_ = Login;
    QString email_;
    SwitchBar* switchBar_;
    std::array<StartupEmailPageContent*, kContentCount> contents_{};
    FlatButton* nextButton_;
    TextButton* phoneButton_;
};

}  // namespace crv::gui
