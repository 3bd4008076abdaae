/*
 * Stacks three buttons and turns a click on one of the first two into a stored number plus one
 * signal. Cancel goes straight to close(), so no signal follows and dropType_ keeps its value. As
 * that value starts at 0, the same as ending for all, dropType() stands for a choice only once
 * callDropTypeSelected() has arrived.
 */
#include "gui/callscreens/calldropdialog.h"

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"

namespace crv::gui {

namespace {

FlatButton* makeButton(QWidget* parent, const QString& text, const Color& background)
{
    return new FlatButton(parent, text, background, scaled(20, gui::style.scale), gui::style.px9,
                          gui::style.fontSemibold13, false);
}

}  // namespace

CallDropDialog::CallDropDialog(bool meeting)
    : Dialog(QString(), QStringLiteral("dlg_calldrop"), QString(), QString(),
             DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      subject_(meeting ? tr("Meeting") : tr("Call")),
      endForAllButton_(
          makeButton(this, tr("End %1 For All").arg(subject_), Color(46, 125, 106, 255))),
      leaveButton_(makeButton(this, tr("Leave %1").arg(subject_), Color(46, 125, 106, 255))),
      cancelButton_(makeButton(this, tr("Cancel"), Color(242, 242, 242, 255)))
{
    connect(endForAllButton_, &AbstractButton::clicked, this, [this] { choose(0); });
    connect(leaveButton_, &AbstractButton::clicked, this, [this] { choose(1); });
    connect(cancelButton_, &AbstractButton::clicked, this, &Dialog::close);
}

CallDropDialog::~CallDropDialog() = default;

void CallDropDialog::choose(int type)
{
    close();
    // Stored before the signal goes out, so that a slot can read it through dropType().
    dropType_ = type;
    emit callDropTypeSelected();
}

int CallDropDialog::contentWidth()
{
    return scaled(300, gui::style.scale);
}

int CallDropDialog::contentHeightForWidth(int)
{
    return endForAllButton_->height() + leaveButton_->height() + cancelButton_->height() +
           2 * gui::style.px8;
}

void CallDropDialog::layoutContent()
{
    const int w = width();
    int y = 0;
    for (FlatButton* button : {endForAllButton_, leaveButton_, cancelButton_}) {
        button->setGeometry(0, y, w, button->height());
        // bottom() is y + height - 1, so with 40-pixel buttons and px8 at 8 the tops are 0, 47 and
        // 94.
        y = button->geometry().bottom() + gui::style.px8;
    }
}

}  // namespace crv::gui
