// The conversation changes that service messages announce, applied before
// the message is filed in its history.

#include "tl/schema/root/messageactions.h"
#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/callsignalling.h"
#include "base/callwatcher.h"
#include "base/context/callscontrol.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"

#include <algorithm>

namespace crv::base {

using updateslog::kUser;

namespace {

using ChatParticipants = tl::core::TLptrVector<tl::TLChatParticipant>;
using AnonymousParticipants =
    tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>;

// Gives the branches one log format: the name "ChatCreate" with the text "old version" becomes
// "[messageAction] ChatCreate: old version". Both values go into a single arg call, which fills
// the two places in one pass, so a percent sign inside the name would not be taken for a place
// marker.
void logLine(AppLog::MessageType type, LogLevel level, qint32 organizationId, const char* name,
             const char* what)
{
    updateslog::write(
        kUser, type, level, organizationId,
        QStringLiteral("[messageAction] %1: %2").arg(QLatin1String(name), QLatin1String(what)));
}

// Runs `apply` on the chat of the message's conversation when the action is
// newer than the chat; otherwise logs the miss or the old version. False only
// for a miss.
template <typename Chat, typename Apply>
bool withVersion(Chat* chat, qint32 version, qint32 organizationId, const char* name,
                 const char* missText, Apply apply)
{
    // A null chat is an expected input: the caller passes null when the message's peer is of
    // another kind or unknown to the model, and missText says which lookup failed.
    if (!chat) {
        logLine(AppLog::Error, LogNormal, organizationId, name, missText);
        return false;
    }
    if (!chat->isOlderThan(version)) {
        logLine(AppLog::Info, LogExtended, organizationId, name, "old version");
        // An old version still counts as found, so a caller that tests the result goes on with its
        // follow-up work even though apply was not run.
        return true;
    }
    // Runs before this function returns, which lets the callers' lambdas capture their local
    // variables by reference.
    apply(chat);
    return true;
}

// Collects the ids in list order and skips null entries, so the result can be shorter than the
// input: entries 5, null, 9 give 5, 9. An empty list gives an empty result.
RVChat::UserIdList userIdsOf(const ChatParticipants& participants)
{
    RVChat::UserIdList ids;
    for (const QSharedPointer<tl::TLChatParticipant>& participant : participants) {
        if (participant)
            ids.append(participant->userId);
    }
    return ids;
}

// Skips an entry that is null or has no participant id, so the list passed on holds no null ids.
anonymous::RVAnonymousChat::ParticipantIdList participantIdsOf(
    const AnonymousParticipants& participants)
{
    anonymous::RVAnonymousChat::ParticipantIdList ids;
    for (const QSharedPointer<tl::anonymous::TLAnonymousConversationParticipant>& participant :
         participants) {
        if (participant && participant->participantId)
            ids.append(participant->participantId);
    }
    return ids;
}

// Logs only that the action arrived. The call branches write this line before they act, so it says
// nothing about whether a call was stopped or joined.
void callAction(qint32 organizationId, const char* name)
{
    updateslog::write(kUser, AppLog::Info, LogExtended, organizationId,
                      QStringLiteral("[messageAction] %1").arg(QLatin1String(name)));
}

// Tells the user by the type of the id and not by its number; a null id counts as someone else.
bool isSelf(const QSharedPointer<tl::TLAnonymousParticipantId>& id)
{
    return id && id->asAnonymousParticipantIdSelf();
}

// The user was added to a conversation: a conference running there becomes
// known with the next list of conference calls.
void refreshConferenceCalls(Context* context, bool selfAdded)
{
    // Additions that concern only other people cause no request.
    if (!selfAdded)
        return;
    for (CallsControl* control : context->callsControls())
        control->requestConferenceCalls();
}

// Takes the removed participants out of the conversation's conference, and
// the conference itself when the user was among them.
void removeFromConference(RVModel* m, const PeerId& peerId,
                          const QList<CallParticipantId>& participants, bool selfRemoved)
{
    // Having no conference in the conversation is the normal case, not an error, so nothing is
    // logged.
    ConferenceCall* conference = m->conferenceCall(peerId);
    if (!conference)
        return;
    for (const CallParticipantId& participant : participants)
        conference->removeParticipant(participant);
    // Comes last because the loop above still works through the conference pointer; after this
    // call the pointer must not be used again.
    if (selfRemoved)
        m->removeConferenceCall(peerId);
}

// A conference call announced in a conversation: joined at once when the
// user started it here, else offered to the user.
void conferenceCallCreated(RVModel* m, qint32 org, const PeerId& peerId,
                           const tl::TL_messageActionConferenceCallCreated& created)
{
    // The caller has checked that the model is not null. The steps depend on their order: peer,
    // support for conferences, entry in the model, and only then the choice between joining,
    // inviting and staying quiet.
    callAction(org, "ConferenceCallCreated");
    RVPeerData* peer = m->findPeer(peerId.type, peerId.id);
    if (!peer) {
        updateslog::write(kUser, AppLog::Error, LogNormal, org,
                          "[messageAction] ConferenceCallCreated, peer not found");
        return;
    }
    calls::CallSignalling* signalling = calls::CallSignalling::instance();
    // One copy of the current call serves all the decisions below, so they rest on the same state
    // even after the conference has been added.
    const calls::CallSignalling::CurrentCall current = signalling->currentCall();
    // During an upgrade a peer without conference support is passed over quietly; in any other
    // state it is logged. Either way no conference is added.
    if (!peer->supportsConferenceCalls()) {
        if (current.state != UPGRADING)
            updateslog::write(
                kUser, AppLog::Error, LogNormal, org,
                "[messageAction] ConferenceCallCreated, peer don't support conference calls");
        return;
    }
    // The conference is entered in the model before it is decided whether to bother the user, so
    // later messages about it find it even when no invitation was shown.
    ConferenceCall* conference = m->addConferenceCall(peerId, qint64(created.callId.value),
                                                      CallParticipantId(created.createdBy),
                                                      ConferenceCallType(created.type));
    if (!conference)
        return;
    const bool own = conference->isOwn();
    // Both the organization and the peer must match. A current call with the same peer id in
    // organization 2 does not count for a message of organization 1.
    const bool here = current.organizationId == org && current.peer == peerId;
    // The user's own conference, with a quick call current in this same conversation: a silent
    // peer is joined directly, any other gets the invitation window. The return keeps the general
    // invitation below from following.
    if (own && here && current.quickCall) {
        if (peer->isCallRingSilent())
            signalling->joinConferenceCall(conference, true);
        else
            UiFacade::instance()->showConferenceCallInvitation(conference, false);
        return;
    }
    // Who created the conference is not asked here: a call being upgraded in this conversation
    // moves into it either way.
    if (current.state == UPGRADING && here) {
        signalling->joinConferenceCall(conference, true);
        return;
    }
    // An own conference is offered only if the system started it, and one started by somebody else
    // is offered too. A silent peer suppresses the invitation in both cases. For example, own with
    // isStartedBySystem false stays quiet, while own with it true goes on to the invitation.
    if ((!created.isStartedBySystem.value && own) || peer->isCallRingSilent())
        return;
    UiFacade::instance()->showConferenceCallInvitation(conference, true);
}

}  // namespace

// Finds the conversation once, then tries the action types in turn; the first match handles the
// message and the rest are skipped. Branches that carry a version go through withVersion, while
// the contact and call branches act without one.
void UserUpdatesHandler::applyMessageAction(const tl::TL_messageService& message) const
{
    RVModel* m = model();
    // A raw pointer is enough, since the message holds the action for the length of this call. A
    // message without an action changes nothing and is not logged.
    tl::TLMessageAction* action = message.action.data();
    if (!m || !action)
        return;
    Context* owner = context();
    const qint32 org = orgId();
    // Each lookup takes only the peer kind it names: a channel never stands
    // in for the chat of the same number.
    const PeerId peerId = toPeerId(message.toId);
    // With a peer of another kind the pointer stays null, and a chat action then ends in
    // withVersion as a logged miss instead of changing the wrong object.
    RVChat* chat = peerId.type == PeerId::Chat ? m->chat(peerId.id) : nullptr;
    anonymous::RVAnonymousChat* anonymousChat =
        peerId.type == PeerId::AnonymousChat ? m->anonymousChat(peerId.id) : nullptr;
    RVPeerData* peer = m->findPeer(peerId.type, peerId.id);
    // The title and photo actions use this wider pointer because they apply to any peer that is a
    // conversation, not to one kind of chat.
    RVConversationPeer* conversation = peer ? peer->toConversationPeer() : nullptr;
    const char* chatMiss = "chat not found";

    if (tl::TL_messageActionChatCreate* create = action->asMessageActionChatCreate()) {
        // Title and participants are both set before the single peerUpdated call, so whoever
        // reacts to it reads the finished chat and not a half-filled one.
        withVersion(chat, create->version.value, org, "ChatCreate", chatMiss, [&](RVChat* c) {
            c->setTitle(fromTLstring(create->title));
            c->setParticipants(create->participants);
            owner->peerUpdated(c, RVPeerData::ChatUpdateFlags);
        });
    } else if (tl::TL_messageActionChatEditDemocracy* democracy =
                   action->asMessageActionChatEditDemocracy()) {
        withVersion(chat, democracy->version.value, org, "ChatEditDemocracy", chatMiss,
                    [&](RVChat* c) {
                        c->setDemocracy(democracy->democracy.value, true);
                        owner->peerUpdated(c, RVPeerData::ChatUpdateFlags);
                    });
    } else if (tl::TL_messageActionChatAddUsers* add = action->asMessageActionChatAddUsers()) {
        // The participants are added before the conferences are asked for. Only an unknown chat
        // blocks the request: with an old version the list is left alone but the refresh still
        // takes place.
        if (withVersion(chat, add->version.value, org, "ChatAddUsers", chatMiss,
                        [&](RVChat* c) { c->addParticipants(add->participants); })) {
            const qint64 self = m->selfUserId();
            refreshConferenceCalls(
                owner, std::any_of(add->participants.cbegin(), add->participants.cend(),
                                   [self](const QSharedPointer<tl::TLChatParticipant>& p) {
                                       // Null entries are passed over; one entry with the user's
                                       // own id is enough to trigger the refresh.
                                       return p && p->userId.value == self;
                                   }));
        }
    } else if (tl::TL_messageActionChatDeleteUsers* remove =
                   action->asMessageActionChatDeleteUsers()) {
        // Unlike the refresh after an addition, the conference part sits inside the lambda. A late
        // removal message therefore cannot take people, or the conference itself, away after a
        // newer change to the chat.
        withVersion(chat, remove->version.value, org, "ChatDeleteUsers", chatMiss, [&](RVChat* c) {
            c->removeParticipants(userIdsOf(remove->participants));
            QList<CallParticipantId> removed;
            bool self = false;
            for (const QSharedPointer<tl::TLChatParticipant>& p : remove->participants) {
                if (!p)
                    continue;
                removed.append(CallParticipantId(p->userId.value));
                // Once set, the flag stays set for the rest of the loop. With the user's id 5 and
                // entries 5, null, 9, the removed list becomes 5, 9 and self ends true, so the
                // whole conference is dropped.
                self = self || p->userId.value == m->selfUserId();
            }
            removeFromConference(m, peerId, removed, self);
        });
    } else if (tl::TL_messageActionConversationAddAdmins* admins =
                   action->asMessageActionConversationAddAdmins()) {
        // Adding and deleting admins make the same call: the participants in the message are what
        // updateParticipantRoles works from, not which of the two branches was taken.
        withVersion(chat, admins->version.value, org, "ConversationAddAdmins", chatMiss,
                    [&](RVChat* c) { c->updateParticipantRoles(admins->participants); });
    } else if (tl::TL_messageActionConversationDeleteAdmins* admins =
                   action->asMessageActionConversationDeleteAdmins()) {
        withVersion(chat, admins->version.value, org, "ConversationDeleteAdmins", chatMiss,
                    [&](RVChat* c) { c->updateParticipantRoles(admins->participants); });
    } else if (tl::TL_messageActionConversationEditTitle* title =
                   action->asMessageActionConversationEditTitle()) {
        // Only the name is announced, since this action carries no other change to the
        // conversation.
        withVersion(conversation, title->version.value, org, "ConversationEditTitle",
                    "conversation not found", [&](RVConversationPeer* c) {
                        c->setTitle(fromTLstring(title->title));
                        owner->peerUpdated(c, RVPeerData::Name);
                    });
    } else if (tl::TL_messageActionConversationEditPhoto* photo =
                   action->asMessageActionConversationEditPhoto()) {
        withVersion(conversation, photo->version.value, org, "ConversationEditPhoto",
                    "conversation not found", [&](RVConversationPeer* c) {
                        // The photo goes into the model first, and the conversation is given the
                        // object the model returns, not the one from the message.
                        c->setPhotoMedia(m->addPhoto(photo->photo));
                        owner->peerUpdated(c, RVPeerData::Photo);
                    });
    } else if (tl::TL_messageActionAnonymousChatCreate* create =
                   action->asMessageActionAnonymousChatCreate()) {
        // The counterpart of ChatCreate for anonymous chats, with its own participant type and its
        // own set of update flags.
        withVersion(anonymousChat, create->version.value, org, "AnonymousChatCreate",
                    "anonymous chat not found", [&](anonymous::RVAnonymousChat* c) {
                        c->setTitle(fromTLstring(create->title));
                        c->setParticipants(create->participants);
                        owner->peerUpdated(c, RVPeerData::AnonymousChatUpdateFlags);
                    });
    } else if (tl::TL_messageActionAnonymousConversationAddParticipants* add =
                   action->asMessageActionAnonymousConversationAddParticipants()) {
        // Follows the same order and the same old version rule as ChatAddUsers, but finds the user
        // through isSelf, because anonymous participants are not compared with the account's user
        // id.
        if (withVersion(
                anonymousChat, add->version.value, org, "AnonymousConversationAddParticipants",
                chatMiss,
                [&](anonymous::RVAnonymousChat* c) { c->addParticipants(add->participants); })) {
            refreshConferenceCalls(
                owner,
                std::any_of(
                    add->participants.cbegin(), add->participants.cend(),
                    [](const QSharedPointer<tl::anonymous::TLAnonymousConversationParticipant>& p) {
                        return p && isSelf(p->participantId);
                    }));
        }
    } else if (tl::TL_messageActionAnonymousConversationDeleteParticipants* remove =
                   action->asMessageActionAnonymousConversationDeleteParticipants()) {
        withVersion(
            anonymousChat, remove->version.value, org, "AnonymousConversationDeleteParticipants",
            chatMiss, [&](anonymous::RVAnonymousChat* c) {
                c->removeParticipants(participantIdsOf(remove->participants));
                QList<CallParticipantId> removed;
                bool self = false;
                for (const auto& p : remove->participants) {
                    // The id is read below, so an entry without one has to be skipped along with
                    // null entries.
                    if (!p || !p->participantId)
                        continue;
                    const bool own = isSelf(p->participantId);
                    // The call's participant id carries a kind as well as a number. With
                    // anonUserId 7 the user becomes AnonymousSelf with 7 and anyone else Anonymous
                    // with 7; a wrong kind would name a different participant to the conference.
                    removed.append(CallParticipantId(
                        own ? CallParticipantId::AnonymousSelf : CallParticipantId::Anonymous,
                        qint64(p->participantId->anonUserId.value)));
                    self = self || own;
                }
                // Runs after the whole list is read, because self can be settled by the last
                // entry.
                removeFromConference(m, peerId, removed, self);
            });
    } else if (tl::TL_messageActionAnonymousConversationAddAdmins* admins =
                   action->asMessageActionAnonymousConversationAddAdmins()) {
        // As with ordinary chats, both admin actions hand their participants to the same role
        // update.
        withVersion(anonymousChat, admins->version.value, org, "AnonymousConversationAddAdmins",
                    chatMiss, [&](anonymous::RVAnonymousChat* c) {
                        c->updateParticipantRoles(admins->participants);
                    });
    } else if (tl::TL_messageActionAnonymousConversationDeleteAdmins* admins =
                   action->asMessageActionAnonymousConversationDeleteAdmins()) {
        withVersion(anonymousChat, admins->version.value, org, "AnonymousConversationDeleteAdmins",
                    chatMiss, [&](anonymous::RVAnonymousChat* c) {
                        c->updateParticipantRoles(admins->participants);
                    });
    } else if (action->asMessageActionContactJoined()) {
        // This action concerns a person, so only a user peer qualifies. A user who joins is no
        // longer deleted; if the user is unknown, nothing is changed or logged.
        RVUser* user = peerId.type == PeerId::User ? m->user(peerId.id) : nullptr;
        if (user) {
            user->setDeleted(false);
            owner->peerUpdated(user, RVPeerData::Deleted);
        }
    } else if (action->asMessageActionChannelCreate()) {
        // Nothing to change.
    } else if (tl::TL_messageActionCallCreate* create = action->asMessageActionCallCreate()) {
        callAction(org, "CallCreate");
        calls::CallSignalling* signalling = calls::CallSignalling::instance();
        // The state decides here: a call that is outgoing, or has left CONNECTING, is not touched
        // by the announcement of its own creation.
        const calls::CallSignalling::CurrentCall current = signalling->currentCall();
        // Only a call that still rings here ends with its own announcement.
        if (current.state == CONNECTING && current.incoming)
            signalling->stopCall(org, peerId, qint64(create->callId.value), {});
    } else if (tl::TL_messageActionCallFinish* finish = action->asMessageActionCallFinish()) {
        callAction(org, "CallFinish");
        // The current state is not looked at, unlike for CallCreate; the organization, peer and
        // call id tell the signalling which call is meant. The empty last argument names no
        // follow-up peer, and a cancelled call is handled the same way.
        calls::CallSignalling::instance()->stopCall(org, peerId, qint64(finish->callId.value), {});
    } else if (tl::TL_messageActionCallCancel* cancel = action->asMessageActionCallCancel()) {
        callAction(org, "CallCancel");
        calls::CallSignalling::instance()->stopCall(org, peerId, qint64(cancel->callId.value), {});
    } else if (tl::TL_messageActionCallUpgraded* upgraded = action->asMessageActionCallUpgraded()) {
        callAction(org, "CallUpgraded");
        // The last argument is filled in only for this action: it names the chat the call was
        // upgraded to, in the same organization as the message.
        calls::CallSignalling::instance()->stopCall(
            org, peerId, qint64(upgraded->callId.value),
            OrganizationPeerId{org, PeerId{PeerId::Chat, upgraded->chatId.value}});
    } else if (action->asMessageActionConferenceCallFinished() ||
               action->asMessageActionConferenceCallCancelled()) {
        // Finished and cancelled share one path. A null pointer here means cancelled, and the
        // condition above guarantees that the other cast then succeeds, so the call id can be read
        // without a further check.
        tl::TL_messageActionConferenceCallFinished* finished =
            action->asMessageActionConferenceCallFinished();
        // The log uses the GroupCall names, so a search for ConferenceCallFinished will not find
        // these lines.
        callAction(org, finished ? "GroupCallFinished" : "GroupCallCanceled");
        const qint64 callId =
            qint64(finished ? finished->callId.value
                            : action->asMessageActionConferenceCallCancelled()->callId.value);
        // Stopping the call does not depend on the model knowing the conference; the id comparison
        // below guards only the model entry and the invitation.
        calls::CallSignalling::instance()->stopCall(org, peerId, callId, {});
        // A late message of an ended conference leaves a newer one alone.
        ConferenceCall* conference = m->conferenceCall(peerId);
        // If the model holds conference 12 and the message ends 11, both the entry and the
        // invitation stay. The id is compared before the removal, while the pointer is still in
        // use.
        if (conference && conference->id() == callId) {
            m->removeConferenceCall(peerId);
            UiFacade::instance()->hideConferenceCallInvitation();
        }
    } else if (tl::TL_messageActionConferenceCallCreated* created =
                   action->asMessageActionConferenceCallCreated()) {
        // The message's creator, type and start flag are all needed to choose between joining and
        // inviting, so the whole action is passed on.
        conferenceCallCreated(m, org, peerId, *created);
    } else {
        // Reached only when no type above matched. An action that needs no change still has to
        // have its own branch, as ChannelCreate does, or it would be logged here as an error.
        updateslog::write(kUser, AppLog::Error, LogNormal, org,
                          QStringLiteral("[messageAction] unknown action id(0x%1)")
                              .arg(updateslog::typeIdText(action->typeId())));
    }
}

}  // namespace crv::base
