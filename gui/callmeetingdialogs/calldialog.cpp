/*
 * The dialog is a thin frame around a CallWidget that fills it from the top left corner. Its size
 * comes from the widget: a change of the local video size recomputes the widget's size, and
 * updateHolder() follows so that the holder can take up the new contentWidth() and
 * contentHeight().
 */
#include "gui/callmeetingdialogs/calldialog.h"

#include "app/core/uifacade.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callwidget.h"
#include "gui/theme/style.h"

namespace crv::gui {

CallDialog::CallDialog()
    : Dialog(QString(), QStringLiteral("dlg_call"), QString(), QString(),
             DialogMetrics(gui::style.scale, 0, 0, 0, 0)),
      body_(new CallWidget(this, InDialog, QSize(120, 90)))
{
    setFlag(NoCancel, true);
    body_->setCornerRadius(gui::style.px5);
    connect(body_, &CallWidget::localVideoSizeChanged, this, &CallDialog::onLocalVideoSizeChanged);
    if (UiFacade* ui = UiFacade::instance()) {
        connect(ui, &UiFacade::callGuiModeChanged, this, [this](int mode) {
            if (mode == InDialog)
                return;
            // The widget is deactivated before the dialog closes, the counterpart of activate() in
            // prepare().
            body_->deactivate();
            close();
        });
    }
}

CallDialog::~CallDialog() = default;

void CallDialog::prepare()
{
    body_->activate();
    // The argument is ignored by the slot, which reads the frame size from the widget, so an empty
    // size serves for the first layout.
    onLocalVideoSizeChanged(QSize());
}

bool CallDialog::canAccept()
{
    return false;
}

int CallDialog::contentWidth()
{
    return body_->width();
}

int CallDialog::contentHeight()
{
    return body_->height();
}

void CallDialog::layoutContent()
{
    body_->move(0, 0);
}

void CallDialog::callStateChanged(CallStates state)
{
    if (state == ACTIVE || state == INACTIVE)
        close();
}

void CallDialog::onLocalVideoSizeChanged(QSize)
{
    double ratio = 1.333;
    const QSize frame = body_->localVideoFrameSize();
    if (body_->localHasVideo() && frame.width() > 0 && frame.height() > 0)
        ratio = double(frame.width()) / frame.height();
    const int m = body_->controlPanelMinimumWidth();
    const int m16 = gui::style.px16;
    // With m = 100, px16 = 16 and the default ratio, the width is (100 + 16) * 2 = 232, and the
    // height is the panel's plus 64 plus int(200 / 1.333) = 150.
    body_->resize((m + m16) * 2, body_->controlPanelHeight() + 4 * m16 + int(2.0 * m / ratio));
    updateHolder();
}

}  // namespace crv::gui
