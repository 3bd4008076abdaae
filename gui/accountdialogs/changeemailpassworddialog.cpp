/*
 * Takes the current password and the new one twice, and sends the change to the server. The
 * pattern built in the constructor governs all three inputs, canAccept enables Save from the first
 * two, and onAccept compares the confirmation before it sends. From then on the dialog stays busy
 * until one of the two callbacks closes it.
 */
#include "gui/accountdialogs/changeemailpassworddialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/secretinputs.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/transport/void.h"

#include <QRegularExpressionValidator>

namespace crv::gui {

const QString ChangeEmailPasswordDialog::kPasswordPattern = QStringLiteral("^\\S{%0,}$");

ChangeEmailPasswordDialog::ChangeEmailPasswordDialog()
    : Dialog(tr("Change Account Password"), QStringLiteral("dlg_emailpassword"), tr("Save"),
             tr("Close"), gui::style.dialog)
{
    // The replacement works on a copy, so the shared constant keeps its %0. With a minimum length
    // of 6 the pattern becomes ^\S{6,}$, which takes "abcdef" but neither "abcde" nor "abc def".
    const QString pattern =
        QString(kPasswordPattern)
            .replace(QLatin1String("%0"),
                     QString::number(config::runtimeConfig().minPasswordLength));
    const auto makeInput = [this, &pattern](const QString& caption) {
        auto* input = new LineInput(this, caption, -1, gui::style.fontRegular14,
                                    gui::style.fontRegular11, 0, LineInput::NoFilter);
        input->setEchoMode(QLineEdit::Password);
        input->setInputPattern(pattern, tr("Must be a valid password"));
        // The same pattern refuses every edit after which the text could no
        // longer match: a blank is neither typed nor pasted.
        input->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), input));
        connect(input, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
        return input;
    };
    currentInput_ = makeInput(tr("Password"));
    newInput_ = makeInput(tr("New Password"));
    confirmInput_ = makeInput(tr("Confirm New Password"));
    // Empty passwords are not valid ones.
    currentInput_->setMandatory(true);
    newInput_->setMandatory(true);
    setFocusProxy(currentInput_);
    clearOnFinish(this, {currentInput_, newInput_, confirmInput_});
}

ChangeEmailPasswordDialog::~ChangeEmailPasswordDialog() = default;

bool ChangeEmailPasswordDialog::canAccept()
{
    // The confirmation is left out on purpose of the button state: Save can be active while the
    // two new passwords differ, and onAccept finds the mismatch.
    return currentInput_->isValid() && newInput_->isValid();
}

bool ChangeEmailPasswordDialog::onAccept()
{
    // A mismatch marks the confirmation and keeps the dialog open with what was typed; nothing has
    // been sent and the busy state is not yet set.
    if (newInput_->text() != confirmInput_->text()) {
        confirmInput_->setError(true, QString());
        return false;
    }
    // Nothing here clears the busy state again, because success and failure both close the dialog;
    // a callback that kept it open would have to clear it.
    setBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::auth::TLPChangeEmailPassword>::create(TLstring(currentInput_->text()),
                                                                  TLstring(newInput_->text())),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [this](const QSharedPointer<tl::RVLVoid>&) { close(); },
             [this](const Error& error) {
                 // The error's details go to the log only, and the user sees a general message.
                 // The dialog closes on every error, so another try means opening it again.
                 AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                          "TLPChangeEmailPassword", error.toString());
                 UiFacade::instance()->showError(tr("Error happened"), QString());
                 close();
             }),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
    return false;
}

int ChangeEmailPasswordDialog::contentHeight()
{
    return currentInput_->sizeHint().height() + newInput_->sizeHint().height() +
           confirmInput_->sizeHint().height() + 2 * gui::style.px16;
}

void ChangeEmailPasswordDialog::layoutContent()
{
    int y = 0;
    for (LineInput* input : {currentInput_, newInput_, confirmInput_}) {
        input->setGeometry(0, y, width(), input->sizeHint().height());
        // The gap counts from the input's last pixel row: with inputs 40 high and px16 at 16 the
        // tops are 0, 55 and 110, which ends at 150, within the 152 from contentHeight.
        y = input->y() + input->height() - 1 + gui::style.px16;
    }
}

}  // namespace crv::gui
