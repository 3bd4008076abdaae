#pragma once

#include "base/model/avatarowner.h"
#include "base/model/businessprofileowner.h"
#include "base/model/calleruser.h"
#include "base/model/participants.h"
#include "base/model/rvmodel.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl::anonymous {
class TLAnonymousUser;
}

namespace crv::base {

namespace anonymous {

// A member of anonymous chats under its anonymous identity. Not a peer: it
// has no history and the model keeps it in a table of its own, by id, until
// the model goes. GUI thread only.
class RVAnonymousUser : public RVModelObject,
                        public RVSender,
                        public AvatarOwner,
                        public CallerUser,
                        public RVBusinessProfileOwner {
public:
    enum AccountType : qint32 { RegularAccount = 0, BusinessAccount = 1 };

    // Colours from the id; name and avatar text empty.
    RVAnonymousUser(RVModel* model, qint64 id);
    ~RVAnonymousUser() override;

    RVPeerData* peer() override { return nullptr; }
    RVAnonymousUser* anonymousUser() override { return this; }
    AvatarProvider* avatarProvider() override { return this; }
    qint64 id() const override { return id_; }
    QString name() const override { return name_; }
    // Type 2 for the own identity, 1 for another.
    CallParticipantId participantId() const override;

    // Applies a protocol identity; an unknown kind is logged and changes
    // nothing.
    void update(const QSharedPointer<tl::anonymous::TLAnonymousUser>& user);

    // The avatar text is the upper-cased first character, "?" for none.
    void setName(const QString& name);
    bool isSelf() const { return self_; }
    void setSelf(bool self) { self_ = self; }
    void setAccountType(qint32 type) { accountType_ = type; }
    // The stored kind: with no account manager to ask, the own identity
    // also answers from what the server sent.
    qint32 accountType() const { return accountType_; }

private:
    qint64 id_;
    QString name_;
    bool self_ = false;
    qint32 accountType_ = RegularAccount;
};

}  // namespace anonymous

// A member of an anonymous chat (the user is not owned).
class RVChatParticipantAnonymousUser : public RVChatParticipant {
public:
    RVChatParticipantAnonymousUser(anonymous::RVAnonymousUser* user, qint32 role)
        : RVChatParticipant(role), user_(user)
    {
    }
    ~RVChatParticipantAnonymousUser() override;

    qint64 id() const override { return user_->id(); }
    bool isOnline() const override { return false; }
    RVChatParticipantAnonymousUser* toAnonymousUser() override { return this; }

    anonymous::RVAnonymousUser* anonymousUser() const { return user_; }

private:
    anonymous::RVAnonymousUser* user_;
};

}  // namespace crv::base
