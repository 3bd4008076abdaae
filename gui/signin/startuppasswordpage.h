#pragma once

#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QString>

namespace crv {
class Error;
}

namespace tl::auth {
class TLAuthorization;
}

namespace crv::gui {

class Label;
class LineInput;

// The two-step password of an account that has one: repeats the code check
// with the password added.
class StartupPasswordPage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    explicit StartupPasswordPage(StartupScreen* screen);
    ~StartupPasswordPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    void onAuthorization(const QSharedPointer<tl::auth::TLAuthorization>& authorization);
    void onAuthorizationError(const Error& error);

    LineInput* passwordInput() const { return passwordInput_; }
    Label* descriptionLabel() const { return description_; }

public slots:
    void onInputPasswordTextChanged(QString text);

private:
    LineInput* passwordInput_;
    Label* description_;
};

}  // namespace crv::gui
