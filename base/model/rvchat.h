#pragma once

#include "base/model/peerdata.h"
#include "tl/core/containers.h"
#include "tl/core/values.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLChat;
class TLChatParticipant;
}  // namespace tl

namespace crv::base {

// A conversation that can hold conference calls and be joined through an
// invite link: group chats and anonymous chats.
class RVChatPeer : public RVConversationPeer {
public:
    RVChatPeer(RVModel* model, qint8 type, qint64 id);
    ~RVChatPeer() override;

    // Not joined, or writing waits for a call (admins excepted).
    bool isReadOnly() const override;
    bool hasConferenceCall() const override;
    // A public chat or one with an invite hash, while not joined and not in
    // a temporary context.
    bool canJoin() const override;
    // Own role 0 outside a temporary context.
    bool isNotJoined() const override;
    // The invite link with an invite hash, else the alias link.
    QString link() const override;

    const QString& inviteHash() const { return inviteHash_; }
    void setInviteHash(const QString& hash) { inviteHash_ = hash; }
    const QString& callInvitationToken() const { return callInvitationToken_; }
    void setCallInvitationToken(const QString& token) { callInvitationToken_ = token; }
    bool writeOnlyWhileCall() const { return writeOnlyWhileCall_ != 0; }
    // A change reports the whole chat.
    void setWriteOnlyWhileCall(bool on);

private:
    QString inviteHash_;
    QString callInvitationToken_;
    qint32 writeOnlyWhileCall_ = 0;
};

// A group chat: public (found by its alias) or private (joined through its
// invite hash). GUI thread only.
class RVChat : public RVChatPeer {
public:
    using ParticipantList = tl::core::TLptrVector<tl::TLChatParticipant>;
    using UserIdList = tl::core::TLvector<tl::core::TLint>;

    // `type` is ignored: a chat is always of type 1.
    RVChat(RVModel* model, qint8 type, qint64 id);
    ~RVChat() override;

    qint8 type() const override { return ChatType; }
    RVChat* toChat() override { return this; }
    const RVChat* toChat() const override { return this; }
    bool canStartConferenceCall() const override;
    // Writable, no call runs, conferences can be started from groups, and
    // the own role is the creator's.
    bool canInitiateConference() const override;
    // A call runs, the chat is writable, and the call is not (or, to listen,
    // is) a broadcast; a creator does not listen.
    bool canJoinConferenceCall() const override;
    bool canJoinBroadcast() const override;
    bool supportsConferenceCalls() const override { return true; }
    bool canStartBroadcast() const override;
    bool isCallRingSilent() const override { return callRingSilent_; }
    // The members count, with the online participants when there are any.
    PeerStatus statusText() const override;
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    QSharedPointer<tl::alias::TLAliasType> aliasType() const override;

    // Admin rights (or a democracy) in a joined chat outside a temporary
    // context.
    bool canAddMembers() const override;
    bool canRemoveMembers() const override;
    bool canEditInfo() const override;
    bool canDeleteMessages() const override;
    bool isAdmin() const override;
    bool canManageAdmins() const override;
    // In a temporary context: a conference call runs.
    bool isMember() const override;

    bool isDemocracy() const { return democracy_; }
    // With `applyToParticipants` every participant with a role other than
    // none and creator becomes admin (on) or regular (off).
    void setDemocracy(bool democracy, bool applyToParticipants);
    bool isHistoryVisible() const { return historyVisible_; }
    void setHistoryVisible(bool visible) { historyVisible_ = visible; }

    // The participant lists of the protocol; each reports Participants, and
    // Role where the own role changed.
    void setParticipants(const ParticipantList& participants);
    // Users unknown to the model are logged and skipped.
    void addParticipants(const ParticipantList& participants);
    void removeParticipants(const UserIdList& userIds);
    void updateParticipantRoles(const ParticipantList& participants);

private:
    friend class RVChatData;

    bool hasRights() const;

    bool democracy_ = false;
    bool callRingSilent_ = false;
    bool historyVisible_ = false;
};

// Adds the protocol participants whose users the model knows to a chat or
// channel (the others are logged and skipped), then reports Participants.
// With takeOwnRole the own user's entry also sets the own role.
void addParticipantsFromTL(RVConversationPeer* conversation,
                           const tl::core::TLptrVector<tl::TLChatParticipant>& participants,
                           bool takeOwnRole);

// Applies a protocol chat record to a chat.
class RVChatData {
public:
    RVChatData() = delete;

    // True when the record was applied: a public or private record newer
    // than the stored version (stored in turn only with storeVersion), or a
    // deleted chat. Any other record is logged and changes nothing.
    static bool update(RVChat* chat, const QSharedPointer<tl::TLChat>& record, bool storeVersion);
};

}  // namespace crv::base
