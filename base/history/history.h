#pragma once

#include "base/history/historybase.h"
#include "base/model/rvmodel.h"
#include "base/model/useraction.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QtGlobal>

#include <array>
#include <climits>
#include <memory>

namespace tl {
class TLMessage;
class TLSenderId;
}  // namespace tl

namespace crv::base {

class Draft;
class HistoryBaseMessage;
class HistoryItem;
class HistoryMessage;
class RVPeerData;
class RVSender;
class RVUser;

// The message list of one peer. Decides which item a server message
// becomes, places live messages and loaded pages, keeps the loaded id range,
// the read marks, the unread count and the unread bar, and reports every
// change to its context. Made only by RVModel::history. Message items belong
// to the model; the history only places them. GUI thread only.
class History : public HistoryBase, public RVModelObject {
public:
    // Bits of Context::historyUpdated.
    enum HistoryUpdateFlag {
        HeightChanged = 1,
        ItemsChanged = 2,
        UnreadMessageAdded = 8,
        ReadMarksChanged = 20,
        LocalDraftChanged = 32,
        ServerDraftChanged = 64,
    };
    // Bits of Context::peerUpdated sent by a history.
    enum PeerUpdateFlag {
        HistoryChanged = 0x20000,
        HistoryLoaded = 0x28000,
        HistoryReset = 0x38000,
    };
    // Indexes of readMark.
    enum ReadMark {
        ReadByPeer = 0,
        ServerInbox = 1,
        LocalRead = 2,
        DeletedUpTo = 3,
    };
    static constexpr qint32 kNoAroundMessage = INT_MAX;
    // Media kinds of the shared-media lists (MediaPreview): 0 photos, 1 files,
    // 2-5 meeting minutes, presentations, reports and KPIs, 6 voice
    // messages, 7 web links, 8 contacts, 9 GIFs, 10 geo points.
    static constexpr int kMediaKindCount = 11;

    History(RVModel* model, RVPeerData* peer);
    // Leaves the peer and detaches every item.
    ~History() override;

    RVPeerData* peer() const { return peer_; }
    PeerId peerId() const;
    void setListRow(int row) { listRow_ = row; }
    int listRow() const { return listRow_; }
    bool isLoaded() const { return loaded_; }
    // Reports 0x28000 the first time.
    void setLoaded();
    // The context is not temporary.
    bool isPersistent() const;

    // Messages from the server.
    HistoryBaseMessage* addMessage(const QSharedPointer<tl::TLMessage>& message, bool keepUnplaced);
    // The registered item of this peer with the message id, else a new one,
    // registered.
    HistoryBaseMessage* createMessage(const QSharedPointer<tl::TLMessage>& message);
    // Pages newest first.
    void prependTlMessages(const QList<QSharedPointer<tl::TLMessage>>& messages);
    void appendTlMessages(const QList<QSharedPointer<tl::TLMessage>>& messages);
    void prependMessages(const QList<HistoryBaseMessage*>& items);
    void appendMessages(const QList<HistoryBaseMessage*>& items);
    // Places one live message (only while bottom loaded) and notes it.
    void insertNewMessage(HistoryBaseMessage* item);
    // The own user's pending copy of a message under a negative local id.
    HistoryMessage* addForwardCopy(int localId, HistoryMessage* source);
    HistoryMessage* addForwardCopy(int localId, RVSender* forwardSource, HistoryMessage* source);
    HistoryBaseMessage* findMessage(int id) const;
    // Extends the loaded id range (placed items, or any with force) and
    // makes the message the last one when it is not older.
    void updateLastMessage(HistoryBaseMessage* item, bool force) { noteMessage(item, force); }
    // A sent message has taken the server's date in place of `pendingDate`,
    // the one this machine's clock gave it: when that raised the last
    // message time, the server's date takes its place.
    void replacePendingDate(const HistoryBaseMessage* item, qint64 pendingDate);
    // A placed message that has just got its server id moves to where that
    // id puts it among the confirmed messages around it (messages of the
    // other side that arrived while it was pending may be older).
    void resortMessage(HistoryBaseMessage* item);

    // Loaded window.
    int topLoaded() const { return topLoaded_; }
    void setTopLoaded(int value) { topLoaded_ = value; }
    int bottomLoaded() const { return bottomLoaded_; }
    // With 1, pulls in the newer messages the model already holds and the
    // messages still being sent.
    void setBottomLoaded(int value);
    void setDialogState(int topMessageId, int unreadCount);
    int aroundMessageId() const { return aroundMessageId_; }
    void setAroundMessageId(int id);
    int topMessageId() const { return topMessageId_; }
    int minLoadedId() const { return minLoadedId_; }
    int maxLoadedId() const { return maxLoadedId_; }
    bool isLoadedId(int id) const;
    bool isUnreadLoaded() const;
    bool needsBottomLoad() const;
    // Back to the state after construction, peer and list row kept.
    void reset();
    void clearItems();
    // True while reset() runs: the conversation was left or deleted.
    bool isResetting() const { return resetting_; }
    // True while the destructor runs: the model is being emptied.
    bool isDestroying() const { return destroying_; }

    // Read state.
    int readMark(int index) const;
    int localReadMark() const { return readMarks_[LocalRead]; }
    void raiseLocalReadMark(int id);
    // The unread base a live message gives a history whose marks no page
    // brought: the count holds only the live messages until a list page
    // sets it.
    void guessLocalReadMark(int id);
    bool isUnreadGuessed() const { return unreadGuessed_; }
    void applyReadHistory(int maxId, bool inbox);
    void deleteHistoryUpTo(int maxId);
    int deletedUpToId() const { return readMarks_[DeletedUpTo]; }
    int unreadCount() const { return unreadCount_; }
    void updateUnreadCount();
    void updateUnreadBar();
    HistoryItem* unreadBarItem() const { return unreadBarItem_; }
    // A deleted item handed its bar on to a later one (null: to none).
    void unreadBarPassed(HistoryItem* from, HistoryItem* to);

    // Chat list support.
    HistoryBaseMessage* lastMessage() const { return lastMessage_; }
    QDateTime lastActivityTime() const;
    const QDateTime& lastMessageTime() const;
    // The same times in seconds since the epoch, without a date-time.
    qint64 lastActivitySecs() const;
    qint64 lastMessageSecs() const;
    void setLastMessageTime(int seconds);
    bool hasSendingMessages() const;
    bool canOfferContact() const;

    // Searches.
    HistoryBaseMessage* firstMessageItem() const;
    HistoryBaseMessage* lastMessageItem() const;
    HistoryItem* findMessageAbove(int y) const;
    HistoryMessage* lastEditableMessage() const;

    // Other users acting in this conversation. The own user's actions go to
    // the server instead: typing and cancel every time, the others at most
    // once per half the typing lifetime. Nothing in channels, external
    // users' and bookmarks' histories, read-only peers, or for a null user.
    void setUserAction(RVUser* user, const RVUserAction& action);
    // Drops the actions at or below now - typingExpireTimeout and rebuilds
    // the acting text; true (and reported) when the text changed.
    bool updateUserActions(int now);
    bool hasUserActions() const { return !actingUsers_.isEmpty(); }
    const QMap<RVUser*, RVUserAction>& actingUsers() const { return actingUsers_; }
    // The acting text followed by the animated dots.
    QString actingText() const;
    const RVUserAction& ownLastAction() const { return ownLastAction_; }

    // Ids of the messages carrying media, per media kind, and whether
    // a kind's list is complete. A kind outside 0..10 reads as empty and is
    // never stored.
    const QMap<qint32, qint32>& mediaIndex(int kind) const;
    void addMediaId(int kind, int id);
    // From every kind.
    void removeMediaId(int id);
    int mediaCount(int kind) const;
    // -1 when the kind has none.
    int firstMediaId(int kind) const;
    int lastMediaId(int kind) const;
    // The neighbour of an indexed id (-1 past either end); for an id not in
    // the index, the newest one.
    int nextMediaId(int kind, int id) const;
    int previousMediaId(int kind, int id) const;
    bool isMediaLoaded(int kind) const;
    void setMediaLoaded(int kind, bool loaded);

    // Drafts: the composer's local draft and the last one known from the
    // server. Every change of the local one reports LocalDraftChanged, of the
    // server one ServerDraftChanged.
    Draft* draft() const { return draft_.get(); }
    // Replaces (and deletes) the local draft; reported even when both are
    // null.
    void setDraft(std::unique_ptr<Draft> draft);
    // The local draft becomes a copy of the server draft, or none.
    void restoreDraft();
    // Typed text: a plain draft is made, changed or deleted; an edit, reply
    // or forward draft keeps its target.
    void setDraftText(const QString& text);
    Draft* serverDraft() const { return serverDraft_.get(); }
    void setServerDraft(std::unique_ptr<Draft> draft);
    // Hands the history to the histories manager when the local draft
    // differs from the server's and is not older, or holds text typed since
    // the server draft came.
    void saveDraftIfChanged();
    bool isDraftSynced() const;

    // HistoryBase notifications.
    void heightChanged() override;
    void itemsChanged() override;
    void itemChanged(HistoryItem* item) override;
    void itemRemoved(HistoryItem* item) override;

private:
    // createMessage for each, in order.
    QList<HistoryBaseMessage*> createMessages(const QList<QSharedPointer<tl::TLMessage>>& messages);
    void noteMessage(HistoryBaseMessage* item, bool force);
    void fillBlock(HistoryBlock* block, const QList<HistoryBaseMessage*>& items, bool headerOnFirst,
                   QDate& previousDay);
    // Raises the server inbox mark and the local read mark; true when maxId
    // is the top message id.
    bool raiseInboxMarks(int maxId);
    // The deleted messages of this history with an id in (after, upTo].
    int deletedBetween(int after, int upTo) const;
    // A message of this history with id, sender, date and the two flags of
    // the server message.
    HistoryMessage* newMessageItem(const tl::TLMessage& message);
    void reportHistory(int flags);
    void reportPeer(int flags);
    void storeLastMessageTime(qint64 seconds);
    // The acting-peers manager's current dots; none while the context has no
    // such manager.
    QString actingDots() const;
    void clearMediaIndexes();

    RVPeerData* peer_;
    // Set while the destructor runs: a dying history reports nothing that
    // the context would deliver after it is gone.
    bool destroying_ = false;
    bool resetting_ = false;
    qint32 listRow_ = -1;
    bool loaded_ = false;
    bool unreadGuessed_ = false;
    qint32 topLoaded_ = 0;
    qint32 bottomLoaded_ = 0;
    // The newest page came while the user was not in the conversation: it
    // may hold nothing a member sees.
    bool bottomLoadedOutside_ = false;
    qint32 unreadCount_ = 0;
    qint32 aroundMessageId_ = kNoAroundMessage;
    qint32 topMessageId_ = -1;
    qint32 minLoadedId_ = -1;
    qint32 maxLoadedId_ = -1;
    HistoryBaseMessage* lastMessage_ = nullptr;
    bool lastMessageReported_ = false;
    HistoryItem* unreadBarItem_ = nullptr;
    std::array<qint32, 4> readMarks_{-1, -1, -1, -1};
    // Kept in seconds; the local date-time is built when first read, since
    // every local-time conversion is costly.
    qint64 lastMessageSecs_ = 0;
    bool hasLastMessageTime_ = false;
    mutable QDateTime lastMessageTime_;
    QMap<RVUser*, RVUserAction> actingUsers_;
    QString actingText_;
    RVUserAction ownLastAction_;
    std::array<QMap<qint32, qint32>, kMediaKindCount> mediaIndexes_;
    std::array<bool, kMediaKindCount> mediaLoaded_{};
    std::unique_ptr<Draft> draft_;
    std::unique_ptr<Draft> serverDraft_;
    // setDraftText changed the local draft after the server draft was set
    // (and restoreDraft has not taken the server draft since).
    bool typedAfterServerDraft_ = false;
};

}  // namespace crv::base
