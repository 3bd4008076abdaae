#pragma once

#include "base/model/participants.h"
#include "base/model/peerdata.h"

#include <QString>

namespace crv::base {

// A correspondent known only by an e-mail address, with an optional display
// name. Its id is the address's place in the run's list of external
// addresses.
class RVExternalUser : public RVPeerData, public RVSender {
public:
    // `type` is ignored: always 3. The input peer names the id's address.
    RVExternalUser(RVModel* model, qint8 type, qint64 id);
    ~RVExternalUser() override;

    qint8 type() const override { return ExternalUserType; }
    RVExternalUser* toExternalUser() override { return this; }
    const RVExternalUser* toExternalUser() const override { return this; }
    RVSender* toSender() override { return this; }
    // The name, else the address.
    QString name() const override;
    bool isReadOnly() const override { return false; }
    // The address, in grey.
    PeerStatus statusText() const override;
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    // The first letters of the name's first and last words, else the
    // address's first letter, else "--".
    void updateName() override;

    RVPeerData* peer() override { return this; }
    anonymous::RVAnonymousUser* anonymousUser() override { return nullptr; }
    AvatarProvider* avatarProvider() override { return this; }
    qint64 id() const override { return RVPeerData::id(); }

    const QString& email() const { return email_; }
    // Both rebuild the initials only on a change.
    void setEmail(const QString& email);
    const QString& externalName() const { return name_; }
    void setName(const QString& name);

private:
    QString email_;
    QString name_;
};

// The own saved-messages conversation: type 4, always id 1.
class RVBookmarks : public RVPeerData {
public:
    static constexpr qint64 kId = 1;

    explicit RVBookmarks(RVModel* model);
    ~RVBookmarks() override;

    qint8 type() const override { return BookmarksType; }
    RVBookmarks* toBookmarks() override { return this; }
    const RVBookmarks* toBookmarks() const override { return this; }
    QString name() const override;
    bool isReadOnly() const override { return false; }
    // Empty.
    PeerStatus statusText() const override { return PeerStatus(); }
    QSharedPointer<tl::TLPeer> tlPeer() const override;
    // No avatar text.
    void updateName() override {}
};

}  // namespace crv::base
