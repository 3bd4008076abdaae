#include "calls/callsrpcsender.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/core/applog.h"
#include "app/core/numbers.h"
#include "app/core/uifacade.h"
#include "base/api/conferencepeer.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/inputusers.h"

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

// An error callback that only logs the failure of `request`.
rpc::RpcAbstractCallbackPtr loggedErrors(const char* request)
{
    return rpc::makeErrorCallback(
        [request](const Error& error) { logRequestError(request, error); });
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

void showInfo(const char* text)
{
    UiFacade::instance()->showInfo(QCoreApplication::translate("CallsRpcSender", text), QString());
}

// The conversation of `call` as the conference requests name it; null, with
// an ERROR line naming `operation`, for a peer that holds no conference.
QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeerOf(
    const CallEntity& call, const char* operation)
{
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> peer =
        base::inputConferencePeer(call.peerId());
    if (!peer)
        logLine(AppLog::Error, LogNormal,
                QLatin1String(operation) + QLatin1String("() no conference peer"));
    return peer;
}

// A result whose answer is read by nobody: only its arrival counts.
class ArrivalCallback : public rpc::RpcAbstractCallback {
public:
    ArrivalCallback(std::function<void()> onResult, std::function<void(const Error&)> onError)
        : result_(std::move(onResult)), error_(std::move(onError))
    {
    }
    void onResult(tl::core::TLstream&) override
    {
        if (isReceiverAlive())
            result_();
    }
    void onError(const Error& error) override
    {
        if (acceptsError())
            error_(error);
    }

private:
    std::function<void()> result_;
    std::function<void(const Error&)> error_;
};

// The display name of the account's own user; "???" without its Context.
QString ownName(qint32 accountId)
{
    base::Context* context = base::Context::find(accountId);
    if (context && context->model() && context->model()->selfUser())
        return context->model()->selfUser()->name();
    return QStringLiteral("???");
}

}  // namespace

ICallsRpcSender::~ICallsRpcSender() = default;

template <typename Request, typename... Args>
AbstractAsyncOp CallsRpcSender::sendToConference(const char* operation,
                                                 const rpc::RpcAbstractCallbackPtr& callback,
                                                 Args&&... args)
{
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeer =
        conferencePeerOf(*call_, operation);
    if (!conferencePeer)
        return {};
    return send(make<Request>(conferencePeer, tl::core::TLlong(quint64(call_->callId())),
                              std::forward<Args>(args)...),
                callback, requestOptions());
}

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
    if (offerFate_ && *offerFate_ == OfferLive)
        *offerFate_ = OfferAbandoned;
    offerFate_.reset();
    cancelAllRequests();
}

AbstractAsyncOp CallsRpcSender::send(const QSharedPointer<tl::core::RVLRequest>& request,
                                     const rpc::RpcAbstractCallbackPtr& callback,
                                     const rpc::RequestOptions& options)
{
    // The request sender would report its refusal to the callback.
    return RpcSenderInContext::send(request, context() ? callback : rpc::RpcAbstractCallbackPtr(),
                                    options);
}

AbstractAsyncOp CallsRpcSender::sendLasting(const QSharedPointer<tl::core::RVLRequest>& request,
                                            const rpc::RpcAbstractCallbackPtr& callback)
{
    base::IOrganizationContext* in = context();
    return drops_.send(request, in ? callback : rpc::RpcAbstractCallbackPtr(), requestOptions(), 0,
                       in);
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

    // An offer of the running call restarts its ICE and keeps its id.
    const bool restart = !scheduled && call_->isReconnecting();
    // The first offer of a call of ours is where the server makes the call:
    // its answer is awaited even after the call ended here, so that the
    // call it names is dropped and the other side stops ringing.
    const bool first = !scheduled && !restart;
    if (offerFate_ && *offerFate_ == OfferLive)
        *offerFate_ = OfferReplaced;
    offerFate_.reset();
    QSharedPointer<OfferFate> fate;
    if (first) {
        fate = QSharedPointer<OfferFate>::create(OfferLive);
        offerFate_ = fate;
    }
    const CallId named(call_->accountId(), call_->peerId(), 0);
    using Request = tl::calls::TLPSendOffer;
    const QSharedPointer<tl::core::RVLRequest> request =
        make<Request>(peer->inputPeer(), offerContext, offer);
    const rpc::RpcAbstractCallbackPtr callback = rpc::makeCallback<Request::Answer>(
        [this, scheduled, restart, fate, named](QSharedPointer<Request::Answer> answer) {
            if (fate && *fate == OfferReplaced)
                return;
            const qint32 state = call_ ? call_->state() : ERROR;
            if (fate && (*fate == OfferAbandoned || state == DISCONNECTING || state == ERROR)) {
                dropAbandoned(
                    CallId(named.accountId(), named.peerId(), qint64(answer->callId.value)));
                return;
            }
            if (!call_)
                return;
            if (restart && (state == RECONNECTING || state == ACTIVE))
                return;
            if (scheduled ? state != PREACTIVE : (state != CONNECTING && state != PREACTIVE)) {
                failCall(scheduled);
                return;
            }
            call_->setIdentity(
                CallId(call_->accountId(), call_->peerId(), qint64(answer->callId.value)));
            sendPing();
        },
        [this, fate](const Error& error) {
            logRequestError(Request::kClassName, error);
            if (fate && *fate != OfferLive)
                return;
            showUserMessage(error);
            failCall(false);
        });
    if (first) {
        offerOp_.cancel();
        sendLasting(request, callback);
    } else
        offerOp_ = send(request, callback, requestOptions());
}

void CallsRpcSender::dropAbandoned(const CallId& callId)
{
    logLine(AppLog::Info, LogNormal, "sendOffer() answered for a call ended here, drop",
            callId.toString());
    base::Context* context = base::Context::find(callId.accountId());
    base::RVPeerData* peer = findPeer(context, callId);
    if (!peer) {
        refused("sendDrop()", "peer not found");
        return;
    }
    using Request = tl::calls::TLPSendDrop;
    drops_.send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(callId.callId())),
                              QSharedPointer<tl::calls::TL_dropReasonCancel>::create()),
                loggedErrors(Request::kClassName), requestOptions(), 0, context);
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
    if (!peer)
        return;
    if (call_->isConference()) {
        sendConferencePing();
        return;
    }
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
    if (call_->isConference()) {
        sendConferenceDrop("sendDrop", loggedErrors(tl::calls::conference::TLPDropCall::kClassName),
                           true);
        return;
    }
    using Request = tl::calls::TLPSendDrop;
    sendLasting(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())),
                              QSharedPointer<tl::calls::TL_dropReasonCancel>::create()),
                rpc::makeErrorCallback(
                    [](const Error& error) { logRequestError(Request::kClassName, error); }));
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
    if (call_->isConference()) {
        using Request = tl::calls::conference::TLPUpdateConnectionState;
        connectionStateOp_ = sendToConference<Request>("sendUpdateConnectionState",
                                                       loggedErrors(Request::kClassName),
                                                       tl::core::TLBool(connected));
        return;
    }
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
                                    QStringLiteral("and stats:\n") + RtcProxy::logSafe(stats));
                        },
                        [](const Error& error) { logRequestError(Request::kClassName, error); }),
                    requestOptions(), 0, context);
}

void CallsRpcSender::sendConferenceCallCreate()
{
    if (!call_)
        return;
    if (!call_->isConference()) {
        refused("sendCreate()", "not a conference call");
        failCall(false);
        return;
    }
    base::RVPeerData* peer = call_->peer();
    if (!peer)
        return;
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeer =
        conferencePeerOf(*call_, "sendConferenceCallCreate");
    if (!conferencePeer)
        return;
    logLine(AppLog::Info, LogNormal, "TLPCreateConferenceCall");
    using Request = tl::calls::conference::TLPCreateConferenceCall;
    const PeerId peerId = peer->peerId();
    conferenceCreateOp_ = send(
        make<Request>(conferencePeer, call_->conferenceParams().type().toTL()),
        rpc::makeCallback<Request::Answer>(
            [this, peerId](QSharedPointer<Request::Answer> answer) {
                if (!call_)
                    return;
                if (!call_->isConnecting()) {
                    failCall(false);
                    return;
                }
                const qint64 callId = qint64(answer->callId.value);
                call_->setIdentity(CallId(call_->accountId(), call_->peerId(), callId));
                base::Context* context = base::Context::find(call_->accountId());
                if (context && context->model()) {
                    base::RVModel* model = context->model();
                    base::CallParticipantId self;
                    if (peerId.type == PeerId::Chat) {
                        self = base::CallParticipantId(model->selfUserId());
                    } else if (peerId.type == PeerId::AnonymousChat) {
                        if (const base::anonymous::RVAnonymousChat* chat =
                                model->anonymousChat(peerId.id))
                            self = base::CallParticipantId(base::CallParticipantId::AnonymousSelf,
                                                           chat->selfAnonymousUserId());
                    }
                    base::ConferenceCall* conference = model->addConferenceCall(
                        peerId, callId, self, call_->conferenceParams().type());
                    if (owner_)
                        owner_->setConferenceCall(conference);
                }
                sendConferenceCallJoin();
            },
            [this](const Error& error) {
                logRequestError(Request::kClassName, error);
                if (error.code() == 50)
                    showInfo(QT_TRANSLATE_NOOP("CallsRpcSender", "Other call already exist"));
                else
                    showUserMessage(error);
                failCall(false);
            }),
        requestOptions());
}

void CallsRpcSender::sendConferenceCallJoin()
{
    if (!call_)
        return;
    if (!call_->isConference()) {
        refused("sendConferenceCallJoin()", "not a conference call");
        failCall(false);
        return;
    }
    namespace conf = tl::calls::conference;
    const bool broadcast = call_->isBroadcast();
    QSharedPointer<conf::TLInputOffer> offer;
    if (broadcast)
        offer = QSharedPointer<conf::TL_inputOfferEmpty>::create();
    else
        offer = QSharedPointer<conf::TL_inputOffer>::create(
            tl::core::TLstring(call_->offer(AudioRoom)));
    bool audioMuted = call_->testFlags(MicrophoneMuted);
    if (call_->isModerated() && !call_->isOwn() &&
        !call_->conferenceParams().type().defaultAllowedToSpeak())
        audioMuted = true;
    else if (broadcast)
        audioMuted = true;
    const auto parameters = QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus>::create(
        tl::core::TLlong(quint64(call_->callId())), tl::core::TLBool(audioMuted),
        tl::core::TLBool(call_->testFlags(CameraMuted)),
        tl::core::TLBool(call_->testFlags(DesktopMuted)), offer, tl::core::TLBool(false),
        tl::core::TLint(50), tl::core::TLint(100));

    // Only the meeting-token join names no conference peer.
    const bool byToken = call_->testFlags(JoinedByToken);
    if (byToken && call_->testFlags(Scheduled)) {
        const QString name = ownName(call_->accountId());
        using Request = tl::calls::scheduled::meeting::TLPJoinMeetingCallByToken;
        logLine(AppLog::Info, LogExtended, Request::kClassName);
        send(make<Request>(tl::core::TLstring(call_->joinToken()), tl::core::TLstring(name),
                           parameters),
             rpc::makeErrorCallback(
                 [this](const Error& error) { handleJoinError(Request::kClassName, error); }),
             requestOptions());
        return;
    }
    QSharedPointer<conf::TLInputConferencePeer> conferencePeer =
        conferencePeerOf(*call_, "sendConferenceCallJoin");
    if (!conferencePeer)
        return;
    if (byToken) {
        const QString name = ownName(call_->accountId());
        using Request = conf::TLPJoinConferenceCallByToken;
        logLine(AppLog::Info, LogExtended, Request::kClassName);
        send(make<Request>(conferencePeer, tl::core::TLstring(call_->joinToken()),
                           tl::core::TLstring(name), parameters),
             rpc::makeErrorCallback(
                 [this](const Error& error) { handleJoinError(Request::kClassName, error); }),
             requestOptions());
        return;
    }
    using Request = conf::TLPJoinConferenceCall;
    logLine(AppLog::Info, LogExtended, Request::kClassName);
    send(make<Request>(conferencePeer, parameters),
         rpc::makeErrorCallback(
             [this](const Error& error) { handleJoinError(Request::kClassName, error); }),
         requestOptions());
}

void CallsRpcSender::handleJoinError(const char* request, const Error& error)
{
    logRequestError(request, error);
    if (!call_)
        return;
    if (error.code() == 17) {
        if (call_->state() == REJOINING) {
            showInfo(QT_TRANSLATE_NOOP("CallsRpcSender", "You already joined this call."));
            failCall(false);
            return;
        }
        call_->setState(REJOINING);
        sendConferenceDrop("sendConferenceCallJoin",
                           QSharedPointer<ArrivalCallback>::create(
                               [this] {
                                   logLine(AppLog::Info, LogNormal,
                                           "Trying to rejoin the conference due 'already in "
                                           "call' error");
                                   sendConferenceCallJoin();
                               },
                               [this](const Error& dropError) {
                                   logRequestError(tl::calls::conference::TLPDropCall::kClassName,
                                                   dropError);
                                   sendConferenceCallJoin();
                               }));
        return;
    }
    if (error.code() == 106)
        showInfo(QT_TRANSLATE_NOOP("CallsRpcSender",
                                   "Call dropped due to limitation on number of participants."));
    else
        showUserMessage(error);
    failCall(false);
}

void CallsRpcSender::sendConferenceCallSetType(qint32 type)
{
    if (!call_)
        return;
    if (!call_->isConference()) {
        refused("sendConferenceCallSetType()", "not a conference call");
        if (owner_) {
            if (RtcProxy* publisher = owner_->proxy(VideoPublish))
                publisher->releaseConnection();
        }
        failCall(false);
        return;
    }
    namespace conf = tl::calls::conference;
    QSharedPointer<conf::TLInputConferenceCallType> callType;
    if (type == base::ConferenceCallType::Moderated) {
        base::ConferenceCall* conference = call_->conferenceCall();
        if (!conference)
            return;
        callType = QSharedPointer<conf::TL_inputConferenceCallTypeModerated>::create(
            tl::core::TLBool(conference->defaultAllowedToSpeak()));
    } else if (type == base::ConferenceCallType::Democracy) {
        callType = QSharedPointer<conf::TL_inputConferenceCallTypeDemocracy>::create();
    } else {
        logLine(AppLog::Error, LogNormal, "sendConferenceCallSetType()",
                "unsupported type =", type);
        return;
    }
    sendToConference<conf::TLPSetConferenceCallType>(
        "sendConferenceCallSetType", loggedErrors(conf::TLPSetConferenceCallType::kClassName),
        callType);
}

void CallsRpcSender::sendConferenceCallCandidate(const QString& candidate, qint32 kind,
                                                 qint32 subscriptionId)
{
    if (!call_)
        return;
    if (!call_->isConference()) {
        refused("sendConferenceCallCandidate()", "not a conference call");
        failCall(false);
        return;
    }
    if (!call_->peer()) {
        refused("sendConferenceCallCandidate()", "peer not found");
        failCall(true);
        return;
    }
    namespace conf = tl::calls::conference;
    QSharedPointer<conf::TLConferenceCallCandidateType> type;
    switch (kind) {
        case P2P:
        case VideoPublish:
            type = QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoPub>::create();
            break;
        case AudioRoom:
            type = QSharedPointer<conf::TL_conferenceCallCandidateTypeAudio>::create();
            break;
        case VideoSub:
            type = QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoSub>::create(
                tl::core::TLint(subscriptionId));
            break;
        default:
            logLine(AppLog::Error, LogNormal, "sendConferenceCallCandidate() rtcType =", kind,
                    "is invalid");
            return;
    }
    using Request = conf::TLPSendCandidate;
    sendToConference<Request>(
        "sendConferenceCallCandidate",
        rpc::makeErrorCallback([this, candidate, kind, subscriptionId](const Error& error) {
            logRequestError(Request::kClassName, error);
            if (!call_ || !call_->isActive())
                return;
            if (error.isTemporary())
                sendConferenceCallCandidate(candidate, kind, subscriptionId);
            else if (kind == AudioRoom)
                failCall(true);
        }),
        type, tl::core::TLstring(candidate));
}

void CallsRpcSender::sendConferenceDrop(const char* operation,
                                        const rpc::RpcAbstractCallbackPtr& callback, bool lasting)
{
    using Request = tl::calls::conference::TLPDropCall;
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeer =
        conferencePeerOf(*call_, operation);
    if (!conferencePeer)
        return;
    logLine(AppLog::Info, LogNormal, Request::kClassName);
    auto reason =
        QSharedPointer<tl::calls::conference::TL_conferenceCallDropReasonFinished>::create();
    if (lasting) {
        sendLasting(make<Request>(conferencePeer, tl::core::TLlong(quint64(call_->callId())),
                                  std::move(reason)),
                    callback);
        return;
    }
    sendToConference<Request>(operation, callback, std::move(reason));
}

template <typename Request>
AbstractAsyncOp CallsRpcSender::sendMute(const char* operation, bool muted)
{
    const QString name = QLatin1String(operation) + QLatin1String("()");
    if (!call_->isActive()) {
        logLine(AppLog::Error, LogNormal, name, "call is not active");
        return {};
    }
    if (!call_->peer()) {
        logLine(AppLog::Error, LogNormal, name, "peer not found");
        return {};
    }
    if (!call_->isConference()) {
        logLine(AppLog::Error, LogNormal, name, "only for conference calls");
        return {};
    }
    return sendToConference<Request>(operation, loggedErrors(Request::kClassName),
                                     tl::core::TLBool(muted));
}

void CallsRpcSender::sendConferenceCallMuteVideo(bool muted)
{
    if (call_)
        sendMute<tl::calls::conference::TLPMuteVideo>("sendConferenceCallMuteVideo", muted);
}

void CallsRpcSender::sendConferenceCallMuteAudio(bool muted)
{
    if (!call_)
        return;
    AbstractAsyncOp op =
        sendMute<tl::calls::conference::TLPMuteAudio>("sendConferenceCallMuteAudio", muted);
    // Only a request that went out replaces the one still pending.
    if (!op.isNull())
        muteAudioOp_ = op;
}

void CallsRpcSender::sendConferenceCallMuteScreen(bool muted)
{
    if (call_)
        sendMute<tl::calls::conference::TLPMuteScreen>("sendConferenceCallMuteScreen", muted);
}

bool CallsRpcSender::canSendSpeaking(const char* operation)
{
    const QString name = QLatin1String(operation) + QLatin1String("()");
    if (!call_->peer()) {
        logLine(AppLog::Error, LogNormal, name, "peer not found");
        return false;
    }
    if (!call_->isConference() || call_->isBroadcast()) {
        logLine(AppLog::Error, LogNormal, name, "only for conference call");
        return false;
    }
    return true;
}

void CallsRpcSender::sendConferenceCallRequestToSpeak()
{
    const char* operation = "sendConferenceCallRequestToSpeak";
    using Request = tl::calls::conference::TLPRequestToSpeak;
    if (call_ && canSendSpeaking(operation))
        sendToConference<Request>(operation, loggedErrors(Request::kClassName));
}

void CallsRpcSender::sendConferenceCallSetAllowedToSpeak(const base::CallParticipantId& participant,
                                                         bool allowed)
{
    const char* operation = "sendConferenceCallSetAllowedToSpeak";
    using Request = tl::calls::conference::TLPSetAllowedToSpeak;
    if (call_ && canSendSpeaking(operation))
        sendToConference<Request>(operation, loggedErrors(Request::kClassName), participant.toTL(),
                                  tl::core::TLBool(allowed));
}

void CallsRpcSender::sendConferenceCallSetParticipantsMuted(bool muted)
{
    if (!call_ || !call_->isActive())
        return;
    if (!call_->peer()) {
        refused("sendConferenceCallSetParticipantsMuted()", "peer not found");
        return;
    }
    if (!call_->isModerated())
        return;
    using Request = tl::calls::conference::TLPSetParticipantsMuted;
    sendToConference<Request>("sendConferenceCallSetParticipantsMuted",
                              loggedErrors(Request::kClassName), tl::core::TLBool(muted));
}

void CallsRpcSender::sendConferenceCallRequestRenegotiation(qint32 kind, const QString& offer,
                                                            qint32 subscriptionId)
{
    if (!call_ || !call_->isActive() || !call_->peer())
        return;
    if (kind >= P2P && kind <= VideoSub)
        call_->clearRtcInfo(kind, subscriptionId);
    namespace conf = tl::calls::conference;
    QSharedPointer<conf::TLInputConnectionType> connection;
    QSharedPointer<conf::TLInputOffer> input;
    switch (kind) {
        case AudioRoom:
            connection = QSharedPointer<conf::TL_inputConnectionTypeAudio>::create();
            input = QSharedPointer<conf::TL_inputOffer>::create(tl::core::TLstring(offer));
            break;
        case VideoPublish:
            connection = QSharedPointer<conf::TL_inputConnectionTypeVideoPub>::create();
            input = QSharedPointer<conf::TL_inputOffer>::create(tl::core::TLstring(offer));
            break;
        case VideoSub:
            connection = QSharedPointer<conf::TL_inputConnectionTypeVideoSub>::create(
                tl::core::TLint(subscriptionId));
            input = QSharedPointer<conf::TL_inputOfferEmpty>::create();
            break;
        default:
            logLine(AppLog::Error, LogNormal, "TLPRequestConnectionRenegotiation rtcType =", kind,
                    "is not supported");
            return;
    }
    logLine(AppLog::Info, LogNormal,
            QStringLiteral("TLPRequestConnectionRenegotiation (%1)").arg(kind));
    using Request = conf::TLPRequestConnectionRenegotiation;
    sendToConference<Request>("sendConferenceCallRequestRenegotiation",
                              loggedErrors(Request::kClassName), connection, input);
}

void CallsRpcSender::sendConferenceCallUpgrade(const QSet<qint64>& userIds)
{
    if (!call_ || userIds.isEmpty())
        return;
    if (call_->isConference()) {
        refused("sendConferenceCallUpgrade()", "not for conference call");
        failCall(false);
        return;
    }
    base::RVPeerData* peer = call_->peer();
    base::Context* context = base::Context::find(call_->accountId());
    if (!peer || !peer->inputPeer() || !context || !context->model())
        return;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
    for (qint64 id : userIds) {
        if (const base::RVUser* user = context->model()->user(id))
            users.append(user->inputUser());
    }
    logLine(AppLog::Info, LogNormal, "TLPUpgradeCall");
    using Request = tl::calls::TLPUpgradeCall;
    send(make<Request>(peer->inputPeer(), tl::core::TLlong(quint64(call_->callId())), users),
         rpc::makeCallback<Request::Answer>(
             [this](QSharedPointer<Request::Answer>) {
                 if (call_)
                     call_->setState(UPGRADING);
             },
             [this](const Error& error) {
                 logRequestError(Request::kClassName, error);
                 showUserMessage(error);
                 failCall(false);
             }),
         requestOptions());
}

void CallsRpcSender::sendConferencePing()
{
    base::ConferenceCall* conference = call_->conferenceCall();
    if (!conference)
        refused("sendPing()", "conference call not found");
    using Request = tl::calls::conference::TLPPing;
    pingOp_ = sendToConference<Request>(
        "sendPing",
        rpc::makeCallback<Request::Answer>(
            [this](QSharedPointer<Request::Answer> answer) {
                if (!answer || !answer->asPingResultVersionOutdated())
                    return;
                base::ConferenceCall* current = call_ ? call_->conferenceCall() : nullptr;
                if (current)
                    current->requestFullInfo();
                else
                    refused("sendPing() response:", "conference call not found");
            },
            [](const Error& error) { logRequestError("conference::TLPPing", error); }),
        tl::core::TLint(conference ? conference->version() : 0));
}

}  // namespace crv::calls

namespace crv::calls {

void CallsRpcSender::sendConferenceCallPublishVideo()
{
    using Request = tl::calls::conference::TLPPublishVideo;
    if (!call_)
        return;
    const char* refusal = !call_->isConference() ? "not a conference call"
                          : !call_->peer()       ? "peer not found"
                                                 : nullptr;
    if (refusal) {
        refused("sendConferenceCallPublishVideo()", refusal);
        if (owner_)
            owner_->releaseVideoPublisher();
        failCall(false);
        return;
    }
    logLine(AppLog::Info, LogNormal, Request::kClassName);
    sendToConference<Request>(
        "sendConferenceCallPublishVideo", rpc::makeErrorCallback([this](const Error& error) {
            logRequestError(Request::kClassName, error);
            if (owner_)
                owner_->releaseVideoPublisher();
            // The call goes on without the video.
            if (error.code() == 100)
                showInfo(QT_TRANSLATE_NOOP("CallsRpcSender",
                                           "You are not allowed to publish video stream."));
            else
                UiFacade::instance()->showError(
                    QCoreApplication::translate("CallsRpcSender",
                                                "Failed to publish video stream."),
                    QString());
        }),
        tl::core::TLstring(call_->offer(VideoPublish)));
}

void CallsRpcSender::sendConferenceCallSubscribeVideo(const base::CallParticipantId& participant)
{
    using Request = tl::calls::conference::TLPSubscribeVideo;
    if (!call_)
        return;
    const QString line = QStringLiteral("TLPSubscribeVideo( [rid] = %1 )").arg(participant.id());
    logLine(AppLog::Info, LogNormal, line);
    sendToConference<Request>(
        "sendConferenceCallSubscribeVideo",
        QSharedPointer<ArrivalCallback>::create(
            [line] { logLine(AppLog::Info, LogNormal, line + QStringLiteral(" successful")); },
            [this, line, participant](const Error& error) {
                logLine(AppLog::Error, LogNormal, line, error.toString());
                if (error.code() == 19 || error.code() == 72 || error.isTemporary()) {
                    QTimer::singleShot(callsTimings().subscribeRetry, Qt::CoarseTimer, &retries_,
                                       [this, participant] { retrySubscription(participant); });
                } else if (call_ && call_->isActive() && owner_) {
                    owner_->removeSubscriptionRequest(participant);
                }
            }),
        participant.toTL(),
        QSharedPointer<tl::calls::conference::TL_inputVideoSubstreamParamsSVC>::create(
            tl::core::TLint(0), tl::core::TLint(2)));
}

void CallsRpcSender::retrySubscription(const base::CallParticipantId& participant)
{
    if (!call_ || !call_->isActive())
        return;
    const base::ConferenceCall* conference = call_->conferenceCall();
    const base::ConferenceCallParticipantPtr present =
        conference ? conference->participant(participant) : base::ConferenceCallParticipantPtr();
    if (call_->subscriptionCount() <= 5 && present && present->isVideoPublished())
        sendConferenceCallSubscribeVideo(participant);
    else if (owner_)
        owner_->removeSubscriptionRequest(participant);
}

void CallsRpcSender::handleSubscriptionError(const char* request, int subscriptionId,
                                             const Error& error)
{
    logRequestError(request, error);
    if (call_ && !call_->subscriptionParticipant(subscriptionId).isNull())
        showUserMessage(error);
}

void CallsRpcSender::sendConferenceCallStartVideoSubscription(int subscriptionId)
{
    using Request = tl::calls::conference::TLPStartVideoSubscription;
    if (!call_)
        return;
    call_->setSubscriptionSubstream(subscriptionId, 0);
    logLine(AppLog::Info, LogNormal, Request::kClassName);
    sendToConference<Request>("sendConferenceCallStartVideoSubscription",
                              rpc::makeErrorCallback([this, subscriptionId](const Error& error) {
                                  handleSubscriptionError("TLPGroupCallStartVideoSubscription",
                                                          subscriptionId, error);
                              }),
                              tl::core::TLint(subscriptionId),
                              tl::core::TLstring(call_->answer(VideoSub, subscriptionId)));
}

void CallsRpcSender::sendConferenceCallStopVideoSubscription(int subscriptionId)
{
    using Request = tl::calls::conference::TLPStopVideoSubscription;
    if (!call_)
        return;
    logLine(AppLog::Info, LogNormal, Request::kClassName);
    sendToConference<Request>("sendConferenceCallStopVideoSubscription",
                              rpc::makeErrorCallback([this, subscriptionId](const Error& error) {
                                  handleSubscriptionError("TLPGroupCallStopVideoSubscription",
                                                          subscriptionId, error);
                              }),
                              tl::core::TLint(subscriptionId));
}

void CallsRpcSender::sendConferenceCallSwitchVideo(int subscriptionId,
                                                   const base::CallParticipantId& participant)
{
    using Request = tl::calls::conference::TLPSwitchVideo;
    if (!call_)
        return;
    if (!call_->peer()) {
        refused("sendConferenceCallSwitchVideo()", "peer not found");
        return;
    }
    if (!call_->isConference()) {
        refused("sendConferenceCallSwitchVideo()", "only for conference call");
        return;
    }
    if (call_->isBroadcast())
        return;
    logLine(AppLog::Info, LogNormal,
            QStringLiteral("TLPSwitchVideo ( [callId] = %1, [rid] = %2, [subscribtionId] = %3 )")
                .arg(quint64(call_->callId()))
                .arg(participant.id())
                .arg(subscriptionId));
    sendToConference<Request>(
        "sendConferenceCallSwitchVideo",
        rpc::makeErrorCallback([this, subscriptionId, participant](const Error& error) {
            logRequestError(Request::kClassName, error);
            if (error.code() == 72 || !call_ || call_->subscriptionCount() == 0 || !owner_)
                return;
            owner_->removeSubscription(subscriptionId);
            owner_->subscribeVideo(participant);
        }),
        participant.toTL(), tl::core::TLint(subscriptionId));
}

void CallsRpcSender::sendConferenceCallSwitchVideoSubstream(int subscriptionId, int substream)
{
    using Request = tl::calls::conference::TLPSwitchVideoSubstream;
    if (!call_)
        return;
    if (!call_->peer()) {
        refused("sendGroupCallSwitchVideoSubstream()", "peer not found");
        return;
    }
    if (!call_->isConference()) {
        refused("sendGroupCallSwitchVideoSubstream()", "only for group call");
        return;
    }
    logLine(
        AppLog::Info, LogNormal,
        QStringLiteral("TLPSwitchVideoSubstream ( [callId] = %1, [subid] = %2, [substream] = %3 )")
            .arg(quint64(call_->callId()))
            .arg(subscriptionId)
            .arg(substream));
    sendToConference<Request>(
        "sendConferenceCallSwitchVideoSubstream", loggedErrors("TLPGroupCallSwitchVideoSubstream"),
        tl::core::TLint(subscriptionId),
        QSharedPointer<tl::calls::conference::TL_inputVideoSubstreamParamsSVC>::create(
            tl::core::TLint(substream), tl::core::TLint(2)));
}

}  // namespace crv::calls
