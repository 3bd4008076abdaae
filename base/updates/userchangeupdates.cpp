// The user updates of users, contacts, account settings and conversation
// membership.

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/model/userinfo.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kUser;

namespace {

// For updates that name a user the model does not have. They are logged as errors at the normal
// level, while logVerbose below takes the outcomes that are part of ordinary traffic, such as an
// old version.
void logMiss(qint32 organizationId, const char* text)
{
    updateslog::write(kUser, AppLog::Error, LogNormal, organizationId, text);
}

void logVerbose(qint32 organizationId, const char* text)
{
    updateslog::write(kUser, AppLog::Info, LogExtended, organizationId, text);
}

// Gives 2 for nobody, 1 for contacts and 0 for everything else, so a null pointer or a kind not
// named here counts the same as no restriction of those two sorts.
int statusPrivacyCode(const QSharedPointer<tl::TLUserStatusPrivacy>& privacy)
{
    if (privacy && privacy->asUserStatusPrivacyForNobody())
        return 2;
    if (privacy && privacy->asUserStatusPrivacyForContacts())
        return 1;
    return 0;
}

}  // namespace

// A user who is known but has no bot info ends in the same log line as an unknown one, since the
// flag lives in the bot info.
void UserUpdatesHandler::handler(const up::TL_userUpdateBotStarted* update) const
{
    RVUser* user = model() ? model()->user(update->botId.value) : nullptr;
    RVBotInfo* bot = user ? user->botInfo() : nullptr;
    if (!bot) {
        logMiss(orgId(), "BotStarted: user not found");
        return;
    }
    // The change is made before peerUpdated, here and in the handlers below, so that code reacting
    // to the notice finds the new value.
    bot->setStarted(true);
    context()->peerUpdated(user, RVPeerData::Bot);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateBotStopped* update) const
{
    RVUser* user = model() ? model()->user(update->botId.value) : nullptr;
    RVBotInfo* bot = user ? user->botInfo() : nullptr;
    if (!bot) {
        logMiss(orgId(), "BotStopped: user not found");
        return;
    }
    bot->setStarted(false);
    context()->peerUpdated(user, RVPeerData::Bot);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateUserPhone* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "UserPhone: user not found");
        return;
    }
    // Not compared with the stored number, so the same phone sent twice is announced twice;
    // ContactLink below does compare.
    user->setPhone(fromTLstring(update->phone));
    context()->peerUpdated(user, RVPeerData::Phone);
}

// Carries two flags, which are compared and stored together under one notice.
void UserUpdatesHandler::handler(const up::TL_userUpdateContactLink* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "ContactLink: user not found");
        return;
    }
    tl::contacts::TL_link* link = update->link ? update->link->asLink() : nullptr;
    // A missing link, or one of another kind, says nothing about the flags, so they stay as they
    // are and nothing is logged.
    if (!link)
        return;
    const bool mine = link->myContact.value;
    const bool isPublic = link->publicContact.value;
    // Both flags must match for the update to be skipped. A user stored as contact and not public
    // ignores a repeat of that pair, but a change of either flag writes both and announces them
    // once.
    if (mine == user->isContact() && isPublic == user->contactLinkFlag2())
        return;
    user->setContact(mine);
    user->setContactLinkFlag2(isPublic);
    context()->peerUpdated(user, RVPeerData::ContactLink);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateEditContact* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "EditContact: user not found");
        return;
    }
    // First and last name are replaced as a pair, even when only one of them differs, and one Name
    // notice covers both.
    user->setFirstName(fromTLstring(update->firstName));
    user->setLastName(fromTLstring(update->lastName));
    context()->peerUpdated(user, RVPeerData::Name);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateUserInfo* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "UserInfo: user not found");
        return;
    }
    // Without usable info the old extended info is reset rather than kept, so stale details do not
    // outlive the update. The notice goes out in both cases.
    if (tl::TL_userInfo* info = update->info ? update->info->asUserInfo() : nullptr)
        user->setUserInfo(RVUserInfo(*info));
    else
        user->resetExtendedInfo();
    context()->peerUpdated(user, RVPeerData::UserUpdateFlags);
}

// The user stays in the model, marked as deleted, so that whatever refers to it still finds a
// peer. Alias, photo and status are cleared; the name and the phone are not touched here.
void UserUpdatesHandler::handler(const up::TL_userUpdateUserDeleted* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "UserDeleted: user not found");
        return;
    }
    user->setAlias(QString());
    user->setPhotoMedia(nullptr);
    user->setDeleted(true);
    user->setStatus(0);
    // One notice, sent after all four changes, so that nobody sees a half-cleared user.
    context()->peerUpdated(user, RVPeerData::UserUpdateFlags);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateUserJoined* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "UserJoined: user not found");
        return;
    }
    // Takes back only the deleted mark. The alias and photo that UserDeleted cleared do not return
    // here; a photo comes with its own UserPhoto update.
    user->setDeleted(false);
    context()->peerUpdated(user, RVPeerData::Deleted);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateUserPhoto* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    if (!user) {
        logMiss(orgId(), "UserPhoto: user not found");
        return;
    }
    // The photo goes through the model first, and what addPhoto returns is what the user gets.
    // model() needs no second check, because the user was found through it.
    user->setPhotoMedia(model()->addPhoto(update->photo));
    context()->peerUpdated(user, RVPeerData::Photo);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateUserBlocked* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    // An unknown user is passed over without a log line, unlike in the handlers above.
    if (!user)
        return;
    user->setBlocked(update->blocked.value);
    context()->peerUpdated(user, RVPeerData::Blocked);
}

// A setting of the account and not of a peer, so it goes to the model and no peerUpdated follows.
void UserUpdatesHandler::handler(const up::TL_userUpdateStatusPrivacyChanged* update) const
{
    if (RVModel* m = model())
        m->setStatusPrivacy(statusPrivacyCode(update->statusPrivacy));
}

void UserUpdatesHandler::handler(const up::TL_userUpdateNotifySettings* update) const
{
    RVModel* m = model();
    tl::TL_userNotifySettings* settings =
        update->notifySettings ? update->notifySettings->asUserNotifySettings() : nullptr;
    // Missing settings, or settings of another kind, leave the present ones in place; going back
    // to the defaults has its own update, handled next.
    if (m && settings)
        m->updateNotifySettings(*settings);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateResetNotifySettings*) const
{
    if (RVModel* m = model())
        m->resetNotifySettings();
}

// Works for any peer that converts to a conversation; a plain user or an unknown peer is ignored
// without a log line.
void UserUpdatesHandler::handler(const up::TL_userUpdateConversationRole* update) const
{
    RVModel* m = model();
    const PeerId peerId = toPeerId(update->peer);
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    RVConversationPeer* conversation = peer ? peer->toConversationPeer() : nullptr;
    if (!conversation)
        return;
    History* history = m->history(peerId, false);
    // Comes before the version check, so an update that is then dropped as old still marks an
    // existing history as loaded.
    if (history && !history->isLoaded())
        history->setLoaded();
    // Guards against updates that arrive late: a conversation at version 7 takes a role sent with
    // 8 and drops one sent with 6, which would bring back an outdated role.
    if (!conversation->isOlderThan(update->version.value)) {
        logVerbose(orgId(), "ConversationRole: old version");
        return;
    }
    conversation->setRole(RVConversationPeer::roleFromTL(update->role));
    context()->peerUpdated(conversation, RVPeerData::Role);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateConversationParticipants* update) const
{
    RVModel* m = model();
    // Only a chat's peer names a chat: a channel or anonymous chat of the
    // same number is a miss.
    const PeerId peerId = toPeerId(update->peer);
    // The condition is the whole of "m and the type is Chat", so neither a missing model nor a
    // peer of another type gets as far as the lookup by number.
    RVChat* chat = m && peerId.type == PeerId::Chat ? m->chat(peerId.id) : nullptr;
    if (!chat)
        return;
    if (!chat->isOlderThan(update->version.value)) {
        logVerbose(orgId(), "ConversationParticipants: old version");
        return;
    }
    // The whole list is handed to the chat, which makes the version check above important: an old
    // list would undo later joins and leaves. This handler sends no peerUpdated itself.
    chat->setParticipants(update->participants);
}

// Narrows the peer in two steps, first to a conversation, which has the version, then to a chat,
// which has the invite hash. The version check lies between them, so an old update for a
// conversation that is not a chat is logged as old.
void UserUpdatesHandler::handler(const up::TL_userUpdateConversationToken* update) const
{
    RVModel* m = model();
    const PeerId peerId = toPeerId(update->peer);
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    RVConversationPeer* conversation = peer ? peer->toConversationPeer() : nullptr;
    if (!conversation) {
        logVerbose(orgId(), "ConversationToken: peer isn't conversation");
        return;
    }
    if (!conversation->isOlderThan(update->version.value)) {
        logVerbose(orgId(), "ConversationToken: old version");
        return;
    }
    RVChatPeer* chat = nullptr;
    // Plain and anonymous chats are separate types that share RVChatPeer, where the invite hash is
    // set. Each conversion gives null for the wrong type, so at most one branch assigns and chat
    // stays null for other conversations.
    if (RVChat* plain = peer->toChat())
        chat = plain;
    else if (anonymous::RVAnonymousChat* anonymousChat = peer->toAnonymousChat())
        chat = anonymousChat;
    if (!chat) {
        logVerbose(orgId(), "ConversationToken: peer isn't chat conversation");
        return;
    }
    chat->setInviteHash(fromTLstring(update->newToken));
    context()->peerUpdated(chat, RVPeerData::InviteToken);
}

// The five contact group updates are accepted and dropped without a log line; nothing in the model
// changes.
void UserUpdatesHandler::handler(const up::TL_userUpdateAssignContactGroup*) const {}

void UserUpdatesHandler::handler(const up::TL_userUpdateUnassignContactGroup*) const {}

void UserUpdatesHandler::handler(const up::TL_userUpdateNewContactGroup*) const {}

void UserUpdatesHandler::handler(const up::TL_userUpdateEditContactGroup*) const {}

void UserUpdatesHandler::handler(const up::TL_userUpdateDeleteContactGroup*) const {}

}  // namespace crv::base
