#pragma once

#include "tl/core/rvlobject.h"
#include "tl/core/tlstream.h"

#include <QList>
#include <QSharedPointer>
#include <QtGlobal>

#include <atomic>

namespace crv::net {

// One message to send: the object, its send bookkeeping and the plaintext
// (salt, session id, message id, seqno, body length, body, zero padding to
// 16 bytes) exactly as it goes into encryption.
class Request {
public:
    // `object` may be any protocol object (schema or transport).
    Request(quint64 id, QSharedPointer<tl::core::RVLObject> object, bool contentRelated,
            qint64 timeout, qint32 maxSends);
    virtual ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    virtual bool isContainer() const { return false; }
    // Builds the plaintext in stream(): header words 4, 5 zero, word 7 the
    // body length, the body from word 8, padding. Nothing without an object.
    virtual void serialize();

    // serialize(), then the message id (words 4-5), salt (0-1) and session id (2-3).
    void setIds(quint64 messageId, quint64 salt, quint64 sessionId);
    void setSeqNo(qint32 seqNo);
    quint64 messageId() const;
    // Plaintext bytes without the padding (32 + body length).
    qint32 dataSize() const;
    // The body's bytes: as serialised, as noted at sending, or as the object
    // would write it.
    qint64 bodySize() const;
    void noteBodySize(qint64 bytes) { bodySize_ = bytes; }
    void markSent();
    // As markSent(), with the clock read by the caller.
    void markSent(qint64 now)
    {
        lastSendTime_ = now;
        ++sendCount_;
    }
    // While set, the message's bytes are still on their way out (in the
    // socket's buffer or the system's unacknowledged queue) and its
    // time-out has not begun.
    bool buffered() const { return buffered_.load(); }
    void setBuffered(bool buffered) { buffered_.store(buffered); }
    // The bytes have arrived: the time-out counts from `now` (elapsed ms).
    // Under the session's sentLock once the request is in sentRequests.
    void markFlushed(qint64 now)
    {
        lastSendTime_ = now;
        buffered_.store(false);
    }
    void setAcknowledged() { acknowledged_ = true; }
    // Not acknowledged, never sent, ids and seqno zero; the body stays.
    void resetSending();
    // The id of the message that carried this request last: its own, or its
    // container's; 0 before it is sent and after resetSending().
    quint64 carrierId() const { return carrierId_.load(); }
    void setCarrierId(quint64 id) { carrierId_.store(id); }
    // timeout × max(sendCount, 1).
    qint64 deadline() const { return timeout_ * qMax(sendCount_, 1); }

    quint64 id() const { return id_; }
    const QSharedPointer<tl::core::RVLObject>& object() const { return object_; }
    bool contentRelated() const { return contentRelated_; }
    qint64 timeout() const { return timeout_; }
    qint32 maxSends() const { return maxSends_; }
    qint64 lastSendTime() const { return lastSendTime_; }
    qint32 sendCount() const { return sendCount_; }
    bool acknowledged() const { return acknowledged_; }
    qint32 paddingSize() const { return paddingSize_; }
    tl::core::TLstream& stream() { return stream_; }
    const tl::core::TLstream& stream() const { return stream_; }

protected:
    quint64 id_ = 0;
    QSharedPointer<tl::core::RVLObject> object_;
    bool contentRelated_ = false;
    qint64 timeout_ = 0;
    qint32 maxSends_ = 0;
    tl::core::TLstream stream_;
    qint32 paddingSize_ = 0;
    qint64 lastSendTime_ = 0;
    qint32 sendCount_ = 0;
    bool acknowledged_ = false;
    std::atomic<bool> buffered_{false};
    qint64 bodySize_ = -1;
    std::atomic<quint64> carrierId_{0};
};

using RequestPtr = QSharedPointer<Request>;

// Bytes a message body of `body` bytes takes as an item of a container.
qint64 containerItemSize(qint64 body);
// Bytes of the encrypted packet that carries a message body of `body` bytes
// (key id, message key, plaintext header, body and padding).
qint64 packetSize(qint64 body);
// Whether a body of `body` bytes fits a packet below the server's limit,
// sent alone or as the only item of a container.
bool fitsPacket(qint64 body);

// Several requests whose ids are written already, sent as one msgContainer.
class RequestsContainer final : public Request {
public:
    RequestsContainer();
    ~RequestsContainer() override;

    bool isContainer() const override { return true; }
    void serialize() override;
    void add(const RequestPtr& request);
    void reserve(qsizetype count) { requests_.reserve(count); }

    qint32 itemsSize() const { return itemsSize_; }
    const QList<RequestPtr>& requests() const { return requests_; }

private:
    qint32 itemsSize_ = 0;
    QList<RequestPtr> requests_;
};

// One received object (its words) and whether it answers with an error.
struct Response {
    Response() = default;
    Response(tl::core::TLstream&& stream, bool isError)
        : stream(std::move(stream)), isError(isError)
    {
    }

    tl::core::TLstream stream;
    bool isError = false;
};

}  // namespace crv::net
