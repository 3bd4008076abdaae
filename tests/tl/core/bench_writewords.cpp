// Word writes into a presized TLstream against plain C++ doing the same, both
// in the same run:
// - 100,000 single operator<< writes against push_back of the same words into
//   a reserved std::vector<quint32> (target <= 3). The former baseline, a
//   store loop into a presized std::vector<int> that the compiler vectorises,
//   is printed beside it, as is the same loop with one store per word.
// - a TLvector<TLint> of 100,000 items, and a run of 100,000 raw words with
//   writeWords(), against a memcpy of the same 400,000 bytes (target <= 1.5);
//   for context, the vector's write against a memcpy of its items' memory,
//   and a read of every item's value with no write against the same memcpy.
// - a TLvector<TLlong> and a TLvector<TLdouble> of 50,000 items each, the same
//   400,000 bytes, against the same memcpy (target <= 1.5).

#include "benchutil.h"

#include "tl/core/containers.h"
#include "tl/core/tlstream.h"

#include <cstring>
#include <vector>

using namespace tl::core;

namespace {

constexpr int kWords = 100000;
constexpr int kReps = 101;

[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] void storeOneByOne(int* target,
                                                                         const int* source, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = source[i];
}

void context(const char* what, const bench::Result& r)
{
    std::printf("(context) %s: subject %.1f us, baseline %.1f us, ratio %.2f\n", what,
                r.subjectNs / 1000.0, r.baselineNs / 1000.0, r.ratio());
}

}  // namespace

int main()
{
    std::vector<int> sourceBuffer(bench::kSourceOffsetWords + kWords);
    int* source = sourceBuffer.data() + bench::kSourceOffsetWords;
    for (int i = 0; i < kWords; ++i)
        source[i] = i * 13 + 1;

    TLstream stream(kWords + 1);
    std::vector<int> presized(kWords);
    std::vector<quint32> reserved;
    reserved.reserve(kWords);

    auto checkStream = [&](int first) {
        bench::keep(stream);
        if (stream.size() != kWords + 1 || stream.writeCursor() != first + kWords ||
            stream.constData()[first + kWords - 1] != source[kWords - 1])
            std::abort();
    };

    // Single writes.
    auto writeStream = [&] {
        stream.moveWriteCursor(0);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWords; ++i)
            stream << source[i];
        const qint64 ns = t.nsecsElapsed();
        checkStream(0);
        return ns;
    };
    const auto single = bench::compare(kReps, writeStream, [&] {
        reserved.clear();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWords; ++i)
            reserved.push_back(quint32(source[i]));
        const qint64 ns = t.nsecsElapsed();
        bench::keep(reserved);
        if (reserved.size() != size_t(kWords) || reserved.back() != quint32(source[kWords - 1]))
            std::abort();
        return ns;
    });
    const auto vectorised = bench::compare(kReps, writeStream, [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWords; ++i)
            presized[i] = source[i];
        const qint64 ns = t.nsecsElapsed();
        bench::keep(presized);
        if (presized.back() != source[kWords - 1])
            std::abort();
        return ns;
    });
    const auto scalar = bench::compare(kReps, writeStream, [&] {
        QElapsedTimer t;
        t.start();
        storeOneByOne(presized.data(), source, kWords);
        const qint64 ns = t.nsecsElapsed();
        bench::keep(presized);
        return ns;
    });

    // Runs of words against a memcpy of their bytes.
    TLvector<TLint> items;
    items.reserve(kWords);
    for (int i = 0; i < kWords; ++i)
        items.append(TLint(source[i]));
    auto copyBytes = [&] {
        QElapsedTimer t;
        t.start();
        std::memcpy(presized.data(), source, sizeof(int) * kWords);
        const qint64 ns = t.nsecsElapsed();
        bench::keep(presized);
        if (presized.back() != source[kWords - 1])
            std::abort();
        return ns;
    };
    const auto vector = bench::compare(
        kReps,
        [&] {
            stream.moveWriteCursor(0);
            QElapsedTimer t;
            t.start();
            items.write(stream);
            const qint64 ns = t.nsecsElapsed();
            if (stream[0] != kWords)
                std::abort();
            checkStream(1);
            return ns;
        },
        copyBytes);
    // Each item is an object of its own (a vtable pointer beside the value),
    // so the write reads sizeof(TLint) bytes per word: its memory's copy
    // speed for context.
    std::vector<char> itemBytes(sizeof(TLint) * kWords);
    const auto itemsCopy = bench::compare(
        kReps,
        [&] {
            stream.moveWriteCursor(0);
            QElapsedTimer t;
            t.start();
            items.write(stream);
            const qint64 ns = t.nsecsElapsed();
            checkStream(1);
            return ns;
        },
        [&] {
            QElapsedTimer t;
            t.start();
            std::memcpy(itemBytes.data(), items.constData(), itemBytes.size());
            const qint64 ns = t.nsecsElapsed();
            bench::keep(itemBytes);
            return ns;
        });
    // The least any write of the items can take: reading each item's value
    // once and writing nothing.
    const auto itemsRead = bench::compare(
        kReps,
        [&] {
            const TLint* at = items.constData();
            QElapsedTimer t;
            t.start();
            quint32 sum = 0;
            for (int i = 0; i < kWords; ++i)
                sum += quint32(at[i].value);
            const qint64 ns = t.nsecsElapsed();
            bench::keep(sum);
            return ns;
        },
        copyBytes);
    // The write against that least: what the stores add to the reads.
    const auto itemsFloor = bench::compare(
        kReps,
        [&] {
            stream.moveWriteCursor(0);
            QElapsedTimer t;
            t.start();
            items.write(stream);
            const qint64 ns = t.nsecsElapsed();
            checkStream(1);
            return ns;
        },
        [&] {
            const TLint* at = items.constData();
            QElapsedTimer t;
            t.start();
            quint32 sum = 0;
            for (int i = 0; i < kWords; ++i)
                sum += quint32(at[i].value);
            const qint64 ns = t.nsecsElapsed();
            bench::keep(sum);
            return ns;
        });
    // Two-word items from the same source words: the stream then holds the
    // count and the source's words.
    TLvector<TLlong> longs;
    TLvector<TLdouble> doubles;
    longs.reserve(kWords / 2);
    doubles.reserve(kWords / 2);
    for (int i = 0; i < kWords / 2; ++i) {
        quint64 bits;
        std::memcpy(&bits, source + 2 * i, sizeof bits);
        longs.append(TLlong(bits));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        doubles.append(TLdouble(d));
    }
    auto writeVector = [&](const auto& vector) {
        return [&] {
            stream.moveWriteCursor(0);
            QElapsedTimer t;
            t.start();
            vector.write(stream);
            const qint64 ns = t.nsecsElapsed();
            if (stream[0] != kWords / 2)
                std::abort();
            checkStream(1);
            return ns;
        };
    };
    const auto longVector = bench::compare(kReps, writeVector(longs), copyBytes);
    const auto doubleVector = bench::compare(kReps, writeVector(doubles), copyBytes);
    const auto run = bench::compare(
        kReps,
        [&] {
            stream.moveWriteCursor(1);
            QElapsedTimer t;
            t.start();
            stream.writeWords(source, kWords);
            const qint64 ns = t.nsecsElapsed();
            checkStream(1);
            return ns;
        },
        copyBytes);

    context("operator<< vs the former baseline, a vectorised store loop", vectorised);
    context("operator<< vs one store per word", scalar);
    context("TLvector<TLint> vs memcpy of the items' own bytes", itemsCopy);
    context("reading the items once, no write, vs memcpy", itemsRead);
    context("TLvector<TLint> vs reading its items once", itemsFloor);
    int failed = 0;
    failed |= bench::report(
        "write 100000 words with operator<< vs push_back into a reserved "
        "std::vector<quint32>",
        single, 3.0);
    failed |= bench::report("write a TLvector<TLint> of 100000 items vs memcpy", vector, 1.5);
    failed |= bench::report("write a run of 100000 words vs memcpy", run, 1.5);
    failed |= bench::report("write a TLvector<TLlong> of 50000 items vs memcpy", longVector, 1.5);
    failed |=
        bench::report("write a TLvector<TLdouble> of 50000 items vs memcpy", doubleVector, 1.5);
    return failed;
}
