/*
 * Collects one mandatory name and sends no request itself: accepting passes the name to whoever is
 * connected to finished(), while cancelling tells the application manager to stop.
 */
#include "gui/callmeetingdialogs/joinmeetingcalldialog.h"

#include "base/appmanager/rvappmanager.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"

namespace crv::gui {

JoinMeetingCallDialog::JoinMeetingCallDialog(base::Context* context)
    : ContextDialog(context, tr("Join meeting call"), tr("Join"), tr("Quit"),
                    DialogMetrics(gui::style.scale, 300, 0, 30, 30))
{
    nameInput_ = new LineInput(this, tr("Your name"), config::runtimeConfig().maxFirstNameLength,
                               gui::style.fontRegular14, gui::style.fontRegular11);
    nameInput_->setMandatory(true);
    connect(nameInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(nameInput_);
    setFlag(NoCancel, true);
}

JoinMeetingCallDialog::~JoinMeetingCallDialog() = default;

// Edits of the name trigger updateAcceptButton() through the connection made in the constructor,
// so the button can follow this answer.
bool JoinMeetingCallDialog::canAccept()
{
    return nameInput_->isValid();
}

bool JoinMeetingCallDialog::onAccept()
{
    // Directly connected slots run inside this emit, before the base class receives the result.
    emit finished(nameInput_->text());
    return true;
}

bool JoinMeetingCallDialog::onCancel()
{
    // Without a manager there is nothing to stop, and the cancel is still reported as handled.
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->stop(ExitReasonQuit);
    return true;
}

int JoinMeetingCallDialog::contentHeight()
{
    return nameInput_->height();
}

void JoinMeetingCallDialog::layoutContent()
{
    nameInput_->setGeometry(0, 0, contentWidth(), nameInput_->height());
}

}  // namespace crv::gui
