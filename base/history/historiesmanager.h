#pragma once

#include "app/core/asyncop.h"
#include "base/context/contextmember.h"
#include "base/history/history.h"
#include "net/error.h"
#include "net/rpcsender.h"
#include "tl/core/containers.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <QtGlobal>

#include <array>

namespace tl {
class RVLVoid;
}
namespace tl::conversation {
class TLInputMediaType;
}
namespace tl::messages {
class TLMessages;
class TLGetMessagesReactionsResponse;
}  // namespace tl::messages

namespace crv::base {

class HistoryMessage;

// The media kind of a chat's shared-media lists, 0 to
// History::kMediaKindCount - 1 (the kinds are listed there).
using MediaPreview = qint32;

// Told by the histories manager what its loads did. Every handler must be
// provided; a subscriber ignores an event with an empty body.
class HistoriesManagerSubscriber {
public:
    virtual ~HistoriesManagerSubscriber();

    // Messages were added to the history by a load, from the model or from
    // a reply.
    virtual void onHistoryMessagesLoaded(History* history) = 0;
    // A slice load failed.
    virtual void onHistoryLoadFailed(History* history) = 0;
    // After older messages arrived, the first unread message lies in range.
    virtual void onHistoryUnreadLoaded(History* history) = 0;
    virtual void onHistoryMediaLoaded(History* history, MediaPreview kind) = 0;
    // A slice load started or ended; ask isLoading for the new state.
    virtual void onHistoryLoadingChanged(History* history) = 0;
};

// The only path by which histories and their media pages are loaded from the
// server. Also saves drafts, refreshes reactions, deletes messages and sends
// read marks. At most one pending load per history and direction; its tables
// are keyed by the History's address and no handler dereferences a key of a
// cancelled request. Owned by its Context. GUI thread only.
class HistoriesManager : public ContextMember, public rpc::RpcSenderInContext {
public:
    static constexpr int kMediaKinds = History::kMediaKindCount;
    static constexpr int kSliceSize = 40;
    static constexpr int kAroundSize = 81;
    static constexpr int kMediaPageSize = 15;
    static constexpr int kReadTimerInterval = 50;
    // A mark is sent once its history has been quiet for longer than this,
    static constexpr qint64 kReadQuietPeriod = 400;
    // or once its first unsent mark is older than this, so that marks that
    // never pause (messages pouring in at the bottom) still reach the server.
    static constexpr qint64 kReadLongestWait = 1000;

    struct GetHistoryMessageParams {
        History* history = nullptr;
        qint32 messageId = 0;
    };
    struct GetMediaParams {
        History* history = nullptr;
        MediaPreview kind = 0;
    };

    explicit HistoriesManager(Context* context);
    ~HistoriesManager() override;

    void onContextReset() override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryCleared(History* history) override;
    IOrganizationContext* organizationContext() override;

    void addSubscriber(HistoriesManagerSubscriber* subscriber);
    void removeSubscriber(HistoriesManagerSubscriber* subscriber);

    // Slices: older messages, newer messages, and a window around one id
    // into an emptied history.
    void loadTopMessages(History* history);
    void loadBottomMessages(History* history);
    void loadAroundMessage(History* history, qint32 messageId);
    bool isLoading(History* history) const;
    // One message by id, filed without being placed; the messages quoting it
    // rebuild their reply block.
    void getHistoryMessage(History* history, qint32 messageId);

    // The next page of older media of one kind.
    void loadMedia(History* history, MediaPreview kind);
    static tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::conversation::TLInputMediaType>>
    inputMediaTypes(MediaPreview kind);

    // The history's local draft, or the empty draft when it has none.
    void saveDraft(History* history);
    // True while a draft save of any history waits for its answer.
    bool isSavingDraft() const;
    void updateReactions(History* history, const QSet<HistoryMessage*>& messages);
    // forOthers: delete for everybody; else hide for the own user.
    void deleteMessages(History* history, const QSet<HistoryMessage*>& messages, bool forOthers);

    // Raises the local read mark at once; the server hears of it after the
    // history's marks have been quiet.
    void markRead(History* history, qint32 messageId);
    void processPendingReads();
    void readHistory(const History* history);
    bool isReadTimerActive() const { return readTimer_.isActive(); }
    // Counts the local reads made and sent; a server count asked for before
    // this moved may not hold them.
    quint64 readsMade() const { return readsMade_; }
    bool hasUnsentReads() const { return !pendingReads_.isEmpty(); }

private:
    using Loads = QMap<History*, AbstractAsyncOp>;

    enum Direction { Top, Bottom, Around };

    // Places the model's messages of ids first, first + step, ... (at most
    // `most`, up to the first one it lacks) and tells the subscribers;
    // returns how many.
    qint32 placeFromModel(History* history, qint32 first, qint32 step, qint32 most);
    void sendSlice(History* history, Direction direction, qint32 offset, qint32 limit);
    // `newest`: the slice asked for the newest messages (offset 0).
    void onSliceResult(History* history, Direction direction, bool newest,
                       const QSharedPointer<tl::messages::TLMessages>& answer);
    void onSliceError(History* history, Direction direction, const Error& error);
    Loads& loads(Direction direction);
    // Files the answer's peers into the model.
    void addMentioned(const tl::messages::TLMessages& answer);

    void onGetHistoryMessageResult(QSharedPointer<tl::messages::TLMessages> answer,
                                   GetHistoryMessageParams params);
    void onGetHistoryMessageError(Error error, GetHistoryMessageParams params);
    void onGetMediaResult(QSharedPointer<tl::messages::TLMessages> answer, GetMediaParams params);
    void onGetMediaError(Error error, GetMediaParams params);
    void onReactionsResult(
        History* history,
        const QSharedPointer<tl::messages::TLGetMessagesReactionsResponse>& answer);
    void onReadHistoryError(Error error, const History* history);

    template <typename Call>
    void notify(Call&& call);

    QSet<HistoriesManagerSubscriber*> subscribers_;
    // Times of a history's first and last unsent mark.
    struct PendingRead {
        qint64 first = 0;
        qint64 last = 0;
    };

    QTimer readTimer_;
    QMap<History*, PendingRead> pendingReads_;
    quint64 readsMade_ = 0;
    Loads topLoads_;
    Loads bottomLoads_;
    Loads aroundLoads_;
    std::array<Loads, kMediaKinds> mediaLoads_;
    // The lowest message id the pages of a history's kind brought: a page may
    // hold messages the kind does not index, and the next asks below them.
    std::array<QMap<History*, qint32>, kMediaKinds> mediaFloors_;
    Loads reactionRequests_;
    Loads draftSaves_;
};

}  // namespace crv::base
