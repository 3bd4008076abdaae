#pragma once

#include "gui/widgets/dialog.h"

namespace crv::gui {

class LineInput;

// Sets the local passcode: up to six characters of any kind, typed twice.
class PasscodeDialog : public Dialog {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 6;

    PasscodeDialog();
    ~PasscodeDialog() override;

    bool canAccept() override;
    // Equal texts become the passcode and close the dialog; different ones
    // mark the repeat input.
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    LineInput* passcodeInput() const { return passcodeInput_; }
    LineInput* repeatInput() const { return repeatInput_; }

private:
    LineInput* passcodeInput_;
    LineInput* repeatInput_;
};

}  // namespace crv::gui
