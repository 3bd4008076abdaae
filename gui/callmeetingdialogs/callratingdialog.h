#pragma once

#include "app/core/rvtypes.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

class Label;
class Rating;

// Asks for the quality of a call that has just ended: five stars in half
// steps, 5.0 until the user picks.
class CallRatingDialog : public Dialog {
    Q_OBJECT

public:
    CallRatingDialog();
    ~CallRatingDialog() override;

    Rating* rating() const { return rating_; }

    bool onAccept() override;
    bool onCancel() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

signals:
    void sendPressed(tfloat32 rating);
    void canceled();

private:
    Label* label_;
    Rating* rating_;
};

}  // namespace crv::gui
