#pragma once

#include <QSharedPointer>
#include <QString>

#include "base/values/peerid.h"

namespace tl::calls::conference {
class TLConferenceCallInfo;
class TLConferenceCallType;
class TLConferencePeer;
class TLInputConferenceCallParameters;
}  // namespace tl::calls::conference
namespace tl::calls::scheduled::meeting {
class TL_invitationInfo;
}
namespace tl::conversation {
class TL_conferenceCallInvitationTokenInfo;
}
namespace tl {
class TLChat;
}  // namespace tl
namespace tl::anonymous {
class TLAnonymousChat;
}

namespace crv::base {

class ConferenceCall;

// The conversation a conference call runs in: a chat or an anonymous chat;
// an empty id for any other peer.
PeerId conferencePeerId(const QSharedPointer<tl::calls::conference::TLConferencePeer>& peer);

// How a conference call lets its participants speak and show video.
class ConferenceCallType {
public:
    enum Type : qint32 { Democracy = 0, Moderated = 1, Broadcast = 2 };

    ConferenceCallType(Type type, bool videoAllowed, bool defaultAllowedToSpeak)
        : type_(type), videoAllowed_(videoAllowed), defaultAllowedToSpeak_(defaultAllowedToSpeak)
    {
    }
    explicit ConferenceCallType(
        const QSharedPointer<tl::calls::conference::TLConferenceCallType>& type);

    Type type() const { return type_; }
    bool videoAllowed() const { return videoAllowed_; }
    bool defaultAllowedToSpeak() const { return defaultAllowedToSpeak_; }

    // The creation parameters of a call of this kind: a democracy sends only
    // videoAllowed, a broadcast nothing.
    QSharedPointer<tl::calls::conference::TLInputConferenceCallParameters> toTL() const;

private:
    Type type_;
    bool videoAllowed_;
    bool defaultAllowedToSpeak_;
};

// What the user chose when starting a call.
class ConferenceCallParams {
public:
    ConferenceCallParams(const ConferenceCallType& type, bool cameraOn)
        : type_(type), cameraOn_(cameraOn)
    {
    }

    const ConferenceCallType& type() const { return type_; }
    bool cameraOn() const { return cameraOn_; }

private:
    ConferenceCallType type_;
    bool cameraOn_;
};

// The conference call running in a conversation; id 0 when none runs.
class InvitationCallInfo {
public:
    InvitationCallInfo(qint64 callId, const ConferenceCallType& type) : callId_(callId), type_(type)
    {
    }

    bool isNull() const { return callId_ == 0; }
    qint64 callId() const { return callId_; }
    const ConferenceCallType& type() const { return type_; }

private:
    qint64 callId_;
    ConferenceCallType type_;
};

// What a meeting or call invitation link tells before joining.
class MeetingInvitationInfo {
public:
    MeetingInvitationInfo() = default;
    // The answer about a meeting link.
    MeetingInvitationInfo(const QString& token,
                          const tl::calls::scheduled::meeting::TL_invitationInfo& info);
    // The answer about a call link.
    MeetingInvitationInfo(const QString& token,
                          const tl::conversation::TL_conferenceCallInvitationTokenInfo& info);

    QString token() const { return token_; }
    bool isTokenEmpty() const { return token_.isEmpty(); }
    bool isMeeting() const { return isMeeting_; }
    bool isJoined() const { return isJoined_; }
    bool hasPeer() const { return peer_.id != 0; }
    bool isAnonymousChat() const { return peer_.type == PeerId::AnonymousChat; }
    QString title() const { return title_; }
    qint64 meetingId() const { return meetingId_; }
    PeerId peerId() const { return peer_; }
    qint64 chatId() const { return peer_.id; }
    qint64 startAt() const { return startAt_; }
    const InvitationCallInfo& call() const { return call_; }

private:
    QString token_;
    bool isMeeting_ = false;
    bool isJoined_ = false;
    QString title_;
    qint64 meetingId_ = 0;
    PeerId peer_{PeerId::None, 0};
    qint64 startAt_ = 0;
    InvitationCallInfo call_{0, ConferenceCallType(ConferenceCallType::Democracy, false, true)};
};

// The record of the invitation's group as an outsider sees it: the title
// and the token, no photo, no role, writing allowed while a call runs.
QSharedPointer<tl::TLChat> invitationChat(const MeetingInvitationInfo& info);

// The record of the invitation's anonymous chat as a guest sees it: the
// title and the token, no role, normal state, writing allowed while a call
// runs.
QSharedPointer<tl::anonymous::TLAnonymousChat> invitationAnonymousChat(
    const MeetingInvitationInfo& info);

// A running call of the model with the invitation it is joined from; a call
// found in the model pairs with a default invitation.
struct JoinableConferenceCall {
    ConferenceCall* call = nullptr;
    MeetingInvitationInfo invitation;
};

}  // namespace crv::base
