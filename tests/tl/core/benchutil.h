#pragma once

// Timing helpers of the benchmark programs: both sides are measured in the
// same run, interleaved, and the medians compared.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// Large buffers come page-aligned from the allocator, so a source and a target
// often share their offset within a page, and every load then seems to hit
// the store before it (4K aliasing). Sources start this many words into a
// buffer of their own, away from any target's offset.
constexpr int kSourceOffsetWords = 300;

template <class T>
inline void keep(const T& value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

// Nanoseconds that `runs` back-to-back calls of `run` take together.
inline qint64 timed(const std::function<void()>& run, int runs = 1)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run();
    return timer.nsecsElapsed();
}

// The middle element after sorting (the upper one of an even count), of the
// same type as the samples: integer nanoseconds stay integers.
template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The least element: the best of several runs.
template <class T>
T minimum(const std::vector<T>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Nanoseconds of two sides, `first` and then `second` timed in each of the
// repetitions.
struct Samples {
    std::vector<qint64> first;
    std::vector<qint64> second;
};

inline Samples inTurn(int reps, const std::function<void()>& first,
                      const std::function<void()>& second)
{
    Samples samples;
    for (int i = 0; i < reps; ++i) {
        samples.first.push_back(timed(first));
        samples.second.push_back(timed(second));
    }
    return samples;
}

struct Result {
    double subjectNs;
    double baselineNs;
    double ratio() const { return subjectNs / baselineNs; }
};

// Runs setup/measured pairs for both sides, alternating, `reps` times.
template <class Subject, class Baseline>
Result compare(int reps, Subject&& subject, Baseline&& baseline)
{
    std::vector<double> a, b;
    for (int i = 0; i < reps; ++i) {
        a.push_back(double(subject()));
        b.push_back(double(baseline()));
    }
    return Result{median(std::move(a)), median(std::move(b))};
}

inline int report(const char* what, const Result& r, double target)
{
    const bool ok = r.ratio() <= target;
    std::printf("%s: subject %.1f us, baseline %.1f us, ratio %.3g (target <= %g) %s\n", what,
                r.subjectNs / 1000.0, r.baselineNs / 1000.0, r.ratio(), target,
                ok ? "OK" : "MISSED");
    return ok ? 0 : 1;
}

// Prints one ratio with its upper limit, "ok" or "MISSED"; true when it is met.
inline bool checkRatio(const char* what, double ratio, double target)
{
    const bool ok = ratio <= target;
    std::printf("%-52s %6.3f  (target <= %.2f)  %s\n", what, ratio, target, ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace bench
