/*
 * Keeps the account's update stream in step with the server by sequence number. Pushed containers
 * are handed to addUpdate() and then processPending(), while state and difference replies bring
 * what was missed. A state reply sets the position and asks for a difference, a slice that moves
 * forward asks for the next, and the last reply ends the run. That position is localSeq_, and -1
 * means no state yet.
 */
#include "base/updates/accountupdateshandler.h"

#include "app/core/applog.h"
#include "base/account/account.h"
#include "base/appmanager/rvappmanager.h"
#include "base/updates/updateslog.h"
#include "net/rpccallbacks.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"

#include <QMetaObject>

namespace crv::base {

namespace up = tl::updates;
using updateslog::kAccount;

namespace {

// The code of a difference request that the server can no longer answer.
constexpr int kMissedAccountUpdates = 103;

}  // namespace

AccountUpdatesHandler::AccountUpdatesHandler(PersistentAccount* account) : account_(account) {}

AccountUpdatesHandler::~AccountUpdatesHandler()
{
    // Before the bases go: no reply may reach a half-destroyed handler.
    cancelAllRequests();
}

bool AccountUpdatesHandler::hasState() const
{
    // Tested against -1 and not 0, so a sequence of 0 counts as a state.
    return localSeq_ != -1;
}

void AccountUpdatesHandler::clearState()
{
    localSeq_ = -1;
    // The unread count came with the state being dropped, so it goes too.
    if (account_)
        account_->setUnreadCount(0);
}

AbstractAsyncOp AccountUpdatesHandler::makeStateRequest()
{
    return send(QSharedPointer<up::TLPGetAccountState>::create(),
                rpc::RpcResultCallback<AccountUpdatesHandler, up::TLAccountState>::create(
                    this, &AccountUpdatesHandler::onUpdatesState,
                    &AccountUpdatesHandler::onUpdatesStateError),
                rpc::RequestOptions{quint32(updatesTimings().request), 3}, 0, nullptr);
}

AbstractAsyncOp AccountUpdatesHandler::makeDifferenceRequest()
{
    // The position is read when the request is built, so it must already have moved past one slice
    // before the next is asked for.
    return send(QSharedPointer<up::TLPGetAccountDifference>::create(localSeq_),
                rpc::RpcResultCallback<AccountUpdatesHandler, up::TLAccountDifference>::create(
                    this, &AccountUpdatesHandler::onUpdatesDifference,
                    &AccountUpdatesHandler::onUpdatesDifferenceError),
                rpc::RequestOptions{quint32(updatesTimings().request), 3}, 0, nullptr);
}

void AccountUpdatesHandler::addOrganizations(const OrganizationList& organizations)
{
    if (!account_)
        return;
    for (const QSharedPointer<tl::organization::TLOrganization>& record : organizations) {
        if (const tl::organization::TL_organization* organization =
                record ? record->asOrganization() : nullptr)
            account_->addOrganization(*organization);
    }
}

bool AccountUpdatesHandler::handleUpdates(const QSharedPointer<tl::TLModel>& updates)
{
    // A null model stays null through dynamic_cast and ends in the last branch, logged with type
    // id 0, just as a model of a foreign type ends there with its own id.
    auto* container = dynamic_cast<up::TLAccountUpdates*>(updates.data());
    if (up::TL_accountUpdatesShort* one =
            container ? container->asAccountUpdatesShort() : nullptr) {
        if (one->update)
            addUpdate(one->update->seq().value, one->update);
    } else if (up::TL_accountUpdates* full = container ? container->asAccountUpdates() : nullptr) {
        // The organisations first: the updates may name them.
        addOrganizations(full->organizations);
        for (const QSharedPointer<up::TLAccountUpdate>& update : std::as_const(full->updates)) {
            if (update)
                addUpdate(update->seq().value, update);
        }
    } else {
        AppLog::instance()->msgv(kAccount, AppLog::Error, true, LogNormal,
                                 QStringLiteral("handleUpdates() unknown type id (0x%1)")
                                     .arg(updateslog::typeIdText(updates ? updates->typeId() : 0)));
        return false;
    }
    // Runs once, after the whole container has been handed over, and not after each update.
    processPending(false);
    return true;
}

void AccountUpdatesHandler::clearPending()
{
    cancelAllRequests();
    dropPending();
}

void AccountUpdatesHandler::applyUpdate(const UpdatePtr& update)
{
    // Leaves localSeq_ alone: for a difference, applyDifference() moves it once for the whole
    // batch.
    if (update)
        process(update.data());
}

void AccountUpdatesHandler::onGapTimeout()
{
    requestDifference();
}

void AccountUpdatesHandler::onUpdatesState(QSharedPointer<up::TLAccountState> reply)
{
    const up::TL_accountState* state = reply ? reply->asAccountState() : nullptr;
    if (!state)
        return;
    AppLog::instance()->msgv(
        kAccount, AppLog::Info, true, LogExtended,
        QStringLiteral("updates state -> seq(%1), local seq(%2), unreadCount(%3)")
            .arg(state->seq.value)
            .arg(localSeq_)
            .arg(state->unreadCount.value));
    // The log line above must come first, as it shows the old position. The request below starts
    // from the new one.
    localSeq_ = state->seq.value;
    if (account_)
        account_->setUnreadCount(state->unreadCount.value);
    requestDifference();
}

void AccountUpdatesHandler::onUpdatesStateError(Error error)
{
    AppLog::instance()->msgv(kAccount, AppLog::Error, true, LogNormal, "TLPGetAccountState",
                             error.toString());
    // A failed state request waits for the timer, whereas a temporary difference error calls
    // requestDifference() directly.
    retryTimer_.start();
}

bool AccountUpdatesHandler::applyDifference(
    const tl::core::TLptrVector<up::TLAccountUpdate>& updates,
    const OrganizationList& organizations, const QSharedPointer<up::TLAccountState>& reached)
{
    const up::TL_accountState* state = reached ? reached->asAccountState() : nullptr;
    // Only a state ahead of ours is applied: with localSeq_ at 10, a state of 10 or 9 is refused
    // and 11 is taken. Without this test a slice that brings no progress would be asked for again
    // and again.
    if (!state || state->seq.value <= localSeq_)
        return false;
    {
        // The braces end this scope object before localSeq_ moves.
        const DifferenceScope scope(this);
        addOrganizations(organizations);
        if (account_)
            account_->setUnreadCount(state->unreadCount.value);
        for (const QSharedPointer<up::TLAccountUpdate>& update : updates)
            applyUpdate(update);
    }
    // Moved only after every update has been applied, straight to the reached state; while they
    // run, localSeq_ still holds the old position.
    localSeq_ = state->seq.value;
    return true;
}

void AccountUpdatesHandler::onUpdatesDifference(QSharedPointer<up::TLAccountDifference> difference)
{
    const quint32 id = difference ? difference->typeId() : 0;
    if (difference && difference->asAccountDifferenceEmpty()) {
        AppLog::instance()->msgv(kAccount, AppLog::Info, true, LogExtended, "no differences");
    } else if (up::TL_accountDifferenceSlice* slice =
                   difference ? difference->asAccountDifferenceSlice() : nullptr) {
        // The run is not over after a slice that moved forward, so the return skips
        // finishDifferenceRun(). A refused slice falls through and ends the run.
        if (applyDifference(slice->updates, slice->organizations, slice->intermediateState)) {
            requestDifference();
            return;
        }
    } else if (up::TL_accountDifference* full =
                   difference ? difference->asAccountDifference() : nullptr) {
        // The result does not matter here: this is the last part, and the run ends whether or not
        // it was applied.
        applyDifference(full->updates, full->organizations, full->state);
    } else {
        AppLog::instance()->msgv(kAccount, AppLog::Error, true, LogNormal,
                                 QStringLiteral("onUpdatesDifference() unknown type id (0x%1)")
                                     .arg(updateslog::typeIdText(id)));
    }
    // Reached by an empty, full, refused or unknown reply alike, so that none of them leaves the
    // run open.
    finishDifferenceRun();
}

void AccountUpdatesHandler::onUpdatesDifferenceError(Error error)
{
    AppLog::instance()->msgv(kAccount, AppLog::Error, true, LogNormal, "TLPGetAccountDifference",
                             error.toString());
    // Asking again keeps the run going, so the updating flag is left untouched on this path.
    if (error.isTemporary()) {
        requestDifference();
        return;
    }
    // Any lasting error ends the updating state; only the missed-updates code goes on to sign the
    // account out.
    setUpdating(false);
    if (error.code() != kMissedAccountUpdates)
        return;
    AppLog::instance()->msgv(kAccount, AppLog::Critical, true, LogNormal, "missed account updates");
    // Signing out resets the account and may delete this handler: it runs
    // after this call has returned, and not at all once the manager is gone.
    if (RVAppManager* manager = RVAppManager::instance())
        QMetaObject::invokeMethod(manager, &RVAppManager::logout, Qt::QueuedConnection);
}

}  // namespace crv::base
