#include "gui/signin/startuppasswordpage.h"

#include "app/core/uifacade.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "tl/schema/auth/phone.h"

namespace crv::gui {

StartupPasswordPage::StartupPasswordPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo), scaled(250, gui::style.scale))
{
    setTitle(tr("Your Password"), gui::style.fontSemibold24);
    passwordInput_ =
        new LineInput(this, tr("Password"), -1, gui::style.fontRegular17, gui::style.fontRegular11);
    passwordInput_->setEchoMode(QLineEdit::Password);
    connect(passwordInput_, &QLineEdit::textChanged, this,
            &StartupPasswordPage::onInputPasswordTextChanged);
    setFocusProxy(passwordInput_);
    description_ = new Label(this,
                             tr("Two-Step verification enabled. Your account is protected with an "
                                "additional password."),
                             gui::style.fontRegular14, Qt::AlignCenter);
    description_->setColors(Color(104, 104, 104, 255));
    onInputPasswordTextChanged(QString());
}

StartupPasswordPage::~StartupPasswordPage() = default;

void StartupPasswordPage::onInputPasswordTextChanged(QString text)
{
    passwordInput_->setError(false);
    setDoneActive(!text.isEmpty());
}

void StartupPasswordPage::initialize()
{
    setBusy(false);
    passwordInput_->clear();
    updateLayout();
}

int StartupPasswordPage::contentHeight()
{
    return passwordInput_->sizeHint().height() + gui::style.px24 + description_->height();
}

void StartupPasswordPage::layoutContent()
{
    const QRect& content = contentRect();
    passwordInput_->setGeometry(content.left(), content.top(), content.width(),
                                passwordInput_->sizeHint().height());
    description_->setMaxWidth(content.width());
    description_->move(content.left() + (content.width() - description_->width()) / 2,
                       passwordInput_->geometry().bottom() + 1 + gui::style.px24);
}

bool StartupPasswordPage::done()
{
    StartupScreen* owner = screen();
    if (!owner || passwordInput_->text().isEmpty())
        return false;
    setBusy(true);
    sendAuthorization(
        *this, owner->secureCodeData(), passwordInput_->text(),
        [this](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
            onAuthorization(authorization);
        },
        [this](const Error& error) { onAuthorizationError(error); });
    return false;
}

void StartupPasswordPage::onAuthorization(
    const QSharedPointer<tl::auth::TLAuthorization>& authorization)
{
    setBusy(false);
    storePhoneAuthorization(authorization);
    finish();
}

void StartupPasswordPage::onAuthorizationError(const Error& error)
{
    logRequestError("TLPAuthorizeAccount", error);
    setBusy(false);
    if (error.code() == PasswordInvalidError) {
        UiFacade::instance()->showError(tr("Incorrect Password"), QString());
        passwordInput_->setError(true);
        return;
    }
    UiFacade::instance()->showError(tr("Authorization failed."), QString());
}

void StartupPasswordPage::finish()
{
    if (StartupScreen* owner = screen()) {
        owner->setSecureCodeData(SecureCodeData());
        owner->moveToPage(StartupScreen::nextPageAfterAuthorization(StartupScreen::Phone));
    }
}

void StartupPasswordPage::back()
{
    if (StartupScreen* owner = screen()) {
        owner->setSecureCodeData(SecureCodeData());
        owner->toBegin();
    }
}

}  // namespace crv::gui
