#include "base/model/anonymouschat.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "config/defaults.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"

#include <QCoreApplication>

namespace crv::base::anonymous {

namespace {

constexpr quint32 kBroadcastFeature = 7;

void logError(const QString& text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, text);
}

void report(RVPeerData* peer, qint32 flags)
{
    if (Context* context = peer->context())
        context->peerUpdated(peer, flags);
}

bool writesWhileCallOnly(const QSharedPointer<tl::messages::TLWritePolicy>& policy)
{
    return policy && policy->asWritePolicyAllowedWhileCall();
}

}  // namespace

RVAnonymousChat::RVAnonymousChat(RVModel* model, qint8 /*type*/, qint64 id)
    : RVChatPeer(model, AnonymousChatType, id)
{
}

RVAnonymousChat::~RVAnonymousChat() = default;

bool RVAnonymousChat::canCall() const
{
    return !suspended_ && inPrivate_;
}

bool RVAnonymousChat::canStartConferenceCall() const
{
    if (suspended_ || inPrivate_)
        return false;
    return !hasConferenceCall();
}

bool RVAnonymousChat::canJoinConferenceCall() const
{
    if (suspended_ || RVChatPeer::isReadOnly())
        return false;
    return hasConferenceCall();
}

bool RVAnonymousChat::canStartBroadcast() const
{
    if (inPrivate_ || suspended_ || hasConferenceCall())
        return false;
    return config::isFeatureAvailable(kBroadcastFeature);
}

bool RVAnonymousChat::isReadOnly() const
{
    return suspended_ || RVChatPeer::isReadOnly();
}

QSharedPointer<tl::TLSenderId> RVAnonymousChat::senderId() const
{
    return QSharedPointer<tl::TL_senderIdAnonymousUser>::create(
        tl::core::TLlong(quint64(selfAnonymousUserId_)));
}

QSharedPointer<tl::TLPeer> RVAnonymousChat::tlPeer() const
{
    return QSharedPointer<tl::TL_peerAnonymousChat>::create(tl::core::TLlong(quint64(id())));
}

QSharedPointer<tl::alias::TLAliasType> RVAnonymousChat::aliasType() const
{
    return QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(
        tl::core::TLlong(quint64(id())));
}

bool RVAnonymousChat::canManageAdmins() const
{
    return !inPrivate_ && isAdmin();
}

bool RVAnonymousChat::canDeleteMessages() const
{
    return !inPrivate_ && isAdmin();
}

bool RVAnonymousChat::isMember() const
{
    const Context* context = this->context();
    if (context && context->isTemporary())
        return hasConferenceCall();
    return !isNotJoined();
}

template <typename Record>
void RVAnonymousChat::applyCommon(const Record& record)
{
    setTitle(fromTLstring(record.title));
    suspended_ = record.state && record.state->asAnonymousChatStateSuspended();
    setRole(roleFromTL(record.role));
    setPhotoMedia(model()->addPhoto(record.photo));
    setMembersCount(record.participantsCount.value);
}

bool RVAnonymousChat::update(const QSharedPointer<tl::anonymous::TLAnonymousChat>& record,
                             bool storeVersion)
{
    tl::anonymous::TLAnonymousChat* chat = record.data();
    tl::anonymous::TL_anonymousChatInPrivate* inPrivate =
        chat ? chat->asAnonymousChatInPrivate() : nullptr;
    tl::anonymous::TL_anonymousChatGroupPrivate* privateGroup =
        chat ? chat->asAnonymousChatGroupPrivate() : nullptr;
    tl::anonymous::TL_anonymousChatGroupPublic* publicGroup =
        chat ? chat->asAnonymousChatGroupPublic() : nullptr;
    qint32 version = 0;
    if (inPrivate) {
        version = inPrivate->version.value;
    } else if (privateGroup) {
        version = privateGroup->version.value;
    } else if (publicGroup) {
        version = publicGroup->version.value;
    } else if (chat && chat->asAnonymousChatEmpty()) {
        setTitle(QCoreApplication::translate("QApplication", "Chat deleted"));
        clearParticipants();
        setRole(RVChatParticipant::NoRole);
        setCallInvitationToken(QString());
        setAlias(QString());
        setPhotoMedia(nullptr);
        setMetadata(MetaData());
        return true;
    } else {
        logError(QStringLiteral("RVAnonymousChat::update() unknown anon chat type id"));
        return false;
    }
    if (!isOlderThan(version))
        return false;
    if (publicGroup) {
        applyCommon(*publicGroup);
        setAlias(fromTLstring(publicGroup->alias));
        setPublic(true);
        setCallInvitationToken(fromTLstring(publicGroup->callInvitationToken));
        setWriteOnlyWhileCall(writesWhileCallOnly(publicGroup->regularWritePolicy));
        setMetadata(publicGroup->metaData);
        inPrivate_ = false;
    } else if (inPrivate) {
        applyCommon(*inPrivate);
        inPrivate_ = true;
    } else {
        applyCommon(*privateGroup);
        setInviteHash(fromTLstring(privateGroup->token));
        setCallInvitationToken(fromTLstring(privateGroup->callInvitationToken));
        setWriteOnlyWhileCall(writesWhileCallOnly(privateGroup->regularWritePolicy));
        setMetadata(privateGroup->metaData);
        inPrivate_ = false;
        invitationTokenEnabled_ = privateGroup->invitationTokenEnabled.value;
    }
    if (storeVersion)
        setVersion(version);
    return true;
}

void RVAnonymousChat::setMetadata(const MetaData& data)
{
    metaData_.clear();
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        metaData_.insert(fromTLstring(it.key()), fromTLstring(it.value()));
}

void RVAnonymousChat::setParticipants(const ParticipantList& participants)
{
    clearParticipants();
    // addParticipants reports the change.
    addParticipants(participants);
}

void RVAnonymousChat::addParticipants(const ParticipantList& participants)
{
    for (const QSharedPointer<tl::anonymous::TLAnonymousConversationParticipant>& entry :
         participants) {
        if (!entry || !entry->participantId)
            continue;
        const qint64 userId = qint64(entry->participantId->anonUserId.value);
        RVAnonymousUser* user = model()->anonymousUser(userId);
        if (!user) {
            logError(QStringLiteral("addParticipants() anonymous user not found"));
            continue;
        }
        addParticipant(user, roleFromTL(entry->role), true);
        if (entry->participantId->asAnonymousParticipantIdSelf())
            selfAnonymousUserId_ = userId;
    }
    report(this, Participants);
}

void RVAnonymousChat::removeParticipants(const ParticipantIdList& ids)
{
    for (const QSharedPointer<tl::TLAnonymousParticipantId>& id : ids) {
        if (!id)
            continue;
        removeParticipant(qint64(id->anonUserId.value), true);
        if (id->asAnonymousParticipantIdSelf())
            setRole(RVChatParticipant::NoRole);
    }
    report(this, Participants);
}

void RVAnonymousChat::updateParticipantRoles(const ParticipantList& participants)
{
    for (const QSharedPointer<tl::anonymous::TLAnonymousConversationParticipant>& entry :
         participants) {
        if (!entry || !entry->participantId)
            continue;
        const qint64 userId = qint64(entry->participantId->anonUserId.value);
        const qint32 role = roleFromTL(entry->role);
        setParticipantRole(userId, role);
        if (userId == selfAnonymousUserId_) {
            setRole(role);
            report(this, Role);
        }
    }
    report(this, Participants);
}

}  // namespace crv::base::anonymous
