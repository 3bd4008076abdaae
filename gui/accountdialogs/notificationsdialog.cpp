/*
 * Four switches mirror the states of a settings object, and a button resets them all. The dialog
 * subscribes to the settings, so data flows one way round: a click sends a new state to the
 * controller, the settings report a change, and refresh() sets the boxes. The settings object is
 * not owned and has to live until the destructor has unsubscribed.
 */
#include "gui/accountdialogs/notificationsdialog.h"

#include "app/core/clock.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/textbutton.h"

namespace crv::gui {

NotificationsSettingsDialog::NotificationsSettingsDialog(
    base::NotificationsSettings* settings, base::NotificationsSettingsController* controller)
    : Dialog(tr("Notifications"), QString(), QString(), gui::style.smallDialog),
      settings_(settings),
      controller_(controller),
      switches_{
          new Checkbox(this, tr("Message Notifications"), gui::style.fontRegular14,
                       gui::style.px16),
          new Checkbox(this, tr("Group Notifications"), gui::style.fontRegular14, gui::style.px16),
          new Checkbox(this, tr("Channel Notifications"), gui::style.fontRegular14,
                       gui::style.px16),
          new Checkbox(this, tr("Email Notifications"), gui::style.fontRegular14, gui::style.px16)},
      reset_(new TextButton(this, tr("Reset All Notifications"), TextButton::NoFlags,
                            Color(0xc0, 0x2f, 0x1d, 255), Color(0xb0, 0xb0, 0xb0, 255),
                            gui::style.fontRegular14, 0xffffff))
{
    if (settings_)
        settings_->addSubscriber(this);
    for (int kind = 0; kind < kSwitchCount; ++kind) {
        // The box must not flip by itself on a click, or it would show a state the settings have
        // not taken. The index in switches_ is also the kind passed to the settings, so the order
        // of creation matters.
        switches_[kind]->setCheckable(false);
        connect(switches_[kind], &AbstractButton::clicked, this, [this, kind] { toggle(kind); });
    }
    connect(reset_, &AbstractButton::clicked, this, [this] {
        if (controller_)
            controller_->resetAll();
    });
}

NotificationsSettingsDialog::~NotificationsSettingsDialog()
{
    if (settings_)
        settings_->removeSubscriber(this);
}

Checkbox* NotificationsSettingsDialog::switchOf(int kind) const
{
    return kind >= 0 && kind < kSwitchCount ? switches_[kind] : nullptr;
}

void NotificationsSettingsDialog::prepare()
{
    refresh();
}

void NotificationsSettingsDialog::onNotificationsSettingsChanged()
{
    refresh();
}

void NotificationsSettingsDialog::refresh()
{
    if (!settings_)
        return;
    // Whether a kind is enabled depends on the time. One reading of the server clock serves the
    // whole loop, so all boxes are judged at the same moment.
    const qint32 now = appClock()->serverTime();
    for (int kind = 0; kind < kSwitchCount; ++kind)
        switches_[kind]->setChecked(settings_->state(kind).isEnabled(now));
}

void NotificationsSettingsDialog::toggle(int kind)
{
    if (!settings_ || !controller_)
        return;
    // The new state is worked out from the settings and not from the box, which changes only when
    // the settings report back.
    const qint32 now = appClock()->serverTime();
    controller_->updateState(kind, settings_->state(kind).toggled(now));
}

int NotificationsSettingsDialog::contentHeight()
{
    // The layout uses four of these gaps, one after each switch; the fifth stays free below the
    // reset button.
    int height = reset_->height() + 5 * gui::style.px16;
    for (Checkbox* box : switches_)
        height += box->height();
    return height;
}

void NotificationsSettingsDialog::layoutContent()
{
    int y = 0;
    for (Checkbox* box : switches_) {
        box->move(0, y);
        y += box->height() + gui::style.px16;
    }
    reset_->move((width() - reset_->width()) / 2, y);
}

}  // namespace crv::gui
