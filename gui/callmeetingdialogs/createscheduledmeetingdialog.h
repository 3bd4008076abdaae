#pragma once

#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QDateTime>

namespace crv {
class Error;
}
namespace tl::calls::scheduled::meeting {
class TLScheduleMeetingResponse;
}

namespace crv::gui {

class Checkbox;
class ConferenceCallParamsWidget;
class DateTimeInput;
class LineInput;
class UsersList;

// Schedules a meeting in the context's organisation over three pages: the
// topic, host and start, the call preferences, then the participants. The
// last "Next" sends the request; the reply registers the meeting, opens its
// share dialog and closes this one.
class CreateScheduledMeetingDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    enum Page : int { FormPage = 0, PreferencesPage = 1, ParticipantsPage = 2 };

    explicit CreateScheduledMeetingDialog(base::Context* context);
    ~CreateScheduledMeetingDialog() override;

    base::IOrganizationContext* organizationContext() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    void setPage(int page);
    int page() const { return page_; }
    // Tells the user which input is wrong when the start is not more than
    // 5 s ahead.
    bool checkStartTime();
    // The local start moment of the date and time inputs.
    QDateTime startDateTime() const;

    LineInput* topicInput() const { return topicInput_; }
    LineInput* hostInput() const { return hostInput_; }
    DateTimeInput* dateInput() const { return dateInput_; }
    DateTimeInput* timeInput() const { return timeInput_; }
    Checkbox* guestsBox() const { return guestsBox_; }
    ConferenceCallParamsWidget* paramsWidget() const { return paramsWidget_; }
    UsersList* usersList() const { return usersList_; }

private:
    void sendRequest();
    void onScheduled(
        const QSharedPointer<tl::calls::scheduled::meeting::TLScheduleMeetingResponse>& answer);
    void onScheduleError(const Error& error);
    void onSelectionChanged();

    int page_ = FormPage;
    ModelContacts contacts_;
    LineInput* hostInput_;
    LineInput* topicInput_;
    DateTimeInput* dateInput_;
    DateTimeInput* timeInput_;
    Checkbox* guestsBox_;
    ConferenceCallParamsWidget* paramsWidget_;
    UsersList* usersList_;
};

}  // namespace crv::gui
