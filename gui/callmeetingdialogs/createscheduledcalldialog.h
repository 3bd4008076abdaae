#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QDateTime>

namespace crv {
class Error;
}
namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class DateTimeInput;
class LineInput;

// Schedules a call with one user on the current context: a title, a date
// and a time; "Create" sends the request and a successful reply closes the
// dialog.
class CreateScheduledCallDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    explicit CreateScheduledCallDialog(base::RVPeerData* peer);
    ~CreateScheduledCallDialog() override;

    base::IOrganizationContext* organizationContext() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;
    // The reset frees the peer: the request goes and so does the dialog.
    void onContextReset() override;

    // The local start moment of the date and time inputs.
    QDateTime startDateTime() const;
    bool isPending() const { return pending_; }

    LineInput* titleInput() const { return titleInput_; }
    DateTimeInput* dateInput() const { return dateInput_; }
    DateTimeInput* timeInput() const { return timeInput_; }
    // The rectangle the peer's name is drawn in.
    QRect nameRect() const;

private:
    void onScheduleError(const Error& error);

    base::RVPeerData* peer_;
    int avatarSize_;
    // One request at a time: a second press while one is on its way would
    // schedule the call twice.
    bool pending_ = false;
    LineInput* titleInput_;
    DateTimeInput* dateInput_;
    DateTimeInput* timeInput_;
};

}  // namespace crv::gui
