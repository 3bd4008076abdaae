#pragma once

#include "gui/callmeetingdialogs/securecodedata.h"
#include "gui/widgets/dialog.h"

#include <array>

namespace crv::gui {

class FlatButton;

// Offers one button per delivery type the last code offered for a new
// code; a click reports the type and closes. Sends nothing itself.
class SecureCodeResendDialog : public Dialog {
    Q_OBJECT

public:
    explicit SecureCodeResendDialog(const SecureCodeData& data);
    ~SecureCodeResendDialog() override;

    int contentHeight() override;
    void layoutContent() override;

    // Sms, PhoneCall, ServiceMessage.
    FlatButton* button(SecureCodeData::DeliveryType type) const { return buttons_.at(type); }

signals:
    void resend(SecureCodeData::DeliveryType type);

private:
    void choose(SecureCodeData::DeliveryType type);
    int offeredCount() const;

    SecureCodeData data_;
    std::array<FlatButton*, 3> buttons_{};
};

}  // namespace crv::gui
