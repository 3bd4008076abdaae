#pragma once

#include "base/appmanager/meetinginvitationinfo.h"
#include "base/model/calleruser.h"
#include "base/model/rvmodel.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QtGlobal>

#include <memory>

namespace tl::calls::conference {
class TLCallParticipantState;
class TLConferenceCallParticipant;
class TLInputConferenceParticipant;
class TL_conferenceCallFullInfo;
}  // namespace tl::calls::conference

namespace crv::base {

class ConferenceCall;
class ConferenceCallSubscriber;
class RVPeerData;

// One participant of a conference call with its ten state flags. Shared by
// the call's map and whoever shows it; GUI thread only.
class ConferenceCallParticipant {
public:
    enum Flag : qint32 {
        IsConnected = 1,
        IsVideoPublished = 2,
        IsCameraMuted = 4,
        IsScreenMuted = 8,
        IsSvcEnabled = 16,
        IsAudioMuted = 32,
        IsRequestedToSpeak = 64,
        IsAllowedToSpeak = 128,
        IsSpeaking = 256,
        IsLeaving = 512,
    };

    // None of them logs or notifies.
    ConferenceCallParticipant(
        ConferenceCall* call,
        const QSharedPointer<tl::calls::conference::TLConferenceCallParticipant>& participant);
    ConferenceCallParticipant(
        ConferenceCall* call, const CallParticipantId& id,
        const QSharedPointer<tl::calls::conference::TLCallParticipantState>& state);
    ConferenceCallParticipant(ConferenceCall* call, const CallParticipantId& id, qint32 state);
    virtual ~ConferenceCallParticipant();

    ConferenceCallParticipant(const ConferenceCallParticipant&) = delete;
    ConferenceCallParticipant& operator=(const ConferenceCallParticipant&) = delete;

    // The state word of a protocol state; 0 for a null pointer.
    static qint32 stateFromTL(
        const QSharedPointer<tl::calls::conference::TLCallParticipantState>& state);
    // The log's name of a single flag.
    static QString flagName(qint32 flag);

    const CallParticipantId& id() const { return id_; }
    qint32 state() const { return state_; }
    ConferenceCall* call() const { return call_; }
    qint64 callId() const;

    bool isConnected() const { return state_ & IsConnected; }
    bool isVideoPublished() const { return state_ & IsVideoPublished; }
    bool isCameraMuted() const { return state_ & IsCameraMuted; }
    bool isScreenMuted() const { return state_ & IsScreenMuted; }
    bool isSvcEnabled() const { return state_ & IsSvcEnabled; }
    bool isAudioMuted() const { return state_ & IsAudioMuted; }
    bool isRequestedToSpeak() const { return state_ & IsRequestedToSpeak; }
    bool isAllowedToSpeak() const { return state_ & IsAllowedToSpeak; }
    bool isSpeaking() const { return state_ & IsSpeaking; }
    bool isLeaving() const { return state_ & IsLeaving; }
    // Video published and not both camera and screen muted.
    bool hasActiveVideo() const;
    // Camera and screen both muted.
    bool isVideoMuted() const;

    bool isSelf() const;
    bool isInitiator() const;

    // The user record once the model has it (then kept); until then the
    // participant's unknown-user stand-in, not kept.
    CallerUser* callerUser();
    QSharedPointer<tl::calls::conference::TLInputConferenceParticipant> inputParticipant() const;

    // False, doing nothing, for flag 0 or a flag already at `on`; else logs
    // (after the first setState) and tells the call's subscribers.
    bool updateState(qint32 flag, bool on, bool notify);
    bool setFlag(qint32 flag, bool on) { return updateState(flag, on, true); }
    // Flag by flag, then one onParticipantStateChanged when the word changed.
    void setState(qint32 state);
    void applyTLState(const QSharedPointer<tl::calls::conference::TLCallParticipantState>& state);

private:
    void notifyFlag(qint32 flag, bool on);

    ConferenceCall* call_;
    CallerUser* caller_ = nullptr;
    std::unique_ptr<CallerUserUnknown> unknownCaller_;
    CallParticipantId id_;
    qint32 state_ = 0;
    bool logChanges_ = false;
};

using ConferenceCallParticipantPtr = QSharedPointer<ConferenceCallParticipant>;
using ConferenceCallParticipants = QMap<CallParticipantId, ConferenceCallParticipantPtr>;

// The organisation and the conversation a call runs in.
struct ConferenceCallPeerKey {
    qint32 organizationId = 0;
    PeerId peer;

    friend bool operator==(const ConferenceCallPeerKey& a, const ConferenceCallPeerKey& b)
    {
        return a.organizationId == b.organizationId && a.peer == b.peer;
    }
};

// A conference call running in a chat or an anonymous chat, with its
// participants and its observers. Owned by the model; GUI thread only.
class ConferenceCall : public RVModelObject {
public:
    ConferenceCall(RVModel* model, const ConferenceCallType& type, qint64 id, const PeerId& chat,
                   const CallParticipantId& initiator, qint32 version);
    // Tells every subscriber and detaches it.
    virtual ~ConferenceCall();

    ConferenceCall(const ConferenceCall&) = delete;
    ConferenceCall& operator=(const ConferenceCall&) = delete;

    qint64 id() const { return id_; }
    qint32 version() const { return version_; }
    // Null until the first participant list or increment.
    const ConferenceCallParticipants* participants() const { return participants_.get(); }
    int participantCount() const { return participants_ ? int(participants_->size()) : 0; }

    const ConferenceCallType& callType() const { return type_; }
    bool isModerated() const { return type_.type() == ConferenceCallType::Moderated; }
    bool isBroadcast() const { return type_.type() == ConferenceCallType::Broadcast; }
    bool videoAllowed() const { return type_.videoAllowed(); }
    bool defaultAllowedToSpeak() const { return type_.defaultAllowedToSpeak(); }
    void setCallType(const ConferenceCallType& type);

    const PeerId& chatPeerId() const { return chat_; }
    RVPeerData* peer() const;
    ConferenceCallPeerKey peerKey() const;
    // A scheduled meeting of the model has this chat.
    bool isMeetingCall() const;

    const CallParticipantId& initiator() const { return initiator_; }
    ConferenceCallParticipantPtr initiatorParticipant() const;
    // The record of the initiator; null when the model lacks it.
    CallerUser* initiatorCaller() const;
    bool isOwn() const;

    ConferenceCallParticipantPtr participant(const CallParticipantId& id) const;
    ConferenceCallParticipantPtr selfParticipant() const;
    CallParticipantId selfParticipantId() const;

    int videoPublishedCount() const;
    // Less one when the own participant shows video.
    int activeVideoCount() const;
    bool hasUnmutedParticipants() const;

    // Equal to the version, or the next one (which becomes the version).
    bool acceptVersion(qint32 version);
    // Null for a participant that is not connected; an existing one is
    // returned unchanged.
    ConferenceCallParticipantPtr addParticipant(
        const QSharedPointer<tl::calls::conference::TLConferenceCallParticipant>& participant);
    void removeParticipant(const CallParticipantId& id);
    // Replaces the participants by the server's list, telling exactly what
    // changed.
    void applyFullInfo(const tl::calls::conference::TL_conferenceCallFullInfo& info,
                       qint32 version);
    // Asks for the full participant list after a refused version.
    void requestFullInfo();

    void addSubscriber(ConferenceCallSubscriber* subscriber);
    void removeSubscriber(ConferenceCallSubscriber* subscriber);

    // Calls `notify` on a copy of the subscriber set, skipping those that an
    // earlier call detached.
    template <typename Fn>
    void notifySubscribers(Fn notify)
    {
        if (subscribers_.isEmpty())
            return;
        const QSet<ConferenceCallSubscriber*> copy = subscribers_;
        for (ConferenceCallSubscriber* subscriber : copy) {
            if (subscribers_.contains(subscriber))
                notify(subscriber);
        }
    }
    // The same for the participant of the map under `id`; nothing when it
    // is no longer there.
    template <typename Fn>
    void notifyParticipant(const CallParticipantId& id, Fn notify)
    {
        if (subscribers_.isEmpty())
            return;
        const ConferenceCallParticipantPtr held = participant(id);
        if (!held)
            return;
        notifySubscribers([&](ConferenceCallSubscriber* s) { notify(s, held); });
    }

private:
    ConferenceCallParticipants& ensureParticipants();

    ConferenceCallType type_;
    qint64 id_;
    PeerId chat_;
    CallParticipantId initiator_;
    qint32 version_;
    std::unique_ptr<ConferenceCallParticipants> participants_;
    QSet<ConferenceCallSubscriber*> subscribers_;
};

// Watches one call at a time. Attaches through setConferenceCall and detaches
// in its destructor; every notification has an empty default body.
class ConferenceCallSubscriber {
public:
    ConferenceCallSubscriber() = default;
    ConferenceCallSubscriber(const ConferenceCallSubscriber&) = delete;
    ConferenceCallSubscriber& operator=(const ConferenceCallSubscriber&) = delete;
    virtual ~ConferenceCallSubscriber();

    virtual void onParticipantConnected(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantLeaving(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantDisconnected(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantVideoPublishedChanged(
        const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantVideoMuteChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantAudioMuteChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantCameraMuteChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantScreenMuteChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantRequestToSpeakChanged(
        const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantAllowedToSpeakChanged(
        const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantSpeakingChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantStateChanged(const ConferenceCallParticipantPtr& participant);
    virtual void onParticipantsChanged();
    virtual void onConferenceCallDestroyed();
    virtual void onConferenceCallChanged();

    ConferenceCall* conferenceCall() const { return call_; }
    // Leaves the old call, joins the new one (either may be null) and tells
    // onConferenceCallChanged; the same call does nothing.
    void setConferenceCall(ConferenceCall* call);

private:
    ConferenceCall* call_ = nullptr;
};

}  // namespace crv::base
