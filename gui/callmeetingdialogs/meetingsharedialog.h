#pragma once

#include "gui/widgets/dialog.h"

namespace crv::base::meetings {
class ScheduledMeeting;
}

namespace crv::gui {

class FlatButton;

// Passes the invitation of a meeting just scheduled on: copies its join
// link, mails it or opens it in the web calendar. Closes once the meeting is
// closed or has a chat.
class MeetingShareDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit MeetingShareDialog(base::meetings::ScheduledMeeting* meeting);
    ~MeetingShareDialog() override;

    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    // The reset frees the meeting: the dialog goes.
    void onContextReset() override;

    base::meetings::ScheduledMeeting* meeting() const { return meeting_; }
    FlatButton* copyButton() const { return copyButton_; }
    FlatButton* mailButton() const { return mailButton_; }
    FlatButton* calendarButton() const { return calendarButton_; }

private:
    QString joinLink() const;
    void copyLink();
    void mailLink();
    void addToCalendar();

    base::meetings::ScheduledMeeting* meeting_;
    FlatButton* copyButton_;
    FlatButton* mailButton_;
    FlatButton* calendarButton_;
};

}  // namespace crv::gui
