#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

namespace crv {
class Error;
}
namespace crv::base {
class ScheduledEvent;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv::gui {

class Label;
class TextButton;

// One scheduled meeting: title, start and calendar export; for an own
// meeting also its invite link with copy, mail and revoke. With a chat the
// accept button opens it.
class MeetingInfoDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    explicit MeetingInfoDialog(base::ScheduledEvent* event);
    ~MeetingInfoDialog() override;

    base::IOrganizationContext* organizationContext() override;

    void prepare() override;
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    void onScheduledMeetingUpdated(base::ScheduledEvent* event) override;
    // The reset frees the meeting: the dialog goes.
    void onContextReset() override;

    // Asks the server for a new invitation token.
    void revokeLink();

    Label* titleLabel() const { return titleLabel_; }
    Label* dateLabel() const { return dateLabel_; }
    Label* linkLabel() const { return linkLabel_; }
    Label* noteLabel() const { return noteLabel_; }
    TextButton* copyButton() const { return copyButton_; }
    TextButton* outlookButton() const { return outlookButton_; }
    TextButton* mailButton() const { return mailButton_; }
    TextButton* exportButton() const { return exportButton_; }
    TextButton* calendarButton() const { return calendarButton_; }
    TextButton* revokeButton() const { return revokeButton_; }

private:
    QString joinLink() const;
    bool isOwn() const;
    // The controls in their column order, shown or not.
    QList<QWidget*> column() const;
    void onRevokeError(const Error& error);

    base::meetings::ScheduledMeeting* meeting_;
    QString title_;
    Label* titleLabel_;
    Label* dateLabel_;
    Label* linkLabel_;
    Label* noteLabel_;
    TextButton* copyButton_;
    TextButton* outlookButton_;
    TextButton* mailButton_;
    TextButton* exportButton_;
    TextButton* calendarButton_;
    TextButton* revokeButton_;
};

}  // namespace crv::gui
