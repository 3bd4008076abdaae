#include "net/request.h"

#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "config/runtimeconfig.h"

#include <cstring>

namespace crv::net {

namespace {

constexpr quint32 kMsgContainerId = 0x8d5f4276;
constexpr quint32 kVectorId = 0x1cb5c415;
constexpr quint32 kMsgId = 0xe80337ea;

void putLong(tl::core::TLstream& s, int word, quint64 value)
{
    s[word] = int(quint32(value));
    s[word + 1] = int(quint32(value >> 32));
}

}  // namespace

qint64 containerItemSize(qint64 body)
{
    const qint64 prefix = body >= 254 ? 4 : 1;
    return 16 + (prefix + body + 3) / 4 * 4;
}

qint64 packetSize(qint64 body)
{
    return 8 + 16 + 32 + (body + 15) / 16 * 16;
}

bool fitsPacket(qint64 body)
{
    // A container adds its constructor, vector id, count and item header.
    return packetSize(12 + containerItemSize(body)) < config::maxPacketLength();
}

Request::Request(quint64 id, QSharedPointer<tl::core::RVLObject> object, bool contentRelated,
                 qint64 timeout, qint32 maxSends)
    : id_(id),
      object_(std::move(object)),
      contentRelated_(contentRelated),
      timeout_(timeout),
      maxSends_(maxSends)
{
}

Request::~Request() = default;

void Request::serialize()
{
    if (!object_)
        return;
    const int n = object_->byteSize();
    paddingSize_ = (16 - n % 16) % 16;
    stream_.resize((n + paddingSize_ + 32) / 4);
    stream_[4] = 0;
    stream_[5] = 0;
    stream_[7] = n;
    stream_.moveWriteCursor(8);
    object_->write(stream_);
}

void Request::setIds(quint64 messageId, quint64 salt, quint64 sessionId)
{
    serialize();
    putLong(stream_, 4, messageId);
    putLong(stream_, 0, salt);
    putLong(stream_, 2, sessionId);
}

void Request::setSeqNo(qint32 seqNo)
{
    stream_[6] = seqNo;
}

quint64 Request::messageId() const
{
    if (stream_.size() < 6)
        return 0;
    return quint64(quint32(stream_[4])) | quint64(quint32(stream_[5])) << 32;
}

qint32 Request::dataSize() const
{
    return stream_.size() >= 8 ? 32 + stream_[7] : 0;
}

qint64 Request::bodySize() const
{
    if (stream_.size() >= 8)
        return quint32(stream_[7]);
    if (bodySize_ >= 0)
        return bodySize_;
    return object_ ? object_->byteSize() : 0;
}

void Request::markSent()
{
    markSent(platform::clock()->elapsedMs());
}

void Request::resetSending()
{
    acknowledged_ = false;
    buffered_.store(false);
    lastSendTime_ = 0;
    sendCount_ = 0;
    carrierId_.store(0);
    if (stream_.size() >= 8) {
        for (int w : {4, 5, 6, 2, 3, 0, 1})
            stream_[w] = 0;
    }
}

RequestsContainer::RequestsContainer() : Request(0, {}, false, 0, 0) {}

RequestsContainer::~RequestsContainer() = default;

void RequestsContainer::add(const RequestPtr& request)
{
    itemsSize_ += qint32(containerItemSize(request->dataSize() - 32));
    requests_.append(request);
}

void RequestsContainer::serialize()
{
    const int b = itemsSize_ + 12;
    paddingSize_ = (16 - b % 16) % 16;
    stream_ = tl::core::TLstream::unset((itemsSize_ + paddingSize_ + 44) / 4);
    std::memset(stream_.data(), 0, 28);
    std::memset(reinterpret_cast<char*>(stream_.data()) + 44 + itemsSize_, 0, paddingSize_);
    stream_[7] = b;
    stream_[8] = int(kMsgContainerId);
    stream_[9] = int(kVectorId);
    stream_[10] = int(requests_.size());
    auto* bytes = reinterpret_cast<quint8*>(stream_.data());
    qint64 at = 44;
    for (const RequestPtr& item : requests_) {
        const tl::core::TLstream& s = item->stream();
        std::memcpy(bytes + at, &kMsgId, 4);
        std::memcpy(bytes + at + 4, s.constData() + 4, 12);  // message id and seqno
        at += 16;
        const quint32 length = quint32(item->dataSize() - 32);
        int prefix = 1;
        if (length < 254) {
            bytes[at] = quint8(length);
        } else {
            bytes[at] = 0xFE;
            bytes[at + 1] = quint8(length);
            bytes[at + 2] = quint8(length >> 8);
            bytes[at + 3] = quint8(length >> 16);
            prefix = 4;
        }
        std::memcpy(bytes + at + prefix, s.constData() + 8, length);
        const qint64 end = at + (prefix + length + 3) / 4 * 4;
        std::memset(bytes + at + prefix + length, 0, size_t(end - at - prefix - length));
        at = end;
    }
}

}  // namespace crv::net
