/*
 * The dialog takes a new local passcode in two masked inputs and stores it through the application
 * services. Editing either input re-evaluates the accept button, but the two texts are compared
 * only on saving.
 */
#include "gui/accountdialogs/passcodedialog.h"

#include "app/core/appservices.h"
#include "gui/accountdialogs/secretinputs.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"

namespace crv::gui {

PasscodeDialog::PasscodeDialog()
    : Dialog(tr("Local Passcode"), QStringLiteral("dlg_passcode"), tr("Save"), tr("Close"),
             gui::style.smallDialog)
{
    const auto makeInput = [this](const QString& caption) {
        auto* input = new LineInput(this, caption, kMaxLength, gui::style.fontRegular14,
                                    gui::style.fontRegular11, 0, LineInput::NoFilter);
        input->setEchoMode(QLineEdit::Password);
        connect(input, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
        return input;
    };
    passcodeInput_ = makeInput(tr("Passcode"));
    repeatInput_ = makeInput(tr("Repeat Passcode"));
    setFocusProxy(passcodeInput_);
    clearOnFinish(this, {passcodeInput_, repeatInput_});
}

PasscodeDialog::~PasscodeDialog() = default;

bool PasscodeDialog::canAccept()
{
    // Only the first input counts here: "1234" with "12" below it enables the button, and
    // onAccept() then refuses the pair.
    return !passcodeInput_->text().isEmpty();
}

bool PasscodeDialog::onAccept()
{
    if (passcodeInput_->text() != repeatInput_->text()) {
        // Returning false keeps the dialog open with both texts in place, so the user can correct
        // them.
        repeatInput_->setError(true, QString());
        return false;
    }
    AppServices::instance()->setPasscode(QString::fromUtf8(passcodeInput_->text().toUtf8()));
    return true;
}

int PasscodeDialog::contentHeight()
{
    return passcodeInput_->sizeHint().height() + repeatInput_->sizeHint().height() +
           gui::style.px16;
}

void PasscodeDialog::layoutContent()
{
    passcodeInput_->setGeometry(0, 0, width(), passcodeInput_->sizeHint().height());
    // The gap is counted from the last pixel row of the first input: with a height of 40 and a gap
    // of 16, the second starts at 39 + 16 = 55.
    repeatInput_->setGeometry(0,
                              passcodeInput_->y() + passcodeInput_->height() - 1 + gui::style.px16,
                              width(), repeatInput_->sizeHint().height());
}

}  // namespace crv::gui
