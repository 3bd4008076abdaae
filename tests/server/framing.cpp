#include "tests/server/framing.h"

#include "tests/server/crypto.h"

namespace testserver {

namespace {

constexpr int kShortMax = 126;
constexpr quint8 kLongMarker = 0x7f;

}  // namespace

QByteArray encodePacket(const QByteArray& payload, quint64 prefix, const Mask& mask)
{
    const qint64 words = payload.size() / 4 + 2;
    QByteArray out;
    out.reserve(4 + 4 + 8 + payload.size());
    for (quint8 m : mask)
        out.append(char(m));
    int index = 0;
    auto masked = [&](quint8 byte) { out.append(char(byte ^ mask[index++ % 4])); };
    if (words <= kShortMax) {
        masked(quint8(words));
    } else {
        masked(kLongMarker);
        masked(quint8(words));
        masked(quint8(words >> 8));
        masked(quint8(words >> 16));
    }
    for (int i = 0; i < 8; ++i)
        masked(quint8(prefix >> (8 * i)));
    out.append(payload);
    return out;
}

QByteArray encodeErrorPacket(qint32 code, const Mask& mask)
{
    QByteArray out;
    for (quint8 m : mask)
        out.append(char(m));
    int index = 0;
    auto masked = [&](quint8 byte) { out.append(char(byte ^ mask[index++ % 4])); };
    masked(1);
    const quint32 word = quint32(code);
    for (int i = 0; i < 4; ++i)
        masked(quint8(word >> (8 * i)));
    return out;
}

Mask randomMask()
{
    const QByteArray bytes = crypto::randomBytes(4);
    return {quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3])};
}

QString checkPreamble(const QByteArray& nineBytes)
{
    if (nineBytes.size() != 9)
        return QStringLiteral("preamble of %1 bytes").arg(nineBytes.size());
    if (nineBytes[0] != '\0')
        return QStringLiteral("first preamble byte 0x%1")
            .arg(quint8(nineBytes[0]), 2, 16, QLatin1Char('0'));
    if (nineBytes.mid(1, 4) != nineBytes.mid(5, 4))
        return QStringLiteral("preamble word is not zero");
    return QString();
}

void FrameDecoder::feed(const QByteArray& bytes)
{
    if (state_ == State::Error)
        return;
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    buffer_.append(bytes);
}

void FrameDecoder::fail(const QString& reason)
{
    state_ = State::Error;
    error_ = reason;
}

bool FrameDecoder::next(Frame* frame)
{
    if (state_ == State::Header) {
        const qsizetype available = buffer_.size() - offset_;
        if (available < 5)
            return false;
        const char* p = buffer_.constData() + offset_;
        Mask mask{quint8(p[0]), quint8(p[1]), quint8(p[2]), quint8(p[3])};
        const quint8 marker = quint8(p[4]) ^ mask[0];
        int header = 5;
        int words = 0;
        if (marker == kLongMarker) {
            if (available < 8)
                return false;
            words = int(quint8(p[5]) ^ mask[1]) | (int(quint8(p[6]) ^ mask[2]) << 8) |
                    (int(quint8(p[7]) ^ mask[3]) << 16);
            header = 8;
            if (words == 0 || qint64(words) * 4 >= limit_) {
                fail(QStringLiteral("incorrect packet length %1").arg(qint64(words) * 4));
                return false;
            }
        } else if (marker >= 1 && marker <= kShortMax) {
            words = marker;
        } else {
            fail(QStringLiteral("incorrect size marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
            return false;
        }
        mask_ = mask;
        words_ = words;
        longForm_ = header == 8;
        offset_ += header;
        state_ = State::Words;
    }
    if (state_ != State::Words)
        return false;
    const qsizetype size = qsizetype(words_) * 4;
    if (buffer_.size() - offset_ < size)
        return false;
    QByteArray body = buffer_.mid(offset_, size);
    offset_ += size;
    // The marker took index 0 (short) or 0..3 (long): the rolling index goes on.
    int index = longForm_ ? 4 : 1;
    const int maskedBytes = words_ >= 2 ? 8 : 4;
    for (int i = 0; i < maskedBytes; ++i)
        body[i] = char(quint8(body[i]) ^ mask_[index++ % 4]);
    *frame = Frame();
    frame->words = words_;
    if (words_ == 1) {
        frame->errorPacket = true;
        frame->errorCode =
            qint32(quint32(quint8(body[0])) | (quint32(quint8(body[1])) << 8) |
                   (quint32(quint8(body[2])) << 16) | (quint32(quint8(body[3])) << 24));
    } else {
        for (int i = 7; i >= 0; --i)
            frame->prefix = (frame->prefix << 8) | quint8(body[i]);
        frame->payload = body.mid(8);
    }
    state_ = State::Header;
    return true;
}

}  // namespace testserver
