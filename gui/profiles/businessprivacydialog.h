#pragma once

#include "gui/widgets/dialog.h"

#include <QPointer>

namespace crv::base {
class Context;
class RVUser;
}  // namespace crv::base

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
    // The user of the context as it is now: a context reset frees the one
    // the dialog was opened for.
    base::RVUser* user() const;

    QPointer<base::Context> context_;
    qint64 userId_;
    Label* titleLabel_;
    Checkbox* searchableBox_;
    Checkbox* scheduledCallsBox_;
};

}  // namespace crv::gui
