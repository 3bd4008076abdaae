/*
 * Takes containers of short-lived events, puts them in order by useq and acts on them when their
 * turn comes. onUpdates gives a container's updates to the UpdatesProcessor base, whose
 * processPending passes the due ones to applyUpdate, and from there they reach the handler
 * overload for their type. The shared state is localSeq_ and the held updates: a pause keeps the
 * first and drops the second, while a reset clears both. Nothing is taken while paused_ is set,
 * which it is from construction on.
 */
#include "base/updates/transientupdateshandler.h"

#include "app/core/clock.h"
#include "base/context/actingpeersmanager.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/useraction.h"
#include "base/updates/updateslog.h"
#include "base/values/peerid.h"
#include "config/runtimeconfig.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/updates/transientupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kTransient;

TransientUpdatesHandler::TransientUpdatesHandler(Context* context) : ContextMember(context) {}

TransientUpdatesHandler::~TransientUpdatesHandler() = default;

RVModel* TransientUpdatesHandler::model() const
{
    return context() ? context()->model() : nullptr;
}

qint32 TransientUpdatesHandler::orgId() const
{
    return context() ? context()->organizationId() : 0;
}

// Forgets the sequence but leaves the stream as paused or as live as it was. paused_ is set during
// onReset, so a container that came in at that point would be refused rather than numbered against
// the old localSeq_.
void TransientUpdatesHandler::restart()
{
    const bool wasPaused = paused_;
    paused_ = true;
    onReset();
    if (!wasPaused) {
        paused_ = false;
        onStart();
    }
}

bool TransientUpdatesHandler::onUpdates(const QSharedPointer<tl::TLModel>& updates)
{
    if (paused_) {
        AppLog::instance()->msgv(kTransient, AppLog::Warn, true, LogNormal,
                                 "update skipped because of pause");
        return false;
    }
    // A null pointer passes through the cast as null, so it ends in the refusal below and is
    // logged with type id 00000000.
    auto* container = dynamic_cast<up::TLTransientUpdates*>(updates.data());
    up::TL_transientUpdatesShort* one = container ? container->asTransientUpdatesShort() : nullptr;
    up::TL_transientUpdates* full = container ? container->asTransientUpdates() : nullptr;
    if (!one && !full) {
        updateslog::write(kTransient, AppLog::Error, LogExtended, orgId(),
                          QStringLiteral("handle() unknown type id (0x%1)")
                              .arg(updateslog::typeIdText(updates ? updates->typeId() : 0)));
        return false;
    }

    const qint32 useq = one ? one->useq.value : full->useq.value;
    const qint32 last = localSeq_;
    if (useq > last) {
        // A first container has nothing to be compared with, so -1 logs no difference. With last
        // at 10, useq 11 is silent and 13 logs a difference of 3. The subtraction is done in 64
        // bits so that it cannot overflow.
        if (last != -1 && qint64(useq) - last >= 2) {
            updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                              QString::fromLatin1(one ? "tupdates short seq difference = %1"
                                                      : "tupdates seq difference = %1")
                                  .arg(qint64(useq) - last));
        }
        if (full) {
            // The peers enter the model at once, even if the updates are then held for a hole.
            // Handlers such as the typing one look peers up and give up when they are missing, so
            // this has to come before processPending.
            RVModel* m = model();
            if (m)
                m->addPeers(full->mentionedUserEntities);
            addUpdates(useq, full->updates);
        } else {
            addUpdate(useq, one->update);
        }
    } else {
        updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                          QString::fromLatin1(one ? "tupdates short seq(%1) <= lseq(%2)"
                                                  : "tupdates seq(%1) <= lseq(%2)")
                              .arg(useq)
                              .arg(last));
    }
    // Applies only an unbroken run. With localSeq_ at 10 and 11, 12 and 14 held, none is applied
    // until 13 comes or the gap timer fires. After a reset only useq 0 joins -1, so a first
    // container numbered 57 waits for the timer, which then moves localSeq_ to 57.
    processPending(false);
    // A container dropped as already passed also counts as taken; false is kept for a paused
    // stream and for unknown types.
    return true;
}

void TransientUpdatesHandler::onStart()
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      QStringLiteral("onStart, lseq(%1)").arg(localSeq_));
}

// localSeq_ survives the pause. If it stands at 20 and the next container after start() is 25,
// that one is held as behind a hole until the gap timer gives up on 21 to 24.
void TransientUpdatesHandler::onPause()
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      QStringLiteral("onPause, lseq(%1)").arg(localSeq_));
    dropPending();
}

void TransientUpdatesHandler::onReset()
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      QStringLiteral("onReset, lseq(%1)").arg(localSeq_));
    // Back to no state, so that low numbers are accepted again; with the old value kept, a
    // sequence that began anew would be dropped as already passed.
    localSeq_ = -1;
    dropPending();
}

void TransientUpdatesHandler::applyUpdate(const UpdatePtr& update)
{
    // A null entry is skipped, yet its useq still counts as applied, because processPending moves
    // localSeq_ whatever happens here.
    if (update)
        process(update.data());
}

void TransientUpdatesHandler::onGapTimeout()
{
    // Gives up on the holes: with localSeq_ at 10 and 12, 15 and 16 held, all three are applied in
    // that order and localSeq_ becomes 16. A late 11 or 13 is then dropped by onUpdates.
    processPending(true);
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateEmpty*) const
{
    updateslog::write(kTransient, AppLog::Info, LogNormal, orgId(), "Empty update.");
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateTyping* update) const
{
    RVModel* m = model();
    const PeerId conversationId = toPeerId(update->peer);
    const PeerId actorId = peerIdFromSenderId(update->userId);
    RVPeerData* conversation = m ? m->findPeer(conversationId.type, conversationId.id) : nullptr;
    RVPeerData* actor = m ? m->findPeer(actorId.type, actorId.id) : nullptr;
    // Both peers must be known already, and the actor must be a user because toUser() is used on
    // it below. Finding them also proves that model(), and so context(), was not null.
    if (!conversation || !actor || !actor->isUser()) {
        updateslog::write(kTransient, AppLog::Error, LogNormal, orgId(),
                          "Typing: user/peer not found");
        return;
    }
    const qint32 now = appClock()->serverTime();
    // The end of the typing period is itself too late: with a date of 1000 and a timeout of 6, the
    // update is used at 1005 and dropped at 1006. An update that was held for a hole may expire
    // this way. The sum is made in 64 bits so that it cannot overflow.
    const qint64 expires = qint64(update->date.value) + config::runtimeConfig().typingExpireTimeout;
    if (qint64(now) >= expires) {
        AppLog::instance()->msgv(kTransient, AppLog::Warn, true, LogNormal,
                                 "Typing old update, now:", appClock()->serverTime(),
                                 ", update timestamp:", update->date.value);
        return;
    }
    context()->actingPeersManager()->setUserAction(
        actor->toUser(), RVUserAction(update->action, update->date.value), conversation);
}

// Updates this client has no use for.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateChannelFavoritesCount*) const {}
void TransientUpdatesHandler::handler(const up::TL_transientUpdateChannelLikesCount*) const {}
void TransientUpdatesHandler::handler(const up::TL_transientUpdateTwoStepAuthEnabled*) const {}
void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallVideoSwitched*) const
{
}
// Doing nothing still uses the update up: localSeq_ moves past its container as it does for one
// that was handled.
void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallVideoSubstreamSwitched*) const
{
}

}  // namespace crv::base
