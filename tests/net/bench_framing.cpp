// Packet framing through a buffer against a plain copy of the same bytes:
// writing and reading 10,000 packets of 4 KiB takes at most 1.5 times the
// plain writes and reads. Both sides are measured in the same run; the
// median of several rounds is compared.

#include "net/packet.h"
#include "tests/tl/core/benchutil.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using crv::net::PacketReader;
using crv::net::PacketWriter;
using tl::core::TLstream;

namespace {

constexpr int kPackets = 10000;
constexpr int kWords = 1024;  // 4 KiB
constexpr int kRounds = 7;
constexpr double kTarget = 1.5;

// The payload written and read back as it is.
qint64 plainRound(const TLstream& payload, QBuffer& buffer, quint64* check)
{
    QElapsedTimer timer;
    timer.start();
    buffer.seek(0);
    const char* bytes = reinterpret_cast<const char*>(payload.constData());
    for (int i = 0; i < kPackets; ++i)
        buffer.write(bytes, payload.byteSize());
    buffer.seek(0);
    TLstream in(kWords);
    for (int i = 0; i < kPackets; ++i) {
        buffer.read(reinterpret_cast<char*>(in.data()), in.byteSize());
        *check += quint32(std::as_const(in)[i % kWords]);
    }
    return timer.nsecsElapsed();
}

qint64 framedRound(const TLstream& payload, QBuffer& buffer, quint64* check)
{
    QElapsedTimer timer;
    timer.start();
    buffer.seek(0);
    for (int i = 0; i < kPackets; ++i)
        PacketWriter::write(&buffer, payload, quint64(i));
    buffer.seek(0);
    PacketReader reader;
    for (int i = 0; i < kPackets; ++i) {
        if (reader.read(&buffer) != PacketReader::Complete)
            return -1;
        *check += quint32(std::as_const(reader.packet())[2 + i % kWords]);
        reader.reset();
    }
    return timer.nsecsElapsed();
}

}  // namespace

int main()
{
    TLstream payload(kWords);
    for (int i = 0; i < kWords; ++i)
        payload[i] = i * 2654435761u;
    QByteArray plainBytes;
    QByteArray framedBytes;
    QBuffer plain(&plainBytes);
    QBuffer framed(&framedBytes);
    plain.open(QIODevice::ReadWrite);
    framed.open(QIODevice::ReadWrite);

    std::vector<qint64> plainTimes;
    std::vector<qint64> framedTimes;
    quint64 plainCheck = 0;
    quint64 framedCheck = 0;
    for (int round = 0; round < kRounds + 1; ++round) {
        const qint64 p = plainRound(payload, plain, &plainCheck);
        const qint64 f = framedRound(payload, framed, &framedCheck);
        if (f < 0) {
            std::printf("framing: a packet did not read back\n");
            return 2;
        }
        if (round > 0) {  // the first round warms the buffers
            plainTimes.push_back(p);
            framedTimes.push_back(f);
        }
    }
    if (plainCheck != framedCheck) {
        std::printf("framing: payloads differ\n");
        return 2;
    }
    const double ratio = double(bench::median(framedTimes)) / double(bench::median(plainTimes));
    std::printf(
        "framing: %d packets of %d bytes, plain %.2f ms, framed %.2f ms, ratio %.2f "
        "(target <= %.2f)\n",
        kPackets, kWords * 4, bench::median(plainTimes) / 1e6, bench::median(framedTimes) / 1e6,
        ratio, kTarget);
    return ratio <= kTarget ? 0 : 1;
}
