// The connection's message flow: assembling and sending the session's
// queued requests, and handling every decrypted message.

#include "net/connection.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "config/runtimeconfig.h"
#include "net/connectionowner.h"
#include "net/initconnection.h"
#include "net/sessiondata.h"
#include "net/timings.h"
#include "tl/core/rvexception.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/transport/messages.h"

#include <QReadLocker>
#include <QVarLengthArray>
#include <QWriteLocker>

#include <utility>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::conn";
constexpr int kSentLimit = 20;

constexpr quint32 kContainerId = 0x8d5f4276;
constexpr quint32 kVectorId = 0x1cb5c415;
constexpr quint32 kMsgId = 0xe80337ea;
constexpr quint32 kFloodWaitId = 0xc8a4f8ac;
constexpr quint32 kUnsupportedLayerId = 0xdf615e35;

template <typename... Args>
void log(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

quint64 word64(const tl::core::TLstream& s, int at)
{
    return quint64(quint32(s[at])) | quint64(quint32(s[at + 1])) << 32;
}

// A byte string at word `at` of `s`: its byte offset and length; false when
// its header is 255 or it runs past the stream.
bool byteString(const tl::core::TLstream& s, int at, int* offset, int* length, int* words)
{
    if (at >= s.size())
        return false;
    const quint32 head = quint32(s[at]);
    const quint32 first = head & 0xff;
    int start = 1;
    quint32 len = first;
    if (first == 255)
        return false;
    if (first == 254) {
        start = 4;
        len = head >> 8;
    }
    const qint64 end = qint64(at) * 4 + start + len;
    if (end > qint64(s.size()) * 4)
        return false;
    *offset = at * 4 + start;
    *length = int(len);
    *words = int((start + len + 3) / 4);
    return true;
}

quint32 firstWordOf(const tl::core::TLstream& s)
{
    return s.size() > 0 ? quint32(s[0]) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Outgoing

bool ConnectionImpl::canSend() const
{
    return state_ == Connected && !sendPaused_ && authKey_ && authKey_->keyId() != 0;
}

void ConnectionImpl::pauseSending(qint32 ms)
{
    sendPaused_ = true;
    if (!pauseSendTimer_.isActive() || pauseSendTimer_.remainingTime() < ms)
        pauseSendTimer_.start(ms);
}

void ConnectionImpl::addAck(quint64 msgId)
{
    pendingAcks_.append(msgId);
    startAckTimer();
}

void ConnectionImpl::startAckTimer()
{
    if (!ackTimer_.isActive())
        ackTimer_.start();
}

void ConnectionImpl::recordSent(const RequestPtr& request, quint64 messageId)
{
    SessionData& data = session_->data();
    {
        QWriteLocker lock(&data.sentLock);
        data.sentRequests.insert(messageId, request);
    }
    QWriteLocker lock(&data.messageIdsLock);
    data.messageIds.insert(request->id(), messageId);
}

void ConnectionImpl::stampOutgoing(const RequestPtr& request, IdsLocking locking, qint64 now)
{
    SessionData& data = session_->data();
    // A locker given null takes nothing.
    const bool split = locking == IdsLocking::Split;
    QWriteLocker whole(split ? nullptr : &data.idsLock);
    if (request->sendCount() == 0) {
        QReadLocker lock(split ? &data.idsLock : nullptr);
        request->setIds(nextMessageId(), data.salt, data.sessionId);
    }
    request->markSent(now);
    QWriteLocker lock(split ? &data.idsLock : nullptr);
    if (request->contentRelated()) {
        request->setSeqNo(2 * data.contentMessageCount + 1);
        ++data.contentMessageCount;
    } else {
        request->setSeqNo(2 * data.contentMessageCount);
    }
}

void ConnectionImpl::processQueuedRequests()
{
    if (!canSend())
        return;
    SessionData& data = session_->data();
    int budget = 0;
    {
        QWriteLocker lock(&data.sentLock);
        const int entries = int(data.sentRequests.size());
        if (entries >= kSentLimit) {
            lock.unlock();
            log(AppLog::Info, LogNormal, "simultaneous requests limit reached");
            pauseSending(connectionTimings().limitPause);
            return;
        }
        budget = kSentLimit - entries;
    }
    if (!pendingAcks_.isEmpty()) {
        tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> ids;
        ids.reserve(pendingAcks_.size());
        for (quint64 id : std::as_const(pendingAcks_))
            ids.append(tl::core::TLlong(id));
        outputQueue_.enqueue(
            RequestPtr::create(0, QSharedPointer<tl::MT_msgsAck>::create(ids), false, 0, 0));
        pendingAcks_.clear();
    }
    // The container's bytes so far: one packet carries it all, and the rest
    // waits for the next pass.
    qint64 containerBytes = 12;
    for (const RequestPtr& request : std::as_const(outputQueue_))
        containerBytes += containerItemSize(request->bodySize());
    auto fits = [&](const RequestPtr& request) {
        const qint64 item = containerItemSize(request->bodySize());
        if (!outputQueue_.isEmpty() &&
            packetSize(containerBytes + item) >= config::maxPacketLength())
            return false;
        containerBytes += item;
        return true;
    };
    bool fromResend = false;
    bool moreLeft = false;
    {
        QWriteLocker lock(&data.resendLock);
        int k = qMin(int(data.resendRequests.size()), budget - int(outputQueue_.size()));
        for (; k > 0 && fits(data.resendRequests.first()); --k) {
            outputQueue_.enqueue(data.resendRequests.take(data.resendRequests.firstKey()));
            fromResend = true;
        }
        moreLeft = !data.resendRequests.isEmpty();
    }
    {
        QWriteLocker lock(&data.queuedLock);
        int k = qMin(int(data.queuedRequests.size()), budget - int(outputQueue_.size()));
        for (; k > 0 && fits(data.queuedRequests.first()); --k)
            outputQueue_.enqueue(data.queuedRequests.take(data.queuedRequests.firstKey()));
        moreLeft = moreLeft || !data.queuedRequests.isEmpty();
    }
    RequestPtr toSend;
    bool recorded = false;
    if (outputQueue_.size() > 1 || fromResend) {
        auto container = QSharedPointer<RequestsContainer>::create();
        container->reserve(outputQueue_.size());
        const qint64 now = platform::clock()->elapsedMs();
        while (!outputQueue_.isEmpty()) {
            const RequestPtr request = outputQueue_.dequeue();
            stampOutgoing(request, IdsLocking::Split, now);
            if (request->contentRelated()) {
                recordSent(request, request->messageId());
                recorded = true;
            }
            container->add(request);
        }
        toSend = container;
    } else if (!outputQueue_.isEmpty()) {
        toSend = outputQueue_.dequeue();
    }
    if (moreLeft)
        emit haveRequests();
    if (!toSend)
        return;
    const quint64 messageId = sendEncrypted(toSend);
    if (!toSend->isContainer() && toSend->contentRelated() && toSend->id() != 0) {
        recordSent(toSend, messageId);
        recorded = true;
    }
    // Between leaving its queue and entering sentRequests a request is in no
    // table: the session may have stopped its time-out checks meanwhile.
    if (recorded)
        emit requestsSent();
}

void ConnectionImpl::resendMessage(quint64 messageId)
{
    SessionData& data = session_->data();
    RequestPtr request;
    {
        QWriteLocker lock(&data.sentLock);
        request = data.sentRequests.take(messageId);
    }
    if (!request)
        return;
    {
        QReadLocker lock(&data.idsLock);
        request->setIds(nextMessageId(), data.salt, data.sessionId);
    }
    {
        QWriteLocker lock(&data.resendLock);
        data.resendRequests.insert(request->id(), request);
    }
    {
        QWriteLocker lock(&data.messageIdsLock);
        data.messageIds.insert(request->id(), request->messageId());
    }
    emit haveRequests();
}

void ConnectionImpl::sendInitConnection()
{
    auto init = makeInitConnection(kind(), session_->data().layer);
    auto request = RequestPtr::create(0, init, true, 5000, 1);
    initMessageId_ = qint64(sendEncrypted(request));
}

// ---------------------------------------------------------------------------
// Incoming

ConnectionImpl::ResponseBatch::ResponseBatch(ConnectionImpl* connection) : connection_(connection)
{
    ++connection_->responseBatches_;
}

ConnectionImpl::ResponseBatch::~ResponseBatch()
{
    if (--connection_->responseBatches_ == 0 &&
        std::exchange(connection_->responsesWaiting_, false))
        emit connection_->haveResponse();
}

void ConnectionImpl::notifyResponse()
{
    if (responseBatches_ > 0)
        responsesWaiting_ = true;
    else
        emit haveResponse();
}

void ConnectionImpl::addUnsolicited(tl::core::TLstream&& stream)
{
    if (holdUnsolicited_) {
        heldUnsolicited_.emplaceBack(std::move(stream), false);
        return;
    }
    SessionData& data = session_->data();
    QWriteLocker lock(&data.unsolicitedLock);
    data.unsolicited.emplaceBack(std::move(stream), false);
}

void ConnectionImpl::flushUnsolicited()
{
    holdUnsolicited_ = false;
    if (heldUnsolicited_.isEmpty())
        return;
    SessionData& data = session_->data();
    QWriteLocker lock(&data.unsolicitedLock);
    data.unsolicited.append(std::move(heldUnsolicited_));
    lock.unlock();
    heldUnsolicited_.clear();
}

void ConnectionImpl::preProcessMsg(tl::core::TLstream& body, quint64 msgId, qint32 seqNo)
{
    if (incomingHook_) {
        incomingHook_(body, msgId, seqNo);
        return;
    }
    static const char* const where = "Connection::preProcessMsg";
    // One haveResponse() for everything the message brings, also when an
    // entry throws; the entries' unsolicited messages go into the table
    // together before it.
    ResponseBatch batch(this);
    struct Hold {
        ConnectionImpl* self;
        bool acked = false;
        explicit Hold(ConnectionImpl* c) : self(c) { self->holdUnsolicited_ = true; }
        ~Hold()
        {
            if (acked)
                self->startAckTimer();
            self->flushUnsolicited();
        }
    } hold(this);
    const tl::core::TLstream& w = body;
    int pos = body.readCursor();
    if (pos >= w.size() || quint32(w[pos]) != kContainerId) {
        if (processMsg(body, msgId))
            addAck(msgId);
        return;
    }
    ++pos;
    if (pos + 1 >= w.size() || quint32(w[pos]) != kVectorId)
        throw RVException(where, "not a vector inside container");
    const qint32 count = w[pos + 1];
    pos += 2;
    // The entries' headers first, up to a malformed one: their streams are
    // then made together (the views among them share the container's words
    // in one step), handled in order, and the fault, if any, thrown after.
    QVarLengthArray<quint64, 32> ids;
    QVarLengthArray<tl::core::TLstream::ByteRange, 32> ranges;
    const char* fault = nullptr;
    for (qint32 i = 0; i < count; ++i) {
        if (pos + 4 > w.size()) {
            fault = "bad sub-message inside container";
            break;
        }
        if (quint32(w[pos]) != kMsgId) {
            fault = "not a msg inside container";
            break;
        }
        const quint64 entryId = word64(w, pos + 1);
        const qint32 entrySeqNo = w[pos + 3];
        pos += 4;
        if (entrySeqNo > seqNo) {
            fault = "bad seqno inside container";
            break;
        }
        int offset = 0;
        int length = 0;
        int words = 0;
        if (!byteString(w, pos, &offset, &length, &words)) {
            fault = "bad sub-message inside container";
            break;
        }
        ids.append(entryId);
        ranges.append({offset, length});
        pos += words;
    }
    QVarLengthArray<tl::core::TLstream, 32> messages(ranges.size());
    w.bytesAtEach(ranges.constData(), ranges.size(), messages.data());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (handleMessage(messages[i], ids[i], true)) {
            pendingAcks_.append(ids[i]);  // the timer starts once, at the end
            hold.acked = true;
        }
    }
    if (fault)
        throw RVException(where, fault);
}

bool ConnectionImpl::processMsg(tl::core::TLstream& message, quint64 msgId)
{
    return handleMessage(message, msgId, false);
}

bool ConnectionImpl::handleMessage(tl::core::TLstream& message, quint64 msgId, bool owned)
{
    static const char* const where = "Connection::processMsg";
    const tl::core::TLstream& w = message;
    const int start = message.readCursor();
    if (start >= w.size())
        throw RVException(where, "empty message");
    const quint32 typeId = quint32(w[start]);
    switch (typeId) {
        case tl::MT_rpcAnswer::kTypeId:
        case tl::MT_rpcAnswerError::kTypeId: {
            SessionData& data = session_->data();
            const bool isError = typeId == tl::MT_rpcAnswerError::kTypeId;
            int offset = 0;
            int length = 0;
            int words = 0;
            if (start + 3 > w.size() || !byteString(w, start + 3, &offset, &length, &words))
                throw RVException(where, "bad rpcAnswer format");
            const quint64 reqMsgId = word64(w, start + 1);
            Response response;
            response.stream = w.bytesAt(offset, length);
            response.isError = isError;
            const quint32 resultId = firstWordOf(response.stream);
            if (isError && resultId == kFloodWaitId) {
                log(AppLog::Error, LogExtended, "flood detected");
                pauseSending(connectionTimings().floodPause);
            }
            RequestPtr request;
            {
                QWriteLocker lock(&data.sentLock);
                request = data.sentRequests.take(reqMsgId);
            }
            if (request) {
                const quint64 requestId = request->id();
                {
                    QWriteLocker lock(&data.messageIdsLock);
                    data.messageIds.remove(requestId);
                }
                {
                    QWriteLocker lock(&data.resendLock);
                    data.resendRequests.remove(requestId);
                }
                {
                    QWriteLocker lock(&data.answersLock);
                    data.answers.insert(requestId, response);
                }
                notifyResponse();
            } else if (initMessageId_ > 0 && reqMsgId == quint64(initMessageId_)) {
                platform::clock()->setServerTime(qint32(msgId >> 32));
                log(AppLog::Info, LogExtended,
                    QStringLiteral("sid(%1, 0x%2) initialization done, utime correction (%3)")
                        .arg(kind())
                        .arg(hex(sessionIdForLog()))
                        .arg(platform::clock()->serverTimeOffset()));
                initMessageId_ = -1;
                initConnectionTimer_.stop();
                if (isError)
                    handleProtocolError(resultId == kUnsupportedLayerId ? 433 : 500);
                else
                    setState(Connected);
            } else if (isError) {
                log(AppLog::Warn, LogExtended,
                    QStringLiteral("unknown rpcErorr rpcMsgId(0x%1)").arg(hex(reqMsgId)));
            } else {
                handleRpcResult(reqMsgId, resultId);
            }
            return true;
        }
        case tl::MT_newSessionCreated::kTypeId: {
            SessionData& data = session_->data();
            tl::MT_newSessionCreated notice;
            notice.fromStream(message);
            bool created = false;
            {
                QWriteLocker lock(&data.idsLock);
                if (notice.uniqueId.value != data.serverSessionId) {
                    data.serverSessionId = notice.uniqueId.value;
                    data.serverSalt = notice.serverSalt.value;
                    data.firstMessageId = notice.firstMsgId.value;
                    data.contentMessageCount = 0;
                    created = true;
                }
            }
            if (created)
                emit remoteSessionCreated();
            return true;
        }
        case tl::MT_msgsAck::kTypeId: {
            SessionData& data = session_->data();
            tl::MT_msgsAck ack;
            ack.fromStream(message);
            QWriteLocker lock(&data.sentLock);
            for (const tl::core::TLlong& id : std::as_const(ack.msgIds)) {
                auto it = data.sentRequests.find(id.value);
                if (it != data.sentRequests.end())
                    it.value()->setAcknowledged();
            }
            return false;
        }
        case tl::MT_badMsg::kTypeId:
        case tl::MT_badMsgServerSalt::kTypeId: {
            QSharedPointer<tl::MTBadMsg> notice;
            if (typeId == tl::MT_badMsg::kTypeId)
                notice = QSharedPointer<tl::MT_badMsg>::create();
            else
                notice = QSharedPointer<tl::MT_badMsgServerSalt>::create();
            notice->fromStream(message);
            handleBadMsg(*notice, msgId);
            return true;
        }
        case tl::MT_pong::kTypeId: {
            tl::MT_pong pong;
            pong.fromStream(message);
            if (qint64(pong.pingId.value) == pendingPingId_)
                pendingPingId_ = 0;
            return false;
        }
        default:
            break;
    }
    // A stream of the message alone shares its words (or takes them).
    if (owned && start == 0)
        addUnsolicited(std::move(message));
    else
        addUnsolicited(message.view(start, w.size()));
    notifyResponse();
    return true;
}

void ConnectionImpl::handleBadMsg(tl::MTBadMsg& notice, quint64 msgId)
{
    bool resend = false;
    const quint64 badId = notice.badMsgId.value;
    if (tl::MT_badMsgServerSalt* salt = notice.asBadMsgServerSalt()) {
        log(AppLog::Error, LogNormal,
            QStringLiteral("badMsgServerSalt id(%1) seqno(%2) errno(%3)")
                .arg(badId)
                .arg(notice.badMsgSeqno.value)
                .arg(notice.errorCode.value));
        SessionData& data = session_->data();
        {
            QWriteLocker lock(&data.idsLock);
            data.salt = salt->newServerSalt.value;
        }
        resend = true;
    } else {
        log(AppLog::Error, LogNormal,
            QStringLiteral("badMsg msgId(0x%1) seqno(%2) errno(%3)")
                .arg(hex(badId))
                .arg(notice.badMsgSeqno.value)
                .arg(notice.errorCode.value));
        if (notice.errorCode.value == 16 || notice.errorCode.value == 17) {
            platform::clock()->setServerTime(qint32(msgId >> 32));
            followServerClock();
            resend = true;
        }
    }
    if (initMessageId_ > 0 && badId == quint64(initMessageId_))
        sendInitConnection();
    else if (resend)
        resendMessage(badId);
}

void ConnectionImpl::handleRpcResult(quint64 reqMsgId, quint32 resultId)
{
    switch (resultId) {
        case tl::MT_rpcDropAnswerDropped::kTypeId:
        case tl::MT_rpcDropAnswerUnknown::kTypeId:
        case tl::MT_rpcDropAnswerDroppedRunning::kTypeId:
            return;
        case tl::MT_destroySessionOk::kTypeId:
        case tl::MT_destroySessionNone::kTypeId:
            emit remoteSessionDestroyed();
            return;
        default:
            break;
    }
    SessionData& data = session_->data();
    bool dropped = false;
    {
        QWriteLocker lock(&data.droppedLock);
        dropped = data.droppedRequests.remove(reqMsgId) > 0;
    }
    if (!dropped)
        log(AppLog::Warn, LogExtended,
            QStringLiteral("unknown rpc result rpcMsgId(0x%1)").arg(hex(reqMsgId)));
}

}  // namespace crv::net
