#pragma once

#include "gui/widgets/dialog.h"

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class Checkbox;
class Label;

// The two privacy switches of a business; "Save" sends the business
// information again with only them changed.
class BusinessPrivacyDialog : public Dialog {
    Q_OBJECT

public:
    explicit BusinessPrivacyDialog(base::RVUser* user);
    ~BusinessPrivacyDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentWidth() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    Checkbox* searchableBox() const { return searchableBox_; }
    Checkbox* scheduledCallsBox() const { return scheduledCallsBox_; }

private:
    base::RVUser* user_;
    Label* titleLabel_;
    Checkbox* searchableBox_;
    Checkbox* scheduledCallsBox_;
};

}  // namespace crv::gui
