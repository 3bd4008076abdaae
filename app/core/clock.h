#pragma once

#include <QtGlobal>

#include <atomic>

namespace crv {

// The application's clock: monotonic milliseconds since start(), the local
// Unix time and the server-adjusted Unix time.
struct Clock {
    using TickSource = quint64 (*)();

    // Nanoseconds of CLOCK_MONOTONIC.
    static quint64 monotonicTicks();

    // Seeds rand() and starts counting from now on the monotonic clock.
    void start();
    // Starts on a given tick source whose ticks last numerator / denominator
    // nanoseconds each.
    void start(quint32 numerator, quint32 denominator, TickSource source);

    qint64 elapsedMs() const;
    qint64 localTime() const;

    void setServerTime(qint32 serverTime);
    qint32 serverTimeOffset() const { return serverOffset.load(std::memory_order_relaxed); }
    qint32 serverTime() const;

private:
    std::atomic<qint32> serverOffset{0};
    quint64 startTicks = 0;
    double msPerTick = 1e-6;
    TickSource ticks = &Clock::monotonicTicks;
};

Clock* appClock();

}  // namespace crv
