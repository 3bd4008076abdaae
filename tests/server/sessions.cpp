#include "tests/server/sessions.h"

#include "tests/server/crypto.h"
#include "tests/server/echomedia.h"
#include "tests/server/faultqueue.h"
#include "tests/server/filestore.h"
#include "tests/server/framing.h"
#include "tests/server/testserver.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/testsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace testserver {

namespace {

constexpr quint32 kContainer = 0x8d5f4276;
constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kMsg = 0xe80337ea;
constexpr quint32 kMsgsAck = 0x71caa815;
constexpr quint32 kPingDelayDisconnect = 0x0a52a845;
constexpr quint32 kPing = 0x78b0d208;
constexpr quint32 kPong = 0xe86aa18d;
constexpr quint32 kDestroySession = 0xe976c5e1;
constexpr quint32 kDestroySessionOk = 0x39daf958;
constexpr quint32 kDestroySessionNone = 0x79ec4d27;
constexpr quint32 kRpcDropAnswer = 0xf886c4fa;
constexpr quint32 kRpcDropAnswerDropped = 0x239076c8;
constexpr quint32 kRpcAnswer = 0x0a581e0b;
constexpr quint32 kRpcAnswerError = 0x9fcb503b;
constexpr quint32 kNewSessionCreated = 0x0f341918;
constexpr quint32 kBadMsg = 0xb2e7762b;
constexpr quint32 kBadMsgServerSalt = 0x89ea50db;
constexpr quint32 kInitConnection = 0x4fafaf7e;
constexpr quint32 kSessionTypeFile = 0x31a71faa;
constexpr quint32 kInvokeInOrganization = 0x99ed7f32;
constexpr quint32 kTestPingRequest = 0xbfbdd23c;
constexpr quint32 kTestPingResponse = 0x56e0b8f4;
constexpr quint32 kVoid = 0x356ad5b9;
// The transport error that tells a session its key is no longer authorised.
constexpr qint32 kKeyRevokedError = 401;
constexpr quint32 kErrorUnsupportedLayer = 0xdf615e35;
constexpr qint32 kLayer = 9010;

quint32 firstWord(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return 0;
    return quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 |
           quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24;
}

// Bytes of a byte string of `size` bytes: length prefix, bytes, padding.
qint64 stringBytes(qint64 size)
{
    return size < 254 ? (size + 4) / 4 * 4 : (size + 3) / 4 * 4 + 4;
}

// Whether a message of `bodyBytes` goes in a packet under the limit: the
// prefix and the message key, then the 32-byte header and the body
// encrypted, padded to 16 bytes.
bool fitsPacket(qint64 bodyBytes)
{
    return 8 + 16 + (32 + bodyBytes + 15) / 16 * 16 < kPacketLimitBytes;
}

// The class name of a schema request, empty for any other id.
QString requestName(quint32 id)
{
    static const QHash<quint32, QString> names = [] {
        QHash<quint32, QString> all;
        for (const tl::testsupport::ManifestEntry& entry : tl::testsupport::manifest()) {
            if (entry.kind == tl::testsupport::IdKind::Request)
                all.insert(entry.id, QString::fromLatin1(entry.name));
        }
        return all;
    }();
    return names.value(id);
}

quint64 randomNonZero()
{
    quint64 value = 0;
    while (value == 0) {
        const QByteArray bytes = crypto::randomBytes(8);
        for (int i = 7; i >= 0; --i)
            value = value << 8 | quint8(bytes[i]);
    }
    return value;
}

quint64 read64(tl::core::TLstream& s)
{
    const quint64 low = quint32(s.readOneUnit());
    return low | quint64(quint32(s.readOneUnit())) << 32;
}

void write64(tl::core::TLstream& s, quint64 value)
{
    s << int(quint32(value)) << int(quint32(value >> 32));
}

QByteArray bytesOf(const tl::core::TLstream& s)
{
    return s.toByteArray();
}

QString readText(tl::core::TLstream& s)
{
    std::string text;
    s >> text;
    return QString::fromStdString(text);
}

struct Outgoing {
    QByteArray body;
    bool content = false;
};

struct SessionKey {
    quint64 keyId = 0;
    quint64 sessionId = 0;
    friend bool operator<(const SessionKey& a, const SessionKey& b)
    {
        return a.keyId != b.keyId ? a.keyId < b.keyId : a.sessionId < b.sessionId;
    }
    friend bool operator==(const SessionKey& a, const SessionKey& b)
    {
        return a.keyId == b.keyId && a.sessionId == b.sessionId;
    }
};

struct ServerSession {
    quint64 uniqueId = 0;
    quint64 salt = 0;
    int connection = 0;
    qint32 contentCount = 0;        // the server's content messages
    qint32 clientContentCount = 0;  // the client's, for the anomaly record
    quint32 sessionType = 0;        // of its init request
};

struct Delayed {
    qint64 due = 0;
    SessionKey key;
    Outgoing message;
};

}  // namespace

struct SessionServerState {
    mutable QMutex mutex;
    TestServer* server = nullptr;
    QElapsedTimer clock;
    QMap<SessionKey, ServerSession> sessions;
    QHash<quint64, quint64> keySalts;
    SessionKey newest;
    bool haveNewest = false;
    QHash<quint64, SessionKey> newestOfKey;
    // Keys an answer signed out: whatever comes under one later, on any
    // session or connection, is answered with the transport error 401.
    QSet<quint64> endedKeys;
    QHash<quint32, RequestRule> rules;
    QHash<quint32, Responder> responders;
    FaultQueue failing;
    bool strict = false;
    qint32 organizationId = 0;
    QByteArray organizationToken;
    QStringList faults;
    QHash<quint32, QPair<Notice, int>> notices;
    QByteArray initError;
    bool clockCheck = false;
    qint32 skew = 0;
    bool pack = false;
    quint32 counter = 1;
    QList<QPair<SessionKey, Outgoing>> held;
    QList<Delayed> delayed;
    // Answers by session and message id: a message sent again gets the same
    // answer, like a real server's, and is not handled twice. `due` is when a
    // delayed answer leaves.
    struct Answered {
        QByteArray body;
        qint64 due = 0;
    };
    QMap<std::pair<SessionKey, quint64>, Answered> answered;
    FileStore files;
    UploadStore uploads;

    QList<ClientItem> items;
    // Items before this one were trimmed.
    qsizetype trimmed = 0;
    QList<InitRecord> inits;
    QList<quint64> acked;
    QList<ServerItem> sent;
    QList<quint64> uniqueIds;
    QStringList anomalies;
    QStringList unserved;
    bool refuseUnserved = false;
    // A ping's disconnect delay counts in steps of this many ms (0: ignored);
    // each connection that asked for one is closed at its due time unless a
    // later ping moves it.
    qint32 disconnectStepMs = 1000;
    std::map<int, qint64> disconnectDue;
    int pingDisconnects = 0;

    qint64 serverTime() const { return QDateTime::currentSecsSinceEpoch() + skew; }
    quint64 nextId()
    {
        const quint64 id = quint64(serverTime()) << 32 | counter;
        counter += 4;
        return id;
    }

    // Called with the mutex held.
    void handle(const ClientMessage& message);
    void handleItem(const SessionKey& key, ClientItem item, QList<Outgoing>& out);
    void handleRequest(const SessionKey& key, const ClientItem& item, QList<Outgoing>& out);
    void respond(const SessionKey& key, const ClientItem& item, const Response& response,
                 QList<Outgoing>& out);
    // The strict checks of a request; false after recording a fault.
    bool checkStrict(const ClientItem& item);
    void send(const SessionKey& key, const QList<Outgoing>& out);
    // What of `out` goes in packets under the limit: an answer too long is
    // refused with an internal server error, any other such message is
    // listed in faults and not sent.
    QList<Outgoing> fitted(const QList<Outgoing>& out);
    // `message` to the newest session of `keyId`, `delayMs` from now.
    void sendTo(quint64 keyId, const Outgoing& message, qint64 delayMs);
    void record(const ServerItem& base, const QByteArray& body);
};

void SessionServerState::record(const ServerItem& base, const QByteArray& body)
{
    ServerItem item = base;
    item.constructorId = firstWord(body);
    item.msecs = clock.elapsed();
    if (item.constructorId == kBadMsgServerSalt && body.size() >= 28) {
        tl::core::TLstream s(body.constData(), quint32(body.size()));
        s.moveReadCursor(5);
        item.newSalt = read64(s);
    }
    if (item.constructorId == kRpcAnswer || item.constructorId == kRpcAnswerError) {
        try {
            tl::core::TLstream s(body.constData(), quint32(body.size()));
            s.readOneUnit();
            item.reqMsgId = read64(s);
            std::string result;
            s >> result;
            item.resultId = firstWord(QByteArray::fromStdString(result));
        } catch (const RVException&) {
        }
    }
    sent.append(item);
}

QList<Outgoing> SessionServerState::fitted(const QList<Outgoing>& out)
{
    QList<Outgoing> kept;
    for (const Outgoing& o : out) {
        if (fitsPacket(o.body.size())) {
            kept.append(o);
            continue;
        }
        const quint32 id = firstWord(o.body);
        if (id == kRpcAnswer || id == kRpcAnswerError) {
            quint64 reqMsgId = 0;
            for (int i = 11; i >= 4; --i)
                reqMsgId = reqMsgId << 8 | quint8(o.body[i]);
            kept.append(
                {rpcAnswerBody(reqMsgId, objectBytes(tl::TL_errorInternalServerError()), true),
                 o.content});
        } else {
            faults.append(QStringLiteral("0x%1 of %2 bytes does not fit in a packet")
                              .arg(id, 8, 16, QLatin1Char('0'))
                              .arg(o.body.size()));
        }
    }
    return kept;
}

void SessionServerState::send(const SessionKey& key, const QList<Outgoing>& given)
{
    auto it = sessions.find(key);
    if (it == sessions.end() || given.isEmpty())
        return;
    const QList<Outgoing> out = fitted(given);
    if (out.isEmpty())
        return;
    // A container too long for one packet goes as its messages.
    qint64 containerBytes = 12;
    for (const Outgoing& o : out)
        containerBytes += 16 + stringBytes(o.body.size());
    ServerSession& session = it.value();
    auto stamp = [&](const Outgoing& o, quint64* msgId, quint32* seqNo) {
        *msgId = nextId();
        if (o.content)
            *seqNo = quint32(2 * session.contentCount++ + 1);
        else
            *seqNo = quint32(2 * session.contentCount);
    };
    SendOptions options;
    options.connection = session.connection;
    options.salt = session.salt;
    options.sessionId = key.sessionId;
    options.keyId = key.keyId;
    if (!pack || !fitsPacket(containerBytes)) {
        for (const Outgoing& o : out) {
            stamp(o, &options.msgId, &options.seqNo);
            server->sendMessage(o.body, options);
            ServerItem item;
            item.msgId = options.msgId;
            item.seqNo = options.seqNo;
            item.keyId = key.keyId;
            record(item, o.body);
        }
        return;
    }
    QList<ContainerEntry> entries;
    quint32 maxSeqNo = 0;
    for (const Outgoing& o : out) {
        ContainerEntry entry;
        stamp(o, &entry.msgId, &entry.seqNo);
        entry.body = o.body;
        maxSeqNo = qMax(maxSeqNo, entry.seqNo);
        entries.append(entry);
        ServerItem item;
        item.msgId = entry.msgId;
        item.seqNo = entry.seqNo;
        item.inContainer = true;
        item.keyId = key.keyId;
        record(item, o.body);
    }
    options.msgId = nextId();
    options.seqNo = maxSeqNo;
    server->sendMessage(containerBody(entries), options);
}

void SessionServerState::handle(const ClientMessage& message)
{
    if (endedKeys.contains(message.keyId)) {
        server->sendErrorPacket(kKeyRevokedError, message.connection);
        return;
    }
    const SessionKey key{message.keyId, message.sessionId};
    QList<Outgoing> out;
    auto it = sessions.find(key);
    const bool created = it == sessions.end();
    if (created) {
        ServerSession session;
        session.uniqueId = randomNonZero();
        // The salt belongs to the key: a new session keeps it.
        session.salt = keySalts.value(key.keyId);
        if (session.salt == 0) {
            session.salt = randomNonZero();
            keySalts.insert(key.keyId, session.salt);
        }
        it = sessions.insert(key, session);
        uniqueIds.append(session.uniqueId);
        tl::core::TLstream s;
        s << int(kNewSessionCreated);
        write64(s, message.msgId);
        write64(s, session.uniqueId);
        write64(s, session.salt);
        out.append({bytesOf(s), false});
    }
    it->connection = message.connection;
    newest = key;
    haveNewest = true;
    // Pushes to a key go to its main session: a file session (announced in
    // its init, which may be in this very message) never takes that over.
    const bool fileSession = it->sessionType == kSessionTypeFile;
    const auto before = newestOfKey.constFind(key.keyId);
    const std::optional<SessionKey> previousOfKey =
        before == newestOfKey.constEnd() ? std::nullopt : std::optional<SessionKey>(*before);
    if (!fileSession)
        newestOfKey.insert(key.keyId, key);
    auto keepMainNewest = [&] {
        if (fileSession || sessions.value(key).sessionType != kSessionTypeFile)
            return;
        if (previousOfKey)
            newestOfKey.insert(key.keyId, *previousOfKey);
        else
            newestOfKey.remove(key.keyId);
    };

    ClientItem item;
    item.connection = message.connection;
    item.keyId = message.keyId;
    item.sessionId = message.sessionId;
    item.salt = message.salt;
    item.msgId = message.msgId;
    item.seqNo = message.seqNo;
    item.body = message.body;
    item.constructorId = message.constructorId();
    item.msecs = clock.elapsed();

    // The client counts its content messages anew once it hears of the
    // new session.
    auto restartCount = [&] {
        if (created && sessions.contains(key))
            sessions[key].clientContentCount = 0;
    };
    if (item.constructorId != kContainer) {
        handleItem(key, item, out);
        restartCount();
        keepMainNewest();
        send(key, out);
        return;
    }
    // Entries handled before a malformed one stay handled.
    try {
        tl::core::TLstream s(message.body.constData(), quint32(message.body.size()));
        s.readOneUnit();
        if (quint32(s.readOneUnit()) != kVector) {
            anomalies.append(QStringLiteral("container without a vector"));
        } else {
            const int count = s.readOneUnit();
            for (int i = 0; i < count; ++i) {
                if (quint32(s.readOneUnit()) != kMsg) {
                    anomalies.append(QStringLiteral("container entry is not a msg"));
                    break;
                }
                ClientItem entry = item;
                entry.containerId = message.msgId;
                entry.containerSeqNo = message.seqNo;
                entry.containerSize = count;
                entry.msgId = read64(s);
                entry.seqNo = quint32(s.readOneUnit());
                std::string body;
                s >> body;
                entry.body = QByteArray::fromStdString(body);
                entry.constructorId = firstWord(entry.body);
                if (entry.seqNo > message.seqNo)
                    anomalies.append(QStringLiteral("entry seqno %1 above its container's %2")
                                         .arg(entry.seqNo)
                                         .arg(message.seqNo));
                handleItem(key, entry, out);
            }
        }
    } catch (const RVException& e) {
        anomalies.append(QStringLiteral("container: ") + QString::fromUtf8(e.what()));
    }
    restartCount();
    keepMainNewest();
    send(key, out);
}

void SessionServerState::handleItem(const SessionKey& key, ClientItem item, QList<Outgoing>& out)
{
    item.methodId = item.constructorId;
    item.method = item.body;
    if (item.constructorId == kInvokeInOrganization) {
        try {
            tl::core::TLstream s(item.body.constData(), quint32(item.body.size()));
            s.readOneUnit();
            item.organizationId = s.readOneUnit();
            std::string token;
            s >> token;
            item.organizationToken = QByteArray::fromStdString(token);
            item.method = item.body.mid(int(s.readCursor()) * 4);
            item.methodId = firstWord(item.method);
            item.inOrganization = true;
        } catch (const RVException& e) {
            anomalies.append(QStringLiteral("envelope: ") + QString::fromUtf8(e.what()));
        }
    }
    items.append(item);
    ServerSession& session = sessions[key];
    if (item.seqNo % 2 == 1) {
        const quint32 expected = quint32(2 * session.clientContentCount + 1);
        if (item.seqNo != expected)
            anomalies.append(
                QStringLiteral("content seqno %1, expected %2").arg(item.seqNo).arg(expected));
        session.clientContentCount = qint32(item.seqNo / 2 + 1);
    } else if (item.seqNo != quint32(2 * session.clientContentCount)) {
        anomalies.append(QStringLiteral("service seqno %1, expected %2")
                             .arg(item.seqNo)
                             .arg(2 * session.clientContentCount));
    }

    auto badMsg = [&](qint32 code) {
        tl::core::TLstream s;
        s << int(kBadMsg);
        write64(s, item.msgId);
        s << int(item.seqNo) << code;
        out.append({bytesOf(s), false});
    };
    if (clockCheck) {
        const qint64 t = qint64(item.msgId >> 32);
        const qint64 now = serverTime();
        if (t < now - 300) {
            badMsg(16);
            return;
        }
        if (t > now + 30) {
            badMsg(17);
            return;
        }
    }

    // Service requests obey a silence rule too.
    auto rule = rules.constFind(item.constructorId);
    const bool service = item.constructorId == kPingDelayDisconnect ||
                         item.constructorId == kPing || item.constructorId == kDestroySession ||
                         item.constructorId == kRpcDropAnswer;
    if (service && rule != rules.constEnd() && rule->reply == Reply::Silence)
        return;

    try {
        tl::core::TLstream s(item.body.constData(), quint32(item.body.size()));
        s.readOneUnit();
        switch (item.constructorId) {
            case kMsgsAck: {
                s.readOneUnit();
                const int count = s.readOneUnit();
                for (int i = 0; i < count; ++i)
                    acked.append(read64(s));
                return;
            }
            case kPingDelayDisconnect:
            case kPing: {
                const quint64 pingId = read64(s);
                if (item.constructorId == kPingDelayDisconnect) {
                    const qint32 delay = qint32(s.readOneUnit());
                    if (delay > 0 && disconnectStepMs > 0)
                        disconnectDue[item.connection] =
                            clock.elapsed() + qint64(delay) * disconnectStepMs;
                    else
                        disconnectDue.erase(item.connection);
                }
                tl::core::TLstream pong;
                pong << int(kPong);
                write64(pong, item.msgId);
                write64(pong, pingId);
                out.append({bytesOf(pong), false});
                return;
            }
            case kDestroySession: {
                const quint64 id = read64(s);
                const bool known = id == session.uniqueId;
                tl::core::TLstream result;
                result << int(known ? kDestroySessionOk : kDestroySessionNone);
                write64(result, id);
                out.append({rpcAnswerBody(item.msgId, bytesOf(result)), true});
                return;
            }
            case kRpcDropAnswer: {
                const quint64 reqMsgId = read64(s);
                tl::core::TLstream result;
                result << int(kRpcDropAnswerDropped);
                write64(result, reqMsgId);
                out.append({rpcAnswerBody(item.msgId, bytesOf(result)), true});
                return;
            }
            default:
                break;
        }
    } catch (const RVException& e) {
        anomalies.append(QStringLiteral("message: ") + QString::fromUtf8(e.what()));
        return;
    }
    handleRequest(key, item, out);
}

void SessionServerState::handleRequest(const SessionKey& key, const ClientItem& item,
                                       QList<Outgoing>& out)
{
    const quint32 cid = item.constructorId;
    const auto again = answered.constFind({key, item.msgId});
    if (again != answered.constEnd()) {
        if (again->due <= clock.elapsed())
            out.append({again->body, true});
        return;
    }
    auto notice = notices.find(cid);
    if (notice != notices.end() && notice->second > 0) {
        const Notice kind = notice->first;
        if (--notice->second == 0)
            notices.erase(notice);
        tl::core::TLstream s;
        if (kind == Notice::BadSalt) {
            s << int(kBadMsgServerSalt);
            write64(s, item.msgId);
            s << int(item.seqNo) << 48;
            write64(s, randomNonZero());
        } else {
            s << int(kBadMsg);
            write64(s, item.msgId);
            s << int(item.seqNo) << (kind == Notice::BadMsg16 ? 16 : 17);
        }
        out.append({bytesOf(s), false});
        return;
    }

    QByteArray result;
    bool error = false;
    // A schema request with no answer of its own: refused, when asked, unless a rule serves it.
    bool served = true;
    // A paced file's part waits at least this long.
    qint32 fileDelayMs = 0;
    try {
        tl::core::TLstream s(item.body.constData(), quint32(item.body.size()));
        s.readOneUnit();
        if (cid == kInitConnection) {
            InitRecord init;
            init.msgId = item.msgId;
            init.deviceModel = readText(s);
            init.systemName = readText(s);
            init.systemVersion = readText(s);
            init.deviceName = readText(s);
            init.appVersion = readText(s);
            init.platform = quint32(s.readOneUnit());
            init.layer = s.readOneUnit();
            s.readOneUnit();
            init.plugins = s.readOneUnit();
            for (int i = 0; i < init.plugins; ++i) {
                s.readOneUnit();
                readText(s);
                s.readOneUnit();
            }
            init.language = readText(s);
            init.sessionType = quint32(s.readOneUnit());
            init.sessionId = key.sessionId;
            sessions[key].sessionType = init.sessionType;
            inits.append(init);
            if (!initError.isEmpty()) {
                result = initError;
                error = true;
            } else if (init.layer != kLayer) {
                result = wordBytes({kErrorUnsupportedLayer});
                error = true;
            } else {
                result = wordBytes({kVoid});
            }
        } else if (cid == kTestPingRequest) {
            tl::core::TLstream r;
            r << int(kTestPingResponse);
            write64(r, read64(s));
            result = bytesOf(r);
        } else if (cid == FileStore::kGetFile) {
            result = files.answer(s, key.sessionId, sessions.value(key).sessionType, &error);
            fileDelayMs = files.parts().constLast().delayMs;
        } else {
            uploads.record(item.methodId, item.method, key.sessionId);
            result = wordBytes({kVoid});
            served = item.methodId == UploadStore::kInitUpload ||
                     item.methodId == UploadStore::kSaveFilePart ||
                     requestName(item.methodId).isEmpty();
        }
    } catch (const RVException& e) {
        anomalies.append(QStringLiteral("request: ") + QString::fromUtf8(e.what()));
        return;
    }

    if (strict && !checkStrict(item))
        return;
    const Response failed = failing.apply(item.methodId, Response{});
    if (failed.error) {
        respond(key, item, failed, out);
        return;
    }
    const auto responder = responders.constFind(item.methodId);
    if (responder != responders.constEnd()) {
        ClientItem asked = item;
        asked.uploadedSize = UploadedFiles{
            [this](quint64 fileId) { return uploads.assembled(fileId); }, item.organizationId};
        respond(key, item, (*responder)(asked), out);
        return;
    }
    RequestRule rule;
    auto found = rules.find(item.methodId);
    if (found == rules.end())
        found = rules.find(cid);
    if (found != rules.end()) {
        rule = found.value();
        if (found->times > 0 && --found->times == 0)
            rules.erase(found);
    } else if (!served && refuseUnserved) {
        const QString name = requestName(item.methodId);
        unserved.append(name);
        result = objectBytes(tl::TL_errorNotSupportedError(
            tl::core::TLstring(QStringLiteral("%1 is not served").arg(name))));
        error = true;
    }
    rule.delayMs = qMax(rule.delayMs, fileDelayMs);
    // An answer, held or not, carries the rule's result when it has one.
    if (!rule.body.isEmpty() && (rule.reply == Reply::Answer || rule.reply == Reply::Hold)) {
        result = rule.body;
        error = false;
    }
    Outgoing answer;
    answer.content = true;
    switch (rule.reply) {
        case Reply::Silence:
            return;
        case Reply::AckOnly:
            out.append(
                {wordBytes({kMsgsAck, kVector, 1, quint32(item.msgId), quint32(item.msgId >> 32)}),
                 false});
            return;
        case Reply::Answer:
            answer.body = rpcAnswerBody(item.msgId, result, error);
            break;
        case Reply::Error:
            answer.body = rpcAnswerBody(item.msgId, rule.body, true);
            break;
        case Reply::Hold:
            held.append({key, {rpcAnswerBody(item.msgId, result, error), true}});
            return;
        case Reply::HoldError:
            held.append({key, {rpcAnswerBody(item.msgId, rule.body, true), true}});
            return;
    }
    const qint64 due = clock.elapsed() + qMax(0, rule.delayMs);
    answered.insert({key, item.msgId}, {answer.body, due});
    if (rule.delayMs > 0)
        delayed.append({due, key, answer});
    else
        out.append(answer);
}

void SessionServerState::respond(const SessionKey& key, const ClientItem& item,
                                 const Response& response, QList<Outgoing>& out)
{
    if (response.silence)
        return;
    const Outgoing answer{rpcAnswerBody(item.msgId, response.body, response.error), true};
    const qint64 due = clock.elapsed() + qMax(0, response.delayMs);
    answered.insert({key, item.msgId}, {answer.body, due});
    QList<Delayed> later;
    if (response.delayMs > 0)
        later.append({due, key, answer});
    else
        out.append(answer);
    for (const Response::Push& push : response.pushes) {
        const Outgoing message{push.body, true};
        if (push.keyId != 0) {
            sendTo(push.keyId, message, (due - clock.elapsed()) + qMax(0, push.delayMs));
            continue;
        }
        if (response.delayMs <= 0 && push.delayMs <= 0)
            out.append(message);
        else
            later.append({due + qMax(0, push.delayMs), key, message});
    }
    // Sent in due order; equal times keep this order.
    std::stable_sort(later.begin(), later.end(),
                     [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    delayed.append(later);
    for (const quint64 keyId : response.revokedKeys) {
        endedKeys.insert(keyId);
        const auto target = newestOfKey.constFind(keyId);
        if (target == newestOfKey.constEnd())
            continue;
        const auto session = sessions.constFind(*target);
        if (session != sessions.constEnd())
            server->sendErrorPacket(kKeyRevokedError, session->connection);
    }
}

void SessionServerState::sendTo(quint64 keyId, const Outgoing& message, qint64 delayMs)
{
    const auto target = newestOfKey.constFind(keyId);
    if (target == newestOfKey.constEnd())
        return;
    if (delayMs <= 0)
        send(*target, {message});
    else
        delayed.append({clock.elapsed() + delayMs, *target, message});
}

bool SessionServerState::checkStrict(const ClientItem& item)
{
    const quint32 id = item.methodId;
    if (id == kInitConnection || id == kTestPingRequest || id == FileStore::kGetFile)
        return true;
    const QString method = QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
    if (item.inOrganization &&
        (item.organizationId != organizationId || item.organizationToken != organizationToken)) {
        faults.append(
            method +
            QStringLiteral(" in organisation %1 with another token").arg(item.organizationId));
        return false;
    }
    if (!rules.contains(id) && !responders.contains(id)) {
        faults.append(method + QStringLiteral(" has no responder"));
        return false;
    }
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        const QSharedPointer<tl::core::RVLRequest> request = tl::testsupport::readRequest(in);
        tl::core::TLstream written;
        request->write(written);
        if (written.toByteArray() != item.method) {
            faults.append(method + QStringLiteral(" does not read back to its words"));
            return false;
        }
    } catch (const RVException& e) {
        faults.append(method + QStringLiteral(" unreadable: ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

SessionServer::SessionServer(TestServer& server)
    : server_(server), state_(std::make_shared<SessionServerState>())
{
    state_->server = &server;
    state_->clock.start();
    // Uploaded files are downloaded under the hash their echoes carry.
    SessionServerState* raw = state_.get();
    state_->files.setUploaded([raw](quint64 fileId) { return raw->uploads.assembled(fileId); },
                              kEchoedAccessHash);
    std::weak_ptr<SessionServerState> weak = state_;
    server_.setMessageHandler([weak](const ClientMessage& message) {
        if (auto state = weak.lock()) {
            QMutexLocker lock(&state->mutex);
            state->handle(message);
            // Delayed answers that are due go out with the next message too.
        }
    });
    // Delayed answers leave from a timer of the creating thread.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [weak] {
        auto state = weak.lock();
        if (!state)
            return;
        QMutexLocker lock(&state->mutex);
        const qint64 now = state->clock.elapsed();
        for (int i = 0; i < state->delayed.size();) {
            if (state->delayed[i].due <= now) {
                const Delayed d = state->delayed.takeAt(i);
                state->send(d.key, {d.message});
            } else {
                ++i;
            }
        }
        for (auto it = state->disconnectDue.begin(); it != state->disconnectDue.end();) {
            if (it->second > now) {
                ++it;
                continue;
            }
            if (state->server->isOpen(it->first)) {
                state->server->closeConnection(it->first);
                ++state->pingDisconnects;
            }
            it = state->disconnectDue.erase(it);
        }
    });
    timer->start();
    timer_ = timer;
}

SessionServer::~SessionServer()
{
    server_.setMessageHandler({});
    delete timer_;
}

void SessionServer::setRule(quint32 constructorId, const RequestRule& rule)
{
    QMutexLocker lock(&state_->mutex);
    state_->rules.insert(constructorId, rule);
}

void SessionServer::failNext(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->failing.failNext(methodId, errorBody,
                             times < 0 ? std::numeric_limits<int>::max() : times);
}

void SessionServer::clearRules()
{
    QMutexLocker lock(&state_->mutex);
    state_->rules.clear();
}

void SessionServer::setInitError(const QByteArray& errorBody)
{
    QMutexLocker lock(&state_->mutex);
    state_->initError = errorBody;
}

void SessionServer::setNotice(quint32 constructorId, Notice notice, int count)
{
    QMutexLocker lock(&state_->mutex);
    state_->notices.insert(constructorId, {notice, count});
}

void SessionServer::setClockCheck(bool on)
{
    QMutexLocker lock(&state_->mutex);
    state_->clockCheck = on;
}

void SessionServer::setTimeSkew(qint32 seconds)
{
    {
        QMutexLocker lock(&state_->mutex);
        state_->skew = seconds;
    }
    server_.setTimeSkew(seconds);
}

void SessionServer::setPackContainers(bool on)
{
    QMutexLocker lock(&state_->mutex);
    state_->pack = on;
}

void SessionServer::push(const QByteArray& body)
{
    QMutexLocker lock(&state_->mutex);
    if (state_->haveNewest)
        state_->send(state_->newest, {{body, true}});
}

void SessionServer::push(const QByteArray& body, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    if (!state_->haveNewest)
        return;
    if (delayMs <= 0)
        state_->send(state_->newest, {{body, true}});
    else
        state_->delayed.append({state_->clock.elapsed() + delayMs, state_->newest, {body, true}});
}

void SessionServer::pushTo(quint64 keyId, const QByteArray& body, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->sendTo(keyId, {body, true}, delayMs);
}

void SessionServer::setResponder(quint32 methodId, const Responder& responder)
{
    QMutexLocker lock(&state_->mutex);
    if (responder)
        state_->responders.insert(methodId, responder);
    else
        state_->responders.remove(methodId);
}

void SessionServer::releaseHeld()
{
    QMutexLocker lock(&state_->mutex);
    const auto held = std::exchange(state_->held, {});
    for (const auto& [key, message] : held)
        state_->send(key, {message});
}

int SessionServer::heldCount() const
{
    QMutexLocker lock(&state_->mutex);
    return int(state_->held.size());
}

void SessionServer::setKeySalt(quint64 keyId, quint64 salt)
{
    QMutexLocker lock(&state_->mutex);
    state_->keySalts.insert(keyId, salt);
}

void SessionServer::forgetSessions()
{
    QMutexLocker lock(&state_->mutex);
    state_->sessions.clear();
    state_->haveNewest = false;
    state_->newestOfKey.clear();
}

QList<ClientItem> SessionServer::items() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->items;
}

void SessionServer::trimRecords(qsizetype count, qsizetype bytes)
{
    QMutexLocker lock(&state_->mutex);
    count = qMin(count, state_->items.size());
    for (qsizetype i = state_->trimmed; i < count; ++i) {
        ClientItem& item = state_->items[i];
        // A copy of the start, so the large buffer is freed.
        if (item.body.size() > bytes)
            item.body = QByteArray(item.body.constData(), bytes);
        if (item.method.size() > bytes)
            item.method = QByteArray(item.method.constData(), bytes);
    }
    state_->trimmed = qMax(state_->trimmed, count);
}

QList<ClientItem> SessionServer::items(quint32 constructorId) const
{
    return itemsWith(&ClientItem::constructorId, constructorId);
}

QList<ClientItem> SessionServer::arrivals(quint32 methodId) const
{
    return itemsWith(&ClientItem::methodId, methodId);
}

QList<ClientItem> SessionServer::itemsWith(quint32 ClientItem::*id, quint32 value) const
{
    QMutexLocker lock(&state_->mutex);
    QList<ClientItem> out;
    for (const ClientItem& item : state_->items) {
        if (item.*id == value)
            out.append(item);
    }
    return out;
}

void SessionServer::setStrict(qint32 organizationId, const QByteArray& organizationToken)
{
    QMutexLocker lock(&state_->mutex);
    state_->strict = true;
    state_->organizationId = organizationId;
    state_->organizationToken = organizationToken;
}

QStringList SessionServer::faults() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->faults;
}

void SessionServer::setRefuseUnserved(bool on)
{
    QMutexLocker lock(&state_->mutex);
    state_->refuseUnserved = on;
}

void SessionServer::setDisconnectStep(qint32 ms)
{
    QMutexLocker lock(&state_->mutex);
    state_->disconnectStepMs = ms;
    if (ms <= 0)
        state_->disconnectDue.clear();
}

int SessionServer::pingDisconnects() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->pingDisconnects;
}

QStringList SessionServer::unserved() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->unserved;
}

QList<InitRecord> SessionServer::inits() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->inits;
}

QList<quint64> SessionServer::acked() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->acked;
}

QList<ServerItem> SessionServer::sent() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->sent;
}

QList<ServerItem> SessionServer::sent(quint32 constructorId) const
{
    QMutexLocker lock(&state_->mutex);
    QList<ServerItem> out;
    for (const ServerItem& item : state_->sent) {
        if (item.constructorId == constructorId)
            out.append(item);
    }
    return out;
}

QList<quint64> SessionServer::uniqueIds() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->uniqueIds;
}

quint64 SessionServer::sessionSalt(quint64 uniqueId) const
{
    QMutexLocker lock(&state_->mutex);
    for (const ServerSession& s : std::as_const(state_->sessions)) {
        if (s.uniqueId == uniqueId)
            return s.salt;
    }
    return 0;
}

QStringList SessionServer::seqNoAnomalies() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->anomalies;
}

void SessionServer::clearRecords()
{
    QMutexLocker lock(&state_->mutex);
    state_->items.clear();
    state_->trimmed = 0;
    state_->inits.clear();
    state_->acked.clear();
    state_->sent.clear();
    state_->anomalies.clear();
    state_->faults.clear();
    state_->unserved.clear();
    state_->files.clearParts();
}

void SessionServer::addFile(quint64 fileId, quint64 accessHash, const QByteArray& bytes)
{
    QMutexLocker lock(&state_->mutex);
    state_->files.addFile(fileId, accessHash, bytes);
}

void SessionServer::setFilePace(qint64 minSize, qint32 delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->files.setPace(minSize, delayMs);
}

void SessionServer::setPartFault(quint64 fileId, qint32 offset, PartFault fault, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->files.setFault(fileId, offset, fault, times);
}

QList<FilePartRecord> SessionServer::fileParts() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->files.parts();
}

QList<UploadInitRecord> SessionServer::uploadInits() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->uploads.inits();
}

QList<UploadPartRecord> SessionServer::uploadParts() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->uploads.parts();
}

QStringList SessionServer::uploadFaults() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->uploads.faults();
}

QByteArray SessionServer::uploadedFile(quint64 fileId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->uploads.assembled(fileId);
}

void SessionServer::clearUploads()
{
    QMutexLocker lock(&state_->mutex);
    state_->uploads.clear();
}

QByteArray objectBytes(const tl::core::RVLObject& object)
{
    tl::core::TLstream s;
    object.write(s);
    return s.toByteArray();
}

Response resultResponse(const tl::core::RVLObject& object)
{
    Response response;
    response.body = objectBytes(object);
    return response;
}

Response errorResponse(const tl::core::RVLObject& object)
{
    Response response;
    response.error = true;
    response.body = objectBytes(object);
    return response;
}

QByteArray wordBytes(const QList<quint32>& words)
{
    QByteArray out;
    for (quint32 w : words) {
        for (int i = 0; i < 4; ++i)
            out.append(char(w >> (8 * i)));
    }
    return out;
}

QByteArray rpcAnswerBody(quint64 reqMsgId, const QByteArray& result, bool error)
{
    tl::core::TLstream s;
    s << int(error ? kRpcAnswerError : kRpcAnswer);
    write64(s, reqMsgId);
    s << result.toStdString();
    return bytesOf(s);
}

QByteArray containerBody(const QList<ContainerEntry>& entries)
{
    tl::core::TLstream s;
    s << int(kContainer) << int(kVector) << int(entries.size());
    for (const ContainerEntry& e : entries) {
        s << int(kMsg);
        write64(s, e.msgId);
        s << int(e.seqNo);
        s << e.body.toStdString();
    }
    return bytesOf(s);
}

}  // namespace testserver
