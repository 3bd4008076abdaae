#pragma once

#include "base/model/businessprofileowner.h"
#include "base/model/calleruser.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLAccountType;
class TLInputUser;
}  // namespace tl

namespace crv::base {

class RVBotInfo;
class RVUserExtendedInfo;
class RVUserInfo;

// A person, a bot or the service's notification account as one
// organisation's context knows it. Filled by the model from the protocol
// records and by the update handlers. GUI thread only.
class RVUser : public RVPeerData,
               public RVSender,
               public AliasOwner,
               public CallerUser,
               public RVBusinessProfileOwner {
public:
    // The flag bits.
    enum Flag : quint16 {
        SelfFlag = 0x1,
        ContactFlag = 0x2,
        SystemFlag = 0x8,
        DeletedFlag = 0x100,
        DeactivatedFlag = 0x200,
        BlockedFlag = 0x400,
        ReportSpamBarHiddenFlag = 0x800,
        ContactLinkFlag2 = 0x1000,
    };
    // The own user's status: online for good.
    static constexpr qint32 kOnlineForever = 0x7fffffff;

    // `type` is ignored: a user is always of type 0. No input peer yet.
    RVUser(RVModel* model, qint8 type, qint64 id);
    ~RVUser() override;

    // Peer operations.
    qint8 type() const override { return UserType; }
    RVUser* toUser() override { return this; }
    const RVUser* toUser() const override { return this; }
    RVSender* toSender() override { return this; }
    // Not for the notification account, bots, and the own, deleted or
    // blocked user.
    bool canCall() const override;
    // The extended info is a bot's.
    bool isBot() const override;
    // A bot's alias ("Unknown" without), else the names, else the alias,
    // else the phone. Also the sender's and the caller's name.
    QString name() const override;
    bool isReadOnly() const override;
    PeerStatus statusText() const override;
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    // The alias link; empty without an alias.
    QString link() const override;
    void updateName() override;

    // Sender and caller operations.
    RVPeerData* peer() override { return this; }
    anonymous::RVAnonymousUser* anonymousUser() override { return nullptr; }
    AvatarProvider* avatarProvider() override { return this; }
    qint64 id() const override { return RVPeerData::id(); }
    CallParticipantId participantId() const override;

    // Alias operations: a bot's initials follow its alias.
    QSharedPointer<tl::alias::TLAliasType> aliasType() const override;
    void onAliasChanged() override;

    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QString& phone() const { return phone_; }
    const QString& email() const { return email_; }
    qint64 accessHash() const { return accessHash_; }
    qint32 status() const { return status_; }
    quint16 flags() const { return flags_; }
    // Rebuild the initials only on a change.
    void setFirstName(const QString& name);
    void setLastName(const QString& name);
    // Stored without any "+".
    void setPhone(const QString& phone);
    void setEmail(const QString& email) { email_ = email; }
    void setAccessHash(qint64 accessHash) { accessHash_ = accessHash; }
    void setStatus(qint32 status) { status_ = status; }

    void setSelf(bool on) { setFlag(SelfFlag, on); }
    void setContact(bool on) { setFlag(ContactFlag, on); }
    void setSystem(bool on) { setFlag(SystemFlag, on); }
    void setDeleted(bool on) { setFlag(DeletedFlag, on); }
    void setDeactivated(bool on) { setFlag(DeactivatedFlag, on); }
    void setBlocked(bool on) { setFlag(BlockedFlag, on); }
    void setReportSpamBarHidden(bool on) { setFlag(ReportSpamBarHiddenFlag, on); }
    // The user has a conversation in the conversation list; the same bit as
    // the hidden report-spam bar.
    void setInConversationList(bool on) { setFlag(ReportSpamBarHiddenFlag, on); }
    void setContactLinkFlag2(bool on) { setFlag(ContactLinkFlag2, on); }
    bool isSelf() const { return hasFlag(SelfFlag); }
    bool isSystem() const { return hasFlag(SystemFlag); }
    bool isDeleted() const { return hasFlag(DeletedFlag); }
    bool isDeactivated() const { return hasFlag(DeactivatedFlag); }
    bool isBlocked() const { return hasFlag(BlockedFlag); }
    bool isReportSpamBarHidden() const { return hasFlag(ReportSpamBarHiddenFlag); }
    bool contactLinkFlag2() const { return hasFlag(ContactLinkFlag2); }
    // In the contact list and not only a public contact.
    bool isContact() const { return hasFlag(ContactFlag) && !hasFlag(ContactLinkFlag2); }
    bool hasContactInfo() const;
    bool canBeBlocked() const;
    // The status is not before the server clock's time.
    bool isOnline() const;

    // The own user as itself, others by id and access hash.
    QSharedPointer<tl::TLInputUser> inputUser() const;

    RVUserExtendedInfo* extendedInfo() const { return extendedInfo_; }
    RVBotInfo* botInfo() const;
    RVUserInfo* userInfo() const;
    // Store copies; the old info is deleted.
    void setBotInfo(const RVBotInfo& info);
    // The own user also takes the real names, without new initials.
    void setUserInfo(const RVUserInfo& info);
    void resetExtendedInfo();

    // 1 for a business account. The own user follows the signed-in
    // persistent account's business flag.
    qint32 accountType() const;
    void setAccountType(qint32 type) { accountType_ = type; }

private:
    bool hasFlag(quint16 flag) const { return (flags_ & flag) != 0; }
    void setFlag(quint16 flag, bool on);
    void replaceExtendedInfo(RVUserExtendedInfo* info);

    QString firstName_;
    QString lastName_;
    QString phone_;
    QString email_;
    quint16 flags_ = 0;
    qint64 accessHash_ = 0;
    qint32 status_ = 0;
    RVUserExtendedInfo* extendedInfo_ = nullptr;
    qint32 accountType_ = 0;
};

// A protocol account type names a business account.
bool isBusinessAccountType(const QSharedPointer<tl::TLAccountType>& type);

}  // namespace crv::base
