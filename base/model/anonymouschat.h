#pragma once

#include "base/model/rvchat.h"
#include "tl/core/containers.h"
#include "tl/core/tlstring.h"
#include "tl/core/values.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLAnonymousParticipantId;
}
namespace tl::anonymous {
class TLAnonymousChat;
class TLAnonymousConversationParticipant;
}  // namespace tl::anonymous

namespace crv::base::anonymous {

// A conversation whose members appear under anonymous identities: one to one
// in private, a private group joined by its token, or a public group found by
// its alias. Suspended until its first record. GUI thread only.
class RVAnonymousChat : public RVChatPeer {
public:
    using ParticipantList =
        tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>;
    using ParticipantIdList = tl::core::TLptrVector<tl::TLAnonymousParticipantId>;
    using MetaData = tl::core::TLmap<tl::core::TLstring, tl::core::TLstring>;

    // `type` is ignored: an anonymous chat is always of type 5.
    RVAnonymousChat(RVModel* model, qint8 type, qint64 id);
    ~RVAnonymousChat() override;

    qint8 type() const override { return AnonymousChatType; }
    RVAnonymousChat* toAnonymousChat() override { return this; }
    const RVAnonymousChat* toAnonymousChat() const override { return this; }
    bool canCall() const override;
    bool canStartConferenceCall() const override;
    bool canJoinConferenceCall() const override;
    bool supportsConferenceCalls() const override { return true; }
    bool canStartBroadcast() const override;
    bool isReadOnly() const override;
    // Own messages go out as the own anonymous identity.
    QSharedPointer<tl::TLSenderId> senderId() const override;
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    QSharedPointer<tl::alias::TLAliasType> aliasType() const override;

    bool canAddMembers() const override { return true; }
    bool canRemoveMembers() const override { return isAdmin(); }
    bool canEditInfo() const override { return isAdmin(); }
    bool canManageAdmins() const override;
    bool canDeleteMessages() const override;
    // In a temporary context: a conference call runs.
    bool isMember() const override;

    // True when the record was applied: a newer record of a known kind
    // (its version stored only with storeVersion), or a deleted chat.
    bool update(const QSharedPointer<tl::anonymous::TLAnonymousChat>& record, bool storeVersion);

    // Each reports Participants for the chat. Identities unknown to the
    // model are logged and skipped; a present identity keeps its role.
    void setParticipants(const ParticipantList& participants);
    void addParticipants(const ParticipantList& participants);
    // Removing the own identity sets the own role to none.
    void removeParticipants(const ParticipantIdList& ids);
    // Changes present participants only; the own identity's entry also sets
    // the own role and reports Role.
    void updateParticipantRoles(const ParticipantList& participants);

    void setMetadata(const MetaData& data);
    // Empty for a missing key.
    QString metaData(const QString& key) const { return metaData_.value(key); }

    bool isSuspended() const { return suspended_; }
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isInPrivate() const { return inPrivate_; }
    bool isInvitationTokenEnabled() const { return invitationTokenEnabled_; }
    qint64 selfAnonymousUserId() const { return selfAnonymousUserId_; }

private:
    template <typename Record>
    void applyCommon(const Record& record);

    bool suspended_ = true;
    qint64 selfAnonymousUserId_ = 0;
    bool inPrivate_ = false;
    bool invitationTokenEnabled_ = false;
    QMap<QString, QString> metaData_;
};

}  // namespace crv::base::anonymous
