#pragma once

#include "base/context/aliaschecker.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

class Checkbox;
class LineInput;

// Creates a channel in the current context: the title, a description and
// whether it is public; a public channel then takes its link. The request
// goes to the context's request API and the dialog closes.
class CreateChannelDialog : public ContextDialog {
    Q_OBJECT

public:
    enum Step : int {
        DetailsStep = 0,
        LinkStep = 1,
    };

    CreateChannelDialog();
    ~CreateChannelDialog() override;

    void setStep(int step);
    int step() const { return step_; }

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    LineInput* titleInput() const { return titleInput_; }
    LineInput* descriptionInput() const { return descriptionInput_; }
    Checkbox* publicSwitch() const { return publicSwitch_; }
    LineInput* linkInput() const { return linkInput_; }
    const AliasChecker& checker() const { return checker_; }

private:
    int step_ = DetailsStep;
    AliasChecker checker_;
    LineInput* titleInput_;
    LineInput* descriptionInput_;
    Checkbox* publicSwitch_;
    LineInput* linkInput_;
};

}  // namespace crv::gui
