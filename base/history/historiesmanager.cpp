/*
 * Loads and updates chat histories through server requests: slices, single messages, media pages,
 * drafts, reactions, deletions and read marks. Slice loads first place what the model already
 * holds and ask the server for the rest; the answer goes into the history, its entry leaves the
 * request table, and subscribers are then told. The tables, keyed by history, hold the handles of
 * pending requests and keep a second load of the same kind from starting. Read marks take a slower
 * path: markRead notes them and a timer sends them once reading pauses. Clearing a history or
 * resetting the context drops this state.
 */
#include "base/history/historiesmanager.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/history/messagereactions.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "net/rpccallbacks.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace crv::base {

namespace {

constexpr const char* kLog = "histories::manager";

constexpr rpc::RequestOptions kSliceOptions{4000, 3};
constexpr rpc::RequestOptions kRequestOptions{5000, 3};
constexpr rpc::RequestOptions kReadOptions{3000, 3};

void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, request, error.toString());
}

// A handle that may still be answered: not null, and its reply has not run
// already (a request refused inside send is answered before send returns).
bool isPending(const AbstractAsyncOp& op)
{
    return !op.isNull() && !op.isFinished();
}

void cancelEntry(QMap<History*, AbstractAsyncOp>& loads, History* history)
{
    // Does nothing for a history without an entry. The entry is erased before cancel, so a
    // callback reached from cancel would find the table already up to date.
    auto it = loads.find(history);
    if (it == loads.end())
        return;
    AbstractAsyncOp op = it.value();
    loads.erase(it);
    op.cancel();
}

QSharedPointer<tl::TLInputPeer> inputPeerOf(const History* history)
{
    return history->peer()->inputPeer();
}

template <typename Set>
tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>> idsOf(const Set& messages,
                                                                 bool incomingOnly)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>> ids;
    for (const HistoryMessage* message : messages) {
        // updateReactions leaves out the user's own messages, deleteMessages keeps them. The ids
        // come in the set's iteration order.
        if (!incomingOnly || !message->isOutgoing())
            ids.append(tl::core::TLint(message->id()));
    }
    return ids;
}

QSharedPointer<tl::conversation::TLInputMediaType> documentOf(
    const QSharedPointer<tl::TLDocumentType>& type)
{
    return QSharedPointer<tl::conversation::TL_inputMediaTypeDocument>::create(type);
}

}  // namespace

HistoriesManagerSubscriber::~HistoriesManagerSubscriber() = default;

HistoriesManager::HistoriesManager(Context* context) : ContextMember(context)
{
    readTimer_.setInterval(kReadTimerInterval);
    readTimer_.setSingleShot(false);
    // The timer is also the connection's context object. As a member it goes with the manager, so
    // the lambda cannot run on a destroyed one. markRead starts it.
    QObject::connect(&readTimer_, &QTimer::timeout, &readTimer_, [this] { processPendingReads(); });
}

HistoriesManager::~HistoriesManager() = default;

IOrganizationContext* HistoriesManager::organizationContext()
{
    return context();
}

void HistoriesManager::addSubscriber(HistoriesManagerSubscriber* subscriber)
{
    // Subscribers are not owned and must be removed before they are destroyed. Adding one twice
    // keeps a single entry.
    subscribers_.insert(subscriber);
}

void HistoriesManager::removeSubscriber(HistoriesManagerSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

template <typename Call>
void HistoriesManager::notify(Call&& call)
{
    // A handler may remove subscribers; those removed meanwhile are skipped.
    const QList<HistoriesManagerSubscriber*> subscribers = subscribers_.values();
    // Runs over a copy, since changing the set in a handler would disturb the loop. A subscriber
    // added by a handler is first called for the next event.
    for (HistoriesManagerSubscriber* subscriber : subscribers) {
        if (subscribers_.contains(subscriber))
            call(subscriber);
    }
}

HistoriesManager::Loads& HistoriesManager::loads(Direction direction)
{
    switch (direction) {
        case Top:
            return topLoads_;
        case Bottom:
            return bottomLoads_;
        case Around:
            break;
    }
    return aroundLoads_;
}

void HistoriesManager::addMentioned(const tl::messages::TLMessages& answer)
{
    if (Context* owner = context())
        owner->model()->addPeers(answer.mentionedUserEntities);
}

// Slices.

void HistoriesManager::sendSlice(History* history, Direction direction, qint32 offset, qint32 limit)
{
    // The sign of limit gives the direction: positive for messages older than offset, negative for
    // newer ones. Offset 0 with Top asks for the newest messages, which the callback passes on as
    // newest.
    auto request = QSharedPointer<tl::messages::TLPGetHistory>::create(
        inputPeerOf(history), tl::core::TLint(offset), tl::core::TLint(limit));
    auto callback = rpc::makeCallback<tl::messages::TLMessages>(
        [this, history, direction, offset](QSharedPointer<tl::messages::TLMessages> answer) {
            onSliceResult(history, direction, direction == Top && offset == 0, answer);
        },
        [this, history, direction](const Error& error) {
            onSliceError(history, direction, error);
        });
    const AbstractAsyncOp op = send(request, callback, kSliceOptions);
    // A request already answered has run its callback, which removed the entry and told the
    // subscribers. Filing its handle now would leave an entry that no answer removes, and further
    // loads in this direction would be refused.
    if (!isPending(op))
        return;
    loads(direction).insert(history, op);
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryLoadingChanged(history); });
}

// Moves messages the model already holds into the history, walking ids from first by step until an
// id is missing or most are taken. Stopping at the first gap keeps the loaded range unbroken.
// Returns how many were placed, so that the callers can ask the server for the remainder.
qint32 HistoriesManager::placeFromModel(History* history, qint32 first, qint32 step, qint32 most)
{
    QList<HistoryBaseMessage*> items;
    // Wide, so that a walk past the last id ends instead of wrapping.
    qint64 id = first;
    for (qint32 taken = 0; taken < most && id >= std::numeric_limits<qint32>::min() &&
                           id <= std::numeric_limits<qint32>::max();
         ++taken, id += step) {
        HistoryBaseMessage* item = history->findMessage(qint32(id));
        if (!item)
            break;
        // Both walks give a list with the highest id first: from 99 down it is 99, 98, 97, and
        // from 101 up each item goes in front, giving 103, 102, 101.
        if (step < 0)
            items.append(item);
        else
            items.prepend(item);
    }
    if (items.isEmpty())
        return 0;
    if (step < 0)
        history->prependMessages(items);
    else
        history->appendMessages(items);
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryMessagesLoaded(history); });
    return qint32(items.size());
}

void HistoriesManager::loadTopMessages(History* history)
{
    if (!history || topLoads_.contains(history) || history->topLoaded() == 1)
        return;
    // A slice around a message would land in the same list, so it gives way to this load. Older
    // and newer slices may run side by side.
    cancelEntry(aroundLoads_, history);

    const qint32 minLoaded = history->minLoadedId();
    const qint32 base = minLoaded == -1 ? history->topMessageId() : minLoaded;
    // With nothing loaded and no known top message, or with 0 as the lowest loaded id, there is no
    // id to walk down from, so the newest slice is requested.
    if ((minLoaded == -1 && history->topMessageId() <= 0) || minLoaded == 0) {
        sendSlice(history, Top, 0, kSliceSize);
        return;
    }

    // Counts the ids below base worth looking up, at most kSliceSize and none below 1. For base
    // 500 and a smaller kSliceSize it is 499 - (500 - kSliceSize) + 1, exactly kSliceSize. For
    // base 10 and a larger one it is 9 - 1 + 1 = 9, and for base 1 it is 0 - 1 + 1 = 0.
    const qint32 available = std::max(base - 1, 0) - std::max(base - kSliceSize, 1) + 1;
    const qint32 count = placeFromModel(history, base - 1, -1, std::max(available, 0));
    if (count == kSliceSize)
        return;
    // Continues below the last id placed. With base 500 and ten messages placed, 499 to 490, the
    // offset is 490 and the limit is ten short of a full slice.
    sendSlice(history, Top, base - count, kSliceSize - count);
}

void HistoriesManager::loadBottomMessages(History* history)
{
    if (!history || bottomLoads_.contains(history) || history->bottomLoaded() == 1)
        return;
    cancelEntry(aroundLoads_, history);

    const qint32 maxLoaded = history->maxLoadedId();
    qint32 base = maxLoaded;
    if (maxLoaded == -1) {
        // Nothing loaded: the slice starts at the top message itself, which
        // the older slices (below the top message) never bring.
        if (history->topMessageId() <= 0)
            return;
        // One below the top message, so that the walk from base + 1 begins with the top message.
        base = history->topMessageId() - 1;
    }
    if (maxLoaded == 0)
        return;

    // Nothing lies above the last id.
    const qint32 count = base < std::numeric_limits<qint32>::max()
                             ? placeFromModel(history, base + 1, 1, kSliceSize)
                             : 0;
    if (count == kSliceSize)
        return;
    // Continues above the last id placed. With base 100 and 101 to 103 placed, the offset is 103
    // and the limit 3 - kSliceSize, negative to ask for newer messages.
    sendSlice(history, Bottom, base + count, count - kSliceSize);
}

void HistoriesManager::loadAroundMessage(History* history, qint32 messageId)
{
    if (!history || aroundLoads_.contains(history))
        return;
    // Cancelled before the list is cleared, so that a late older or newer slice cannot land in the
    // new range, which need not touch what was loaded before.
    cancelEntry(topLoads_, history);
    cancelEntry(bottomLoads_, history);
    if (!history->isEmpty()) {
        AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                                 "trying to load messages slice in non-empty history");
        history->clearItems();
    }

    // Starts kSliceSize ids before the message but not below 0: a messageId smaller than
    // kSliceSize is raised to it, and the difference becomes 0. The walk then goes upwards.
    const qint32 start = std::max(messageId, kSliceSize) - kSliceSize;
    const qint32 count = placeFromModel(history, start, 1, kAroundSize);
    if (count == kAroundSize)
        return;
    sendSlice(history, Around, start + count - 1, count - kAroundSize);
}

void HistoriesManager::onSliceResult(History* history, Direction direction, bool newest,
                                     const QSharedPointer<tl::messages::TLMessages>& answer)
{
    // An answer of the asMessages kind is taken as the end of the list in the direction asked.
    const bool complete = answer->asMessages() != nullptr;
    // Read before the messages go in, because prepending can change it. onHistoryUnreadLoaded is
    // then sent for the answer that completes the unread part, not for later ones.
    const bool unreadBefore = direction == Top && history->isUnreadLoaded();
    addMentioned(*answer);
    if (direction == Top) {
        history->prependTlMessages(answer->messages);
        if (complete)
            history->setTopLoaded(1);
        // The newest messages reach the end: a chat without a list entry
        // (never set from the conversations) shows what comes next.
        if (newest && history->bottomLoaded() != 1)
            history->setBottomLoaded(1);
        if (!unreadBefore) {
            history->updateUnreadBar();
            if (history->isUnreadLoaded())
                notify([history](HistoriesManagerSubscriber* s) {
                    s->onHistoryUnreadLoaded(history);
                });
        }
    } else {
        // Around is handled like Bottom: its slice runs upwards, so a complete answer settles the
        // newer end only.
        history->appendTlMessages(answer->messages);
        if (complete)
            history->setBottomLoaded(1);
    }
    // Removed before subscribers are told, so that isLoading no longer counts this load and a
    // handler can start the next one at once.
    loads(direction).remove(history);
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryLoadingChanged(history); });
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryMessagesLoaded(history); });
}

void HistoriesManager::onSliceError(History* history, Direction direction, const Error& error)
{
    logFailure(tl::messages::TLPGetHistory::kClassName, error);
    // Code 126 closes both ends, so loadTopMessages and loadBottomMessages return early from then
    // on. Other errors leave the ends as they were, and a later call may try again.
    if (error.code() == 126) {
        history->setTopLoaded(1);
        history->setBottomLoaded(1);
    }
    loads(direction).remove(history);
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryLoadingChanged(history); });
    notify([history](HistoriesManagerSubscriber* s) { s->onHistoryLoadFailed(history); });
}

bool HistoriesManager::isLoading(History* history) const
{
    return topLoads_.contains(history) || bottomLoads_.contains(history) ||
           aroundLoads_.contains(history);
}

// One quoted message.

void HistoriesManager::getHistoryMessage(History* history, qint32 messageId)
{
    if (!history)
        return;
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>> ids;
    ids.append(tl::core::TLint(messageId));
    auto request = QSharedPointer<tl::messages::TLPGetMessages>::create(inputPeerOf(history), ids);
    using Callback = rpc::RpcResultCallbackWithParam<HistoriesManager, tl::messages::TLMessages,
                                                     GetHistoryMessageParams>;
    // No handle is kept, so a second call for the same message sends a second request. The history
    // and id travel along for the result and for a retry.
    send(request,
         Callback::create(this, &HistoriesManager::onGetHistoryMessageResult,
                          &HistoriesManager::onGetHistoryMessageError, {history, messageId}),
         kRequestOptions);
}

void HistoriesManager::onGetHistoryMessageResult(QSharedPointer<tl::messages::TLMessages> answer,
                                                 GetHistoryMessageParams params)
{
    Context* owner = context();
    if (!owner)
        return;
    addMentioned(*answer);
    owner->model()->addMessages(answer->messages, true);
    // Comes after addMessages, so that the model holds the message when those linked to it are
    // updated.
    owner->model()->updateLinkedMessages(MessageKey{params.history->peerId(), params.messageId});
}

void HistoriesManager::onGetHistoryMessageError(Error error, GetHistoryMessageParams params)
{
    logFailure(tl::messages::TLPGetMessages::kClassName, error);
    if (error.isTemporary())
        getHistoryMessage(params.history, params.messageId);
}

// Media pages.

tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::conversation::TLInputMediaType>>
HistoriesManager::inputMediaTypes(MediaPreview kind)
{
    using namespace tl::conversation;
    // Kinds 1 to 5 are documents of different types, the others media types of their own. The same
    // numbers index mediaLoads_ and mediaFloors_. An unknown kind gives an empty list.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<TLInputMediaType>> types;
    switch (kind) {
        case 0:
            types.append(QSharedPointer<TL_inputMediaTypePhoto>::create());
            break;
        case 1:
            types.append(documentOf(QSharedPointer<tl::TL_documentTypeFile>::create()));
            break;
        case 2:
            types.append(documentOf(QSharedPointer<tl::TL_documentTypeMeetingMinutes>::create()));
            break;
        case 3:
            types.append(
                documentOf(QSharedPointer<tl::TL_documentTypeMeetingPresentation>::create()));
            break;
        case 4:
            types.append(documentOf(QSharedPointer<tl::TL_documentTypeMeetingReport>::create()));
            break;
        case 5:
            types.append(documentOf(QSharedPointer<tl::TL_documentTypeMeetingKPI>::create()));
            break;
        case 6:
            types.append(QSharedPointer<TL_inputMediaTypeAudio>::create());
            break;
        case 7:
            types.append(QSharedPointer<TL_inputMediaTypeWebPage>::create());
            break;
        case 8:
            types.append(QSharedPointer<TL_inputMediaTypeContact>::create());
            break;
        case 9:
            types.append(QSharedPointer<TL_inputMediaTypeGif>::create());
            break;
        case 10:
            types.append(QSharedPointer<TL_inputMediaTypeGeoPoint>::create());
            break;
        default:
            break;
    }
    return types;
}

void HistoriesManager::loadMedia(History* history, MediaPreview kind)
{
    if (!history || kind < 0 || kind >= kMediaKinds)
        return;
    Loads& table = mediaLoads_[size_t(kind)];
    if (table.contains(history) || history->isMediaLoaded(kind))
        return;
    // Pages run from newer to older, so the next one starts at the lowest id known. With
    // firstMediaId 300 and a floor of 250 the offset is 250; with no floor it stays 300; with
    // neither it is 0. Without the floor, a page that does not lower firstMediaId would be
    // requested again.
    qint32 offset = std::max(history->firstMediaId(kind), 0);
    const qint32 floor = mediaFloors_[size_t(kind)].value(history, 0);
    if (floor > 0 && (offset == 0 || floor < offset))
        offset = floor;
    auto request = QSharedPointer<tl::conversation::TLPGetMedia>::create(
        inputPeerOf(history), inputMediaTypes(kind), tl::core::TLint(offset),
        tl::core::TLint(kMediaPageSize));
    using Callback =
        rpc::RpcResultCallbackWithParam<HistoriesManager, tl::messages::TLMessages, GetMediaParams>;
    const AbstractAsyncOp op =
        send(request,
             Callback::create(this, &HistoriesManager::onGetMediaResult,
                              &HistoriesManager::onGetMediaError, {history, kind}),
             kRequestOptions);
    if (isPending(op))
        table.insert(history, op);
}

void HistoriesManager::onGetMediaResult(QSharedPointer<tl::messages::TLMessages> answer,
                                        GetMediaParams params)
{
    if (Context* owner = context()) {
        addMentioned(*answer);
        owner->model()->addMessages(answer->messages, true);
    }
    params.history->setMediaLoaded(params.kind, answer->asMessages() != nullptr);
    mediaLoads_[size_t(params.kind)].remove(params.history);
    qint32 lowest = mediaFloors_[size_t(params.kind)].value(params.history, 0);
    // Null messages and ids of 0 or less are passed over. From no floor and ids 310, 305 and 308
    // the new floor is 305.
    for (const QSharedPointer<tl::TLMessage>& message : answer->messages) {
        const qint32 id = message ? message->id.value : 0;
        if (id > 0 && (lowest == 0 || id < lowest))
            lowest = id;
    }
    if (lowest > 0)
        mediaFloors_[size_t(params.kind)].insert(params.history, lowest);
    notify([params](HistoriesManagerSubscriber* s) {
        s->onHistoryMediaLoaded(params.history, params.kind);
    });
}

void HistoriesManager::onGetMediaError(Error error, GetMediaParams params)
{
    logFailure(tl::conversation::TLPGetMedia::kClassName, error);
    // The entry has to go before the retry, because loadMedia returns at once while the history is
    // in the table. Code 126 marks the kind as loaded, so no further page is requested.
    mediaLoads_[size_t(params.kind)].remove(params.history);
    if (error.code() == 126)
        params.history->setMediaLoaded(params.kind, true);
    else if (error.isTemporary())
        loadMedia(params.history, params.kind);
}

// Drafts, reactions, deletions.

void HistoriesManager::saveDraft(History* history)
{
    if (!history)
        return;
    // An older save is withdrawn first: its error callback removes by history and could otherwise
    // take out the entry of this newer save.
    cancelEntry(draftSaves_, history);
    static const QSharedPointer<tl::messages::TLInputMessageDraft> empty =
        QSharedPointer<tl::messages::TL_inputMessageDraftEmpty>::create();
    const Draft* draft = history->draft();
    auto request = QSharedPointer<tl::conversation::TLPUpdateDraft>::create(
        inputPeerOf(history), draft ? draft->toInputMessageDraft() : empty);
    const AbstractAsyncOp op =
        send(request, rpc::makeErrorCallback([this, history](const Error& error) {
                 logFailure(tl::conversation::TLPUpdateDraft::kClassName, error);
                 draftSaves_.remove(history);
             }),
             kRequestOptions);
    if (op.isNull() || isPending(op))
        draftSaves_.insert(history, op);
}

bool HistoriesManager::isSavingDraft() const
{
    // Goes by the handles, not by whether the table is empty: success has no callback in
    // saveDraft, so finished handles stay in the table.
    return std::any_of(draftSaves_.cbegin(), draftSaves_.cend(), isPending);
}

void HistoriesManager::updateReactions(History* history, const QSet<HistoryMessage*>& messages)
{
    if (!history)
        return;
    cancelEntry(reactionRequests_, history);
    const auto ids = idsOf(messages, true);
    if (ids.isEmpty())
        return;
    auto request =
        QSharedPointer<tl::messages::TLPGetMessagesReactions>::create(inputPeerOf(history), ids);
    auto callback = rpc::makeCallback<tl::messages::TLGetMessagesReactionsResponse>(
        [this, history](QSharedPointer<tl::messages::TLGetMessagesReactionsResponse> answer) {
            onReactionsResult(history, answer);
        },
        [this, history](const Error& error) {
            logFailure(tl::messages::TLPGetMessagesReactions::kClassName, error);
            reactionRequests_.remove(history);
        });
    const AbstractAsyncOp op = send(request, callback, kRequestOptions);
    if (isPending(op))
        reactionRequests_.insert(history, op);
}

void HistoriesManager::onReactionsResult(
    History* history, const QSharedPointer<tl::messages::TLGetMessagesReactionsResponse>& answer)
{
    // The entry is gone if the request was cancelled or the context reset; such an answer is
    // ignored.
    if (!reactionRequests_.contains(history))
        return;
    Context* owner = context();
    const tl::messages::TL_getMessagesReactionsResponse* response =
        answer->asGetMessagesReactionsResponse();
    if (owner && response) {
        const PeerId peer = history->peerId();
        for (auto it = response->reactions.cbegin(); it != response->reactions.cend(); ++it) {
            // Looked up by id, since a message may have left the model while the request was under
            // way.
            HistoryBaseMessage* item = owner->model()->message(MessageKey{peer, it.key().value});
            if (!item || !item->isMessage() || !it.value())
                continue;
            auto* message = static_cast<HistoryMessage*>(item);
            if (message->setReactions(MessageReactionList::fromProtocol(*it.value())))
                message->repaint(true);
        }
    }
    reactionRequests_.remove(history);
}

void HistoriesManager::deleteMessages(History* history, const QSet<HistoryMessage*>& messages,
                                      bool forOthers)
{
    if (!history || messages.isEmpty() || !history->isLoaded())
        return;
    // Nothing is removed from the history or the model here; the method only sends the request.
    const auto ids = idsOf(messages, false);
    if (forOthers) {
        auto request =
            QSharedPointer<tl::messages::TLPDeleteMessages>::create(inputPeerOf(history), ids);
        // Counted now for the error callback, which picks the singular wording for fewer than two
        // ids.
        const qsizetype count = ids.size();
        send(request, rpc::makeErrorCallback([count](const Error& error) {
                 logFailure(tl::messages::TLPDeleteMessages::kClassName, error);
                 // Code 89 alone is shown to the user; other failures end with the log entry.
                 if (error.code() != 89)
                     return;
                 const QString text =
                     count < 2
                         ? QCoreApplication::translate("QApplication",
                                                       "Message wasn't deleted due to a limitation")
                         : QCoreApplication::translate(
                               "QApplication",
                               "Some of the messages weren\u2019t deleted due to a limitation");
                 UiFacade::instance()->showInfo(text, QString());
             }),
             kRequestOptions);
    } else {
        auto request =
            QSharedPointer<tl::messages::TLPHideMessages>::create(inputPeerOf(history), ids);
        send(request, rpc::makeErrorCallback([](const Error& error) {
                 logFailure(tl::messages::TLPHideMessages::kClassName, error);
             }),
             kRequestOptions);
    }
}

// Read marks.

void HistoriesManager::markRead(History* history, qint32 messageId)
{
    if (!history)
        return;
    history->raiseLocalReadMark(messageId);
    ++readsMade_;
    const qint64 now = appClock()->elapsedMs();
    auto pending = pendingReads_.find(history);
    // A further mark moves last but leaves first at the earliest unsent one; processPendingReads
    // needs both times.
    if (pending == pendingReads_.end())
        pendingReads_.insert(history, PendingRead{now, now});
    else
        pending->last = now;
    if (!readTimer_.isActive())
        readTimer_.start();
}

void HistoriesManager::processPendingReads()
{
    const qint64 now = appClock()->elapsedMs();
    for (auto it = pendingReads_.begin(); it != pendingReads_.end();) {
        // Sends after a quiet spell or, if marks keep arriving, after the longest wait. Steady
        // reading keeps renewing last, and without the test on first the request could be put off
        // indefinitely.
        if (now - it->last > kReadQuietPeriod || now - it->first > kReadLongestWait) {
            History* history = it.key();
            // erase returns the next position, and readHistory does not touch pendingReads_, so
            // the iterator stays valid through the call.
            it = pendingReads_.erase(it);
            readHistory(history);
        } else {
            ++it;
        }
    }
    if (pendingReads_.isEmpty())
        readTimer_.stop();
}

void HistoriesManager::readHistory(const History* history)
{
    if (!history || !history->isLoaded())
        return;
    // Sends nothing the server already knows: 120 on both sides ends here, while 120 on the server
    // and 125 locally sends 125.
    if (history->readMark(History::ServerInbox) >= history->localReadMark())
        return;
    ++readsMade_;
    auto request = QSharedPointer<tl::messages::TLPReadHistory>::create(
        inputPeerOf(history), tl::core::TLint(history->localReadMark()));
    using Callback = rpc::RpcResultCallbackWithParam<HistoriesManager, tl::RVLVoid, const History*>;
    send(request, Callback::create(this, nullptr, &HistoriesManager::onReadHistoryError, history),
         kReadOptions);
}

void HistoriesManager::onReadHistoryError(Error error, const History* history)
{
    logFailure(tl::messages::TLPReadHistory::kClassName, error);
    // The retry reads the local mark again, so it carries any newer mark made meanwhile and ends
    // quietly if the server has caught up.
    if (error.isTemporary())
        readHistory(history);
}

// Context events.

void HistoriesManager::onHistoryCleared(History* history)
{
    // Marks still waiting for the timer are dropped unsent, so processPendingReads no longer meets
    // this history.
    pendingReads_.remove(history);
    cancelEntry(topLoads_, history);
    cancelEntry(bottomLoads_, history);
    cancelEntry(aroundLoads_, history);
    cancelEntry(reactionRequests_, history);
    for (Loads& table : mediaLoads_)
        cancelEntry(table, history);
    // Without its floors, the next loadMedia takes its offset from firstMediaId alone.
    for (QMap<History*, qint32>& floors : mediaFloors_)
        floors.remove(history);
}

void HistoriesManager::onContextReset()
{
    // Cancelling every request first lets the tables below be cleared without cancelling their
    // handles one by one.
    cancelAllRequests();
    readTimer_.stop();
    pendingReads_.clear();
    topLoads_.clear();
    bottomLoads_.clear();
    aroundLoads_.clear();
    draftSaves_.clear();
    reactionRequests_.clear();
    for (Loads& table : mediaLoads_)
        table.clear();
    for (QMap<History*, qint32>& floors : mediaFloors_)
        floors.clear();
}

}  // namespace crv::base
