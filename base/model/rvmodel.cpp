/*
 * Keeps the client's data in memory: peers, chat histories, messages, media and the links between
 * them. Server records come in through the add methods, which find an object by id, create it if
 * it is missing, copy the fields and mostly tell the Context, whose pointer may be null. A message
 * goes to the History of its chat, and a history is made only for a peer already in the table, so
 * the peers of an answer must be added before its conversations and messages. Side tables lead
 * from a medium, or from a replied-to message, back to the messages that show it, so a change
 * there can be laid out again. The model owns what its tables hold until clear() deletes it in a
 * fixed order.
 */
#include "base/model/rvmodel.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/history/historyservice.h"
#include "base/history/localdays.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/externaluser.h"
#include "base/model/giphymedia.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/model/userinfo.h"
#include "base/model/userstatustext.h"
#include "base/model/webpagemedia.h"
#include "config/datacache.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <utility>

namespace crv::base {

namespace {

constexpr const char* kLog = "model";
// The largest qint32, set as the status of the self user, so no status time can come after it.
constexpr qint32 kOnlineForGood = 0x7fffffff;

using tl::core::TLint;
using tl::core::TLlong;

// The input peer is built anew from the id and access hash on each call. Self and empty users are
// given a hash of 0.
void setUserInputPeer(RVUser* user, const tl::core::TLint& id, quint64 accessHash)
{
    user->setInputPeer(QSharedPointer<tl::TL_inputPeerUser>::create(id, TLlong(accessHash)));
}

// Gives 2 for nobody and 1 for contacts. A missing setting counts as 0, the same as the remaining
// kinds.
int statusPrivacyOf(const QSharedPointer<tl::TLUserStatusPrivacy>& privacy)
{
    if (!privacy)
        return 0;
    if (privacy->asUserStatusPrivacyForNobody())
        return 2;
    if (privacy->asUserStatusPrivacyForContacts())
        return 1;
    return 0;
}

// Files the medium of oldId under newId with that id; false for equal ids or
// an unknown old id.
template <typename Media>
bool changeMediaId(QHash<qint64, Media*>& media, qint64 oldId, qint64 newId)
{
    if (oldId == newId || !media.contains(oldId))
        return false;
    // The object is only filed under another key and stays at the same address, so pointers to it,
    // such as the keys of mediaMessages_, remain valid. It is taken out first so that it is not
    // listed under both ids.
    Media* moved = media.take(oldId);
    moved->setId(newId);
    media.insert(newId, moved);
    return true;
}

// Works for the keyed tables as well as for the plain list of replaced giphy media: qDeleteAll()
// deletes the values of a map and the items of a list.
template <typename Map>
void deleteAll(Map& map)
{
    // Taken out first: an object going away may still reach the model.
    const Map taken = std::exchange(map, {});
    qDeleteAll(taken);
}

}  // namespace

Context* RVModelObject::context() const
{
    return model_->context();
}

// An object of a model without a context belongs to organization 0.
qint32 RVModelObject::organizationId() const
{
    const Context* owner = context();
    return owner ? owner->organizationId() : 0;
}

RVModel::RVModel(Context* context) : context_(context)
{
    // updateConversationsOffset() only lowers an offset, so each list has to start from kNoOffset
    // and not from zero.
    conversationsOffsets_.fill(kNoOffset);
    unreadCounts_.fill(0);
    resetCallPaging();
}

// clear() still calls the context when there is one, so the context must outlive this destructor.
RVModel::~RVModel()
{
    clear();
}

void RVModel::init()
{
    if (!context_ || !context_->isTemporary()) {
        // The peer must come first, because history() gives null for a peer it cannot find.
        findOrCreatePeer(PeerId::Bookmarks, 1);
        history(PeerId::Bookmarks, 1, true);
        return;
    }
    // A temporary context has no user record of its own yet, so a user with the largest possible
    // id serves as self. When addUser() applies a self record, selfUser_ moves on to that user,
    // while this one stays in the peer table.
    RVUser* self = findOrCreateUser(std::numeric_limits<qint64>::max());
    self->setFirstName(QStringLiteral("???"));
    self->setSelf(true);
    self->setContact(false);
    self->setStatus(kOnlineForGood);
    selfUserId_ = self->id();
    selfUser_ = self;
}

// The self pointer is dropped before clear() deletes the user behind it, so code reached during
// the deletions finds no self user and not a dead one.
void RVModel::reset()
{
    selfUser_ = nullptr;
    selfUserId_ = 0;
    conversationsOffsets_.fill(kNoOffset);
    unreadCounts_.fill(0);
    resetCallPaging();
    clear();
}

// The order follows who points to whom. The link tables hold bare pointers to messages and go
// first, then the messages, then the histories. Peers follow because a history is built on its
// peer, and media come last because users hold photo media.
void RVModel::clear()
{
    mediaMessages_.clear();
    linkedMessages_.clear();
    sentMessages_.clear();
    // A message leaves its block when destroyed, so the histories deleted
    // next never meet it.
    const QHash<PeerId, MessageTable> tables = std::exchange(messageTables_, {});
    for (const MessageTable& table : tables) {
        // The first slot may be null while others remain in the hash, after unregisterMessage()
        // has emptied it. Deleting null does nothing.
        delete table.first;
        qDeleteAll(table.more);
    }
    deleteAll(histories_);
    // These lists hold the same pointers that were just deleted through histories_, so they are
    // emptied without deleting anything.
    for (QList<History*>& list : historyLists_)
        list.clear();
    clearCalls();
    // The context is told about each peer while the object still exists. After deleteAll(peers_)
    // these pointers can no longer be used.
    if (context_) {
        for (RVPeerData* peer : std::as_const(peers_))
            context_->forgetPendingPeer(peer);
    }
    deleteAll(peers_);
    deleteAll(anonymousUsers_);
    deleteAll(unknownUserSenders_);
    deleteAll(documentMedia_);
    deleteAll(photoMedia_);
    deleteAll(audioMedia_);
    deleteAll(webpageMedia_);
    deleteAll(giphyMedia_);
    // Giphy media that addGiphy() replaced are no longer in giphyMedia_, so this list is their
    // only way to be deleted.
    deleteAll(replacedGiphyMedia_);
    businessCategories_.clear();
}

// An unchanged value returns early and tells nobody. addUser() writes the field directly for the
// self record, so this notification does not come from there.
void RVModel::setStatusPrivacy(int value)
{
    if (value == statusPrivacy_)
        return;
    statusPrivacy_ = value;
    if (context_)
        context_->notifyStatusPrivacyChanged();
}

// A setting is either for one peer or a default for a whole class of peers. A single-peer setting
// for a peer that is not in the model is dropped, and so is one without a target.
void RVModel::updateNotifySettings(const tl::TL_userNotifySettings& settings)
{
    const NotificationsState state(settings.state);
    tl::TLNotifyPeer* target = settings.peer.data();
    if (!target)
        return;
    if (tl::TL_notifyPeer* one = target->asNotifyPeer()) {
        const PeerId id = toPeerId(one->peer);
        RVPeerData* peer = findPeer(id.type, id.id);
        // The context hears of the change only when setNotifySettings() returns true.
        if (peer && peer->setNotifySettings(state))
            context_->peerUpdated(peer, RVPeerData::NotifySettings);
    } else if (target->asNotifyPeerAll()) {
        notificationsSettings_.setAllState(state);
    } else if (target->asNotifyPeerUsers()) {
        notificationsSettings_.setState(PeerId::User, state);
    } else if (target->asNotifyPeerChats()) {
        notificationsSettings_.setState(PeerId::Chat, state);
    } else if (target->asNotifyPeerChannels()) {
        notificationsSettings_.setState(PeerId::Channel, state);
    } else if (target->asNotifyPeerEmails()) {
        notificationsSettings_.setState(PeerId::ExternalUser, state);
    }
}

// Both levels are put back: the class-wide defaults, and then the setting that each known peer
// holds for itself.
void RVModel::resetNotifySettings()
{
    notificationsSettings_.reset();
    const NotificationsState enabled(true, true);
    for (RVPeerData* peer : std::as_const(peers_)) {
        if (peer->setNotifySettings(enabled))
            context_->peerUpdated(peer, RVPeerData::NotifySettings);
    }
}

// The key is type and id together, so user 5 and chat 5 are different peers. The lookup adds
// nothing on a miss. The id is taken as given even for bookmarks, which are stored under 1, so
// asking for bookmarks with id 7 finds nothing here, while findOrCreatePeer() returns the one
// peer.
RVPeerData* RVModel::findPeer(qint8 type, qint64 id) const
{
    const auto it = peers_.constFind(PeerId{type, id});
    return it == peers_.cend() ? nullptr : it.value();
}

RVUser* RVModel::user(qint64 id) const
{
    RVPeerData* peer = findPeer(PeerId::User, id);
    return peer ? peer->toUser() : nullptr;
}

RVChat* RVModel::chat(qint64 id) const
{
    RVPeerData* peer = findPeer(PeerId::Chat, id);
    return peer ? peer->toChat() : nullptr;
}

RVChannel* RVModel::channel(qint64 id) const
{
    RVPeerData* peer = findPeer(PeerId::Channel, id);
    return peer ? peer->toChannel() : nullptr;
}

// External users are filed under an id computed from the email. This lookup and
// findOrCreateExternalUser() must use the same function for that, or a known address would get a
// second peer.
RVExternalUser* RVModel::externalUser(const QString& email) const
{
    const PeerId id = externalUserPeerId(email);
    RVPeerData* peer = findPeer(id.type, id.id);
    return peer ? peer->toExternalUser() : nullptr;
}

anonymous::RVAnonymousChat* RVModel::anonymousChat(qint64 id) const
{
    RVPeerData* peer = findPeer(PeerId::AnonymousChat, id);
    return peer ? peer->toAnonymousChat() : nullptr;
}

// Anonymous users have a table of their own and are not peers, so findPeer() does not find them.
// An unknown id gives null.
anonymous::RVAnonymousUser* RVModel::anonymousUser(qint64 id) const
{
    return anonymousUsers_.value(id);
}

QList<anonymous::RVAnonymousUser*> RVModel::anonymousUsers() const
{
    return anonymousUsers_.values();
}

QList<RVUser*> RVModel::users() const
{
    QList<RVUser*> out;
    for (RVPeerData* peer : peers_) {
        if (RVUser* user = peer->toUser())
            out.append(user);
    }
    return out;
}

// Creates a bare object with an id and without the fields of a record, and tells the context
// nothing. The add methods fill it in. Callers get null only for a type that has no class here.
RVPeerData* RVModel::findOrCreatePeer(qint8 type, qint64 id)
{
    // The bookmarks peer has one id whatever the caller asks for.
    const PeerId key{type, type == PeerId::Bookmarks ? 1 : id};
    if (RVPeerData* known = peers_.value(key))
        return known;
    RVPeerData* peer = nullptr;
    switch (type) {
        case PeerId::User:
            peer = new RVUser(this, type, id);
            break;
        case PeerId::Chat:
            peer = new RVChat(this, type, id);
            break;
        case PeerId::Channel:
            peer = new RVChannel(this, type, id);
            break;
        case PeerId::ExternalUser:
            peer = new RVExternalUser(this, type, id);
            break;
        case PeerId::Bookmarks:
            peer = new RVBookmarks(this);
            break;
        case PeerId::AnonymousChat:
            peer = new anonymous::RVAnonymousChat(this, type, id);
            break;
        default:
            // Returns before the insert, so an unsupported type leaves no null entry behind for
            // the loops over peers_.
            return nullptr;
    }
    peers_.insert(key, peer);
    return peer;
}

RVUser* RVModel::findOrCreateUser(qint64 id)
{
    RVPeerData* peer = findOrCreatePeer(PeerId::User, id);
    return peer ? peer->toUser() : nullptr;
}

RVChat* RVModel::findOrCreateChat(qint64 id)
{
    RVPeerData* peer = findOrCreatePeer(PeerId::Chat, id);
    return peer ? peer->toChat() : nullptr;
}

RVChannel* RVModel::findOrCreateChannel(qint64 id)
{
    RVPeerData* peer = findOrCreatePeer(PeerId::Channel, id);
    return peer ? peer->toChannel() : nullptr;
}

RVExternalUser* RVModel::findOrCreateExternalUser(const QString& email)
{
    const PeerId id = externalUserPeerId(email);
    RVPeerData* peer = findOrCreatePeer(id.type, id.id);
    return peer ? peer->toExternalUser() : nullptr;
}

// The update flag decides whether a known user is overwritten. A new user is always filled in.
// With update false a known user keeps its fields, with two exceptions: a full record brings back
// a deleted or deactivated user, and an empty record is applied whatever the flag says.
RVUser* RVModel::addUser(const QSharedPointer<tl::TLUser>& record, bool update)
{
    if (!record)
        return nullptr;
    const TLint& tlId = record->id_;
    RVUser* user = this->user(qint64(tlId.value));
    if (!user) {
        user = findOrCreateUser(qint64(tlId.value));
        // At this point the user has its id but none of the fields of the record. These are
        // written below, and peerUpdated() follows at the end.
        if (context_)
            context_->notifyUserAdded(user);
        // Without this, a new user that arrives in a list added with update false would stay
        // blank.
        update = true;
    }

    bool applied = true;
    if (tl::TL_user* full = record->asUser()) {
        // A full record means that the account is in use again. For example, user 42 is marked
        // deactivated and comes in a list with update false: the flags are cleared, update turns
        // true, and the name, photo and status are written as for a new user.
        if (user->isDeleted() || user->isDeactivated()) {
            user->setDeleted(false);
            user->setDeactivated(false);
            update = true;
        }
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, full->accessHash.value);
            user->setFirstName(fromTLstring(full->firstName_));
            user->setLastName(fromTLstring(full->lastName_));
            user->setAlias(fromTLstring(full->username));
            user->setPhone(fromTLstring(full->phone));
            user->setEmail(fromTLstring(full->email));
            tl::contacts::TL_link* link = full->link ? full->link->asLink() : nullptr;
            // A record without a link clears both flags, so a user who is no longer a contact
            // loses the mark here.
            user->setContact(link && link->myContact.value);
            user->setContactLinkFlag2(link && link->publicContact.value);
            user->setAccessHash(qint64(full->accessHash.value));
            // addPhoto() gives null when the record has no full photo, which takes the old picture
            // off the user.
            user->setPhotoMedia(addPhoto(full->photo));
            user->setBlocked(full->blocked_.value);
            user->setStatus(RVUserStatus(full->status).time());
            user->setAccountType(
                full->accountType && full->accountType->asAccountTypeBusiness() ? 1 : 0);
        }
    } else if (tl::TL_userSelf* self = record->asUserSelf()) {
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, 0);
            user->setFirstName(fromTLstring(self->firstName_));
            user->setLastName(fromTLstring(self->lastName_));
            user->setAlias(fromTLstring(self->username));
            user->setPhone(fromTLstring(self->phone));
            user->setEmail(fromTLstring(self->email));
            user->setSelf(true);
            user->setContact(false);
            user->setPhotoMedia(addPhoto(self->photo));
            user->setStatus(kOnlineForGood);
            // addMessage() and messagePeerId() compare the target of a message with this user to
            // choose the chat. The self record must therefore be applied before messages are
            // added, or incoming private messages are filed under the user's own id.
            selfUserId_ = user->id();
            selfUser_ = user;
            statusPrivacy_ = statusPrivacyOf(self->statusPrivacy);
            if (context_)
                context_->setOrganizationToken(fromTLstring(self->organizationToken));
        }
    } else if (tl::TL_userSystem* system = record->asUserSystem()) {
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, system->accessHash.value);
            user->setFirstName(fromTLstring(system->firstName_));
            user->setLastName(fromTLstring(system->lastName_));
            user->setAlias(fromTLstring(system->username));
            user->setAccessHash(qint64(system->accessHash.value));
            user->setPhotoMedia(addPhoto(system->photo));
            user->setSystem(true);
            user->setReportSpamBarHidden(true);
        }
    } else if (tl::TL_userBot* bot = record->asUserBot()) {
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, bot->accessHash.value);
            // A bot record without info leaves any bot info from an earlier record in place.
            if (tl::bot::TL_botInfo* info = bot->info ? bot->info->asBotInfo() : nullptr)
                user->setBotInfo(RVBotInfo(*info, bot->state));
            user->setFirstName(fromTLstring(bot->firstName_));
            user->setLastName(fromTLstring(bot->lastName_));
            user->setAlias(fromTLstring(bot->alias));
            user->setAccessHash(qint64(bot->accessHash.value));
            user->setPhotoMedia(addPhoto(bot->photo));
        }
    } else if (tl::TL_userDeactivated* deactivated = record->asUserDeactivated()) {
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, deactivated->accessHash.value);
            user->setFirstName(fromTLstring(deactivated->firstName_));
            user->setLastName(fromTLstring(deactivated->lastName_));
            user->setAccessHash(qint64(deactivated->accessHash.value));
            user->setPhotoMedia(addPhoto(deactivated->photo));
            user->setBlocked(deactivated->blocked_.value);
            // The mark is what a later full record looks for in order to bring the user back.
            user->setDeactivated(true);
        }
    } else if (tl::TL_userDeleted* deleted = record->asUserDeleted()) {
        applied = update;
        if (applied) {
            setUserInputPeer(user, tlId, deleted->accessHash.value);
            user->setFirstName(fromTLstring(deleted->firstName_));
            user->setLastName(fromTLstring(deleted->lastName_));
            user->setAccessHash(qint64(deleted->accessHash.value));
            user->setPhotoMedia(nullptr);
            user->setBlocked(deleted->blocked_.value);
        }
    } else if (record->asUserEmpty()) {
        // Nothing but the id is taken from an empty record, so the name is a translated word and
        // the access hash is 0.
        setUserInputPeer(user, tlId, 0);
        user->setFirstName(QCoreApplication::translate("QApplication", "Deleted"));
        user->setDeleted(true);
    } else {
        AppLog::instance()->msgv(kLog, AppLog::Critical, true, LogNormal,
                                 "addUser() unknown type id");
    }

    // A known user whose record was not applied leaves here, so a list added with update false
    // causes neither a new history nor a notification for it.
    if (!applied || !update)
        return user;
    // A contact gets a history even before the first message, so it has a place in the history
    // lists. It must already be in the peer table, which was seen to above.
    if (user->isContact())
        history(user->peerId(), true);
    if (context_)
        context_->peerUpdated(user, RVPeerData::UserUpdateFlags);
    return user;
}

// The flag is passed on unchanged to each record. Null entries are skipped by addUser().
void RVModel::addUsers(const tl::core::TLptrVector<tl::TLUser>& users, bool update)
{
    for (const QSharedPointer<tl::TLUser>& user : users)
        addUser(user, update);
}

RVChat* RVModel::addChat(const QSharedPointer<tl::TLChat>& record)
{
    if (!record)
        return nullptr;
    const qint64 id = qint64(record->id_.value);
    RVChat* chat = this->chat(id);
    if (!chat) {
        chat = findOrCreateChat(id);
        // The input peer of a chat needs only the id, which does not change, so it is set once on
        // creation. The other fields are refreshed on each call.
        chat->setInputPeer(QSharedPointer<tl::TL_inputPeerChat>::create(record->id_));
    }
    RVChatData::update(chat, record, false);
    return chat;
}

void RVModel::addChats(const tl::core::TLptrVector<tl::TLChat>& chats)
{
    for (const QSharedPointer<tl::TLChat>& chat : chats)
        addChat(chat);
}

RVChannel* RVModel::addChannel(const QSharedPointer<tl::TLChannel>& record)
{
    if (!record)
        return nullptr;
    RVChannel* channel = findOrCreateChannel(qint64(record->id.value));
    RVChannelData::update(channel, record, false);
    return channel;
}

void RVModel::addChannels(const tl::core::TLptrVector<tl::TLChannel>& channels)
{
    for (const QSharedPointer<tl::TLChannel>& channel : channels)
        addChannel(channel);
}

RVExternalUser* RVModel::addExternalUser(const tl::TL_externalUserEmail& record)
{
    const QString email = fromTLstring(record.id);
    // A known external user is returned as it is, so a later record with the same email does not
    // change the name.
    if (RVExternalUser* known = externalUser(email))
        return known;
    RVExternalUser* user = findOrCreateExternalUser(email);
    user->setInputPeer(QSharedPointer<tl::TL_inputPeerEmail>::create(record.id));
    user->setEmail(email);
    user->setName(fromTLstring(record.name));
    return user;
}

// Null entries and records of another kind than email are passed over.
void RVModel::addExternalUsers(const tl::core::TLptrVector<tl::TLExternalUser>& users)
{
    for (const QSharedPointer<tl::TLExternalUser>& user : users) {
        if (tl::TL_externalUserEmail* email = user ? user->asExternalUserEmail() : nullptr)
            addExternalUser(*email);
    }
}

anonymous::RVAnonymousChat* RVModel::addAnonymousChat(
    const QSharedPointer<tl::anonymous::TLAnonymousChat>& record)
{
    if (!record)
        return nullptr;
    const qint64 id = qint64(record->id.value);
    anonymous::RVAnonymousChat* chat = anonymousChat(id);
    if (!chat) {
        RVPeerData* peer = findOrCreatePeer(PeerId::AnonymousChat, id);
        chat = peer ? peer->toAnonymousChat() : nullptr;
        // Checked before use, because both the creation and the conversion to an anonymous chat
        // can yield null.
        if (!chat)
            return nullptr;
        chat->setInputPeer(QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(record->id));
    }
    chat->update(record, false);
    return chat;
}

void RVModel::addAnonymousChats(const tl::core::TLptrVector<tl::anonymous::TLAnonymousChat>& chats)
{
    for (const QSharedPointer<tl::anonymous::TLAnonymousChat>& chat : chats)
        addAnonymousChat(chat);
}

// Unlike addUser() there is no update flag: a known anonymous user takes the fields of each new
// record.
anonymous::RVAnonymousUser* RVModel::addAnonymousUser(
    const QSharedPointer<tl::anonymous::TLAnonymousUser>& record)
{
    if (!record)
        return nullptr;
    const qint64 id = qint64(record->id_.value);
    anonymous::RVAnonymousUser* user = anonymousUsers_.value(id);
    if (!user) {
        user = new anonymous::RVAnonymousUser(this, id);
        anonymousUsers_.insert(id, user);
    }
    user->update(record);
    return user;
}

void RVModel::addAnonymousUsers(const tl::core::TLptrVector<tl::anonymous::TLAnonymousUser>& users)
{
    for (const QSharedPointer<tl::anonymous::TLAnonymousUser>& user : users)
        addAnonymousUser(user);
}

// Unwraps the record for the overload below. A null pointer or another kind of record adds
// nothing.
void RVModel::addPeers(const QSharedPointer<tl::TLMentionedUserEntities>& entities)
{
    if (const tl::TL_mentionedUserEntities* fields =
            entities ? entities->asMentionedUserEntities() : nullptr)
        addPeers(*fields);
}

// To be called before the conversations or messages of the same answer are added, since history()
// refuses a peer that is not in the table. Known users keep their fields here, because update is
// false.
void RVModel::addPeers(const tl::TL_mentionedUserEntities& entities)
{
    addUsers(entities.users, false);
    addChats(entities.chats);
    addChannels(entities.channels);
    addExternalUsers(entities.extUsers);
    addAnonymousUsers(entities.anonUsers);
    addAnonymousChats(entities.anonChats);
}

// Fills in a chat that the model already has. The users of the answer are added in any case, but
// an unknown chat is not created from it, and the participants are set only when update() accepts
// the record.
void RVModel::addConversationFull(const tl::conversation::TLConversationFull& full)
{
    // The cast is there to call the as...() accessors. Nothing in the answer is assigned here.
    auto& answer = const_cast<tl::conversation::TLConversationFull&>(full);
    if (tl::conversation::TL_conversationFullChat* chatFull = answer.asConversationFullChat()) {
        // The users go in first, so they can be found in the model when setParticipants() runs.
        addUsers(chatFull->users, false);
        RVChat* known =
            chatFull->basicInfo ? chat(qint64(chatFull->basicInfo->id_.value)) : nullptr;
        if (known && RVChatData::update(known, chatFull->basicInfo, true))
            known->setParticipants(chatFull->participants);
    } else if (tl::conversation::TL_conversationFullChannel* channelFull =
                   answer.asConversationFullChannel()) {
        addUsers(channelFull->users, false);
        RVChannel* known =
            channelFull->basicInfo ? channel(qint64(channelFull->basicInfo->id.value)) : nullptr;
        if (known && RVChannelData::update(known, channelFull->basicInfo, true)) {
            // The lists are only the first page and the admins: the record's count stays.
            const qint32 count = known->membersCount();
            // The count is read after update() has run and before the lists go in. If the record
            // says 5000 members and the page holds 200, the count is 5000 again after the next
            // line.
            known->setParticipants(channelFull->participants, channelFull->admins);
            known->setMembersCount(count);
        }
    } else if (tl::conversation::TL_conversationFullAnonymousChat* anonymousFull =
                   answer.asConversationFullAnonymousChat()) {
        addAnonymousUsers(anonymousFull->users);
        anonymous::RVAnonymousChat* known =
            anonymousFull->basicInfo ? anonymousChat(qint64(anonymousFull->basicInfo->id.value))
                                     : nullptr;
        if (known && known->update(anonymousFull->basicInfo, true)) {
            const qint32 count = known->membersCount();
            known->setParticipants(anonymousFull->participants);
            known->setMembersCount(count);
        }
    }
}

// Only users can get a placeholder. An unknown channel or anonymous user gives null even with
// createUnknown. A signed channel post gives the user who signed it, not the channel.
RVSender* RVModel::sender(const QSharedPointer<tl::TLSenderId>& senderId, bool createUnknown)
{
    if (!senderId)
        return nullptr;
    if (tl::TL_senderIdUser* user = senderId->asSenderIdUser())
        return userSender(user->userId, createUnknown);
    if (tl::TL_senderIdChannel* channel = senderId->asSenderIdChannel()) {
        RVPeerData* known = findPeer(PeerId::Channel, qint64(channel->channelId.value));
        return known ? known->toSender() : nullptr;
    }
    if (tl::TL_senderIdChannelSigned* signedBy = senderId->asSenderIdChannelSigned())
        return userSender(signedBy->userId, createUnknown);
    if (tl::TL_senderIdAnonymousUser* anonymousId = senderId->asSenderIdAnonymousUser())
        return anonymousUser(qint64(anonymousId->anonUserId.value));
    return nullptr;
}

// A known peer is looked up first on each call, so an id that once gave a placeholder gives the
// real user after addUser() has run.
RVSender* RVModel::userSender(const QSharedPointer<tl::TLCompositeUserId>& userId,
                              bool createUnknown)
{
    const PeerId id = peerIdFromCompositeUserId(userId);
    if (!id.isEmpty()) {
        if (RVPeerData* peer = findPeer(id.type, id.id))
            return peer->toSender();
        return createUnknown ? unknownUserSender(id.id) : nullptr;
    }
    tl::TL_compositeUserIdCorvanto* composite =
        userId ? userId->asCompositeUserIdCorvanto() : nullptr;
    tl::TL_corvantoUserIdTemp* temporary =
        composite && composite->id ? composite->id->asCorvantoUserIdTemp() : nullptr;
    // A temporary id has no peer id and can't be in the peer table, so it gets a placeholder
    // whatever createUnknown says.
    return temporary ? unknownUserSender(qint64(temporary->id.value)) : nullptr;
}

RVSenderUnknownUser* RVModel::unknownUserSender(qint64 id)
{
    // The reference is to the slot in the table, which the lookup creates with null if needed and
    // the next lines fill. The same id therefore gives the same object until clear().
    RVSenderUnknownUser*& sender = unknownUserSenders_[id];
    if (!sender)
        sender = new RVSenderUnknownUser(id);
    return sender;
}

qint32 RVModel::conversationsOffset(uint index) const
{
    return index < kListCount ? conversationsOffsets_[index] : kNoOffset;
}

// Keeps the earliest date seen in a list. An offset of 900 that meets the dates 950 and 870 ends
// at 870, whatever their order.
void RVModel::updateConversationsOffset(qint32 value, uint index)
{
    if (index < kListCount && value < conversationsOffsets_[index])
        conversationsOffsets_[index] = value;
}

qint32 RVModel::unreadCount(uint index) const
{
    return index < kListCount ? unreadCounts_[index] : 0;
}

void RVModel::setUnreadCount(uint index, qint32 count)
{
    // Compared with the count as given: a negative one, stored as 0, tells
    // the context again each time.
    if (index >= kListCount || unreadCounts_[index] == count)
        return;
    unreadCounts_[index] = std::max(count, 0);
    if (context_)
        context_->onUnreadCountChanged();
}

// Names the three lists one by one, so a further list would have to be added to the sum by hand.
qint32 RVModel::totalUnreadCount() const
{
    // Each count comes from the server and may be near the largest; the sum
    // stops there.
    const qint64 total = qint64(unreadCounts_[0]) + unreadCounts_[1] + unreadCounts_[2];
    // The cast of the first count makes the whole sum 64 bits wide: 2000000000 + 2000000000 + 0 is
    // 4000000000 and is returned as 2147483647 without wrapping round.
    return qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max()));
}

// The peers of the conversations must have been added already. For one that is missing, history()
// gives null and the state and drafts of that entry are skipped.
void RVModel::parseConversations(
    const tl::core::TLptrVector<tl::conversation::TLConversation>& list, uint index)
{
    for (const QSharedPointer<tl::conversation::TLConversation>& item : list) {
        tl::conversation::TL_conversation* conversation = item ? item->asConversation() : nullptr;
        if (!conversation) {
            AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                                     "parseConversations() unknown conversation type");
            continue;
        }
        const PeerId id = toPeerId(conversation->peer);
        // Done before the history is looked up, so an entry without a known peer still moves the
        // offset on.
        updateConversationsOffset(conversation->topMessageDate.value, index);
        History* chatHistory = history(id, true);
        if (chatHistory) {
            chatHistory->setDialogState(conversation->topMessage.value,
                                        conversation->unreadCount.value);
            // The server's draft, also as the chat's own unless the user has
            // changed that since.
            std::unique_ptr<Draft> draft = Draft::fromTL(conversation->draft, context_);
            const Draft* local = chatHistory->draft();
            // This compares with the previous server draft, so it has to run before
            // setServerDraft(). Say both drafts were "Hi" and the server now sends "Hello": the
            // chat's own becomes "Hello". If the user had typed "Hi there", that stays. When the
            // server no longer has a draft, an unchanged own one is removed.
            if (!local || (chatHistory->serverDraft() && local->equals(chatHistory->serverDraft())))
                chatHistory->setDraft(draft ? draft->clone() : nullptr);
            // The draft is moved from here, so the copy for the chat's own draft must have been
            // made above.
            chatHistory->setServerDraft(std::move(draft));
            chatHistory->setLastMessageTime(conversation->topMessageDate.value);
            chatHistory->setLoaded();
        }
        // Without a history there is no peer either.
        if (chatHistory && id.type == PeerId::User) {
            // A user who already has a conversation in the list is not offered the spam report
            // bar.
            if (RVUser* user = chatHistory->peer()->toUser())
                user->setReportSpamBarHidden(true);
        }
    }
}

// One medium can be linked to several messages. The link also keeps a web page alive:
// removeUnusedWebpage() and trimMedia() delete pages that have none, so a message has to stay
// linked for as long as it shows one.
void RVModel::linkMedia(RVMediaData* media, HistoryMessage* message)
{
    mediaMessages_.insert(media, message);
}

void RVModel::unlinkMedia(RVMediaData* media, HistoryMessage* message)
{
    mediaMessages_.remove(media, message);
}

void RVModel::forEachMediaMessage(RVMediaData* media,
                                  const std::function<void(HistoryMessage*)>& call)
{
    // Works on a copy of the list, so the call may link or unlink messages while the loop runs.
    const QList<HistoryMessage*> messages = mediaMessages_.values(media);
    for (HistoryMessage* message : messages)
        call(message);
}

void RVModel::updateMessages(RVMediaData* media, bool relayout)
{
    const QList<HistoryMessage*> messages = mediaMessages_.values(media);
    for (HistoryMessage* message : messages) {
        message->mediaUpdated();
        message->updateMediaIndex();
        // Re-measured with the flag, repainted in any case.
        if (message->history())
            message->history()->itemResized(message, relayout);
    }
}

// The messages are marked as deleted and lose their medium, but the medium itself stays in its
// table.
void RVModel::deleteMediaMessages(RVMediaData* media)
{
    const QList<HistoryMessage*> messages = mediaMessages_.values(media);
    for (HistoryMessage* message : messages)
        markMessageDeleted(message);
}

// Without create this is a plain lookup that may give null. With create it still gives null when
// the peer is unknown, and logs that.
History* RVModel::history(qint8 type, qint64 id, bool create)
{
    const PeerId key{type, id};
    if (!create)
        return histories_.value(key);
    // A new history goes where the search ended.
    const auto place = histories_.lowerBound(key);
    // lowerBound() gives the first key that is not smaller, which may be that of another chat, so
    // the key has to be compared as well.
    if (place != histories_.end() && place.key() == key && place.value())
        return place.value();
    RVPeerData* peer = peers_.value(key);
    if (!peer) {
        AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, "history() => null peer");
        return nullptr;
    }
    auto* created = new History(this, peer);
    // The position found above serves as a hint, so histories_ must not be changed between the
    // search and this insert.
    histories_.insert(place, key, created);
    // Keeps the index inside the array: a value below 0 goes to the first list and one past the
    // end to the last.
    const qint32 index = std::clamp(RVPeerData::historyListIndex(peer), 0, kListCount - 1);
    QList<History*>& list = historyLists_[size_t(index)];
    // The row is the size before the append. In a list of three histories, rows 0 to 2, the new
    // one gets row 3.
    created->setListRow(int(list.size()));
    list.append(created);
    // Told last, when the history is in both the table and its list, so a listener that looks it
    // up finds it.
    if (context_)
        context_->notifyHistoryCreated(created);
    return created;
}

// A reference has to refer to some list, so an index past the end gives the last one.
const QList<History*>& RVModel::historyList(uint index) const
{
    return historyLists_[std::min<size_t>(index, kListCount - 1)];
}

HistoryBaseMessage* RVModel::addMessage(const QSharedPointer<tl::TLMessage>& message,
                                        bool keepUnplaced)
{
    if (!message)
        return nullptr;
    PeerId key = toPeerId(message->toId);
    // A private message sent to the self user belongs to the chat with its sender. With self as
    // 10, a message from 42 to 10 goes to chat 42, and one from 10 to 42 goes there too because of
    // its target. messagePeerId() repeats this rule, and the two must agree.
    if (selfUser_ && key == selfUser_->peerId())
        key = peerIdFromSenderId(message->fromId);
    // A message whose chat can't be told is dropped with null, before history() would log a
    // missing peer.
    if (key.type == PeerId::None)
        return nullptr;
    History* target = history(key, true);
    return target ? target->addMessage(message, keepUnplaced) : nullptr;
}

PeerId RVModel::messagePeerId(const tl::TLMessage& message) const
{
    const PeerId target = toPeerId(message.toId);
    if (selfUser_ && target == selfUser_->peerId())
        return peerIdFromSenderId(message.fromId);
    return target;
}

void RVModel::addMessages(const tl::core::TLptrVector<tl::TLMessage>& messages, bool keepUnplaced)
{
    // One batch: the clock and the locale are read once for all of it.
    const HeldLocalDays held;
    for (const QSharedPointer<tl::TLMessage>& message : messages)
        addMessage(message, keepUnplaced);
}

// Gives null when the target peer is not in the model.
HistoryMessage* RVModel::addForwardedMessage(qint8 type, qint64 id, int localId,
                                             HistoryMessage* source)
{
    History* target = history(type, id, true);
    return target ? target->addForwardCopy(localId, source) : nullptr;
}

HistoryMessage* RVModel::addForwardedMessage(qint8 type, qint64 id, int localId,
                                             RVSender* forwardSource, HistoryMessage* source)
{
    History* target = history(type, id, true);
    return target ? target->addForwardCopy(localId, forwardSource, source) : nullptr;
}

// The table of a chat keeps one message in a plain slot and the rest in a hash, so a chat with a
// single message needs no hash entry. An id is held once per chat: a second message with the same
// id is refused, and the first one stays.
bool RVModel::registerMessage(HistoryBaseMessage* message)
{
    MessageTable& table = messageTables_[message->peerId()];
    const qint32 id = message->id();
    bool added = false;
    // The slot can be free while the hash is not, after its message was unregistered, so the hash
    // has to be checked too. Take 5 in the slot and 8 in the hash. Once 5 has gone, registering 8
    // again goes to the branch below, where the hash does not grow, and it is refused.
    if (!table.first && !table.more.contains(id)) {
        table.firstId = id;
        table.first = message;
        added = true;
    } else if (!table.first || table.firstId != id) {
        // One lookup: a new slot grows the hash.
        const qsizetype before = table.more.size();
        HistoryBaseMessage*& slot = table.more[id];
        added = table.more.size() != before;
        if (added)
            slot = message;
    }
    if (!added) {
        AppLog::instance()->msgv(
            kLog, AppLog::Error, true, LogNormal,
            QStringLiteral("registerMessage: message(%1) already exists").arg(id));
    }
    return added;
}

// The message is found by its current peer and id, so these must be the ones it was registered
// with. To change an id, unregister first, change it and register again. The message is not
// deleted, and clear() no longer deletes it either, as it works from these tables.
bool RVModel::unregisterMessage(HistoryBaseMessage* message)
{
    const PeerId key = message->peerId();
    auto found = messageTables_.find(key);
    if (found == messageTables_.end()) {
        AppLog::instance()->msgv(
            kLog, AppLog::Error, true, LogNormal,
            QStringLiteral("unregisterMessage: rid(%1) messages table not exists").arg(key.id));
        return false;
    }
    MessageTable& table = found.value();
    const qint32 id = message->id();
    if (table.first && table.firstId == id) {
        // firstId keeps its old value. It means nothing while the pointer is null, which is why
        // the pointer is tested before it everywhere.
        table.first = nullptr;
    } else if (!table.more.remove(id)) {
        AppLog::instance()->msgv(
            kLog, AppLog::Error, true, LogNormal,
            QStringLiteral("unregisterMessage: message(%1) not exists").arg(id));
        return false;
    }
    // An empty table is removed, so a chat without messages has no entry. The reference to the
    // table is dead after this.
    if (table.isEmpty())
        messageTables_.erase(found);
    return true;
}

// Both places have to be searched. An unknown chat or id gives null without adding an entry.
HistoryBaseMessage* RVModel::message(const MessageKey& key) const
{
    const auto found = messageTables_.constFind(key.peer);
    if (found == messageTables_.cend())
        return nullptr;
    const MessageTable& table = found.value();
    if (table.first && table.firstId == key.id)
        return table.first;
    return table.more.value(key.id);
}

// Returns a copy, so the caller may unregister messages while walking it. The order is not that of
// the ids: the slot comes first, then the hash in its own order.
QList<HistoryBaseMessage*> RVModel::messages(const PeerId& peer) const
{
    const auto found = messageTables_.constFind(peer);
    if (found == messageTables_.cend())
        return {};
    const MessageTable& table = found.value();
    QList<HistoryBaseMessage*> values;
    values.reserve(table.more.size() + 1);
    if (table.first)
        values.append(table.first);
    for (HistoryBaseMessage* message : table.more)
        values.append(message);
    return values;
}

// The message is emptied but not destroyed: it stays in the tables and in its history, marked as
// deleted. The flag is set first, so all the steps after it see a deleted message.
void RVModel::markMessageDeleted(HistoryBaseMessage* message)
{
    message->setDeleted(true);
    message->setText(QString(), false);
    message->setFailed(false);
    HistoryMessage* item = message->toHistoryMessage();
    if (item) {
        item->mediaUpdated();
        item->updateMediaIndex();
    }
    auto* owner = static_cast<History*>(message->history());
    if (owner) {
        owner->itemResized(message, true);
        // The neighbours group anew: the next one's sender name and the
        // previous one's gap below go with what now comes beside them.
        for (HistoryItem* neighbour : {message->previous(), message->next()}) {
            // At either end of the chat a neighbour is null, and an item next to the message need
            // not be a message.
            if (neighbour && neighbour->isMessage())
                owner->itemResized(neighbour, true);
        }
    }
    // The medium is taken off only now: the media index and layout steps above run while it is
    // still set.
    if (item)
        item->setMedia(static_cast<HistoryMedia*>(nullptr));
    // An unread message was part of the count, so deleting it changes both the number and possibly
    // the place of the bar. A read one changes neither.
    if (owner && !message->isRead()) {
        owner->updateUnreadCount();
        owner->updateUnreadBar();
    }
    // The chat list previews the last message: its row shows the deletion.
    if (owner && owner->lastMessage() == message && owner->peer() && context_)
        context_->peerUpdated(owner->peer(), RVPeerData::History);
    if (context_)
        context_->notifyMessageDeleted(message);
}

// A message that is not in the model is passed over silently.
void RVModel::deleteMessage(const MessageKey& key)
{
    if (HistoryBaseMessage* found = message(key))
        markMessageDeleted(found);
}

void RVModel::deleteMessages(qint8 type, qint64 id, const tl::core::TLvector<tl::core::TLint>& ids)
{
    for (const tl::core::TLint& messageId : ids) {
        const MessageKey key{PeerId{type, id}, messageId.value};
        deleteMessage(key);
        // Runs even when the message itself is not held here, because replies are found by key
        // alone. If 12 was never loaded, deleteMessage() does nothing, yet the replies to 12 are
        // still refreshed. It comes after the deletion, so they see the new state.
        updateLinkedMessages(key);
    }
}

// The key is that of the message replied to, which need not be in the model, and the value is the
// reply.
void RVModel::addLinkedMessage(const MessageKey& key, HistoryMessage* reply)
{
    linkedMessages_.insert(key, reply);
}

// The key and the reply must be the pair that was added. A pair that is not found is logged and
// gives false.
bool RVModel::removeLinkedMessage(const MessageKey& key, HistoryMessage* reply)
{
    if (linkedMessages_.remove(key, reply) > 0)
        return true;
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                             "removeLinkedMessage() message not found");
    return false;
}

// Walks a copy, since rebuilding a reply block may change the links. Each reply is measured again,
// as its block can take a different height. False means that no reply was linked.
bool RVModel::updateLinkedMessages(const MessageKey& key)
{
    const QList<HistoryMessage*> replies = linkedMessages_.values(key);
    if (replies.isEmpty())
        return false;
    for (HistoryMessage* reply : replies) {
        reply->updateReplyBlock(false);
        if (reply->history())
            reply->history()->itemResized(reply, true);
    }
    return true;
}

// Filed by random id, and a second entry with the same id replaces the first. The entry holds a
// bare pointer that sentMessages() follows, so it has to be unregistered before its message is
// destroyed.
void RVModel::registerSentMessage(const SentMessage& sent)
{
    sentMessages_.insert(sent.randomId, sent);
}

SentMessage RVModel::sentMessage(qint64 randomId) const
{
    return sentMessages_.value(randomId);
}

// The table is keyed by random id, so finding an entry by message takes a walk through all of it.
// No match gives a default entry.
SentMessage RVModel::sentMessageFor(const HistoryMessage* message) const
{
    for (const SentMessage& sent : sentMessages_) {
        if (sent.message == message)
            return sent;
    }
    return {};
}

QList<SentMessage> RVModel::sentMessages(const PeerId& peer) const
{
    QList<SentMessage> found;
    for (const SentMessage& sent : sentMessages_) {
        // Entries without a message are left out here, and the sort below relies on it when it
        // reads the ids.
        if (sent.message && sent.message->peerId() == peer)
            found.append(sent);
    }
    if (found.size() > 1) {
        // The table is not ordered by message id, so the result is sorted to run from the lowest
        // id up.
        std::stable_sort(found.begin(), found.end(),
                         [](const SentMessage& a, const SentMessage& b) {
                             return a.message->id() < b.message->id();
                         });
    }
    return found;
}

void RVModel::unregisterSentMessage(qint64 randomId)
{
    if (!sentMessages_.remove(randomId))
        AppLog::instance()->msgv(
            kLog, AppLog::Warn, true, LogNormal,
            QStringLiteral("unregisterSentMessage() message not found (%1)").arg(randomId));
}

// A known document is updated in place, so messages that point to it see the new fields. Null is
// possible for a new one.
RVMediaData* RVModel::addDocument(const tl::TL_document& record)
{
    const qint64 id = qint64(record.id.value);
    if (RVDocumentMedia* known = documentMedia_.value(id)) {
        known->update(record);
        return known;
    }
    RVDocumentMedia* media = RVDocumentMedia::create(record, this);
    // create() may refuse a record. Nothing is stored then, so the table gets no null entry.
    if (media)
        documentMedia_.insert(id, media);
    return media;
}

RVMediaData* RVModel::document(qint64 id) const
{
    return documentMedia_.value(id);
}

bool RVModel::changeDocumentId(qint64 oldId, qint64 newId)
{
    // When the model doesn't know the old id, or both ids are equal, the cache is left alone as
    // well.
    if (!changeMediaId(documentMedia_, oldId, newId))
        return false;
    DataCache* cache = context_ ? context_->dataCache() : nullptr;
    // The index on disk follows, or after a crash the file is not found
    // under the server's id.
    if (cache && cache->moveLocation(quint64(oldId), quint64(newId)))
        cache->saveInBackground();
    return true;
}

// Gives null for a missing photo or one that is not a full record. addUser() passes that straight
// on as "no photo".
RVPhotoMedia* RVModel::addPhoto(const QSharedPointer<tl::TLPhoto>& photo)
{
    tl::TL_photo* full = photo ? photo->asPhoto() : nullptr;
    if (!full)
        return nullptr;
    const qint64 id = qint64(full->id.value);
    if (RVPhotoMedia* known = photoMedia_.value(id)) {
        known->updateFields(*full);
        return known;
    }
    auto* media = new RVPhotoMedia(*full, this);
    photoMedia_.insert(id, media);
    return media;
}

RVPhotoMedia* RVModel::photo(qint64 id) const
{
    return photoMedia_.value(id);
}

RVAudioMedia* RVModel::addAudio(const tl::TL_audio& record)
{
    const qint64 id = qint64(record.id.value);
    if (RVAudioMedia* known = audioMedia_.value(id)) {
        known->update(record);
        return known;
    }
    auto* media = new RVAudioMedia(record, this);
    audioMedia_.insert(id, media);
    return media;
}

RVAudioMedia* RVModel::audio(qint64 id) const
{
    return audioMedia_.value(id);
}

// The audio object keeps its address and only the key changes. The cache is told after the table
// has accepted the change.
bool RVModel::changeAudioId(qint64 oldId, qint64 newId)
{
    if (!changeMediaId(audioMedia_, oldId, newId))
        return false;
    if (DataCache* cache = context_ ? context_->dataCache() : nullptr)
        cache->updateCachedAudioId(quint64(oldId), quint64(newId));
    return true;
}

RVWebpageMedia* RVModel::addWebpage(const QSharedPointer<tl::opengraph::TLWebPage>& page,
                                    bool update)
{
    if (!page)
        return nullptr;
    const qint64 id = qint64(page->id.value);
    if (RVWebpageMedia* known = webpageMedia_.value(id)) {
        // Without update, a page already in the model is returned with its fields as they were.
        if (update)
            known->update(*page);
        return known;
    }
    auto* media = new RVWebpageMedia(*page, this);
    webpageMedia_.insert(id, media);
    return media;
}

RVWebpageMedia* RVModel::webpage(qint64 id) const
{
    return webpageMedia_.value(id);
}

void RVModel::removeUnusedWebpage(qint64 id)
{
    RVWebpageMedia* media = webpageMedia_.value(id);
    // A page that some message still links to must stay, as that message holds a pointer to it.
    if (!media || mediaMessages_.contains(media))
        return;
    webpageMedia_.remove(id);
    delete media;
}

// Unlike the other media, a known giphy is not updated but replaced by a new object. The previous
// one may still be shown by messages, so it is kept aside until clear(). After the same id has
// come twice, giphy() returns the second object.
RVGiphyMedia* RVModel::addGiphy(const tl::TL_messageMediaGiphy& media)
{
    auto* giphy = new RVGiphyMedia(media, this);
    if (RVGiphyMedia* previous = giphyMedia_.value(giphy->giphyId()))
        replacedGiphyMedia_.append(previous);
    giphyMedia_.insert(giphy->giphyId(), giphy);
    return giphy;
}

RVGiphyMedia* RVModel::giphy(const QString& giphyId) const
{
    return giphyMedia_.value(giphyId);
}

// Frees memory without breaking what is shown: photo objects stay and give up only their pixmaps,
// and web pages are deleted only if no message links to them. Documents, audio and giphy media are
// not touched.
void RVModel::trimMedia()
{
    for (RVPhotoMedia* photo : std::as_const(photoMedia_))
        photo->releasePixmaps();
    for (auto it = webpageMedia_.begin(); it != webpageMedia_.end();) {
        if (mediaMessages_.contains(it.value())) {
            ++it;
            continue;
        }
        // The pointer is saved before erase(), which invalidates the iterator and returns the next
        // one. The page is deleted once it is out of the table.
        RVWebpageMedia* unused = it.value();
        it = webpageMedia_.erase(it);
        delete unused;
    }
}

}  // namespace crv::base
