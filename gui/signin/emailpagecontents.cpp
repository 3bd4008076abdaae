#include "gui/signin/emailpagecontents.h"

#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "config/authkeyrecord.h"
#include "config/runtimeconfig.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/signinfailure.h"
#include "gui/signin/startupemailpage.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/transport/void.h"

#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;
constexpr int kCentred = Qt::AlignCenter;

// Error codes the contents tell apart.
enum EmailError : int {
    AlreadyProcessedError = 10,
    TooManyAttemptsError = 63,
    ConflictError = 85,
};

void showInfo(const QString& text)
{
    UiFacade::instance()->showInfo(text, QString());
}

int centredX(int width, int inner)
{
    return (width - inner) / 2;
}

}  // namespace

// ---- base ----------------------------------------------------------------

StartupEmailPageContent::StartupEmailPageContent(StartupEmailPage* page)
    : RVWidget(page), spacing_(scaled(8, gui::style.scale))
{
}

StartupEmailPageContent::~StartupEmailPageContent() = default;

StartupEmailPage* StartupEmailPageContent::page() const
{
    return qobject_cast<StartupEmailPage*>(parentWidget());
}

void StartupEmailPageContent::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

LineInput* StartupEmailPageContent::makeInput(const QString& caption)
{
    auto* input =
        new LineInput(this, caption, -1, gui::style.fontRegular15, gui::style.fontRegular15);
    input->setMandatory(true);
    if (StartupEmailPage* owner = page())
        connect(input, &QLineEdit::textChanged, owner, &StartupEmailPage::validate);
    return input;
}

LineInput* StartupEmailPageContent::makeEmailInput()
{
    LineInput* input = makeInput(tr("Email Address"));
    input->setInputFilter(LineInput::EmailValidation, tr("Must be a valid email address"));
    return input;
}

LineInput* StartupEmailPageContent::makePasswordInput(const QString& caption)
{
    LineInput* input = makeInput(caption);
    // Read when the content is made: a configuration received later applies
    // to contents made later.
    const QString pattern =
        QStringLiteral("^\\S{%0,}$")
            .replace(QLatin1String("%0"),
                     QString::number(config::runtimeConfig().minPasswordLength));
    input->setInputPattern(pattern, tr("Must be a valid password"));
    input->setEchoMode(QLineEdit::Password);
    return input;
}

void StartupEmailPageContent::setPageBusy(bool busy)
{
    if (StartupEmailPage* owner = page())
        owner->setBusy(busy);
}

void StartupEmailPageContent::clearError(LineInput* input)
{
    input->setError(false, QString());
}

void StartupEmailPageContent::storeEmailAuthorization(
    const QSharedPointer<tl::auth::TLAuthorization>& authorization)
{
    if (base::AccountManager* accounts = base::AccountManager::instance())
        accounts->updateAuthorization(authorization, config::AuthKeyRecord::ByEmail);
}

// ---- login ---------------------------------------------------------------

LoginContent::LoginContent(StartupEmailPage* page) : StartupEmailPageContent(page)
{
    emailInput_ = makeEmailInput();
    passwordInput_ = makePasswordInput(tr("Password"));
    forgotButton_ = new TextButton(this, tr("Forgot Password?"), TextButton::LinkStyle,
                                   Color(176, 176, 176, 255), Color(0x2e, 0x7d, 0x6a, 255),
                                   gui::style.fontRegular12, kNoLimit);
    connect(forgotButton_, &AbstractButton::clicked, this, [this] {
        if (StartupEmailPage* owner = this->page())
            owner->showRecovery();
    });
    setFocusProxy(emailInput_);
}

LoginContent::~LoginContent() = default;

void LoginContent::reset()
{
    emailInput_->clear();
    passwordInput_->clear();
    clearErrors();
}

void LoginContent::clearErrors()
{
    clearError(emailInput_);
    clearError(passwordInput_);
}

int LoginContent::contentHeight()
{
    return emailInput_->sizeHint().height() + passwordInput_->sizeHint().height() +
           forgotButton_->height() + 3 * spacing_;
}

bool LoginContent::isValid()
{
    return emailInput_->isValid() && passwordInput_->isValid();
}

void LoginContent::updateLayout()
{
    const int w = width();
    emailInput_->setGeometry(0, 0, w, emailInput_->sizeHint().height());
    passwordInput_->setGeometry(0, emailInput_->geometry().bottom() + 1 + spacing_, w,
                                passwordInput_->sizeHint().height());
    forgotButton_->move(0, passwordInput_->geometry().bottom() + 1 + 2 * spacing_);
}

void LoginContent::done(std::function<void()> handOn)
{
    setPageBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::auth::TLPSignInByEmail>::create(TLstring(emailInput_->text()),
                                                            TLstring(passwordInput_->text())),
         rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(
             [this, handOn](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
                 setPageBusy(false);
                 storeEmailAuthorization(authorization);
                 handOn();
             },
             [this](const Error& error) {
                 logRequestError("TLPSignInByEmail", error);
                 setPageBusy(false);
                 logoutIfAlreadyAuthorized(error);
                 showInfo(tr("Authorization failed."));
             }),
         kPhoneSignInOptions, 0, nullptr);
}

// ---- sign-up and recovery ------------------------------------------------

SignupBaseContent::SignupBaseContent(StartupEmailPage* page, const QString& header)
    : StartupEmailPageContent(page)
{
    header_ = new Label(this, header, gui::style.fontRegular17, kCentred);
    header_->setColors(Color(32, 32, 32, 255));
    emailInput_ = makeEmailInput();
    header_->setVisible(!header.isEmpty());
    setFocusProxy(emailInput_);
}

SignupBaseContent::~SignupBaseContent() = default;

void SignupBaseContent::reset()
{
    emailInput_->clear();
    clearErrors();
}

void SignupBaseContent::clearErrors()
{
    clearError(emailInput_);
}

int SignupBaseContent::contentHeight()
{
    const int input = emailInput_->sizeHint().height();
    return header_->isEmpty() ? input : header_->height() + 2 * spacing_ + input;
}

bool SignupBaseContent::isValid()
{
    return emailInput_->isValid();
}

void SignupBaseContent::updateLayout()
{
    int top = 0;
    if (!header_->isEmpty()) {
        header_->move(centredX(width(), header_->width()), 0);
        top = header_->height() + 2 * spacing_;
    }
    emailInput_->setGeometry(0, top, width(), emailInput_->sizeHint().height());
}

void SignupBaseContent::requestCode(const QSharedPointer<tl::core::RVLRequest>& request,
                                    const char* name, bool conflictToLogin,
                                    std::function<void()> handOn)
{
    setPageBusy(true);
    send(request,
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [this, handOn](const QSharedPointer<tl::RVLVoid>&) {
                 setPageBusy(false);
                 handOn();
             },
             [this, handOn, name, conflictToLogin](const Error& error) {
                 logRequestError(name, error);
                 const int code = error.code();
                 if (code == AlreadyProcessedError) {
                     showInfo(tr("Code was sent. Please check your inbox."));
                     handOn();
                 } else if (code == TooManyAttemptsError) {
                     showInfo(tr("Too many retries. Please wait for a while."));
                 } else if (code == ConflictError && conflictToLogin) {
                     showInfo(tr("Email already registered. Please login to continue."));
                     if (StartupEmailPage* owner = page())
                         owner->showContent(StartupEmailPage::Login, true);
                 } else {
                     showInfo(tr("Failed to send email confirmation."));
                 }
                 setPageBusy(false);
             }),
         kPhoneSignInOptions, 0, nullptr);
}

SignupContent::SignupContent(StartupEmailPage* page) : SignupBaseContent(page, QString()) {}

SignupContent::~SignupContent() = default;

void SignupContent::done(std::function<void()> handOn)
{
    const QString email = emailInput()->text();
    if (StartupEmailPage* owner = page())
        owner->setEmail(email);
    requestCode(
        QSharedPointer<tl::auth::TLPRequestEmailConfirmation>::create(tl::core::TLstring(email)),
        "TLPRequestEmailConfirmation", true, std::move(handOn));
}

PasswordRecoveryContent::PasswordRecoveryContent(StartupEmailPage* page)
    : SignupBaseContent(page, QString())
{
}

PasswordRecoveryContent::~PasswordRecoveryContent() = default;

void PasswordRecoveryContent::done(std::function<void()> handOn)
{
    const QString email = emailInput()->text();
    if (StartupEmailPage* owner = page())
        owner->setEmail(email);
    requestCode(QSharedPointer<tl::auth::TLPRequestEmailPasswordRecovery>::create(
                    tl::core::TLstring(email)),
                "TLPRequestEmailPasswordRecovery", false, std::move(handOn));
}

// ---- verification --------------------------------------------------------

VerificationBaseContent::VerificationBaseContent(StartupEmailPage* page,
                                                 const QString& passwordCaption,
                                                 const QString& confirmationCaption)
    : StartupEmailPageContent(page)
{
    title_ = new Label(this, QString(), gui::style.fontRegular17, kCentred);
    title_->setColors(Color(32, 32, 32, 255));
    subtitle_ = new Label(this, QString(), gui::style.fontRegular15, kCentred);
    subtitle_->setColors(Color(130, 130, 130, 255));
    codeInput_ = makeInput(tr("Verification Code"));
    passwordInput_ = makePasswordInput(passwordCaption);
    confirmationInput_ = makeInput(confirmationCaption);
    confirmationInput_->setEchoMode(QLineEdit::Password);
    setFocusProxy(codeInput_);
}

VerificationBaseContent::~VerificationBaseContent() = default;

void VerificationBaseContent::reset()
{
    codeInput_->clear();
    passwordInput_->clear();
    confirmationInput_->clear();
    clearErrors();
    setVerified(false);
}

void VerificationBaseContent::clearErrors()
{
    clearError(codeInput_);
    clearError(passwordInput_);
    clearError(confirmationInput_);
}

bool VerificationBaseContent::isValid()
{
    return codeInput_->isValid() && passwordInput_->isValid();
}

void VerificationBaseContent::setVerified(bool verified)
{
    verified_ = verified;
    if (verified) {
        title_->setText(tr("Email Verified"));
        subtitle_->setText(tr("Your email address was successfully verified"));
    } else {
        title_->setText(tr("Verify Your Email Address"));
        subtitle_->setText(
            tr("Enter the verification code we sent you by email\nand select your password"));
    }
    codeInput_->setVisible(!verified);
    passwordInput_->setVisible(!verified);
    confirmationInput_->setVisible(!verified);
    updateLayout();
    update();
}

bool VerificationBaseContent::passwordsMatch()
{
    if (passwordInput_->text() == confirmationInput_->text())
        return true;
    confirmationInput_->setError(true, tr("Passwords do not match"));
    return false;
}

int VerificationBaseContent::iconHeight() const
{
    const RVPixmap* icon = gui::style.pixmap(icons::kEmailConfirmed);
    return icon ? icon->height() : 0;
}

int VerificationBaseContent::contentHeight()
{
    if (verified_)
        return iconHeight() + title_->height() + subtitle_->height() + 3 * spacing_;
    return title_->height() + subtitle_->height() + codeInput_->sizeHint().height() +
           passwordInput_->sizeHint().height() + confirmationInput_->sizeHint().height() +
           7 * spacing_;
}

void VerificationBaseContent::updateLayout()
{
    const int w = width();
    if (verified_) {
        title_->move(centredX(w, title_->width()), iconHeight() + 2 * spacing_);
        subtitle_->move(centredX(w, subtitle_->width()), title_->y() + title_->height() + spacing_);
        return;
    }
    title_->move(centredX(w, title_->width()), 0);
    subtitle_->move(centredX(w, subtitle_->width()), title_->height() + spacing_);
    int top = subtitle_->y() + subtitle_->height() + 4 * spacing_;
    for (LineInput* input : {codeInput_, passwordInput_, confirmationInput_}) {
        input->setGeometry(0, top, w, input->sizeHint().height());
        top += input->height() + spacing_;
    }
}

void VerificationBaseContent::paintEvent(QPaintEvent*)
{
    if (!verified_)
        return;
    const RVPixmap* icon = gui::style.pixmap(icons::kEmailConfirmed);
    if (!icon || icon->isNull())
        return;
    QPainter p(this);
    p.drawPixmap(centredX(width(), icon->width()), 0, icon->pixmap());
}

void VerificationBaseContent::sendVerification(const QSharedPointer<tl::core::RVLRequest>& request,
                                               const char* name, std::function<void()> handOn,
                                               std::function<void(const Error&)> onError)
{
    if (!passwordsMatch())
        return;
    setPageBusy(true);
    send(request,
         rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(
             [this, handOn](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
                 setVerified(true);
                 setPageBusy(false);
                 storeEmailAuthorization(authorization);
                 handOn();
             },
             [this, name, onError](const Error& error) {
                 logRequestError(name, error);
                 setPageBusy(false);
                 onError(error);
             }),
         kPhoneSignInOptions, 0, nullptr);
}

SignupVerificationContent::SignupVerificationContent(StartupEmailPage* page)
    : VerificationBaseContent(page, tr("Password"), tr("Confirm Password"))
{
}

SignupVerificationContent::~SignupVerificationContent() = default;

void SignupVerificationContent::done(std::function<void()> handOn)
{
    StartupEmailPage* owner = page();
    using tl::core::TLstring;
    sendVerification(
        QSharedPointer<tl::auth::TLPSignUpByEmail>::create(
            TLstring(owner ? owner->email() : QString()), TLstring(passwordInput()->text()),
            TLstring(codeInput()->text())),
        "TLPSignUpByEmail", std::move(handOn), [this](const Error& error) {
            if (logoutIfAlreadyAuthorized(error))
                return;
            switch (error.code()) {
                case TooManyAttemptsError:
                    showInfo(tr("Too many retries.\nPlease start over"));
                    startOver();
                    break;
                case CodeExpiredError:
                    showInfo(tr("Code expired.\nPlease start over."));
                    startOver();
                    break;
                case CodeInvalidError:
                    showInfo(tr("You have entered an invalid code.\nPlease try again."));
                    break;
                default:
                    showInfo(tr("Authorization failed."));
                    break;
            }
        });
}

void SignupVerificationContent::startOver()
{
    codeInput()->clear();
    passwordInput()->clear();
    confirmationInput()->clear();
    clearErrors();
    setVerified(false);
    if (StartupEmailPage* owner = page())
        owner->showContent(StartupEmailPage::Signup, true);
}

RecoveryVerificationContent::RecoveryVerificationContent(StartupEmailPage* page)
    : VerificationBaseContent(page, tr("New Password"), tr("Confirm New Password"))
{
}

RecoveryVerificationContent::~RecoveryVerificationContent() = default;

void RecoveryVerificationContent::done(std::function<void()> handOn)
{
    StartupEmailPage* owner = page();
    using tl::core::TLstring;
    sendVerification(QSharedPointer<tl::auth::TLPResetEmailPassword>::create(
                         TLstring(owner ? owner->email() : QString()),
                         TLstring(codeInput()->text()), TLstring(passwordInput()->text())),
                     "TLPResetEmailPassword", std::move(handOn),
                     [](const Error&) { showInfo(tr("Password reset failed.")); });
}

}  // namespace crv::gui
