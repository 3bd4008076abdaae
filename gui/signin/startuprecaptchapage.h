#pragma once

#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QSizeF>
#include <QString>

namespace crv {
class Error;
}

namespace tl::auth {
class TLSentCode;
}

namespace crv::gui {

class GRecaptchaWidget;

// Shows the reCAPTCHA check over the whole page; its token asks the server
// for a code to the screen's phone number by the screen's delivery type,
// then the code page follows. Made anew on every visit.
class StartupRecaptchaPage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    explicit StartupRecaptchaPage(StartupScreen* screen);
    ~StartupRecaptchaPage() override;

    void initialize() override;
    bool isDisposable() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    void sendCode(int deliveryType, const QString& token);
    void onSentCode(const QSharedPointer<tl::auth::TLSentCode>& sent);
    void onSendCodeError(const Error& error);

    GRecaptchaWidget* recaptcha() const { return recaptcha_; }
    const QString& lastToken() const { return lastToken_; }

public slots:
    void onRecaptchaLoaded();

private:
    void onRecaptchaError();
    void onContentsResized(QSizeF size);
    void toPhonePage();

    int contentsWidth_;
    int contentsHeight_;
    QString lastToken_;
    GRecaptchaWidget* recaptcha_;
};

}  // namespace crv::gui
