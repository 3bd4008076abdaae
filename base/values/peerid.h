#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <compare>

namespace tl {
class TLCompositeUserId;
class TLPeer;
class TLSenderId;
}  // namespace tl

// The identity of a peer: its type code (0 user, 1 chat, 2 channel, 3 external
// user, 4 bookmarks, 5 anonymous chat, 255 no peer) and its id. Ordered by
// type, then id.
struct PeerId {
    static constexpr qint8 User = 0;
    static constexpr qint8 Chat = 1;
    static constexpr qint8 Channel = 2;
    static constexpr qint8 ExternalUser = 3;
    static constexpr qint8 Bookmarks = 4;
    static constexpr qint8 AnonymousChat = 5;
    static constexpr qint8 None = static_cast<qint8>(255);

    qint8 type = None;
    qint64 id = 0;

    bool isEmpty() const { return type == None; }

    friend bool operator==(const PeerId&, const PeerId&) = default;
    friend std::strong_ordering operator<=>(const PeerId&, const PeerId&) = default;
};

inline size_t qHash(const PeerId& peer, size_t seed = 0) noexcept
{
    return qHashMulti(seed, peer.type, peer.id);
}

Q_DECLARE_METATYPE(PeerId)

namespace crv::base {

// {3, n}: n is the order in which the address was first seen in this run,
// counted from 1; the same address always gets the same id. Addresses are
// compared exactly (letter case counts).
PeerId externalUserPeerId(const QString& email);
// The address of an external-user id handed out by externalUserPeerId; empty
// for anything else.
QString externalUserEmail(const PeerId& peer);

// {255, 0} for an unknown constructor, a temporary user and an anonymous
// sender; a signed channel message gives its signing user.
PeerId peerIdFromCompositeUserId(const QSharedPointer<tl::TLCompositeUserId>& userId);
PeerId peerIdFromSenderId(const QSharedPointer<tl::TLSenderId>& senderId);
// The peer of a protocol peer object; {255, 0} for an unknown constructor.
PeerId toPeerId(const QSharedPointer<tl::TLPeer>& peer);

}  // namespace crv::base
