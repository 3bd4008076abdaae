/*
 * Defines the value that identifies a call and the Qt object that carries everything known about
 * the current one. The identity can exist before the server's call id does, and the state, flags
 * and connection texts are then filled in as the call proceeds. The connection setters work on a
 * kind from CallRtc plus an optional subscription id, and create subscription entries on first
 * use. Some inline setters store without any signal, while most defined in the source file emit
 * dataChanged, so a caller that needs listeners to react has to know which one it uses.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/appmanager/meetinginvitationinfo.h"
#include "base/callwatcher.h"
#include "base/model/peerdata.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"
#include "config/callsconfig.h"
#include "voxalin/voxalin.h"

namespace crv {

namespace base {
class ConferenceCall;
class RVPeerData;
}  // namespace base

// The identity of a call: the account's organisation, the conversation and
// the id the server gave the call (0 until known).
class CallId {
public:
    CallId() = default;
    CallId(qint32 accountId, const PeerId& peer, qint64 callId = 0)
        : accountId_(accountId), peer_(peer), callId_(callId)
    {
    }
    // Not explicit, so an organisation and peer key converts to an identity without a call id.
    CallId(const base::OrganizationPeerId& key, qint64 callId = 0)
        : CallId(key.organizationId, key.peerId, callId)
    {
    }

    qint32 accountId() const { return accountId_; }
    const PeerId& peerId() const { return peer_; }
    qint64 callId() const { return callId_; }
    void setCallId(qint64 callId) { callId_ = callId; }

    // With a call id of 0 an identity is either empty or unassigned, depending on whether account
    // and peer are both set; with a call id it is neither.
    bool isEmpty() const { return callId_ == 0 && (accountId_ == 0 || peer_.isEmpty()); }
    bool isUnassigned() const { return callId_ == 0 && accountId_ != 0 && !peer_.isEmpty(); }
    // "<call id, unsigned><rid:<peer id>,orgid:<account id>>".
    QString toString() const;

    // The call id takes part, so an identity taken before the server assigned the id differs from
    // the one afterwards.
    friend bool operator==(const CallId&, const CallId&) = default;

private:
    qint32 accountId_ = 0;
    PeerId peer_;
    qint64 callId_ = 0;
};

// CallEntity keeps -1 while no type has been set; the media role below works the same way.
enum CallTypes : qint32 { Video = 0, Audio = 1, Screen = 2 };

enum CallMediaRole : qint32 { Broadcaster = 0, Viewer = 1, Participant = 2 };

// Single bits, combined in CallEntity's flags_; a new flag needs an unused bit.
enum CallFlags : qint32 {
    Incoming = 0x1,
    Accepted = 0x2,
    InvitationPending = 0x4,
    RemoteOffers = 0x8,
    RemoteVideoDisabled = 0x10,
    RemoteDesktopDisabled = 0x20,
    CameraMuted = 0x40,
    CameraMutedByDesktop = 0x80,
    MicrophoneMuted = 0x100,
    DesktopMuted = 0x200,
    RemoteMediaStream = 0x400,
    Scheduled = 0x800,
    RequestedToSpeak = 0x1000,
    AllowedToSpeak = 0x2000,
    JoinedByToken = 0x4000,
    QuickCall = 0x8000,
};

// Kept in a field separate from CallFlags, so the values overlap and must not be passed to
// testFlags or setFlags.
enum CallConnectionFlags : qint32 { RelayOnly = 0x1, SeparateDesktopTrack = 0x2 };

// The connections of a call.
enum CallRtc : qint32 { P2P = 0, AudioRoom = 1, VideoPublish = 2, VideoSub = 3 };

// Whether a call in this state is going on.
bool isActiveCallState(qint32 state);

// The current call: identity, state, flags, conference data and the texts
// exchanged on its connections. Owned by the call manager; GUI thread only.
class CallEntity : public QObject {
    Q_OBJECT
public:
    // What was exchanged on one connection. The texts are stored as given and not checked.
    struct RtcInfo {
        QString offer;
        QString answer;
        QStringList localCandidates;
        QStringList remoteCandidates;
        QString statistics;
    };

    // One received video, held by its subscription id. Any setter may create the entry, so the
    // participant can still be unset while texts are already there.
    struct Subscription {
        RtcInfo texts;
        // -1 until a substream is chosen.
        qint32 substream = -1;
        bool videoMuted = false;
        base::CallParticipantId participant;
    };

    CallEntity();
    ~CallEntity() override;

    // identity
    const CallId& identity() const { return identity_; }
    // Stores without a signal, as do the setters of call type, media role, conference flag and
    // conference parameters below.
    void setIdentity(const CallId& identity) { identity_ = identity; }
    qint64 callId() const { return identity_.callId(); }
    qint32 accountId() const { return identity_.accountId(); }
    const PeerId& peerId() const { return identity_.peerId(); }
    base::OrganizationPeerId organizationPeerId() const
    {
        return {identity_.accountId(), identity_.peerId()};
    }
    base::OrganizationPeerId peerKey() const { return organizationPeerId(); }

    // lookups through the account's Context
    base::RVPeerData* peer() const;
    base::ConferenceCall* conferenceCall() const;

    // state
    qint32 state() const { return state_; }
    void setState(qint32 state);
    bool isActive() const { return isActiveCallState(state_); }
    // PREACTIVE counts as connecting here, and as active in isActive too.
    bool isConnecting() const { return state_ == CONNECTING || state_ == PREACTIVE; }
    bool isReconnecting() const { return state_ == RECONNECTING; }
    bool isUpgrading() const { return state_ == UPGRADING; }

    // flags
    qint32 flags() const { return flags_; }
    // True when at least one of the given bits is set, not only when all are.
    bool testFlags(qint32 bits) const { return (flags_ & bits) != 0; }
    void setFlags(qint32 bits, bool on);
    bool isIncoming() const { return testFlags(Incoming); }
    bool isAccepted() const { return testFlags(Accepted); }
    bool isScheduled() const { return testFlags(Scheduled); }
    bool isScheduledCall() const { return isScheduled() && !conference_; }
    bool isAwaitingOffer() const;

    bool testConnectionFlags(qint32 bits) const { return (connectionFlags_ & bits) != 0; }
    void setConnectionFlags(qint32 bits, bool on);

    qint32 callType() const { return callType_; }
    void setCallType(qint32 type) { callType_ = type; }
    qint32 mediaRole() const { return mediaRole_; }
    void setMediaRole(qint32 role) { mediaRole_ = role; }

    bool isConference() const { return conference_; }
    void setConference(bool conference) { conference_ = conference; }
    const base::ConferenceCallParams& conferenceParams() const { return params_; }
    // The parameters are kept apart from the conference flag: isModerated and isBroadcast stay
    // false until setConference(true), whatever is set here.
    void setConferenceParams(const base::ConferenceCallParams& params) { params_ = params; }
    bool isModerated() const;
    bool isBroadcast() const;

    bool isOwn() const;
    bool canSpeak() const;
    bool isRequestingToSpeak() const;

    bool isVideoAllowed() const;
    // A camera exists and video is allowed.
    bool isCameraAllowed() const;

    const voxalin::DesktopCaptureSourceId& desktopCaptureSourceId() const { return desktop_; }
    void setDesktopCaptureSourceId(const voxalin::DesktopCaptureSourceId& id);

    const QList<config::TurnConfig>& turnConfigs() const { return turnConfigs_; }
    void setTurnConfigs(const QList<config::TurnConfig>& configs, bool relayOnly);

    // Local Unix time in seconds.
    void activate();
    // 0 until activate is called, which duration and isRatingDue take as never activated.
    qint32 activationTime() const { return activationTime_; }
    // Seconds since activation, counted on the application's clock so that
    // a change of the machine's date moves it not; 0 when never activated.
    qint32 duration() const;

    const QString& joinToken() const { return joinToken_; }
    void setJoinToken(const QString& token);

    // Texts of one connection; kind VideoSub with a subscription id other
    // than 0 works on that subscription's entry.
    QString offer(qint32 kind, qint32 subscriptionId = 0) const;
    void setOffer(qint32 kind, const QString& text, qint32 subscriptionId = 0);
    QString answer(qint32 kind, qint32 subscriptionId = 0) const;
    void setAnswer(qint32 kind, const QString& text, qint32 subscriptionId = 0);
    QStringList localCandidates(qint32 kind, qint32 subscriptionId = 0) const;
    void addLocalCandidate(qint32 kind, const QString& text, qint32 subscriptionId = 0);
    QStringList remoteCandidates(qint32 kind, qint32 subscriptionId = 0) const;
    void addRemoteCandidate(qint32 kind, const QString& text, qint32 subscriptionId = 0);
    void setStatistics(qint32 kind, const QString& text, qint32 subscriptionId = 0);
    void clearRtcInfo(qint32 kind, qint32 subscriptionId = 0);

    base::CallParticipantId subscriptionParticipant(qint32 subscriptionId) const;
    void setSubscriptionParticipant(qint32 subscriptionId,
                                    const base::CallParticipantId& participant);
    qint32 subscriptionSubstream(qint32 subscriptionId) const;
    void setSubscriptionSubstream(qint32 subscriptionId, qint32 substream);
    bool isSubscriptionVideoMuted(qint32 subscriptionId) const;
    void setSubscriptionVideoMuted(qint32 subscriptionId, bool muted);
    qint32 subscriptionIdOf(const base::CallParticipantId& participant) const;
    // Counts map entries, including those a text setter created; the shared VideoSub texts under
    // id 0 are not among them.
    int subscriptionCount() const { return int(subscriptions_.size()); }
    void removeSubscription(qint32 subscriptionId);

    QString report(qint32 kind, bool asJson, qint32 subscriptionId = 0) const;
    QString diagnosticsText() const;

    // The count grows until reset and is one of the conditions of isRatingDue.
    void countDisconnection() { ++disconnections_; }
    qint32 disconnectionCount() const { return disconnections_; }
    bool isRatingDue() const;

    bool isValid() const;
    void reset();

    // Where activation times and durations read the local Unix time in
    // seconds; null restores the application clock (its local time for the
    // activation time, its time with sleeps for durations).
    using LocalTimeSource = qint64 (*)();
    // Best changed while no call is activated: duration subtracts a start value read from the old
    // source, so a switch in between mixes two time bases.
    static void setLocalTimeSource(LocalTimeSource source);

signals:
    // Emitted by setState when the value differs; reset does not emit it.
    void stateChanged(CallStates state);
    void dataChanged();

private:
    const RtcInfo* info(qint32 kind, qint32 subscriptionId) const;
    // Creates a missing subscription entry where info gives null.
    RtcInfo* ensureInfo(qint32 kind, qint32 subscriptionId);

    CallId identity_;
    qint32 callType_ = -1;
    qint32 mediaRole_ = -1;
    qint32 state_ = INACTIVE;
    qint32 flags_ = 0;
    // Separate desktop tracks are on by default, and reset restores the same value.
    qint32 connectionFlags_ = SeparateDesktopTrack;
    bool conference_ = false;
    base::ConferenceCallParams params_;
    voxalin::DesktopCaptureSourceId desktop_;
    qint32 activationTime_ = 0;
    // durationMs() at activation
    qint64 activationMs_ = 0;
    QList<config::TurnConfig> turnConfigs_;
    QString joinToken_;
    // Indexed by CallRtc. The size has to follow that enum, and the range checks in the source
    // file take P2P as the first and VideoSub as the last kind.
    RtcInfo texts_[4];
    // Ordered by id, which fixes the order of the diagnostics and which entry subscriptionIdOf
    // finds first.
    QMap<qint32, Subscription> subscriptions_;
    qint32 disconnections_ = 0;
};

}  // namespace crv

// Has to stand outside the namespace, because the macro specialises a Qt template; it lets the
// state travel in a QVariant.
Q_DECLARE_METATYPE(crv::CallStates)
