/*
 * Runs the one call the application can have at a time, one-to-one or conference, as a state
 * machine around a single CallEntity record. User actions, server signals and connection events
 * check that record, change it and end in setState(), whose change signal runs
 * onCallStateChanged() directly to handle timers, watchers and teardown. Connection events arrive
 * queued, so the handlers check again which call and connection they belong to. Offers, answers
 * and candidates are stored in the record before they are sent or applied, which lets one that
 * comes early wait for the user or the server. A call that ends passes through DISCONNECTING or
 * ERROR, or goes straight to INACTIVE, where the record is logged, rated and reset.
 */
#include "calls/callsmanager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/runtimeconfig.h"

namespace crv::calls {

namespace {

constexpr char kLog[] = "calls::manager";
constexpr int kPeerCallStateChanged = 0x10;

// The labels that checkRemoteOffer() and checkRemoteAnswer() look for in the other side's session
// description. They are matched as plain text, so a changed spelling would make the other side's
// tracks go unnoticed.
constexpr QLatin1StringView kMediaStreamLabel("CRVSK-media-stream");
constexpr QLatin1StringView kCameraTrackLabel("CRVSK-camera-track");
constexpr QLatin1StringView kScreencastTrackLabel("CRVSK-screencast-track");
constexpr QLatin1StringView kFakeCameraTrackLabel("CRVSK-fake-camera-track");

// Made on first use by instance() and cleared by the destructor, so it never points to a deleted
// manager.
CallsManager* theManager = nullptr;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

// A line of the call summary: no time stamp, level or category.
template <typename... Args>
void summaryLine(const Args&... args)
{
    AppLog::instance()->msgv(nullptr, AppLog::None, false, LogExtended, args...);
}

// The session description of an offer or answer payload; empty when none.
QString sdpOf(const QString& payload)
{
    // Text that is not JSON, a JSON array and an object without the key all yield an undefined
    // value here, so a malformed payload ends as an empty string and needs no error path of its
    // own.
    const QJsonValue sdp =
        QJsonDocument::fromJson(payload.toUtf8()).object().value(QStringLiteral("sdpMessage"));
    return sdp.isString() ? sdp.toString() : QString();
}

void setLibraryStatistics(bool enabled)
{
    if (voxalin::IRtcManager* manager = voxalin::GetRtcManager())
        manager->setStatsEnabled(enabled);
}

// A late event of the one-to-one connection released when the call went on
// as a conference: its queued signals still arrive.
bool releasedOneToOne(const CallEntity& call, qint32 kind)
{
    return kind == P2P && call.isConference();
}

}  // namespace

// Closes the connection at once but leaves the object to the event loop, so code still running in
// one of the proxy's methods does not lose it underfoot.
void CallsManager::ProxyDeleter::operator()(RtcProxy* proxy) const
{
    proxy->closeConnection();
    proxy->deleteLater();
}

CallsManager::CallsManager()
    : call_(std::make_unique<CallEntity>()),
      p2p_(std::make_unique<RtcProxy>(P2P)),
      audioRoom_(std::make_unique<RtcProxy>(AudioRoom)),
      publisher_(std::make_unique<RtcProxy>(VideoPublish))
{
    callTimeoutTimer_.setSingleShot(true);
    // A coarse timer this long rounds to whole seconds: both sides of an
    // unanswered call would time out at once, and the callee's drop could
    // end it as declined.
    callTimeoutTimer_.setTimerType(Qt::PreciseTimer);
    // The overload without arguments drops with DropForAll, so an unanswered call or one that
    // cannot reconnect ends for everybody.
    connect(&callTimeoutTimer_, &QTimer::timeout, this, qOverload<>(&CallsManager::dropCall));
    connect(&pingTimer_, &QTimer::timeout, this, [] { CallsRpcSender::instance()->sendPing(); });
    durationTimer_.setInterval(callsTimings().durationTick);
    connect(&durationTimer_, &QTimer::timeout, this, &CallsManager::reportCallPeer);
    // Direct, so the whole reaction to a state has run by the time setState() returns. Code after
    // setState(INACTIVE) therefore finds the record already reset, and what a handler reads must
    // be set before the state is.
    connect(call_.get(), &CallEntity::stateChanged, this, &CallsManager::onCallStateChanged,
            Qt::DirectConnection);
    wireProxy(p2p_.get());
    wireProxy(audioRoom_.get());
    wireProxy(publisher_.get());

    // Queued connections copy their arguments by registered type. Without the registration Qt
    // cannot queue a signal that carries one of these and drops it with a warning.
    qRegisterMetaType<voxalin::VideoRendererPtr>("voxalin::VideoRendererPtr");
    qRegisterMetaType<voxalin::VideoRendererType>("voxalin::VideoRendererType");
    qRegisterMetaType<CallRtc>("CallRtc");
    qRegisterMetaType<tsubscriptionid>("tsubscriptionid");

    // Both hooks capture this manager, which is why the destructor has to clear them before
    // anything else goes.
    CallWatcher::setHooks({[this] { return call_.get(); }, [this] { deactivate(); }});
}

CallsManager::~CallsManager()
{
    CallWatcher::clearHooks();
    resetManager();
    // A manager that was not made through instance() must not clear the pointer to the one that
    // was.
    if (theManager == this)
        theManager = nullptr;
}

CallsManager* CallsManager::instance()
{
    if (!theManager)
        theManager = new CallsManager();
    return theManager;
}

// Lets callers ask for the manager without making one, as instance() would.
bool CallsManager::exists()
{
    return theManager != nullptr;
}

void CallsManager::deleteInstance()
{
    // The pointer is cleared by the destructor: what its reset reaches
    // through `instance()` finds the manager going, not a new one.
    delete theManager;
}

// Returns a borrowed pointer that the manager keeps owning. The subscription id counts for
// VideoSub alone; an unknown id or kind gives null, so callers that pass either must check.
RtcProxy* CallsManager::proxy(qint32 kind, tsubscriptionid subscriptionId) const
{
    switch (kind) {
        case P2P:
            return p2p_.get();
        case AudioRoom:
            return audioRoom_.get();
        case VideoPublish:
            return publisher_.get();
        case VideoSub: {
            const auto found = subscriptions_.find(subscriptionId);
            return found == subscriptions_.end() ? nullptr : found->second.get();
        }
        default:
            return nullptr;
    }
}

// A copy of the ids, so the caller may remove subscriptions while going through the list.
QList<tsubscriptionid> CallsManager::subscriptions() const
{
    QList<tsubscriptionid> ids;
    for (const auto& entry : subscriptions_)
        ids.append(entry.first);
    return ids;
}

// A one-to-one call has all its video on a single connection, while a conference splits it: local
// video comes from the publisher and each remote camera from its own subscription. In a conference
// RemoteVideo with id 0 and RemoteDesktopVideo with any id give null;
// forEachSubscriptionRenderer() is what hands out the shared screens.
voxalin::VideoRendererPtr CallsManager::renderer(voxalin::VideoRendererType type,
                                                 tsubscriptionid subscriptionId) const
{
    RtcProxy* connection = nullptr;
    if (!call_->isConference()) {
        connection = p2p_.get();
    } else if (type == voxalin::LocalVideo || type == voxalin::LocalDesktopVideo) {
        connection = publisher_.get();
    } else if (type == voxalin::RemoteVideo && subscriptionId != 0) {
        connection = proxy(VideoSub, subscriptionId);
    }
    return connection ? connection->renderer(type) : voxalin::VideoRendererPtr();
}

void CallsManager::forEachSubscriptionRenderer(const SubscriptionRendererCallback& callback) const
{
    for (const auto& [id, connection] : subscriptions_) {
        if (!connection)
            continue;
        // The camera renderer is passed on even when it is null, the screen renderer just when
        // there is one, so a callback has to accept a null for RemoteVideo. It runs inside the
        // loop over the map and must not remove subscriptions; for that, go through the ids of
        // subscriptions().
        callback(id, connection->renderer(voxalin::RemoteVideo), voxalin::RemoteVideo);
        if (voxalin::VideoRendererPtr desktop = connection->renderer(voxalin::RemoteDesktopVideo))
            callback(id, desktop, voxalin::RemoteDesktopVideo);
    }
}

// Called by the duration timer and at the end of every state change, so those who watch the peer
// learn of both. A missing context, model or peer means there is nobody to tell.
void CallsManager::reportCallPeer()
{
    base::Context* context = base::Context::find(call_->accountId());
    if (!context || !context->model())
        return;
    const PeerId& peer = call_->peerId();
    if (base::RVPeerData* data = context->model()->findPeer(peer.type, peer.id))
        context->peerUpdated(data, kPeerCallStateChanged);
}

void CallsManager::dropCall()
{
    dropCall(DropForAll);
}

void CallsManager::dropCall(CallDropType dropType)
{
    if (!call_->isActive())
        return;
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("call was dropped ( [callId] = %1, [call duration] = %2 )")
                .arg(call_->identity().toString())
                .arg(call_->duration()));

    // Ending a call for everybody first looks for a scheduled meeting in the same chat. If there
    // is one, finishing that meeting takes the place of the drop request, and the loop stops at
    // the first match, which is the one with the lowest id.
    if (dropType == DropForAll) {
        base::Context* context = base::Context::find(call_->accountId());
        if (context && context->model() && context->apiWrapper()) {
            // The map behind the list keeps the meetings in id order.
            for (const base::meetings::ScheduledMeeting* meeting :
                 context->model()->scheduledMeetings()) {
                if (meeting->chatId() != call_->peerId().id)
                    continue;
                // Copied because the reply comes later, when the meeting object may no longer
                // exist.
                const quint64 id = meeting->id();
                context->apiWrapper()->finishScheduledMeeting(
                    id,
                    [id] {
                        AppLog::instance()->msgv(kLog, AppLog::Info, true, LogNormal,
                                                 "Scheduled meeting finished [ id =", id, "]");
                    },
                    nullptr);
                call_->setState(DISCONNECTING);
                return;
            }
        }
    }

    // An owner who only leaves a moderated conference does not end it: the conference is asked to
    // become a Democracy, and this call stays in SWITCHING_TO_REGULAR instead of DISCONNECTING.
    // With DropForAll the same owner passes by this branch.
    if (call_->isConference() && call_->isModerated() && call_->isOwn() && dropType == DropLeave) {
        // The state waits here for the server's change notice.
        if (call_->callId() != 0)
            CallsRpcSender::instance()->sendConferenceCallSetType(
                base::ConferenceCallType::Democracy);
        call_->setState(SWITCHING_TO_REGULAR);
        return;
    }

    // An id of 0 means the server has not named the call yet, so there is nothing it could be
    // asked to drop.
    if (call_->callId() != 0)
        CallsRpcSender::instance()->sendDrop();
    call_->setState(DISCONNECTING);
}

// dropCall() alone leaves the call in DISCONNECTING until the delayed follow-up. Setting INACTIVE
// here skips that wait, and the pending follow-up then finds a newer state serial and does
// nothing.
void CallsManager::deactivate()
{
    dropCall(DropForAll);
    call_->setState(INACTIVE);
}

void CallsManager::setErrorState()
{
    setErrorState(true);
}

void CallsManager::setErrorState(bool dropCall)
{
    // A call that is not active has no failure to report, so callers that prepare a call must set
    // CONNECTING before they can fail through here.
    if (!call_->isActive())
        return;
    // The drop goes out before the state changes, while the record still names the call at the
    // server.
    if (dropCall && !call_->identity().isUnassigned() && call_->callId() != 0)
        CallsRpcSender::instance()->sendDrop();
    call_->setState(ERROR);
}

void CallsManager::stopCall(const CallId& callId, const base::OrganizationPeerId& newPeer)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("stop call  ( [callId] = %1 )").arg(callId.toString()));
    // An empty id stands for whatever call is current; any other id must match exactly, so a late
    // stop for an earlier call leaves the present one alone.
    if (!callId.isEmpty() && callId != call_->identity())
        return;
    // A conference that publishes video is ended at once. It cannot rely on the delayed end,
    // because startFollowUp() skips a conference whose publisher is still started.
    if (call_->isConference() && publisher_->isStarted() && call_->state() != INACTIVE) {
        publisher_->releaseConnection();
        call_->setState(INACTIVE);
        return;
    }
    // A new peer means the call goes on as a conference in that chat. The state is set first, so
    // the old connection and requests are dropped while the record still names the old call. The
    // new identity, with id 0 for now, is what joinConferenceCall() compares with its conference
    // to recognise the upgrade.
    if (newPeer.organizationId != 0 && newPeer.peerId.type != PeerId::None) {
        call_->setState(UPGRADING);
        call_->setIdentity(CallId(newPeer, 0));
        return;
    }
    // A call that is already upgrading is left waiting for its conference; a second stop must not
    // turn the upgrade into an end.
    if (call_->isActive() && !call_->isUpgrading()) {
        call_->setState(DISCONNECTING);
        return;
    }
    // The idle record can still hold a conference invitation written by
    // signalingJoinableConferenceCall(), and this clears it. The flags are read before the reset
    // so that just a real change of mute state is signalled.
    if (call_->state() == INACTIVE) {
        const MuteState before = muteState();
        resetIdleRecord();
        reportMuteChanges(before);
    }
}

void CallsManager::onCallStateChanged(CallStates state)
{
    // The serial goes up before anything else, so that startFollowUp() notes the number of this
    // very change. Watchers are told next, before the work below, and on INACTIVE they therefore
    // still see the ended call's record.
    ++stateSerial_;
    CallWatcher::notifyAll(state);

    const config::RuntimeConfig& runtime = config::runtimeConfig();
    // The configured time is in seconds and the timer takes milliseconds: 45 becomes 45000.
    const int acceptTimeoutMs = runtime.acceptTimeout * 1000;
    switch (state) {
        case INACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: INACTIVE");
            setLibraryStatistics(false);
            // The summary and the rating both read the record of the ended call, so they have to
            // come before resetManager() empties it.
            writeSummary();
            offerRating();
            {
                // The reset changes the mute flags without a signal. Comparing them with the
                // values from before tells the listeners of the microphone and camera, and stays
                // silent when both are the same.
                const MuteState before = muteState();
                resetManager();
                reportMuteChanges(before);
            }
            break;
        case CONNECTING: {
            logLine(AppLog::Info, LogExtended, "state: CONNECTING");
            const qint32 seconds =
                call_->isConference() ? runtime.conferenceTimeout : runtime.callTimeout;
            // Pings go out at half the configured timeout, but at least a second apart: 30 seconds
            // give 500 * 30 = 15000 ms, while 1 second gives 500 ms and is raised to 1000. The
            // product is taken in 64 bits so that a large setting does not overflow before the
            // cast.
            pingTimer_.start(int(std::max<qint64>(1000, 500 * qint64(seconds))));
            // PREACTIVE does not stop this timer, only ACTIVE or the end does. A call that was
            // accepted but whose connection never comes up is therefore dropped as well.
            callTimeoutTimer_.start(acceptTimeoutMs);
            break;
        }
        case PREACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: PREACTIVE");
            p2p_->setVideoEnabled(!call_->testFlags(CameraMuted));
            break;
        case ACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: ACTIVE");
            // A conference sends its camera through the publisher, so the one-to-one connection is
            // left alone there.
            if (!call_->isConference())
                p2p_->setVideoEnabled(!call_->testFlags(CameraMuted));
            durationTimer_.start(callsTimings().durationTick);
            callTimeoutTimer_.stop();
            setLibraryStatistics(true);
            break;
        case RECONNECTING:
            logLine(AppLog::Warn, LogExtended, "call state: RECONNECTING");
            // The lost connection gets the same time to come back as a new call gets to be
            // answered. Becoming ACTIVE again stops the timer; otherwise it drops the call.
            callTimeoutTimer_.start(acceptTimeoutMs);
            break;
        case UPGRADING: {
            logLine(AppLog::Info, LogExtended, "call state: UPGRADING");
            CallsRpcSender::instance()->cancelRequests();
            // Releasing the connection with its signals on could report it as closed, and
            // handleClosed() would then put the upgrade into ERROR. The earlier blocking state is
            // put back rather than a plain false, in case signals were blocked before.
            const bool blocked = p2p_->blockSignals(true);
            p2p_->releaseConnection();
            p2p_->blockSignals(blocked);
            stopTimers();
            UiFacade::instance()->hideWhiteboard();
            break;
        }
        case ERROR:
            logLine(AppLog::Error, LogExtended, "call state: ERROR");
            // Timers stop before the follow-up is started, so no ping or timeout of the failed
            // call fires during the delay.
            stopTimers();
            startFollowUp();
            break;
        case DISCONNECTING:
            logLine(AppLog::Info, LogExtended, "call state: FINISHED");
            stopTimers();
            startFollowUp();
            break;
        // States without a case, such as SWITCHING_TO_REGULAR, need no work here beyond the
        // notices to the watchers and the peer.
        default:
            break;
    }
    reportCallPeer();
}

void CallsManager::startFollowUp()
{
    // When this side drops a conference it publishes video to, the delay does not apply. The
    // server's word that the call can be dropped ends it through signalingConferenceCallCanDrop(),
    // or stopCall() does. If the other side dropped it, no such wait is needed and the delay runs.
    if (call_->isConference() && !droppedByPeer_ && publisher_->isStarted())
        return;
    // Only the state and call it was started for are ended: a call begun
    // within the delay is left alone.
    const quint64 serial = stateSerial_;
    const CallId identity = call_->identity();
    // For example, DISCONNECTING raises the serial to 5 and the timer notes 5. If the call becomes
    // INACTIVE before the delay is over, the serial is 6 and the timer does nothing; if nothing
    // happened, 5 still matches and the call ends here.
    QTimer::singleShot(callsTimings().endFollowUp, this, [this, serial, identity] {
        if (stateSerial_ == serial && call_->identity() == identity)
            call_->setState(INACTIVE);
    });
}

// Reads only the record and the peer, changes neither, and leaves out the peer line when the
// account's context is gone.
void CallsManager::writeSummary()
{
    const char* rule = "**************************************";
    summaryLine(rule);
    summaryLine("*           Call Summary             *");
    summaryLine(rule);
    if (base::Context* context = base::Context::find(call_->accountId())) {
        const PeerId& peer = call_->peerId();
        base::RVPeerData* data =
            context->model() ? context->model()->findPeer(peer.type, peer.id) : nullptr;
        if (data)
            summaryLine("  peer = rid:", peer.id, ", info:", data->name());
        else
            summaryLine("  peer unknown, rid =", peer.id);
    }
    summaryLine("call_id =", quint64(call_->callId()));
    summaryLine("is_accepted =", call_->isAccepted() ? 1 : 0);
    // An activation time of 0 marks a call that never connected; the line then shows the start of
    // the Unix epoch and not a real time.
    summaryLine("activated_at =",
                base::formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(call_->activationTime()),
                                            QStringLiteral("MMMM d hh:mm:ss")));
    summaryLine("duration =", call_->duration());
    summaryLine(RtcProxy::logSafe(call_->diagnosticsText()));
    summaryLine(QStringLiteral("%1\n").arg(QLatin1StringView(rule)));
}

void CallsManager::offerRating()
{
    if (!call_->isRatingDue())
        return;
    // The identity and the report are copied into the callback, because the record is reset right
    // after this method while the user may rate much later, perhaps during another call.
    const CallId identity = call_->identity();
    const QString report = call_->report(call_->isConference() ? AudioRoom : P2P, true, 0);
    UiFacade::instance()->showCallRatingDialog(this, [identity, report](float rating) {
        // A rating travels only together with a report; if the call left none, the user's choice
        // is not sent.
        if (!report.isEmpty())
            CallsRpcSender::instance()->sendStatsAndRating(identity, rating, report);
    });
}

// Safe to repeat, since stopping a stopped QTimer does nothing. Both the ending states and
// resetManager() come through here.
void CallsManager::stopTimers()
{
    durationTimer_.stop();
    pingTimer_.stop();
    callTimeoutTimer_.stop();
}

// Brings everything back to what a new call expects, and is also the last step of the destructor's
// work on the call. It runs inside the change to INACTIVE, so nothing of the ended call can be
// read from the record after it.
void CallsManager::resetManager()
{
    setConferenceCall(nullptr);
    call_->reset();
    // Asks first whether there is a sender, so that tearing down the manager does not create one
    // just to cancel nothing.
    if (CallsRpcSender::exists())
        CallsRpcSender::instance()->cancelRequests();
    // The ended call's connections: their queued reports must not reach the
    // next call, which may be active before it makes its own.
    for (RtcProxy* proxy : {p2p_.get(), audioRoom_.get(), publisher_.get()}) {
        proxy->releaseConnection();
        proxy->retireConnections();
    }
    // The signal is sent while the entry is still in the map, so a listener can look up the
    // connection one last time through proxy(). The listener must not change the map, and the
    // entries go together after the loop.
    for (auto& entry : subscriptions_) {
        entry.second->releaseConnection();
        emit subscriptionRemoved(entry.first);
    }
    subscriptions_.clear();
    pendingSubscriptions_.clear();
    recordedParticipant_ = base::CallParticipantId();
    stopTimers();
    // Kept until now because startFollowUp() needs it when the call enters DISCONNECTING.
    droppedByPeer_ = false;
    UiFacade::instance()->hideWhiteboard();
}

// Sets type and mute flags for a call this side starts. Without a camera a Video call is recorded
// as Audio with CameraMuted set, while a Screen call stays Screen, as it needs no camera.
// RemoteVideoDisabled goes by the type asked for, so in that same Video call the other side's
// picture can still be shown.
void CallsManager::applyStartType(qint32 callType)
{
    const bool camera = hasVideoCaptureDevices();
    call_->setCallType(camera || callType == Screen ? callType : Audio);
    call_->setFlags(CameraMuted, callType != Video || !camera);
    call_->setFlags(DesktopMuted, callType != Screen);
    call_->setFlags(RemoteVideoDisabled, callType == Audio);
    call_->setFlags(RemoteDesktopDisabled, true);
    call_->setMediaRole(Participant);
}

// Listeners hear only of real changes; setting the value that already holds is silent.
void CallsManager::updateRemoteVideoDisabled(bool disabled)
{
    if (call_->testFlags(RemoteVideoDisabled) == disabled)
        return;
    call_->setFlags(RemoteVideoDisabled, disabled);
    emit videoMuteChanged(voxalin::RemoteVideo, disabled);
}

void CallsManager::startCallP2P(const base::RVPeerData* peer, CallTypes callType)
{
    startCallP2P(peer, callType, voxalin::DesktopCaptureSourceId());
}

void CallsManager::startCallP2P(const base::RVPeerData* peer, CallTypes callType,
                                voxalin::DesktopCaptureSourceId desktopCaptureSourceId)
{
    if (call_->state() != INACTIVE) {
        logLine(AppLog::Error, LogNormal, "startCallP2P() failed, the call state is active");
        return;
    }
    call_->reset();
    // The id is 0 until the server names the call. Identity, type and capture source are all in
    // the record before CONNECTING, because the state handler and startConnection() both work from
    // it.
    call_->setIdentity(CallId(peer->organizationPeerId(), 0));
    applyStartType(callType);
    call_->setDesktopCaptureSourceId(desktopCaptureSourceId);
    call_->setState(CONNECTING);
    // On failure setErrorState() sends no drop, as the id is still 0; it only moves the call to
    // ERROR, from where the follow-up ends it.
    if (!p2p_->startConnection(*call_)) {
        logLine(AppLog::Error, LogNormal, "startCallP2P() failed");
        setErrorState(true);
        return;
    }
    requestTurnAndOffer();
}

// The offer waits for the TURN servers. ICE gathers its candidates from the servers known when the
// offer becomes the local description, so an offer made earlier would lack the relay candidates.
// The finished offer comes back through handleOfferReady(), which sends it.
void CallsManager::requestTurnAndOffer()
{
    CallsRpcSender::instance()->getTurnConfig(
        [this](const QList<config::TurnConfig>& turns, bool relayOnly) {
            p2p_->setTurnConfiguration(turns, relayOnly);
            p2p_->createOffer();
        });
}

void CallsManager::startScheduledCall(const base::ScheduledCall* scheduled, QString token,
                                      tcallid callId, CallTypes callType)
{
    const CallId identity(scheduled->organizationId(), scheduled->key().peer, callId);
    if (call_->state() != INACTIVE) {
        logLine(AppLog::Warn, LogNormal,
                "scheduled call start: the call state is active, send busy");
        // The busy names the scheduled call by its own identity, so the running call is not
        // touched.
        CallsRpcSender::instance()->sendBusy(identity);
        return;
    }
    call_->reset();
    call_->setIdentity(identity);
    applyStartType(callType);
    const base::RVModel* model = scheduled->model();
    // The side that scheduled the call makes the offer, and the other one waits for it. Without a
    // model this cannot be told, and the call then waits for a remote offer.
    call_->setFlags(RemoteOffers, !model || model->selfUserId() != scheduled->scheduledBy());
    // A scheduled call counts as incoming on both sides, even on the one that makes the offer.
    // That is why handleOfferReady() has a branch of its own for it ahead of its test for outgoing
    // calls.
    call_->setFlags(Incoming | Scheduled, true);
    call_->setJoinToken(token);
    call_->setState(CONNECTING);
    // The connection is only prepared here. Negotiation starts in acceptCall(), or when the offer
    // of the other side arrives after that.
    if (!p2p_->startConnection(*call_)) {
        logLine(AppLog::Error, LogNormal, "startScheduledCall() failed");
        setErrorState(true);
    }
}

// The servers have to be set before the offer is applied, since applying it leads to the answer
// and the gathering of candidates. The answer returns through handleAnswerReady().
void CallsManager::applyRemoteOffer()
{
    p2p_->setTurnConfiguration(call_->turnConfigs(), call_->testConnectionFlags(RelayOnly));
    p2p_->setRemoteDescription(call_->offer(P2P), true);
}

// The cases are tried in a fixed order: an idle manager takes the offer as a new incoming call, a
// scheduled call takes the one it waits for, a running call takes an ICE restart, a repeat for the
// current call is ignored, and an offer of any other call is answered with busy.
void CallsManager::signalingOfferP2P(const CallId& callId, qint32 callType, const QString& offer,
                                     const QList<config::TurnConfig>& turns, bool relayOnly)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("sig => p2p offer received ( [callId] = %1, [callType] = %2, "
                           "[relayOnly] = %3 )")
                .arg(callId.toString())
                .arg(callType)
                .arg(relayOnly ? 1 : 0));

    // Takes the other side's offer into the record.
    const auto takeOffer = [&] {
        // The type from the signal is a first value; checkRemoteOffer() may correct it, and the
        // flags that hang on it, from the session description.
        call_->setCallType(callType);
        call_->setMediaRole(Participant);
        call_->setTurnConfigs(turns, relayOnly);
        call_->setFlags(CameraMuted, callType != Video || !hasVideoCaptureDevices());
        call_->setFlags(RemoteDesktopDisabled, true);
        call_->setFlags(DesktopMuted, true);
        call_->setOffer(P2P, offer);
        updateRemoteVideoDisabled(callType == Audio);
    };

    if (call_->state() == INACTIVE) {
        call_->reset();
        call_->setIdentity(callId);
        call_->setConference(false);
        call_->setFlags(RemoteOffers | Incoming, true);
        call_->setConnectionFlags(SeparateDesktopTrack, false);
        takeOffer();
        // CONNECTING comes before the offer is checked, so that a bad offer can go through
        // setErrorState(), which tells the server and ends the call. For an inactive call it would
        // do nothing.
        call_->setState(CONNECTING);
        if (!checkRemoteOffer(offer)) {
            logLine(AppLog::Error, LogNormal, "signalingOfferP2P() checkRemoteOffer failed");
            setErrorState(true);
            return;
        }
        if (!p2p_->startConnection(*call_)) {
            logLine(AppLog::Error, LogNormal, "signalingOfferP2P() startConnection failed");
            setErrorState(true);
            return;
        }
        // The offer is applied while the call is still ringing, so the answer is ready early.
        // handleAnswerReady() keeps it in the record, and acceptCall() sends it once the user
        // accepts.
        applyRemoteOffer();
        return;
    }

    const CallId& current = call_->identity();
    // Only the other side's offer of this very call: its peer and its id.
    if (call_->isScheduledCall() && call_->isAwaitingOffer() && call_->isActive() &&
        callId == current) {
        takeOffer();
        if (!checkRemoteOffer(offer)) {
            logLine(AppLog::Error, LogNormal, "signalingOfferP2P() checkRemoteOffer failed");
            setErrorState(true);
            return;
        }
        // Before the user accepts, the offer just stays in the record and acceptCall() applies it.
        // After that this is the last missing piece, so it is applied at once.
        if (call_->isAccepted())
            applyRemoteOffer();
        return;
    }

    // The other side restarts ICE of the running call: answer its new offer.
    const qint32 state = call_->state();
    if (!call_->isConference() && (state == ACTIVE || state == RECONNECTING) &&
        call_->testFlags(RemoteOffers) && callId == current) {
        logLine(AppLog::Info, LogExtended, "sig => restart offer of the running call");
        // The connection must be told of the restart before it gets the new offer. The call keeps
        // its state, and the answer is sent from handleAnswerReady() because the call is already
        // accepted.
        call_->setOffer(P2P, offer);
        p2p_->restartIce();
        p2p_->setRemoteDescription(offer, true);
        return;
    }

    // The current call offered again: a busy for it would end it at the server.
    if (callId == current) {
        logLine(AppLog::Warn, LogNormal, "sig => offer of the current call ignored");
        return;
    }
    logLine(AppLog::Warn, LogNormal, "sig => offer received, but unexpected call state");
    // The busy carries the id of the new call, so the server ends that one and the current call
    // goes on.
    CallsRpcSender::instance()->sendBusy(callId);
}

// Works out from the offer what the other side really sends and sets the type and video flags to
// match. It fails only when the payload holds no session description; callers must then end the
// call.
bool CallsManager::checkRemoteOffer(const QString& payload)
{
    const QString sdp = sdpOf(payload);
    if (sdp.isEmpty()) {
        call_->setCallType(-1);
        return false;
    }
    // The tracks are looked at only when the offer carries the known stream label. Otherwise the
    // type that came with the signal stays.
    const bool mediaStream = sdp.contains(kMediaStreamLabel);
    if (mediaStream) {
        const qsizetype camera = sdp.indexOf(kCameraTrackLabel);
        const qsizetype screencast = sdp.indexOf(kScreencastTrackLabel);
        // Without a screencast track the camera label decides between Video and Audio. With one,
        // the order of the labels decides: screencast at 400 and camera at 900 give Screen, while
        // camera at 400 and screencast at 900 leave the signalled type as it is.
        if (screencast < 0)
            call_->setCallType(camera < 0 ? Audio : Video);
        else if (camera < 0 || screencast < camera)
            call_->setCallType(Screen);
    }
    call_->setFlags(RemoteMediaStream, mediaStream);
    const qint32 type = call_->callType();
    bool remoteVideoDisabled = type == Audio;
    // With a separate desktop track, remote video counts as on only for a Video call whose camera
    // track is not the fake one. For example, a Video offer that contains the fake camera label
    // ends with RemoteVideoDisabled set.
    if (call_->testConnectionFlags(SeparateDesktopTrack))
        remoteVideoDisabled = type != Video || (mediaStream && sdp.contains(kFakeCameraTrackLabel));
    call_->setFlags(RemoteVideoDisabled, remoteVideoDisabled);
    // In a conference the camera flag belongs to the user's own choice and is not derived from
    // somebody else's offer.
    if (!call_->isConference())
        call_->setFlags(CameraMuted,
                        !hasVideoCaptureDevices() || type != Video || call_->mediaRole() == Viewer);
    call_->setFlags(RemoteDesktopDisabled, type != Screen);
    return true;
}

void CallsManager::checkRemoteAnswer(const QString& payload)
{
    // An answer only tells whether the other side uses the labelled stream; unlike an offer it
    // does not change the call type.
    call_->setFlags(RemoteMediaStream, sdpOf(payload).contains(kMediaStreamLabel));
}

void CallsManager::acceptCall()
{
    // The other side may hang up just before the user accepts: an ended call
    // stays ended.
    const qint32 state = call_->state();
    if (state == INACTIVE || state == ERROR || state == DISCONNECTING) {
        logLine(AppLog::Warn, LogNormal, "acceptCall() ignored, the call has ended");
        return;
    }
    logLine(AppLog::Info, LogExtended, "call was accepted");
    const bool scheduled = call_->isScheduledCall();
    // Set before PREACTIVE and before anything is sent, because the handlers for answers and
    // candidates hold theirs back until they see this flag.
    call_->setFlags(Accepted, true);
    call_->setState(PREACTIVE);

    if (scheduled) {
        // The offering side begins negotiation only now. The waiting side applies the offer if it
        // is already stored; if not, signalingOfferP2P() applies it on arrival, as it then finds
        // the call accepted.
        if (!call_->testFlags(RemoteOffers))
            requestTurnAndOffer();
        else if (!call_->offer(P2P).isEmpty())
            applyRemoteOffer();
        return;
    }

    CallsRpcSender* sender = CallsRpcSender::instance();
    // If the answer is not ready yet, nothing is lost: handleAnswerReady() sends it itself once
    // the call is accepted.
    if (call_->isIncoming() && !call_->answer(P2P).isEmpty())
        sender->sendAnswer();
    // Candidates found while the call was ringing were only stored by handleCandidateReady(). They
    // go out now, and later ones are sent as they come.
    for (const QString& candidate : call_->localCandidates(P2P))
        sender->sendCandidate(candidate);
    // The same for the other direction: signalingCandidate() stores those that arrive during
    // CONNECTING and leaves them for this loop.
    for (const QString& candidate : call_->remoteCandidates(P2P))
        p2p_->addRemoteCandidate(candidate);
}

void CallsManager::signalingAnswer(tcallid callId, bool audioOnly, const QString& answer)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("sig => answer received ( [callId] = %1, [audioOnly] = %2 )")
                .arg(quint64(callId))
                .arg(audioOnly ? 1 : 0));
    // Call id 0 names no call: the server has not given the call its id yet.
    if (callId == 0 || callId != call_->callId()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("sig => answer ignored ( another call [callId] = %1 )")
                    .arg(quint64(callId)));
        return;
    }
    // The answer to the new offer of an ICE restart of the running call.
    const qint32 state = call_->state();
    // This side made the first offer, the call is running, and the connection has no remote
    // description, so the answer belongs to an ICE restart. The test has to come before the one
    // for a connecting call, which would take the answer as unexpected and end the call.
    if (!call_->isConference() && (state == ACTIVE || state == RECONNECTING) &&
        !call_->testFlags(RemoteOffers) && p2p_->isStarted() && !p2p_->isRemoteDescriptionSet()) {
        logLine(AppLog::Info, LogNormal, "sig => answer to the restart offer of the running call");
        call_->setAnswer(P2P, answer);
        if (p2p_->setRemoteDescription(answer, false)) {
            checkRemoteAnswer(answer);
            return;
        }
        logLine(AppLog::Error, LogNormal, "signalingAnswer() setRemoteSdp failed");
        setErrorState(true);
        return;
    }
    if (!call_->isConnecting() || call_->testFlags(RemoteOffers)) {
        logLine(AppLog::Warn, LogNormal, "sig => answer ignored, unexpected call state");
        setErrorState(true);
        return;
    }

    call_->setAnswer(P2P, answer);
    call_->setConnectionFlags(SeparateDesktopTrack, false);
    CallsRpcSender* sender = CallsRpcSender::instance();
    const qint32 type = call_->callType();
    // The type already implies a camera state, so the server is told only of a difference. A Video
    // call with the camera muted gives true == true and sends it; a Video call with the camera on
    // gives false == true and sends nothing. The line for the screen works the same way with
    // Screen.
    if (call_->testFlags(CameraMuted) == (type == Video))
        sender->sendDisableVideo(call_->testFlags(CameraMuted));
    if (call_->testFlags(DesktopMuted) == (type == Screen))
        sender->sendScreenSharingDisabled(call_->testFlags(DesktopMuted));
    if (call_->mediaRole() != Broadcaster)
        updateRemoteVideoDisabled(audioOnly);

    // The remote description is set before acceptCall() hands over the stored candidates, since
    // WebRTC takes remote candidates only after it. A scheduled call is accepted already, and
    // accepting it again would start a second offer.
    if (p2p_->setRemoteDescription(answer, false)) {
        checkRemoteAnswer(answer);
        if (!call_->isAccepted())
            acceptCall();
        return;
    }
    logLine(AppLog::Error, LogNormal, "signalingAnswer() setRemoteSdp failed");
    setErrorState(true);
}

void CallsManager::signalingCandidate(tcallid callId, const QString& candidate)
{
    const quint64 id = quint64(callId);
    if (callId == 0 || callId != call_->callId()) {
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("sig => candidate ignored ( another call [uuid] = %1 )").arg(id));
        return;
    }
    if (!call_->isActive()) {
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("sig => candidate ignored ( inactive state [uuid] = %1 )").arg(id));
        return;
    }
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("sig => candidate received ( [uuid] = %1, [candidate] = %2 )")
                .arg(id)
                .arg(candidate));
    // Stored in every state, but handed to the connection only from PREACTIVE on. During
    // CONNECTING the record is all that keeps it, until acceptCall() passes it on.
    call_->addRemoteCandidate(P2P, candidate);
    const qint32 state = call_->state();
    if (state == PREACTIVE || state == ACTIVE || state == RECONNECTING)
        p2p_->addRemoteCandidate(candidate);
}

void CallsManager::signalingDrop(tcallid callId, bool upgraded)
{
    const quint64 id = quint64(callId);
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("sig => drop received ( [callid] = %1 )").arg(id));
    if (callId == 0 || callId != call_->callId()) {
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("sig => drop ignored ( another call callid] = %1 )").arg(id));
        return;
    }
    if (!call_->isActive()) {
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("sig => drop ignored ( inactive state [callid] = %1 )").arg(id));
        return;
    }
    if (upgraded) {
        // The end of a one-to-one call that was upgraded is not its real end: it waits in
        // UPGRADING for the conference. A conference has nothing further to turn into and is
        // ended.
        call_->setState(call_->isConference() ? DISCONNECTING : UPGRADING);
        return;
    }
    // Must be set before the state, because startFollowUp() reads it inside setState() to decide
    // whether a publishing conference ends after the delay.
    droppedByPeer_ = true;
    call_->setState(DISCONNECTING);
}

void CallsManager::disableRemoteVideo(bool disable)
{
    updateRemoteVideoDisabled(disable);
}

// Like updateRemoteVideoDisabled(), it signals only a real change, here for the shared screen.
void CallsManager::disableRemoteDesktopVideo(bool disable)
{
    if (call_->testFlags(RemoteDesktopDisabled) == disable)
        return;
    call_->setFlags(RemoteDesktopDisabled, disable);
    emit videoMuteChanged(voxalin::RemoteDesktopVideo, disable);
}

void CallsManager::wireProxy(RtcProxy* proxy)
{
    // Kind and id are fixed at wiring time and carried by value in the lambdas. As all connections
    // are queued, a handler may run after the call or the connection has changed, which is why the
    // handlers test the state first.
    const qint32 kind = proxy->kind();
    const tsubscriptionid id = proxy->subscriptionId();
    connect(
        proxy, &RtcProxy::offerReady, this,
        [this, kind](const QString& offer) { handleOfferReady(kind, offer); },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::answerReady, this,
        [this, kind, id](const QString& answer) { handleAnswerReady(kind, answer, id); },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::candidateReady, this,
        [this, kind, id](const QString& candidate) { handleCandidateReady(kind, candidate, id); },
        Qt::QueuedConnection);
    // The news of a connection that the proxy has since replaced or retired
    // arrives late: it is not the current connection's.
    const auto current = [this, kind, watched = QPointer<RtcProxy>(proxy)](quint64 generation,
                                                                           const char* what) {
        // The proxy pointer becomes null when the proxy is deleted, and the generation differs
        // once its connection was replaced or retired. News sent by generation 2 while the proxy
        // is at 3 is logged and dropped, so it cannot end the new connection's call.
        if (watched && generation == watched->generation())
            return true;
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("<== RTC %1, an earlier connection ( [rtcType = %2] )")
                    .arg(QLatin1String(what))
                    .arg(kind));
        return false;
    };
    connect(
        proxy, &RtcProxy::connected, this,
        [this, kind, current](quint64 generation) {
            if (current(generation, "connected"))
                handleConnected(kind);
        },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::disconnected, this,
        [this, kind, current](quint64 generation) {
            if (current(generation, "disconnected"))
                handleDisconnected(kind);
        },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::error, this,
        [this, kind, id, current](const QString& text, quint64 generation) {
            if (current(generation, "error"))
                handleError(kind, text, id);
        },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::closed, this,
        [this, kind, id, current](quint64 generation) {
            if (current(generation, "closed"))
                handleClosed(kind, id);
        },
        Qt::QueuedConnection);
    connect(
        proxy, &RtcProxy::statsTextReportReady, this,
        [this, kind, id](const QString& report) {
            call_->setStatistics(kind, report, qint32(id));
            emit statsTextReport(CallRtc(kind), id, report);
        },
        Qt::QueuedConnection);
    connect(proxy, &RtcProxy::rendererChanged, this, &CallsManager::rendererChanged,
            Qt::QueuedConnection);
    if (kind == VideoSub)
        connect(proxy, &RtcProxy::subscriptionRendererChanged, this,
                &CallsManager::subscriptionRendererChanged, Qt::QueuedConnection);
}

void CallsManager::handleOfferReady(qint32 kind, const QString& offer)
{
    logLine(
        AppLog::Info, LogExtended,
        QStringLiteral("<== RTC local offer ready ( [offer] = %1 )").arg(RtcProxy::logSafe(offer)));
    const qint32 state = call_->state();
    const bool connecting = state == CONNECTING || state == PREACTIVE;
    // Scheduled calls are marked incoming even on the side that offers, so the test below would
    // throw their offer away.
    if (call_->isScheduledCall() && connecting && !call_->isAwaitingOffer()) {
        call_->setOffer(P2P, offer);
        CallsRpcSender::instance()->sendOffer();
        return;
    }
    // An offer goes on in three cases: an outgoing call that is connecting, a video publisher in
    // an active call, or any kind during a reconnect. Others belong to a call that has moved on.
    if (!(connecting && !call_->isIncoming()) && !(call_->isActive() && kind == VideoPublish) &&
        state != RECONNECTING)
        return;
    call_->setOffer(kind, offer);
    CallsRpcSender* sender = CallsRpcSender::instance();
    if (!call_->isConference()) {
        sender->sendOffer();
        return;
    }
    // Video subscriptions only answer offers, so they have none to send from here.
    RtcProxy* connection = kind == VideoSub ? nullptr : proxy(kind);
    if (!connection)
        return;
    // A connection that is already negotiated sends its new offer as a renegotiation; going on
    // would publish, join or create a second time.
    if (connection->isRenegotiating()) {
        sender->sendConferenceCallRequestRenegotiation(kind, offer, 0);
        return;
    }
    if (kind == VideoPublish) {
        // Without a video section there would be nothing to publish. A broadcast is let through,
        // as its publisher carries the microphone as well.
        if (!sdpOf(offer).contains(QLatin1String("m=video")) && !call_->isBroadcast()) {
            logLine(AppLog::Error, LogNormal,
                    "handleOfferReady() no video track in the offer to publish");
            return;
        }
        sender->sendConferenceCallPublishVideo();
        return;
    }
    if (kind == AudioRoom) {
        // A known conference or a join token means the conference exists and is joined; without
        // either this offer creates it.
        if (conferenceCall() || call_->testFlags(JoinedByToken))
            sender->sendConferenceCallJoin();
        else
            sender->sendConferenceCallCreate();
    }
}

void CallsManager::handleAnswerReady(qint32 kind, const QString& answer,
                                     tsubscriptionid subscriptionId)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC local answer ready ( [answer] = %1 )")
                .arg(RtcProxy::logSafe(answer)));
    // Only a side that was called answers, except for video subscriptions, where this side answers
    // however it came into the conference.
    if (!call_->isActive() || (!call_->isIncoming() && kind != VideoSub))
        return;
    call_->setAnswer(kind, answer, qint32(subscriptionId));
    if (call_->isConference()) {
        if (kind != VideoSub)
            return;
        CallsRpcSender::instance()->sendConferenceCallStartVideoSubscription(int(subscriptionId));
        // A broadcast viewer has no audio room whose connection could make the call active, so the
        // answered video subscription does it.
        if (call_->isBroadcast())
            call_->setState(ACTIVE);
    } else if (call_->isAccepted()) {
        // Before the user accepts, the stored answer waits for acceptCall(), which sends it.
        CallsRpcSender::instance()->sendAnswer();
    }
}

void CallsManager::handleCandidateReady(qint32 kind, const QString& candidate,
                                        tsubscriptionid subscriptionId)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC local candidate ready ( [candidate] = %1 )").arg(candidate));
    if ((kind == P2P && !call_->isActive()) || releasedOneToOne(*call_, kind))
        return;
    // Stored first in each case. A conference sends it at once, while a one-to-one call waits for
    // the user to accept and then sends the stored ones together.
    call_->addLocalCandidate(kind, candidate, qint32(subscriptionId));
    if (call_->isConference())
        CallsRpcSender::instance()->sendConferenceCallCandidate(candidate, kind,
                                                                qint32(subscriptionId));
    else if (call_->isAccepted())
        CallsRpcSender::instance()->sendCandidate(candidate);
}

void CallsManager::handleConnected(qint32 kind)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC connected ( [rtcType = %1] )").arg(kind));
    if (releasedOneToOne(*call_, kind))
        return;
    if (!call_->isActive()) {
        logLine(AppLog::Error, LogNormal, "handleConnected() failed, the call state is inactive");
        return;
    }
    // A first connection of the audio room, not a restored one.
    if (call_->isConference() && kind == AudioRoom && !call_->isReconnecting() &&
        call_->testFlags(MicrophoneMuted)) {
        // The user may have muted before the room existed, when only the flag could be set. The
        // room and the server both learn of it now.
        audioRoom_->setMicrophoneEnabled(false);
        CallsRpcSender::instance()->sendConferenceCallMuteAudio(true);
    }
    if (call_->isConference() && kind == AudioRoom && !call_->isReconnecting() &&
        !(call_->testFlags(CameraMuted) && call_->testFlags(DesktopMuted)))
        publishVideo();
    // Who already shows video when the user comes in sends no change of it.
    if (call_->isConference() && kind == AudioRoom && !call_->isReconnecting())
        subscribeVideos();
    // Just the one-to-one connection, the audio room and a broadcaster's publisher stand for the
    // call itself. Other video connections come and go without a change of its state.
    if ((kind == VideoPublish || kind == VideoSub) &&
        !(call_->isBroadcast() && kind == VideoPublish))
        return;
    // Set at the first connection only, so a reconnect does not start the call's duration anew.
    if (call_->activationTime() == 0)
        call_->activate();
    const qint32 state = call_->state();
    // This comes after the tests for a reconnect above, which would no longer see RECONNECTING if
    // the state changed earlier.
    if (state == RECONNECTING || state == PREACTIVE)
        call_->setState(ACTIVE);
    CallsRpcSender::instance()->sendUpdateConnectionState(true);
}

void CallsManager::handleDisconnected(qint32 kind)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC disconnected ( [rtcType = %1] )").arg(kind));
    if (!call_->isActive() || releasedOneToOne(*call_, kind))
        return;
    call_->countDisconnection();
    // The loss of a video connection is counted but leaves the call running; only the connections
    // that carry the call itself put it into RECONNECTING, where the timeout starts.
    if (kind == P2P || kind == AudioRoom)
        call_->setState(RECONNECTING);
}

void CallsManager::handleError(qint32 kind, const QString& text, tsubscriptionid)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC error: %1 ( [rtcType = %2] )").arg(text).arg(kind));
    if (releasedOneToOne(*call_, kind))
        return;
    // During a reconnect errors are expected and ignored here; the timeout started by RECONNECTING
    // ends the call if it does not recover.
    if ((kind == P2P || kind == AudioRoom) && !call_->isReconnecting())
        setErrorState(true);
}

void CallsManager::handleClosed(qint32 kind, tsubscriptionid)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("<== RTC closed ( [rtcType = %1] )").arg(kind));
    if (releasedOneToOne(*call_, kind))
        return;
    // Unlike an error, a closed main connection ends the call even during a reconnect.
    if (kind == P2P || kind == AudioRoom)
        setErrorState(true);
}

// Fills the record for a conference the user starts, without touching the state. The type says
// whether video is allowed at all, CameraMuted whether the camera starts on: with video allowed
// and the camera off, it is a Video call with a muted camera. Accepted is set because there is
// nobody to ask.
void CallsManager::prepareOwnConference(const base::RVPeerData* peer,
                                        const base::ConferenceCallParams& parameters)
{
    call_->reset();
    call_->setIdentity(CallId(peer->organizationPeerId(), 0));
    call_->setConference(true);
    call_->setConferenceParams(parameters);
    call_->setMediaRole(call_->isBroadcast() ? Broadcaster : Participant);
    call_->setCallType(parameters.type().videoAllowed() ? Video : Audio);
    call_->setFlags(CameraMuted, !hasVideoCaptureDevices() || !parameters.cameraOn());
    call_->setFlags(DesktopMuted | RemoteVideoDisabled | RemoteDesktopDisabled | Accepted, true);
}

// Returns false only if the connection cannot be started. The rest goes on later: the TURN reply
// leads to the offer, and handleOfferReady() then joins or creates the conference.
bool CallsManager::startAudioRoom()
{
    if (!audioRoom_->startConnection(*call_))
        return false;
    CallsRpcSender::instance()->getTurnConfig(
        [this](const QList<config::TurnConfig>& turns, bool relayOnly) {
            call_->setTurnConfigs(turns, relayOnly);
            audioRoom_->setTurnConfiguration(turns, relayOnly);
            audioRoom_->createOffer();
        });
    return true;
}

void CallsManager::startConferenceCall(const base::RVPeerData* peer,
                                       base::ConferenceCallParams parameters)
{
    if (call_->state() != INACTIVE) {
        logLine(AppLog::Error, LogNormal, "startConferenceCall() failed, the call state is active");
        return;
    }
    prepareOwnConference(peer, parameters);
    call_->setState(CONNECTING);
    // A broadcast has no audio room.
    if (call_->isBroadcast()) {
        // With no room to wait for an offer from, the conference is created right away.
        CallsRpcSender::instance()->sendConferenceCallCreate();
        return;
    }
    if (!startAudioRoom()) {
        logLine(AppLog::Error, LogNormal, "startConferenceCall() starting audio room RTC failed");
        setErrorState(true);
    }
}

void CallsManager::startQuickCall(const base::RVPeerData* peer,
                                  base::ConferenceCallParams parameters)
{
    if (call_->state() != INACTIVE) {
        logLine(AppLog::Error, LogNormal, "startQuickCall() failed, the call state is active");
        return;
    }
    prepareOwnConference(peer, parameters);
    // No connection or request is started here. The flag lets joinConferenceCall() take over from
    // CONNECTING once the user's own conference in this chat exists; until then the accept timeout
    // runs.
    call_->setFlags(QuickCall, true);
    call_->setState(CONNECTING);
}

void CallsManager::signalingJoinableConferenceCall(base::ConferenceCall* conference)
{
    if (call_->state() != INACTIVE) {
        logLine(AppLog::Error, LogNormal,
                "sig => joinable conference call failed, the call state is active");
        return;
    }
    if (!conference)
        return;
    const MuteState before = muteState();
    // The state stays INACTIVE: the record only describes the conference on offer. While
    // InvitationPending is set, setMicrophoneMuted() changes the flag alone, and
    // joinConferenceCall() starts from these flags.
    resetIdleRecord();
    call_->setIdentity(
        CallId(conference->peerKey().organizationId, conference->chatPeerId(), conference->id()));
    call_->setConference(true);
    call_->setConferenceParams(
        base::ConferenceCallParams(conference->callType(), conference->videoAllowed()));
    call_->setCallType(conference->videoAllowed() ? Video : Audio);
    call_->setFlags(CameraMuted | DesktopMuted | RemoteVideoDisabled | RemoteDesktopDisabled, true);
    call_->setDesktopCaptureSourceId(voxalin::DesktopCaptureSourceId());
    call_->setFlags(InvitationPending, true);
    reportMuteChanges(before);
}

void CallsManager::joinConferenceCall(base::JoinableConferenceCall joinableConferenceCall)
{
    joinConferenceCall(std::move(joinableConferenceCall), false);
}

void CallsManager::joinConferenceCall(base::JoinableConferenceCall joinableConferenceCall,
                                      bool forceCameraMute)
{
    base::ConferenceCall* conference = joinableConferenceCall.call;
    const qint32 state = call_->state();
    const bool sameChat = conference &&
                          call_->accountId() == conference->peerKey().organizationId &&
                          call_->peerId() == conference->chatPeerId();
    const bool upgrading = sameChat && state == UPGRADING;
    // Besides an idle manager, just two states may go on to a conference, both only in the same
    // chat: an upgrade waiting for it, and a quick call whose conference is the user's own.
    const bool quickCall =
        sameChat && state == CONNECTING && conference->isOwn() && call_->testFlags(QuickCall);
    if (!conference || (state != INACTIVE && !upgrading && !quickCall)) {
        logLine(AppLog::Error, LogNormal, "joinConferenceCall() failed, the call state is active");
        return;
    }
    // Read before the reset, which would lose the mute choices of the call being upgraded. An idle
    // record is not reset at all, so choices made on a pending invitation survive.
    const qint32 remembered = call_->flags();
    if (state != INACTIVE)
        call_->reset();

    call_->setFlags(DesktopMuted, true);
    if (forceCameraMute || !hasVideoCaptureDevices())
        call_->setFlags(CameraMuted, true);
    if (upgrading) {
        call_->setFlags(CameraMuted, remembered & CameraMuted);
        call_->setFlags(MicrophoneMuted, remembered & MicrophoneMuted);
    }
    if (conference->isModerated())
        call_->setFlags(AllowedToSpeak, conference->defaultAllowedToSpeak());
    // This rule and the next come after the restored choices and only ever mute, so they win:
    // without the right to speak all three sources are off, whatever the user had on before.
    if (!conference->defaultAllowedToSpeak())
        call_->setFlags(CameraMuted | DesktopMuted | MicrophoneMuted, true);
    if (!conference->videoAllowed())
        call_->setFlags(CameraMuted | DesktopMuted, true);

    call_->setIdentity(
        CallId(conference->peerKey().organizationId, conference->chatPeerId(), conference->id()));
    call_->setConference(true);
    // The parameters ask for the camera only if video is allowed and something is shown. With
    // video allowed but camera and screen both muted, videoOn is false and so is the parameter.
    const bool videoOn = !call_->testFlags(CameraMuted) || !call_->testFlags(DesktopMuted);
    call_->setConferenceParams(
        base::ConferenceCallParams(conference->callType(), conference->videoAllowed() && videoOn));
    call_->setCallType(conference->videoAllowed() ? Video : Audio);
    call_->setFlags(InvitationPending, false);
    call_->setFlags(Accepted, true);

    const base::MeetingInvitationInfo& invitation = joinableConferenceCall.invitation;
    if (!invitation.isTokenEmpty()) {
        call_->setJoinToken(invitation.token());
        call_->setFlags(JoinedByToken, true);
        call_->setFlags(Scheduled, invitation.isMeeting());
    }
    // Set before the connection starts, because handleOfferReady() joins instead of creating when
    // it finds a conference, and the joined notice is ignored without one.
    setConferenceCall(conference);

    if (conference->isBroadcast()) {
        // A viewer sends nothing of its own and waits for offers of video, so it joins without an
        // audio room or a local offer.
        call_->setFlags(CameraMuted | DesktopMuted | RemoteOffers | Incoming, true);
        call_->setMediaRole(Viewer);
        call_->setState(CONNECTING);
        CallsRpcSender::instance()->sendConferenceCallJoin();
        return;
    }
    call_->setMediaRole(Participant);
    call_->setState(CONNECTING);
    if (!startAudioRoom()) {
        logLine(AppLog::Error, LogNormal, "joinConferenceCall() starting audio room RTC failed");
        setErrorState(true);
    }
}

void CallsManager::signalingConferenceCallJoined(const CallId& callId, const QString& answer)
{
    if (!conferenceCall() || callId != call_->identity()) {
        logLine(
            AppLog::Error, LogNormal,
            QStringLiteral("signalingConferenceJoined() ignored ( another call; [callId] = %1 )")
                .arg(callId.toString()));
        return;
    }
    // A late notice leaves an ended call ended.
    if (!call_->isActive()) {
        logLine(
            AppLog::Error, LogNormal,
            QStringLiteral("signalingConferenceJoined() ignored ( inactive state; [callId] = %1 )")
                .arg(callId.toString()));
        return;
    }
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("signalingConferenceCallJoined() ( [callId] = %1, [answer] = %2 )")
                .arg(callId.toString(), RtcProxy::logSafe(answer)));
    // A broadcast goes on through its video connections.
    if (call_->isBroadcast())
        return;
    // A repeated notice: the audio room is negotiated already.
    if (audioRoom_->isRemoteDescriptionSet()) {
        logLine(AppLog::Error, LogNormal,
                "signalingConferenceCallJoined() answer for audio-room RTC is already set");
        return;
    }
    call_->setAnswer(AudioRoom, answer);
    if (!audioRoom_->setRemoteDescription(answer, false)) {
        logLine(AppLog::Error, LogNormal, "signalingAudioConferenceCallAnswer() setAnswer failed");
        setErrorState(true);
        return;
    }
    // Candidates that came before the answer were only stored; they can be applied now that the
    // remote description is set.
    for (const QString& candidate : call_->remoteCandidates(AudioRoom))
        audioRoom_->addRemoteCandidate(candidate);
    // Someone who joined by token waits in PREACTIVE until handleConnected() sees the audio room
    // connected; others count as active from the answer on.
    call_->setState(call_->testFlags(JoinedByToken) ? PREACTIVE : ACTIVE);
}

void CallsManager::signalingConferenceCallAnswerAudio(const CallId& callId, const QString& answer)
{
    if (callId != call_->identity()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral(
                    "signalingConferenceCallAnswerAudio() ignored ( another call; [callId] = %1 )")
                    .arg(callId.toString()));
        return;
    }
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("signalingConferenceCallAnswerAudio() ( [callId] = %1, [answer] = %2 )")
                .arg(callId.toString(), RtcProxy::logSafe(answer)));
    // An answer is applied only once per negotiation. This path sets the description alone and
    // leaves the call state to other notices.
    if (audioRoom_->isRemoteDescriptionSet()) {
        logLine(AppLog::Error, LogNormal,
                "signalingConferenceCallAnswerAudio() answer for audio-room RTC is already set");
        return;
    }
    call_->setAnswer(AudioRoom, answer);
    if (!audioRoom_->setRemoteDescription(answer, false)) {
        logLine(AppLog::Error, LogNormal,
                "signalingConferenceCallAnswerAudio() failed to set answer for audio-room RTC");
        setErrorState(true);
    }
}

void CallsManager::signalingAudioConferenceCallCandidate(const CallId& callId,
                                                         const QString& candidate)
{
    if (!conferenceCall() || callId != call_->identity()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("signalingAudioConferenceCallCandidate() ignored ( another call; "
                               "[callId] = %1 )")
                    .arg(callId.toString()));
        return;
    }
    logLine(AppLog::Info, LogExtended,
            QStringLiteral(
                "signalingAudioConferenceCallCandidate() ( [callId] = %1, [candidate] = %2 )")
                .arg(callId.toString(), candidate));
    call_->addRemoteCandidate(AudioRoom, candidate);
    // Until then the joined notice applies the stored candidates.
    if (call_->state() == ACTIVE && !call_->answer(AudioRoom).isEmpty())
        audioRoom_->addRemoteCandidate(candidate);
}

void CallsManager::signalingConferenceCallChanged(const CallId& callId,
                                                  const base::ConferenceCallType& type)
{
    base::ConferenceCall* conference = conferenceCall();
    if (!conference || callId != call_->identity()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral(
                    "signalingConferenceCallChanged() ignored ( another call; [callId] = %1 )")
                    .arg(callId.toString()));
        return;
    }
    // The notice brings only the new type, so the camera setting is carried over from the old
    // parameters.
    call_->setConferenceParams(
        base::ConferenceCallParams(type, call_->conferenceParams().cameraOn()));
    conference->setCallType(type);
}

void CallsManager::signalingConferenceCallCanDrop(tcallid callId)
{
    if (call_->isBroadcast() || call_->state() == REJOINING)
        return;
    if (callId != call_->callId()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("signalingConferenceCallCanDrop() ignored ( another call; "
                               "[callId] = %1 )")
                    .arg(quint64(callId)));
        return;
    }
    logLine(
        AppLog::Info, LogExtended,
        QStringLiteral("signalingConferenceCallCanDrop() ( [callId] = %1 )").arg(quint64(callId)));
    // Only a call already on its way out ends here. In an active call the notice changes nothing.
    if (call_->isConference() && call_->state() == DISCONNECTING)
        call_->setState(INACTIVE);
}

CallsManager::MuteState CallsManager::muteState() const
{
    return {call_->testFlags(MicrophoneMuted), call_->testFlags(CameraMuted)};
}

void CallsManager::reportMuteChanges(const MuteState& before)
{
    const MuteState now = muteState();
    if (now.microphone != before.microphone)
        emit audioMuteChanged(now.microphone);
    if (now.camera != before.camera)
        emit videoMuteChanged(voxalin::LocalVideo, now.camera);
}

// For records of calls that are not running: everything goes except the muted microphone, which
// reset() alone would forget.
void CallsManager::resetIdleRecord()
{
    const bool microphoneMuted = call_->testFlags(MicrophoneMuted);
    call_->reset();
    // A microphone the user muted before joining stays muted.
    if (microphoneMuted)
        call_->setFlags(MicrophoneMuted, true);
}

void CallsManager::setMicrophoneMuted(bool muted)
{
    if (call_->testFlags(MicrophoneMuted) == muted)
        return;
    call_->setFlags(MicrophoneMuted, muted);
    // For a pending invitation there is no connection yet, so the flag is enough;
    // handleConnected() applies it after the join. Otherwise the microphone sits on the one-to-one
    // connection, a broadcast's publisher or the audio room.
    if (!call_->testFlags(InvitationPending)) {
        RtcProxy* microphone = !call_->isConference() ? p2p_.get()
                               : call_->isBroadcast() ? publisher_.get()
                                                      : audioRoom_.get();
        microphone->setMicrophoneEnabled(!muted);
    }
    emit audioMuteChanged(muted);
}

void CallsManager::switchMicrophone()
{
    setMicrophoneMuted(!call_->testFlags(MicrophoneMuted));
    // The server is told only in an active conference. A change made before that is reported by
    // handleConnected() when the audio room connects.
    if (call_->isConference() && call_->mediaRole() == Participant && call_->state() == ACTIVE)
        CallsRpcSender::instance()->sendConferenceCallMuteAudio(call_->testFlags(MicrophoneMuted));
}

void CallsManager::requestToSpeak()
{
    CallsRpcSender::instance()->sendConferenceCallRequestToSpeak();
}

// Only asks the server. The local flags follow when the participant's change comes back through
// onParticipantAllowedToSpeakChanged().
void CallsManager::setAllowedToSpeak(base::CallParticipantId participantId, bool allowed)
{
    CallsRpcSender::instance()->sendConferenceCallSetAllowedToSpeak(participantId, allowed);
}

void CallsManager::setAllParticipantsMuted(bool muted)
{
    CallsRpcSender::instance()->sendConferenceCallSetParticipantsMuted(muted);
}

bool CallsManager::isOwnParticipant(const base::ConferenceCallParticipantPtr& participant) const
{
    // The change notices come for any participant, while the record holds only the user's own
    // rights, and only for a call that is still active.
    return call_->isActive() && participant && participant->isSelf();
}

void CallsManager::onParticipantRequestToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (!isOwnParticipant(participant))
        return;
    const bool requested = participant->isRequestedToSpeak();
    call_->setFlags(RequestedToSpeak, requested);
    // The flag is kept for the owner too, but the signal is left out.
    if (!call_->isOwn())
        emit requestToSpeakChanged(requested);
}

void CallsManager::onParticipantAllowedToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (!isOwnParticipant(participant))
        return;
    const bool allowed = participant->isAllowedToSpeak();
    call_->setFlags(AllowedToSpeak, allowed);
    if (!call_->isOwn())
        emit allowToSpeakChanged(allowed);
    // Works both ways: losing the right mutes the microphone, and being given it also unmutes it.
    setMicrophoneMuted(!allowed);
    // Without the right to speak the camera and a shared screen go off too.
    if (!allowed) {
        setCameraMuted(true);
        disableDesktopSharing();
    }
}

void CallsManager::onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant)
{
    // Also after the drop: the own leave is what ends DISCONNECTING.
    if (participant && participant->isSelf())
        signalingConferenceCallCanDrop(participant->callId());
    else if (participant && participant->isVideoPublished() && !participant->isVideoMuted())
        onParticipantLeaving(participant);
}

void CallsManager::onConferenceCallDestroyed()
{
    // Released before the drop, because startFollowUp() would skip a conference with a started
    // publisher, and no notice from the destroyed conference may come to end it. This way the
    // delay ends the call.
    if (publisher_->isStarted())
        publisher_->releaseConnection();
    dropCall(DropForAll);
}

}  // namespace crv::calls
