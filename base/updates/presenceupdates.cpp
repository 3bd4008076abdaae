// The transient updates of presence, channel member counts, inline results,
// reactions and link previews.

#include "base/context/context.h"
#include "base/context/pendingrequests.h"
#include "base/context/webpagesmanager.h"
#include "base/history/historymessage.h"
#include "base/history/messagereactions.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userstatustext.h"
#include "base/model/webpagemedia.h"
#include "base/updates/transientupdateshandler.h"
#include "base/values/peerid.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/transientupdates.h"

namespace crv::base {

namespace up = tl::updates;

void TransientUpdatesHandler::handler(const up::TL_transientUpdateUserStatus* update) const
{
    RVModel* m = model();
    RVUser* user = m ? m->user(update->userId.value) : nullptr;
    // The user's own status is not taken from the stream; an unknown user is skipped without a log
    // line.
    if (!user || user->isSelf())
        return;
    user->setStatus(RVUserStatus(update->status).time());
    context()->peerUpdated(user, RVPeerData::Status);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateChannelParticipantsCount* update) const
{
    RVModel* m = model();
    RVChannel* channel = m ? m->channel(update->channelId.value) : nullptr;
    // The version check drops a count that arrives late, so it cannot replace a newer one.
    if (!channel || !channel->isOlderThan(update->version.value))
        return;
    channel->setMembersCount(update->participantsCount.value);
    context()->peerUpdated(channel, RVPeerData::Participants);
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateButtonClickResult* update) const
{
    // The update serves only as the end of the wait: its random id names the pending request to
    // remove.
    if (context())
        context()->pendingRequests()->remove(qint64(update->randomId.value));
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateChoiceSubmitResult* update) const
{
    // Choice submissions share the pending list with button clicks and are likewise found by
    // random id.
    if (context())
        context()->pendingRequests()->remove(qint64(update->randomId.value));
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateReactedToMessage* update) const
{
    RVModel* m = model();
    HistoryBaseMessage* item =
        m ? m->message(MessageKey{toPeerId(update->peer), update->messageId.value}) : nullptr;
    // An update without reactions leaves the message as it is, whereas the user update of
    // reactions takes their absence as an empty list.
    if (!item || !item->isMessage() || !update->reactions)
        return;
    // setReactions tells whether a repaint is due, so a reply that brings nothing new costs no
    // redraw.
    if (item->toHistoryMessage()->setReactions(
            MessageReactionList::fromProtocol(*update->reactions)))
        item->repaint(true);
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateWebPage* update) const
{
    RVModel* m = model();
    // The manager is told only of a page the model returned; an absent or refused page ends here.
    RVWebpageMedia* page = m && update->webPage ? m->addWebpage(update->webPage, true) : nullptr;
    if (page)
        context()->webpagesManager()->webpageUpdated(page);
}

}  // namespace crv::base
