#pragma once

// The test server's own packet framing: a four-byte mask, a length marker of
// one byte (1..126 words) or four bytes (0x7f and a 24-bit count), the 8-byte
// prefix, all masked with a rolling index; then the payload unmasked. A
// one-word packet is a transport error packet.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

namespace testserver {

using Mask = std::array<quint8, 4>;

// The packet limit the server's configuration announces: a packet of this
// many bytes (length count × 4) or more is refused at either end.
constexpr qint64 kPacketLimitBytes = 0xFD800;

// One packet: payload whole words (the caller's business), prefix
// little-endian.
QByteArray encodePacket(const QByteArray& payload, quint64 prefix, const Mask& mask);
// A one-word error packet carrying `code` (little-endian, masked).
QByteArray encodeErrorPacket(qint32 code, const Mask& mask);
Mask randomMask();

// The nine bytes a client sends first: 0x00, four random bytes, then a zero
// word masked with them (the same four bytes again). Empty when well formed,
// else the reason.
QString checkPreamble(const QByteArray& nineBytes);

// Cuts packets out of a byte stream; one per connection.
class FrameDecoder {
public:
    enum class State { Header, Words, Error };

    struct Frame {
        bool errorPacket = false;
        qint32 errorCode = 0;  // error packets
        quint64 prefix = 0;    // other packets
        QByteArray payload;    // other packets: the words after the prefix
        int words = 0;         // the length marker's count
    };

    // Packets of `limitBytes` (count × 4) or more are refused.
    explicit FrameDecoder(qint64 limitBytes = kPacketLimitBytes) : limit_(limitBytes) {}

    // Appends bytes; then next() gives the packets they complete.
    void feed(const QByteArray& bytes);
    // The next complete packet, or false when none is complete yet (or on an
    // error: see state()).
    bool next(Frame* frame);

    State state() const { return state_; }
    QString error() const { return error_; }
    // Bytes received and not yet taken.
    qsizetype buffered() const { return buffer_.size() - offset_; }

private:
    void fail(const QString& reason);

    qint64 limit_;
    State state_ = State::Header;
    QString error_;
    QByteArray buffer_;
    qsizetype offset_ = 0;
    Mask mask_{};
    int words_ = 0;
    bool longForm_ = false;
};

}  // namespace testserver
