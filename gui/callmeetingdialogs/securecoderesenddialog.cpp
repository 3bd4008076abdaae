/*
 * Creates a button for every delivery type up front and hides those the data does not offer.
 * Height and layout ask the same copied SecureCodeData, so hidden buttons leave no gap. A click
 * goes through choose(), which emits the type and then closes.
 */
#include "gui/callmeetingdialogs/securecoderesenddialog.h"

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"

namespace crv::gui {

SecureCodeResendDialog::SecureCodeResendDialog(const SecureCodeData& data)
    : Dialog(tr("Resend Code"), QString(), QString(),
             DialogMetrics(gui::style.scale, 240, 240, 30, 30)),
      data_(data)
{
    const float scale = gui::style.scale;
    for (int i = 0; i < int(buttons_.size()); ++i) {
        // The array index doubles as the enum value, so the DeliveryType values must run from 0
        // without holes and match the array's size.
        const auto type = SecureCodeData::DeliveryType(i);
        auto* button = new FlatButton(this, SecureCodeData::deliveryTypeName(type),
                                      Color(0x2e, 0x7d, 0x6a, 255), scaled(20, scale),
                                      scaled(9, scale), gui::style.fontSemibold13, true);
        button->setVisible(data_.hasDeliveryType(type));
        connect(button, &AbstractButton::clicked, this, [this, type] { choose(type); });
        buttons_[i] = button;
    }
}

SecureCodeResendDialog::~SecureCodeResendDialog() = default;

int SecureCodeResendDialog::offeredCount() const
{
    int n = 0;
    for (int i = 0; i < int(buttons_.size()); ++i)
        n += data_.hasDeliveryType(SecureCodeData::DeliveryType(i)) ? 1 : 0;
    return n;
}

int SecureCodeResendDialog::contentHeight()
{
    const int n = offeredCount();
    // There is one gap fewer than buttons: two buttons of 36 with px8 at 8 need 80. The check for
    // zero avoids a negative height of one gap.
    return n > 0 ? n * buttons_[0]->height() + (n - 1) * gui::style.px8 : 0;
}

void SecureCodeResendDialog::layoutContent()
{
    int y = 0;
    for (int i = 0; i < int(buttons_.size()); ++i) {
        FlatButton* button = buttons_[i];
        button->resize(width(), button->height());
        // Skipped types do not advance y. With only Sms and ServiceMessage offered, heights of 36
        // and a gap of 8, they sit at 0 and 44.
        if (!data_.hasDeliveryType(SecureCodeData::DeliveryType(i)))
            continue;
        button->move(0, y);
        y += button->height() + gui::style.px8;
    }
}

void SecureCodeResendDialog::choose(SecureCodeData::DeliveryType type)
{
    // Emitted before close(), so directly connected slots run while the dialog is still open; they
    // must not delete it, as close() follows.
    emit resend(type);
    close();
}

}  // namespace crv::gui
