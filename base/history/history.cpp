/*
 * Keeps one chat's messages as blocks of items in id order and tracks which id window is placed,
 * how far it has been read, its drafts, its acting users and an id index per media kind. Incoming
 * messages become items registered with the model; pages are then filed as whole blocks at either
 * end, while live messages are added singly once the bottom is loaded. noteMessage is the common
 * step after both, moving the window ends, the top id and the last message. Read marks feed the
 * unread count, which in turn adjusts the model's list totals. Changes are announced through the
 * context, as history updates or as peer updates.
 */
#include "base/history/history.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "base/api/apiwrapper.h"
#include "base/context/actingpeersmanager.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/historiesmanager.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/historyservice.h"
#include "base/history/localdays.h"
#include "base/history/servicetexts.h"
#include "base/model/peerdata.h"
#include "base/model/rvuser.h"
#include "config/runtimeconfig.h"
#include "tl/schema/root/messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace crv::base {

namespace {

constexpr const char* kLog = "chat::history";

// The texts belong to the history's translation context.
struct HistoryTexts {
    Q_DECLARE_TR_FUNCTIONS(History)
};

// An item can be registered with the model and still belong to no block. Such an item can be found
// by id but has no position in the list.
bool isPlaced(const HistoryItem* item)
{
    return item->block() != nullptr;
}

// Ids and counts come from the server: sums and differences of two of them
// are worked out wide and kept inside the 32-bit range.
int clamped(qint64 value)
{
    // For example, the 64-bit difference -2147483648 - 1 comes back as -2147483648 instead of
    // wrapping round to a large positive number.
    return int(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                  std::numeric_limits<qint32>::max()));
}

}  // namespace

// The peer is told of its history here, and the destructor takes that link back.
History::History(RVModel* model, RVPeerData* peer) : RVModelObject(model), peer_(peer)
{
    peer_->setHistory(this);
}

History::~History()
{
    // Raised first, because it silences reportHistory for the rest of the teardown. reportPeer
    // does not look at it.
    destroying_ = true;
    // The model may have deleted the drafts' messages already; whoever hears
    // of the clearing below must not find them.
    draft_.reset();
    serverDraft_.reset();
    peer_->resetHistory();
    clearItems();
}

PeerId History::peerId() const
{
    return peer_->peerId();
}

// Reports the peer on the first call and does nothing afterwards, until reset() lowers the flag
// again.
void History::setLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    reportPeer(HistoryLoaded);
}

bool History::isPersistent() const
{
    const Context* owner = context();
    return owner && !owner->isTemporary();
}

// For changes inside the history, such as height, read marks and drafts. What shows in the
// conversation list goes through reportPeer. Without a context both do nothing.
void History::reportHistory(int flags)
{
    if (destroying_)
        return;
    if (Context* owner = context())
        owner->historyUpdated(this, flags);
}

void History::reportPeer(int flags)
{
    if (Context* owner = context())
        owner->peerUpdated(peer_, flags);
}

// Returns the item whether it was just created or already known, and null for a null message. With
// keepUnplaced the item is registered but neither placed nor noted as a last message.
HistoryBaseMessage* History::addMessage(const QSharedPointer<tl::TLMessage>& message,
                                        bool keepUnplaced)
{
    HistoryBaseMessage* item = createMessage(message);
    if (!item)
        return nullptr;
    // An outgoing message in a chat that is not loaded yet hides the report-spam bar for that
    // user. This has to run before the placing below, which sets loaded_.
    if (item->isOutgoing() && !loaded_) {
        if (RVUser* user = peer_->toUser())
            user->setReportSpamBarHidden(true);
    }
    if (!keepUnplaced) {
        // A live message that a page has already placed still puts the
        // conversation on its list.
        if (isPlaced(item))
            setLoaded();
        else
            insertNewMessage(item);
    }
    return item;
}

HistoryMessage* History::newMessageItem(const tl::TLMessage& message)
{
    auto* item = new HistoryMessage(this);
    item->setId(message.id.value);
    item->setSender(model()->sender(message.fromId, true));
    item->setDate(message.date.value);
    item->setUnread(message.isUnread.value);
    item->setOutgoing(message.isOutgoing.value);
    return item;
}

// Turns a schema message into a registered item without placing it. Registration comes last, so
// the model receives an item whose text, media and flags are already set.
HistoryBaseMessage* History::createMessage(const QSharedPointer<tl::TLMessage>& message)
{
    if (!message)
        return nullptr;
    // A registered message is returned as it stands; the fields that just arrived are not applied
    // to it. This is what keeps overlapping pages from creating a second item for the same id.
    if (HistoryBaseMessage* known = model()->message(MessageKey{peerId(), message->id.value}))
        return known;

    HistoryBaseMessage* item = nullptr;
    if (message->asMessage() || message->asMessageReply() || message->asMessageForwarded() ||
        message->asMessageEmpty()) {
        HistoryMessage* created = newMessageItem(*message);
        created->setFromMessage(*message);
        item = created;
    } else if (tl::TL_messageService* service = message->asMessageService()) {
        auto* created = new HistoryServiceMessage(this);
        created->setId(service->id.value);
        created->setSender(model()->sender(service->fromId, true));
        created->setDate(service->date.value);
        created->setUnread(service->isUnread.value);
        created->setOutgoing(service->isOutgoing.value);
        created->setText(serviceMessageText(model(), peer_, *service), true);
        created->setPhoto(serviceMessagePhoto(model(), *service));
        item = created;
    } else {
        // An unknown kind still gets an item under its id, marked deleted and hidden. fillBlock
        // then leaves it out of the list but counts its id into the loaded window.
        AppLog::instance()->msgv(kLog, AppLog::Critical, true, LogNormal, "unknown message type");
        HistoryMessage* created = newMessageItem(*message);
        created->setDeleted(true);
        created->setHidden(true);
        item = created;
    }
    item->updateMediaIndex();
    model()->registerMessage(item);
    return item;
}

QList<HistoryBaseMessage*> History::createMessages(
    const QList<QSharedPointer<tl::TLMessage>>& messages)
{
    QList<HistoryBaseMessage*> items;
    items.reserve(messages.size());
    for (const QSharedPointer<tl::TLMessage>& message : messages) {
        if (HistoryBaseMessage* item = createMessage(message))
            items.append(item);
    }
    return items;
}

void History::prependTlMessages(const QList<QSharedPointer<tl::TLMessage>>& messages)
{
    prependMessages(createMessages(messages));
}

void History::appendTlMessages(const QList<QSharedPointer<tl::TLMessage>>& messages)
{
    appendMessages(createMessages(messages));
}

// Files the unplaced visible items of a page (newest first) into `block`,
// oldest first, with a date header where the day changes from `previousDay`;
// with no previous day the first one gets a header when `headerOnFirst`.
// `previousDay` ends as the day of the last one filed.
void History::fillBlock(HistoryBlock* block, const QList<HistoryBaseMessage*>& items,
                        bool headerOnFirst, QDate& previousDay)
{
    // Walked backwards because blocks run from old to new: a page 12, 11, 10 is filed as 10, 11,
    // 12.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        HistoryBaseMessage* item = *it;
        if (isPlaced(item))
            continue;
        // A deleted message gets no place, yet its id is noted by force. With a window of 13 to
        // 20, a page 12, 11, 10 whose 10 is deleted still moves the lower end to 10, so the window
        // covers what was fetched.
        if (item->isDeleted()) {
            noteMessage(item, true);
            continue;
        }
        // Following a Monday message, the items Monday, Tuesday, Tuesday give one header, on the
        // first Tuesday.
        const QDate day = item->day();
        if (previousDay.isValid() ? previousDay != day : headerOnFirst)
            item->setComponent(HistoryItemComponent::DateHeader, true, false);
        item->attachToBlock(block);
        previousDay = day;
        noteMessage(item, true);
    }
}

// Files an older page as a new first block, then mends the date headers on both sides of the seam
// and the positions of the blocks below.
void History::prependMessages(const QList<HistoryBaseMessage*>& items)
{
    if (items.isEmpty())
        return;
    const HeldLocalDays held;
    auto* block = new HistoryBlock(int(items.size()));
    QDate previousDay;
    // No header is asked for on the first item, since the first message of the whole list gets one
    // further down. previousDay ends as the day of the page's newest placed message.
    fillBlock(block, items, false, previousDay);
    // Happens when the page held just deleted or already placed messages. The ids of the deleted
    // ones have been noted by now, so the window may have grown although nothing was placed.
    if (block->isEmpty()) {
        delete block;
        return;
    }
    // Must be read before the new block goes in front, since afterwards the first message is one
    // of the new page. It had its header for being first and keeps it now if its day differs from
    // the last prepended message's.
    HistoryBaseMessage* old = firstMessageItem();
    prependBlock(block);
    if (old) {
        // Laid out again in its block; the tops of all blocks follow below.
        old->setComponent(HistoryItemComponent::DateHeader, old->day() != previousDay, false);
        old->block()->relayoutItem(old, width());
    }
    if (HistoryBaseMessage* first = firstMessageItem())
        first->setComponent(HistoryItemComponent::DateHeader, true, false);
    block->layout(width());
    updateBlockTops();
    if (old)
        itemChanged(old);
    heightChanged();
}

// Files a newer page as a new last block. The day of the message placed last so far decides
// whether the page starts with a date header; an empty list gives its first message one.
void History::appendMessages(const QList<HistoryBaseMessage*>& items)
{
    if (items.isEmpty())
        return;
    const HeldLocalDays held;
    const HistoryItem* last = lastMessageItem();
    QDate previousDay = last ? last->day() : QDate();
    auto* block = new HistoryBlock(int(items.size()));
    fillBlock(block, items, last == nullptr, previousDay);
    if (block->isEmpty()) {
        delete block;
        return;
    }
    appendBlock(block);
    block->layout(width());
    updateBlockTops();
    heightChanged();
    reportPeer(HistoryChanged);
}

// Places a single message at the end, but just when the bottom is loaded. Otherwise there may be a
// gap between the placed messages and this one, so it stays registered and unplaced until
// setBottomLoaded or a page picks it up.
void History::insertNewMessage(HistoryBaseMessage* item)
{
    const HeldLocalDays held;
    if (bottomLoaded_ == 1) {
        // Read before _addItem, after which the last message would be the new item itself and the
        // days would always match.
        HistoryBaseMessage* previous = lastMessageItem();
        _addItem(item);
        if (!item->isDeleted() && (!previous || previous->day() != item->day()))
            item->setComponent(HistoryItemComponent::DateHeader, true, true);
    }
    setLoaded();
    // Not forced: an item left unplaced above must not widen the loaded window, though it can
    // still become the last message.
    noteMessage(item, false);
    if (!item->isRead())
        reportHistory(UnreadMessageAdded);
    reportPeer(HistoryChanged);
}

// Updates the window, the top id and the last message for one item. With window 100 to 140, top
// 140 and the bottom loaded, placing 141 moves both the upper end and the top to 141 and makes it
// the last message. A pending item leaves window and top alone but does become the last message.
void History::noteMessage(HistoryBaseMessage* item, bool force)
{
    const int id = item->id();
    const bool pending = item->isPending();
    if ((isPlaced(item) || force) && !pending) {
        // -1 stands for no window, so the first noted id becomes both ends.
        if (minLoadedId_ == -1 || maxLoadedId_ == -1) {
            minLoadedId_ = maxLoadedId_ = id;
        } else if (id < minLoadedId_) {
            minLoadedId_ = id;
        } else if (id > maxLoadedId_) {
            maxLoadedId_ = id;
        }
    }
    if (!pending) {
        if (id < topMessageId_)
            return;
        if (bottomLoaded_ == 1)
            topMessageId_ = id;
        // Without a known top (a chat the list never showed) an older page
        // or a late echo must not take the newest message's place.
        if (lastMessage_ && lastMessage_ != item && !lastMessage_->isPending() &&
            id < lastMessage_->id())
            return;
    }
    lastMessage_ = item;
    // Lets the next itemChanged for this message report the peer once more.
    lastMessageReported_ = false;
    // The time moves forward here and not back. Going back is left to replacePendingDate.
    if (!hasLastMessageTime_ || lastMessageSecs_ < item->date()) {
        storeLastMessageTime(item->date());
        reportPeer(HistoryChanged);
    }
}

HistoryMessage* History::addForwardCopy(int localId, HistoryMessage* source)
{
    return addForwardCopy(localId, nullptr, source);
}

// Builds a local outgoing copy of a message, dated by the server's clock. Media is cloned, so the
// copy and its source do not share one object. It is registered before it is placed, so whoever
// hears of the placing can find it by id.
HistoryMessage* History::addForwardCopy(int localId, RVSender* forwardSource,
                                        HistoryMessage* source)
{
    if (!source)
        return nullptr;
    auto* item = new HistoryMessage(this);
    if (forwardSource)
        item->setForwardSource(forwardSource);
    item->setId(localId);
    RVPeerData* self = model()->selfUser();
    item->setSender(self ? self->toSender() : nullptr);
    item->setText(source->text(), false);
    item->setDate(appClock()->serverTime());
    item->setUnread(true);
    item->setOutgoing(true);
    if (HistoryMedia* media = source->media())
        item->setMedia(media->clone());
    model()->registerMessage(item);
    insertNewMessage(item);
    return item;
}

HistoryBaseMessage* History::findMessage(int id) const
{
    return model()->message(MessageKey{peerId(), id});
}

// Value 1 means the window reaches the newest message. The flag is set first because
// insertNewMessage places nothing without it.
void History::setBottomLoaded(int value)
{
    bottomLoaded_ = value;
    if (value != 1)
        return;
    const RVConversationPeer* conversation = peer_->toConversationPeer();
    // Remembers whether this page came to somebody outside the conversation; needsBottomLoad
    // compares it with the present state.
    bottomLoadedOutside_ = conversation && conversation->isNotJoined();
    topMessageId_ = maxLoadedId_;
    // Places messages that arrived live while the bottom was missing, up to the first id not held.
    // With the window ending at 140 and 141, 142 and 144 held, 141 and 142 are placed and 144
    // waits. The 64-bit counter lets the loop end at the largest id instead of overflowing.
    for (qint64 id = qint64(maxLoadedId_) + 1; id <= std::numeric_limits<qint32>::max(); ++id) {
        HistoryBaseMessage* item = findMessage(int(id));
        if (!item)
            break;
        insertNewMessage(item);
    }
    // Own messages still being sent follow the confirmed ones, unless they already have a place.
    const QList<SentMessage> sending = model()->sentMessages(peerId());
    for (const SentMessage& sent : sending) {
        if (sent.message && !isPlaced(sent.message))
            insertNewMessage(sent.message);
    }
}

// Takes over what the chat list says about the chat. The local read mark is worked out from the
// count: top 140 with 5 unread gives 135. unreadCount_ is written directly, without the change to
// the model's list totals that updateUnreadCount makes.
void History::setDialogState(int topMessageId, int unreadCount)
{
    const int unread = std::max(unreadCount, 0);
    unreadCount_ = unread;
    unreadGuessed_ = false;
    readMarks_[LocalRead] = clamped(qint64(topMessageId) - unread);
    // The server's inbox mark is derived from the local one just while it is unknown; a mark
    // already received is kept.
    if (unreadCount > 0 && readMarks_[ServerInbox] == -1)
        readMarks_[ServerInbox] = readMarks_[LocalRead];
    if (topMessageId_ != -1 && firstMessageItem() && minLoadedId_ != -1 && maxLoadedId_ != -1) {
        // The chat list fetched again while pages are loaded: they keep their
        // window, or the next top load would take the placed messages below
        // the top for older ones and never ask for what lies below them.
        if (bottomLoaded_ == 1)
            setBottomLoaded(1);
        // Compared after setBottomLoaded, which may have raised maxLoadedId_ by placing held
        // messages. With the window ending at 140 and a top of 150, the bottom is marked as not
        // loaded and topMessageId_ becomes 150.
        if (topMessageId > maxLoadedId_) {
            // Newer messages than the placed ones, not held: the bottom
            // loads them.
            topMessageId_ = topMessageId;
            bottomLoaded_ = 0;
        }
        return;
    }
    // Nothing is placed yet: the window shrinks to the top id itself, the bottom counts as loaded
    // and older messages are left for a top load.
    minLoadedId_ = maxLoadedId_ = topMessageId_ = topMessageId;
    aroundMessageId_ = kNoAroundMessage;
    topLoaded_ = 0;
    setBottomLoaded(1);
}

// Empties the list to make room for a window around one message. Asking again for the current id
// changes nothing, so a window already loaded around it survives. Unlike clearItems this leaves
// the media indexes alone.
void History::setAroundMessageId(int id)
{
    if (id == aroundMessageId_)
        return;
    HistoryBase::clear();
    // The items left the list without their bar: the next placing gives it
    // again, also to the same item.
    unreadBarItem_ = nullptr;
    topLoaded_ = bottomLoaded_ = 0;
    minLoadedId_ = maxLoadedId_ = -1;
    aroundMessageId_ = id;
}

// Tells whether the id lies in the window, both ends included. It does not promise a message with
// that id, which may be deleted or absent.
bool History::isLoadedId(int id) const
{
    return minLoadedId_ != -1 && maxLoadedId_ != -1 && minLoadedId_ <= id && id <= maxLoadedId_;
}

// With an inbox mark of 135, a window starting at 120 holds the first unread message, while one
// starting at 140 may not. An unknown mark or a fully loaded top counts as loaded.
bool History::isUnreadLoaded() const
{
    const int inbox = readMarks_[ServerInbox];
    return topLoaded_ == 1 || inbox == -1 || (minLoadedId_ != -1 && minLoadedId_ <= inbox);
}

bool History::needsBottomLoad() const
{
    if (bottomLoaded_ == 0)
        return true;
    const RVConversationPeer* conversation = peer_->toConversationPeer();
    if (!conversation)
        return false;
    // Joined since the newest page came: a member's page is asked for once.
    if (bottomLoadedOutside_ && !conversation->isNotJoined())
        return true;
    // A public conversation the user has not joined answers yes even with its bottom loaded, so
    // its newest page is asked for again.
    return conversation->isPublic() && conversation->isNotJoined();
}

// Returns the history to its state before anything was loaded, while the object and its peer stay
// linked.
void History::reset()
{
    resetting_ = true;
    clearItems();
    resetting_ = false;
    topLoaded_ = bottomLoaded_ = 0;
    bottomLoadedOutside_ = false;
    aroundMessageId_ = kNoAroundMessage;
    topMessageId_ = minLoadedId_ = maxLoadedId_ = -1;
    hasLastMessageTime_ = false;
    lastMessageTime_ = QDateTime();
    readMarks_.fill(-1);
    unreadGuessed_ = false;
    actingText_.clear();
    actingUsers_.clear();
    draft_.reset();
    serverDraft_.reset();
    typedAfterServerDraft_ = false;
    loaded_ = false;
    // Comes after the marks and the last message are gone, so the count works out as 0 and the old
    // count is taken out of the model's list total.
    updateUnreadCount();
    reportPeer(HistoryReset);
}

// Drops the items and the pointers and indexes that refer to them. The window, the read marks and
// the top id are untouched; reset() clears those itself.
void History::clearItems()
{
    HistoryBase::clear();
    if (Context* owner = context())
        owner->notifyHistoryCleared(this);
    clearMediaIndexes();
    lastMessage_ = nullptr;
    unreadBarItem_ = nullptr;
}

// -1 means either an index out of range or a mark not known yet.
int History::readMark(int index) const
{
    if (index < 0 || index >= int(readMarks_.size()))
        return -1;
    return readMarks_[index];
}

// The mark does not go down. The count is brought up to date before the report, so listeners read
// a count that fits the new mark.
void History::raiseLocalReadMark(int id)
{
    if (id <= readMarks_[LocalRead])
        return;
    readMarks_[LocalRead] = id;
    updateUnreadCount();
    reportHistory(ReadMarksChanged);
}

// Works just while no local mark is known, so a guess cannot override a real one. setDialogState
// drops the guessed flag when the list's own count arrives.
void History::guessLocalReadMark(int id)
{
    if (readMarks_[LocalRead] != -1)
        return;
    unreadGuessed_ = true;
    raiseLocalReadMark(id);
}

// What the server knows as read is read locally too, but a local mark further on stays: with local
// 140 and server 130, an id of 135 raises the server mark alone. Returns true if that mark has
// just landed on the top message.
bool History::raiseInboxMarks(int maxId)
{
    bool reachedTop = false;
    if (maxId > readMarks_[ServerInbox]) {
        readMarks_[ServerInbox] = maxId;
        reachedTop = maxId == topMessageId_;
    }
    if (maxId > readMarks_[LocalRead]) {
        readMarks_[LocalRead] = maxId;
        updateUnreadCount();
    }
    return reachedTop;
}

// With inbox false it is the peer who has read the messages up to maxId. The read marks are
// reported even when the id raised nothing.
void History::applyReadHistory(int maxId, bool inbox)
{
    bool reachedTop = false;
    if (inbox) {
        reachedTop = raiseInboxMarks(maxId);
    } else if (readMarks_[ReadByPeer] < maxId) {
        readMarks_[ReadByPeer] = maxId;
        reachedTop = maxId == topMessageId_;
    }
    if (reachedTop)
        reportPeer(HistoryChanged);
    reportHistory(ReadMarksChanged);
}

void History::deleteHistoryUpTo(int maxId)
{
    if (maxId == readMarks_[DeletedUpTo])
        return;
    // With no known message newer than maxId the whole list goes. Otherwise the items stay, the
    // mark is recorded and the layout is marked for redoing.
    if (maxId >= topMessageId_)
        clearItems();
    readMarks_[DeletedUpTo] = maxId;
    setScrollAnchor(nullptr, 0);
    // What was deleted no longer waits to be read, so both inbox marks move past it.
    if (raiseInboxMarks(maxId))
        reportPeer(HistoryChanged);
    reportHistory(ReadMarksChanged);
    markLayoutDirty();
    reportPeer(HistoryChanged);
}

// Counts by id distance: last message 140, local mark 135 and one deleted message in between give
// 5 - 1 = 4. The count is 0 without a mark or a last message, or when the last message is the
// user's own.
void History::updateUnreadCount()
{
    int count = 0;
    if (readMarks_[LocalRead] != -1 && lastMessage_ && !lastMessage_->isOutgoing()) {
        count = std::max(clamped(qint64(lastMessage_->id()) - readMarks_[LocalRead]), 0);
        // A deleted message is no longer waiting to be read.
        if (count > 0)
            count -= deletedBetween(readMarks_[LocalRead], lastMessage_->id());
    }
    if (count == unreadCount_)
        return;
    // The list total is moved by the difference, so other chats' shares stay: a total of 20
    // becomes 19 when this chat goes from 5 to 4. A peer in no list has no total to adjust.
    const qint32 index = RVPeerData::historyListIndex(peer_);
    if (index >= 0 && index < RVModel::kListCount)
        model()->setUnreadCount(
            uint(index), clamped(qint64(model()->unreadCount(uint(index))) + count - unreadCount_));
    unreadCount_ = count;
    reportPeer(HistoryChanged);
}

// The span excludes after and includes upTo. Ids with no registered message count as not deleted.
int History::deletedBetween(int after, int upTo) const
{
    // A long span is cheaper to check against the registered messages.
    constexpr qint64 kLookupSpan = 256;
    int deleted = 0;
    if (qint64(upTo) - after > kLookupSpan) {
        for (const HistoryBaseMessage* message : model()->messages(peerId())) {
            if (message->id() > after && message->id() <= upTo && message->isDeleted())
                ++deleted;
        }
        return deleted;
    }
    for (qint64 id = qint64(after) + 1; id <= upTo; ++id) {
        const HistoryBaseMessage* message = findMessage(int(id));
        if (message && message->isDeleted())
            ++deleted;
    }
    return deleted;
}

void History::updateUnreadBar()
{
    HistoryItem* bar = nullptr;
    if (unreadCount_ != 0 && lastMessage_ && !lastMessage_->isPending()) {
        // The first message past the read mark: the count leaves out deleted
        // messages, so it cannot be counted back from the last id.
        const int first =
            clamped(std::max(qint64(readMarks_[LocalRead]) + 1, qint64(minLoadedId_)));
        bar = findMessage(first);
        if (bar && bar->isDeleted())
            bar = bar->next();
    }
    if (bar == unreadBarItem_)
        return;
    if (unreadBarItem_)
        unreadBarItem_->setComponent(HistoryItemComponent::UnreadBar, false, true);
    unreadBarItem_ = bar;
    if (bar)
        bar->setComponent(HistoryItemComponent::UnreadBar, true, true);
}

// Called when the bar has gone over from one item to another; just the pointer follows here, the
// components are not touched.
void History::unreadBarPassed(HistoryItem* from, HistoryItem* to)
{
    if (unreadBarItem_ == from)
        unreadBarItem_ = to;
}

// A server draft's date is used whenever there is one, even if the last message is newer.
QDateTime History::lastActivityTime() const
{
    if (serverDraft_)
        return QDateTime::fromSecsSinceEpoch(serverDraft_->date());
    return lastMessageTime();
}

void History::setDraft(std::unique_ptr<Draft> draft)
{
    draft_ = std::move(draft);
    reportHistory(LocalDraftChanged);
}

void History::restoreDraft()
{
    // Cloned, because each draft has its own owner and later typing must not change the server's
    // copy.
    draft_ = serverDraft_ ? serverDraft_->clone() : nullptr;
    typedAfterServerDraft_ = false;
    reportHistory(LocalDraftChanged);
}

// Applies typed text to the local draft, creating one if needed. Each real change sets
// typedAfterServerDraft_, which lets saveDraftIfChanged prefer the typed text over the dates.
void History::setDraftText(const QString& text)
{
    if (!draft_) {
        if (text.isEmpty())
            return;
        draft_ = std::make_unique<DraftMessage>(text);
        typedAfterServerDraft_ = true;
        reportHistory(LocalDraftChanged);
        return;
    }
    // Clearing the text drops a plain message draft entirely. A draft of another type stays and
    // just has its text emptied.
    if (text.isEmpty() && draft_->type() == Draft::MessageType) {
        draft_.reset();
        typedAfterServerDraft_ = true;
        reportHistory(LocalDraftChanged);
        return;
    }
    if (draft_->setText(text)) {
        typedAfterServerDraft_ = true;
        reportHistory(LocalDraftChanged);
    }
}

void History::setServerDraft(std::unique_ptr<Draft> draft)
{
    serverDraft_ = std::move(draft);
    typedAfterServerDraft_ = false;
    reportHistory(ServerDraftChanged);
}

// A missing local draft with a server draft present is also a change: the save then carries the
// empty draft, which clears the server's.
void History::saveDraftIfChanged()
{
    if (!draft_ && !serverDraft_)
        return;
    // Text typed since the server draft came is newer than it, whatever
    // the dates say: with the machine's clock set back the typed text is
    // dated before it.
    if (draft_ && serverDraft_ &&
        ((draft_->date() < serverDraft_->date() && !typedAfterServerDraft_) ||
         draft_->equals(serverDraft_.get())))
        return;
    if (Context* owner = context())
        owner->historiesManager()->saveDraft(this);
}

// Without a server draft this is true, even if there is local text.
bool History::isDraftSynced() const
{
    if (!serverDraft_)
        return true;
    return draft_ && draft_->equals(serverDraft_.get());
}

// Lets the chat's time go back when the last message, dated locally while pending, gets an earlier
// server date: a time of 1000 becomes 990. It applies just if the stored time is the one that
// pending date gave.
void History::replacePendingDate(const HistoryBaseMessage* item, qint64 pendingDate)
{
    if (!item || item != lastMessage_ || !hasLastMessageTime_ || lastMessageSecs_ != pendingDate ||
        item->date() >= pendingDate)
        return;
    storeLastMessageTime(item->date());
    reportPeer(HistoryChanged);
}

void History::setLastMessageTime(int seconds)
{
    if (hasLastMessageTime_ && lastMessageSecs_ >= seconds)
        return;
    storeLastMessageTime(seconds);
    reportPeer(HistoryChanged);
}

// Nulls the cached QDateTime, which lastMessageTime builds again on demand. Writing the seconds
// elsewhere without this would leave a stale date.
void History::storeLastMessageTime(qint64 seconds)
{
    lastMessageSecs_ = seconds;
    hasLastMessageTime_ = true;
    lastMessageTime_ = QDateTime();
}

qint64 History::lastActivitySecs() const
{
    return serverDraft_ ? qint64(serverDraft_->date()) : lastMessageSecs();
}

// With no time known this gives the seconds of a null QDateTime, matching the null date
// lastMessageTime returns.
qint64 History::lastMessageSecs() const
{
    return hasLastMessageTime_ ? lastMessageSecs_ : QDateTime().toSecsSinceEpoch();
}

const QDateTime& History::lastMessageTime() const
{
    if (hasLastMessageTime_ && lastMessageTime_.isNull())
        lastMessageTime_ = QDateTime::fromSecsSinceEpoch(lastMessageSecs_);
    return lastMessageTime_;
}

bool History::hasSendingMessages() const
{
    return !model()->sentMessages(peerId()).isEmpty();
}

bool History::canOfferContact() const
{
    const RVUser* user = peer_->toUser();
    return loaded_ && user && !user->isBot() && !user->isContact() &&
           !user->isReportSpamBarHidden();
}

HistoryBaseMessage* History::firstMessageItem() const
{
    if (blocks().isEmpty())
        return nullptr;
    // The end of a block can be a deleted item, in which case its neighbour is taken. The result
    // may be null even if there are blocks.
    HistoryItem* item = blocks().first()->first();
    if (item && item->isDeleted())
        item = item->next();
    return static_cast<HistoryBaseMessage*>(item);
}

HistoryBaseMessage* History::lastMessageItem() const
{
    if (blocks().isEmpty())
        return nullptr;
    HistoryItem* item = blocks().last()->last();
    if (item && item->isDeleted())
        item = item->previous();
    return static_cast<HistoryBaseMessage*>(item);
}

HistoryItem* History::findMessageAbove(int y) const
{
    return searchAbove(y, [](const HistoryItem* item) {
        return item->isMessage() || item->isServiceMessage() ? Take : Continue;
    });
}

// Searches from the newest item back and stops at the first one past the edit timeout, so a long
// history is not walked. With a timeout of 100 and the time at 1000, an item dated 900 already
// stops it.
HistoryMessage* History::lastEditableMessage() const
{
    const qint64 now = appClock()->serverTime();
    const qint64 timeout = config::runtimeConfig().editMessageTimeout;
    HistoryItem* found = searchBackward([now, timeout](const HistoryItem* item) {
        if (now - item->date() >= timeout)
            return Stop;
        const HistoryMessage* message = item->toHistoryMessage();
        if (!message)
            return Continue;
        return message->canEdit() ? Take : Continue;
    });
    return found ? found->toHistoryMessage() : nullptr;
}

namespace {

// A message item's id and whether it waits for the server; nothing for an
// item of another kind.
std::optional<std::pair<qint32, bool>> messageIdOf(const HistoryItem* item)
{
    const auto* message = dynamic_cast<const HistoryBaseMessage*>(item);
    if (!message)
        return std::nullopt;
    return std::make_pair(message->id(), message->isPending());
}

}  // namespace

// Moves a placed message to where its id belongs, trying newer neighbours first, then older ones.
// In 10, 12, 11 the item 11 passes 12, stops at 10 and is moved before 12. An item that is not a
// message ends the walk.
void History::resortMessage(HistoryBaseMessage* item)
{
    if (!item || item->isPending() || !item->block())
        return;
    const qint32 id = item->id();
    // Own messages still pending in between are passed over.
    HistoryItem* after = nullptr;
    for (HistoryItem* next = item->next(); next; next = next->next()) {
        const auto other = messageIdOf(next);
        if (!other || (!other->second && other->first >= id))
            break;
        if (!other->second)
            after = next;
    }
    if (after) {
        // The filter accepts whatever item follows, so the target is the direct neighbour of
        // after, of any kind.
        moveItem(item, after->next([](HistoryItem*) { return true; }));
        return;
    }
    HistoryItem* before = nullptr;
    for (HistoryItem* previous = item->previous(); previous; previous = previous->previous()) {
        const auto other = messageIdOf(previous);
        if (!other || (!other->second && other->first <= id))
            break;
        if (!other->second)
            before = previous;
    }
    if (before)
        moveItem(item, before);
}

void History::heightChanged()
{
    reportHistory(HeightChanged);
}

void History::itemsChanged()
{
    reportHistory(ItemsChanged);
}

// The first change of a new last message also reports the peer; later changes of it reach just the
// item's listeners.
void History::itemChanged(HistoryItem* item)
{
    if (item == lastMessage_ && !lastMessageReported_) {
        lastMessageReported_ = true;
        reportPeer(HistoryChanged);
    }
    if (Context* owner = context())
        owner->historyItemUpdated(item);
}

// The history's own pointers to the item are dropped before the removal is announced, so a
// listener that asks the history does not get the removed item back.
void History::itemRemoved(HistoryItem* item)
{
    if (scrollAnchorItem() == item)
        setScrollAnchor(nullptr, 0);
    if (unreadBarItem_ == item)
        unreadBarItem_ = nullptr;
    if (lastMessage_ == item)
        lastMessage_ = nullptr;
    if (Context* owner = context())
        owner->historyItemRemoved(item);
}

}  // namespace crv::base

namespace crv::base {

// Acting users.

void History::setUserAction(RVUser* user, const RVUserAction& action)
{
    if (!user || peer_->isChannel() || peer_->isExternalUser() || peer_->isBookmarks() ||
        peer_->isReadOnly())
        return;
    // Other users' actions are kept for the acting text, one per user, the latest replacing the
    // earlier. The own action is sent to the server and not shown.
    if (!user->isSelf()) {
        if (action.kind() == RVUserAction::Cancel)
            actingUsers_.remove(user);
        else
            actingUsers_.insert(user, action);
        return;
    }
    // Kinds from UploadPhoto on are held back until half the lifetime has passed: with a lifetime
    // of 6, after one sent at 100 another at 102 is dropped and one at 103 goes out. Kinds below
    // it are not held back.
    const qint32 halfLifetime = config::runtimeConfig().typingExpireTimeout / 2;
    if (action.kind() >= RVUserAction::UploadPhoto &&
        qint64(action.time()) - ownLastAction_.time() < halfLifetime)
        return;
    if (Context* owner = context()) {
        if (ApiWrapper* api = owner->apiWrapper())
            api->updateUserTyping(peer_, action);
    }
    ownLastAction_ = action;
}

// Drops expired actions, rebuilds the text and returns whether it changed. The peer is reported
// just on a change, so frequent calls are cheap for listeners.
bool History::updateUserActions(int now)
{
    const qint64 expired = qint64(now) - config::runtimeConfig().typingExpireTimeout;
    for (auto it = actingUsers_.begin(); it != actingUsers_.end();) {
        // erase returns the next entry, so the iterator advances by itself just when nothing was
        // removed. An action exactly as old as the lifetime is expired.
        if (it->time() <= expired)
            it = actingUsers_.erase(it);
        else
            ++it;
    }

    QString text;
    if (!actingUsers_.isEmpty()) {
        const qint32 kind = actingUsers_.first().kind();
        const bool sameKind =
            std::all_of(actingUsers_.cbegin(), actingUsers_.cend(),
                        [kind](const RVUserAction& action) { return action.kind() == kind; });
        // Users doing different things share a general word instead of one user's action.
        const QString action = sameKind ? actingUsers_.first().text() : HistoryTexts::tr("acting");
        if (actingUsers_.size() == 1) {
            // In a chat with a single user the name is left out. Elsewhere both values go into one
            // arg call, so a name containing a place marker is not filled in again.
            text = peer_->isUser() ? action
                                   : HistoryTexts::tr("%0 is %1")
                                         .arg(actingUsers_.firstKey()->firstName(), action);
        } else if (actingUsers_.size() == 2) {
            // The map is ordered by user pointer, so the order of names does not tell who started
            // first.
            text = HistoryTexts::tr("%0, %1 are %2")
                       .arg(actingUsers_.firstKey()->firstName(),
                            std::next(actingUsers_.cbegin()).key()->firstName(), action);
        } else {
            text = HistoryTexts::tr("%0 are %1").arg(QString::number(actingUsers_.size()), action);
        }
    }
    if (text == actingText_)
        return false;
    actingText_ = text;
    reportPeer(HistoryChanged);
    return true;
}

// The dots stay out of actingText_, so their animation does not count as a change in
// updateUserActions.
QString History::actingText() const
{
    return actingText_ + actingDots();
}

QString History::actingDots() const
{
    // The context's acting-peers manager animates the dots; until a context
    // has one there are none.
    Context* owner = context();
    return owner && owner->hasActingPeersManager() ? owner->actingPeersManager()->dots()
                                                   : QString();
}

// Media indexes.

namespace {

bool isMediaKind(int kind)
{
    return kind >= 0 && kind < History::kMediaKindCount;
}

}  // namespace

const QMap<qint32, qint32>& History::mediaIndex(int kind) const
{
    // An unknown kind gets this shared empty map, so the returned reference is valid for any
    // argument.
    static const QMap<qint32, qint32> none;
    return isMediaKind(kind) ? mediaIndexes_[size_t(kind)] : none;
}

// The id is both key and value, so adding it twice leaves one entry and the map stays sorted from
// oldest to newest.
void History::addMediaId(int kind, int id)
{
    if (isMediaKind(kind))
        mediaIndexes_[size_t(kind)].insert(id, id);
}

// Searches all kinds, since the caller does not say which of them hold the id.
void History::removeMediaId(int id)
{
    for (QMap<qint32, qint32>& index : mediaIndexes_)
        index.remove(id);
}

int History::mediaCount(int kind) const
{
    return int(mediaIndex(kind).size());
}

int History::firstMediaId(int kind) const
{
    const QMap<qint32, qint32>& index = mediaIndex(kind);
    return index.isEmpty() ? -1 : index.first();
}

int History::lastMediaId(int kind) const
{
    const QMap<qint32, qint32>& index = mediaIndex(kind);
    return index.isEmpty() ? -1 : index.last();
}

// With ids 10, 20 and 30, the next of 20 is 30 and the next of 30 is -1. An id not in the index,
// such as 25, gives the last one, 30.
int History::nextMediaId(int kind, int id) const
{
    const QMap<qint32, qint32>& index = mediaIndex(kind);
    auto it = index.constFind(id);
    if (it == index.cend())
        return lastMediaId(kind);
    ++it;
    return it == index.cend() ? -1 : it.value();
}

// With ids 10, 20 and 30, the previous of 20 is 10 and the previous of 10 is -1. An id not in the
// index gives the last one here too.
int History::previousMediaId(int kind, int id) const
{
    const QMap<qint32, qint32>& index = mediaIndex(kind);
    auto it = index.constFind(id);
    if (it == index.cend())
        return lastMediaId(kind);
    return it == index.cbegin() ? -1 : std::prev(it).value();
}

bool History::isMediaLoaded(int kind) const
{
    return isMediaKind(kind) && mediaLoaded_[size_t(kind)];
}

void History::setMediaLoaded(int kind, bool loaded)
{
    if (isMediaKind(kind))
        mediaLoaded_[size_t(kind)] = loaded;
}

void History::clearMediaIndexes()
{
    for (QMap<qint32, qint32>& index : mediaIndexes_)
        index.clear();
    // The flags go with the ids, or an emptied kind would still pass for loaded.
    mediaLoaded_.fill(false);
}

}  // namespace crv::base
