#include "tests/server/conferencebridge.h"

#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/transientupdates.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

namespace testserver {

namespace {

namespace conf = tl::calls::conference;
namespace up = tl::updates;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

const quint32 kMethods[] = {
    conf::TLPCreateConferenceCall::kTypeId,
    conf::TLPJoinConferenceCall::kTypeId,
    conf::TLPJoinConferenceCallByToken::kTypeId,
    conf::TLPSendCandidate::kTypeId,
    conf::TLPMuteAudio::kTypeId,
    conf::TLPRequestConnectionRenegotiation::kTypeId,
    conf::TLPDropCall::kTypeId,
    conf::TLPUpdateConnectionState::kTypeId,
    conf::TLPPing::kTypeId,
    conf::TLPPublishVideo::kTypeId,
    conf::TLPSubscribeVideo::kTypeId,
    conf::TLPStartVideoSubscription::kTypeId,
    conf::TLPStopVideoSubscription::kTypeId,
    conf::TLPSwitchVideo::kTypeId,
    conf::TLPSwitchVideoSubstream::kTypeId,
    conf::TLPMuteVideo::kTypeId,
    conf::TLPMuteScreen::kTypeId,
    conf::TLPGetConferenceCallFullInfo::kTypeId,
    conf::TLPDeleteParticipant::kTypeId,
    conf::TLPRequestToSpeak::kTypeId,
    conf::TLPSetAllowedToSpeak::kTypeId,
    conf::TLPSetParticipantsMuted::kTypeId,
    conf::TLPSetConferenceCallType::kTypeId,
};

// The VideoRoom room of a conference takes this many publishers.
constexpr int kPublishers = 6;

// A request to the media server gets this long; the event poll longer, as
// the server holds it for up to 30 s when nothing happens.
constexpr int kRequestTimeoutMs = 10000;
constexpr int kPollTimeoutMs = 40000;
constexpr int kPollRetryMs = 200;

QString text(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

QJsonObject jsonObject(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The call type that the creation's parameters ask for.
QSharedPointer<conf::TLConferenceCallType> typeOf(
    const QSharedPointer<conf::TLInputConferenceCallParameters>& parameters)
{
    if (!parameters)
        return {};
    if (const auto* democracy = parameters->asInputConferenceCallParametersDemocracy())
        return QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(
            democracy->videoAllowed);
    if (const auto* moderated = parameters->asInputConferenceCallParametersModerated())
        return QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(
            moderated->videoAllowed, moderated->defaultAllowedToSpeak);
    return QSharedPointer<conf::TL_conferenceCallTypeBroadcast>::create();
}

Response wrongState()
{
    return errorResponse(tl::TL_errorBadRequestWrongState());
}

// The conversation of a request, in the form the notices name it.
QSharedPointer<conf::TLConferencePeer> peerOf(
    const QSharedPointer<conf::TLInputConferencePeer>& peer)
{
    if (auto* chat = peer ? peer->asInputConferencePeerChat() : nullptr)
        return QSharedPointer<conf::TL_conferencePeerChat>::create(chat->chatId);
    if (auto* anonymous = peer ? peer->asInputConferencePeerAnonymousChat() : nullptr)
        return QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(anonymous->anonChatId);
    return {};
}

// The SDP of an offer payload, or empty.
QString sdpOf(const QString& payload)
{
    return jsonObject(payload).value(QLatin1String("sdpMessage")).toString();
}

// A client's candidate payload as the media server's trickle takes it.
QJsonObject trickleCandidate(const QString& payloadText)
{
    const QJsonObject payload = jsonObject(payloadText);
    QString line = payload.value("sdpCandidateAttribute").toString();
    if (line.startsWith(QLatin1String("a=")))
        line = line.mid(2);
    return {{"candidate", line}, {"sdpMLineIndex", payload.value("sdpMediaIndex").toInt()}};
}

// The mids of the video sections of `sdp`, in order: the camera's first,
// then the screen's.
QStringList videoMidsOf(const QString& sdp)
{
    QStringList mids;
    bool inVideo = false;
    for (const QString& raw : sdp.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            inVideo = line.startsWith(QLatin1String("m=video"));
        } else if (inVideo && line.startsWith(QLatin1String("a=mid:"))) {
            mids.append(line.mid(6));
            inVideo = false;
        }
    }
    return mids;
}

// A session description in the payload form the client writes.
QString descriptionPayload(const QString& sdp, bool isOffer)
{
    return compact({{"isOffer", isOffer}, {"sdpMessage", sdp}, {"tieBreaker", QString()}});
}

qint32 userOf(const QSharedPointer<conf::TLInputConferenceParticipant>& participant)
{
    auto* user = participant ? participant->asInputConferenceParticipant() : nullptr;
    return user ? user->userId.value : 0;
}

// The layers of an SVC substream request; (-1, -1) for another kind.
QPair<qint32, qint32> layersOf(const QSharedPointer<conf::TLInputVideoSubstreamParams>& params)
{
    auto* svc = params ? params->asInputVideoSubstreamParamsSVC() : nullptr;
    return svc ? qMakePair(svc->spatialLayer.value, svc->temporalLayer.value) : qMakePair(-1, -1);
}

struct Participant {
    quint64 keyId = 0;
    qint32 organizationId = 0;
    qint32 userId = 0;
    qint64 callId = 0;
    qint64 handle = 0;  // its AudioBridge handle at the media server
    bool muted = false;
    // Its right to speak and its request for it (moderated conferences).
    bool allowed = true;
    bool requested = false;
    // Its AudioBridge participant id, and whether the media server hears
    // it talk.
    qint64 audioId = 0;
    bool speaking = false;
    bool joined = false;  // the media server answered its join
    bool left = false;
    QJsonObject offer;  // the offer payload, the form of the answers
    // Its VideoRoom publisher: the feed id (0 before the first publish),
    // the handle, the publish offer's payload and its video mids.
    qint64 feed = 0;
    qint64 videoHandle = 0;
    bool videoPublished = false;  // the media server's publisher is up
    bool videoMuted = true;
    bool screenMuted = true;
    QJsonObject videoOffer;
    QStringList videoMids;
    // A participant without a client of its own, publishing the feed of
    // another one.
    bool standIn = false;
    // The user record of a participant whom the clients may not know, told
    // with its joining and in the full list.
    QSharedPointer<tl::TLUser> user;
};

// One subscriber of the VideoRoom room, for the session key that asked.
struct VideoSubscription {
    qint64 callId = 0;
    quint64 keyId = 0;
    qint32 organizationId = 0;
    qint32 id = 0;
    qint32 userId = 0;  // whose feed it shows
    qint64 handle = 0;
    QStringList mids;  // its video sections in the media server's offer
    bool offered = false;
    bool stopped = false;
    // Candidates the media server gave before its offer, sent after it.
    QList<QSharedPointer<tl::updates::TLTransientUpdate>> heldCandidates;
};

struct Conference {
    qint32 organizationId = 0;
    QSharedPointer<conf::TLConferencePeer> peer;
    qint32 version = 0;
    // The kind the creator asked for; a democracy without video when unknown.
    QSharedPointer<conf::TLConferenceCallType> type;
    bool ended = false;
    qint32 nextSubscription = 1;
    // Who started it: the user whose drop ends it for everybody and who may
    // remove the others. 0 until known; then the first to join.
    qint32 creator = 0;
    // The creator made a moderated one regular: its drop leaves the others in.
    bool handedOver = false;
};

// Whether `user` may speak on joining: always in a regular conference; in
// a moderated one its creator, and the others by the conference's default;
// in a broadcast its creator only.
bool mayTalkAtJoin(const Conference& conference, qint32 user)
{
    conf::TLConferenceCallType* type = conference.type.data();
    if (!type || user == conference.creator)
        return true;
    if (const auto* moderated = type->asConferenceCallTypeModerated())
        return moderated->defaultAllowedToSpeak.value;
    return !type->asConferenceCallTypeBroadcast();
}

// A notice for one session key.
struct Outgoing {
    quint64 keyId = 0;
    qint32 organizationId = 0;
    QSharedPointer<up::TLTransientUpdate> update;
    QSharedPointer<tl::TLUser> mentioned = {};  // goes with it in a full container
};

using Job = std::function<void(const std::function<void()>& done)>;

// The first item of `list` that `matches`, or null.
template <typename T, typename Match>
T* firstOf(QList<T>& list, Match matches)
{
    for (T& item : list) {
        if (matches(item))
            return &item;
    }
    return nullptr;
}

}  // namespace

struct ConferenceBridgeState {
    // With the mutex held, on the server thread.
    Response answer(const ClientItem& item);
    // The participants of `callId` when the client's `version` is not the current one.
    Response fullInfo(qint64 callId, qint32 version);
    Response handle(const tl::core::RVLRequest& request, const ClientItem& item,
                    ConferenceRequest& record);
    Response join(const ClientItem& item, ConferenceRequest& record,
                  const QSharedPointer<conf::TLInputConferencePeer>& peer,
                  const QSharedPointer<conf::TLInputJoinConferenceCallParameters>& parameters);
    // The video requests; null when `request` is none of them.
    std::optional<Response> handleVideo(const tl::core::RVLRequest& request, const ClientItem& item,
                                        ConferenceRequest& record);
    Response publish(ConferenceRequest& record, Participant& participant, const QString& payload);
    Response subscribe(ConferenceRequest& record, const Participant& participant);
    Response switchFeed(ConferenceRequest& record, VideoSubscription& subscription);
    Response substream(ConferenceRequest& record, VideoSubscription& subscription);
    // A candidate or a renegotiation of a video connection; false when the
    // record names the audio room.
    bool videoCandidate(const ConferenceRequest& record, const Participant& participant);
    bool videoRenegotiation(const ConferenceRequest& record, Participant& participant);
    Participant* participantOf(qint64 callId, quint64 keyId);
    Participant* participantOfHandle(qint64 handle);
    Participant* publisherOf(qint64 callId, qint32 userId);
    Participant* publisherOfHandle(qint64 handle);
    VideoSubscription* subscriptionOf(qint64 callId, quint64 keyId, qint32 id);
    VideoSubscription* subscriptionOfHandle(qint64 handle);
    // The notices of one media server event of a video handle.
    bool onVideoEvent(const QJsonObject& event, QList<Outgoing>& notices);
    // A participant update about the participant of (`callId`, `keyId`),
    // pushed from the job queue.
    void participantChanged(qint64 callId, quint64 keyId);
    QSharedPointer<conf::TLCallParticipantState> stateOf(const Participant& participant) const;
    // Participant updates of `callId` to each of its participants, under the
    // conference's next version.
    void participantsUpdate(qint64 callId, const Participant& subject, bool disconnected,
                            bool connected, QList<Outgoing>& out);
    // The user a request comes from.
    qint32 senderOf(const ClientItem& item) const;
    // `p` out of its conference: `notice` for its session, its handles to
    // leave the media server's rooms.
    void takeOut(Participant& p, const QSharedPointer<up::TLTransientUpdate>& notice,
                 QList<Outgoing>& notices, QList<qint64>& handles, QList<qint64>& videoHandles);
    // A drop from `participant`; the removal of the participant that `record` names.
    Response drop(ConferenceRequest& record, Participant& participant);
    // Every participant of `callId` out with a finishing drop, its rooms
    // destroyed; false when it is unknown or over.
    bool finishAll(qint64 callId);
    // The participant of `keyId` out of `callId` alone; false when none.
    bool leaveAlone(qint64 callId, quint64 keyId);
    Response remove(ConferenceRequest& record, const Participant& participant);
    // A request to speak, a right to speak given or taken, everybody muted
    // or unmuted, in a moderated conference.
    Response moderate(ConferenceRequest& record, Participant& participant);
    // The creator makes the conference regular or moderated; every
    // participant hears of the new kind.
    Response setType(ConferenceRequest& record, const Participant& participant);
    // The participant update about the user's participant, pushed from the
    // job queue.
    void userChanged(qint64 callId, qint32 userId);
    // The participant's handle configured muted or not, then its update.
    void configureMuted(qint64 callId, quint64 keyId, bool muted);
    void log(const QString& line) { mediaLog.append(line); }

    // Server thread, without the mutex.
    // The handles leave their rooms, then the notices go; with `destroy` the
    // conference's rooms go too.
    void leaveAndTell(qint64 callId, bool destroy, const QList<qint64>& handles,
                      const QList<Outgoing>& notices);
    void post(Job job);
    void runNext();
    void call(const QString& path, QJsonObject body,
              const std::function<void(const QJsonObject&)>& then);
    void withSession(const std::function<void()>& then);
    void poll();
    void onEvents(const QJsonValue& events);
    void send(const QList<Outgoing>& notices);
    void leave(qint64 handle, const std::function<void()>& then);
    void leaveAll(QList<qint64> handles, const std::function<void()>& then);
    // A room request on a handle of its own; gives the plugin's result word.
    void roomRequest(const QString& plugin, const QJsonObject& body,
                     const std::function<void(const QString&)>& then);
    // A new handle of `plugin` ("janus.plugin.videoroom"); 0 on a failure.
    void attach(const QString& plugin, const std::function<void(qint64)>& then);
    // A plugin message on `handle`, with `jsep` when it is not empty.
    void message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep,
                 const std::function<void(const QJsonObject&)>& then);
    qint64 handleOf(qint64 callId, quint64 keyId);
    // The network objects, made on first use so that they live on the
    // server thread.
    void ensureContext();
    // A new conference of `peer` under the next call id, its room made at
    // the media server; then `ready` with the id.
    qint64 open(qint32 organizationId, const QSharedPointer<conf::TLConferencePeer>& peer,
                qint32 creator, const std::function<void(qint64)>& ready);
    // With `endSession`, on the server thread, also ends the media server's
    // session; without it (the thread has ended) only frees what is left.
    void shutDown(bool endSession);

    QMutex mutex;
    UpdateService* updates = nullptr;
    SignInService* accounts = nullptr;
    qint32 defaultUser = 0;
    QUrl media;
    qint64 nextCallId = 1;
    QList<ConferenceRequest> requests;
    QStringList mediaLog;
    QHash<qint64, Conference> conferences;
    QList<Participant> participants;
    QList<VideoSubscription> subscriptions;
    qint64 nextFeed = 1;
    QList<QPair<quint64, QSharedPointer<up::TLTransientUpdate>>> sent;

    // Server thread only.
    QObject* context = nullptr;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> pollReply;
    qint64 session = 0;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    int transaction = 0;
    std::weak_ptr<ConferenceBridgeState> self;
    std::function<void(qint64)> ended;
};

Participant* ConferenceBridgeState::participantOf(qint64 callId, quint64 keyId)
{
    for (Participant& participant : participants) {
        if (participant.callId == callId && participant.keyId == keyId && !participant.left)
            return &participant;
    }
    return nullptr;
}

Participant* ConferenceBridgeState::participantOfHandle(qint64 handle)
{
    for (Participant& participant : participants) {
        if (participant.handle == handle && handle != 0)
            return &participant;
    }
    return nullptr;
}

QSharedPointer<conf::TLCallParticipantState> ConferenceBridgeState::stateOf(
    const Participant& participant) const
{
    const bool connected = participant.joined && !participant.left;
    return QSharedPointer<conf::TL_callParticipantState>::create(
        TLBool(connected), TLBool(participant.muted), TLBool(participant.videoPublished),
        TLBool(participant.videoMuted), TLBool(participant.screenMuted), TLBool(participant.left),
        TLBool(participant.allowed), TLBool(participant.requested), TLBool(false),
        TLBool(participant.speaking));
}

void ConferenceBridgeState::participantsUpdate(qint64 callId, const Participant& subject,
                                               bool disconnected, bool connected,
                                               QList<Outgoing>& out)
{
    auto found = conferences.find(callId);
    if (found == conferences.end())
        return;
    const qint32 version = ++found->version;
    const TLint org(found->organizationId);
    const TLlong id{quint64(callId)};
    QSharedPointer<up::TLTransientUpdate> update;
    if (disconnected) {
        update = QSharedPointer<up::TL_transientUpdateCallParticipantDisconnected>::create(
            org, found->peer, id,
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(subject.userId)),
            TLint(version));
    } else {
        const auto participant = QSharedPointer<conf::TL_conferenceCallParticipant>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(subject.userId)), stateOf(subject));
        if (connected)
            update = QSharedPointer<up::TL_transientUpdateCallParticipantConnected>::create(
                org, found->peer, id, participant, TLint(version));
        else
            update = QSharedPointer<up::TL_transientUpdateCallParticipantStateChanged>::create(
                org, found->peer, id, participant, TLint(version));
    }
    const QSharedPointer<tl::TLUser> mentioned = connected ? subject.user : nullptr;
    for (const Participant& other : std::as_const(participants)) {
        if (other.callId == callId && !other.left && other.joined && !other.standIn)
            out.append({other.keyId, found->organizationId, update, mentioned});
    }
}

qint32 ConferenceBridgeState::senderOf(const ClientItem& item) const
{
    if (!accounts)
        return defaultUser;
    return accounts->userOf(accounts->accountOfToken(item.organizationId, item.organizationToken),
                            item.organizationId);
}

Participant* ConferenceBridgeState::publisherOf(qint64 callId, qint32 userId)
{
    return firstOf(participants, [&](const Participant& p) {
        return p.callId == callId && p.userId == userId && !p.left && p.videoPublished;
    });
}

Participant* ConferenceBridgeState::publisherOfHandle(qint64 handle)
{
    return firstOf(participants, [&](const Participant& p) {
        return p.videoHandle == handle && handle != 0 && !p.left;
    });
}

VideoSubscription* ConferenceBridgeState::subscriptionOf(qint64 callId, quint64 keyId, qint32 id)
{
    return firstOf(subscriptions, [&](const VideoSubscription& s) {
        return s.callId == callId && s.keyId == keyId && s.id == id && !s.stopped;
    });
}

VideoSubscription* ConferenceBridgeState::subscriptionOfHandle(qint64 handle)
{
    return firstOf(subscriptions, [&](const VideoSubscription& s) {
        return s.handle == handle && handle != 0 && !s.stopped;
    });
}

void ConferenceBridgeState::participantChanged(qint64 callId, quint64 keyId)
{
    post([this, callId, keyId](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&mutex);
            if (const Participant* p = participantOf(callId, keyId))
                participantsUpdate(callId, *p, false, false, notices);
        }
        send(notices);
        next();
    });
}

std::optional<Response> ConferenceBridgeState::handleVideo(const tl::core::RVLRequest& request,
                                                           const ClientItem& item,
                                                           ConferenceRequest& record)
{
    QString payload;
    std::function<Response(Participant&)> then;
    if (const auto* publishing = dynamic_cast<const conf::TLPPublishVideo*>(&request)) {
        record.callId = qint64(publishing->callId.value);
        payload = text(publishing->offer);
        record.text = sdpOf(payload);
        then = [this, &record, &payload](Participant& p) { return publish(record, p, payload); };
    } else if (const auto* subscribing = dynamic_cast<const conf::TLPSubscribeVideo*>(&request)) {
        record.callId = qint64(subscribing->callId.value);
        record.participant = userOf(subscribing->participant);
        const auto layers = layersOf(subscribing->substreamParams);
        record.spatialLayer = layers.first;
        record.temporalLayer = layers.second;
        then = [this, &record](Participant& p) { return subscribe(record, p); };
    } else if (const auto* start = dynamic_cast<const conf::TLPStartVideoSubscription*>(&request)) {
        record.callId = qint64(start->callId.value);
        record.subscriptionId = start->subscriptionId.value;
        record.text = sdpOf(text(start->answer));
    } else if (const auto* stop = dynamic_cast<const conf::TLPStopVideoSubscription*>(&request)) {
        record.callId = qint64(stop->callId.value);
        record.subscriptionId = stop->subscriptionId.value;
    } else if (const auto* switching = dynamic_cast<const conf::TLPSwitchVideo*>(&request)) {
        record.callId = qint64(switching->callId.value);
        record.subscriptionId = switching->subscriptionId.value;
        record.participant = userOf(switching->participant);
    } else if (const auto* layering =
                   dynamic_cast<const conf::TLPSwitchVideoSubstream*>(&request)) {
        record.callId = qint64(layering->callId.value);
        record.subscriptionId = layering->subscriptionId.value;
        const auto layers = layersOf(layering->substreamParams);
        record.spatialLayer = layers.first;
        record.temporalLayer = layers.second;
    } else if (const auto* video = dynamic_cast<const conf::TLPMuteVideo*>(&request)) {
        record.callId = qint64(video->callId.value);
        record.flag = video->muted.value;
    } else if (const auto* screen = dynamic_cast<const conf::TLPMuteScreen*>(&request)) {
        record.callId = qint64(screen->callId.value);
        record.flag = screen->muted.value;
    } else {
        return std::nullopt;
    }
    Participant* participant = participantOf(record.callId, item.keyId);
    if (!participant)
        return wrongState();
    if (then)
        return then(*participant);
    if (record.methodId == conf::TLPMuteVideo::kTypeId ||
        record.methodId == conf::TLPMuteScreen::kTypeId) {
        (record.methodId == conf::TLPMuteVideo::kTypeId ? participant->videoMuted
                                                        : participant->screenMuted) = record.flag;
        participantChanged(record.callId, item.keyId);
        return resultResponse(tl::RVL_void());
    }
    VideoSubscription* subscription =
        subscriptionOf(record.callId, item.keyId, record.subscriptionId);
    if (!subscription)
        return wrongState();
    if (record.methodId == conf::TLPSwitchVideo::kTypeId)
        return switchFeed(record, *subscription);
    if (record.methodId == conf::TLPSwitchVideoSubstream::kTypeId)
        return substream(record, *subscription);

    const qint64 handle = subscription->handle;
    const qint64 callId = record.callId;
    const qint32 id = subscription->id;
    if (record.methodId == conf::TLPStartVideoSubscription::kTypeId) {
        if (record.text.isEmpty())
            return wrongState();
        const QJsonObject jsep{{"type", "answer"}, {"sdp", record.text}};
        post([this, handle, callId, id, jsep](const std::function<void()>& next) {
            message(handle, {{"request", "start"}}, jsep,
                    [this, callId, id, next](const QJsonObject& answer) {
                        {
                            QMutexLocker lock(&mutex);
                            log(QString(answer.value("janus").toString() == QLatin1String("ack")
                                            ? "started %1 %2"
                                            : "error start %1 %2")
                                    .arg(callId)
                                    .arg(id));
                        }
                        next();
                    });
        });
    } else {
        subscription->stopped = true;
        post([this, handle, callId, id](const std::function<void()>& next) {
            leave(handle, [this, callId, id, next] {
                {
                    QMutexLocker lock(&mutex);
                    log(QString("stopped %1 %2").arg(callId).arg(id));
                }
                next();
            });
        });
    }
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::publish(ConferenceRequest& record, Participant& participant,
                                        const QString& payload)
{
    if (record.text.isEmpty())
        return wrongState();
    participant.videoOffer = jsonObject(payload);
    participant.videoMids = videoMidsOf(record.text);
    const bool first = participant.feed == 0;
    if (first)
        participant.feed = nextFeed++;
    const qint64 callId = record.callId;
    const quint64 keyId = participant.keyId;
    const qint64 feed = participant.feed;
    const qint64 handle = participant.videoHandle;
    const QJsonObject jsep{{"type", "offer"}, {"sdp", record.text}};
    post([this, first, callId, keyId, feed, handle, jsep](const std::function<void()>& next) {
        const auto failed = [this, callId, next](const QJsonObject& answer) {
            if (answer.value("janus").toString() != QLatin1String("ack")) {
                QMutexLocker lock(&mutex);
                log(QString("error publish %1").arg(callId));
            }
            next();
        };
        if (!first) {
            message(handle, {{"request", "configure"}}, jsep, failed);
            return;
        }
        attach("janus.plugin.videoroom",
               [this, callId, keyId, feed, jsep, failed](qint64 attached) {
                   {
                       QMutexLocker lock(&mutex);
                       Participant* p = participantOf(callId, keyId);
                       if (!p || attached == 0) {
                           log(QString("error attach %1").arg(callId));
                           failed({});
                           return;
                       }
                       p->videoHandle = attached;
                   }
                   message(attached,
                           {{"request", "joinandconfigure"},
                            {"ptype", "publisher"},
                            {"room", callId},
                            {"id", feed}},
                           jsep, failed);
               });
    });
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::subscribe(ConferenceRequest& record, const Participant& participant)
{
    const Participant* publisher = publisherOf(record.callId, record.participant);
    if (!publisher)
        return errorResponse(tl::TL_errorBadRequestUserNotPublisher());
    for (const VideoSubscription& other : std::as_const(subscriptions)) {
        if (other.callId == record.callId && other.keyId == participant.keyId && !other.stopped &&
            other.userId == record.participant)
            return errorResponse(tl::TL_errorBadRequestAlreadySubscribed());
    }
    VideoSubscription subscription;
    subscription.callId = record.callId;
    subscription.keyId = participant.keyId;
    subscription.organizationId = participant.organizationId;
    subscription.id = conferences[record.callId].nextSubscription++;
    subscription.userId = record.participant;
    subscriptions.append(subscription);
    record.subscriptionId = subscription.id;

    QJsonObject stream{{"feed", publisher->feed}};
    if (record.spatialLayer >= 0) {
        stream.insert("spatial_layer", record.spatialLayer);
        stream.insert("temporal_layer", record.temporalLayer);
    }
    const qint64 callId = record.callId;
    const quint64 keyId = participant.keyId;
    const qint32 id = subscription.id;
    post([this, callId, keyId, id, stream](const std::function<void()>& next) {
        attach("janus.plugin.videoroom", [this, callId, keyId, id, stream, next](qint64 handle) {
            {
                QMutexLocker lock(&mutex);
                VideoSubscription* s = subscriptionOf(callId, keyId, id);
                if (!s || handle == 0) {
                    log(QString("error attach %1").arg(callId));
                    next();
                    return;
                }
                s->handle = handle;
            }
            message(handle,
                    {{"request", "join"},
                     {"ptype", "subscriber"},
                     {"room", callId},
                     {"streams", QJsonArray{stream}}},
                    {}, [next](const QJsonObject&) { next(); });
        });
    });
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::switchFeed(ConferenceRequest& record,
                                           VideoSubscription& subscription)
{
    const Participant* publisher = publisherOf(record.callId, record.participant);
    if (!publisher)
        return errorResponse(tl::TL_errorBadRequestUserNotPublisher());
    // Every video section moves, the camera's and the screen's: one left
    // behind would go on showing the former publisher's screen.
    QJsonArray streams;
    const qsizetype pairs = std::min(publisher->videoMids.size(), subscription.mids.size());
    for (qsizetype i = 0; i < std::max<qsizetype>(pairs, 1); ++i) {
        streams.append(QJsonObject{{"feed", publisher->feed},
                                   {"mid", publisher->videoMids.value(i)},
                                   {"sub_mid", subscription.mids.value(i)}});
    }
    const qint64 handle = subscription.handle;
    const qint64 callId = record.callId;
    const quint64 keyId = subscription.keyId;
    const qint32 id = subscription.id;
    const qint32 userId = record.participant;
    post([this, handle, callId, keyId, id, userId, streams](const std::function<void()>& next) {
        message(
            handle, {{"request", "switch"}, {"streams", streams}}, {},
            [this, callId, keyId, id, userId, next](const QJsonObject& answer) {
                QList<Outgoing> notices;
                {
                    QMutexLocker lock(&mutex);
                    VideoSubscription* s = subscriptionOf(callId, keyId, id);
                    const auto conference = conferences.constFind(callId);
                    if (answer.value("janus").toString() != QLatin1String("ack") || !s ||
                        conference == conferences.cend()) {
                        log(QString("error switch %1 %2").arg(callId).arg(id));
                    } else {
                        s->userId = userId;
                        log(QString("switched %1 %2").arg(callId).arg(id));
                        notices.append(
                            {keyId, s->organizationId,
                             QSharedPointer<up::TL_transientUpdateConferenceCallVideoSwitched>::
                                 create(TLint(s->organizationId), conference->peer,
                                        TLlong(quint64(callId)),
                                        QSharedPointer<conf::TL_conferenceParticipantId>::create(
                                            TLint(userId)),
                                        TLint(id))});
                    }
                }
                send(notices);
                next();
            });
    });
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::substream(ConferenceRequest& record,
                                          VideoSubscription& subscription)
{
    if (record.spatialLayer < 0)
        return wrongState();
    const QJsonObject stream{{"mid", subscription.mids.value(0)},
                             {"spatial_layer", record.spatialLayer},
                             {"temporal_layer", record.temporalLayer}};
    const qint64 handle = subscription.handle;
    const qint64 callId = record.callId;
    const quint64 keyId = subscription.keyId;
    const qint32 id = subscription.id;
    const qint32 spatial = record.spatialLayer;
    const qint32 temporal = record.temporalLayer;
    post([this, handle, callId, keyId, id, spatial, temporal,
          stream](const std::function<void()>& next) {
        message(
            handle, {{"request", "configure"}, {"streams", QJsonArray{stream}}}, {},
            [this, callId, keyId, id, spatial, temporal, next](const QJsonObject& answer) {
                QList<Outgoing> notices;
                {
                    QMutexLocker lock(&mutex);
                    const VideoSubscription* s = subscriptionOf(callId, keyId, id);
                    const auto conference = conferences.constFind(callId);
                    if (answer.value("janus").toString() != QLatin1String("ack") || !s ||
                        conference == conferences.cend()) {
                        log(QString("error substream %1 %2").arg(callId).arg(id));
                    } else {
                        log(QString("substream %1 %2").arg(callId).arg(id));
                        notices.append(
                            {keyId, s->organizationId,
                             QSharedPointer<
                                 up::TL_transientUpdateConferenceCallVideoSubstreamSwitched>::
                                 create(TLint(s->organizationId), conference->peer,
                                        TLlong(quint64(callId)), TLint(temporal), TLint(spatial))});
                    }
                }
                send(notices);
                next();
            });
    });
    return resultResponse(tl::RVL_void());
}

bool ConferenceBridgeState::videoCandidate(const ConferenceRequest& record,
                                           const Participant& participant)
{
    QString which;
    qint64 handle = 0;
    if (record.detail == conf::TL_conferenceCallCandidateTypeVideoPub::kTypeId) {
        which = QStringLiteral("video-pub");
        handle = participant.videoHandle;
    } else if (record.detail == conf::TL_conferenceCallCandidateTypeVideoSub::kTypeId) {
        which = QString("video-sub %1").arg(record.subscriptionId);
        const VideoSubscription* subscription =
            subscriptionOf(record.callId, participant.keyId, record.subscriptionId);
        handle = subscription ? subscription->handle : 0;
    } else {
        return false;
    }
    const QJsonObject candidate = trickleCandidate(record.text);
    const qint64 callId = record.callId;
    const bool publisher = record.detail == conf::TL_conferenceCallCandidateTypeVideoPub::kTypeId;
    const quint64 keyId = participant.keyId;
    post([this, handle, publisher, callId, keyId, which,
          candidate](const std::function<void()>& next) {
        // A publisher's first candidates may come before its handle exists.
        qint64 target = handle;
        if (publisher) {
            QMutexLocker lock(&mutex);
            const Participant* p = participantOf(callId, keyId);
            target = p ? p->videoHandle : 0;
        }
        if (target == 0) {
            next();
            return;
        }
        call(QString("/%1/%2").arg(session).arg(target),
             {{"janus", "trickle"}, {"candidate", candidate}},
             [this, callId, which, next](const QJsonObject& answer) {
                 if (answer.value("janus").toString() == QLatin1String("ack")) {
                     QMutexLocker lock(&mutex);
                     log(QString("trickle %1 %2").arg(callId).arg(which));
                 }
                 next();
             });
    });
    return true;
}

bool ConferenceBridgeState::videoRenegotiation(const ConferenceRequest& record,
                                               Participant& participant)
{
    if (record.detail == conf::TL_inputConnectionTypeVideoPub::kTypeId) {
        // A new offer of the publisher: configured like a further publish.
        ConferenceRequest again = record;
        again.text = sdpOf(record.text);
        if (!again.text.isEmpty() && participant.feed != 0)
            publish(again, participant, record.text);
        return true;
    }
    if (record.detail != conf::TL_inputConnectionTypeVideoSub::kTypeId)
        return false;
    const VideoSubscription* subscription =
        subscriptionOf(record.callId, participant.keyId, record.subscriptionId);
    if (!subscription)
        return true;
    const qint64 handle = subscription->handle;
    post([this, handle](const std::function<void()>& next) {
        // The media server's new offer comes as an event.
        message(handle, {{"request", "configure"}, {"restart", true}}, {},
                [next](const QJsonObject&) { next(); });
    });
    return true;
}

bool ConferenceBridgeState::onVideoEvent(const QJsonObject& event, QList<Outgoing>& notices)
{
    const qint64 sender = event.value("sender").toInteger();
    Participant* publisher = publisherOfHandle(sender);
    VideoSubscription* subscription = publisher ? nullptr : subscriptionOfHandle(sender);
    if (!publisher && !subscription) {
        // A video handle that was let go: nothing more of it.
        for (const Participant& p : std::as_const(participants)) {
            if (p.videoHandle == sender && sender != 0)
                return true;
        }
        for (const VideoSubscription& s : std::as_const(subscriptions)) {
            if (s.handle == sender && sender != 0)
                return true;
        }
        return false;
    }
    const qint64 callId = publisher ? publisher->callId : subscription->callId;
    const auto conference = conferences.constFind(callId);
    if (conference == conferences.cend())
        return true;
    const quint64 keyId = publisher ? publisher->keyId : subscription->keyId;
    const qint32 organizationId =
        publisher ? publisher->organizationId : subscription->organizationId;
    const TLint org(organizationId);
    const TLlong id{quint64(callId)};
    const QString which =
        publisher ? QStringLiteral("video-pub") : QString("video-sub %1").arg(subscription->id);
    const QString kind = event.value("janus").toString();
    const QJsonObject data = event.value("plugindata").toObject().value("data").toObject();
    if (data.contains("error")) {
        log(QString("error %1 %2: %3").arg(which).arg(callId).arg(data.value("error").toString()));
        return true;
    }
    if (subscription && (data.contains("switched") ||
                         data.value("videoroom").toString() == QLatin1String("updated"))) {
        // The media server's view of a subscription after a switch: whose
        // feed each of its video streams carries.
        QStringList feeds;
        for (const QJsonValue& value : data.value("streams").toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value("type").toString() == QLatin1String("video"))
                feeds.append(QString::number(stream.value("feed_id").toInteger()));
        }
        log(QString("streams %1 %2 feeds %3")
                .arg(callId)
                .arg(subscription->id)
                .arg(feeds.join(QLatin1Char(','))));
    }
    const QJsonObject jsep = event.value("jsep").toObject();
    const QString type = jsep.value("type").toString();
    if (publisher && type == QLatin1String("answer")) {
        QJsonObject payload = publisher->videoOffer;
        payload.insert("isOffer", false);
        payload.insert("sdpMessage", jsep.value("sdp").toString());
        log(QString("published %1").arg(callId));
        notices.append({keyId, organizationId,
                        QSharedPointer<up::TL_transientUpdateConferenceCallAnswerVideo>::create(
                            org, conference->peer, id, TLstring(compact(payload)))});
    } else if (subscription && type == QLatin1String("offer")) {
        const QString sdp = jsep.value("sdp").toString();
        subscription->mids = videoMidsOf(sdp);
        log(QString(subscription->offered ? "reoffered %1 %2" : "subscribed %1 %2")
                .arg(callId)
                .arg(subscription->id));
        subscription->offered = true;
        notices.append({keyId, organizationId,
                        QSharedPointer<up::TL_transientUpdateConferenceCallVideoSubscribed>::create(
                            org, conference->peer, id,
                            QSharedPointer<conf::TL_conferenceParticipantId>::create(
                                TLint(subscription->userId)),
                            TLint(subscription->id), TLstring(descriptionPayload(sdp, true)))});
        for (const auto& held : std::as_const(subscription->heldCandidates))
            notices.append({keyId, organizationId, held});
        subscription->heldCandidates.clear();
    } else if (kind == QLatin1String("trickle")) {
        const QJsonObject candidate = event.value("candidate").toObject();
        if (candidate.value("completed").toBool() || !candidate.contains("candidate"))
            return true;
        log(QString("candidate %1 %2").arg(callId).arg(which));
        const QJsonObject payload{
            {"sdpCandidateAttribute", candidate.value("candidate").toString()},
            {"sdpMediaIndex", candidate.value("sdpMLineIndex").toInt()}};
        QSharedPointer<conf::TLConferenceCallCandidateType> candidateType;
        if (publisher)
            candidateType = QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoPub>::create();
        else
            candidateType = QSharedPointer<conf::TL_conferenceCallCandidateTypeVideoSub>::create(
                TLint(subscription->id));
        const auto notice = QSharedPointer<up::TL_transientUpdateConferenceCallCandidate>::create(
            org, conference->peer, id, candidateType, TLstring(compact(payload)));
        // The server names a subscription to the client by its offer first.
        if (subscription && !subscription->offered)
            subscription->heldCandidates.append(notice);
        else
            notices.append({keyId, organizationId, notice});
    } else if (kind == QLatin1String("webrtcup") || kind == QLatin1String("hangup")) {
        log(QString("%1 %2 %3").arg(kind).arg(callId).arg(which));
        // The others hear of the video once its media flows: the media
        // server takes no subscriber to a publisher before that.
        if (publisher && kind == QLatin1String("webrtcup") && !publisher->videoPublished) {
            publisher->videoPublished = true;
            participantsUpdate(callId, *publisher, false, false, notices);
        }
    }
    return true;
}

void ConferenceBridgeState::attach(const QString& plugin, const std::function<void(qint64)>& then)
{
    call(QString("/%1").arg(session), {{"janus", "attach"}, {"plugin", plugin}},
         [then](const QJsonObject& attached) {
             then(attached.value("data").toObject().value("id").toInteger());
         });
}

void ConferenceBridgeState::message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep,
                                    const std::function<void(const QJsonObject&)>& then)
{
    QJsonObject request{{"janus", "message"}, {"body", body}};
    if (!jsep.isEmpty())
        request.insert("jsep", jsep);
    call(QString("/%1/%2").arg(session).arg(handle), request, then);
}

void ConferenceBridgeState::ensureContext()
{
    if (context)
        return;
    context = new QObject;
    network = new QNetworkAccessManager(context);
    network->setProxy(QNetworkProxy::NoProxy);
}

qint64 ConferenceBridgeState::open(qint32 organizationId,
                                   const QSharedPointer<conf::TLConferencePeer>& peer,
                                   qint32 creator, const std::function<void(qint64)>& ready)
{
    const qint64 callId = nextCallId++;
    Conference conference;
    conference.organizationId = organizationId;
    conference.peer = peer;
    conference.creator = creator;
    conferences.insert(callId, conference);
    post([this, callId, ready](const std::function<void()>& done) {
        roomRequest(
            "audiobridge",
            {{"request", "create"},
             {"room", callId},
             {"sampling_rate", 48000},
             {"audiolevel_event", true}},
            [this, callId, ready, done](const QString& result) {
                {
                    QMutexLocker lock(&mutex);
                    log(QString(result == QLatin1String("created") ? "room %1" : "error room %1")
                            .arg(callId));
                }
                roomRequest(
                    "videoroom",
                    {{"request", "create"},
                     {"room", callId},
                     {"publishers", kPublishers},
                     {"videocodec", "vp8,vp9,h264"}},
                    [this, callId, ready, done](const QString& created) {
                        {
                            QMutexLocker lock(&mutex);
                            log(QString(created == QLatin1String("created") ? "videoroom %1"
                                                                            : "error videoroom %1")
                                    .arg(callId));
                        }
                        if (ready)
                            ready(callId);
                        done();
                    });
            });
    });
    return callId;
}

Response ConferenceBridgeState::answer(const ClientItem& item)
{
    ensureContext();
    ConferenceRequest record;
    record.methodId = item.methodId;
    record.keyId = item.keyId;
    record.organizationId = item.inOrganization ? item.organizationId : 0;
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        requests.append(record);
        return wrongState();
    }
    Response response = request ? handle(*request, item, record) : wrongState();
    requests.append(record);
    return response;
}

Response ConferenceBridgeState::join(
    const ClientItem& item, ConferenceRequest& record,
    const QSharedPointer<conf::TLInputConferencePeer>& peer,
    const QSharedPointer<conf::TLInputJoinConferenceCallParameters>& parameters)
{
    auto* janus = parameters ? parameters->asInputJoinConferenceCallParametersJanus() : nullptr;
    if (!janus)
        return wrongState();
    record.callId = qint64(janus->callId.value);
    record.flag = janus->audioMuted.value;
    auto* offer = janus->offerAudio ? janus->offerAudio->asInputOffer() : nullptr;
    const QString payload = offer ? text(offer->offer) : QString();
    record.text = sdpOf(payload);
    const auto conference = conferences.constFind(record.callId);
    if (conference == conferences.cend() || conference->ended || !peerOf(peer))
        return wrongState();
    if (record.text.isEmpty())  // listening only: no audio room
        return resultResponse(tl::RVL_void());

    if (Participant* old = participantOf(record.callId, item.keyId))
        old->left = true;
    Participant participant;
    participant.keyId = item.keyId;
    participant.organizationId = record.organizationId;
    participant.userId = senderOf(item);
    participant.callId = record.callId;
    if (conference->creator == 0)
        conferences[record.callId].creator = participant.userId;
    participant.allowed = mayTalkAtJoin(conferences.value(record.callId), participant.userId);
    participant.muted = record.flag;
    participant.videoMuted = janus->videoMuted.value;
    participant.screenMuted = janus->screenMuted.value;
    participant.offer = jsonObject(payload);
    participants.append(participant);

    const qint64 callId = record.callId;
    const quint64 keyId = item.keyId;
    QJsonObject body{{"request", "join"},
                     {"room", callId},
                     {"muted", record.flag},
                     {"audio_level_average", janus->audioLevelAverage.value},
                     {"audio_active_packets", janus->audioActivePackets.value}};
    const QJsonObject jsep{{"type", "offer"}, {"sdp", record.text}};
    post([this, callId, keyId, body, jsep](const std::function<void()>& done) {
        call(QString("/%1").arg(session),
             {{"janus", "attach"}, {"plugin", "janus.plugin.audiobridge"}},
             [this, callId, keyId, body, jsep, done](const QJsonObject& attached) {
                 const qint64 handle = attached.value("data").toObject().value("id").toInteger();
                 {
                     QMutexLocker lock(&mutex);
                     Participant* participant = participantOf(callId, keyId);
                     if (handle == 0 || !participant) {
                         log(QString("error attach %1").arg(callId));
                         done();
                         return;
                     }
                     participant->handle = handle;
                 }
                 call(QString("/%1/%2").arg(session).arg(handle),
                      {{"janus", "message"}, {"body", body}, {"jsep", jsep}},
                      [done](const QJsonObject&) { done(); });
             });
    });
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::fullInfo(qint64 callId, qint32 version)
{
    const auto found = conferences.constFind(callId);
    if (found == conferences.cend() || found->ended)
        return wrongState();
    if (found->version == version)
        return resultResponse(conf::TL_conferenceCallFullInfoNotChanged());
    tl::core::TLTypeBoxed<tl::core::TLptrVector<conf::TLConferenceCallParticipant>> list;
    const auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (const Participant& p : std::as_const(participants)) {
        if (p.callId != callId || !p.joined || p.left)
            continue;
        list.append(QSharedPointer<conf::TL_conferenceCallParticipant>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(p.userId)), stateOf(p)));
        if (p.user)
            mentioned->users.append(p.user);
    }
    const auto type =
        found->type
            ? found->type
            : QSharedPointer<conf::TLConferenceCallType>(
                  QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(false)));
    const auto basic = QSharedPointer<conf::TL_conferenceCall>::create(
        TLint(found->organizationId), TLlong(quint64(callId)), found->peer,
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(found->creator)), TLint(0),
        type, TLBool(false), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    return resultResponse(
        conf::TL_conferenceCallFullInfo(basic, list, mentioned, TLint(found->version)));
}

Response ConferenceBridgeState::handle(const tl::core::RVLRequest& request, const ClientItem& item,
                                       ConferenceRequest& record)
{
    if (const auto* create = dynamic_cast<const conf::TLPCreateConferenceCall*>(&request)) {
        const auto peer = peerOf(create->peer);
        if (!peer)
            return wrongState();
        record.callId = open(record.organizationId, peer, senderOf(item), {});
        conferences[record.callId].type = typeOf(create->parameters);
        return resultResponse(
            conf::TL_conferenceCallCreateResponse(TLlong(quint64(record.callId))));
    }
    if (const auto* full = dynamic_cast<const conf::TLPGetConferenceCallFullInfo*>(&request)) {
        record.callId = qint64(full->callId.value);
        return fullInfo(record.callId, full->version.value);
    }
    if (std::optional<Response> video = handleVideo(request, item, record))
        return *video;
    if (const auto* joining = dynamic_cast<const conf::TLPJoinConferenceCall*>(&request))
        return join(item, record, joining->peer, joining->parameters);
    if (const auto* joining = dynamic_cast<const conf::TLPJoinConferenceCallByToken*>(&request))
        return join(item, record, joining->peer, joining->parameters);
    if (const auto* ping = dynamic_cast<const conf::TLPPing*>(&request)) {
        record.callId = qint64(ping->callId.value);
        const auto conference = conferences.constFind(record.callId);
        if (conference == conferences.cend() || conference->version == ping->version.value)
            return resultResponse(conf::TL_pingResultOk());
        return resultResponse(conf::TL_pingResultVersionOutdated());
    }
    if (const auto* state = dynamic_cast<const conf::TLPUpdateConnectionState*>(&request)) {
        record.callId = qint64(state->callId.value);
        record.flag = state->connected.value;
        return resultResponse(tl::RVL_void());
    }

    qint64 callId = 0;
    if (const auto* candidate = dynamic_cast<const conf::TLPSendCandidate*>(&request)) {
        callId = qint64(candidate->callId.value);
        record.text = text(candidate->candidate);
        record.detail = candidate->candidateType ? candidate->candidateType->typeId() : 0;
        if (auto* sub = candidate->candidateType
                            ? candidate->candidateType->asConferenceCallCandidateTypeVideoSub()
                            : nullptr)
            record.subscriptionId = sub->subscriptionId.value;
    } else if (const auto* mute = dynamic_cast<const conf::TLPMuteAudio*>(&request)) {
        callId = qint64(mute->callId.value);
        record.flag = mute->muted.value;
    } else if (const auto* renegotiation =
                   dynamic_cast<const conf::TLPRequestConnectionRenegotiation*>(&request)) {
        callId = qint64(renegotiation->callId.value);
        record.detail = renegotiation->connectionType ? renegotiation->connectionType->typeId() : 0;
        if (auto* sub = renegotiation->connectionType
                            ? renegotiation->connectionType->asInputConnectionTypeVideoSub()
                            : nullptr)
            record.subscriptionId = sub->subscriptionId.value;
        auto* offer = renegotiation->offer ? renegotiation->offer->asInputOffer() : nullptr;
        record.text = offer ? text(offer->offer) : QString();
    } else if (const auto* drop = dynamic_cast<const conf::TLPDropCall*>(&request)) {
        callId = qint64(drop->callId.value);
        record.detail = drop->reason ? drop->reason->typeId() : 0;
    } else if (const auto* removal = dynamic_cast<const conf::TLPDeleteParticipant*>(&request)) {
        callId = qint64(removal->callId.value);
        record.participant = userOf(removal->participant);
    } else if (const auto* asking = dynamic_cast<const conf::TLPRequestToSpeak*>(&request)) {
        callId = qint64(asking->callId.value);
    } else if (const auto* right = dynamic_cast<const conf::TLPSetAllowedToSpeak*>(&request)) {
        callId = qint64(right->callId.value);
        record.participant = userOf(right->participant);
        record.flag = right->allowed.value;
    } else if (const auto* all = dynamic_cast<const conf::TLPSetParticipantsMuted*>(&request)) {
        callId = qint64(all->callId.value);
        record.flag = all->muted.value;
    } else if (const auto* typed = dynamic_cast<const conf::TLPSetConferenceCallType*>(&request)) {
        callId = qint64(typed->callId.value);
        record.detail = typed->type ? typed->type->typeId() : 0;
        if (auto* moderated =
                typed->type ? typed->type->asInputConferenceCallTypeModerated() : nullptr)
            record.flag = moderated->defaultAllowedToSpeak.value;
    }
    record.callId = callId;
    Participant* participant = participantOf(callId, item.keyId);
    if (!participant)
        return wrongState();
    const Response done = resultResponse(tl::RVL_void());

    if (record.methodId == conf::TLPSendCandidate::kTypeId) {
        if (videoCandidate(record, *participant))
            return done;
        if (record.detail != conf::TL_conferenceCallCandidateTypeAudio::kTypeId)
            return done;
        const QJsonObject candidate = trickleCandidate(record.text);
        const quint64 keyId = item.keyId;
        post([this, callId, keyId, candidate](const std::function<void()>& next) {
            const qint64 handle = handleOf(callId, keyId);
            if (handle == 0) {
                next();
                return;
            }
            call(QString("/%1/%2").arg(session).arg(handle),
                 {{"janus", "trickle"}, {"candidate", candidate}},
                 [this, callId, next](const QJsonObject& answer) {
                     if (answer.value("janus").toString() == QLatin1String("ack")) {
                         QMutexLocker lock(&mutex);
                         log(QString("trickle %1").arg(callId));
                     }
                     next();
                 });
        });
        return done;
    }
    if (record.methodId == conf::TLPMuteAudio::kTypeId) {
        participant->muted = record.flag;
        configureMuted(callId, item.keyId, record.flag);
        return done;
    }
    if (record.methodId == conf::TLPRequestConnectionRenegotiation::kTypeId) {
        if (videoRenegotiation(record, *participant))
            return done;
        if (record.detail != conf::TL_inputConnectionTypeAudio::kTypeId ||
            sdpOf(record.text).isEmpty())
            return done;
        participant->offer = jsonObject(record.text);
        const QJsonObject jsep{{"type", "offer"}, {"sdp", sdpOf(record.text)}};
        const quint64 keyId = item.keyId;
        post([this, callId, keyId, jsep](const std::function<void()>& next) {
            call(QString("/%1/%2").arg(session).arg(handleOf(callId, keyId)),
                 {{"janus", "message"},
                  {"body", QJsonObject{{"request", "configure"}}},
                  {"jsep", jsep}},
                 [next](const QJsonObject&) { next(); });
        });
        return done;
    }
    if (record.methodId == conf::TLPDropCall::kTypeId)
        return drop(record, *participant);
    if (record.methodId == conf::TLPDeleteParticipant::kTypeId)
        return remove(record, *participant);
    if (record.methodId == conf::TLPRequestToSpeak::kTypeId ||
        record.methodId == conf::TLPSetAllowedToSpeak::kTypeId ||
        record.methodId == conf::TLPSetParticipantsMuted::kTypeId)
        return moderate(record, *participant);
    if (record.methodId == conf::TLPSetConferenceCallType::kTypeId)
        return setType(record, *participant);
    return done;
}

void ConferenceBridgeState::configureMuted(qint64 callId, quint64 keyId, bool muted)
{
    post([this, callId, keyId, muted](const std::function<void()>& next) {
        call(QString("/%1/%2").arg(session).arg(handleOf(callId, keyId)),
             {{"janus", "message"},
              {"body", QJsonObject{{"request", "configure"}, {"muted", muted}}}},
             [this, callId, keyId, muted, next](const QJsonObject& answer) {
                 QList<Outgoing> notices;
                 {
                     QMutexLocker lock(&mutex);
                     if (answer.value("janus").toString() != QLatin1String("ack")) {
                         log(QString("error configure %1").arg(callId));
                     } else {
                         log(QString("configure %1 muted=%2").arg(callId).arg(int(muted)));
                         if (Participant* p = participantOf(callId, keyId))
                             participantsUpdate(callId, *p, false, false, notices);
                     }
                 }
                 send(notices);
                 next();
             });
    });
}

void ConferenceBridgeState::userChanged(qint64 callId, qint32 userId)
{
    post([this, callId, userId](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&mutex);
            if (const Participant* p = firstOf(participants, [&](const Participant& each) {
                    return each.callId == callId && each.userId == userId && each.joined &&
                           !each.left;
                }))
                participantsUpdate(callId, *p, false, false, notices);
        }
        send(notices);
        next();
    });
}

Response ConferenceBridgeState::moderate(ConferenceRequest& record, Participant& participant)
{
    const qint64 callId = record.callId;
    const Conference& conference = conferences[callId];
    if (!conference.type || !conference.type->asConferenceCallTypeModerated())
        return wrongState();
    const bool moderator = participant.userId == conference.creator && !conference.handedOver;
    QList<Participant*> changed;
    if (record.methodId == conf::TLPRequestToSpeak::kTypeId) {
        if (!participant.allowed && !participant.requested) {
            participant.requested = true;
            changed.append(&participant);
        }
    } else if (record.methodId == conf::TLPSetAllowedToSpeak::kTypeId) {
        Participant* target = firstOf(participants, [&](const Participant& p) {
            return p.callId == callId && p.userId == record.participant && p.joined && !p.left;
        });
        if (!target)
            return wrongState();
        // Anybody may give up the word or a request; only the creator gives it.
        if (!moderator && (target != &participant || record.flag))
            return errorResponse(tl::TL_errorForbidden());
        target->allowed = record.flag;
        target->requested = false;
        changed.append(target);
    } else {
        if (!moderator)
            return errorResponse(tl::TL_errorForbidden());
        for (Participant& p : participants) {
            if (p.callId == callId && p.joined && !p.left && &p != &participant) {
                p.allowed = !record.flag;
                p.requested = false;
                changed.append(&p);
            }
        }
    }
    for (Participant* p : std::as_const(changed)) {
        // The microphone follows the right at the media server, as it does
        // at the participant's client.
        if (p->standIn && !p->allowed) {
            p->muted = true;
            p->speaking = false;
        }
        if (p->standIn || p->muted == !p->allowed) {
            userChanged(callId, p->userId);
        } else {
            p->muted = !p->allowed;
            configureMuted(callId, p->keyId, p->muted);
        }
    }
    return resultResponse(tl::RVL_void());
}

Response ConferenceBridgeState::setType(ConferenceRequest& record, const Participant& participant)
{
    const qint64 callId = record.callId;
    Conference& conference = conferences[callId];
    if (participant.userId != conference.creator)
        return errorResponse(tl::TL_errorForbidden());
    conf::TLConferenceCallType* current = conference.type.data();
    if (current && current->asConferenceCallTypeBroadcast())
        return wrongState();
    TLBool video(false);
    if (const auto* democracy = current ? current->asConferenceCallTypeDemocracy() : nullptr)
        video = democracy->videoAllowed;
    else if (const auto* moderated = current ? current->asConferenceCallTypeModerated() : nullptr)
        video = moderated->videoAllowed;
    const bool toModerated = record.detail == conf::TL_inputConferenceCallTypeModerated::kTypeId;
    if (!toModerated && record.detail != conf::TL_inputConferenceCallTypeDemocracy::kTypeId)
        return wrongState();
    conference.handedOver =
        !toModerated && current && current->asConferenceCallTypeModerated() != nullptr;
    if (toModerated)
        conference.type = QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(
            video, TLBool(record.flag));
    else
        conference.type = QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(video);

    const auto notice = QSharedPointer<up::TL_transientUpdateConferenceCallChanged>::create(
        TLint(conference.organizationId), conference.peer, TLlong(quint64(callId)),
        conference.type);
    QList<Outgoing> notices;
    QList<Participant*> changed;
    for (Participant& p : participants) {
        if (p.callId != callId || !p.joined || p.left)
            continue;
        if (!p.standIn)
            notices.append({p.keyId, p.organizationId, notice});
        const bool allowed = !toModerated || p.userId == conference.creator || record.flag;
        if (p.allowed != allowed || p.requested) {
            p.allowed = allowed;
            p.requested = false;
            changed.append(&p);
        }
    }
    post([this, notices](const std::function<void()>& next) {
        send(notices);
        next();
    });
    for (Participant* p : std::as_const(changed)) {
        // The microphone follows the right at the media server, as it does
        // at the participant's client: the word given back by a regular
        // conference unmutes it too.
        if (p->standIn || p->muted == !p->allowed) {
            userChanged(callId, p->userId);
        } else {
            p->muted = !p->allowed;
            configureMuted(callId, p->keyId, p->muted);
        }
    }
    return resultResponse(tl::RVL_void());
}

void ConferenceBridgeState::takeOut(Participant& p,
                                    const QSharedPointer<up::TLTransientUpdate>& notice,
                                    QList<Outgoing>& notices, QList<qint64>& handles,
                                    QList<qint64>& videoHandles)
{
    p.left = true;
    p.videoPublished = false;
    if (p.standIn)
        return;
    notices.append({p.keyId, p.organizationId, notice});
    handles.append(p.handle);
    if (p.videoHandle != 0)
        videoHandles.append(p.videoHandle);
    for (VideoSubscription& subscription : subscriptions) {
        if (subscription.callId == p.callId && subscription.keyId == p.keyId &&
            !subscription.stopped) {
            subscription.stopped = true;
            videoHandles.append(subscription.handle);
        }
    }
}

namespace {

// The drop notice of a conference, for a reason.
QSharedPointer<up::TL_transientUpdateConferenceCallDrop> dropNotice(
    const Conference& conference, qint64 callId,
    const QSharedPointer<conf::TLConferenceCallDropReason>& reason)
{
    return QSharedPointer<up::TL_transientUpdateConferenceCallDrop>::create(
        TLint(conference.organizationId), conference.peer, TLlong(quint64(callId)), reason,
        TLint(qint32(QDateTime::currentSecsSinceEpoch())));
}

}  // namespace

Response ConferenceBridgeState::drop(ConferenceRequest& record, Participant& participant)
{
    // Everybody leaves with a finishing drop; its creator's ends a moderated
    // conference or a broadcast for everybody, while a regular one goes on
    // for the others (so the creator of a moderated one makes it regular to
    // leave it to them). It also ends with its last participant.
    const qint64 callId = record.callId;
    const Conference& conference = conferences[callId];
    const bool finishing = record.detail == conf::TL_conferenceCallDropReasonFinished::kTypeId;
    const bool regular = !conference.type || conference.type->asConferenceCallTypeDemocracy();
    const bool byCreator =
        participant.userId == conference.creator && !conference.handedOver && !regular;
    // A crowd's listener stays as anybody does; a copy of another one's
    // video does not.
    const bool othersStay = firstOf(participants, [&](const Participant& p) {
                                return p.callId == callId && p.joined && !p.left &&
                                       (!p.standIn || p.feed == 0) && &p != &participant;
                            }) != nullptr;
    if (finishing && (byCreator || !othersStay)) {
        finishAll(callId);
        return resultResponse(tl::RVL_void());
    }
    const auto notice =
        dropNotice(conferences[callId], callId,
                   QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create());
    QList<Outgoing> notices;
    QList<qint64> handles;
    QList<qint64> videoHandles;
    takeOut(participant, notice, notices, handles, videoHandles);
    participantsUpdate(callId, participant, true, false, notices);
    leaveAndTell(callId, false, handles + videoHandles, notices);
    return resultResponse(tl::RVL_void());
}

bool ConferenceBridgeState::finishAll(qint64 callId)
{
    const auto found = conferences.find(callId);
    if (found == conferences.end() || found->ended)
        return false;
    const auto notice = dropNotice(
        *found, callId, QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create());
    QList<Outgoing> notices;
    QList<qint64> handles;
    QList<qint64> videoHandles;
    for (Participant& p : participants) {
        if (p.callId == callId && !p.left)
            takeOut(p, notice, notices, handles, videoHandles);
    }
    found->ended = true;
    leaveAndTell(callId, true, handles + videoHandles, notices);
    return true;
}

bool ConferenceBridgeState::leaveAlone(qint64 callId, quint64 keyId)
{
    const auto found = conferences.constFind(callId);
    Participant* participant = participantOf(callId, keyId);
    if (found == conferences.cend() || found->ended || !participant)
        return false;
    ConferenceRequest record;
    record.callId = callId;
    drop(record, *participant);
    return true;
}

Response ConferenceBridgeState::remove(ConferenceRequest& record, const Participant& participant)
{
    const qint64 callId = record.callId;
    const Conference& conference = conferences[callId];
    if (participant.userId != conference.creator)
        return errorResponse(tl::TL_errorForbidden());
    Participant* removed = firstOf(participants, [&](const Participant& p) {
        return p.callId == callId && p.userId == record.participant && !p.left && p.joined &&
               &p != &participant;
    });
    if (!removed)
        return wrongState();
    const auto notice = dropNotice(
        conference, callId, QSharedPointer<conf::TL_conferenceCallDropReasonKicked>::create());
    QList<Outgoing> notices;
    QList<qint64> handles;
    QList<qint64> videoHandles;
    takeOut(*removed, notice, notices, handles, videoHandles);
    participantsUpdate(callId, *removed, true, false, notices);
    leaveAndTell(callId, false, handles + videoHandles, notices);
    return resultResponse(tl::RVL_void());
}

void ConferenceBridgeState::leaveAndTell(qint64 callId, bool destroy, const QList<qint64>& handles,
                                         const QList<Outgoing>& notices)
{
    post([this, callId, destroy, handles, notices](const std::function<void()>& next) {
        leaveAll(handles, [this, callId, destroy, notices, next] {
            // The notices once the media server let them go.
            send(notices);
            if (!destroy) {
                next();
                return;
            }
            roomRequest("videoroom", {{"request", "destroy"}, {"room", callId}},
                        [this, callId, next](const QString&) {
                            roomRequest("audiobridge", {{"request", "destroy"}, {"room", callId}},
                                        [this, callId, next](const QString& result) {
                                            std::function<void(qint64)> listener;
                                            {
                                                QMutexLocker lock(&mutex);
                                                log(QString(result == QLatin1String("destroyed")
                                                                ? "destroyed %1"
                                                                : "error destroy %1")
                                                        .arg(callId));
                                                listener = ended;
                                            }
                                            if (listener)
                                                listener(callId);
                                            next();
                                        });
                        });
        });
    });
}

void ConferenceBridgeState::leave(qint64 handle, const std::function<void()>& then)
{
    if (handle == 0) {
        then();
        return;
    }
    call(QString("/%1/%2").arg(session).arg(handle),
         {{"janus", "message"}, {"body", QJsonObject{{"request", "leave"}}}},
         [this, handle, then](const QJsonObject& answer) {
             {
                 QMutexLocker lock(&mutex);
                 // Only the audio room's handles are told in the log.
                 if (const Participant* p = participantOfHandle(handle))
                     log(answer.value("janus").toString() == QLatin1String("ack")
                             ? QString("left %1").arg(p->callId)
                             : QString("error leave %1").arg(p->callId));
             }
             call(QString("/%1/%2").arg(session).arg(handle), {{"janus", "detach"}},
                  [then](const QJsonObject&) { then(); });
         });
}

void ConferenceBridgeState::leaveAll(QList<qint64> handles, const std::function<void()>& then)
{
    if (handles.isEmpty()) {
        then();
        return;
    }
    const qint64 first = handles.takeFirst();
    leave(first, [this, handles, then] { leaveAll(handles, then); });
}

void ConferenceBridgeState::roomRequest(const QString& plugin, const QJsonObject& body,
                                        const std::function<void(const QString&)>& then)
{
    call(QString("/%1").arg(session), {{"janus", "attach"}, {"plugin", "janus.plugin." + plugin}},
         [this, plugin, body, then](const QJsonObject& attached) {
             const QString path = QString("/%1/%2").arg(session).arg(
                 attached.value("data").toObject().value("id").toInteger());
             call(path, {{"janus", "message"}, {"body", body}},
                  [this, plugin, path, then](const QJsonObject& answer) {
                      const QString result = answer.value("plugindata")
                                                 .toObject()
                                                 .value("data")
                                                 .toObject()
                                                 .value(plugin)
                                                 .toString();
                      call(path, {{"janus", "detach"}},
                           [then, result](const QJsonObject&) { then(result); });
                  });
         });
}

qint64 ConferenceBridgeState::handleOf(qint64 callId, quint64 keyId)
{
    QMutexLocker lock(&mutex);
    const Participant* participant = participantOf(callId, keyId);
    return participant ? participant->handle : 0;
}

void ConferenceBridgeState::post(Job job)
{
    std::weak_ptr<ConferenceBridgeState> weak = self;
    // Queued: the responder holds the session server's lock.
    QMetaObject::invokeMethod(
        context,
        [weak, job = std::move(job)]() mutable {
            const auto alive = weak.lock();
            if (!alive || alive->stopping)
                return;
            alive->jobs.push_back(std::move(job));
            if (!alive->busy)
                alive->runNext();
        },
        Qt::QueuedConnection);
}

void ConferenceBridgeState::runNext()
{
    if (jobs.empty() || stopping) {
        busy = false;
        return;
    }
    busy = true;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    withSession([this, job] {
        job([this] {
            // Never deeper than one job: the next one starts from the loop.
            QTimer::singleShot(0, context, [this] { runNext(); });
        });
    });
}

void ConferenceBridgeState::withSession(const std::function<void()>& then)
{
    if (session != 0) {
        then();
        return;
    }
    call(QString(), {{"janus", "create"}}, [this, then](const QJsonObject& created) {
        session = created.value("data").toObject().value("id").toInteger();
        if (session == 0) {
            QMutexLocker lock(&mutex);
            log(QStringLiteral("error session"));
        } else {
            poll();
        }
        then();
    });
}

void ConferenceBridgeState::call(const QString& path, QJsonObject body,
                                 const std::function<void(const QJsonObject&)>& then)
{
    QNetworkRequest request(QUrl(media.toString() + path));
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    body.insert("transaction", QString::number(++transaction));
    QNetworkReply* reply =
        network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, context, [this, reply, then] {
        reply->deleteLater();
        const QJsonObject answer = reply->error() == QNetworkReply::NoError
                                       ? QJsonDocument::fromJson(reply->readAll()).object()
                                       : QJsonObject();
        if (answer.isEmpty() || answer.value("janus").toString() == QLatin1String("error")) {
            QMutexLocker lock(&mutex);
            log("error " + (answer.isEmpty()
                                ? reply->errorString()
                                : answer.value("error").toObject().value("reason").toString()));
        }
        if (!stopping)
            then(answer);
    });
}

void ConferenceBridgeState::poll()
{
    if (stopping || session == 0)
        return;
    QNetworkRequest request(QUrl(media.toString() + QString("/%1?maxev=10").arg(session)));
    request.setTransferTimeout(kPollTimeoutMs);
    QNetworkReply* reply = network->get(request);
    pollReply = reply;
    QObject::connect(reply, &QNetworkReply::finished, context, [this, reply] {
        reply->deleteLater();
        if (stopping)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            QTimer::singleShot(kPollRetryMs, context, [this] { poll(); });
            return;
        }
        const QJsonDocument events = QJsonDocument::fromJson(reply->readAll());
        onEvents(events.isArray() ? QJsonValue(events.array()) : QJsonValue(events.object()));
        poll();
    });
}

void ConferenceBridgeState::onEvents(const QJsonValue& events)
{
    const QJsonArray list = events.isArray() ? events.toArray() : QJsonArray{events};
    QList<Outgoing> notices;
    {
        QMutexLocker lock(&mutex);
        for (const QJsonValue& value : list) {
            const QJsonObject event = value.toObject();
            if (onVideoEvent(event, notices))
                continue;
            Participant* participant = participantOfHandle(event.value("sender").toInteger());
            if (!participant || participant->left)
                continue;
            const auto conference = conferences.constFind(participant->callId);
            if (conference == conferences.cend())
                continue;
            const TLint org(participant->organizationId);
            const TLlong id{quint64(participant->callId)};
            const QString kind = event.value("janus").toString();
            const QJsonObject jsep = event.value("jsep").toObject();
            const QJsonObject data = event.value("plugindata").toObject().value("data").toObject();
            const QString what = data.value("audiobridge").toString();
            if (what == QLatin1String("talking") || what == QLatin1String("stopped-talking")) {
                // Each participant's handle hears of it: tell the change once.
                const qint64 talker = data.value("id").toInteger();
                for (Participant& p : participants) {
                    if (p.callId != participant->callId || p.left || !p.joined || p.audioId == 0 ||
                        p.audioId != talker)
                        continue;
                    const bool speaking = what == QLatin1String("talking");
                    if (p.speaking != speaking) {
                        p.speaking = speaking;
                        log(QString("%1 %2 %3").arg(what).arg(p.callId).arg(p.userId));
                        participantsUpdate(p.callId, p, false, false, notices);
                    }
                }
                continue;
            }
            if (what == QLatin1String("joined") && data.contains("id"))
                participant->audioId = data.value("id").toInteger();
            if (jsep.value("type").toString() == QLatin1String("answer")) {
                QJsonObject payload = participant->offer;
                payload.insert("isOffer", false);
                payload.insert("sdpMessage", jsep.value("sdp").toString());
                const TLstring answer(compact(payload));
                if (!participant->joined) {
                    participant->joined = true;
                    log(QString("joined %1").arg(participant->callId));
                    notices.append(
                        {participant->keyId, participant->organizationId,
                         QSharedPointer<up::TL_transientUpdateConferenceCallJoined>::create(
                             org, conference->peer, id,
                             QSharedPointer<conf::TL_conferenceCallJoinDataJanus>::create(
                                 answer))});
                    participantsUpdate(participant->callId, *participant, false, true, notices);
                } else {
                    log(QString("answer %1").arg(participant->callId));
                    notices.append(
                        {participant->keyId, participant->organizationId,
                         QSharedPointer<up::TL_transientUpdateConferenceCallAnswerAudio>::create(
                             org, conference->peer, id, answer)});
                }
            } else if (kind == QLatin1String("trickle")) {
                const QJsonObject candidate = event.value("candidate").toObject();
                if (candidate.value("completed").toBool() || !candidate.contains("candidate"))
                    continue;
                log(QString("candidate %1").arg(participant->callId));
                const QJsonObject payload{
                    {"sdpCandidateAttribute", candidate.value("candidate").toString()},
                    {"sdpMediaIndex", candidate.value("sdpMLineIndex").toInt()}};
                notices.append(
                    {participant->keyId, participant->organizationId,
                     QSharedPointer<up::TL_transientUpdateConferenceCallCandidate>::create(
                         org, conference->peer, id,
                         QSharedPointer<conf::TL_conferenceCallCandidateTypeAudio>::create(),
                         TLstring(compact(payload)))});
            } else if (kind == QLatin1String("webrtcup") || kind == QLatin1String("hangup")) {
                log(QString("%1 %2").arg(kind).arg(participant->callId));
            }
        }
    }
    send(notices);
}

void ConferenceBridgeState::send(const QList<Outgoing>& notices)
{
    for (const Outgoing& notice : notices) {
        {
            QMutexLocker lock(&mutex);
            sent.append({notice.keyId, notice.update});
        }
        if (!notice.mentioned) {
            updates->pushTransient(notice.keyId, notice.organizationId, notice.update);
            continue;
        }
        auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        mentioned->users.append(notice.mentioned);
        PushPolicy full;
        full.container = Container::Full;
        updates->pushTransient(notice.keyId, notice.organizationId, notice.update, full, mentioned);
    }
}

void ConferenceBridgeState::shutDown(bool endSession)
{
    stopping = true;
    jobs.clear();
    if (endSession && pollReply)
        pollReply->abort();
    if (endSession && session != 0 && network) {
        // Ends the media server's session with every handle in it.
        QNetworkRequest request(QUrl(media.toString() + QString("/%1").arg(session)));
        request.setTransferTimeout(kRequestTimeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = network->post(
            request, QJsonDocument(QJsonObject{{"janus", "destroy"}, {"transaction", "end"}})
                         .toJson(QJsonDocument::Compact));
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        if (!reply->isFinished())
            wait.exec();
        delete reply;
    }
    delete context;
    context = nullptr;
    network = nullptr;
}

ConferenceBridge::ConferenceBridge(SessionServer& sessions, UpdateService& updates,
                                   const QUrl& mediaServer, SignInService* accounts,
                                   qint32 defaultUser)
    : sessions_(sessions), state_(std::make_shared<ConferenceBridgeState>())
{
    state_->updates = &updates;
    state_->accounts = accounts;
    state_->defaultUser = defaultUser;
    state_->media = mediaServer;
    state_->self = state_;
    setStateResponders(sessions_, kMethods, state_);
}

ConferenceBridge::~ConferenceBridge()
{
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
    QObject* context = nullptr;
    {
        QMutexLocker lock(&state_->mutex);
        context = state_->context;
    }
    if (!context)
        return;
    const auto state = state_;
    if (context->thread()->isRunning() && context->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(
            context, [state] { state->shutDown(true); }, Qt::BlockingQueuedConnection);
    else
        state->shutDown(context->thread() == QThread::currentThread());
}

void ConferenceBridge::setNextCallId(qint64 callId)
{
    QMutexLocker lock(&state_->mutex);
    state_->nextCallId = callId;
}

qint64 ConferenceBridge::openConference(qint32 organizationId, qint32 chatId,
                                        std::function<void(qint64 callId)> ready, qint32 creator,
                                        const QSharedPointer<conf::TLConferenceCallType>& type)
{
    QMutexLocker lock(&state_->mutex);
    state_->ensureContext();
    const qint64 callId = state_->open(
        organizationId, QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chatId)), creator,
        std::move(ready));
    state_->conferences[callId].type = type;
    return callId;
}

QSharedPointer<conf::TLConferenceCallType> ConferenceBridge::callTypeOf(
    const QSharedPointer<conf::TLInputConferenceCallParameters>& parameters)
{
    if (!parameters)
        return QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(false));
    return typeOf(parameters);
}

bool ConferenceBridge::endConference(qint64 callId)
{
    QMutexLocker lock(&state_->mutex);
    return state_->finishAll(callId);
}

bool ConferenceBridge::leaveConference(qint64 callId, quint64 keyId)
{
    QMutexLocker lock(&state_->mutex);
    return state_->leaveAlone(callId, keyId);
}

void ConferenceBridge::setEndListener(std::function<void(qint64 callId)> listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->ended = std::move(listener);
}

void ConferenceBridge::addStandIns(qint64 callId, qint32 sourceUser, const QList<qint32>& users)
{
    ConferenceBridgeState* state = state_.get();
    state_->post([state, callId, sourceUser, users](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&state->mutex);
            const Participant* source = state->publisherOf(callId, sourceUser);
            if (!source || source->feed == 0) {
                state->log(QString("error stand-in %1").arg(callId));
            } else {
                Participant standIn;
                standIn.organizationId = source->organizationId;
                standIn.callId = callId;
                standIn.muted = true;
                standIn.joined = true;
                standIn.feed = source->feed;
                standIn.videoPublished = true;
                standIn.videoMuted = false;
                standIn.screenMuted = true;
                standIn.videoMids = source->videoMids;
                standIn.standIn = true;
                for (qint32 user : users) {
                    standIn.userId = user;
                    state->participants.append(standIn);
                    state->log(QString("stand-in %1 %2").arg(callId).arg(user));
                    state->participantsUpdate(callId, standIn, false, true, notices);
                }
            }
        }
        state->send(notices);
        next();
    });
}

void ConferenceBridge::addListeners(qint64 callId, const QList<qint32>& users,
                                    const QList<QSharedPointer<tl::TLUser>>& records)
{
    ConferenceBridgeState* state = state_.get();
    state_->post([state, callId, users, records](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&state->mutex);
            const auto found = state->conferences.constFind(callId);
            if (found != state->conferences.cend() && !found->ended) {
                for (qint32 user : users) {
                    const bool in = firstOf(state->participants, [&](const Participant& p) {
                                        return p.callId == callId && p.userId == user && !p.left;
                                    }) != nullptr;
                    if (in)
                        continue;
                    Participant listener;
                    listener.organizationId = found->organizationId;
                    listener.callId = callId;
                    listener.userId = user;
                    listener.muted = true;
                    listener.allowed = mayTalkAtJoin(*found, user);
                    listener.joined = true;
                    listener.standIn = true;
                    for (const auto& record : records) {
                        const auto* u = record ? record->asUser() : nullptr;
                        if (u && u->id_.value == user)
                            listener.user = record;
                    }
                    state->participants.append(listener);
                    state->log(QString("listener %1 %2").arg(callId).arg(user));
                    state->participantsUpdate(callId, listener, false, true, notices);
                }
            }
        }
        state->send(notices);
        next();
    });
}

void ConferenceBridge::dropStandIns(qint64 callId, const QList<qint32>& users)
{
    ConferenceBridgeState* state = state_.get();
    state_->post([state, callId, users](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&state->mutex);
            for (Participant& p : state->participants) {
                if (p.callId != callId || !p.standIn || p.left || !users.contains(p.userId))
                    continue;
                p.left = true;
                p.videoPublished = false;
                state->participantsUpdate(callId, p, true, false, notices);
            }
        }
        state->send(notices);
        next();
    });
}

void ConferenceBridge::setStandInState(qint64 callId, qint32 user, bool speaking, bool requested)
{
    ConferenceBridgeState* state = state_.get();
    state_->post([state, callId, user, speaking, requested](const std::function<void()>& next) {
        QList<Outgoing> notices;
        {
            QMutexLocker lock(&state->mutex);
            Participant* p = firstOf(state->participants, [&](const Participant& each) {
                return each.callId == callId && each.userId == user && each.standIn && !each.left;
            });
            // Who may speak unmutes to talk; who may not asks for the word.
            const bool talks = p && speaking && p->allowed;
            const bool asks = p && requested && !p->allowed;
            if (p && (p->speaking != talks || p->requested != asks || p->muted == talks)) {
                p->speaking = talks;
                p->muted = !talks;
                p->requested = asks;
                state->participantsUpdate(callId, *p, false, false, notices);
            }
        }
        state->send(notices);
        next();
    });
}

QList<qint32> ConferenceBridge::standIns(qint64 callId) const
{
    QMutexLocker lock(&state_->mutex);
    QList<qint32> users;
    for (const Participant& p : std::as_const(state_->participants)) {
        if (p.callId == callId && p.standIn && !p.left)
            users.append(p.userId);
    }
    return users;
}

QList<ConferenceRequest> ConferenceBridge::requests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

QList<ConferenceRequest> ConferenceBridge::requests(quint32 methodId) const
{
    QMutexLocker lock(&state_->mutex);
    return withMethod(state_->requests, methodId);
}

QStringList ConferenceBridge::mediaLog() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->mediaLog;
}

QList<QPair<quint64, QSharedPointer<tl::updates::TLTransientUpdate>>> ConferenceBridge::notices()
    const
{
    QMutexLocker lock(&state_->mutex);
    return state_->sent;
}

}  // namespace testserver
