/*
 * Measures elapsed time as the difference from tick counts taken in start(), and derives server
 * time by adding a stored offset to the machine's Unix time. The offset is atomic and can change
 * while other threads read it; the remaining fields are plain, so start() has to finish before
 * they do.
 */
#include "app/core/clock.h"

#include <cstdlib>
#include <ctime>

namespace crv {

namespace {

// Constant-initialised, so static initialisers elsewhere can use it whatever order they run in.
constinit Clock theClock;

}  // namespace

quint64 Clock::monotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1000000000ULL + quint64(now.tv_nsec);
}

quint64 Clock::bootTicks()
{
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return quint64(now.tv_sec) * 1000000000ULL + quint64(now.tv_nsec);
}

void Clock::start()
{
    start(1, 1, &Clock::monotonicTicks, &Clock::bootTicks);
}

void Clock::start(quint32 numerator, quint32 denominator, TickSource source,
                  TickSource withSleepSource)
{
    srand(unsigned(time(nullptr)));
    ticks = source;
    sleepTicks = withSleepSource ? withSleepSource : source;
    // For 1 / 1 this is 0.000001, so 2,500,000 elapsed ticks make 2.5, cut to 2 ms.
    msPerTick = double(numerator) / double(denominator) / 1000000.0;
    startTicks = ticks();
    startSleepTicks = sleepTicks();
}

qint64 Clock::elapsedMs() const
{
    const qint64 elapsedTicks = qint64(ticks() - startTicks);
    return qint64(double(elapsedTicks) * msPerTick);
}

qint64 Clock::elapsedWithSleepMs() const
{
    const qint64 elapsedTicks = qint64(sleepTicks() - startSleepTicks);
    return qint64(double(elapsedTicks) * msPerTick);
}

qint64 Clock::localTime() const
{
    return qint64(time(nullptr));
}

void Clock::setServerTime(qint32 serverTime)
{
    // 32-bit wrapping difference, as the offset is applied to 32-bit times.
    const quint32 offset = quint32(serverTime) - quint32(qint32(localTime()));
    // With local time 1010 and server time 1000 the offset is -10; at local time 1015 serverTime()
    // then gives 1005.
    serverOffset.store(qint32(offset), std::memory_order_relaxed);
}

qint32 Clock::serverTime() const
{
    return qint32(quint32(qint32(localTime())) + quint32(serverTimeOffset()));
}

Clock* appClock()
{
    return &theClock;
}

QDateTime serverDateTime()
{
    return QDateTime::fromSecsSinceEpoch(theClock.serverTime());
}

}  // namespace crv
