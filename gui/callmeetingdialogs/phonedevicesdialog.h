// Offers a newly connected call device: "Ok" stores it as the configured
// device of its kind and selects it in the call library at once.
#pragma once

#include "base/callwatcher.h"
#include "calls/callsmodule.h"
#include "gui/widgets/dialog.h"

#include <QList>

namespace crv {
class ModelPhoneDevices;
}

namespace crv::gui {

class Label;
class ListView;

class PhoneDevicesDialog : public Dialog, public calls::CallWatcher {
    Q_OBJECT

public:
    PhoneDevicesDialog(int kind, const QList<calls::PhoneDevice>& devices);
    ~PhoneDevicesDialog() override;

    int kind() const { return kind_; }
    ListView* devicesView() const { return devicesView_; }

    bool canAccept() override;
    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;

    void callStateChanged(CallStates state) override;

private:
    int listHeight() const;
    // Drops the offered devices `listed` no longer holds; closes when none is left.
    void keepListed(const QList<calls::PhoneDevice>& listed);

    int kind_;
    QList<calls::PhoneDevice> offered_;
    ModelPhoneDevices* devicesModel_;
    Label* questionLabel_;
    ListView* devicesView_;
};

}  // namespace crv::gui
