/*
 * Joins a conversation in two steps that meet through the model. Accepting sends the invitation's
 * token with the typed name, and the request's success callback is empty: success shows up as a
 * newly created history. That notification either hands over to openJoinedChatCall() or closes the
 * dialog with a notice. A failed request clears the busy state instead, so the user can try again.
 */
#include "gui/callmeetingdialogs/joinanonymouscalldialog.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callsmanager.h"
#include "config/runtimeconfig.h"
#include "gui/callmeetingdialogs/joinedchatcall.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"

namespace crv::gui {
namespace {

// Leaves empty parts out before joining, so "Ann" with no last name gives "Ann" without a trailing
// space. Without a context, a model or a signed-in user the result is a null string, and the input
// starts empty.
QString ownName(base::Context* context)
{
    base::RVModel* model = context ? context->model() : nullptr;
    auto* self = model ? dynamic_cast<base::RVUser*>(model->selfUser()) : nullptr;
    if (!self)
        return QString();
    QStringList parts;
    for (const QString& part : {self->firstName(), self->lastName()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

JoinAnonymousCallDialog::JoinAnonymousCallDialog(const base::MeetingInvitationInfo& invitation,
                                                 base::Context* context)
    : ContextDialog(context, tr("Join the anonymous call"), tr("Join"), tr("Cancel"),
                    DialogMetrics(gui::style.scale, 300, 0, 30, 30)),
      invitation_(invitation)
{
    nameInput_ = new LineInput(this, tr("Your name"), config::runtimeConfig().maxFirstNameLength,
                               gui::style.fontRegular14, gui::style.fontRegular11);
    nameInput_->setMandatory(true);
    // The constructor's parameter hides the method of the same name, hence the explicit this. The
    // text is set before textChanged is connected, so only later changes reach
    // updateAcceptButton() through that signal.
    nameInput_->setText(ownName(this->context()));
    connect(nameInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(nameInput_);
}

JoinAnonymousCallDialog::~JoinAnonymousCallDialog()
{
    // The failure callback holds a raw pointer to this dialog, so a pending join is cancelled
    // before the dialog is gone.
    join_.cancel();
}

bool JoinAnonymousCallDialog::canAccept()
{
    return nameInput_->isValid();
}

bool JoinAnonymousCallDialog::onAccept()
{
    // A guest leaves only its own connection; ending the call for everybody
    // would also finish a meeting of others.
    calls::CallsManager::instance()->dropCall(DropLeave);
    setBusy(true);
    if (base::Context* own = context()) {
        join_ = own->apiWrapper()->joinAnonymousConversationByToken(
            invitation_.token(), nameInput_->text(), [] {},
            [this](const Error& error) { onJoinFailed(error); });
    }
    // False keeps the dialog open after "Join": it still has to receive the error or the created
    // history.
    return false;
}

void JoinAnonymousCallDialog::onJoinFailed(const Error&)
{
    UiFacade::instance()->showError(tr("An error occured. Please try again."), QString());
    setBusy(false);
}

int JoinAnonymousCallDialog::contentHeight()
{
    return nameInput_->height();
}

void JoinAnonymousCallDialog::layoutContent()
{
    nameInput_->setGeometry(0, 0, contentWidth(), nameInput_->height());
}

// Goes with onHistoryCreated(), the one place in this class where a successful join is noticed.
bool JoinAnonymousCallDialog::isHistoriesSubscriber() const
{
    return true;
}

void JoinAnonymousCallDialog::onHistoryCreated(const base::History* history)
{
    base::RVPeerData* peer = history ? history->peer() : nullptr;
    const PeerId expected = invitation_.peerId();
    // Type and id must both match, as an equal id under another type is a different peer. A
    // mismatch is not skipped here: it ends the dialog with a notice, as does a history without a
    // peer.
    if (!peer || peer->peerId().type != expected.type || peer->peerId().id != expected.id) {
        UiFacade::instance()->showInfo(tr("Unable to join meeting call"), QString());
        close();
        return;
    }
    openJoinedChatCall(context(), peer, this, tr("Failed to join meeting call"));
}

}  // namespace crv::gui
