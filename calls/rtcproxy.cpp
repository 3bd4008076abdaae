/*
 * Runs one library connection of a call: the peer connection itself or a conference's audio,
 * publishing or subscribing link, as kind_ says. Calls from the application go through to the
 * library, while the library's events update the shared state and leave as Qt signals with JSON
 * payloads or a generation number. A connection is created, closed and released in that order, and
 * only a released proxy can create another. Failed ICE leads to restarts, which a timer repeats
 * until the connection is up. Recorded media is passed to CallsRecorder objects.
 */
#include "calls/rtcproxy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "mmedia/callsrecorder.h"

namespace crv::calls {

namespace {

const char* const kCategory = "calls::rtcproxy";

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

QString fromLibrary(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toLibrary(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// Malformed JSON, or a payload that is not an object, gives an empty object, so callers just find
// their keys missing.
QJsonObject parseObject(const QString& payload)
{
    return QJsonDocument::fromJson(payload.toUtf8()).object();
}

void registerTypes()
{
    // A function-local static runs its initialiser once per process, whichever thread comes first.
    // The signals need these types registered to travel over queued connections.
    static const bool registered = [] {
        qRegisterMetaType<tsubscriptionid>("tsubscriptionid");
        qRegisterMetaType<voxalin::VideoRendererPtr>("voxalin::VideoRendererPtr");
        qRegisterMetaType<voxalin::VideoRendererType>("voxalin::VideoRendererType");
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace

RtcProxy::RtcProxy(qint32 kind, tsubscriptionid subscriptionId)
    : kind_(kind), subscriptionId_(subscriptionId)
{
    registerTypes();
}

RtcProxy::~RtcProxy()
{
    releaseConnection();
}

int RtcProxy::libraryFlags(qint32 kind, const CallEntity& call)
{
    int flags = 0;
    if (call.isConference())
        flags |= Conference;
    if (kind == VideoPublish) {
        if (call.isBroadcast())
            flags |= Broadcast;
        flags |= Layering;
    }
    return flags;
}

// Builds the track and mode bits from the link's kind and the call. In an Audio call with video
// and camera allowed, a P2P link gets SendAudio, SendDesktopVideo, SendVideo and, from the last
// step, VideoPlaceholder. Kinds other than P2P start from 0 outside a conference.
quint32 RtcProxy::peerConnectionFlags(qint32 kind, const CallEntity& call)
{
    const bool videoAllowed = call.isVideoAllowed();
    quint32 flags = 0;
    if (kind == P2P) {
        flags = voxalin::SendAudio;
        if (videoAllowed)
            flags |= voxalin::SendDesktopVideo;
        if (call.isCameraAllowed())
            flags |= voxalin::SendVideo;
    } else if (!call.isConference()) {
        flags = 0;
    } else if (kind == AudioRoom) {
        flags = 0x141;
    } else if (kind == VideoPublish) {
        flags = 0x1C0;
        // The camera section always comes first and the screen second:
        // the subscribers take the first video of a publisher for its
        // camera. It holds a placeholder while there is no camera or the
        // camera is off.
        if (videoAllowed) {
            flags |= voxalin::SendVideo | voxalin::SendDesktopVideo;
            if (!call.isCameraAllowed() || call.testFlags(CameraMuted))
                flags |= voxalin::VideoPlaceholder;
        }
        if (call.isBroadcast())
            flags |= voxalin::SendAudio;
    } else if (kind == VideoSub) {
        flags = voxalin::ConferenceServer;
    }
    if (call.callType() == Screen) {
        if (videoAllowed)
            flags |= voxalin::DesktopCapture;
    } else if (call.callType() == Audio && kind != VideoPublish) {
        flags |= voxalin::VideoPlaceholder;
    }
    return flags;
}

// The tie breaker is sent empty. On the receiving side setRemoteDescription() reads only
// sdpMessage and takes the offer or answer role from its own argument.
QString RtcProxy::sessionDescriptionPayload(const QString& sdp, bool isOffer)
{
    QJsonObject object;
    object.insert(QStringLiteral("isOffer"), isOffer);
    object.insert(QStringLiteral("sdpMessage"), sdp);
    object.insert(QStringLiteral("tieBreaker"), QString());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString RtcProxy::candidatePayload(const QString& attribute, qint32 mediaIndex)
{
    QJsonObject object;
    object.insert(QStringLiteral("sdpCandidateAttribute"), attribute);
    object.insert(QStringLiteral("sdpMediaIndex"), mediaIndex);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Masks each ICE password but keeps its line: a=ice-pwd:ab+/1 becomes a=ice-pwd:***, and the rest
// of the text stays as it was.
QString RtcProxy::logSafe(const QString& text)
{
    // An ICE password is made of letters, digits, '+' and '/'.
    static const QRegularExpression password(QStringLiteral("(a=ice-pwd:)[A-Za-z0-9+/]+"));
    QString out = text;
    out.replace(password, QStringLiteral("\\1***"));
    return out;
}

// A closed connection keeps its pointer until releaseConnection(), with the state at None. Testing
// both makes the methods that use this do nothing after a close instead of calling a closed
// library object.
voxalin::IRtcConnection* RtcProxy::activeConnection() const
{
    voxalin::IRtcConnection* connection = connection_.load();
    return connection && state() != None ? connection : nullptr;
}

bool RtcProxy::createConnection(const CallEntity& call)
{
    // A proxy that was closed but not released is refused too, because connection_ is still set.
    if (connection_.load()) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("createConnection(%1) connection already exist").arg(kind_));
        return false;
    }
    voxalin::IRtcConnection* connection = rtcCreateConnection(this, libraryFlags(kind_, call));
    if (!connection) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("createConnection(%1) rtcCreateConnection failed").arg(kind_));
        return false;
    }
    connection_.store(connection);
    // The number goes out with connected, disconnected, error and closed, so the receiver of a
    // queued signal can tell whether it comes from the present connection or an earlier one.
    ++generation_;
    remoteDescriptionSet_.store(false);
    answering_.store(false);
    // Set before createPeerConnection(), whose events may come on another thread: with the state
    // still None they would find no active connection.
    state_.store(Created);
    connection->createPeerConnection(peerConnectionFlags(kind_, call));
    return true;
}

bool RtcProxy::startConnection(const CallEntity& call)
{
    if (!createConnection(call))
        return false;
    const voxalin::DesktopCaptureSourceId& source = call.desktopCaptureSourceId();
    // An id of -1 stands for no chosen screen. The two kinds that send desktop video then begin
    // with it muted; a real source is handed over straight away.
    if (source.id == -1) {
        if (kind_ == P2P || kind_ == VideoPublish)
            connection_.load()->muteLocalDesktopVideo(true);
    } else {
        setDesktopCaptureSource(source);
    }
    return true;
}

// Ends the session but keeps the library object, which releaseConnection() gives back. A second
// call returns at once because the state is None.
void RtcProxy::closeConnection()
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection)
        return;
    stopRenegotiationTimer();
    for (int type = voxalin::LocalVideo; type <= voxalin::RemoteDesktopVideo; ++type) {
        if (voxalin::VideoRendererPtr renderer =
                connection->getRenderer(static_cast<voxalin::VideoRendererType>(type)))
            renderer->removeAllListeners();
    }
    connection->close();
    emit closed(generation_.load());
    state_.store(None);
    remoteDescriptionSet_.store(false);
    answering_.store(false);
    recordMode_.store(voxalin::Off);
    resetRecorders(false);
}

void RtcProxy::releaseConnection()
{
    voxalin::IRtcConnection* connection = connection_.load();
    if (!connection)
        return;
    closeConnection();
    rtcReleaseConnection(connection);
    connection_.store(nullptr);
}

void RtcProxy::createOffer()
{
    if (voxalin::IRtcConnection* connection = activeConnection())
        connection->createOffer();
}

void RtcProxy::restartIce()
{
    if (voxalin::IRtcConnection* connection = activeConnection())
        connection->restartIce();
}

void RtcProxy::setTurnConfiguration(const QList<config::TurnConfig>& servers, bool relayOnly)
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection)
        return;
    auto configuration = std::make_shared<voxalin::TurnConfiguration>();
    for (const config::TurnConfig& server : servers) {
        // One bad address costs only that server; the others are still applied, and with none left
        // an empty list is set.
        if (!config::isTurnServerUrl(server.url())) {
            logLine(AppLog::Error, LogNormal, "invalid turn config found");
            continue;
        }
        configuration->servers.push_back(voxalin::TurnServer{
            toLibrary(server.url()), toLibrary(server.username()), toLibrary(server.credential())});
    }
    configuration->relayOnly = relayOnly;
    connection->setTurnConfiguration(configuration);
}

// Returns false with no active connection or no text under sdpMessage. An offer is answered at
// once, the answer arriving later through OnAnswerReady().
bool RtcProxy::setRemoteDescription(const QString& payload, bool isOffer)
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection)
        return false;
    const QJsonValue message = parseObject(payload).value(QStringLiteral("sdpMessage"));
    const QString sdp = message.isString() ? message.toString() : QString();
    if (sdp.isEmpty())
        return false;
    connection->setRemoteDescription(toLibrary(sdp), isOffer);
    remoteDescriptionSet_.store(true);
    if (isOffer) {
        // Stays set until the connection closes and makes OnRenegotiationNeeded() leave the next
        // offer to the other side.
        answering_.store(true);
        connection->createAnswer();
    }
    return true;
}

// The result tells whether the payload was well formed, not whether the candidate was used: one
// rejected by filterIceCandidate() still gives true. An sdpMediaIndex that is not a number counts
// as 0.
bool RtcProxy::addRemoteCandidate(const QString& payload)
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection)
        return false;
    const QJsonObject object = parseObject(payload);
    const QJsonValue attribute = object.value(QStringLiteral("sdpCandidateAttribute"));
    if (!attribute.isString() || !object.contains(QStringLiteral("sdpMediaIndex")))
        return false;
    const QString text = attribute.toString();
    const qint32 index = object.value(QStringLiteral("sdpMediaIndex")).toInt(0);
    if (filterIceCandidate(text))
        connection->setIceCandidate(toLibrary(text), index);
    else
        logLine(AppLog::Info, LogNormal,
                QStringLiteral("==> candidate skipped ( [candidate] = %1 )").arg(payload));
    return true;
}

void RtcProxy::setMicrophoneEnabled(bool enabled)
{
    if (voxalin::IRtcConnection* connection = activeConnection())
        connection->muteLocalMic(!enabled);
}

// Only the kinds that send video react. On a P2P link the camera is made the active track, whereas
// a publisher just lifts the mute, as its camera section has a fixed place.
void RtcProxy::setVideoEnabled(bool enabled)
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection || (kind_ != P2P && kind_ != VideoPublish))
        return;
    if (!enabled)
        connection->muteLocalVideo(true);
    else if (kind_ == P2P)
        connection->setVideoTrackActive();
    else
        connection->muteLocalVideo(false);
}

void RtcProxy::setDesktopVideoEnabled(bool enabled)
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection || (kind_ != P2P && kind_ != VideoPublish))
        return;
    if (!enabled)
        connection->muteLocalDesktopVideo(true);
    else if (kind_ == P2P)
        connection->setDesktopVideoTrackActive();
    else
        connection->muteLocalDesktopVideo(false);
}

void RtcProxy::setDesktopCaptureSource(const voxalin::DesktopCaptureSourceId& source)
{
    if (voxalin::IRtcConnection* connection = activeConnection())
        connection->setDesktopCaptureSource(source, UiFacade::instance()->mainWindowNumber());
}

voxalin::VideoRendererPtr RtcProxy::renderer(voxalin::VideoRendererType type) const
{
    voxalin::IRtcConnection* connection = activeConnection();
    return connection ? connection->getRenderer(type) : voxalin::VideoRendererPtr();
}

void RtcProxy::OnOfferReady(const std::string& sdp)
{
    emit offerReady(sessionDescriptionPayload(fromLibrary(sdp), true));
}

void RtcProxy::OnAnswerReady(const std::string& sdp)
{
    emit answerReady(sessionDescriptionPayload(fromLibrary(sdp), false), subscriptionId_);
}

void RtcProxy::OnIceCandidateReady(int32_t mlineIndex, const std::string&,
                                   const std::string& candidate)
{
    const QString text = fromLibrary(candidate);
    const QString payload = candidatePayload(text, mlineIndex);
    if (filterIceCandidate(text))
        emit candidateReady(payload, subscriptionId_);
    else
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("<== local candidate skipped ( [candidate] = %1 )").arg(payload));
}

void RtcProxy::OnRendererChanged(voxalin::VideoRendererPtr renderer,
                                 voxalin::VideoRendererType type)
{
    if (subscriptionId_ != 0)
        emit subscriptionRendererChanged(subscriptionId_, renderer, type);
    else
        emit rendererChanged(renderer, type);
}

void RtcProxy::OnConnected()
{
    state_.store(Connected);
    // Events may come on a library thread, while a QTimer can be stopped only on its own, so the
    // call is queued. The method is found by name at run time; renaming it breaks this without a
    // compile error.
    QMetaObject::invokeMethod(this, "stopRenegotiationTimer", Qt::QueuedConnection);
    emit connected(generation_.load());
}

void RtcProxy::OnDisconnected()
{
    state_.store(Disconnected);
    emit disconnected(generation_.load());
}

void RtcProxy::OnError(const std::string& text)
{
    state_.store(Error);
    QMetaObject::invokeMethod(this, "stopRenegotiationTimer", Qt::QueuedConnection);
    emit error(fromLibrary(text), generation_.load());
}

void RtcProxy::OnIceFailed()
{
    voxalin::IRtcConnection* connection = activeConnection();
    if (!connection)
        return;
    // Has to precede restartIce(), because OnRenegotiationNeeded() ignores a request in any other
    // state.
    state_.store(Renegotiating);
    connection->restartIce();
}

// Carries on after an ICE restart. A new connection is in state Created, so its first request for
// negotiation is ignored here; the first offer is asked for through createOffer().
void RtcProxy::OnRenegotiationNeeded()
{
    voxalin::IRtcConnection* connection = connection_.load();
    if (!connection || state() != Renegotiating)
        return;
    remoteDescriptionSet_.store(false);
    if (kind_ == VideoSub)
        QMetaObject::invokeMethod(this, "sendSubscribtionRenegotiationRequest",
                                  Qt::QueuedConnection);
    else if (!answering_.load())  // the answering side waits for the other side's offer
        connection->createOffer();
    // The restart may lead nowhere, so the timer repeats it until OnConnected(), OnError() or a
    // close stops it.
    QMetaObject::invokeMethod(this, "startRenegotiationTimer", Qt::QueuedConnection);
}

void RtcProxy::OnClosed()
{
    emit closed(generation_.load());
}

void RtcProxy::OnStatsReport(const std::string& json)
{
    emit statsTextReportReady(fromLibrary(json));
}

namespace {

// The recorder of a frame's direction (0 local, 1 remote) when it records
// for `proxy`; null otherwise.
CallsRecorder* videoRecorderFor(const RtcProxy* proxy, qint32 direction)
{
    if (direction != 0 && direction != 1)
        return nullptr;
    CallsRecorder* recorder =
        CallsRecorder::existing(direction == 0 ? voxalin::VideoLocal : voxalin::VideoRemote);
    // Recorders are shared by index across proxies, so a frame is dropped unless the recorder is
    // ready and bound to this very proxy.
    if (!recorder || !recorder->isInitialised() || recorder->proxy() != proxy)
        return nullptr;
    return recorder;
}

}  // namespace

// With alsoUnbound, recorders tied to no proxy are reset too; those bound to another proxy are
// left alone in either case.
void RtcProxy::resetRecorders(bool alsoUnbound)
{
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index) {
        CallsRecorder* recorder = CallsRecorder::existing(index);
        if (!recorder || !recorder->isInitialised())
            continue;
        RtcProxy* bound = recorder->proxy();
        if (bound == this || (alsoUnbound && !bound))
            recorder->reset();
    }
}

bool RtcProxy::setRecordMode(qint32 mode, bool encoded, const QString& locationPath)
{
    voxalin::IRtcConnection* connection = connection_.load();
    // Asking for the present mode again, Off included, returns false and leaves the recorders as
    // they are.
    if (!connection || state() != Connected || mode == recordMode_.load())
        return false;
    resetRecorders(true);
    if (mode == voxalin::Off) {
        recordMode_.store(voxalin::Off);
        recordLocationPath_.clear();
    } else {
        // A P2P link with VideoLocalRemote wants all three recorders, a subscription with
        // VideoRemote only that one. The kinds that carry sound add AudioOnly whatever the mode.
        QList<qint32> wanted;
        if (kind_ == P2P || kind_ == AudioRoom)
            wanted.append(voxalin::AudioOnly);
        if (mode == voxalin::VideoLocal || mode == voxalin::VideoLocalRemote)
            wanted.append(voxalin::VideoLocal);
        if (mode == voxalin::VideoRemote || mode == voxalin::VideoLocalRemote)
            wanted.append(voxalin::VideoRemote);
        for (qint32 index : wanted) {
            CallsRecorder* recorder = CallsRecorder::instance(index);
            // After the reset above, a recorder still in use belongs to another proxy and is not
            // taken over.
            if (recorder->isInitialised())
                continue;
            if (!recorder->init(locationPath, this, index != voxalin::AudioOnly))
                return false;
        }
        // Stored before the library is switched, since the frame handlers discard everything while
        // the mode is Off.
        recordMode_.store(mode);
        recordLocationPath_ = locationPath;
    }
    connection->setMediaRecordMode(static_cast<voxalin::RecordMode>(mode), encoded);
    recordEncoded_ = encoded;
    logLine(AppLog::Info, LogNormal, "Set record mode =", mode, ", encoded =", encoded ? 1 : 0);
    return true;
}

void RtcProxy::OnVideoFrame(const voxalin::VideoFrameData& frame)
{
    if (recordMode_.load() == voxalin::Off)
        return;
    if (CallsRecorder* recorder = videoRecorderFor(this, frame.direction))
        recorder->recordVideoFrame(frame);
}

void RtcProxy::OnEncodedVideoFrame(const voxalin::EncodedVideoFrame& frame)
{
    if (recordMode_.load() == voxalin::Off)
        return;
    if (CallsRecorder* recorder = videoRecorderFor(this, frame.direction))
        recorder->recordVideoFrame(frame);
}

void RtcProxy::OnEncodedAudioData(const voxalin::EncodedAudioData& data)
{
    if (recordMode_.load() == voxalin::Off)
        return;
    // The same sound goes to each ready recorder that is bound here or to no proxy, so a P2P
    // recording of both sides feeds up to three. Recorders with external audio are passed over.
    for (qint32 index : {voxalin::AudioOnly, voxalin::VideoLocal, voxalin::VideoRemote}) {
        CallsRecorder* recorder = CallsRecorder::existing(index);
        if (!recorder || !recorder->isInitialised() || recorder->isExternalAudio())
            continue;
        RtcProxy* bound = recorder->proxy();
        if (bound == this || !bound)
            recorder->recordAudioData(data);
    }
}

void RtcProxy::startRenegotiationTimer()
{
    if (!renegotiationTimer_) {
        renegotiationTimer_ = new QTimer(this);
        renegotiationTimer_->setSingleShot(false);
        connect(renegotiationTimer_, &QTimer::timeout, this, &RtcProxy::onRenegotiationTick);
    }
    // Set on each start so a changed timing takes effect; start() on a running timer begins the
    // interval anew.
    renegotiationTimer_->setInterval(callsTimings().renegotiation);
    renegotiationTimer_->start();
}

void RtcProxy::stopRenegotiationTimer()
{
    if (renegotiationTimer_ && renegotiationTimer_->isActive())
        renegotiationTimer_->stop();
}

void RtcProxy::sendSubscribtionRenegotiationRequest()
{
    // The server answers with a new offer for the subscription.
    CallsRpcSender::instance()->sendConferenceCallRequestRenegotiation(VideoSub, QString(),
                                                                       qint32(subscriptionId_));
}

void RtcProxy::onRenegotiationTick()
{
    voxalin::IRtcConnection* connection = connection_.load();
    const qint32 current = state();
    // The queued stop may lag behind OnConnected(), so a late tick must not restart a connection
    // that is already up.
    if (!connection || current == None || current == Connected)
        return;
    // Puts back the state that OnRenegotiationNeeded() demands, as the last attempt may have left
    // Disconnected.
    state_.store(Renegotiating);
    connection->restartIce();
}

}  // namespace crv::calls
