/*
 * Decides who may write, join, call or manage in a chat, and applies protocol records and
 * participant lists to it. RVChatData::update() stores role, democracy and write policy; the
 * permission methods work out their answers from these on every call, together with the model's
 * current conference call and whether the context is temporary. Participant lists pass through
 * addParticipantsFromTL(), which channels share, and report() announces changes to the context.
 * The own role exists both on the chat and in the participant list, so the list methods take care
 * of both when the own user is affected.
 */
#include "base/model/rvchat.h"

#include "app/core/applog.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/participants.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "config/defaults.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

constexpr quint32 kBroadcastFeature = 7;

void logError(const QString& text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, text);
}

// A peer without a context changes silently, as there is nobody to tell.
void report(RVPeerData* peer, qint32 flags)
{
    if (Context* context = peer->context())
        context->peerUpdated(peer, flags);
}

// An object without a context counts as not temporary.
bool isTemporaryContext(const RVModelObject* object)
{
    const Context* context = object->context();
    return context && context->isTemporary();
}

bool writesWhileCallOnly(const QSharedPointer<tl::messages::TLWritePolicy>& policy)
{
    // A null policy or one of another kind means no restriction.
    return policy && policy->asWritePolicyAllowedWhileCall();
}

bool ringsSilently(const QSharedPointer<tl::calls::TLCallRingPolicy>& policy)
{
    return policy && policy->asCallRingPolicySilent();
}

}  // namespace

RVChatPeer::RVChatPeer(RVModel* model, qint8 type, qint64 id) : RVConversationPeer(model, type, id)
{
}

RVChatPeer::~RVChatPeer() = default;

bool RVChatPeer::isReadOnly() const
{
    const bool notJoined = isNotJoined();
    // isAdmin() is virtual, and for a group chat it is also true for regular members of a
    // democracy. A regular member without that right is held back while no call runs and may write
    // as soon as one does.
    const bool waitsForCall = writeOnlyWhileCall() && !isAdmin() && !hasConferenceCall();
    return notJoined || waitsForCall;
}

bool RVChatPeer::hasConferenceCall() const
{
    // The call is looked up anew each time, so no flag has to be reset when it ends.
    return model()->conferenceCall(peerId()) != nullptr;
}

bool RVChatPeer::canJoin() const
{
    if (role() != RVChatParticipant::NoRole || isTemporaryContext(this))
        return false;
    return isPublic() || !inviteHash_.isEmpty();
}

bool RVChatPeer::isNotJoined() const
{
    // In a temporary context having no role is normal, so there it does not make the chat
    // read-only through isReadOnly().
    return role() == RVChatParticipant::NoRole && !isTemporaryContext(this);
}

QString RVChatPeer::link() const
{
    // The invite hash wins even when the chat also has an alias.
    if (!inviteHash_.isEmpty())
        return AppLink::joinChatLink(organizationId(), inviteHash_);
    return RVConversationPeer::link();
}

void RVChatPeer::setWriteOnlyWhileCall(bool on)
{
    // Without this return every record applied by RVChatData::update() would report the whole
    // chat, even with the policy unchanged.
    if (writeOnlyWhileCall() == on)
        return;
    writeOnlyWhileCall_ = on ? 1 : 0;
    report(this, ChatUpdateFlags);
}

RVChat::RVChat(RVModel* model, qint8 /*type*/, qint64 id) : RVChatPeer(model, ChatType, id)
{
    // A group chat is addressed by its id alone, with no access hash, so RVChatData::update() has
    // no need to replace this input peer.
    setInputPeer(QSharedPointer<tl::TL_inputPeerChat>::create(tl::core::TLint(qint32(id))));
}

RVChat::~RVChat() = default;

bool RVChat::canStartConferenceCall() const
{
    return !isReadOnly() && !hasConferenceCall();
}

bool RVChat::canInitiateConference() const
{
    // The literal 7 is the same feature number as kBroadcastFeature, so this method and
    // canStartBroadcast() give the same answer.
    return !isReadOnly() && !hasConferenceCall() && config::isFeatureAvailable(7) &&
           role() == RVChatParticipant::Creator;
}

bool RVChat::canJoinConferenceCall() const
{
    const ConferenceCall* call = model()->conferenceCall(peerId());
    // The null test comes first because isBroadcast() needs a call. For one running call at most
    // one of this method and canJoinBroadcast() is true.
    return call && !isReadOnly() && !call->isBroadcast();
}

bool RVChat::canJoinBroadcast() const
{
    const ConferenceCall* call = model()->conferenceCall(peerId());
    return call && !isReadOnly() && call->isBroadcast() && role() != RVChatParticipant::Creator;
}

bool RVChat::canStartBroadcast() const
{
    return !isReadOnly() && !hasConferenceCall() && config::isFeatureAvailable(kBroadcastFeature) &&
           role() == RVChatParticipant::Creator;
}

PeerStatus RVChat::statusText() const
{
    int online = 0;
    // The online number is counted from the participant list, while the total is the stored
    // members count, so the two can come from different updates.
    for (const QSharedPointer<RVChatParticipant>& participant : participants())
        online += participant && participant->isOnline() ? 1 : 0;
    const PeerStatus plain = RVConversationPeer::statusText();
    // A count of 1 or nobody online keeps the plain text; 12 members with 3 online give "12
    // members, 3 online".
    if (membersCount() <= 1 || online == 0)
        return plain;
    const QString text = QCoreApplication::translate("QApplication", "%0 members, %1 online")
                             .arg(membersCount())
                             .arg(online);
    // Only the text is replaced; the colour is still that of the plain status.
    return PeerStatus(text, plain.color(), 0);
}

QSharedPointer<tl::TLPeer> RVChat::tlPeer() const
{
    return QSharedPointer<tl::TL_peerChat>::create(tl::core::TLint(qint32(id())));
}

QSharedPointer<tl::alias::TLAliasType> RVChat::aliasType() const
{
    return QSharedPointer<tl::alias::TL_aliasTypeChat>::create(tl::core::TLint(qint32(id())));
}

// Each test catches a case the others let through. A democracy lets a user without a role past the
// first, and isNotJoined() then stops them; in a temporary context isNotJoined() is false, so the
// last line has to refuse.
bool RVChat::hasRights() const
{
    if ((role() & RVChatParticipant::kAdminBit) == 0 && !democracy_)
        return false;
    if (isNotJoined())
        return false;
    return !isTemporaryContext(this);
}

bool RVChat::canAddMembers() const
{
    return hasRights();
}

bool RVChat::canRemoveMembers() const
{
    return hasRights();
}

bool RVChat::canEditInfo() const
{
    return hasRights();
}

bool RVChat::canDeleteMessages() const
{
    return hasRights();
}

bool RVChat::isAdmin() const
{
    return hasRights();
}

bool RVChat::canManageAdmins() const
{
    // Looks at the role alone, so a democracy gives no right to manage admins.
    return role() == RVChatParticipant::Creator;
}

bool RVChat::isMember() const
{
    // isNotJoined() is false in a temporary context, so without this branch everyone there would
    // count as a member.
    if (isTemporaryContext(this))
        return hasConferenceCall();
    return !isNotJoined();
}

void RVChat::setDemocracy(bool democracy, bool applyToParticipants)
{
    democracy_ = democracy;
    if (!applyToParticipants)
        return;
    // Earlier roles are not remembered: switching on and then off leaves a former admin as a
    // regular member.
    const qint32 role = democracy ? RVChatParticipant::Admin : RVChatParticipant::Regular;
    for (const QSharedPointer<RVChatParticipant>& participant : participants()) {
        if (participant && participant->role() != RVChatParticipant::NoRole &&
            participant->role() != RVChatParticipant::Creator)
            participant->setRole(role);
    }
}

void RVChat::setParticipants(const ParticipantList& participants)
{
    // Clearing first drops members who are missing from the new list.
    clearParticipants();
    addParticipants(participants);
}

void RVChat::addParticipants(const ParticipantList& participants)
{
    addParticipantsFromTL(this, participants, true);
}

void RVChat::removeParticipants(const UserIdList& userIds)
{
    const qint64 selfId = model()->selfUserId();
    for (const tl::core::TLint& userId : userIds) {
        removeParticipant(userId.value, true);
        // Removing the own user also clears the chat's own role; otherwise isNotJoined() and the
        // rights built on it would still see a member.
        if (userId.value == selfId) {
            setRole(RVChatParticipant::NoRole);
            report(this, Role);
        }
    }
    // Sent once after the loop, so a long list causes one report, and an empty list still causes
    // one.
    report(this, Participants);
}

void RVChat::updateParticipantRoles(const ParticipantList& participants)
{
    const qint64 selfId = model()->selfUserId();
    for (const QSharedPointer<tl::TLChatParticipant>& participant : participants) {
        // Null entries are passed over without a log entry, unlike in addParticipantsFromTL().
        if (!participant)
            continue;
        const qint64 userId = participant->userId.value;
        const qint32 role = participantRoleFromTL(participant);
        setParticipantRole(userId, role);
        // The participant entry and the chat's own role are separate values; the permission
        // methods read the latter, so it has to follow.
        if (userId == selfId) {
            setRole(role);
            report(this, Role);
        }
    }
    report(this, Participants);
}

void addParticipantsFromTL(RVConversationPeer* conversation,
                           const tl::core::TLptrVector<tl::TLChatParticipant>& participants,
                           bool takeOwnRole)
{
    RVModel* model = conversation->model();
    const qint64 selfId = model->selfUserId();
    for (const QSharedPointer<tl::TLChatParticipant>& participant : participants) {
        // A null entry gives a null user too, so it is logged and skipped like an unknown one.
        RVUser* user = participant ? model->user(participant->userId.value) : nullptr;
        if (!user) {
            logError(QStringLiteral("addParticipants() user not found"));
            continue;
        }
        const qint32 role = RVConversationPeer::participantRoleFromTL(participant);
        conversation->addParticipant(user, role, true);
        // Chats pass true and channels false, because a channel takes its own role from its
        // record.
        if (takeOwnRole && user->id() == selfId)
            conversation->setRole(role);
    }
    // Reported after the loop, so listeners see the complete list, and also when no participant
    // could be added.
    report(conversation, RVPeerData::Participants);
}

bool RVChatData::update(RVChat* chat, const QSharedPointer<tl::TLChat>& record, bool storeVersion)
{
    if (!chat)
        return false;
    tl::TL_chatPublic* publicChat = record ? record->asChatPublic() : nullptr;
    tl::TL_chatPrivate* privateChat = record ? record->asChatPrivate() : nullptr;
    if (publicChat || privateChat) {
        // The cast gives both branches the shared base type; the conditional operator finds no
        // common type for the two record classes by itself.
        const tl::TLNonEmptyChat& common =
            publicChat ? static_cast<const tl::TLNonEmptyChat&>(*publicChat) : *privateChat;
        // A refused record is not logged and leaves the chat untouched.
        if (!chat->isOlderThan(common.version().value))
            return false;
        chat->setPublic(publicChat != nullptr);
        chat->setTitle(fromTLstring(common.title()));
        if (publicChat) {
            chat->setAlias(fromTLstring(publicChat->alias));
            // Clears a flag left from an earlier private record; otherwise hasRights() would go on
            // granting admin rights to regular members. The second false leaves the participants'
            // roles alone, here and for private chats.
            chat->setDemocracy(false, false);
        } else {
            chat->setInviteHash(fromTLstring(privateChat->token));
            chat->setDemocracy(privateChat->democracy.value, false);
            chat->setHistoryVisible(privateChat->historyVisibility.value);
        }
        chat->setCallInvitationToken(fromTLstring(common.callInvitationToken()));
        chat->setRole(RVConversationPeer::roleFromTL(common.role()));
        chat->setPinnedMessageId(common.pinnedMsgId().value);
        chat->setPhotoMedia(chat->model()->addPhoto(common.photo()));
        chat->setMembersCount(common.participantsCount().value);
        chat->setCreatedAt(common.createdAt().value);
        // This setter reports at once when the value changes; by then the title, role and members
        // count are already the new ones.
        chat->setWriteOnlyWhileCall(writesWhileCallOnly(common.regularWritePolicy()));
        chat->callRingSilent_ = ringsSilently(common.callRingPolicy());
        if (storeVersion)
            chat->setVersion(common.version().value);
        return true;
    }
    // No version is compared here, so a deletion always applies. The token is emptied with the
    // role, while the alias, invite hash and stored version stay.
    if (record && record->asChatEmpty()) {
        chat->setTitle(QCoreApplication::translate("QApplication", "Chat deleted"));
        chat->setMembersCount(0);
        chat->setRole(RVChatParticipant::NoRole);
        chat->setCallInvitationToken(QString());
        return true;
    }
    // Null records end here as well as unknown kinds.
    logError(QStringLiteral("RVChatData::update() unknown chat type id"));
    return false;
}

}  // namespace crv::base
