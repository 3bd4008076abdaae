#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <atomic>

namespace crv {

// The application's clock: monotonic milliseconds since start(), the same
// with the time the machine slept, the local Unix time and the
// server-adjusted Unix time.
struct Clock {
    using TickSource = quint64 (*)();

    // Nanoseconds of CLOCK_MONOTONIC, which stands still while the machine
    // sleeps, as the timers do.
    static quint64 monotonicTicks();
    // Nanoseconds of CLOCK_BOOTTIME, which goes on counting through a sleep.
    static quint64 bootTicks();

    // Seeds rand() and starts counting from now on the monotonic clock.
    void start();
    // Starts on a given tick source whose ticks last numerator / denominator
    // nanoseconds each. The time with sleeps follows `withSleepSource` in the
    // same unit, or the tick source itself when that is null.
    void start(quint32 numerator, quint32 denominator, TickSource source,
               TickSource withSleepSource = nullptr);

    qint64 elapsedMs() const;
    // Milliseconds since start() including the time the machine slept.
    qint64 elapsedWithSleepMs() const;
    qint64 localTime() const;

    void setServerTime(qint32 serverTime);
    qint32 serverTimeOffset() const { return serverOffset.load(std::memory_order_relaxed); }
    qint32 serverTime() const;

private:
    std::atomic<qint32> serverOffset{0};
    quint64 startTicks = 0;
    quint64 startSleepTicks = 0;
    double msPerTick = 1e-6;
    TickSource ticks = &Clock::monotonicTicks;
    TickSource sleepTicks = &Clock::bootTicks;
};

Clock* appClock();
// Now by the server's clock, in local time: the machine's own clock may be
// off, and the times of messages and meetings are the server's.
QDateTime serverDateTime();

}  // namespace crv
