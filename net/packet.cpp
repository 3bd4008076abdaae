#include "net/packet.h"

#include "app/core/applog.h"
#include "app/core/numbers.h"
#include "config/runtimeconfig.h"

#include <QIODevice>

#include <cstring>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::proto";

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

}  // namespace

namespace {

// Mask bytes come from the random generator in batches, one batch per
// thread, so a packet costs no call into it.
void drawMask(quint8* mask)
{
    thread_local quint8 pool[1024];
    thread_local int used = int(sizeof pool);
    if (used + 4 > int(sizeof pool)) {
        base::randomBytes(pool, int(sizeof pool));
        used = 0;
    }
    std::memcpy(mask, pool + used, 4);
    used += 4;
}

}  // namespace

qint64 PacketWriter::write(QIODevice* device, const tl::core::TLstream& payload, quint64 prefix)
{
    return write(device, payload.constData(), payload.byteSize(), prefix);
}

qint64 PacketWriter::write(QIODevice* device, const void* payload, qint64 byteSize, quint64 prefix)
{
    // The mask, the marker and the prefix go out in one write, then the payload.
    char head[16];
    quint8 mask[4];
    drawMask(mask);
    std::memcpy(head, mask, 4);
    const quint32 words = quint32(byteSize / 4) + 2;
    int index = 0;
    int at = 4;
    if (words <= 126) {
        head[at++] = char(quint8(words) ^ mask[index++ & 3]);
    } else {
        head[at++] = char(0x7F ^ mask[index++ & 3]);
        for (int i = 0; i < 3; ++i)
            head[at++] = char(quint8(words >> (8 * i)) ^ mask[index++ & 3]);
    }
    for (int i = 0; i < 8; ++i)
        head[at++] = char(quint8(prefix >> (8 * i)) ^ mask[index++ & 3]);
    device->write(head, at);
    return device->write(static_cast<const char*>(payload), byteSize);
}

qint64 PacketWriter::writePreamble(QIODevice* device)
{
    char preamble[9];
    preamble[0] = 0;
    quint8 r[4];
    base::randomBytes(r, 4);
    for (int i = 0; i < 4; ++i) {
        preamble[1 + i] = char(r[i]);
        preamble[5 + i] = char(0 ^ r[i]);
    }
    return device->write(preamble, 9);
}

void PacketReader::reset()
{
    total_ = 0;
    remaining_ = -1;
    state_ = WaitHeader;
    maskIndex_ = 0;
    // The words stay for the next packet unless a caller moved them out.
    buffer_.reset();
}

bool PacketReader::readHeader(QIODevice* device)
{
    if (device->bytesAvailable() < 9)
        return false;
    // Mask and marker in one read; three more bytes for the long form.
    quint8 head[8];
    device->read(reinterpret_cast<char*>(head), 5);
    std::memcpy(mask_, head, 4);
    const quint8 marker = unmask(head[4]);
    qint64 words = 0;
    if (marker == 0x7F) {
        device->read(reinterpret_cast<char*>(head + 5), 3);
        const quint32 count = quint32(unmask(head[5])) | quint32(unmask(head[6])) << 8 |
                              quint32(unmask(head[7])) << 16;
        if (count == 0 || qint32(count * 4) >= config::maxPacketLength()) {
            logError("PacketReader: incorrect packet length:", qint64(count) * 4);
            state_ = Failed;
            return false;
        }
        words = count;
    } else if (marker >= 1 && marker <= 126) {
        words = marker;
    } else {
        logError("PacketReader: incgorrect size marker");
        state_ = Failed;
        return false;
    }
    buffer_.reset();
    buffer_.resize(int(words));
    total_ = 0;
    remaining_ = words * 4;
    state_ = Reading;
    return true;
}

qint32 PacketReader::read(QIODevice* device)
{
    if (remaining_ == 0) {
        logError("PacketReader: nothing to read");
        state_ = Failed;
        return state_;
    }
    if (remaining_ < 0 && !readHeader(device))
        return state_;
    const qint64 n = qMin(remaining_, device->bytesAvailable());
    if (n <= 0)
        return state_;
    char* bytes = reinterpret_cast<char*>(buffer_.data());
    if (device->read(bytes + total_, n) != n) {
        logError("PacketReader: read failed");
        state_ = Failed;
        return state_;
    }
    total_ += n;
    remaining_ -= n;
    if (remaining_ > 0)
        return state_;
    const int masked = buffer_.size() >= 2 ? 8 : 4;
    auto* b = reinterpret_cast<quint8*>(bytes);
    for (int i = 0; i < masked; ++i)
        b[i] = unmask(b[i]);
    state_ = Complete;
    return state_;
}

}  // namespace crv::net
