/*
 * Takes in one user's updates in seq order and keeps localSeq_, the point they have reached.
 * Pushed containers enter through handleUpdates(), which queues their updates and then runs the
 * queue. A state reply sets localSeq_ outright and asks for the difference, whose replies move it
 * on slice by slice until the run is finished. Beside this goes a separate question for the unread
 * totals: its answer waits in heldCounts_ until localSeq_ matches, so code that applies updates
 * calls settleUnreadCounts() afterwards.
 */
#include "base/updates/userupdateshandler.h"

#include "base/context/context.h"
#include "base/history/historiesmanager.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/updates/updateslog.h"
#include "net/rpccallbacks.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kUser;

namespace {

// The code of a difference request that the server can no longer answer.
constexpr int kMissedUserUpdates = 104;
// Answers of the totals question that came too late or too early are asked
// for again this many times in all.
constexpr int kCountsTries = 3;

void addMentioned(RVModel* model, const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    if (model)
        model->addPeers(mentioned);
}

}  // namespace

UserUpdatesHandler::UserUpdatesHandler(Context* context) : ContextMember(context)
{
    countsDelay_.setSingleShot(true);
    countsDelay_.setInterval(int(HistoriesManager::kReadLongestWait));
    // No context object is needed for the lambda: the timer is a member, so the connection ends
    // with the handler. The timeout goes straight to sendCountsRequest(), which keeps the tries
    // counted so far.
    QObject::connect(&countsDelay_, &QTimer::timeout, [this] { sendCountsRequest(); });
}

UserUpdatesHandler::~UserUpdatesHandler()
{
    // Before the bases go: no reply may reach a half-destroyed handler.
    cancelAllRequests();
}

RVModel* UserUpdatesHandler::model() const
{
    return context() ? context()->model() : nullptr;
}

qint32 UserUpdatesHandler::orgId() const
{
    return context() ? context()->organizationId() : 0;
}

bool UserUpdatesHandler::hasState() const
{
    return localSeq_ != -1;
}

void UserUpdatesHandler::clearState()
{
    localSeq_ = -1;
    // With localSeq_ at -1 no held answer can match any more, so the counts run ends together with
    // the state.
    dropCounts();
    if (RVModel* m = model()) {
        m->setUnreadCount(0, 0);
        m->setUnreadCount(2, 0);
        m->setUnreadCount(1, 0);
    }
}

AbstractAsyncOp UserUpdatesHandler::makeStateRequest()
{
    // The counts question sends the same request with other callbacks. Only a reply to this one
    // may replace localSeq_.
    return send(
        QSharedPointer<up::TLPGetUserState>::create(),
        rpc::RpcResultCallback<UserUpdatesHandler, up::TLUserState>::create(
            this, &UserUpdatesHandler::onUpdatesState, &UserUpdatesHandler::onUpdatesStateError),
        rpc::RequestOptions{quint32(updatesTimings().request), 3});
}

AbstractAsyncOp UserUpdatesHandler::makeDifferenceRequest()
{
    // Asks from localSeq_, so after each applied slice the next request continues where that slice
    // ended.
    return send(QSharedPointer<up::TLPGetUserDifference>::create(localSeq_),
                rpc::RpcResultCallback<UserUpdatesHandler, up::TLUserDifference>::create(
                    this, &UserUpdatesHandler::onUpdatesDifference,
                    &UserUpdatesHandler::onUpdatesDifferenceError),
                rpc::RequestOptions{quint32(updatesTimings().request), 3});
}

// Queues what a pushed container carries, then runs the queue. A null pointer and a foreign type
// both leave container null and end in the error branch; a known container without any update
// still counts as handled.
bool UserUpdatesHandler::handleUpdates(const QSharedPointer<tl::TLModel>& updates)
{
    auto* container = dynamic_cast<up::TLUserUpdates*>(updates.data());
    if (up::TL_userUpdatesShort* one = container ? container->asUserUpdatesShort() : nullptr) {
        if (one->update)
            addUpdate(one->update->seq().value, one->update);
    } else if (up::TL_userUpdates* full = container ? container->asUserUpdates() : nullptr) {
        // The mentioned peers go into the model before the updates are queued, so they are there
        // when the updates are applied.
        addMentioned(model(), full->mentionedUserEntities);
        for (const QSharedPointer<up::TLUserUpdate>& update : std::as_const(full->updates)) {
            if (update)
                addUpdate(update->seq().value, update);
        }
    } else {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          QStringLiteral("handleUpdates() unknown type id (0x%1)")
                              .arg(updateslog::typeIdText(updates ? updates->typeId() : 0)));
        return false;
    }
    processPending(false);
    // The queue may just have brought localSeq_ to the seq a held answer is waiting for.
    settleUnreadCounts();
    return true;
}

// Drops requests, queued updates and the counts run but leaves localSeq_ alone, unlike
// clearState(), so a later difference can start from the same point.
void UserUpdatesHandler::clearPending()
{
    cancelAllRequests();
    dropPending();
    dropCounts();
}

IOrganizationContext* UserUpdatesHandler::organizationContext()
{
    return context();
}

void UserUpdatesHandler::applyUpdate(const UpdatePtr& update)
{
    if (update)
        process(update.data());
}

void UserUpdatesHandler::onGapTimeout()
{
    requestDifference();
}

void UserUpdatesHandler::onUpdatesState(QSharedPointer<up::TLUserState> reply)
{
    const up::TL_userState* state = reply ? reply->asUserState() : nullptr;
    if (!state)
        return;
    updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                      QStringLiteral("updates state -> seq(%1), local seq(%2), unreadCount(%3)")
                          .arg(state->seq.value)
                          .arg(localSeq_)
                          .arg(state->dialogsUnreadCount.value + state->chatsUnreadCount.value +
                               state->channelsUnreadCount.value));
    // Taken over without comparing, even when it is lower than the old value; the difference is
    // then asked for from here.
    localSeq_ = state->seq.value;
    setUnreadCounts(*state);
    // These totals stand for any older answer.
    if (heldCounts_) {
        heldCounts_.reset();
        finishCounts();
    }
    requestDifference();
}

// Example: dialogs 3, chats 2, channels 4, anonymous 5. When anonymous chats are listed apart, the
// model gets 5 at index 0, 4 at index 1 and 5 at index 2; otherwise it gets 10, 4 and 0, so that
// they are not counted twice.
void UserUpdatesHandler::setUnreadCounts(const up::TL_userState& state)
{
    RVModel* m = model();
    if (!m)
        return;
    // Anonymous chats count where their histories are listed.
    const bool apart = RVPeerData::anonymousChatsListIndex() == AnonymousChatConversations;
    const qint32 anonymous = state.anonymousChatsUnreadCount.value;
    m->setUnreadCount(1, state.channelsUnreadCount.value);
    m->setUnreadCount(2, apart ? anonymous : 0);
    m->setUnreadCount(
        0, state.dialogsUnreadCount.value + state.chatsUnreadCount.value + (apart ? 0 : anonymous));
}

void UserUpdatesHandler::refreshUnreadCounts()
{
    if (!hasState())
        return;
    if (isRefreshingUnreadCounts()) {
        // A flag and not a counter: however many calls come during a run, one more run follows it.
        countsAgain_ = true;
        return;
    }
    countsTries_ = 0;
    sendCountsRequest();
}

// The update handlers are const and cannot call refreshUnreadCounts() on themselves; the Context
// hands out a pointer that can.
void UserUpdatesHandler::askForUnreadCounts() const
{
    if (UserUpdatesHandler* stream = context() ? context()->userUpdatesHandler() : nullptr)
        stream->refreshUnreadCounts();
}

// The tries count covers the moments between the other three, when an answer is already in but the
// run has not ended.
bool UserUpdatesHandler::isRefreshingUnreadCounts() const
{
    return !countsOp_.isFinished() || heldCounts_ || countsDelay_.isActive() || countsTries_ > 0;
}

void UserUpdatesHandler::sendCountsRequest()
{
    // Counted before the check for unsent reads, so a wait uses up a try as well: after two waits
    // the question goes out as try 3, and an unusable answer to it ends the run.
    ++countsTries_;
    HistoriesManager* reads = context() ? context()->historiesManager() : nullptr;
    // A read not yet sent would reach the server after the question.
    if (reads && reads->hasUnsentReads()) {
        countsDelay_.start();
        return;
    }
    // Remembered before sending, so that a read made while the question is under way shows up as a
    // difference in settleUnreadCounts().
    readsAtQuestion_ = reads ? reads->readsMade() : 0;
    countsOp_ = send(
        QSharedPointer<up::TLPGetUserState>::create(),
        rpc::RpcResultCallback<UserUpdatesHandler, up::TLUserState>::create(
            this, &UserUpdatesHandler::onUnreadCounts, &UserUpdatesHandler::onUnreadCountsError),
        rpc::RequestOptions{quint32(updatesTimings().request), 3});
}

void UserUpdatesHandler::onUnreadCounts(QSharedPointer<up::TLUserState> reply)
{
    if (!reply || !reply->asUserState()) {
        finishCounts();
        return;
    }
    // Held only after asUserState() was checked above, which is why settleUnreadCounts() uses the
    // result without a null check.
    heldCounts_ = reply;
    settleUnreadCounts();
}

void UserUpdatesHandler::onUnreadCountsError(Error error)
{
    updateslog::write(kUser, AppLog::Warn, LogNormal, orgId(), "TLPGetUserState (counts)",
                      error.toString());
    // A failed question is not repeated within this run, but a refresh asked for meanwhile still
    // gets its turn.
    finishCounts();
}

// Example with an answer made at seq 120: at local seq 118 it stays held; at 120 with no read
// since the question it is set; at 121, or after a read, its totals no longer fit, so it is
// dropped and asked for again.
void UserUpdatesHandler::settleUnreadCounts()
{
    if (!heldCounts_)
        return;
    const up::TL_userState* state = heldCounts_->asUserState();
    const qint32 seq = state->seq.value;
    if (localSeq_ != -1 && localSeq_ < seq)
        return;
    const HistoriesManager* reads = context() ? context()->historiesManager() : nullptr;
    const bool readSince = reads && reads->readsMade() != readsAtQuestion_;
    if (localSeq_ == seq && !readSince) {
        updateslog::write(kUser, AppLog::Info, LogExtended, orgId(),
                          QStringLiteral("unread counts -> seq(%1), unreadCount(%2)")
                              .arg(seq)
                              .arg(state->dialogsUnreadCount.value + state->chatsUnreadCount.value +
                                   state->channelsUnreadCount.value));
        setUnreadCounts(*state);
        heldCounts_.reset();
        finishCounts();
        return;
    }
    heldCounts_.reset();
    askCountsAgain();
}

void UserUpdatesHandler::askCountsAgain()
{
    if (countsTries_ < kCountsTries && hasState())
        sendCountsRequest();
    else
        finishCounts();
}

void UserUpdatesHandler::finishCounts()
{
    // Both fields are cleared before the new call, because refreshUnreadCounts() would take
    // leftover tries for a running question and only set the flag again.
    countsTries_ = 0;
    if (countsAgain_) {
        countsAgain_ = false;
        refreshUnreadCounts();
    }
}

void UserUpdatesHandler::dropCounts()
{
    countsOp_.cancel();
    countsDelay_.stop();
    heldCounts_.reset();
    countsTries_ = 0;
    countsAgain_ = false;
}

void UserUpdatesHandler::onUpdatesStateError(Error error)
{
    updateslog::write(kUser, AppLog::Error, LogNormal, orgId(), "TLPGetUserState",
                      error.toString());
    // Temporary or not, each error leads to the timer here, while a failed difference is asked for
    // again at once if temporary.
    retryTimer_.start();
}

bool UserUpdatesHandler::applyDifference(
    const UpdateList& updates, const QSharedPointer<tl::TLMentionedUserEntities>& mentioned,
    const QSharedPointer<up::TLUserState>& reached)
{
    const up::TL_userState* state = reached ? reached->asUserState() : nullptr;
    // Being strictly ahead is required: at local seq 60 a difference reaching 60 is refused whole,
    // so its updates are not applied twice.
    if (!state || state->seq.value <= localSeq_)
        return false;
    {
        // The scope covers only the applying; it is closed before localSeq_ jumps to the reached
        // seq and the held totals are looked at.
        const DifferenceScope scope(this);
        addMentioned(model(), mentioned);
        for (const QSharedPointer<up::TLUserUpdate>& update : updates)
            applyUpdate(update);
    }
    localSeq_ = state->seq.value;
    settleUnreadCounts();
    return true;
}

void UserUpdatesHandler::onUpdatesDifference(QSharedPointer<up::TLUserDifference> difference)
{
    const quint32 id = difference ? difference->typeId() : 0;
    if (difference && difference->asUserDifferenceEmpty()) {
        // Nothing missed.
    } else if (up::TL_userDifferenceSlice* slice =
                   difference ? difference->asUserDifferenceSlice() : nullptr) {
        // A slice that moves the seq forward asks for the next one. One that does not falls
        // through and ends the run, since the same request would be repeated without end.
        if (applyDifference(slice->updates, slice->mentionedUserEntities,
                            slice->intermediateState)) {
            requestDifference();
            return;
        }
    } else if (up::TL_userDifference* full =
                   difference ? difference->asUserDifference() : nullptr) {
        applyDifference(full->updates, full->mentionedUserEntities, full->state);
    } else {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          QStringLiteral("onUpdatesDifference() unknown type id (0x%1)")
                              .arg(updateslog::typeIdText(id)));
    }
    // Reached by an empty, full or unknown answer alike, so none of them leaves the run open.
    finishDifferenceRun();
}

void UserUpdatesHandler::onUpdatesDifferenceError(Error error)
{
    updateslog::write(kUser, AppLog::Error, LogNormal, orgId(), "TLPGetUserDifference",
                      error.toString());
    if (error.isTemporary()) {
        requestDifference();
        return;
    }
    // Any lasting error ends the updating state; only the code for missed updates goes on to
    // restart the Context.
    setUpdating(false);
    if (error.code() != kMissedUserUpdates)
        return;
    AppLog::instance()->msgv(kUser, AppLog::Critical, true, LogNormal, "missed user updates");
    // The Context starts over: reset pauses and clears both streams (this
    // one too), initialize prepares the model and the media cache again,
    // start loads the Context and starts the streams.
    if (Context* owner = context()) {
        owner->reset();
        owner->initialize();
        owner->start();
    }
}

}  // namespace crv::base
