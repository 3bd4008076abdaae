/*
 * Declares a dialog around one group of radio buttons whose ids are availability types, so
 * button() finds a button by its type and the group's checked id is the user's choice.
 */
#pragma once

#include "gui/widgets/dialog.h"

namespace crv::gui {

class ButtonsGroup;
class RadioButton;

// Picks the own business's availability and sends it on "Save".
class BusinessAvailabilityDialog : public ContextDialog {
    Q_OBJECT

public:
    BusinessAvailabilityDialog();
    ~BusinessAvailabilityDialog() override;

    bool onAccept() override;
    void layoutContent() override;

    ButtonsGroup* group() const { return group_; }
    RadioButton* button(int id) const;

private:
    RadioButton* availableButton_;
    RadioButton* unavailableButton_;
    RadioButton* busyButton_;
    RadioButton* scheduleButton_;
    ButtonsGroup* group_;
};

}  // namespace crv::gui
