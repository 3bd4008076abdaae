#pragma once

#include "app/core/asyncop.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/contextmember.h"
#include "gui/widgets/messagebox.h"

namespace crv {
class Error;
}

namespace crv::gui {

// Asks before joining the conversation of a call link. Yes joins with the
// link's token and waits for the model to create the conversation's
// history; then the conversation opens with the pre-join view of its
// running call, and the question closes.
class JoinQuickCallDialog : public MessageBox, public base::ContextMember {
    Q_OBJECT

public:
    JoinQuickCallDialog(const base::MeetingInvitationInfo& invitation, base::Context* context);
    ~JoinQuickCallDialog() override;

    bool onAccept() override;
    bool isHistoriesSubscriber() const override;
    void onHistoryCreated(const base::History* history) override;

    const base::MeetingInvitationInfo& invitation() const { return invitation_; }

private:
    void onJoinFailed(const Error& error);

    base::MeetingInvitationInfo invitation_;
    AbstractAsyncOp join_;
};

}  // namespace crv::gui
