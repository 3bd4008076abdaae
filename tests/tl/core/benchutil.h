#pragma once

// Timing helpers of the benchmark programs: both sides are measured in the
// same run, interleaved, and the medians compared.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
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
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return Result{a[a.size() / 2], b[b.size() / 2]};
}

inline int report(const char* what, const Result& r, double target)
{
    const bool ok = r.ratio() <= target;
    std::printf("%s: subject %.1f us, baseline %.1f us, ratio %.2f (target <= %.1f) %s\n", what,
                r.subjectNs / 1000.0, r.baselineNs / 1000.0, r.ratio(), target,
                ok ? "OK" : "MISSED");
    return ok ? 0 : 1;
}

}  // namespace bench
