#include "gui/signin/startuprecaptchapage.h"

#include "app/core/uifacade.h"
#include "gui/callmeetingdialogs/securecodedata.h"
#include "gui/signin/grecaptchawidget.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/signinfailure.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/messagebox.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"

#include <cmath>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;

// Error codes of a code request that the page tells apart.
enum SendCodeError : int {
    InvalidRecaptchaTokenError = 39,
    TooManyAttemptsError = 63,
    WrongDeliveryTypeError = 79,
};

QSharedPointer<tl::auth::TLAuthCodeDeliveryType> deliveryTypeObject(int type)
{
    switch (type) {
        case SecureCodeData::Sms:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create();
        case SecureCodeData::PhoneCall:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypePhoneCall>::create();
        default:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeCorvanto>::create();
    }
}

}  // namespace

StartupRecaptchaPage::StartupRecaptchaPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton | NoTopMargin), kNoLimit),
      contentsWidth_(scaled(100, gui::style.scale)),
      contentsHeight_(scaled(100, gui::style.scale))
{
    recaptcha_ = new GRecaptchaWidget(this);
    connect(recaptcha_, &GRecaptchaWidget::loaded, this, &StartupRecaptchaPage::onRecaptchaLoaded);
    connect(recaptcha_, &GRecaptchaWidget::error, this, &StartupRecaptchaPage::onRecaptchaError);
    connect(recaptcha_, &GRecaptchaWidget::finished, this, [this](const QString& token) {
        lastToken_ = token;
        StartupScreen* owner = this->screen();
        sendCode(owner ? owner->deliveryType() : SecureCodeData::ServiceMessage, token);
    });
    connect(recaptcha_, &GRecaptchaWidget::contentsResized, this,
            &StartupRecaptchaPage::onContentsResized);
}

StartupRecaptchaPage::~StartupRecaptchaPage() = default;

void StartupRecaptchaPage::initialize()
{
    setBusy(false);
    updateLayout();
    setDoneActive(false);
    if (recaptcha_->isLoaded())
        onRecaptchaLoaded();
}

bool StartupRecaptchaPage::isDisposable()
{
    return true;
}

void StartupRecaptchaPage::onRecaptchaLoaded()
{
    if (!recaptcha_->isLoaded())
        return;
    setDoneActive(true);
    recaptcha_->execute();
}

void StartupRecaptchaPage::onContentsResized(QSizeF size)
{
    const int w = int(std::lround(size.width()));
    const int h = int(std::lround(size.height()));
    if (w == contentsWidth_ && h == contentsHeight_)
        return;
    contentsWidth_ = w;
    contentsHeight_ = h;
    updateLayout();
}

int StartupRecaptchaPage::contentHeight()
{
    return availableContentHeight();
}

void StartupRecaptchaPage::layoutContent()
{
    const QRect& content = contentRect();
    recaptcha_->resize(content.size());
    recaptcha_->move((content.left() + content.right()) / 2 - recaptcha_->width() / 2,
                     content.top());
}

void StartupRecaptchaPage::back()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::Phone, true);
}

bool StartupRecaptchaPage::done()
{
    UiFacade::instance()->showInfo(tr("Please pass the check."), QString());
    if (recaptcha_->isLoaded()) {
        setDoneActive(true);
        recaptcha_->execute();
    }
    return false;
}

void StartupRecaptchaPage::finish() {}

void StartupRecaptchaPage::onRecaptchaError()
{
    auto* box = new MessageBox(tr("Error happened."), tr("Try Again"), tr("Back"), 0);
    connect(box, &MessageBox::confirmed, this, [this] { recaptcha_->reset(); });
    connect(box, &MessageBox::canceled, this, [this] {
        if (StartupScreen* owner = screen())
            owner->toBegin();
    });
    UiFacade::instance()->showDialog(box, false, false);
}

void StartupRecaptchaPage::sendCode(int deliveryType, const QString& token)
{
    QSharedPointer<tl::auth::TLAuthCodeDeliveryType> type = deliveryTypeObject(deliveryType);
    setBusy(true);
    StartupScreen* owner = screen();
    const QString phone = sendingPhoneNumber(owner ? owner->phoneNumber() : QString());
    using tl::core::TLstring;
    send(QSharedPointer<tl::auth::TLPSendCode>::create(
             TLstring(phone), type, TLstring(QStringLiteral("en")), TLstring(token)),
         rpc::RpcCallbackEx<tl::auth::TLSentCode>::create(
             [this](const QSharedPointer<tl::auth::TLSentCode>& sent) { onSentCode(sent); },
             [this](const Error& error) { onSendCodeError(error); }),
         kPhoneSignInOptions, 0, nullptr);
}

void StartupRecaptchaPage::onSentCode(const QSharedPointer<tl::auth::TLSentCode>& sent)
{
    setBusy(false);
    StartupScreen* owner = screen();
    if (!owner)
        return;
    const tl::auth::TL_sentCode* fields = sent ? sent->asSentCode() : nullptr;
    owner->setSecureCodeData(fields ? SecureCodeData(*fields) : SecureCodeData());
    owner->moveToPage(StartupScreen::Code, false);
}

void StartupRecaptchaPage::onSendCodeError(const Error& error)
{
    logRequestError("TLPSendCode", error);
    setBusy(false);
    if (logoutIfAlreadyAuthorized(error))
        return;
    UiFacade* facade = UiFacade::instance();
    switch (error.code()) {
        case InvalidRecaptchaTokenError:
            facade->showInfo(tr("Invalid recaptcha token."), QString());
            toPhonePage();
            return;
        case PhoneNumberInvalidError:
            facade->showInfo(tr("You have entered an invalid phone number. Please try again."),
                             QString());
            toPhonePage();
            return;
        case TooManyAttemptsError:
            facade->showInfo(tr("Too many retries. Please wait for a while."), QString());
            toPhonePage();
            return;
        case WrongDeliveryTypeError: {
            StartupScreen* owner = screen();
            const int current = owner ? owner->deliveryType() : SecureCodeData::PhoneCall;
            if (current == SecureCodeData::ServiceMessage || current == SecureCodeData::Sms) {
                const int next = current == SecureCodeData::ServiceMessage
                                     ? SecureCodeData::Sms
                                     : SecureCodeData::PhoneCall;
                owner->setDeliveryType(next);
                sendCode(next, lastToken_);
                return;
            }
            break;
        }
        default:
            break;
    }
    facade->showError(tr("Failed to send code."), QString());
    toPhonePage();
}

void StartupRecaptchaPage::toPhonePage()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::Phone, false);
}

}  // namespace crv::gui
