#include "tests/server/conferencebridge.h"

#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/userid.h"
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

#include <deque>
#include <functional>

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
};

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

struct Participant {
    quint64 keyId = 0;
    qint32 organizationId = 0;
    qint32 userId = 0;
    qint64 callId = 0;
    qint64 handle = 0;  // its AudioBridge handle at the media server
    bool muted = false;
    bool joined = false;  // the media server answered its join
    bool left = false;
    QJsonObject offer;  // the offer payload, the form of the answers
};

struct Conference {
    qint32 organizationId = 0;
    QSharedPointer<conf::TLConferencePeer> peer;
    qint32 version = 0;
    bool ended = false;
};

// A notice for one session key.
struct Outgoing {
    quint64 keyId = 0;
    qint32 organizationId = 0;
    QSharedPointer<up::TLTransientUpdate> update;
};

using Job = std::function<void(const std::function<void()>& done)>;

}  // namespace

struct ConferenceBridgeState {
    // With the mutex held, on the server thread.
    Response answer(const ClientItem& item);
    Response handle(const tl::core::RVLRequest& request, const ClientItem& item,
                    ConferenceRequest& record);
    Response join(const ClientItem& item, ConferenceRequest& record,
                  const QSharedPointer<conf::TLInputConferencePeer>& peer,
                  const QSharedPointer<conf::TLInputJoinConferenceCallParameters>& parameters);
    Participant* participantOf(qint64 callId, quint64 keyId);
    Participant* participantOfHandle(qint64 handle);
    QSharedPointer<conf::TLCallParticipantState> stateOf(const Participant& participant) const;
    // Participant updates of `callId` to each of its participants, under the
    // conference's next version.
    void participantsUpdate(qint64 callId, const Participant& subject, bool disconnected,
                            bool connected, QList<Outgoing>& out);
    void log(const QString& line) { mediaLog.append(line); }

    // Server thread, without the mutex.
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
    void roomRequest(const QJsonObject& body, const std::function<void(const QString&)>& then);
    qint64 handleOf(qint64 callId, quint64 keyId);
    // The network objects, made on first use so that they live on the
    // server thread.
    void ensureContext();
    // A new conference of `peer` under the next call id, its room made at
    // the media server; then `ready` with the id.
    qint64 open(qint32 organizationId, const QSharedPointer<conf::TLConferencePeer>& peer,
                const std::function<void(qint64)>& ready);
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
        TLBool(connected), TLBool(participant.muted), TLBool(false), TLBool(true), TLBool(true),
        TLBool(participant.left), TLBool(true), TLBool(false), TLBool(false), TLBool(false));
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
    for (const Participant& other : std::as_const(participants)) {
        if (other.callId == callId && !other.left && other.joined)
            out.append({other.keyId, found->organizationId, update});
    }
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
                                   const std::function<void(qint64)>& ready)
{
    const qint64 callId = nextCallId++;
    conferences.insert(callId, Conference{organizationId, peer, 0, false});
    post([this, callId, ready](const std::function<void()>& done) {
        roomRequest(
            {{"request", "create"}, {"room", callId}, {"sampling_rate", 48000}},
            [this, callId, ready, done](const QString& result) {
                {
                    QMutexLocker lock(&mutex);
                    log(QString(result == QLatin1String("created") ? "room %1" : "error room %1")
                            .arg(callId));
                }
                if (ready)
                    ready(callId);
                done();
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
    const qint32 account =
        accounts ? accounts->accountOfToken(item.organizationId, item.organizationToken) : 0;
    participant.userId = accounts ? accounts->userOf(account, item.organizationId) : defaultUser;
    participant.callId = record.callId;
    participant.muted = record.flag;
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

Response ConferenceBridgeState::handle(const tl::core::RVLRequest& request, const ClientItem& item,
                                       ConferenceRequest& record)
{
    if (const auto* create = dynamic_cast<const conf::TLPCreateConferenceCall*>(&request)) {
        const auto peer = peerOf(create->peer);
        if (!peer)
            return wrongState();
        record.callId = open(record.organizationId, peer, {});
        return resultResponse(
            conf::TL_conferenceCallCreateResponse(TLlong(quint64(record.callId))));
    }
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
    } else if (const auto* mute = dynamic_cast<const conf::TLPMuteAudio*>(&request)) {
        callId = qint64(mute->callId.value);
        record.flag = mute->muted.value;
    } else if (const auto* renegotiation =
                   dynamic_cast<const conf::TLPRequestConnectionRenegotiation*>(&request)) {
        callId = qint64(renegotiation->callId.value);
        record.detail = renegotiation->connectionType ? renegotiation->connectionType->typeId() : 0;
        auto* offer = renegotiation->offer ? renegotiation->offer->asInputOffer() : nullptr;
        record.text = offer ? text(offer->offer) : QString();
    } else if (const auto* drop = dynamic_cast<const conf::TLPDropCall*>(&request)) {
        callId = qint64(drop->callId.value);
        record.detail = drop->reason ? drop->reason->typeId() : 0;
    }
    record.callId = callId;
    Participant* participant = participantOf(callId, item.keyId);
    if (!participant)
        return wrongState();
    const Response done = resultResponse(tl::RVL_void());

    if (record.methodId == conf::TLPSendCandidate::kTypeId) {
        // Only the audio room is at the media server.
        if (record.detail != conf::TL_conferenceCallCandidateTypeAudio::kTypeId)
            return done;
        const QJsonObject payload = jsonObject(record.text);
        QString line = payload.value("sdpCandidateAttribute").toString();
        if (line.startsWith(QLatin1String("a=")))
            line = line.mid(2);
        const QJsonObject candidate{{"candidate", line},
                                    {"sdpMLineIndex", payload.value("sdpMediaIndex").toInt()}};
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
        const bool muted = record.flag;
        const quint64 keyId = item.keyId;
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
        return done;
    }
    if (record.methodId == conf::TLPRequestConnectionRenegotiation::kTypeId) {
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
    if (record.methodId == conf::TLPDropCall::kTypeId) {
        // A finishing drop ends the conference for everybody; any other one
        // takes the sender out.
        const bool finish = record.detail == conf::TL_conferenceCallDropReasonFinished::kTypeId;
        Conference& conference = conferences[callId];
        const auto notice = QSharedPointer<up::TL_transientUpdateConferenceCallDrop>::create(
            TLint(conference.organizationId), conference.peer, TLlong(quint64(callId)),
            QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create(),
            TLint(qint32(QDateTime::currentSecsSinceEpoch())));
        QList<Outgoing> notices;
        QList<qint64> handles;
        for (Participant& p : participants) {
            if (p.callId != callId || p.left || (!finish && &p != participant))
                continue;
            notices.append({p.keyId, p.organizationId, notice});
            handles.append(p.handle);
            p.left = true;
        }
        if (finish)
            conference.ended = true;
        else
            participantsUpdate(callId, *participant, true, false, notices);
        post([this, callId, finish, handles, notices](const std::function<void()>& next) {
            leaveAll(handles, [this, callId, finish, notices, next] {
                // The notices once the media server let them go.
                send(notices);
                if (!finish) {
                    next();
                    return;
                }
                roomRequest({{"request", "destroy"}, {"room", callId}}, [this, callId, next](
                                                                            const QString& result) {
                    {
                        QMutexLocker lock(&mutex);
                        log(QString(result == QLatin1String("destroyed") ? "destroyed %1"
                                                                         : "error destroy %1")
                                .arg(callId));
                    }
                    next();
                });
            });
        });
        return done;
    }
    return done;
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
                 const Participant* p = participantOfHandle(handle);
                 const qint64 callId = p ? p->callId : 0;
                 log(answer.value("janus").toString() == QLatin1String("ack")
                         ? QString("left %1").arg(callId)
                         : QString("error leave %1").arg(callId));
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

void ConferenceBridgeState::roomRequest(const QJsonObject& body,
                                        const std::function<void(const QString&)>& then)
{
    call(QString("/%1").arg(session), {{"janus", "attach"}, {"plugin", "janus.plugin.audiobridge"}},
         [this, body, then](const QJsonObject& attached) {
             const QString path = QString("/%1/%2").arg(session).arg(
                 attached.value("data").toObject().value("id").toInteger());
             call(path, {{"janus", "message"}, {"body", body}},
                  [this, path, then](const QJsonObject& answer) {
                      const QString result = answer.value("plugindata")
                                                 .toObject()
                                                 .value("data")
                                                 .toObject()
                                                 .value("audiobridge")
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
    for (const Outgoing& notice : notices)
        updates->pushTransient(notice.keyId, notice.organizationId, notice.update);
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
                                        std::function<void(qint64 callId)> ready)
{
    QMutexLocker lock(&state_->mutex);
    state_->ensureContext();
    return state_->open(organizationId,
                        QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chatId)),
                        std::move(ready));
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

}  // namespace testserver
