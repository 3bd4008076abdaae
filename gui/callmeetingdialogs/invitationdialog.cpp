/*
 * Offers a choice between two stacked buttons and ends by one of two paths. Accepting runs the
 * stored callback and closes at once, with no request sent from here. Declining disables both
 * buttons and sends an RPC whose answer decides what follows: success is logged and closes the
 * dialog, an error is logged, shown to the user and followed by enabling the buttons for another
 * try.
 */
#include "gui/callmeetingdialogs/invitationdialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/invites/invites.h"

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

// The options live in a function-local static returned by reference, so a change made through the
// result applies to later declines in the same process too.
rpc::RequestOptions& invitationDeclineOptions()
{
    // Shorter than the usual 5000 ms and three sends: the user waits on it.
    static rpc::RequestOptions options{3000, 2};
    return options;
}

InvitationDialog::InvitationDialog(int organizationId, const QString& name,
                                   std::function<void()> onAccept)
    : Dialog(tr("Invitation"), QString(), QString(), invitationMetrics()),
      organizationId_(organizationId),
      name_(name),
      onAccept_(std::move(onAccept))
{
    nameLabel_ = new Label(this, Label::plainText(name_), gui::style.fontRegular14,
                           Qt::AlignLeft | Qt::AlignVCenter);
    acceptButton_ = new FlatButton(this, tr("Accept"), Color(QColor(0x2E, 0x7D, 0x6A)), px(20),
                                   px(9), gui::style.fontSemibold13, true);
    declineButton_ = new FlatButton(this, tr("Decline"), Color(QColor(192, 47, 29)), px(20), px(9),
                                    gui::style.fontSemibold13, true);
    declineButton_->setTextColor(Color(QColor(Qt::white)));
    connect(acceptButton_, &AbstractButton::clicked, this, &InvitationDialog::onAcceptClicked);
    connect(declineButton_, &AbstractButton::clicked, this, &InvitationDialog::onDeclineClicked);
}

InvitationDialog::~InvitationDialog() = default;

void InvitationDialog::onAcceptClicked()
{
    // The callback may be empty, and calling an empty std::function would throw
    // std::bad_function_call.
    if (onAccept_)
        onAccept_();
    close();
}

void InvitationDialog::onDeclineClicked()
{
    // Both buttons go inactive before the request leaves. Only onDeclineError() turns them on
    // again; after a success the dialog closes instead.
    acceptButton_->setActive(false);
    declineButton_->setActive(false);
    send(QSharedPointer<tl::invites::TLPDeclineInvitation>::create(tl::core::TLint(organizationId_),
                                                                   tl::core::TLBool(false)),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [this](QSharedPointer<tl::RVLVoid>) { onDeclined(); },
             [this](const Error& error) { onDeclineError(error); }),
         invitationDeclineOptions(), 0, nullptr);
}

void InvitationDialog::onDeclined()
{
    AppLog::instance()->msgv(
        nullptr, AppLog::Info, true, LogNormal,
        QStringLiteral("invitation to organization(%1) declined").arg(organizationId_));
    close();
}

void InvitationDialog::onDeclineError(const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             QStringLiteral("TLPDeclineInvitation organization(%1), error(%2)")
                                 .arg(organizationId_)
                                 .arg(error.toString()));
    UiFacade::instance()->showError(tr("Error happened"), QString());
    acceptButton_->setActive(true);
    declineButton_->setActive(true);
}

// The accept path of the base dialog runs the same callback as the button, but reports true
// instead of calling close() itself.
bool InvitationDialog::onAccept()
{
    if (onAccept_)
        onAccept_();
    return true;
}

// Must list the same parts and gaps as layoutContent(). With a label of 20, buttons of 36 each and
// unscaled gaps this gives 20 + 16 + 36 + 8 + 36 = 116.
int InvitationDialog::contentHeight()
{
    return nameLabel_->height() + px(16) + acceptButton_->height() + px(8) +
           declineButton_->height();
}

void InvitationDialog::layoutContent()
{
    const int width = contentWidth();
    acceptButton_->resize(width, acceptButton_->height());
    nameLabel_->move((width - nameLabel_->width()) / 2, 0);
    declineButton_->resize(width, declineButton_->height());
    // Each position is read from the widget above, so the label must be moved first, then this
    // button, then the other one. QRect::bottom() is top + height - 1: a label of height 20 at 0
    // has its bottom at 19, which puts this button at 35 when the gap is 16.
    acceptButton_->move(0, nameLabel_->geometry().bottom() + px(16));
    declineButton_->move(0, acceptButton_->geometry().bottom() + px(8));
}

}  // namespace crv::gui
