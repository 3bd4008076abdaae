// Writing 100,000 words into a presized stream with operator<< against
// storing them into a presized std::vector<int>. The plain store loop is
// vectorised by the compiler; for context the same loop with one store per
// word is measured too (not part of the target).

#include "benchutil.h"

#include "tl/core/tlstream.h"

#include <vector>

using namespace tl::core;

namespace {

[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] void storeOneByOne(int* target,
                                                                         const int* source, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = source[i];
}

}  // namespace

int main()
{
    constexpr int kWords = 100000;
    std::vector<int> sourceBuffer(bench::kSourceOffsetWords + kWords);
    int* source = sourceBuffer.data() + bench::kSourceOffsetWords;
    for (int i = 0; i < kWords; ++i)
        source[i] = i * 13 + 1;

    TLstream stream(kWords);
    std::vector<int> target(kWords);

    auto writeStream = [&] {
        stream.moveWriteCursor(0);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWords; ++i)
            stream << source[i];
        const qint64 ns = t.nsecsElapsed();
        bench::keep(stream);
        if (stream.size() != kWords || stream.constData()[kWords - 1] != source[kWords - 1])
            std::abort();
        return ns;
    };

    const auto result = bench::compare(101, writeStream, [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWords; ++i)
            target[i] = source[i];
        const qint64 ns = t.nsecsElapsed();
        bench::keep(target);
        if (target.back() != source[kWords - 1])
            std::abort();
        return ns;
    });
    const auto scalar = bench::compare(101, writeStream, [&] {
        QElapsedTimer t;
        t.start();
        storeOneByOne(target.data(), source, kWords);
        const qint64 ns = t.nsecsElapsed();
        bench::keep(target);
        return ns;
    });
    std::printf("(context) vs one store per word: subject %.1f us, baseline %.1f us, ratio %.2f\n",
                scalar.subjectNs / 1000.0, scalar.baselineNs / 1000.0, scalar.ratio());
    return bench::report("write 100000 words into a presized TLstream vs std::vector<int>", result,
                         3.0);
}
