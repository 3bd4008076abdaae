#include "calls/callsrpcsender.h"

#include <QCoreApplication>

#include "app/core/applog.h"
#include "app/core/numbers.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"

namespace crv::calls {

namespace {

constexpr char kLog[] = "calls::rpcsender";

CallsRpcSender* theSender = nullptr;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

void refused(const char* operation, const char* reason)
{
    logLine(AppLog::Error, LogNormal, operation, reason);
}

void logRequestError(const char* request, const Error& error)
{
    logLine(AppLog::Error, LogNormal, request, error.toString());
}

void showUserMessage(const Error& error)
{
    UiFacade::instance()->showError(
        QCoreApplication::translate("CallsRpcSender", "Error happened: %0").arg(error.toString()),
        QString());
}

template <typename Request, typename... Args>
QSharedPointer<tl::core::RVLRequest> make(Args&&... args)
{
    return QSharedPointer<Request>::create(std::forward<Args>(args)...);
}

// The peer of `callId` in its own organisation's model.
base::RVPeerData* findPeer(base::Context* context, const CallId& callId)
{
    if (!context || !context->model())
        return nullptr;
    return context->model()->findPeer(callId.peerId().type, callId.peerId().id);
}

}  // namespace

ICallsRpcSender::~ICallsRpcSender() = default;

CallsRpcSender::CallsRpcSender(CallsManager* owner)
    : owner_(owner), call_(owner ? owner->callEntity() : nullptr)
{
}

CallsRpcSender::~CallsRpcSender()
{
    if (theSender == this)
        theSender = nullptr;
}

CallsRpcSender* CallsRpcSender::instance()
{
    // A sender whose manager went serves no call: it is replaced.
    if (theSender && !theSender->owner_)
        deleteInstance();
    if (!theSender) {
        CallsManager* manager = CallsManager::instance();
        theSender = new CallsRpcSender(manager);
    }
    return theSender;
}

bool CallsRpcSender::exists()
{
    return theSender != nullptr;
}

void CallsRpcSender::deleteInstance()
{
    CallsRpcSender* sender = theSender;
    theSender = nullptr;
    if (sender)
        sender->cancelRequests();
    delete sender;
}

CallsManager* CallsRpcSender::callsManager()
{
    return owner_;
}

base::IOrganizationContext* CallsRpcSender::context()
{
    if (!call_ || call_->state() == INACTIVE)
        return nullptr;
    return base::Context::find(call_->accountId());
}

void CallsRpcSender::cancelRequests()
{
    cancelAllRequests();
}

void CallsRpcSender::failCall(bool drop)
{
    if (owner_)
        owner_->setErrorState(drop);
}

void CallsRpcSender::getTurnConfig(const TurnCallback& callback)
{
    if (!call_)
        return;
    const config::TurnConfig& custom = config::customTurnConfig();
    if (config::isTurnServerUrl(custom.url())) {
        if (!call_->isConnecting())
            return;
        const QList<config::TurnConfig> list{custom};
        call_->setTurnConfigs(list, false);
        if (callback)
            callback(list, false);
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer || !peer->inputPeer()) {
        logLine(AppLog::Error, LogNormal, "getTurnConfig() input peer is null");
        failCall(false);
        return;
    }
    using Request = tl::calls::TLPGetTurnConfig;
    send(make<Request>(peer->inputPeer()),
         rpc::makeCallback<Request::Answer>(
             [this, callback](QSharedPointer<Request::Answer> answer) {
                 QList<config::TurnConfig> list;
                 for (const auto& entry : answer->turns) {
                     if (entry)
                         list.append(config::TurnConfig(base::fromTLstring(entry->url),
                                                        base::fromTLstring(entry->username),
                                                        base::fromTLstring(entry->credential)));
                 }
                 if (!call_ || !call_->isConnecting())
                     return;
                 const bool relayOnly = answer->relayOnly.value;
                 call_->setTurnConfigs(list, relayOnly);
                 if (callback)
                     callback(list, relayOnly);
             },
             [this](const Error& error) {
                 logRequestError(Request::kClassName, error);
                 failCall(false);
             }),
         requestOptions());
}

void CallsRpcSender::sendOffer()
{
    if (!call_)
        return;
    if (call_->isConference()) {
        refused("sendOffer()", "not for conference call");
        failCall(false);
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendOffer()", "peer not found");
        failCall(false);
        return;
    }

    tl::core::TLptrVector<tl::calls::TLTurnConfig> turns;
    for (const config::TurnConfig& turn : call_->turnConfigs()) {
        if (!config::isTurnServerUrl(turn.url())) {
            logLine(AppLog::Warn, LogNormal, "sendOffer()", "invalid turn found");
            continue;
        }
        turns.append(QSharedPointer<tl::calls::TL_turnConfig>::create(
            tl::core::TLstring(turn.url()), tl::core::TLstring(turn.username()),
            tl::core::TLstring(turn.credential())));
    }
    const bool relayOnly = call_->testConnectionFlags(RelayOnly);
    const bool audioOnly = call_->testFlags(CameraMuted) && call_->testFlags(DesktopMuted);

    QSharedPointer<tl::calls::TLOfferContext> offerContext;
    const bool scheduled = call_->isScheduledCall();
    if (scheduled) {
        if (call_->isAwaitingOffer()) {
            failCall(true);
            return;
        }
        quint64 randomId = 0;
        base::randomBytes(&randomId, qint32(sizeof(randomId)));
        offerContext = QSharedPointer<tl::calls::TL_offerContextScheduledCall>::create(
            tl::core::TLlong(quint64(call_->callId())), tl::core::TLstring(call_->joinToken()),
            tl::core::TLlong(randomId));
    } else {
        offerContext = QSharedPointer<tl::calls::TL_offerContextRegularCall>::create();
    }
    auto offer = QSharedPointer<tl::calls::TL_offer>::create(
        tl::core::TLBool(audioOnly), tl::core::TLstring(call_->offer(P2P)),
        QSharedPointer<tl::calls::TL_turnConfigs>::create(tl::core::TLBool(relayOnly),
                                                          std::move(turns)));

    using Request = tl::calls::TLPSendOffer;
    offerOp_ = send(
        make<Request>(peer->inputPeer(), offerContext, offer),
        rpc::makeCallback<Request::Answer>(
            [this, scheduled](QSharedPointer<Request::Answer> answer) {
                if (!call_)
                    return;
                const qint32 state = call_->state();
                if (scheduled ? state != PREACTIVE : (state != CONNECTING && state != PREACTIVE)) {
                    failCall(scheduled);
                    return;
                }
                call_->setIdentity(
                    CallId(call_->accountId(), call_->peerId(), qint64(answer->callId.value)));
                sendPing();
            },
            [this](const Error& error) {
                logRequestError(Request::kClassName, error);
                showUserMessage(error);
                failCall(false);
            }),
        requestOptions());
}

void CallsRpcSender::sendAnswer()
{
    if (!call_)
        return;
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendAnswer()", "peer not found");
        failCall(true);
        return;
    }
    const bool audioOnly = call_->testFlags(CameraMuted) && call_->testFlags(DesktopMuted);
    using Request = tl::calls::TLPSendAnswer;
    answerOp_ = send(
        make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                      QSharedPointer<tl::calls::TL_answer>::create(
                          tl::core::TLBool(audioOnly), tl::core::TLstring(call_->answer(P2P)))),
        rpc::makeErrorCallback([this](const Error& error) {
            logRequestError(Request::kClassName, error);
            showUserMessage(error);
            failCall(true);
        }),
        requestOptions());
}

void CallsRpcSender::sendCandidate(const QString& candidate)
{
    if (!call_)
        return;
    if (call_->isConference()) {
        refused("sendCandidate()", "not for conference call");
        failCall(false);
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendCandidate()", "peer not found");
        failCall(true);
        return;
    }
    using Request = tl::calls::TLPSendCandidate;
    send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                       tl::core::TLstring(candidate)),
         rpc::makeErrorCallback([this, candidate](const Error& error) {
             logRequestError(Request::kClassName, error);
             if (error.isTemporary() && call_ && call_->isActive())
                 sendCandidate(candidate);
             else
                 failCall(true);
         }),
         requestOptions());
}

void CallsRpcSender::sendPing()
{
    if (!call_ || call_->identity().isUnassigned())
        return;
    base::RVPeerData* peer = call_->peer();
    if (!peer || call_->isConference())
        return;
    using Request = tl::calls::TLPPing;
    pingOp_ = send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId()))),
                   rpc::makeErrorCallback(
                       [](const Error& error) { logRequestError(Request::kClassName, error); }),
                   requestOptions());
}

void CallsRpcSender::sendDrop()
{
    if (!call_)
        return;
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendDrop()", "peer not found");
        return;
    }
    if (call_->isConference())
        return;
    using Request = tl::calls::TLPSendDrop;
    send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                       QSharedPointer<tl::calls::TL_dropReasonCancel>::create()),
         rpc::makeErrorCallback(
             [](const Error& error) { logRequestError(Request::kClassName, error); }),
         requestOptions());
}

void CallsRpcSender::sendBusy(const CallId& callId)
{
    base::Context* context = base::Context::find(callId.accountId());
    if (!context) {
        refused("sendBusy()", "context not found");
        return;
    }
    base::RVPeerData* peer = findPeer(context, callId);
    if (!peer) {
        refused("sendBusy()", "peer not found");
        return;
    }
    // The busy names the other call's peer, so it goes out in that call's
    // organisation.
    using Request = tl::calls::TLPSendDrop;
    RpcSender::send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(callId.callId())),
                                  QSharedPointer<tl::calls::TL_dropReasonBusy>::create()),
                    rpc::makeErrorCallback(
                        [](const Error& error) { logRequestError(Request::kClassName, error); }),
                    requestOptions(), 0, context);
}

void CallsRpcSender::sendDisableVideo(bool disabled)
{
    if (!call_)
        return;
    if (call_->isConference()) {
        refused("sendDisableVideo()", "not for conference call");
        failCall(false);
        return;
    }
    if (!call_->isActive()) {
        refused("sendDisableVideo()", "call is not active");
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendDisableVideo()", "peer not found");
        return;
    }
    using Request = tl::calls::TLPDisableVideo;
    disableVideoOp_ =
        send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                           tl::core::TLBool(disabled)),
             rpc::makeErrorCallback(
                 [](const Error& error) { logRequestError(Request::kClassName, error); }),
             requestOptions());
}

void CallsRpcSender::sendScreenSharingDisabled(bool disabled)
{
    if (!call_)
        return;
    if (!call_->isActive()) {
        refused("sendScreenSharingDisabled()", "call is not active");
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendScreenSharingDisabled()", "peer not found");
        return;
    }
    using Request = tl::calls::TLPDisableScreenSharing;
    screenSharingOp_ =
        send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                           tl::core::TLBool(disabled)),
             rpc::makeErrorCallback(
                 [](const Error& error) { logRequestError(Request::kClassName, error); }),
             requestOptions());
}

void CallsRpcSender::sendUpdateConnectionState(bool connected)
{
    if (!call_)
        return;
    base::RVPeerData* peer = call_->peer();
    if (!peer) {
        refused("sendUpdateConnectionState()", "peer not found");
        return;
    }
    logLine(AppLog::Info, LogNormal, "TLPUpdateConnectionState", connected ? 1 : 0);
    if (call_->isConference())
        return;
    using Request = tl::calls::TLPUpdateConnectionState;
    connectionStateOp_ =
        send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                           tl::core::TLBool(connected)),
             rpc::makeErrorCallback(
                 [](const Error& error) { logRequestError(Request::kClassName, error); }),
             requestOptions());
}

void CallsRpcSender::sendStatsAndRating(const CallId& callId, float rating, const QString& stats)
{
    base::Context* context = base::Context::find(callId.accountId());
    if (!context) {
        refused("sendStatsAndRating()", "context is not found");
        return;
    }
    base::RVPeerData* peer = findPeer(context, callId);
    if (!peer) {
        refused("sendStatsAndRating()", "peer is not found");
        return;
    }
    logLine(AppLog::Info, LogNormal, "TLPSetStatsAndRating");
    using Request = tl::calls::stats::TLPSetStatsAndRating;
    RpcSender::send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(callId.callId())),
                                  tl::core::TLdouble(double(rating)), tl::core::TLstring(stats)),
                    rpc::makeCallback<Request::Answer>(
                        [rating, stats](QSharedPointer<Request::Answer>) {
                            logLine(AppLog::Info, LogExtended, "Sent call rating:", rating,
                                    QStringLiteral("and stats:\n") + stats);
                        },
                        [](const Error& error) { logRequestError(Request::kClassName, error); }),
                    requestOptions(), 0, context);
}

}  // namespace crv::calls
