/*
 * Turns a yes/no question into a join by token. After Yes the box stays open and busy until one of
 * two events: the request's error, which makes it usable again, or the creation of the expected
 * peer's history, which passes control to openJoinedChatCall().
 */
#include "gui/callmeetingdialogs/joinquickcalldialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callsmanager.h"
#include "gui/callmeetingdialogs/joinedchatcall.h"
#include "gui/text/textcommand.h"
#include "net/error.h"

namespace crv::gui {
namespace {

// The placeholder is filled after translation, and replace() does not scan inserted text again, so
// a title such as "Plan %0" keeps its own "%0".
QString questionText(const base::MeetingInvitationInfo& invitation)
{
    return JoinQuickCallDialog::tr("Do you want to join meeting '%0'?")
        .replace(QLatin1String("%0"), withoutTextCommands(invitation.title()));
}

}  // namespace

JoinQuickCallDialog::JoinQuickCallDialog(const base::MeetingInvitationInfo& invitation,
                                         base::Context* context)
    : MessageBox(questionText(invitation), YesNo, 0),
      base::ContextMember(context),
      invitation_(invitation)
{
}

JoinQuickCallDialog::~JoinQuickCallDialog()
{
    // Cancels a join still under way, since its failure callback points to this box.
    join_.cancel();
}

bool JoinQuickCallDialog::onAccept()
{
    // The current call is dropped before the join is requested, here with DropForAll, whereas
    // JoinAnonymousCallDialog uses DropLeave.
    calls::CallsManager::instance()->dropCall(DropForAll);
    setBusy(true);
    if (base::Context* own = context()) {
        join_ = own->apiWrapper()->joinConversationByToken(
            invitation_.token(), [] {}, [this](const Error& error) { onJoinFailed(error); });
    }
    // The box must outlive the answer to the question, because it waits for the history itself.
    return false;
}

void JoinQuickCallDialog::onJoinFailed(const Error& error)
{
    setBusy(false);
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             QStringLiteral("joinConversationByToken ") + error.toString());
    UiFacade::instance()->showInfo(tr("Failed to join meeting"), QString());
}

bool JoinQuickCallDialog::isHistoriesSubscriber() const
{
    return true;
}

void JoinQuickCallDialog::onHistoryCreated(const base::History* history)
{
    if (!history || !history->peer())
        return;
    const PeerId peer = history->peer()->peerId();
    const PeerId expected = invitation_.peerId();
    // Histories of other peers can be created while the join is pending. They are ignored and the
    // box goes on waiting.
    if (peer.type != expected.type || peer.id != expected.id)
        return;
    openJoinedChatCall(context(), history->peer(), this, tr("Failed to join meeting call"));
}

}  // namespace crv::gui
