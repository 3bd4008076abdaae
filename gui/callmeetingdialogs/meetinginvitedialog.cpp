/*
 * Lets the user tick people in a searchable list and passes them on as new participants of a
 * scheduled meeting. The list's selection is the only record of the choice: it sets the title,
 * decides whether the dialog can be accepted and is what onAccept() sends.
 */
#include "gui/callmeetingdialogs/meetinginvitedialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"

namespace crv::gui {

// model_ can take context() in the initialiser list because the base is built before the members.
MeetingInviteDialog::MeetingInviteDialog(base::meetings::ScheduledMeeting* meeting)
    : ContextDialog(QStringLiteral("Add invitees"), tr("Save"), tr("Close"),
                    DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      meeting_(meeting),
      model_(context(), meeting, this)
{
    usersList_ =
        new UsersList(&model_, UsersList::Searchable | UsersList::Checkable, this, context());
    usersList_->setEmptyText(tr("No users found"));
    connect(usersList_, &UsersList::selectionChanged, this,
            &MeetingInviteDialog::onSelectionChanged);
}

MeetingInviteDialog::~MeetingInviteDialog() = default;

bool MeetingInviteDialog::canAccept()
{
    return !usersList_->selection().isEmpty();
}

bool MeetingInviteDialog::onAccept()
{
    // Checked here as well as in canAccept(), so an empty selection never becomes a request.
    if (usersList_->selection().isEmpty())
        return false;
    // With the context or the meeting gone, the dialog is still accepted but sends nothing.
    if (base::Context* own = context(); own && meeting_)
        own->apiWrapper()->addParticipantToScheduledMeeting(meeting_->id(),
                                                            usersList_->selection());
    return true;
}

void MeetingInviteDialog::onSelectionChanged()
{
    const qsizetype count = usersList_->selection().size();
    if (count > 0)
        setTitle(tr("Add invitees (%0)").replace(QLatin1String("%0"), QString::number(count)));
    else
        setTitle(tr("Add invitees"));
    // canAccept() depends on the selection, so the button has to be refreshed on each change.
    updateAcceptButton();
}

int MeetingInviteDialog::contentHeight()
{
    return usersList_->heightForRows(6);
}

void MeetingInviteDialog::layoutContent()
{
    usersList_->setGeometry(rect());
}

void MeetingInviteDialog::onContextReset()
{
    meeting_ = nullptr;
    close();
}

}  // namespace crv::gui
