#pragma once

#include "gui/lists/meetingparticipants.h"
#include "gui/widgets/dialog.h"

namespace crv::base::meetings {
class ScheduledMeeting;
}

namespace crv::gui {

class UsersList;

// Picks further people to invite to a scheduled meeting; "Save" sends them
// in one request and closes at once.
class MeetingInviteDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit MeetingInviteDialog(base::meetings::ScheduledMeeting* meeting);
    ~MeetingInviteDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the meeting: the dialog goes without a request.
    void onContextReset() override;

    UsersList* usersList() const { return usersList_; }

private:
    void onSelectionChanged();

    base::meetings::ScheduledMeeting* meeting_;
    ModelMeetingAddParticipants model_;
    UsersList* usersList_;
};

}  // namespace crv::gui
