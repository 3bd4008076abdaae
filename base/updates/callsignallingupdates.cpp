// The signalling of one-to-one calls: offers, answers, candidates, drops and
// the other side's media switches, checked against the current call and
// handed to the call manager.

#include "base/callsignalling.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/updateslog.h"
#include "base/values/peerid.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/updates/transientupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kTransient;

namespace {

// Progress lines go out at the extended level, refusals at the normal one, so a refusal can be
// logged where the progress line before it is not.
void info(qint32 organizationId, const char* text)
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, organizationId, text);
}

void refuse(qint32 organizationId, const char* text)
{
    updateslog::write(kTransient, AppLog::Error, LogNormal, organizationId, text);
}

// Keeps the server's order and skips null entries, so the result can be shorter than the input:
// three entries with a null in the middle give two.
QList<config::TurnConfig> turnsOf(const tl::calls::TLTurnConfigs& configs)
{
    QList<config::TurnConfig> turns;
    for (const QSharedPointer<tl::calls::TLTurnConfig>& turn : configs.turns) {
        if (turn)
            turns.append(config::TurnConfig(fromTLstring(turn->url), fromTLstring(turn->username),
                                            fromTLstring(turn->credential)));
    }
    return turns;
}

// Answer, Candidate and Drop go on only for an active call of the update's
// organisation.
bool currentCallTakes(qint32 organizationId, qint32 updateOrganizationId, const char* inactive,
                      const char* otherOrganization)
{
    // One snapshot serves both tests, so they judge the same call.
    const calls::CallSignalling::CurrentCall current =
        calls::CallSignalling::instance()->currentCall();
    // Activity is tested first: with no active call the refusal reads "inactive" even if the
    // organisation differs as well. The call id is not compared here; the handlers pass it on to
    // the manager with the message.
    if (!current.active) {
        refuse(organizationId, inactive);
        return false;
    }
    if (current.organizationId != updateOrganizationId) {
        refuse(organizationId, otherOrganization);
        return false;
    }
    return true;
}

// VideoDisabled and ScreenSharingDisabled: only for the current call itself;
// call id 0 names no call.
bool isCurrentCall(qint32 updateOrganizationId, qint64 callId)
{
    // All three conditions must hold. With call 7 of organisation 3 as the current one, (3, 7)
    // passes, while (3, 8), (4, 7) and (3, 0) do not. The zero test also stops an update with id 0
    // from matching a current call whose own id is 0.
    const calls::CallSignalling::CurrentCall current =
        calls::CallSignalling::instance()->currentCall();
    return callId != 0 && current.organizationId == updateOrganizationId &&
           current.callId == callId;
}

}  // namespace

// An offer starts a call, so it is not held against the current one as the other messages are. It
// needs the stream's own organisation and a peer the model knows.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateOffer* update) const
{
    const qint32 org = orgId();
    info(org, "Offer");
    // A stream only starts calls of its own organisation's account.
    if (update->organizationId_.value != org) {
        refuse(org, "Offer: other organization id");
        return;
    }
    RVModel* m = model();
    const PeerId peerId = toPeerId(update->peer);
    if (!m || !m->findPeer(peerId.type, peerId.id)) {
        refuse(org, "Offer: peer not found");
        return;
    }
    // A missing offer does not stop the call from being signalled: the manager then gets audioOnly
    // 0, an empty payload, no TURN servers and relayOnly false. A present offer without configs
    // loses just the last two.
    const tl::calls::TLOffer* offer = update->offer.data();
    const tl::calls::TLTurnConfigs* configs = offer ? offer->turnConfigs.data() : nullptr;
    const bool audioOnly = offer && offer->audioOnly.value;
    calls::CallSignalling::instance()->signalingOfferP2P(
        org, peerId, qint64(update->callId.value), audioOnly ? 1 : 0,
        offer ? fromTLstring(offer->payload_) : QString(),
        configs ? turnsOf(*configs) : QList<config::TurnConfig>(),
        configs && configs->relayOnly.value);
}

// The update's organisation is not passed on, because the check has already matched it with that
// of the current call.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateAnswer* update) const
{
    if (!currentCallTakes(orgId(), update->organizationId_.value, "Answer: call inactive",
                          "Answer: other organization id"))
        return;
    // Without an answer body the manager still hears of the answer, with audioOnly false and an
    // empty payload.
    const tl::calls::TLAnswer* answer = update->answer.data();
    calls::CallSignalling::instance()->signalingAnswer(
        qint64(update->callId.value), answer && answer->audioOnly.value,
        answer ? fromTLstring(answer->payload_) : QString());
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateCandidate* update) const
{
    // Written before the check, so a refused candidate also leaves its call id in the log; the
    // refusal line itself carries none.
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "Candidate:", update->callId.value);
    if (!currentCallTakes(orgId(), update->organizationId_.value, "Candidate: call inactive",
                          "Candidate: other organization id"))
        return;
    calls::CallSignalling::instance()->signalingCandidate(qint64(update->callId.value),
                                                          fromTLstring(update->message));
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateDrop* update) const
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "Drop:", update->callId.value);
    if (!currentCallTakes(orgId(), update->organizationId_.value, "Drop: call inactive",
                          "Drop: organization id"))
        return;
    // True only for the reason "call upgraded"; a missing reason and each other one count as an
    // ordinary drop.
    const bool upgraded = update->reason && update->reason->asDropReasonCallUpgraded();
    calls::CallSignalling::instance()->signalingDrop(qint64(update->callId.value), upgraded);
}

// The flag works in both directions: false goes the same way as true and tells the manager that
// the other side's video is no longer disabled.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateVideoDisabled* update) const
{
    const bool disabled = update->disabled.value;
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "VideoDisabled:", update->callId.value, disabled ? 1 : 0);
    // disableRemoteVideo takes no call id, so this test is what ties the switch to the right call.
    // Without it a late update of an earlier call would act on the present one.
    if (!isCurrentCall(update->organizationId_.value, qint64(update->callId.value))) {
        refuse(orgId(), "VideoDisabled: another id");
        return;
    }
    calls::CallSignalling::instance()->disableRemoteVideo(disabled);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateScreenSharingDisabled* update) const
{
    const bool disabled = update->disabled.value;
    updateslog::write(kTransient, AppLog::Info, LogExtended, orgId(),
                      "ScreenSharingDisabled:", update->callId.value, disabled ? 1 : 0);
    // Needed for the same reason as in VideoDisabled: the manager's method gets the flag alone and
    // would apply it to whichever call is current.
    if (!isCurrentCall(update->organizationId_.value, qint64(update->callId.value))) {
        refuse(orgId(), "ScreenSharingDisabled: another id");
        return;
    }
    calls::CallSignalling::instance()->disableRemoteDesktopVideo(disabled);
}

// Renegotiation notices reach nothing else.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateAcceptCallRenegotiation*) const
{
    info(orgId(), "AcceptCallRenegotiation");
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateDeclineCallRenegotiation*) const
{
    info(orgId(), "DeclineCallRenegotiation");
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateRequestCallRenegotiation*) const
{
    info(orgId(), "RequestCallRenegotiation");
}

}  // namespace crv::base
