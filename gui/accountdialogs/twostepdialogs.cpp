#include "gui/accountdialogs/twostepdialogs.h"

#include "app/core/applog.h"
#include "app/core/patterns.h"
#include "app/core/uifacade.h"
#include "gui/accountdialogs/secretinputs.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/account/account.h"
#include "tl/schema/transport/void.h"

#include <QCoreApplication>
#include <QRegularExpressionValidator>

namespace crv::gui {

namespace {

constexpr int kNoLimit = 0xffffff;
const rpc::RequestOptions kOptions{5000, 3};

const Color kAccent(46, 125, 106, 255);
const Color kInactive(176, 176, 176, 255);
const Color kNoticeText(104, 104, 104, 255);

// An input of these dialogs: no length limit, the 14 px text and 11 px
// caption fonts.
LineInput* makeInput(QWidget* parent, const QString& caption, bool password)
{
    auto* input = new LineInput(parent, caption, -1, gui::style.fontRegular14,
                                gui::style.fontRegular11, 0, LineInput::NoFilter);
    if (password)
        input->setEchoMode(QLineEdit::Password);
    return input;
}

Label* makeNotice(QWidget* parent, const QString& text)
{
    auto* label = new Label(parent, text, gui::style.fontRegular13);
    label->setColors(kNoticeText);
    return label;
}

// The address pattern as the input's own validator: edits after which the
// text could no longer match are refused.
void setEmailValidator(LineInput* input)
{
    input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(base::emailPattern()), input));
}

bool isAcceptable(const LineInput* input)
{
    const QValidator* validator = input->validator();
    QString text = input->text();
    int position = 0;
    return !text.isEmpty() &&
           (!validator || validator->validate(text, position) == QValidator::Acceptable);
}

// One line without a category: the request's name and the error's.
void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

// The bottom edge of a widget, as the stacked layouts count it.
int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height() - 1;
}

template <class Answer>
rpc::RpcAbstractCallbackPtr callback(std::function<void()> onDone,
                                     std::function<void(const Error&)> onError)
{
    return rpc::RpcCallbackEx<Answer>::create([onDone](const QSharedPointer<Answer>&) { onDone(); },
                                              std::move(onError));
}

void showAsDialog(Dialog* dialog)
{
    UiFacade::instance()->showDialog(dialog, true, false);
}

// The error handler of a dialog that any failure ends: the log line when a
// request name is given, the box, then closed. The dialog sends the request,
// so the handler never outlives it.
std::function<void(const Error&)> failureCloses(Dialog* dialog, const QString& text,
                                                const char* request = nullptr)
{
    return [dialog, text, request](const Error& error) {
        if (request)
            logFailure(request, error);
        UiFacade::instance()->showError(text, QString());
        dialog->close();
    };
}

}  // namespace

// ---- the settings item ----------------------------------------------------

void showTwoStepVerification()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    if (!accounts)
        return;
    accounts->getPasswordSettings(
        [](const base::AccountPasswordSettings& settings) {
            if (!settings.isEmailConfirmed()) {
                showAsDialog(new TwoAuthDialog(settings, QString()));
                return;
            }
            UiFacade::instance()->askAccountPassword([settings](const QString& password) {
                base::AccountManager* manager = base::AccountManager::instance();
                if (!manager)
                    return;
                manager->verifyPassword(
                    password,
                    [settings, typed = std::make_shared<SecretText>(password)] {
                        showAsDialog(new TwoAuthDialog(settings, typed->text()));
                    },
                    [] {
                        UiFacade::instance()->showInfo(
                            QCoreApplication::translate("QWidget", "Incorrect Password"),
                            QString());
                    });
            });
        },
        [] { showAsDialog(new EnableTwoStepVerificationDialog); });
}

// ---- password prompt --------------------------------------------------------

TwoAuthPasswordDialog::TwoAuthPasswordDialog(const base::AccountPasswordSettings& settings,
                                             Callback callback)
    : Dialog(tr("Enter Your Password"), QStringLiteral("dlg_account_password"), tr("OK"),
             tr("Close"), gui::style.smallDialog),
      callback_(std::move(callback)),
      settings_(settings)
{
    passwordInput_ = makeInput(this, QStringLiteral("Password"), true);
    hintLabel_ = new Label(this, QString(), gui::style.fontRegular13);
    recoveryLink_ = new TextButton(this, tr("Forgot password"), TextButton::LinkStyle, kAccent,
                                   kInactive, gui::style.fontRegular14, kNoLimit);
    if (hasHint())
        hintLabel_->setText(tr("Hint: ") + Label::plainText(settings_.hint()));
    hintLabel_->setVisible(hasHint());
    recoveryLink_->setVisible(settings_.isEmailConfirmed());
    connect(passwordInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(recoveryLink_, &AbstractButton::clicked, this, &TwoAuthPasswordDialog::requestRecovery);
    setFocusProxy(passwordInput_);
    clearOnFinish(this, {passwordInput_});
}

TwoAuthPasswordDialog::~TwoAuthPasswordDialog() = default;

bool TwoAuthPasswordDialog::canAccept()
{
    return !passwordInput_->text().isEmpty();
}

bool TwoAuthPasswordDialog::onAccept()
{
    if (callback_)
        callback_(passwordInput_->text());
    return true;
}

int TwoAuthPasswordDialog::contentHeightForWidth(int)
{
    int height = passwordInput_->sizeHint().height();
    if (hasHint())
        height += gui::style.px16 + hintLabel_->height();
    if (settings_.isEmailConfirmed())
        height += gui::style.px16 + recoveryLink_->height();
    return height;
}

void TwoAuthPasswordDialog::layoutContent()
{
    passwordInput_->setGeometry(0, 0, width(), passwordInput_->sizeHint().height());
    const QWidget* above = passwordInput_;
    if (hasHint()) {
        hintLabel_->move(0, bottomOf(above) + gui::style.px16);
        above = hintLabel_;
    }
    if (settings_.isEmailConfirmed())
        recoveryLink_->move(0, bottomOf(above) + gui::style.px16);
}

void TwoAuthPasswordDialog::requestRecovery()
{
    setBusy(true);
    send(QSharedPointer<tl::account::TLPRequestTwoAuthPasswordRecovery>::create(),
         callback<tl::RVLVoid>(
             [this] {
                 showAsDialog(new TwoAuthRecoverPasswordDialog);
                 close();
             },
             [this](const Error&) {
                 UiFacade::instance()->showError(tr("Error happened"), QString());
                 setBusy(false);
             }),
         kOptions, 0, nullptr);
}

// ---- reset by code ----------------------------------------------------------

TwoAuthRecoverPasswordDialog::TwoAuthRecoverPasswordDialog()
    : Dialog(tr("Password Reset"), QStringLiteral("dlg_recover_account_password"), tr("Reset"),
             tr("Close"), gui::style.smallDialog)
{
    codeInput_ = makeInput(this, tr("Code"), false);
    noticeLabel_ = makeNotice(this, tr("We sent a code to your recovery e-mail."));
    connect(codeInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(codeInput_);
    clearOnFinish(this, {codeInput_});
}

TwoAuthRecoverPasswordDialog::~TwoAuthRecoverPasswordDialog() = default;

qint32 TwoAuthRecoverPasswordDialog::codeOf(const QString& text)
{
    bool ok = false;
    const int code = text.toInt(&ok, 10);
    return ok ? code : 0;
}

bool TwoAuthRecoverPasswordDialog::canAccept()
{
    return !codeInput_->text().isEmpty();
}

bool TwoAuthRecoverPasswordDialog::onAccept()
{
    setBusy(true);
    send(QSharedPointer<tl::account::TLPResetTwoAuthPassword>::create(
             tl::core::TLint(codeOf(codeInput_->text()))),
         callback<tl::RVLVoid>(
             [this] {
                 UiFacade::instance()->showInfo(tr("Two-step verification was disabled."),
                                                QString());
                 close();
             },
             [this](const Error& error) {
                 logFailure("TLPResetPassword", error);
                 setBusy(false);
                 UiFacade::instance()->showError(tr("Error happened"), QString());
                 close();
             }),
         kOptions, 0, nullptr);
    return false;
}

int TwoAuthRecoverPasswordDialog::contentHeightForWidth(int width)
{
    return codeInput_->sizeHint().height() + gui::style.px8 + noticeLabel_->heightForWidth(width);
}

void TwoAuthRecoverPasswordDialog::layoutContent()
{
    noticeLabel_->setMaxWidth(width());
    noticeLabel_->move(0, 0);
    codeInput_->setGeometry(0, bottomOf(noticeLabel_) + gui::style.px8, width(),
                            codeInput_->sizeHint().height());
}

// ---- enabling -----------------------------------------------------------------

EnableTwoStepVerificationDialog::EnableTwoStepVerificationDialog()
    : Dialog(tr("Two-Step Verification"), QStringLiteral("dlg_enable_twostepverification"),
             tr("OK"), tr("Close"), gui::style.twoStepDialog)
{
    content_ = new Content(this);
    setContentWidget(content_);
    clearOnFinish(this, {content_->passwordInput(), content_->repeatInput()});
}

EnableTwoStepVerificationDialog::~EnableTwoStepVerificationDialog() = default;

bool EnableTwoStepVerificationDialog::canAccept()
{
    return !content_->passwordInput()->text().isEmpty() &&
           !content_->repeatInput()->text().isEmpty() && !content_->emailInput()->text().isEmpty();
}

bool EnableTwoStepVerificationDialog::onAccept()
{
    if (content_->passwordInput()->text() != content_->repeatInput()->text()) {
        content_->repeatInput()->setError(true, QString());
        return false;
    }
    if (!isAcceptable(content_->emailInput())) {
        content_->emailInput()->setError(true, QString());
        return false;
    }
    setBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::account::TLPSetNewTwoAuthPasswordWithEmail>::create(
             TLstring(content_->passwordInput()->text()), TLstring(content_->hintInput()->text()),
             TLstring(content_->emailInput()->text())),
         callback<tl::RVLVoid>(
             [this] {
                 UiFacade::instance()->showInfo(tr("Two-step verification enabled."), QString());
                 close();
             },
             failureCloses(this, tr("Error happened"))),
         kOptions, 0, nullptr);
    return false;
}

int EnableTwoStepVerificationDialog::innerWidth(int width) const
{
    return width - gui::style.px8 - gui::style.px5;
}

int EnableTwoStepVerificationDialog::contentHeightForWidth(int width)
{
    return content_->heightForWidth(innerWidth(width));
}

void EnableTwoStepVerificationDialog::layoutContent()
{
    content_->updateLayout(innerWidth(width()));
}

EnableTwoStepVerificationDialog::Content::Content(EnableTwoStepVerificationDialog* dialog)
    : RVWidget(dialog), dialog_(dialog)
{
    passwordInput_ = makeInput(this, QWidget::tr("Enter password"), true);
    repeatInput_ = makeInput(this, QWidget::tr("Re-enter password"), true);
    label_ = makeNotice(this, QWidget::tr("This password will be required when you log in on a new "
                                          "device in addition to the security code."));
    hintInput_ = makeInput(this, QWidget::tr("Enter password hint"), false);
    emailInput_ = makeInput(this, QWidget::tr("Recovery E-Mail"), false);
    setEmailValidator(emailInput_);
    for (LineInput* input : {passwordInput_, repeatInput_, hintInput_, emailInput_})
        connect(input, &QLineEdit::textChanged, dialog_, &Dialog::updateAcceptButton);
    setFocusProxy(passwordInput_);
}

EnableTwoStepVerificationDialog::Content::~Content() = default;

int EnableTwoStepVerificationDialog::Content::heightForWidth(int width) const
{
    int height = 4 * gui::style.px8 + label_->heightForWidth(width);
    for (const LineInput* input : {passwordInput_, repeatInput_, hintInput_})
        height += input->sizeHint().height();
    return height + hintInput_->sizeHint().height();
}

void EnableTwoStepVerificationDialog::Content::updateLayout(int width)
{
    label_->setMaxWidth(width);
    const int gap = gui::style.px8;
    int y = 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{passwordInput_, repeatInput_, label_,
                                                           hintInput_, emailInput_}) {
        if (auto* input = qobject_cast<LineInput*>(widget)) {
            // The address takes the hint's height.
            const LineInput* sized = input == emailInput_ ? hintInput_ : input;
            input->setGeometry(0, y, width, sized->sizeHint().height());
        } else {
            widget->move(0, y);
        }
        y = bottomOf(widget) + gap;
    }
    resize(width, emailInput_->y() + emailInput_->height());
}

// ---- settings menu --------------------------------------------------------------

TwoAuthDialog::TwoAuthDialog(const base::AccountPasswordSettings& settings, const QString& password)
    : Dialog(tr("Two-Step Verification"), QString(), QString(), tr("Close"), gui::style.smallDialog)
{
    const auto button = [this](const QString& text) {
        return new TextButton(this, text, TextButton::NoFlags, kAccent, kInactive,
                              gui::style.fontRegular14, kNoLimit);
    };
    changePasswordButton_ = button(tr("Change Password"));
    changeEmailButton_ = button(tr("Change Recovery E-Mail"));
    turnOffButton_ = button(tr("Turn Password Off"));
    turnOffButton_->setTextColor(Color(192, 47, 29, 255));

    // Each action keeps its own copy of the password, overwritten with it.
    connect(changePasswordButton_, &AbstractButton::clicked, this,
            [this, held = std::make_shared<SecretText>(password)] {
                showAsDialog(new TwoAuthChangePasswordDialog(held->text(), [](const QString&) {
                    UiFacade::instance()->showInfo(TwoAuthDialog::tr("Done"), QString());
                }));
                close();
            });
    connect(changeEmailButton_, &AbstractButton::clicked, this,
            [this, settings, held = std::make_shared<SecretText>(password)] {
                showAsDialog(new RecoveryEmailDialog(held->text(), settings.obfuscatedEmail()));
                close();
            });
    connect(turnOffButton_, &AbstractButton::clicked, this,
            [this, held = std::make_shared<SecretText>(password)] { turnOff(held->text()); });
}

TwoAuthDialog::~TwoAuthDialog() = default;

int TwoAuthDialog::contentHeight()
{
    return changePasswordButton_->height() + changeEmailButton_->height() +
           turnOffButton_->height();
}

void TwoAuthDialog::layoutContent()
{
    changePasswordButton_->move(0, 0);
    changeEmailButton_->move(0, changePasswordButton_->y() + changePasswordButton_->height());
    turnOffButton_->move(0, changeEmailButton_->y() + changeEmailButton_->height());
}

void TwoAuthDialog::turnOff(const QString& password)
{
    setBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::account::TLPUpdateTwoAuthPassword>::create(TLstring(password),
                                                                       TLstring(), TLstring()),
         callback<tl::RVLVoid>(
             [this] {
                 UiFacade::instance()->showInfo(tr("Two-step verification disabled"), QString());
                 close();
             },
             [this](const Error&) {
                 UiFacade::instance()->showError(tr("Error happened"), QString());
                 setBusy(false);
             }),
         kOptions, 0, nullptr);
}

// ---- password change ----------------------------------------------------------

TwoAuthChangePasswordDialog::TwoAuthChangePasswordDialog(const QString& currentPassword,
                                                         Callback callback)
    : Dialog(tr("Two-Step Verification Password"), QStringLiteral("dlg_change_account_password"),
             tr("OK"), tr("Close"), gui::style.smallDialog),
      currentPassword_(std::make_unique<SecretText>(currentPassword)),
      callback_(std::move(callback))
{
    passwordInput_ = makeInput(this, tr("Enter password"), true);
    repeatInput_ = makeInput(this, tr("Re-enter password"), true);
    hintInput_ = makeInput(this, tr("Enter password hint"), false);
    label_ = makeNotice(this, tr("This password will be required when you log in on a new device "
                                 "in addition to the security code."));
    for (LineInput* input : {passwordInput_, repeatInput_, hintInput_})
        connect(input, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(passwordInput_);
    clearOnFinish(this, {passwordInput_, repeatInput_});
}

TwoAuthChangePasswordDialog::~TwoAuthChangePasswordDialog() = default;

bool TwoAuthChangePasswordDialog::canAccept()
{
    return !passwordInput_->text().isEmpty() && !repeatInput_->text().isEmpty();
}

bool TwoAuthChangePasswordDialog::onAccept()
{
    if (passwordInput_->text() != repeatInput_->text()) {
        repeatInput_->setError(true, QString());
        return false;
    }
    setBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::account::TLPUpdateTwoAuthPassword>::create(
             TLstring(currentPassword_->text()), TLstring(passwordInput_->text()),
             TLstring(hintInput_->text())),
         callback<tl::RVLVoid>(
             [this] {
                 if (callback_)
                     callback_(passwordInput_->text());
                 close();
             },
             failureCloses(this, tr("Error happened"))),
         kOptions, 0, nullptr);
    return false;
}

int TwoAuthChangePasswordDialog::contentHeightForWidth(int width)
{
    int height = 3 * gui::style.px8 + label_->heightForWidth(width);
    for (const LineInput* input : {passwordInput_, repeatInput_, hintInput_})
        height += input->sizeHint().height();
    return height;
}

void TwoAuthChangePasswordDialog::layoutContent()
{
    label_->setMaxWidth(width());
    int y = 0;
    for (LineInput* input : {passwordInput_, repeatInput_, hintInput_}) {
        input->setGeometry(0, y, width(), input->sizeHint().height());
        y = bottomOf(input) + gui::style.px8;
    }
    label_->move(0, y);
}

// ---- recovery address -----------------------------------------------------------

RecoveryEmailDialog::RecoveryEmailDialog(const QString& password, const QString& currentEmail)
    : Dialog(tr("Recovery E-Mail"), QStringLiteral("dlg_recovery_email"), tr("Save"), tr("Close"),
             gui::style.smallDialog),
      password_(std::make_unique<SecretText>(password)),
      currentEmail_(currentEmail)
{
    emailInput_ = makeInput(this, currentEmail_.isEmpty() ? tr("E-Mail") : tr("New E-Mail"), false);
    setEmailValidator(emailInput_);
    const QString current = currentEmail_.isEmpty() ? QString()
                                                    : tr("Current e-mail: %0. ")
                                                          .replace(QLatin1String("%0"),
                                                                   Label::plainText(currentEmail_));
    noticeLabel_ = makeNotice(
        this,
        tr("%0Please add your valid e-mail. It is the only way to recover a forgotten password.")
            .replace(QLatin1String("%0"), current));
    connect(emailInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    // The kit marks an address the pattern does not accept once the input
    // loses the focus.
    connect(emailInput_, &LineInput::focusOut, this, [this] {
        if (!emailInput_->text().isEmpty() && !isComplete())
            emailInput_->setError(true, QString());
    });
    setFocusProxy(emailInput_);
}

RecoveryEmailDialog::~RecoveryEmailDialog() = default;

bool RecoveryEmailDialog::isComplete() const
{
    return isAcceptable(emailInput_);
}

bool RecoveryEmailDialog::canAccept()
{
    return isComplete();
}

bool RecoveryEmailDialog::onAccept()
{
    setBusy(true);
    using tl::core::TLstring;
    send(
        QSharedPointer<tl::account::TLPUpdateTwoAuthPasswordRecoveryEmail>::create(
            TLstring(emailInput_->text()), TLstring(password_->text())),
        callback<tl::RVLVoid>([this] { close(); }, failureCloses(this, tr("Error happened"),
                                                                 "TLPUpdatePasswordRecoveryEmail")),
        kOptions, 0, nullptr);
    return false;
}

bool RecoveryEmailDialog::onCancel()
{
    return true;
}

int RecoveryEmailDialog::contentHeightForWidth(int width)
{
    return emailInput_->sizeHint().height() + gui::style.px8 + noticeLabel_->heightForWidth(width);
}

void RecoveryEmailDialog::layoutContent()
{
    emailInput_->setGeometry(0, 0, width(), emailInput_->sizeHint().height());
    noticeLabel_->setMaxWidth(width());
    noticeLabel_->move(0, bottomOf(emailInput_) + gui::style.px8);
}

}  // namespace crv::gui
