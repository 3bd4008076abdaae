/*
 * Supplies the shared behaviour of conversation partners and, on top of it, of those with members.
 * The base answers null or false to questions about a peer's kind and abilities, so a subclass
 * overrides just what applies to it. Setting the photo media or the title stores the value first
 * and then rebuilds the avatar part derived from it. The list functions sort peers into
 * conversation lists and build the matching server filters, and they depend on one feature flag to
 * agree about anonymous chats. Participants live in a map keyed by id, beside a members count that
 * can also be set on its own.
 */
#include "base/model/peerdata.h"

#include "app/core/textutils.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/anonymoususer.h"
#include "base/model/participants.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "gui/theme/style.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/search/search.h"

#include <QCoreApplication>

#include <cmath>

namespace crv::base {

namespace {

// Anonymous chats have a list of their own.
constexpr quint32 kAnonymousChatsListFeature = 13;
// The avatar's photo size before scaling.
constexpr double kAvatarPhotoSize = 160.0;

// Null media and media of another kind both fail the cast and give a null photo, so callers need
// no check of their own.
QSharedPointer<AbstractPhoto> profilePhoto(RVMediaData* media, qint32 size)
{
    const auto* photo = dynamic_cast<const RVPhotoMedia*>(media);
    return photo ? photo->photoForSize(size, 1) : QSharedPointer<AbstractPhoto>();
}

}  // namespace

// Only the plain user type counts as a user for the colours; an external user is coloured like a
// chat or channel. The parameter is used because type() is pure virtual here and cannot be called
// during construction.
RVPeerData::RVPeerData(RVModel* model, qint8 type, qint64 id)
    : RVModelObject(model), type_(type), id_(id), notifySettings_(true, true)
{
    const bool user = type == UserType;
    setAvatarColors(gui::style.peerColor(id, user, 0), gui::style.peerColor(id, user, 1));
}

RVPeerData::~RVPeerData() = default;

// The sources are tried in a fixed order, and the first branch is final: with a size of 1 or more
// and media present, its answer is returned even if null. A request for size 40 without media goes
// on to the loaded avatar photo, as a request for size 0 does.
QSharedPointer<AbstractPhoto> RVPeerData::avatarPhoto(qint32 size)
{
    if (size >= 1 && photoMedia_)
        return profilePhoto(photoMedia_, size);
    if (QSharedPointer<AbstractPhoto> own = AvatarOwner::avatarPhoto(0))
        return own;
    if (const auto* photo = dynamic_cast<const RVPhotoMedia*>(photoMedia_))
        return photo->cachedPhoto();
    return {};
}

// Does nothing for a peer without a context, since there is nobody to tell.
void RVPeerData::onAvatarPhotoLoaded(quint64 photoId)
{
    Context* owner = context();
    if (!owner)
        return;
    owner->peerUpdated(this, Photo);
    owner->notifyAvatarPhotoLoaded(photoId);
}

// This and the conversions below work as a checked downcast: a subclass overrides the one for its
// own kind to return itself, and callers test for null. The const and non-const forms are separate
// virtuals, so both need overriding.
RVUser* RVPeerData::toUser()
{
    return nullptr;
}

RVChat* RVPeerData::toChat()
{
    return nullptr;
}

RVChannel* RVPeerData::toChannel()
{
    return nullptr;
}

RVExternalUser* RVPeerData::toExternalUser()
{
    return nullptr;
}

RVBookmarks* RVPeerData::toBookmarks()
{
    return nullptr;
}

anonymous::RVAnonymousChat* RVPeerData::toAnonymousChat()
{
    return nullptr;
}

RVSender* RVPeerData::toSender()
{
    return nullptr;
}

const RVUser* RVPeerData::toUser() const
{
    return nullptr;
}

const RVChat* RVPeerData::toChat() const
{
    return nullptr;
}

const RVChannel* RVPeerData::toChannel() const
{
    return nullptr;
}

const RVExternalUser* RVPeerData::toExternalUser() const
{
    return nullptr;
}

const RVBookmarks* RVPeerData::toBookmarks() const
{
    return nullptr;
}

const anonymous::RVAnonymousChat* RVPeerData::toAnonymousChat() const
{
    return nullptr;
}

RVConversationPeer* RVPeerData::toConversationPeer()
{
    return nullptr;
}

const RVConversationPeer* RVPeerData::toConversationPeer() const
{
    return nullptr;
}

// The abilities from here on are opt-in: a peer kind that overrides none of them offers no calls,
// conferences or broadcasts.
bool RVPeerData::canCall() const
{
    return false;
}

bool RVPeerData::canStartConferenceCall() const
{
    return false;
}

bool RVPeerData::conferenceOptionsAvailable() const
{
    return false;
}

bool RVPeerData::canInitiateConference() const
{
    return false;
}

bool RVPeerData::canJoinConferenceCall() const
{
    return false;
}

bool RVPeerData::canJoinBroadcast() const
{
    return false;
}

bool RVPeerData::hasConferenceCall() const
{
    return false;
}

bool RVPeerData::supportsConferenceCalls() const
{
    return false;
}

bool RVPeerData::canStartBroadcast() const
{
    return false;
}

bool RVPeerData::isCallRingSilent() const
{
    return false;
}

bool RVPeerData::isBot() const
{
    return false;
}

// Wraps the own user id in three layers: the user id, the composite id, then the sender. The id
// travels as 32 bits, and the peer must have a model to read it from.
QSharedPointer<tl::TLSenderId> RVPeerData::senderId() const
{
    const auto userId =
        QSharedPointer<tl::TL_corvantoUserId>::create(qint32(model()->selfUserId()));
    return QSharedPointer<tl::TL_senderIdUser>::create(
        QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(userId));
}

QString RVPeerData::link() const
{
    return QString();
}

OrganizationPeerId RVPeerData::organizationPeerId() const
{
    return OrganizationPeerId{organizationId(), peerId()};
}

// Leaves equal settings alone, so the result tells a caller whether there is a change to report.
bool RVPeerData::setNotifySettings(const NotificationsState& settings)
{
    if (settings == notifySettings_)
        return false;
    notifySettings_ = settings;
    return true;
}

void RVPeerData::setPhotoMedia(RVMediaData* media)
{
    photoMedia_ = media;
    QSharedPointer<AbstractPhoto> photo;
    if (media) {
        // Scales the 160 pixel base and rounds to the nearest whole size: scale 1.25 gives 200.01,
        // so 200. The added 0.01 lifts a product that floating point left just under a half, so
        // that it rounds up.
        const auto size = qint32(std::lround(kAvatarPhotoSize * gui::style.scale + 0.01));
        photo = profilePhoto(media, size);
    }
    // Runs for a null photo too, which is how the previous avatar photo gets cleared when the
    // media is null or no photo.
    setAvatarPhoto(photo);
}

bool RVPeerData::hasUsableHistory() const
{
    const Context* owner = context();
    return history_ && owner && !owner->isTemporary();
}

bool RVPeerData::isHistoryLoaded() const
{
    return history_ && history_->isLoaded();
}

bool RVPeerData::isActive() const
{
    const Context* owner = context();
    return owner && owner->currentPeer() == peerId();
}

// Must match the filters below: a peer sorted into a list here has to be among those the list's
// page request asks for.
qint32 RVPeerData::historyListIndex(const RVPeerData* peer)
{
    if (!peer)
        return OrdinaryConversations;
    if (peer->isChannel())
        return ChannelConversations;
    if (peer->isAnonymousChat())
        return anonymousChatsListIndex();
    return OrdinaryConversations;
}

qint32 RVPeerData::anonymousChatsListIndex()
{
    return config::isFeatureAvailable(kAnonymousChatsListFeature) ? AnonymousChatConversations
                                                                  : OrdinaryConversations;
}

// An index without a case of its own is treated as the ordinary list.
RVPeerData::ConversationsFilters RVPeerData::conversationsFilters(qint32 listIndex)
{
    using namespace tl::conversation;
    ConversationsFilters filters;
    switch (listIndex) {
        case ChannelConversations:
            filters.append(QSharedPointer<TL_conversationsFilterChannels>::create());
            break;
        case AnonymousChatConversations:
            filters.append(QSharedPointer<TL_conversationsFilterAnonymousChats>::create());
            break;
        default:
            filters.append(QSharedPointer<TL_conversationsFilterDialogs>::create());
            filters.append(QSharedPointer<TL_conversationsFilterRegularChats>::create());
            // Without a list of their own, anonymous chats are requested with the ordinary ones,
            // where anonymousChatsListIndex() then puts them. Index 0 thus gives three filters
            // with the feature on and four with it off.
            if (!config::isFeatureAvailable(kAnonymousChatsListFeature))
                filters.append(QSharedPointer<TL_conversationsFilterAnonymousChats>::create());
            filters.append(QSharedPointer<TL_conversationsFilterBots>::create());
            break;
    }
    return filters;
}

// Follows the same split as conversationsFilters(), but the ordinary list has no bots filter here:
// two filters with the feature on, three with it off.
RVPeerData::SearchMessagesFilters RVPeerData::searchMessagesFilters(qint32 listIndex)
{
    using namespace tl::search;
    SearchMessagesFilters filters;
    switch (listIndex) {
        case ChannelConversations:
            filters.append(QSharedPointer<TL_searchMessagesFilterChannels>::create());
            break;
        case AnonymousChatConversations:
            filters.append(QSharedPointer<TL_searchMessagesFilterAnonymousChats>::create());
            break;
        default:
            filters.append(QSharedPointer<TL_searchMessagesFilterDialogs>::create());
            filters.append(QSharedPointer<TL_searchMessagesFilterRegularChats>::create());
            if (!config::isFeatureAvailable(kAnonymousChatsListFeature))
                filters.append(QSharedPointer<TL_searchMessagesFilterAnonymousChats>::create());
            break;
    }
    return filters;
}

AliasOwner::~AliasOwner() = default;

void AliasOwner::onAliasChanged() {}

void AliasOwner::setAlias(const QString& alias)
{
    if (alias == alias_)
        return;
    // Stored before the hook runs, so an override of onAliasChanged() already reads the new value
    // from alias().
    alias_ = alias;
    onAliasChanged();
}

RVConversationPeer::RVConversationPeer(RVModel* model, qint8 type, qint64 id)
    : RVPeerData(model, type, id)
{
}

RVConversationPeer::~RVConversationPeer() = default;

// An unknown role type becomes NoRole, and a conversation given that as its own role counts as not
// joined.
qint32 RVConversationPeer::roleFromTL(const QSharedPointer<tl::TLRole>& role)
{
    if (!role)
        return RVChatParticipant::NoRole;
    switch (role->typeId()) {
        case tl::TL_roleRegular::kTypeId:
            return RVChatParticipant::Regular;
        case tl::TL_roleAdmin::kTypeId:
            return RVChatParticipant::Admin;
        case tl::TL_roleCreator::kTypeId:
            return RVChatParticipant::Creator;
        default:
            return RVChatParticipant::NoRole;
    }
}

qint32 RVConversationPeer::participantRoleFromTL(
    const QSharedPointer<tl::TLChatParticipant>& participant)
{
    if (!participant)
        return RVChatParticipant::NoRole;
    switch (participant->typeId()) {
        case tl::TL_chatParticipant::kTypeId:
            return RVChatParticipant::Regular;
        case tl::TL_chatParticipantAdmin::kTypeId:
            return RVChatParticipant::Admin;
        case tl::TL_chatParticipantCreator::kTypeId:
            return RVChatParticipant::Creator;
        default:
            return RVChatParticipant::NoRole;
    }
}

QString RVConversationPeer::name() const
{
    return title_;
}

// Shows the stored count, which setMembersCount() can set apart from the participants map, so it
// may exceed the number of participants known here.
PeerStatus RVConversationPeer::statusText() const
{
    QString text;
    // A count below zero from the server counts nobody.
    if (membersCount_ <= 0)
        text = QCoreApplication::translate("QApplication", "no members");
    else if (membersCount_ == 1)
        text = QCoreApplication::translate("QApplication", "1 member");
    else
        text = QCoreApplication::translate("QApplication", "%0 members").arg(membersCount_);
    return PeerStatus(text, gui::style.secondaryText, 0);
}

void RVConversationPeer::updateName()
{
    // Trimmed for the initials only; the title itself keeps its outer spaces.
    const QString trimmed = title_.trimmed();
    setAvatarText(trimmed.isEmpty() ? QStringLiteral("?") : firstLetter(trimmed));
}

QString RVConversationPeer::link() const
{
    if (!public_ || alias().isEmpty())
        return QString();
    return AppLink::peerAliasLink(organizationId(), alias());
}

// Compares with the whole creator code, so an admin (2) does not pass. The four rights below
// follow the same rule, and subclasses may widen them.
bool RVConversationPeer::canAddMembers() const
{
    return role_ == RVChatParticipant::Creator;
}

bool RVConversationPeer::canRemoveMembers() const
{
    return role_ == RVChatParticipant::Creator;
}

bool RVConversationPeer::canEditInfo() const
{
    return role_ == RVChatParticipant::Creator;
}

bool RVConversationPeer::canManageAdmins() const
{
    return role_ == RVChatParticipant::Creator;
}

bool RVConversationPeer::canDeleteMessages() const
{
    return role_ == RVChatParticipant::Creator;
}

// Asks the virtual isNotJoined(), so a subclass that redefines membership changes this answer and
// isMember() as well.
bool RVConversationPeer::canJoin() const
{
    return isNotJoined() && public_;
}

bool RVConversationPeer::isNotJoined() const
{
    return role_ == RVChatParticipant::NoRole;
}

bool RVConversationPeer::isMember() const
{
    return !isNotJoined();
}

// Tests the bit rather than the code, so a creator is an admin too: 6 & 2 is 2, while regular
// gives 1 & 2, which is 0.
bool RVConversationPeer::isAdmin() const
{
    return (role_ & RVChatParticipant::kAdminBit) != 0;
}

bool RVConversationPeer::isParticipantAdmin(qint64 userId) const
{
    const auto it = participants_.constFind(userId);
    return it != participants_.constEnd() && (it.value()->role() & RVChatParticipant::kAdminBit);
}

void RVConversationPeer::setTitle(const QString& title)
{
    // Cleaned before the comparison, so a title that differs only in the removed characters counts
    // as unchanged.
    const QString text = withoutFormattingCharacters(title);
    if (text == title_)
        return;
    title_ = text;
    updateName();
}

// The regular fallback means this cannot tell a member from a stranger; isParticipant() does that.
qint32 RVConversationPeer::participantRole(qint64 userId) const
{
    const auto it = participants_.constFind(userId);
    return it == participants_.constEnd() ? qint32(RVChatParticipant::Regular) : it.value()->role();
}

// Shared by both addParticipant() overloads, so users and anonymous users fall into one map and an
// id already taken by either is not added again. The person must not be null, as its id is read at
// once.
template <typename Participant, typename Person>
QSharedPointer<RVChatParticipant> RVConversationPeer::addParticipantOf(Person* person, qint32 role,
                                                                       bool updateCount)
{
    const qint64 userId = person->id();
    const auto it = participants_.constFind(userId);
    if (it != participants_.constEnd())
        return it.value();
    QSharedPointer<RVChatParticipant> participant =
        QSharedPointer<Participant>::create(person, role);
    participants_.insert(userId, participant);
    // The first creator stays: one added later goes into the map but does not replace this
    // pointer, until clearParticipants() resets it.
    if (role == RVChatParticipant::Creator && !creator_)
        creator_ = participant;
    // Replaces the count instead of raising it: with a stored count of 50 and three participants
    // known, adding a fourth gives 4. Pass false while the map holds only some of the members.
    if (updateCount)
        membersCount_ = qint32(participants_.size());
    return participant;
}

QSharedPointer<RVChatParticipant> RVConversationPeer::addParticipant(RVUser* user, qint32 role,
                                                                     bool updateCount)
{
    return addParticipantOf<RVChatParticipantUser>(user, role, updateCount);
}

QSharedPointer<RVChatParticipant> RVConversationPeer::addParticipant(
    anonymous::RVAnonymousUser* user, qint32 role, bool updateCount)
{
    return addParticipantOf<RVChatParticipantAnonymousUser>(user, role, updateCount);
}

// An unknown id removes nothing, yet with updateCount the count is still set to the size of the
// map.
void RVConversationPeer::removeParticipant(qint64 userId, bool updateCount)
{
    participants_.remove(userId);
    if (updateCount)
        membersCount_ = qint32(participants_.size());
}

bool RVConversationPeer::setParticipantRole(qint64 userId, qint32 role)
{
    const auto it = participants_.constFind(userId);
    if (it == participants_.constEnd())
        return false;
    // Changes the shared object in place, so holders of a pointer returned by addParticipant() see
    // the new role as well.
    it.value()->setRole(role);
    return true;
}

// The count drops to 0 unconditionally, so a count from the server has to be set after this call,
// not before. Resetting the creator lets the next one added take its place.
void RVConversationPeer::clearParticipants()
{
    participants_.clear();
    creator_.reset();
    membersCount_ = 0;
}

}  // namespace crv::base
