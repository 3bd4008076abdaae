/*
 * Describes a broadcast channel to the protocol and fills it from protocol records.
 * RVChannelData::update() checks a record's version and then writes its fields through the
 * channel's setters; the role and signature flag stored there decide what isReadOnly() and
 * senderId() answer. Participant lists come in separately through addParticipantsFromTL(), which
 * is told to leave the own role alone.
 */
#include "base/model/rvchannel.h"

#include "app/core/applog.h"
#include "base/model/photomedia.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

QSharedPointer<tl::TLInputPeer> inputPeerOf(qint64 id, quint64 accessHash)
{
    return QSharedPointer<tl::TL_inputPeerChannel>::create(tl::core::TLint(qint32(id)),
                                                           tl::core::TLlong(accessHash));
}

}  // namespace

RVChannel::RVChannel(RVModel* model, qint8 /*type*/, qint64 id)
    : RVConversationPeer(model, ChannelType, id)
{
    setInputPeer(inputPeerOf(id, 0));
}

RVChannel::~RVChannel() = default;

bool RVChannel::isReadOnly() const
{
    // Every role other than these two may write.
    return role() == RVChatParticipant::NoRole || role() == RVChatParticipant::Regular;
}

QSharedPointer<tl::TLSenderId> RVChannel::senderId() const
{
    const tl::core::TLint channelId{qint32(id())};
    if (!signatures_)
        return QSharedPointer<tl::TL_senderIdChannel>::create(channelId);
    const auto author = QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(
            tl::core::TLint(qint32(model()->selfUserId()))));
    return QSharedPointer<tl::TL_senderIdChannelSigned>::create(channelId, author);
}

QSharedPointer<tl::TLPeer> RVChannel::tlPeer() const
{
    return QSharedPointer<tl::TL_peerChannel>::create(tl::core::TLint(qint32(id())));
}

QSharedPointer<tl::alias::TLAliasType> RVChannel::aliasType() const
{
    return QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(tl::core::TLint(qint32(id())));
}

void RVChannel::setParticipants(const ParticipantList& first, const ParticipantList& second)
{
    // Clearing first drops members missing from the new lists. Each addParticipants() call reports
    // on its own, so the first report shows only the first list.
    clearParticipants();
    addParticipants(first);
    addParticipants(second);
}

void RVChannel::addParticipants(const ParticipantList& participants)
{
    // The false keeps a member list from overwriting the own role that update() took from the
    // channel record.
    addParticipantsFromTL(this, participants, false);
}

bool RVChannelData::update(RVChannel* channel, const QSharedPointer<tl::TLChannel>& record,
                           bool storeVersion)
{
    if (!channel)
        return false;
    // Handled before the version check, so a deletion applies whatever version is stored. The
    // alias, input peer and stored version stay as they were.
    if (record && record->asChannelEmpty()) {
        channel->setTitle(QCoreApplication::translate("QApplication", "Channel deleted"));
        channel->setMembersCount(0);
        channel->setRole(RVChatParticipant::NoRole);
        return true;
    }
    // A null record and one of an unknown kind both end in the error below.
    tl::TL_channel* full = record ? record->asChannel() : nullptr;
    if (!full) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 QStringLiteral("RVChannelData::update() unknown channel type id"));
        return false;
    }
    // A refused record returns without a log entry and before any setter runs, so it leaves no
    // half-applied state.
    if (!channel->isOlderThan(full->version.value))
        return false;
    // Replaces the input peer made in the constructor, whose access hash is 0.
    channel->setInputPeer(inputPeerOf(full->id.value, full->accessHash.value));
    channel->setTitle(fromTLstring(full->title));
    channel->setAlias(fromTLstring(full->alias));
    // Has to come before setParticipantRole(), which takes the new value from role().
    channel->setRole(RVConversationPeer::roleFromTL(full->role));
    // The record's own role is newer than the member list of the last full
    // fetch, which would keep showing a role taken away.
    channel->setParticipantRole(channel->model()->selfUserId(), channel->role());
    channel->setSignatures(full->signatures.value);
    channel->setVerified(full->verified.value);
    channel->setPublic(!full->restricted.value);
    channel->setPinnedMessageId(full->pinnedMsgId.value);
    channel->setPhotoMedia(channel->model()->addPhoto(full->photo));
    channel->setMembersCount(full->participantsCount.value);
    channel->setAbout(fromTLstring(full->about));
    channel->setListed(full->isListed.value);
    channel->setCreatedAt(full->createdAt.value);
    // Without storeVersion the next record is still compared with the old version.
    if (storeVersion)
        channel->setVersion(full->version.value);
    return true;
}

}  // namespace crv::base
