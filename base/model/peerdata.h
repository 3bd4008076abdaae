#pragma once

#include "base/model/avatarowner.h"
#include "base/model/notificationsettings.h"
#include "base/model/peerstatus.h"
#include "base/model/rvmodel.h"
#include "base/values/peerid.h"
#include "tl/core/containers.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <compare>

namespace tl {
class TLChatParticipant;
class TLInputPeer;
class TLPeer;
class TLRole;
class TLSenderId;
}  // namespace tl
namespace tl::alias {
class TLAliasType;
}
namespace tl::conversation {
class TLConversationsFilter;
}
namespace tl::search {
class TLSearchMessagesFilter;
}

namespace crv::base {

class History;
class RVBookmarks;
class RVChannel;
class RVChat;
class RVChatParticipant;
class RVConversationPeer;
class RVExternalUser;
class RVSender;
class RVUser;

namespace anonymous {
class RVAnonymousChat;
class RVAnonymousUser;
}  // namespace anonymous

// Which conversation list a peer, a page or a history belongs to.
enum ConversationCategories : qint32 {
    OrdinaryConversations = 0,
    ChannelConversations = 1,
    AnonymousChatConversations = 2,
};

// A peer's key across the organisations of the account.
struct OrganizationPeerId {
    qint32 organizationId = 0;
    PeerId peerId;

    friend bool operator==(const OrganizationPeerId&, const OrganizationPeerId&) = default;
    friend std::strong_ordering operator<=>(const OrganizationPeerId&,
                                            const OrganizationPeerId&) = default;
};

// Everything shown as a conversation partner: identity, notification state,
// profile photo, the input peer of its requests and its history. Created,
// owned and found by the model only; GUI thread only.
class RVPeerData : public RVModelObject, public AvatarOwner {
public:
    // Type codes, fixed for the life of a peer.
    enum Type : qint8 {
        UserType = 0,
        ChatType = 1,
        ChannelType = 2,
        ExternalUserType = 3,
        BookmarksType = 4,
        AnonymousChatType = 5,
    };

    // What changed in a peer, merged by the context for its members.
    enum UpdatesFlags : qint32 {
        Name = 0x1,
        Photo = 0x2,
        NotifySettings = 0x4,
        Alias = 0x8,
        CallState = 0x10,
        Phone = 0x20,
        Status = 0x40,
        ContactLink = 0x80,
        Blocked = 0x100,
        ReportSpamBar = 0x200,
        Deleted = 0x400,
        Participants = 0x800,
        Role = 0x1000,
        Info = 0x2000,
        InviteToken = 0x4000,
        HistoryLoaded = 0x8000,
        HistoryCleared = 0x10000,
        History = 0x20000,
        Listed = 0x40000,
        BusinessProfile = 0x80000,
        AnonymousChatState = 0x100000,
        AnonymousChatMetadata = 0x200000,
        Bot = 0x400000,
        CallToken = 0x800000,
        HistoryVisibility = 0x1000000,

        // Whole-peer updates.
        UserUpdateFlags = 0x4807ff,
        ChatUpdateFlags = 0x180581f,
        ChannelUpdateFlags = 0x4381f,
        AnonymousChatUpdateFlags = 0x30181f,
        AllUpdateFlags = 0x1ffffff,
    };

    using ConversationsFilters =
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>;
    using SearchMessagesFilters =
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::search::TLSearchMessagesFilter>>;

    // The colours come from the id (users hash the id itself, other peers its
    // negation); notifications start enabled with previews.
    RVPeerData(RVModel* model, qint8 type, qint64 id);
    // Neither the photo media nor the history is deleted: the model owns them.
    ~RVPeerData() override;

    RVPeerData(const RVPeerData&) = delete;
    RVPeerData& operator=(const RVPeerData&) = delete;

    // Size 1 or more: the profile photo's size for it; below 1: the loaded
    // avatar photo, else the profile photo's preview.
    QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) override;
    // Reports Photo, then tells the context's members.
    void onAvatarPhotoLoaded(quint64 photoId) override;

    virtual qint8 type() const = 0;
    virtual RVUser* toUser();
    virtual RVChat* toChat();
    virtual RVChannel* toChannel();
    virtual RVExternalUser* toExternalUser();
    virtual RVBookmarks* toBookmarks();
    virtual anonymous::RVAnonymousChat* toAnonymousChat();
    virtual RVSender* toSender();
    virtual const RVUser* toUser() const;
    virtual const RVChat* toChat() const;
    virtual const RVChannel* toChannel() const;
    virtual const RVExternalUser* toExternalUser() const;
    virtual const RVBookmarks* toBookmarks() const;
    virtual const anonymous::RVAnonymousChat* toAnonymousChat() const;
    virtual RVConversationPeer* toConversationPeer();
    virtual const RVConversationPeer* toConversationPeer() const;
    virtual bool canCall() const;
    virtual bool canStartConferenceCall() const;
    virtual bool canJoinConferenceCall() const;
    virtual bool canJoinBroadcast() const;
    virtual bool hasConferenceCall() const;
    virtual bool supportsConferenceCalls() const;
    virtual bool canStartBroadcast() const;
    // Whether the conference preferences show their option groups.
    virtual bool conferenceOptionsAvailable() const;
    // Whether a conference may be started with its preferences asked first.
    virtual bool canInitiateConference() const;
    virtual bool isCallRingSilent() const;
    virtual bool isBot() const;
    virtual QString name() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual PeerStatus statusText() const = 0;
    // Own messages go out as the own user.
    virtual QSharedPointer<tl::TLSenderId> senderId() const;
    virtual QSharedPointer<tl::TLPeer> tlPeer() const = 0;
    // Empty here.
    virtual QString link() const;
    // Rebuilds the avatar text.
    virtual void updateName() = 0;

    qint64 id() const { return id_; }
    PeerId peerId() const { return PeerId{type_, id_}; }
    OrganizationPeerId organizationPeerId() const;

    bool isUser() const { return type_ == UserType; }
    bool isChat() const { return type_ == ChatType; }
    bool isChannel() const { return type_ == ChannelType; }
    bool isExternalUser() const { return type_ == ExternalUserType; }
    bool isBookmarks() const { return type_ == BookmarksType; }
    bool isAnonymousChat() const { return type_ == AnonymousChatType; }
    // A peer with members: chat, channel or anonymous chat.
    bool isConversation() const
    {
        return type_ == ChatType || type_ == ChannelType || type_ == AnonymousChatType;
    }

    const NotificationsState& notifySettings() const { return notifySettings_; }
    // True when the value changed.
    bool setNotifySettings(const NotificationsState& settings);

    RVMediaData* photoMedia() const { return photoMedia_; }
    // Null clears the avatar photo; otherwise its size for the avatar starts
    // loading.
    void setPhotoMedia(RVMediaData* media);

    QSharedPointer<tl::TLInputPeer> inputPeer() const { return inputPeer_; }
    void setInputPeer(const QSharedPointer<tl::TLInputPeer>& inputPeer) { inputPeer_ = inputPeer; }

    // Set and reset by the history itself.
    base::History* history() const { return history_; }
    void setHistory(base::History* history) { history_ = history; }
    void resetHistory() { history_ = nullptr; }
    // A history outside a temporary context.
    bool hasUsableHistory() const;
    // A history that has loaded messages at least once.
    bool isHistoryLoaded() const;
    // This peer is its context's current peer.
    bool isActive() const;

    // The conversation list of a peer (0 for null).
    static qint32 historyListIndex(const RVPeerData* peer);
    // The list anonymous chats go to: their own, or the ordinary one when
    // there is no list of their own.
    static qint32 anonymousChatsListIndex();
    // What a page request of a conversation list asks the server for.
    static ConversationsFilters conversationsFilters(qint32 listIndex);
    static SearchMessagesFilters searchMessagesFilters(qint32 listIndex);

private:
    qint8 type_;
    qint64 id_;
    NotificationsState notifySettings_;
    RVMediaData* photoMedia_ = nullptr;
    QSharedPointer<tl::TLInputPeer> inputPeer_;
    base::History* history_ = nullptr;
};

// Holds the public alias of a user or conversation.
class AliasOwner {
public:
    AliasOwner() = default;
    AliasOwner(const AliasOwner&) = delete;
    AliasOwner& operator=(const AliasOwner&) = delete;
    virtual ~AliasOwner();

    // Called by setAlias after a change; nothing here.
    virtual void onAliasChanged();
    // Names the owner in alias requests.
    virtual QSharedPointer<tl::alias::TLAliasType> aliasType() const = 0;

    const QString& alias() const { return alias_; }
    void setAlias(const QString& alias);

private:
    QString alias_;
};

// A peer with members: title, version, own role and the participants.
class RVConversationPeer : public RVPeerData, public AliasOwner {
public:
    using ParticipantsMap = QMap<qint64, QSharedPointer<RVChatParticipant>>;

    // Own role regular until the first record, version -1.
    RVConversationPeer(RVModel* model, qint8 type, qint64 id);
    ~RVConversationPeer() override;

    // Role codes of a protocol role and of a protocol participant: regular 1,
    // admin 2, creator 6, anything else (null too) 0.
    static qint32 roleFromTL(const QSharedPointer<tl::TLRole>& role);
    static qint32 participantRoleFromTL(const QSharedPointer<tl::TLChatParticipant>& participant);

    RVConversationPeer* toConversationPeer() override { return this; }
    const RVConversationPeer* toConversationPeer() const override { return this; }
    // The title.
    QString name() const override;
    // The members count, in grey.
    PeerStatus statusText() const override;
    // The upper-cased first character of the trimmed title, "?" for none.
    void updateName() override;
    // The alias link of a public conversation with an alias; else empty.
    QString link() const override;

    virtual bool canAddMembers() const;
    virtual bool canRemoveMembers() const;
    virtual bool canEditInfo() const;
    virtual bool canManageAdmins() const;
    virtual bool canDeleteMessages() const;
    virtual bool canJoin() const;
    virtual bool isNotJoined() const;
    virtual bool isMember() const;
    virtual bool isAdmin() const;
    virtual bool isParticipantAdmin(qint64 userId) const;

    const QString& title() const { return title_; }
    // Rebuilds the initials only when the title changed.
    void setTitle(const QString& title);
    qint32 version() const { return version_; }
    void setVersion(qint32 version) { version_ = version; }
    // The stored version is lower than `version`.
    bool isOlderThan(qint32 version) const { return version_ < version; }
    qint32 membersCount() const { return membersCount_; }
    void setMembersCount(qint32 count) { membersCount_ = count; }
    qint32 role() const { return role_; }
    void setRole(qint32 role) { role_ = role; }
    qint32 pinnedMessageId() const { return pinnedMessageId_; }
    void setPinnedMessageId(qint32 id) { pinnedMessageId_ = id; }
    qint32 createdAt() const { return createdAt_; }
    void setCreatedAt(qint32 time) { createdAt_ = time; }
    bool isPublic() const { return public_; }
    void setPublic(bool value) { public_ = value; }

    // The first participant ever added as creator; null before.
    QSharedPointer<RVChatParticipant> creator() const { return creator_; }
    const ParticipantsMap& participants() const { return participants_; }
    bool isParticipant(qint64 userId) const { return participants_.contains(userId); }
    // 1 (regular) for an id that is no participant.
    qint32 participantRole(qint64 userId) const;
    // A user already present is returned as it is, its role untouched. With
    // updateCount the members count becomes the number of participants.
    QSharedPointer<RVChatParticipant> addParticipant(RVUser* user, qint32 role, bool updateCount);
    QSharedPointer<RVChatParticipant> addParticipant(anonymous::RVAnonymousUser* user, qint32 role,
                                                     bool updateCount);
    void removeParticipant(qint64 userId, bool updateCount);
    // False for an id that is no participant.
    bool setParticipantRole(qint64 userId, qint32 role);
    // Also drops the creator and sets the members count to 0.
    void clearParticipants();

private:
    template <typename Participant, typename Person>
    QSharedPointer<RVChatParticipant> addParticipantOf(Person* person, qint32 role,
                                                       bool updateCount);

    QString title_;
    qint32 version_ = -1;
    qint32 membersCount_ = 0;
    qint32 role_ = 1;
    qint32 pinnedMessageId_ = -1;
    qint32 createdAt_ = 0;
    bool public_ = false;
    QSharedPointer<RVChatParticipant> creator_;
    ParticipantsMap participants_;
};

}  // namespace crv::base
