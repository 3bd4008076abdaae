/*
 * Tracks the peers with a running user action and drives two clocks while there are such peers: a
 * one-second check that lets histories expire actions, and a looping animation for the dots.
 * setUserAction starts both with the first action; stopIfIdle ends both once the set is empty.
 * Animation steps come back through Context::peerUpdated, which queues the redraw.
 */
#include "base/context/actingpeersmanager.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "base/model/useraction.h"

#include <array>

namespace crv::base {

namespace {

const std::array<QString, 4>& dotsTexts()
{
    static const std::array<QString, 4> texts{QString(), QStringLiteral("."), QStringLiteral(".."),
                                              QStringLiteral("...")};
    return texts;
}

}  // namespace

ActingPeersManager::ActingPeersManager(Context* context)
    : context_(context),
      dotsAnimation_(
          easeLinear, [this] { onDotsChanged(); }, 0)
{
    timer_.setInterval(kCheckIntervalMs);
    timer_.setSingleShot(false);
    // The lambda holds a bare this, which is sound because the timer is a member and its
    // connection ends with it.
    QObject::connect(&timer_, &QTimer::timeout, [this] { checkActions(); });
}

ActingPeersManager::~ActingPeersManager() = default;

void ActingPeersManager::setUserAction(RVUser* user, const RVUserAction& action, RVPeerData* peer)
{
    History* history = peer ? peer->history() : nullptr;
    if (!history)
        return;
    const qint32 now = appClock()->serverTime();
    if (action.kind() != RVUserAction::Cancel) {
        actingPeers_.insert(peer);
        history->setUserAction(user, action);
        history->updateUserActions(now);
        // A running timer means the animation was started too; returning here keeps the dots from
        // jumping back to the start with each new action.
        if (timer_.isActive())
            return;
        timer_.start();
        if (dotsAnimation_.isFinished())
            dotsAnimation_.start(0, 4, kDotsLoopMs, true);
        return;
    }
    history->setUserAction(user, RVUserAction(RVUserAction::Cancel, 0));
    history->updateUserActions(now);
    // Another user may still be acting in the same conversation, so the peer stays until its
    // history has no action left.
    if (!history->hasUserActions())
        actingPeers_.remove(peer);
    stopIfIdle();
}

QString ActingPeersManager::dots() const
{
    const int value = dotsAnimation_.value();
    // The loop runs from 0 to 4 but the table has four texts: 3 gives "...", while 4 falls outside
    // and gives the same empty text as 0.
    if (value < 0 || value >= int(dotsTexts().size()))
        return QString();
    return dotsTexts()[size_t(value)];
}

void ActingPeersManager::reset()
{
    dotsAnimation_.finish();
    timer_.stop();
    actingPeers_.clear();
}

void ActingPeersManager::checkActions()
{
    const qint32 now = appClock()->serverTime();
    // The iterator advances in the body, because erase already returns the next position.
    for (auto it = actingPeers_.begin(); it != actingPeers_.end();) {
        History* history = (*it)->history();
        if (history)
            history->updateUserActions(now);
        // Also a history that never took the action (a channel, the
        // bookmarks, a read-only peer) leaves here, so nothing runs for it.
        if (!history || !history->hasUserActions())
            it = actingPeers_.erase(it);
        else
            ++it;
    }
    stopIfIdle();
}

void ActingPeersManager::stopIfIdle()
{
    // The timer test makes a repeated call harmless when everything is already idle.
    if (actingPeers_.isEmpty() && timer_.isActive()) {
        timer_.stop();
        dotsAnimation_.finish();
    }
}

void ActingPeersManager::onDotsChanged()
{
    if (!context_)
        return;
    const QList<RVPeerData*> peers = actingPeers_.values();
    for (RVPeerData* peer : peers)
        context_->peerUpdated(peer, RVPeerData::History);
}

}  // namespace crv::base
