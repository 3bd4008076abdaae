#include "app/core/numbers.h"

#include <openssl/rand.h>

#include <atomic>
#include <climits>
#include <cmath>

namespace crv::base {

bool factorizePq(quint64 n, quint64& p, quint64& q)
{
    p = 0;
    q = 0;
    if (n % 2 == 0)
        return false;

    quint64 i = quint64(sqrtl((long double)n) + 0.5L);
    do {
        const quint64 b = i * i - n;
        const quint64 d = quint64(sqrtl((long double)b) + 0.5L);
        if (d * d == b) {
            p = i - d;
            q = i + d;
            return true;
        }
        ++i;
    } while (i < 0xFFFFFFFFull);
    return false;
}

quint64 bigEndianToUInt64(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > 8)
        return 0;
    quint64 value = 0;
    for (char c : bytes)
        value = (value << 8) | quint8(c);
    return value;
}

QByteArray uint32ToBigEndian(qint32 value)
{
    const quint32 v = quint32(value);
    QByteArray bytes(4, Qt::Uninitialized);
    bytes[0] = char(v >> 24);
    bytes[1] = char(v >> 16);
    bytes[2] = char(v >> 8);
    bytes[3] = char(v);
    return bytes;
}

int randomBytes(void* buffer, qint32 length)
{
    return RAND_bytes(static_cast<unsigned char*>(buffer), length);
}

qint32 randomInt()
{
    qint32 value = 0;
    randomBytes(&value, sizeof(value));
    if (value == INT_MIN)
        return value;
    return value < 0 ? -value : value;
}

qint64 nextLocalId()
{
    // The first value lies between -2048 and -1; every later one is one less.
    static std::atomic<qint64> next{qint64(qint32(~quint32(randomInt()) | 0xFFFFF800u))};
    return next.fetch_sub(1, std::memory_order_relaxed);
}

qint64 firstLocalFileId(qint32 drawn)
{
    // The absolute value in 64 bits, so the minimum does not overflow.
    const qint64 magnitude = drawn < 0 ? -qint64(drawn) : qint64(drawn);
    return qint64(qint32(~quint32(magnitude) | 0xFFFFF800u));
}

qint64 nextLocalFileId()
{
    static std::atomic<qint64> next{[] {
        qint32 drawn = 0;
        randomBytes(&drawn, sizeof(drawn));
        return firstLocalFileId(drawn);
    }()};
    return next.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace crv::base
