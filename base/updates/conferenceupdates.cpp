// Conference call updates: the server's notices about a conference's
// connections go to the call manager, its participant changes into the
// model's conference, each checked against the conversation and the
// conference first.

#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/callsignalling.h"
#include "base/callwatcher.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/updateslog.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/updates/transientupdates.h"

namespace crv::base {

namespace up = tl::updates;
namespace conf = tl::calls::conference;
using updateslog::kTransient;

namespace {

// Takes a QString, as most lines in this file are put together from ids and versions.
void info(qint32 organizationId, const QString& text)
{
    updateslog::write(kTransient, AppLog::Info, LogExtended, organizationId, text);
}

void refuse(qint32 organizationId, const QString& text)
{
    updateslog::write(kTransient, AppLog::Error, LogNormal, organizationId, text);
}

// Prints the wire value as it is, without the cast to qint64 that the ids get on their way to the
// manager.
QString number(const tl::core::TLlong& value)
{
    return QString::number(value.value);
}

// The id the conference peer carries, as the server wrote it.
QString rawPeerId(const QSharedPointer<conf::TLConferencePeer>& peer)
{
    // Reads the id straight from the update, so it can be logged even when the model knows no such
    // peer. A null peer, or one that is neither a chat nor an anonymous chat, gives "0".
    if (conf::TL_conferencePeerChat* chat = peer ? peer->asConferencePeerChat() : nullptr)
        return QString::number(chat->chatId.value);
    if (conf::TL_conferencePeerAnonymousChat* anonymous =
            peer ? peer->asConferencePeerAnonymousChat() : nullptr)
        return QString::number(anonymous->anonChatId.value);
    return QStringLiteral("0");
}

// Steps 1 and 2 of most conference notices: the peer, then whether it is a
// conversation; a silent lookup logs neither miss.
RVPeerData* conversationOf(RVModel* m, qint32 org, const PeerId& peerId,
                           const tl::core::TLlong& callId, const char* name, bool silent = false)
{
    // A missing model counts as a missing peer, so callers need no test of their own: a non-null
    // result proves that the model is there as well.
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    // The order matters: isConversation may be asked only once the peer is known to be non-null.
    const char* miss = !peer                     ? "peer not found"
                       : !peer->isConversation() ? "peer isn't conversation"
                                                 : nullptr;
    if (!miss)
        return peer;
    // For call 55 of an unknown peer this gives "ConferenceCallJoined ([callId = 55]) -> peer not
    // found". Passing the three texts to a single arg() fills them in one pass, so a percent sign
    // in one is not taken for a placeholder.
    if (!silent)
        refuse(org, QStringLiteral("%1 ([callId = %2]) -> %3")
                        .arg(QLatin1String(name), number(callId), QLatin1String(miss)));
    return nullptr;
}

// The model's conference of the peer when it is the update's call; the
// miss logs "<name> ([rid] = %0, [callId = %1]) -> call not found".
ConferenceCall* conferenceOf(RVModel* m, qint32 org, const PeerId& peerId,
                             const tl::core::TLlong& callId, const char* name)
{
    // `m` is used without a test, so callers must have found the peer through it before. The model
    // is asked by peer alone, hence the comparison of ids: if it holds conference 56 for this
    // peer, an update about call 55 is refused and not applied to 56.
    ConferenceCall* conference = m->conferenceCall(peerId);
    if (!conference || conference->id() != qint64(callId.value)) {
        refuse(org, QStringLiteral("%1 ([rid] = %2, [callId = %3]) -> call not found")
                        .arg(QLatin1String(name))
                        .arg(peerId.id)
                        .arg(number(callId)));
        return nullptr;
    }
    return conference;
}

// The conference of a participant update: the peer (`peerMiss` logged with
// the call id when missing), then the model's conference of that call.
ConferenceCall* participantConference(RVModel* m, qint32 org, const PeerId& peerId,
                                      const tl::core::TLlong& callId, const char* name,
                                      const char* peerMiss)
{
    // Any known peer will do here; whether it is a conversation is not asked. `peerMiss` must
    // contain %1, which takes the call id.
    if (!m || !m->findPeer(peerId.type, peerId.id)) {
        refuse(org, QString::fromLatin1(peerMiss).arg(number(callId)));
        return nullptr;
    }
    return conferenceOf(m, org, peerId, callId, name);
}

// The common log line of the notices: for peer 12 and call 55 it reads "ConferenceCallDrop ([rid]
// = 12, [callId = 55])".
QString noticeLine(const char* name, const PeerId& peerId, const tl::core::TLlong& callId)
{
    return QStringLiteral("%1 ([rid] = %2, [callId = %3])")
        .arg(QLatin1String(name))
        .arg(peerId.id)
        .arg(number(callId));
}

// The way out when an update does not fit the local version: the full state is requested in place
// of the single change. `conference` must not be null, and the caller has to return afterwards
// without applying its update.
void versionMismatch(qint32 org, const char* name, ConferenceCall* conference)
{
    info(org,
         QStringLiteral("%1: version mismatch full call sync needed").arg(QLatin1String(name)));
    conference->requestFullInfo();
}

// One flag of a participant state as 1 or 0; 0 without a state.
QString flag(const QSharedPointer<conf::TLCallParticipantState>& state,
             tl::core::TLBool conf::TLCallParticipantState::*member)
{
    // The member pointer selects the flag, so one function serves all the state's fields. The
    // pointer is dereferenced first because QSharedPointer has no ->* operator. In the log a
    // missing state looks the same as a flag that is off.
    return state && ((*state).*member).value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// The creation notice is only logged: neither the model nor the call manager is touched here.
void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallCreated* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    if (!conversationOf(model(), org, peerId, update->callId, "ConferenceCallCreated"))
        return;
    info(org, QStringLiteral("ConferenceCallCreated: [rid] = %1, [callId = %2])")
                  .arg(peerId.id)
                  .arg(number(update->callId)));
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallJoined* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    // The peer is kept, not just tested, because the manager's key is taken from it below.
    RVPeerData* peer = conversationOf(model(), org, peerId, update->callId, "ConferenceCallJoined");
    if (!peer)
        return;
    info(org, noticeLine("ConferenceCallJoined", peerId, update->callId));
    // Done before the join data is looked at, so the invitation disappears even when the data
    // turns out to be unsupported. It stays when the conversation is unknown, as the handler has
    // returned by then.
    UiFacade::instance()->hideConferenceCallInvitation();
    // Janus is the one kind of join data handled. Null or another kind ends in the log line below,
    // and the manager does not hear of the join.
    conf::TL_conferenceCallJoinDataJanus* janus =
        update->data_ ? update->data_->asConferenceCallJoinDataJanus() : nullptr;
    if (!janus) {
        updateslog::write(kTransient, AppLog::Error, LogExtended, org,
                          "ConferenceCallJoined unsupported data");
        return;
    }
    // The call manager is one instance shared by the organisations, so a peer id alone would not
    // do: the key names the organisation along with the peer.
    const OrganizationPeerId key = peer->organizationPeerId();
    calls::CallSignalling::instance()->signalingConferenceCallJoined(
        key.organizationId, key.peerId, qint64(update->callId.value), fromTLstring(janus->answer));
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallAnswerAudio* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    // The one lookup in this file that passes `silent`: an audio answer for an unknown peer, or
    // for one that is not a conversation, is dropped without a trace in the log.
    RVPeerData* peer =
        conversationOf(model(), org, peerId, update->callId, "ConferenceCallAnswerAudio", true);
    if (!peer)
        return;
    info(org, noticeLine("ConferenceCallAnswerAudio", peerId, update->callId));
    const OrganizationPeerId key = peer->organizationPeerId();
    calls::CallSignalling::instance()->signalingConferenceCallAnswerAudio(
        key.organizationId, key.peerId, qint64(update->callId.value), fromTLstring(update->answer));
}

// Like the audio answer, but a failed lookup is logged. The model's conference is not consulted,
// so the call id reaches the manager unchecked against it.
void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallAnswerVideo* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    RVPeerData* peer =
        conversationOf(model(), org, peerId, update->callId, "ConferenceCallAnswerVideo");
    if (!peer)
        return;
    info(org, noticeLine("ConferenceCallAnswerVideo", peerId, update->callId));
    const OrganizationPeerId key = peer->organizationPeerId();
    calls::CallSignalling::instance()->signalingConferenceCallAnswerVideo(
        key.organizationId, key.peerId, qint64(update->callId.value),
        fromTLstring(update->answerVideo));
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallVideoSubscribed* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    RVModel* m = model();
    RVPeerData* peer =
        conversationOf(m, org, peerId, update->callId, "ConferenceCallVideoSubscribed");
    if (!peer)
        return;
    // Stricter than the answers: the model must hold this very call. `m` needs no test, since the
    // peer was found through it. conferenceOf is not used because its miss line also carries the
    // peer id.
    ConferenceCall* conference = m->conferenceCall(peerId);
    if (!conference || conference->id() != qint64(update->callId.value)) {
        refuse(org,
               QStringLiteral("ConferenceCallVideoSubscribed ([callId = %1]) -> call not found")
                   .arg(number(update->callId)));
        return;
    }
    // Subscription 0 counts as none. It is refused before the manager is called, as the offer
    // could not be tied to a subscription.
    if (update->subscriptionId.value == 0) {
        refuse(org, QStringLiteral("ConferenceCallVideoSubscribed: subscriptionId is null"));
        return;
    }
    info(org, QStringLiteral("ConferenceCallVideoSubscribed ([rid] = %1, [callId = %2], "
                             "[subscriptionId = %3])")
                  .arg(peerId.id)
                  .arg(number(update->callId))
                  .arg(update->subscriptionId.value));
    // The notice is passed on as an offer: the server offers the video, and the subscription and
    // participant ids say which stream it is and whose.
    const OrganizationPeerId key = peer->organizationPeerId();
    calls::CallSignalling::instance()->signalingConferenceCallOffer(
        key.organizationId, key.peerId, qint64(update->callId.value),
        fromTLstring(update->offerVideo), update->subscriptionId.value,
        CallParticipantId(update->participantId));
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallCandidate* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    RVPeerData* peer =
        conversationOf(model(), org, peerId, update->callId, "ConferenceCallCandidate");
    if (!peer)
        return;
    // Logged before the type is known, so a candidate with a missing or unknown type leaves this
    // line and has no other effect.
    info(org, noticeLine("ConferenceCallCandidate", peerId, update->callId));
    const OrganizationPeerId key = peer->organizationPeerId();
    const qint64 callId = qint64(update->callId.value);
    const QString candidate = fromTLstring(update->candidate);
    calls::CallSignalling* signalling = calls::CallSignalling::instance();
    // The type decides which connection the candidate belongs to, so without one there is nowhere
    // to send it.
    conf::TLConferenceCallCandidateType* type = update->candidateType.data();
    if (!type)
        return;
    // Audio, published video and subscribed video each have their own entry in the manager. Only
    // the last needs a subscription id, which the type itself carries. A type that is none of the
    // three falls through without a call.
    if (type->asConferenceCallCandidateTypeAudio()) {
        signalling->signalingAudioConferenceCallCandidate(key.organizationId, key.peerId, callId,
                                                          candidate);
    } else if (type->asConferenceCallCandidateTypeVideoPub()) {
        signalling->signalingConferenceCallPublisherCandidate(key.organizationId, key.peerId,
                                                              callId, candidate);
    } else if (auto* sub = type->asConferenceCallCandidateTypeVideoSub()) {
        signalling->signalingConferenceCallSubscriberCandidate(
            key.organizationId, key.peerId, callId, sub->subscriptionId.value, candidate);
    }
}

void TransientUpdatesHandler::handler(const up::TL_transientUpdateConferenceCallDrop* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    RVModel* m = model();
    // Looked up directly and not through conversationOf, so the drop is accepted for any known
    // peer, conversation or not.
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    if (!peer) {
        // Uses the id from the update itself, as there is no model peer to name. The text says
        // "call not found", though it is the peer that was missed.
        refuse(org,
               QStringLiteral("ConferenceCallDrop ([rid] = %1, [callId = %2]) -> call not found")
                   .arg(rawPeerId(update->peer), number(update->callId)));
        return;
    }
    info(org, noticeLine("ConferenceCallDrop", peerId, update->callId));
    const qint64 callId = qint64(update->callId.value);
    calls::CallSignalling* signalling = calls::CallSignalling::instance();
    // Taken once, before the manager is told anything, so the comparison and the state below
    // describe the same moment. The drop itself may change the state.
    const calls::CallSignalling::CurrentCall current = signalling->currentCall();
    const OrganizationPeerId key = peer->organizationPeerId();
    // The manager knows a drop by its call id alone: a running call in another
    // conversation is not this conference, whatever its id.
    if (current.active &&
        (current.organizationId != key.organizationId || current.peer != key.peerId))
        refuse(org, noticeLine("ConferenceCallDrop", peerId, update->callId) +
                        QStringLiteral(" -> another call"));
    else if (current.state == DISCONNECTING)
        signalling->signalingConferenceCallCanDrop(callId);
    else
        signalling->signalingDrop(callId, false);
    // Runs whichever branch was taken above, so being kicked clears the model's conference even
    // while another call is running. For any other reason, or none, the conference stays in the
    // model.
    if (update->reason && update->reason->asConferenceCallDropReasonKicked()) {
        // A late notice of an ended conference leaves a newer one alone.
        ConferenceCall* conference = m->conferenceCall(peerId);
        // With conference 56 in the model, a notice about call 55 removes nothing. The removal
        // goes by peer alone, so this comparison is its only guard.
        if (conference && conference->id() == callId)
            m->removeConferenceCall(peerId);
    }
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateConferenceCallChanged* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    RVModel* m = model();
    // Any known peer passes here; the conference test that follows does the narrowing.
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    if (!peer) {
        refuse(org, QStringLiteral("ConferenceCallChanged ( [callId = %1]) -> peer not found")
                        .arg(number(update->callId)));
        return;
    }
    // Also relies on the peer test above, which proves that `m` is not null.
    ConferenceCall* conference =
        conferenceOf(m, org, peerId, update->callId, "ConferenceCallChanged");
    if (!conference)
        return;
    calls::CallSignalling* signalling = calls::CallSignalling::instance();
    // An own moderated conference being left as regular ends for everybody.
    if (conference->isModerated() && signalling->currentCall().state == SWITCHING_TO_REGULAR)
        signalling->dropCall(0);
    const OrganizationPeerId key = peer->organizationPeerId();
    // Sent after a possible dropCall, so the manager learns of the new type when the drop has
    // already been asked for. From here on the old `conference` pointer must not be used, as the
    // conference may be gone.
    signalling->signalingConferenceCallChanged(key.organizationId, key.peerId,
                                               qint64(update->callId.value),
                                               ConferenceCallType(update->type));
    // The manager may have ended the conference meanwhile.
    conference = m->conferenceCall(peerId);
    // If the conference is still there, the log shows the type it has now, otherwise the type the
    // update carried. The line is therefore written in both cases, without touching an ended
    // conference.
    const qint32 mode = conference ? qint32(conference->callType().type())
                                   : ConferenceCallType(update->type).type();
    info(org, QStringLiteral("ConferenceCallChanged ([chatId] = %1, [callId = %2], [type = %3])")
                  .arg(peerId.id)
                  .arg(number(update->callId))
                  .arg(mode));
}

// A slow link is only logged; it changes neither the call nor the conference.
void TransientUpdatesHandler::handler(const up::TL_transientUpdateSlowLink* update) const
{
    tl::calls::TLLinkType* link = update->linkType.data();
    // Stays empty when the link type is missing or is neither audio nor video; the line is still
    // written.
    QString linkType;
    if (link && link->asLinkTypeAudio())
        linkType = QStringLiteral("audio");
    else if (link && link->asLinkTypeVideo())
        linkType = QStringLiteral("video");
    info(orgId(),
         QStringLiteral("SlowLink ([callId] = %1, [linkType = %2], [uid = %3], [bitrate = %4])")
             .arg(number(update->callId), linkType)
             .arg(CallParticipantId(update->participant).id())
             .arg(update->bitrate.value));
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateCallParticipantConnected* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    // All three participant updates go the same way: find the conference of this call, log both
    // versions, let acceptVersion decide, and only then change the participants.
    ConferenceCall* conference =
        participantConference(model(), org, peerId, update->callId, "CallParticipantConnected",
                              "CallParticipantConnected ( [callId = %1]) -> peer not found");
    if (!conference)
        return;
    const qint32 version = update->version.value;
    // Written before acceptVersion is called, so version_local is the version the update met, and
    // a mismatch can be read from this line.
    info(org, QStringLiteral("CallParticipantConnected ([rid] = %1, [callId = %2], [uid = "
                             "%3],[version_remote = %4], [version_local = %5])")
                  .arg(peerId.id)
                  .arg(number(update->callId))
                  .arg(CallParticipantId(update->participant).id())
                  .arg(version)
                  .arg(conference->version()));
    // Has to come before any change to the participants. A refused update is not kept for later:
    // the full info requested in its place has to bring the missing change.
    if (!conference->acceptVersion(version)) {
        versionMismatch(org, "CallParticipantConnected", conference);
        return;
    }
    // addParticipant may return null, in which case there is no state to set. The connected flag
    // is set separately, so it does not depend on the state sent with the participant.
    if (const ConferenceCallParticipantPtr added = conference->addParticipant(update->participant))
        added->updateState(ConferenceCallParticipant::IsConnected, true, true);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateCallParticipantDisconnected* update) const
{
    // Here the update carries only the participant's id, not the whole participant as on
    // connecting, which is enough for removal.
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    ConferenceCall* conference =
        participantConference(model(), org, peerId, update->callId, "CallParticipantDisconnected",
                              "CallParticipantDisconnected ([callId = %1]) -> chat not found");
    if (!conference)
        return;
    const CallParticipantId participantId(update->participantId);
    const qint32 version = update->version.value;
    info(org, QStringLiteral("CallParticipantDisconnected ([chatId] = %1, [callId = %2], [uid = "
                             "%3],[version_remote = %4], [version_local = %5])")
                  .arg(peerId.id)
                  .arg(number(update->callId))
                  .arg(participantId.id())
                  .arg(version)
                  .arg(conference->version()));
    // On a mismatch the participant stays in the list for now; the requested full info settles who
    // is still there.
    if (!conference->acceptVersion(version)) {
        versionMismatch(org, "CallParticipantDisconnected", conference);
        return;
    }
    // Reached only with an accepted version, so an update that does not fit cannot remove somebody
    // who has joined again since.
    conference->removeParticipant(participantId);
}

void TransientUpdatesHandler::handler(
    const up::TL_transientUpdateCallParticipantStateChanged* update) const
{
    const qint32 org = orgId();
    const PeerId peerId = conferencePeerId(update->peer);
    ConferenceCall* conference =
        participantConference(model(), org, peerId, update->callId, "CallParticipantStateChanged",
                              "CallParticipantStateChanged ([callId = %1]) -> chat not found");
    if (!conference)
        return;
    const CallParticipantId participantId(update->participant);
    // An update without a participant gets a null state here, which the log line below prints as
    // nine zeros.
    const QSharedPointer<conf::TLCallParticipantState> state =
        update->participant ? update->participant->state
                            : QSharedPointer<conf::TLCallParticipantState>();
    using S = conf::TLCallParticipantState;
    const qint32 version = update->version.value;
    // Each arg() call fills the lowest placeholders still open: the first three take %1 to %3, the
    // nine flags together %4 to %12, and the versions %13 and %14. The flags must stay in the
    // order of their names in the text, or the log would show values under the wrong name.
    info(org, QStringLiteral("CallParticipantStateChanged ([rid] = %1, [callId = %2], [rid_user = "
                             "%3], [isConnected = %4], [videoPublished = %5], [videoMuted = %6], "
                             "[svcEnabled = %7], [audioMuted = %8], [isRequestedToSpeak = %9], "
                             "[isAllowedToSpeak = %10], [isSpeaking = %11], [isLeaving = %12], "
                             "[version_remote = %13], [version_local = %14])")
                  .arg(peerId.id)
                  .arg(number(update->callId))
                  .arg(participantId.id())
                  .arg(flag(state, &S::isConnected), flag(state, &S::videoPublished),
                       flag(state, &S::videoMuted), flag(state, &S::svcEnabled),
                       flag(state, &S::audioMuted), flag(state, &S::isRequestedToSpeak),
                       flag(state, &S::isAllowedToSpeak), flag(state, &S::isSpeaking),
                       flag(state, &S::isLeaving))
                  .arg(version)
                  .arg(conference->version()));
    // As with the other two participant updates, the version is judged before the participant is
    // looked up, so an update that does not fit asks for the full info just once and ends here.
    if (!conference->acceptVersion(version)) {
        versionMismatch(org, "CallParticipantStateChanged", conference);
        return;
    }
    // An accepted version does not prove that the participant is known locally. A state change for
    // a stranger means that the local list is incomplete.
    const ConferenceCallParticipantPtr participant = conference->participant(participantId);
    if (!participant) {
        info(org, QStringLiteral("CallParticipantStateChanged: participant not found full call "
                                 "sync needed"));
        // The stranger is not added from this update, as a connecting one would be; the whole list
        // is requested again.
        conference->requestFullInfo();
        return;
    }
    // Applied only to a participant already in the conference, and only after its version was
    // accepted.
    participant->applyTLState(state);
}

}  // namespace crv::base
