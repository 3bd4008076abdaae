#pragma once

#include "gui/widgets/dialog.h"

namespace crv::gui {

class Checkbox;
class Label;

// Tells that the microphone gives no signal and offers the call settings;
// either button first stores the "Don't show it anymore" box in the calls
// configuration.
class MicProblemsDialog : public Dialog {
    Q_OBJECT

public:
    MicProblemsDialog();
    ~MicProblemsDialog() override;

    bool dontShowAgain() const;
    Checkbox* checkbox() const { return checkbox_; }

    bool onAccept() override;
    bool onCancel() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

signals:
    void showSettingsPressed();
    void closed();

private:
    void storeSetting();

    Label* label_;
    Checkbox* checkbox_;
};

}  // namespace crv::gui
