#pragma once

#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QString>

namespace crv {
class Error;
}

namespace crv::gui {

class FlatButton;
class PhoneInput;
class TextButton;

// Takes the phone number as a dialling code and a number, checks it with the
// server and hands it with the preferred delivery type on to the reCAPTCHA
// page, which asks for the code.
class StartupPhonePage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    explicit StartupPhonePage(StartupScreen* screen);
    ~StartupPhonePage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    FlatButton* countryButton() const { return countryButton_; }
    PhoneInput* phoneInput() const { return phoneInput_; }
    FlatButton* nextButton() const { return nextButton_; }
    TextButton* emailButton() const { return emailButton_; }

public slots:
    void onButtonSelectCountryClicked();
    void onCountryCodeChanged(QString code);
    void onCountryCodeSelected(QString code);

private:
    void onCheckError(const Error& error);

    FlatButton* countryButton_;
    PhoneInput* phoneInput_;
    FlatButton* nextButton_;
    TextButton* emailButton_;
};

}  // namespace crv::gui
