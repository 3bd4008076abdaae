#include "gui/signin/startupcodepage.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/callmeetingdialogs/securecoderesenddialog.h"
#include "gui/core/durationtext.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/signinfailure.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/transport/void.h"

#include <algorithm>
#include <limits>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;
const rpc::RequestOptions kCancelOptions{2000, 3};

int codeLength()
{
    return config::runtimeConfig().codeLength;
}

// Milliseconds of the application's clock, which a change of the machine's
// date and time does not move; it goes on through a sleep.
qint64 nowMs()
{
    return appClock()->elapsedWithSleepMs();
}

void logLine(AppLog::MessageType type, LogLevel level, const char* text)
{
    AppLog::instance()->msgv(nullptr, type, true, level, "TLPAuthorizeAccount", text);
}

}  // namespace

StartupCodePage::StartupCodePage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton), scaled(400, gui::style.scale))
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &StartupCodePage::onTimerResendTimeout);
    codeInput_ = new LineInput(this, tr("Code"), codeLength(), gui::style.fontRegular17,
                               gui::style.fontRegular11);
    connect(codeInput_, &QLineEdit::textChanged, this, &StartupCodePage::onInputCodeTextChanged);
    setFocusProxy(codeInput_);
    message_ = new Label(this, tr("We have sent you a verification code"), gui::style.fontRegular14,
                         Qt::AlignCenter);
    message_->setColors(Color(104, 104, 104, 255));
    resendButton_ = new TextButton(this, QString(), TextButton::LinkStyle, gui::style.link,
                                   gui::style.secondaryText, gui::style.fontRegular14, kNoLimit);
    connect(resendButton_, &AbstractButton::clicked, this, &StartupCodePage::onResendClicked);
}

StartupCodePage::~StartupCodePage() = default;

void StartupCodePage::initialize()
{
    setBusy(false);
    setTitle(sendingPhoneNumber(config::signInPhone()), gui::style.fontSemibold24);
    StartupScreen* owner = screen();
    const int type = owner ? owner->deliveryType() : SecureCodeData::Sms;
    if (type == SecureCodeData::ServiceMessage)
        message_->setText(tr("We have sent you a code in %0 private message.\nRequest another "
                             "code to receive it in SMS")
                              .replace(QLatin1String("%0"), QStringLiteral("Brivola")));
    else if (type == SecureCodeData::Sms)
        message_->setText(tr("We have sent you an SMS with a code"));
    else
        // A call: the text of an earlier SMS or in-app code would be wrong.
        message_->setText(tr("We have sent you a verification code"));
    codeInput_->clear();
    codeInput_->setEnabled(true);
    codeInput_->setError(false);
    if (type == SecureCodeData::ServiceMessage) {
        // A count-down left running by an earlier visit would cover the button.
        timer_.stop();
        updateResendButton();
    } else {
        startResendCountdown();
    }
    updateLayout();
}

void StartupCodePage::startResendCountdown()
{
    StartupScreen* owner = screen();
    resendDeadline_ = nowMs() + qint64(owner ? owner->secureCodeData().resendTimeout() : 0) * 1000;
    timer_.start();
    onTimerResendTimeout();
}

void StartupCodePage::onTimerResendTimeout()
{
    // Whole seconds left, a started one counting in full.
    const qint64 leftMs = resendDeadline_ - nowMs();
    const int left = int(std::min<qint64>((leftMs + 999) / 1000, std::numeric_limits<int>::max()));
    if (leftMs > 0) {
        resendButton_->setText(tr("You can repeatedly request a code in %0")
                                   .replace(QLatin1String("%0"), formatDuration(left)));
        resendButton_->setActive(false);
    } else {
        updateResendButton();
        timer_.stop();
    }
    updateLayout();
}

void StartupCodePage::updateResendButton()
{
    StartupScreen* owner = screen();
    const bool unavailable = !owner || owner->secureCodeData().isDeliveryUnavailable();
    resendButton_->setText(unavailable ? tr("Code delivery unavailable") : tr("Resend Code"));
    resendButton_->setActive(!unavailable);
}

void StartupCodePage::onResendClicked()
{
    StartupScreen* owner = screen();
    if (!owner)
        return;
    auto* dialog = new SecureCodeResendDialog(owner->secureCodeData());
    connect(dialog, &SecureCodeResendDialog::resend, this,
            [this](SecureCodeData::DeliveryType type) {
                if (StartupScreen* target = screen()) {
                    target->setDeliveryType(type);
                    target->moveToPage(StartupScreen::Recaptcha);
                }
            });
    UiFacade::instance()->showDialog(dialog, true, false);
}

void StartupCodePage::onInputCodeTextChanged(QString text)
{
    codeInput_->setError(false);
    if (text.size() == codeLength())
        done();
}

bool StartupCodePage::done()
{
    StartupScreen* owner = screen();
    if (!owner || codeInput_->text().size() != codeLength())
        return false;
    setBusy(true);
    owner->setCode(codeInput_->text());
    sendAuthorization(
        *this, owner->secureCodeData(), QString(),
        [this](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
            onAuthorization(authorization);
        },
        [this](const Error& error) { onAuthorizationError(error); });
    return false;
}

void StartupCodePage::onAuthorization(
    const QSharedPointer<tl::auth::TLAuthorization>& authorization)
{
    setBusy(false);
    storePhoneAuthorization(authorization);
    cancelCodeDelivery([this] {
        if (StartupScreen* owner = screen())
            owner->setSecureCodeData(SecureCodeData());
        moveOn();
    });
}

void StartupCodePage::onAuthorizationError(const Error& error)
{
    setBusy(false);
    StartupScreen* owner = screen();
    switch (error.code()) {
        case AlreadyAuthorizedError:
            logLine(AppLog::Error, LogNormal, "already authorized");
            logoutIfAlreadyAuthorized(error);
            break;
        case CodeExpiredError:
            logLine(AppLog::Warn, LogNormal, "code expired");
            UiFacade::instance()->showInfo(tr("Code expired."), QString());
            if (owner) {
                owner->setSecureCodeData(SecureCodeData());
                owner->back();
            }
            break;
        case CodeInvalidError:
            logLine(AppLog::Warn, LogNormal, "invalid code");
            UiFacade::instance()->showInfo(
                tr("You have entered an invalid code.\nPlease try again."), QString());
            codeInput_->setError(true);
            break;
        case PasswordInvalidError:
            logLine(AppLog::Info, LogExtended, "password needed");
            moveOn();
            break;
        default:
            logRequestError("TLPAuthorizeAccount", error);
            UiFacade::instance()->showError(tr("Authorization failed."), QString());
            break;
    }
}

void StartupCodePage::cancelCodeDelivery(std::function<void()> then)
{
    setBusy(true);
    StartupScreen* owner = screen();
    const QString hash = owner ? owner->secureCodeData().deliveryId() : QString();
    send(QSharedPointer<tl::auth::TLPCancelCodeDelivery>::create(
             tl::core::TLstring(sendingPhoneNumber(config::signInPhone())),
             tl::core::TLstring(hash)),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [then](const QSharedPointer<tl::RVLVoid>&) { then(); },
             [then](const Error& error) {
                 logRequestError("TLPCancelCodeDelivery", error);
                 then();
             }),
         kCancelOptions, 0, nullptr);
}

void StartupCodePage::back()
{
    cancelCodeDelivery([this] {
        setBusy(false);
        if (StartupScreen* owner = screen()) {
            owner->setSecureCodeData(SecureCodeData());
            owner->moveToPage(StartupScreen::Phone, true);
        }
    });
}

void StartupCodePage::finish()
{
    moveOn();
}

void StartupCodePage::moveOn()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::nextPageAfterAuthorization(StartupScreen::Password));
}

int StartupCodePage::contentHeight()
{
    return codeInput_->sizeHint().height() + message_->height() + resendButton_->height() +
           2 * gui::style.px24 + gui::style.px12;
}

void StartupCodePage::layoutContent()
{
    const QRect& content = contentRect();
    message_->setMaxWidth(content.width());
    const int inputWidth = std::min(content.width(), scaled(200, gui::style.scale));
    codeInput_->setGeometry(content.left() + (content.width() - inputWidth) / 2, content.top(),
                            inputWidth, codeInput_->sizeHint().height());
    message_->move(content.left() + (content.width() - message_->width()) / 2,
                   codeInput_->geometry().bottom() + 1 + gui::style.px24);
    resendButton_->move(content.left() + (content.width() - resendButton_->width()) / 2,
                        message_->geometry().bottom() + 1 + gui::style.px12);
}

}  // namespace crv::gui
