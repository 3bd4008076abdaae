#pragma once

#include "base/model/notificationsettings.h"
#include "gui/widgets/dialog.h"

#include <memory>

namespace crv::gui {

class Checkbox;
class TextButton;

// Four switches over one settings set, account-wide or an organisation's.
// A click only asks the controller; a switch moves when the settings do.
class NotificationsSettingsDialog : public Dialog, public base::NotificationsSettingsSubscriber {
    Q_OBJECT

public:
    static constexpr int kSwitchCount = 4;

    // Takes the controller.
    NotificationsSettingsDialog(base::NotificationsSettings* settings,
                                base::NotificationsSettingsController* controller);
    ~NotificationsSettingsDialog() override;

    void prepare() override;
    int contentHeight() override;
    void layoutContent() override;
    void onNotificationsSettingsChanged() override;

    Checkbox* switchOf(int kind) const;
    TextButton* resetButton() const { return reset_; }

private:
    void refresh();
    void toggle(int kind);

    base::NotificationsSettings* settings_;
    std::unique_ptr<base::NotificationsSettingsController> controller_;
    Checkbox* switches_[kSwitchCount];
    TextButton* reset_;
};

}  // namespace crv::gui
