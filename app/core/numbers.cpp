#include "app/core/numbers.h"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace crv::base {

namespace {

using Wide = unsigned __int128;

quint64 mulMod(quint64 a, quint64 b, quint64 m)
{
    return quint64(Wide(a) * b % m);
}

quint64 powMod(quint64 base, quint64 exponent, quint64 m)
{
    quint64 result = 1 % m;
    base %= m;
    while (exponent) {
        if (exponent & 1)
            result = mulMod(result, base, m);
        base = mulMod(base, base, m);
        exponent >>= 1;
    }
    return result;
}

// Miller-Rabin with the first twelve primes as bases: exact below 2^64.
bool isPrime(quint64 n)
{
    static constexpr quint64 kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2)
        return false;
    for (quint64 b : kBases) {
        if (n % b == 0)
            return n == b;
    }
    quint64 d = n - 1;
    int shifts = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++shifts;
    }
    for (quint64 b : kBases) {
        quint64 x = powMod(b, d, n);
        if (x == 1 || x == n - 1)
            continue;
        bool witness = true;
        for (int i = 1; i < shifts && witness; ++i) {
            x = mulMod(x, x, n);
            witness = x != n - 1;
        }
        if (witness)
            return false;
    }
    return true;
}

// Montgomery product modulo the odd n, without a division: a * b / 2^64 mod n,
// where inverse is n^-1 mod 2^64.
quint64 montMul(quint64 a, quint64 b, quint64 n, quint64 inverse)
{
    const Wide t = Wide(a) * b;
    const quint64 high = quint64(t >> 64);
    const quint64 mn = quint64((Wide(quint64(t) * inverse) * n) >> 64);
    return high >= mn ? high - mn : high - mn + n;
}

// a + b mod n for a, b < n.
quint64 addMod(quint64 a, quint64 b, quint64 n)
{
    const quint64 sum = a + b;
    return (sum < a || sum >= n) ? sum - n : sum;
}

// Binary gcd, without divisions.
quint64 gcd(quint64 a, quint64 b)
{
    if (a == 0 || b == 0)
        return a | b;
    const int shift = __builtin_ctzll(a | b);
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b)
            std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

// Pollard's rho with Brent's cycle finding on x -> x^2 + c. A factor of n
// other than 1 and n, or 0 when none shows up within the step bound.
quint64 rhoFactor(quint64 n, quint64 c)
{
    constexpr quint64 kBatch = 128;
    // Far above the 2^16 or so steps that a factor below 2^32 needs.
    constexpr quint64 kMaxRun = quint64(1) << 19;
    quint64 inverse = n;  // right in 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - n * inverse;

    quint64 y = 2 % n;
    quint64 x = y;
    quint64 saved = y;
    quint64 product = 1;
    quint64 g = 1;
    for (quint64 run = 1; g == 1 && run <= kMaxRun; run *= 2) {
        x = y;
        for (quint64 i = 0; i < run; ++i)
            y = addMod(montMul(y, y, n, inverse), c, n);
        for (quint64 done = 0; done < run && g == 1; done += kBatch) {
            saved = y;
            const quint64 count = std::min(kBatch, run - done);
            for (quint64 i = 0; i < count; ++i) {
                y = addMod(montMul(y, y, n, inverse), c, n);
                product = montMul(product, x > y ? x - y : y - x, n, inverse);
            }
            g = gcd(product, n);
        }
    }
    if (g == n) {
        // The batch overshot: redo it one step at a time.
        do {
            saved = addMod(montMul(saved, saved, n, inverse), c, n);
            g = gcd(x > saved ? x - saved : saved - x, n);
        } while (g == 1);
    }
    return (g == 1 || g == n) ? 0 : g;
}

// A factor of the odd composite n other than 1 and n; 0 if none was found.
quint64 findFactor(quint64 n)
{
    for (quint64 d = 3; d < 100 && d * d <= n; d += 2) {
        if (n % d == 0)
            return d;
    }
    for (quint64 c = 1; c <= 16; ++c) {
        if (const quint64 f = rhoFactor(n, c % n))
            return f;
    }
    return 0;
}

}  // namespace

bool factorizePq(quint64 n, quint64& p, quint64& q)
{
    p = 0;
    q = 0;
    if (n % 2 == 0 || isPrime(n))
        return false;
    const quint64 f = n < 9 ? 0 : findFactor(n);
    if (f == 0)
        return false;
    const quint64 small = std::min(f, n / f);
    const quint64 large = std::max(f, n / f);
    if (small <= 1 || small >= large || !isPrime(small) || !isPrime(large))
        return false;
    p = small;
    q = large;
    return true;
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
