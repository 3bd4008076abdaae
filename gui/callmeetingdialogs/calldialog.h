#pragma once

#include "base/callwatcher.h"
#include "gui/widgets/dialog.h"

#include <QSize>

namespace crv::gui {

class CallWidget;

// The current call on the main window's overlay: an incoming call or a
// conference invitation. Closes when the call becomes active or ends, and on
// any change of the call view away from the overlay.
class CallDialog : public Dialog, public calls::CallWatcher {
    Q_OBJECT

public:
    CallDialog();
    ~CallDialog() override;

    CallWidget* body() const { return body_; }

    void prepare() override;
    bool canAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;
    void callStateChanged(CallStates state) override;

public slots:
    void onLocalVideoSizeChanged(QSize newSize);

private:
    CallWidget* body_;
};

}  // namespace crv::gui
