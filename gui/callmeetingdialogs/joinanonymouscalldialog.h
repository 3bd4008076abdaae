#pragma once

#include "app/core/asyncop.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "gui/widgets/dialog.h"

namespace crv {
class Error;
}

namespace crv::gui {

class LineInput;

// Asks a signed-in user for the name to join an anonymous chat of a meeting
// link under. "Join" joins by the link's token; when the model creates the
// chat's history, the chat opens with the pre-join view of its running call
// and the dialog closes.
class JoinAnonymousCallDialog : public ContextDialog {
    Q_OBJECT

public:
    JoinAnonymousCallDialog(const base::MeetingInvitationInfo& invitation, base::Context* context);
    ~JoinAnonymousCallDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    bool isHistoriesSubscriber() const override;
    void onHistoryCreated(const base::History* history) override;

    const base::MeetingInvitationInfo& invitation() const { return invitation_; }
    LineInput* nameInput() const { return nameInput_; }

private:
    void onJoinFailed(const Error& error);

    base::MeetingInvitationInfo invitation_;
    LineInput* nameInput_;
    AbstractAsyncOp join_;
};

}  // namespace crv::gui
