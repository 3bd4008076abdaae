#pragma once

#include "gui/widgets/dialog.h"

namespace crv::gui {

class LineInput;

// Asks a guest who joins a meeting by link for the name to appear under.
// "Join" hands the name on through finished(); "Quit" and Escape stop the
// application while the dialog stays on screen.
class JoinMeetingCallDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit JoinMeetingCallDialog(base::Context* context);
    ~JoinMeetingCallDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;

    LineInput* nameInput() const { return nameInput_; }

signals:
    void finished(QString name);

private:
    LineInput* nameInput_;
};

}  // namespace crv::gui
