#include "gui/callmeetingdialogs/invitationdialog.h"

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"

namespace crv::gui {
namespace {

DialogMetrics invitationMetrics()
{
    return DialogMetrics(gui::style.scale, 240, 240, 30, 30);
}

int px(int value)
{
    return scaled(value, gui::style.scale);
}

}  // namespace

InvitationDialog::InvitationDialog(int organizationId, const QString& name,
                                   std::function<void()> onAccept)
    : Dialog(tr("Invitation"), QString(), QString(), invitationMetrics()),
      organizationId_(organizationId),
      name_(name),
      onAccept_(std::move(onAccept))
{
    nameLabel_ = new Label(this, name_, gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter);
    acceptButton_ = new FlatButton(this, tr("Accept"), Color(QColor(0x2E, 0x7D, 0x6A)), px(20),
                                   px(9), gui::style.fontSemibold13, true);
    connect(acceptButton_, &AbstractButton::clicked, this, &InvitationDialog::onAcceptClicked);
}

InvitationDialog::~InvitationDialog() = default;

void InvitationDialog::onAcceptClicked()
{
    if (onAccept_)
        onAccept_();
    close();
}

bool InvitationDialog::onAccept()
{
    if (onAccept_)
        onAccept_();
    return true;
}

int InvitationDialog::contentHeight()
{
    return nameLabel_->height() + px(16) + acceptButton_->height();
}

void InvitationDialog::layoutContent()
{
    const int width = contentWidth();
    acceptButton_->resize(width, acceptButton_->height());
    nameLabel_->move((width - nameLabel_->width()) / 2, 0);
    acceptButton_->move(0, nameLabel_->geometry().bottom() + px(16));
}

}  // namespace crv::gui
