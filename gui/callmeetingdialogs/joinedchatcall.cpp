/*
 * Brings the joined chat to the front, then requests the conference calls and finishes in one of
 * two callbacks, both of which close the dialog if it still exists.
 */
#include "gui/callmeetingdialogs/joinedchatcall.h"

#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callscontroller.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

void openJoinedChatCall(base::Context* context, base::RVPeerData* chat, QPointer<Dialog> dialog,
                        const QString& failedText)
{
    UiFacade::instance()->showPeerHistory(chat);
    UiFacade::instance()->showMainPage(0);
    calls::CallsController* controller = calls::CallsController::of(context);
    if (!controller)
        return;
    // The callbacks get a copy of the id rather than the chat pointer, so they do not depend on
    // the chat object when the answer arrives.
    const PeerId expected = chat->peerId();
    controller->getConferenceCalls(
        [dialog, expected, context] {
            // The call is looked up only after the answer, when the model can know it. If the chat
            // has no call, no pre-join view appears, but the dialog still closes.
            if (base::ConferenceCall* call = context->model()->conferenceCall(expected)) {
                base::JoinableConferenceCall joinable;
                joinable.call = call;
                UiFacade::instance()->showConferenceCallJoin(joinable);
            }
            if (dialog)
                dialog->close();
        },
        [dialog, failedText] {
            UiFacade::instance()->showInfo(failedText, QString());
            if (dialog)
                dialog->close();
        });
}

}  // namespace crv::gui
