#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

namespace crv {
class Error;
}
namespace crv::base {
class ConferenceCallParams;
}
namespace tl::calls::conference {
class TLCreateQuickCallResponse;
}

namespace crv::gui {

class ConferenceCallParamsWidget;
class LineInput;

// Starts an unscheduled meeting: the topic first, then the call preferences;
// "Start" asks the server for the meeting chat, registers it, starts the call
// in it and shows the invitation details.
class StartQuickMeetingDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    enum Step { Topic = 0, Parameters = 1 };

    // On the current context.
    StartQuickMeetingDialog();
    ~StartQuickMeetingDialog() override;

    base::IOrganizationContext* organizationContext() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    void setStep(int step);
    int step() const { return step_; }
    LineInput* topicInput() const { return topicInput_; }
    ConferenceCallParamsWidget* paramsWidget() const { return paramsWidget_; }

private:
    void onCreated(const QSharedPointer<tl::calls::conference::TLCreateQuickCallResponse>& answer,
                   const base::ConferenceCallParams& params);
    void onCreateError(const Error& error);

    int step_ = Topic;
    LineInput* topicInput_;
    ConferenceCallParamsWidget* paramsWidget_;
};

}  // namespace crv::gui
