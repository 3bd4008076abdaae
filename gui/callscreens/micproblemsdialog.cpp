/*
 * Asks the user to deal with a silent microphone and remembers whether to ask again. Both buttons
 * go through storeSetting() before they emit their signal, so a handler that reads the calls
 * configuration already finds the new value.
 */
#include "gui/callscreens/micproblemsdialog.h"

#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"

namespace crv::gui {

MicProblemsDialog::MicProblemsDialog()
    : Dialog(tr("Your microphone isn't working."), QString(), tr("Show settings"), tr("Close"),
             DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      label_(new Label(this,
                       tr("Please connect/select a different device or try reconnecting this one"),
                       gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter, -1)),
      checkbox_(new Checkbox(this, tr("Don't show it anymore"), gui::style.fontRegular14,
                             gui::style.px16))
{
    // A notice over the running call: its buttons stay within reach.
    setFlag(Modeless, true);
}

MicProblemsDialog::~MicProblemsDialog() = default;

bool MicProblemsDialog::dontShowAgain() const
{
    return checkbox_->isChecked();
}

void MicProblemsDialog::storeSetting()
{
    // Changes one value in a copy of the whole configuration, so the other call settings are
    // written back as they were. The flag is the inverse of the box: ticked stores false.
    config::CallsConfig copy = config::callsConfig();
    copy.setShowMicProblemDialog(!dontShowAgain());
    config::setCallsConfig(copy);
}

bool MicProblemsDialog::onAccept()
{
    storeSetting();
    emit showSettingsPressed();
    return true;
}

bool MicProblemsDialog::onCancel()
{
    storeSetting();
    emit closed();
    return true;
}

int MicProblemsDialog::contentHeightForWidth(int)
{
    // Ignores the width passed in and measures with metrics().width, as layoutContent() does; the
    // two must use the same width and gap, or the text and the checkbox no longer fit the reported
    // height.
    return label_->heightForWidth(metrics().width) + gui::style.px16 +
           checkbox_->sizeHint().height();
}

void MicProblemsDialog::layoutContent()
{
    const int c = metrics().width;
    const int h = label_->heightForWidth(c);
    label_->setGeometry(0, 0, c, h);
    checkbox_->resize(checkbox_->sizeHint());
    checkbox_->move(0, h + gui::style.px16);
}

}  // namespace crv::gui
