/*
 * Turns the protocol's user, sender and peer objects into PeerId values by trying each known
 * constructor in turn; a null object or one that matches none gives the empty PeerId. Sender ids
 * hand their user part on to the composite user conversion. Peers known only by an email address
 * get a number from one table shared by the whole process, which externalUserEmail reads in the
 * other direction. Converting an email peer therefore changes that table, and its numbers mean
 * nothing in another run.
 */
#include "base/values/peerid.h"

#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QHash>
#include <QList>

namespace crv::base {

namespace {

// Shared by every context for the whole run; GUI thread only.
struct ExternalUsers {
    QHash<QString, PeerId> ids;
    // The address of id n sits at index n - 1, so next must stay one above the size of this list.
    QList<QString> emails;
    qint64 next = 1;
};

ExternalUsers& externalUsers()
{
    static ExternalUsers users;
    return users;
}

QString utf8(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

}  // namespace

PeerId externalUserPeerId(const QString& email)
{
    ExternalUsers& users = externalUsers();
    const auto found = users.ids.constFind(email);
    if (found != users.ids.constEnd())
        return *found;
    // List, counter and hash change together: the first address goes to index 0 and gets id 1, the
    // second to index 1 with id 2.
    users.emails.append(email);
    const PeerId peer{PeerId::ExternalUser, users.next++};
    users.ids.insert(email, peer);
    return peer;
}

QString externalUserEmail(const PeerId& peer)
{
    const ExternalUsers& users = externalUsers();
    // The range check keeps ids that were not handed out here, such as 0 or one past the last,
    // from indexing outside the list.
    if (peer.type != PeerId::ExternalUser || peer.id < 1 || peer.id > users.emails.size())
        return QString();
    return users.emails.at(qsizetype(peer.id - 1));
}

PeerId peerIdFromCompositeUserId(const QSharedPointer<tl::TLCompositeUserId>& userId)
{
    if (!userId)
        return PeerId();
    if (tl::TL_compositeUserIdEmail* email = userId->asCompositeUserIdEmail())
        return externalUserPeerId(utf8(email->id));
    if (tl::TL_compositeUserIdCorvanto* user = userId->asCompositeUserIdCorvanto()) {
        // The inner id is an object of its own and may be null or of another constructor; both
        // fall through to the empty PeerId.
        if (user->id) {
            if (tl::TL_corvantoUserId* plain = user->id->asCorvantoUserId())
                return PeerId{PeerId::User, qint64(plain->id.value)};
        }
    }
    return PeerId();
}

PeerId peerIdFromSenderId(const QSharedPointer<tl::TLSenderId>& senderId)
{
    if (!senderId)
        return PeerId();
    if (tl::TL_senderIdUser* user = senderId->asSenderIdUser())
        return peerIdFromCompositeUserId(user->userId);
    if (tl::TL_senderIdChannel* channel = senderId->asSenderIdChannel())
        return PeerId{PeerId::Channel, qint64(channel->channelId.value)};
    if (tl::TL_senderIdChannelSigned* signedBy = senderId->asSenderIdChannelSigned())
        return peerIdFromCompositeUserId(signedBy->userId);
    return PeerId();
}

PeerId toPeerId(const QSharedPointer<tl::TLPeer>& peer)
{
    if (!peer)
        return PeerId();
    if (tl::TL_peerUser* user = peer->asPeerUser())
        return PeerId{PeerId::User, qint64(user->userId.value)};
    if (tl::TL_peerChat* chat = peer->asPeerChat())
        return PeerId{PeerId::Chat, qint64(chat->chatId.value)};
    if (tl::TL_peerChannel* channel = peer->asPeerChannel())
        return PeerId{PeerId::Channel, qint64(channel->channelId.value)};
    if (tl::TL_peerEmail* email = peer->asPeerEmail())
        return externalUserPeerId(utf8(email->id));
    // The bookmarks object is not read for an id, so every bookmarks peer compares equal as {4,
    // 1}.
    if (peer->asPeerBookmarks())
        return PeerId{PeerId::Bookmarks, 1};
    if (tl::TL_peerAnonymousChat* anonymous = peer->asPeerAnonymousChat())
        return PeerId{PeerId::AnonymousChat, qint64(anonymous->anonChatId.value)};
    return PeerId();
}

}  // namespace crv::base
