#include "calls/callsmanager.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/runtimeconfig.h"

namespace crv::calls {

namespace {

constexpr char kLog[] = "calls::manager";
constexpr int kPeerCallStateChanged = 0x10;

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

void setLibraryStatistics(bool enabled)
{
    if (voxalin::IRtcManager* manager = voxalin::GetRtcManager())
        manager->setStatsEnabled(enabled);
}

}  // namespace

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
    connect(&callTimeoutTimer_, &QTimer::timeout, this, qOverload<>(&CallsManager::dropCall));
    connect(&pingTimer_, &QTimer::timeout, this, [] { CallsRpcSender::instance()->sendPing(); });
    durationTimer_.setInterval(callsTimings().durationTick);
    connect(&durationTimer_, &QTimer::timeout, this, &CallsManager::reportCallPeer);
    connect(call_.get(), &CallEntity::stateChanged, this, &CallsManager::onCallStateChanged,
            Qt::DirectConnection);

    qRegisterMetaType<voxalin::VideoRendererPtr>("voxalin::VideoRendererPtr");
    qRegisterMetaType<voxalin::VideoRendererType>("voxalin::VideoRendererType");
    qRegisterMetaType<CallRtc>("CallRtc");
    qRegisterMetaType<tsubscriptionid>("tsubscriptionid");

    CallWatcher::setHooks({[this] { return call_.get(); }, [this] { deactivate(); }});
}

CallsManager::~CallsManager()
{
    CallWatcher::clearHooks();
    resetManager();
    if (theManager == this)
        theManager = nullptr;
}

CallsManager* CallsManager::instance()
{
    if (!theManager)
        theManager = new CallsManager();
    return theManager;
}

bool CallsManager::exists()
{
    return theManager != nullptr;
}

void CallsManager::deleteInstance()
{
    CallsManager* manager = theManager;
    theManager = nullptr;
    delete manager;
}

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

QList<tsubscriptionid> CallsManager::subscriptions() const
{
    QList<tsubscriptionid> ids;
    for (const auto& entry : subscriptions_)
        ids.append(entry.first);
    return ids;
}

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

    if (dropType == DropForAll) {
        base::Context* context = base::Context::find(call_->accountId());
        if (context && context->model() && context->apiWrapper()) {
            // The map behind the list keeps the meetings in id order.
            for (const base::meetings::ScheduledMeeting* meeting :
                 context->model()->scheduledMeetings()) {
                if (meeting->chatId() != call_->peerId().id)
                    continue;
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

    if (call_->isConference() && call_->isModerated() && call_->isOwn() && dropType == DropLeave) {
        // Switching the conference to the regular kind comes with the
        // conference requests; the state waits here for the change notice.
        call_->setState(SWITCHING_TO_REGULAR);
        return;
    }

    if (call_->callId() != 0)
        CallsRpcSender::instance()->sendDrop();
    call_->setState(DISCONNECTING);
}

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
    if (!call_->isActive())
        return;
    if (dropCall && !call_->identity().isUnassigned() && call_->callId() != 0)
        CallsRpcSender::instance()->sendDrop();
    call_->setState(ERROR);
}

void CallsManager::stopCall(const CallId& callId, const base::OrganizationPeerId& newPeer)
{
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("stop call  ( [callId] = %1 )").arg(callId.toString()));
    if (!callId.isEmpty() && callId != call_->identity())
        return;
    if (call_->isConference() && publisher_->isStarted() && call_->state() != INACTIVE) {
        publisher_->releaseConnection();
        call_->setState(INACTIVE);
        return;
    }
    if (newPeer.organizationId != 0 && newPeer.peerId.type != PeerId::None) {
        call_->setState(UPGRADING);
        call_->setIdentity(CallId(newPeer, 0));
        return;
    }
    if (call_->isActive() && !call_->isUpgrading()) {
        call_->setState(DISCONNECTING);
        return;
    }
    if (call_->state() == INACTIVE)
        call_->reset();
}

void CallsManager::onCallStateChanged(CallStates state)
{
    ++stateSerial_;
    for (CallWatcher* watcher : CallWatcher::watchers())
        watcher->callStateChanged(state);

    const config::RuntimeConfig& runtime = config::runtimeConfig();
    const int acceptTimeoutMs = runtime.acceptTimeout * 1000;
    switch (state) {
        case INACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: INACTIVE");
            setLibraryStatistics(false);
            writeSummary();
            offerRating();
            resetManager();
            break;
        case CONNECTING: {
            logLine(AppLog::Info, LogExtended, "state: CONNECTING");
            const qint32 seconds =
                call_->isConference() ? runtime.conferenceTimeout : runtime.callTimeout;
            pingTimer_.start(int(std::max<qint64>(1000, 500 * qint64(seconds))));
            callTimeoutTimer_.start(acceptTimeoutMs);
            break;
        }
        case PREACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: PREACTIVE");
            p2p_->setVideoEnabled(!call_->testFlags(CameraMuted));
            break;
        case ACTIVE:
            logLine(AppLog::Info, LogExtended, "call state: ACTIVE");
            if (!call_->isConference())
                p2p_->setVideoEnabled(!call_->testFlags(CameraMuted));
            durationTimer_.start(callsTimings().durationTick);
            callTimeoutTimer_.stop();
            setLibraryStatistics(true);
            break;
        case RECONNECTING:
            logLine(AppLog::Warn, LogExtended, "call state: RECONNECTING");
            callTimeoutTimer_.start(acceptTimeoutMs);
            break;
        case UPGRADING: {
            logLine(AppLog::Info, LogExtended, "call state: UPGRADING");
            CallsRpcSender::instance()->cancelRequests();
            const bool blocked = p2p_->blockSignals(true);
            p2p_->releaseConnection();
            p2p_->blockSignals(blocked);
            stopTimers();
            UiFacade::instance()->hideWhiteboard();
            break;
        }
        case ERROR:
            logLine(AppLog::Error, LogExtended, "call state: ERROR");
            stopTimers();
            startFollowUp();
            break;
        case DISCONNECTING:
            logLine(AppLog::Info, LogExtended, "call state: FINISHED");
            stopTimers();
            startFollowUp();
            break;
        default:
            break;
    }
    reportCallPeer();
}

void CallsManager::startFollowUp()
{
    if (call_->isConference() && !droppedByPeer_ && publisher_->isStarted())
        return;
    // Only the state and call it was started for are ended: a call begun
    // within the delay is left alone.
    const quint64 serial = stateSerial_;
    const CallId identity = call_->identity();
    QTimer::singleShot(callsTimings().endFollowUp, this, [this, serial, identity] {
        if (stateSerial_ == serial && call_->identity() == identity)
            call_->setState(INACTIVE);
    });
}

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
    summaryLine("activated_at =",
                base::formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(call_->activationTime()),
                                            QStringLiteral("MMMM d hh:mm:ss")));
    summaryLine("duration =", call_->duration());
    summaryLine(call_->diagnosticsText());
    summaryLine(QStringLiteral("%1\n").arg(QLatin1StringView(rule)));
}

void CallsManager::offerRating()
{
    if (!call_->isRatingDue())
        return;
    const CallId identity = call_->identity();
    const QString report = call_->report(call_->isConference() ? AudioRoom : P2P, true, 0);
    UiFacade::instance()->showCallRatingDialog(this, [identity, report](float rating) {
        if (!report.isEmpty())
            CallsRpcSender::instance()->sendStatsAndRating(identity, rating, report);
    });
}

void CallsManager::stopTimers()
{
    durationTimer_.stop();
    pingTimer_.stop();
    callTimeoutTimer_.stop();
}

void CallsManager::resetManager()
{
    call_->reset();
    if (CallsRpcSender::exists())
        CallsRpcSender::instance()->cancelRequests();
    p2p_->releaseConnection();
    audioRoom_->releaseConnection();
    publisher_->releaseConnection();
    for (auto& entry : subscriptions_) {
        entry.second->releaseConnection();
        emit subscriptionRemoved(entry.first);
    }
    subscriptions_.clear();
    pendingSubscriptions_.clear();
    recordedParticipant_ = base::CallParticipantId();
    stopTimers();
    droppedByPeer_ = false;
    UiFacade::instance()->hideWhiteboard();
}

}  // namespace crv::calls
