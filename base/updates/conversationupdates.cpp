// The user updates of channels, aliases, anonymous chats and a chat's history
// visibility.

#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kUser;

// Takes the user's role off the channel first, then clears what still points at it: notifications,
// the open conversation and the loaded history. No version is compared here, unlike in the other
// channel handlers, so the deletion applies whenever the channel is found.
void UserUpdatesHandler::handler(const up::TL_userUpdateChannelDeleted* update) const
{
    RVModel* m = model();
    // An absent model and an unknown channel id both end as a null channel, so one check below
    // covers the two cases. The other handlers here use the same form.
    RVChannel* channel = m ? m->channel(update->channelId.value) : nullptr;
    if (!channel) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "ChannelDeleted: channel not found");
        return;
    }
    // The channel object is not taken out of the model by this handler. It stays reachable by its
    // id with NoRole, and peerUpdated then announces the change under the whole set of channel
    // flags.
    channel->setRole(RVChatParticipant::NoRole);
    context()->peerUpdated(channel, RVPeerData::ChannelUpdateFlags);
    const PeerId peerId = channel->peerId();
    DesktopNotifier::instance()->removeNotifications(orgId(), peerId, 0x7fffffff);
    // The selection is emptied only when this very channel is open; a user who is reading another
    // conversation stays there.
    if (context()->currentPeer() == peerId)
        context()->setCurrentPeer(PeerId{}, false);
    // The lookup may return null, in which case there is nothing to reset and the miss is logged.
    // The role, the notifications and the selection have been dealt with by then, so this branch
    // undoes nothing.
    if (History* history = m->history(peerId, false)) {
        history->reset();
    } else {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "ChannelDeleted: history didn't attached");
    }
}

// Applies the signatures setting when the update's version is newer than the channel's, and
// announces it with the full channel flag set.
void UserUpdatesHandler::handler(const up::TL_userUpdateChannelSignatures* update) const
{
    RVModel* m = model();
    RVChannel* channel = m ? m->channel(update->channelId.value) : nullptr;
    if (!channel) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "ChannelSignatures: channel not found");
        return;
    }
    // The version test has to come before the setter: updates can arrive late, and an outdated one
    // would otherwise put an old value over a newer one.
    if (!channel->isOlderThan(update->version.value)) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "ChannelSignatures: old version");
        return;
    }
    channel->setSignatures(update->signatures.value);
    context()->peerUpdated(channel, RVPeerData::ChannelUpdateFlags);
}

// Follows the same steps as the signatures handler, but drops an old version without a log line
// and announces only the Listed flag.
void UserUpdatesHandler::handler(const up::TL_userUpdateChannelListed* update) const
{
    RVModel* m = model();
    RVChannel* channel = m ? m->channel(update->channelId.value) : nullptr;
    if (!channel) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "ChannelListed: channel not found");
        return;
    }
    if (!channel->isOlderThan(update->version.value))
        return;
    channel->setListed(update->isListed.value);
    context()->peerUpdated(channel, RVPeerData::Listed);
}

// Accepts the update and leaves the model, the peers and the log untouched; the liked update below
// is treated the same way.
void UserUpdatesHandler::handler(const up::TL_userUpdateChannelFavorite*) const {}

void UserUpdatesHandler::handler(const up::TL_userUpdateChannelLiked*) const {}

// Serves any peer kind the model can find, since the update names a full peer and not a bare
// channel or chat id. How the alias is stored depends on whether that peer is a conversation or a
// user.
void UserUpdatesHandler::handler(const up::TL_userUpdateAlias* update) const
{
    RVModel* m = model();
    const PeerId peerId = toPeerId(update->peer);
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    if (!peer) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(), "UpdateAlias: peer not found");
        return;
    }
    const QString alias = fromTLstring(update->alias);
    // Conversations carry a version, so their alias changes only for a newer update.
    if (RVConversationPeer* conversation = peer->toConversationPeer()) {
        if (conversation->isOlderThan(update->version.value))
            conversation->setAlias(alias);
        else
            updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                              "UpdateAlias: old version");
    } else if (RVUser* user = peer->toUser()) {
        // The user branch compares no version: the alias that arrives last is the one kept.
        user->setAlias(alias);
    }
    context()->peerUpdated(peer, RVPeerData::Alias);
}

// Reduces the new state to one flag, suspended or not. An unknown chat is passed over without a
// log line, unlike in the other two anonymous chat handlers.
void UserUpdatesHandler::handler(const up::TL_userUpdateAnonymousChatStateChanged* update) const
{
    RVModel* m = model();
    anonymous::RVAnonymousChat* chat =
        m ? m->anonymousChat(qint64(update->anonChatId.value)) : nullptr;
    if (!chat)
        return;
    if (!chat->isOlderThan(update->version.value)) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "AnonymousChatStateChanged: old version");
        return;
    }
    // Both a null state and a state of another type give false, so only an explicit suspended
    // state suspends the chat and whatever else arrives lifts the suspension.
    chat->setSuspended(update->newState && update->newState->asAnonymousChatStateSuspended());
    context()->peerUpdated(chat, RVPeerData::AnonymousChatState);
}

// Hands the update's participant list to the chat through setParticipants, not as an addition or a
// removal, so an outdated list must be stopped by the version check first.
void UserUpdatesHandler::handler(
    const up::TL_userUpdateAnonymousConversationParticipants* update) const
{
    RVModel* m = model();
    // Only an anonymous chat's peer names one: a chat or channel of the same
    // number is a miss.
    const PeerId peerId = toPeerId(update->peer);
    anonymous::RVAnonymousChat* chat =
        m && peerId.type == PeerId::AnonymousChat ? m->anonymousChat(peerId.id) : nullptr;
    if (!chat) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "AnonymousConversationParticipants: anonymous chat not found");
        return;
    }
    if (!chat->isOlderThan(update->version.value)) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "AnonymousConversationParticipants: old version");
        return;
    }
    chat->setParticipants(update->participants);
}

// Passes the new metadata on to the chat as received, once the chat is found and the version is
// newer, and announces it under a flag of its own.
void UserUpdatesHandler::handler(const up::TL_userUpdateAnonymousChatMetadataChanged* update) const
{
    RVModel* m = model();
    anonymous::RVAnonymousChat* chat =
        m ? m->anonymousChat(qint64(update->anonChatId.value)) : nullptr;
    if (!chat) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "AnonymousChatMetadataChanged: anonymous chat not found");
        return;
    }
    if (!chat->isOlderThan(update->version.value)) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "AnonymousChatMetadataChanged: old version");
        return;
    }
    chat->setMetadata(update->newMetaData);
    context()->peerUpdated(chat, RVPeerData::AnonymousChatMetadata);
}

// Here a chat that isn't found is logged as extended information, not as an error as in most
// handlers above, so it does not show up among the errors.
void UserUpdatesHandler::handler(const up::TL_userUpdateChatHistoryVisibility* update) const
{
    RVModel* m = model();
    RVChat* chat = m ? m->chat(update->chatId.value) : nullptr;
    if (!chat) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "ChatHistoryVisibility: chat not found");
        return;
    }
    if (!chat->isOlderThan(update->version.value)) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          "ChatHistoryVisibility: old version");
        return;
    }
    chat->setHistoryVisible(update->visible.value);
    context()->peerUpdated(chat, RVPeerData::HistoryVisibility);
}

}  // namespace crv::base
