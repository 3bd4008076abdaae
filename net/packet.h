#pragma once

#include "tl/core/tlstream.h"

#include <QtGlobal>

class QIODevice;

namespace crv::net {

// Writes packets: four random mask bytes, the masked length marker (one
// byte up to 126 words, else 0x7F and 24 bits), the masked 64-bit prefix and
// the payload words unmasked. Keeps no state between packets.
class PacketWriter {
public:
    // One packet of `payload` (all its words) under `prefix` (the key id, or
    // 0 for unencrypted messages). Returns the result of the last write.
    static qint64 write(QIODevice* device, const tl::core::TLstream& payload, quint64 prefix);
    // The same for a payload of `byteSize` bytes (a multiple of 4).
    static qint64 write(QIODevice* device, const void* payload, qint64 byteSize, quint64 prefix);
    // The nine-byte preamble written once after connecting.
    static qint64 writePreamble(QIODevice* device);
};

// Cuts the incoming byte stream into packets. One per connection; reset()
// after each complete packet.
class PacketReader {
public:
    enum State : qint32 { WaitHeader = 0, Failed = 1, Reading = 2, Complete = 3 };

    PacketReader() { reset(); }

    // Advances the current packet as far as the device's bytes allow.
    qint32 read(QIODevice* device);
    qint32 state() const { return state_; }
    // A complete packet of exactly one word: a transport error code.
    bool isErrorPacket() const { return state_ == Complete && buffer_.size() == 1; }
    // The packet's words, prefix first (valid in state Complete). A caller
    // that keeps the packet moves it out; otherwise the next packet reuses
    // its words.
    tl::core::TLstream& packet() { return buffer_; }
    void reset();

private:
    bool readHeader(QIODevice* device);
    quint8 unmask(quint8 byte) { return byte ^ mask_[maskIndex_++ & 3]; }

    qint64 total_ = 0;
    qint64 remaining_ = -1;
    qint32 state_ = WaitHeader;
    quint8 mask_[4] = {0, 0, 0, 0};
    qint32 maskIndex_ = 0;
    tl::core::TLstream buffer_;
};

}  // namespace crv::net
