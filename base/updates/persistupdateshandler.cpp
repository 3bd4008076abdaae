/*
 * Runs the cycle that keeps a server-held stream up to date. Starting asks for the state or, once
 * there is one, for the difference, and containers reach handleUpdates only while neither request
 * is in flight. A container refused in between sets gap_, which finishDifferenceRun turns into
 * another run, so its content is asked for again.
 */
#include "base/updates/persistupdateshandler.h"

#include "app/core/applog.h"
#include "base/updates/updatesprocessor.h"

namespace crv::base {

namespace {

constexpr const char* kCategory = "updates::p";

}  // namespace

PersistUpdatesHandler::PersistUpdatesHandler()
{
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(updatesTimings().retry);
    QObject::connect(&retryTimer_, &QTimer::timeout, [this] { start(); });
    pollTimer_.setSingleShot(true);
    pollTimer_.setInterval(updatesTimings().poll);
    QObject::connect(&pollTimer_, &QTimer::timeout, [this] { requestDifference(); });
}

PersistUpdatesHandler::~PersistUpdatesHandler() = default;

void PersistUpdatesHandler::restart()
{
    if (!hasState())
        return;
    cancelRequests();
    if (!paused_)
        requestDifference();
}

bool PersistUpdatesHandler::onUpdates(const QSharedPointer<tl::TLModel>& updates)
{
    if (paused_) {
        // gap_ stays as it was here: the next onStart sends a request anyway.
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal,
                                 "update skipped because of pause");
        return false;
    }
    if (!hasState() || !stateOp_.isFinished() || !differenceOp_.isFinished() ||
        applyingDifference_) {
        gap_ = true;
        return false;
    }
    if (!handleUpdates(updates))
        return false;
    // Each handled container restarts the countdown, so the poll fires only after a full interval
    // of silence.
    pollTimer_.start();
    return true;
}

void PersistUpdatesHandler::cancelRequests()
{
    clearPending();
    stateOp_.cancel();
    // The fresh operation counts as finished, which lets restart() pass the in-flight check in
    // requestDifference().
    stateOp_ = AbstractAsyncOp();
    differenceOp_.cancel();
    differenceOp_ = AbstractAsyncOp();
}

void PersistUpdatesHandler::onStart()
{
    if (hasState())
        requestDifference();
    else
        requestState();
}

void PersistUpdatesHandler::onPause()
{
    cancelRequests();
    retryTimer_.stop();
    pollTimer_.stop();
}

void PersistUpdatesHandler::onReset()
{
    onPause();
    clearState();
    gap_ = false;
}

void PersistUpdatesHandler::requestState()
{
    if (stateOp_.isFinished())
        stateOp_ = makeStateRequest();
}

void PersistUpdatesHandler::requestDifference()
{
    if (!differenceOp_.isFinished()) {
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal,
                                 "difference already requested");
        return;
    }
    clearPending();
    pollTimer_.start();
    // Cleared before sending, so that only containers refused during this run call for the next
    // one.
    gap_ = false;
    differenceOp_ = makeDifferenceRequest();
    setUpdating(true);
}

void PersistUpdatesHandler::setUpdating(bool value)
{
    // Chained runs set true again, and the callback stays quiet until the last one ends.
    if (value == updating_)
        return;
    updating_ = value;
    if (stateCallback_)
        stateCallback_();
}

void PersistUpdatesHandler::setStateCallback(std::function<void()> callback)
{
    stateCallback_ = std::move(callback);
}

void PersistUpdatesHandler::finishDifferenceRun()
{
    if (hasGap())
        requestDifference();
    else
        setUpdating(false);
}

}  // namespace crv::base
