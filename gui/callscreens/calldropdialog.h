#pragma once

#include "gui/widgets/dialog.h"

namespace crv::gui {

class FlatButton;

// Asks the owner of a moderated conference or a meeting whether hanging up
// ends the call for everybody or only leaves it.
class CallDropDialog : public Dialog {
    Q_OBJECT

public:
    explicit CallDropDialog(bool meeting);
    ~CallDropDialog() override;

    // 0 ends the call for all, 1 leaves it.
    int dropType() const { return dropType_; }

    int contentWidth() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    FlatButton* endForAllButton() const { return endForAllButton_; }
    FlatButton* leaveButton() const { return leaveButton_; }
    FlatButton* cancelButton() const { return cancelButton_; }

signals:
    void callDropTypeSelected();

private:
    void choose(int type);

    QString subject_;
    int dropType_ = 0;
    FlatButton* endForAllButton_;
    FlatButton* leaveButton_;
    FlatButton* cancelButton_;
};

}  // namespace crv::gui
