#pragma once

#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "tl/core/containers.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLChannel;
class TLChatParticipant;
}  // namespace tl

namespace crv::base {

// A broadcast conversation: only admins and the creator post, under the
// channel's name, signed with the author when the channel says so. GUI
// thread only.
class RVChannel : public RVConversationPeer, public RVSender {
public:
    using ParticipantList = tl::core::TLptrVector<tl::TLChatParticipant>;

    // `type` is ignored: a channel is always of type 2. The input peer has
    // access hash 0 until the first record.
    RVChannel(RVModel* model, qint8 type, qint64 id);
    ~RVChannel() override;

    qint8 type() const override { return ChannelType; }
    RVChannel* toChannel() override { return this; }
    const RVChannel* toChannel() const override { return this; }
    RVSender* toSender() override { return this; }
    // Not joined or a regular member.
    bool isReadOnly() const override;
    // The channel, with the own user as author when posts are signed.
    QSharedPointer<tl::TLSenderId> senderId() const override;
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    QSharedPointer<tl::alias::TLAliasType> aliasType() const override;

    // Sender operations; the name is the title.
    RVPeerData* peer() override { return this; }
    anonymous::RVAnonymousUser* anonymousUser() override { return nullptr; }
    AvatarProvider* avatarProvider() override { return this; }
    qint64 id() const override { return RVPeerData::id(); }
    QString name() const override { return title(); }

    const QString& about() const { return about_; }
    void setAbout(const QString& about) { about_ = about; }
    bool isVerified() const { return verified_; }
    void setVerified(bool verified) { verified_ = verified; }
    bool hasSignatures() const { return signatures_; }
    void setSignatures(bool signatures) { signatures_ = signatures; }
    bool isListed() const { return listed_; }
    void setListed(bool listed) { listed_ = listed; }

    // Replaces the participants with both lists, the first one first.
    void setParticipants(const ParticipantList& first, const ParticipantList& second);
    // Users unknown to the model are logged and skipped; reports
    // Participants.
    void addParticipants(const ParticipantList& participants);

private:
    QString about_;
    bool verified_ = false;
    bool signatures_ = false;
    bool listed_ = false;
};

// Applies a protocol channel record to a channel.
class RVChannelData {
public:
    RVChannelData() = delete;

    // True when the record was applied: a channel record newer than the
    // stored version (stored in turn only with storeVersion), or a deleted
    // channel. Any other record is logged and changes nothing.
    static bool update(RVChannel* channel, const QSharedPointer<tl::TLChannel>& record,
                       bool storeVersion);
};

}  // namespace crv::base
