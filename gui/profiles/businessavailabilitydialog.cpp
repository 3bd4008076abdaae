/*
 * Offers the availability types as radio buttons and sends the chosen one to the server interface.
 * Each button's id is the type itself, so the profile's type selects a button on opening and the
 * checked id becomes the value to send on accepting, with no table in between.
 */
#include "gui/profiles/businessavailabilitydialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/businessavailability.h"
#include "gui/profiles/ownbusiness.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

namespace crv::gui {

namespace {

RadioButton* availabilityButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new RadioButton(parent, id, text, gui::style.fontRegular14);
    // The id is also the key for the colour, so it must be an availability type.
    button->setOnColor(base::RVBusinessAvailability::color(id));
    button->adjustSize();
    return button;
}

}  // namespace

BusinessAvailabilityDialog::BusinessAvailabilityDialog()
    : ContextDialog(tr("Business Availability"), tr("Save"), tr("Close"),
                    DialogMetrics(gui::style.scale, 240, 130, 30, 30)),
      availableButton_(
          availabilityButton(this, base::RVBusinessAvailability::Available, tr("Available"))),
      unavailableButton_(
          availabilityButton(this, base::RVBusinessAvailability::Unavailable, tr("Unavailable"))),
      busyButton_(availabilityButton(this, base::RVBusinessAvailability::Busy, tr("Busy"))),
      scheduleButton_(
          availabilityButton(this, base::RVBusinessAvailability::BySchedule, tr("By schedule"))),
      group_(new ButtonsGroup(this))
{
    for (RadioButton* button : {availableButton_, unavailableButton_, busyButton_, scheduleButton_})
        group_->addButton(button);
    // Without an own business profile no button is preselected here.
    if (const auto profile = ownBusinessProfile(context()))
        group_->setCheckedId(profile->availability().type());
}

BusinessAvailabilityDialog::~BusinessAvailabilityDialog() = default;

RadioButton* BusinessAvailabilityDialog::button(int id) const
{
    for (RadioButton* button : {availableButton_, unavailableButton_, busyButton_, scheduleButton_})
        if (button->id() == id)
            return button;
    return nullptr;
}

bool BusinessAvailabilityDialog::onAccept()
{
    // Without a context nothing is sent, yet the dialog is still accepted.
    if (base::Context* ctx = context())
        ctx->apiWrapper()->setBusinessAvailability(
            base::RVBusinessAvailability(group_->checkedId()));
    return true;
}

void BusinessAvailabilityDialog::layoutContent()
{
    int y = 0;
    for (RadioButton* button :
         {availableButton_, unavailableButton_, busyButton_, scheduleButton_}) {
        button->move(0, y);
        // bottom() is the last pixel row inside the button, so a button 20 high at 0 ends at 19
        // and the next one starts at 19 + 16 = 35.
        y = button->geometry().bottom() + gui::style.px16;
    }
}

}  // namespace crv::gui
