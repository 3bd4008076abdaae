#pragma once

#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QString>
#include <QTimer>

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
class TextButton;

// Takes the code sent to the phone: at its full length it is checked with
// the server; a count-down holds back a new code request until the wait the
// server named has passed, then offers the delivery types.
class StartupCodePage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    static constexpr int kTickMs = 500;

    explicit StartupCodePage(StartupScreen* screen);
    ~StartupCodePage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    // Stops further deliveries of the code, then runs `then`, also after a
    // failure.
    void cancelCodeDelivery(std::function<void()> then);
    void onAuthorization(const QSharedPointer<tl::auth::TLAuthorization>& authorization);
    void onAuthorizationError(const Error& error);

    LineInput* codeInput() const { return codeInput_; }
    Label* messageLabel() const { return message_; }
    TextButton* resendButton() const { return resendButton_; }
    QTimer* resendTimer() { return &timer_; }
    // On the application clock, in milliseconds.
    qint64 resendDeadline() const { return resendDeadline_; }

public slots:
    void onTimerResendTimeout();
    void onInputCodeTextChanged(QString text);

private:
    void startResendCountdown();
    void updateResendButton();
    void onResendClicked();
    void moveOn();

    qint64 resendDeadline_ = 0;
    QTimer timer_;
    LineInput* codeInput_;
    Label* message_;
    TextButton* resendButton_;
};

}  // namespace crv::gui
