/*
 * Converts the server's answers about meeting links and call links into one common description of
 * an invitation, and converts that description back into chat records the model can hold as
 * placeholders. Absent or unexpected peer, call and call type objects become fixed fallback values
 * instead of errors, so users of the result test ids for 0. The ids decide which conversation is
 * looked up, and the token travels on into the placeholder record.
 */
#include "base/appmanager/meetinginvitationinfo.h"

#include "base/model/tltext.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

namespace crv::base {
namespace {

namespace conf = tl::calls::conference;

// A null pointer or another subtype gives call id 0, which isNull() reports as no running call.
// The type passed with it equals the default of MeetingInvitationInfo::call_, so both ways to "no
// call" look the same.
InvitationCallInfo callOf(const QSharedPointer<conf::TLConferenceCallInfo>& info)
{
    if (conf::TL_conferenceCallInfo* call = info ? info->asConferenceCallInfo() : nullptr)
        return InvitationCallInfo(qint64(call->callId.value), ConferenceCallType(call->type));
    return InvitationCallInfo(0, ConferenceCallType(ConferenceCallType::Democracy, false, true));
}

}  // namespace

// Each as...() result is tested in turn, and a null peer fails both tests and yields the empty id.
PeerId conferencePeerId(const QSharedPointer<conf::TLConferencePeer>& peer)
{
    if (conf::TL_conferencePeerChat* chat = peer ? peer->asConferencePeerChat() : nullptr)
        return PeerId{PeerId::Chat, qint64(chat->chatId.value)};
    if (conf::TL_conferencePeerAnonymousChat* anonymous =
            peer ? peer->asConferencePeerAnonymousChat() : nullptr)
        return PeerId{PeerId::AnonymousChat, qint64(anonymous->anonChatId.value)};
    return PeerId{};
}

ConferenceCallType::ConferenceCallType(const QSharedPointer<conf::TLConferenceCallType>& type)
    : type_(Broadcast), videoAllowed_(true), defaultAllowedToSpeak_(false)
{
    // The initial values describe a broadcast, and they remain for a null pointer or any type not
    // tested here: video allowed, no speaking by default. A democracy has its speaking flag set to
    // true here, while a moderated call reads both flags from the server.
    if (conf::TL_conferenceCallTypeDemocracy* democracy =
            type ? type->asConferenceCallTypeDemocracy() : nullptr) {
        type_ = Democracy;
        videoAllowed_ = democracy->videoAllowed.value;
        defaultAllowedToSpeak_ = true;
    } else if (conf::TL_conferenceCallTypeModerated* moderated =
                   type ? type->asConferenceCallTypeModerated() : nullptr) {
        type_ = Moderated;
        videoAllowed_ = moderated->videoAllowed.value;
        defaultAllowedToSpeak_ = moderated->defaultAllowedToSpeak.value;
    }
}

QSharedPointer<conf::TLInputConferenceCallParameters> ConferenceCallType::toTL() const
{
    // Democracy is served by the default branch, so the result is never null. A moderated call
    // without video where all may speak is sent as (false, true).
    switch (type_) {
        case Moderated:
            return QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
                tl::core::TLBool(videoAllowed_), tl::core::TLBool(defaultAllowedToSpeak_));
        case Broadcast:
            return QSharedPointer<conf::TL_inputConferenceCallParametersBroadcast>::create();
        default:
            return QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                tl::core::TLBool(videoAllowed_));
    }
}

// The peer is marked as a chat even when the meeting has none; its id is then 0, which hasPeer()
// and openInvitation() test instead of the type. An absent start time also becomes 0.
MeetingInvitationInfo::MeetingInvitationInfo(
    const QString& token, const tl::calls::scheduled::meeting::TL_invitationInfo& info)
    : token_(token),
      isMeeting_(true),
      isJoined_(info.isJoined.value),
      title_(fromTLstring(info.title)),
      meetingId_(qint64(info.meetingId.value)),
      peer_{PeerId::Chat, qint64(info.chatId.value)},
      startAt_(info.startAt ? qint64(info.startAt->timestamp().value) : 0),
      call_(callOf(info.callInfo))
{
}

// isMeeting_, isJoined_, meetingId_ and startAt_ keep their defaults of false and 0, which sends
// the answer past both meeting branches of openInvitation(). The peer may be a chat, an anonymous
// chat or empty.
MeetingInvitationInfo::MeetingInvitationInfo(
    const QString& token, const tl::conversation::TL_conferenceCallInvitationTokenInfo& info)
    : token_(token),
      title_(fromTLstring(info.chatTitle)),
      peer_(conferencePeerId(info.peer)),
      call_(callOf(info.callInfo))
{
}

QSharedPointer<tl::TLChat> invitationChat(const MeetingInvitationInfo& info)
{
    // The arguments are matched by position, and several neighbours share a type, so a swap could
    // compile unnoticed. This record holds a 32-bit chat id, hence the narrowing cast. The
    // outsider role marks the user as not being a member yet.
    return QSharedPointer<tl::TL_chatPublic>::create(
        tl::core::TLint(qint32(info.chatId())), tl::core::TLstring(info.title()),
        tl::core::TLstring(QString()), QSharedPointer<tl::TL_roleOutsider>::create(),
        tl::core::TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), tl::core::TLint(0),
        tl::core::TLint(0), tl::core::TLint(0),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(),
        tl::core::TLstring(info.token()),
        QSharedPointer<tl::messages::TL_writePolicyAllowedWhileCall>::create());
}

QSharedPointer<tl::anonymous::TLAnonymousChat> invitationAnonymousChat(
    const MeetingInvitationInfo& info)
{
    namespace an = tl::anonymous;
    // Here the id keeps its full 64 bits, unlike in invitationChat(). The token is the next to
    // last argument, before an empty string map; the empty string further up is a different field.
    return QSharedPointer<an::TL_anonymousChatGroupPublic>::create(
        tl::core::TLlong(quint64(info.chatId())), tl::core::TLstring(info.title()),
        QSharedPointer<tl::TL_photoEmpty>::create(), QSharedPointer<tl::TL_roleOutsider>::create(),
        QSharedPointer<an::TL_anonymousChatStateNormal>::create(), tl::core::TLint(0),
        tl::core::TLint(0), tl::core::TLstring(QString()),
        QSharedPointer<tl::messages::TL_writePolicyAllowedWhileCall>::create(),
        tl::core::TLstring(info.token()),
        tl::core::TLTypeBoxed<tl::core::TLmap<tl::core::TLstring, tl::core::TLstring>>());
}

}  // namespace crv::base
