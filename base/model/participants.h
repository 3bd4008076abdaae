#pragma once

#include "base/model/avatarowner.h"

#include <QString>
#include <QtGlobal>

namespace crv::base {

class RVPeerData;
class RVUser;
class RVChatParticipantUser;
class RVChatParticipantAnonymousUser;

namespace anonymous {
class RVAnonymousUser;
}

// One member of a conversation: a role code and the person behind it.
class RVChatParticipant {
public:
    // Role codes; the bit 0x2 marks admin rights (admin and creator).
    enum Role : qint32 { NoRole = 0, Regular = 1, Admin = 2, Creator = 6 };
    static constexpr qint32 kAdminBit = 0x2;

    explicit RVChatParticipant(qint32 role) : role_(role) {}
    RVChatParticipant(const RVChatParticipant&) = delete;
    RVChatParticipant& operator=(const RVChatParticipant&) = delete;
    virtual ~RVChatParticipant();

    virtual qint64 id() const = 0;
    virtual bool isOnline() const = 0;
    virtual RVChatParticipantUser* toUser();
    virtual RVChatParticipantAnonymousUser* toAnonymousUser();

    qint32 role() const { return role_; }
    void setRole(qint32 role) { role_ = role; }

private:
    qint32 role_;
};

// A member that is a user of the model (not owned).
class RVChatParticipantUser : public RVChatParticipant {
public:
    RVChatParticipantUser(RVUser* user, qint32 role) : RVChatParticipant(role), user_(user) {}
    ~RVChatParticipantUser() override;

    // The user's id.
    qint64 id() const override;
    bool isOnline() const override;
    RVChatParticipantUser* toUser() override { return this; }

    RVUser* user() const { return user_; }

private:
    RVUser* user_;
};

// Whatever a message comes from; the message views draw its name and avatar.
class RVSender {
public:
    virtual ~RVSender();

    // Null when the sender is no peer.
    virtual RVPeerData* peer() = 0;
    virtual anonymous::RVAnonymousUser* anonymousUser() = 0;
    virtual AvatarProvider* avatarProvider() = 0;
    virtual qint64 id() const = 0;
    virtual QString name() const = 0;
};

// Stands in for a sending user that the model does not know: a numbered name
// and a text avatar in colours taken from the id.
class RVSenderUnknownUser : public RVSender, public AvatarProvider {
public:
    // 0 when not even the id is known.
    explicit RVSenderUnknownUser(qint64 id) : id_(id) {}
    ~RVSenderUnknownUser() override;

    RVPeerData* peer() override { return nullptr; }
    anonymous::RVAnonymousUser* anonymousUser() override { return nullptr; }
    AvatarProvider* avatarProvider() override { return this; }
    qint64 id() const override { return id_; }
    // "User #<id>", or "Unknown user" for id 0.
    QString name() const override;

    // Always null: the avatar is drawn from the text.
    QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) override;
    const gui::Color& avatarColor(int index) override;
    QString avatarText() override;

private:
    qint64 id_;
};

}  // namespace crv::base
