// Generated types: decoding against writing, sizing against writing, growth
// with the number of items, and dispatch over 72 constructors against 2.
// The two sides of each ratio are measured back to back in every repetition;
// the median ratio is printed with its target. Exits 1 when a target is missed.

#include "tests/tl/core/benchutil.h"
#include "tests/tl/schema/testschema/dispatch.h"
#include "tl/schema/root/datetime.h"

#include <cstdio>
#include <functional>
#include <vector>

using tl::core::TLstream;
using Times = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLTime>>;

namespace {

constexpr int kRepetitions = 31;

Times timesOf(int count)
{
    Times items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(QSharedPointer<tl::TL_time>::create(i % 24, i % 60, (i * 7) % 60));
    return items;
}

// One vector of `count` small objects: written into a presized stream (as
// outgoing messages are), sized, and decoded into a new vector through
// TLTime::create. Returns nanoseconds per repetition for each.
struct VectorRun {
    explicit VectorRun(int count) : items(timesOf(count)) { items.write(stream); }

    qint64 write()
    {
        stream.moveWriteCursor(0);
        return bench::timed([&] { items.write(stream); });
    }

    qint64 size()
    {
        volatile int sink = 0;
        return bench::timed([&] { sink = sink + items.byteSize(); });
    }

    qint64 decode()
    {
        decoded = Times();
        stream.moveReadCursor(0);
        Times back;
        const qint64 ns = bench::timed([&] { back.fromStream(stream); });
        if (back.size() != items.size() || back.last()->toString() != items.last()->toString()) {
            std::fprintf(stderr, "decoded vector differs\n");
            std::exit(2);
        }
        decoded = back;
        return ns;
    }

    Times items;
    Times decoded;
    TLstream stream;
};

// `count` objects of the constructors Ctors in a random order, read one by one
// with Type::create.
template <class Type, class... Ctors>
struct DispatchRun {
    // `used`: how many of the constructors appear in the stream (0: all).
    explicit DispatchRun(int count, size_t used = 0) : count(count)
    {
        std::vector<std::function<void(int)>> writers = {
            [this](int v) { Ctors(v).write(stream); }...};
        if (used)
            writers.resize(used);
        quint32 seed = 12345;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            writers[(seed >> 16) % writers.size()](i);
        }
        out.reserve(count);
    }

    qint64 run()
    {
        out.clear();
        stream.moveReadCursor(0);
        return bench::timed([&] {
            for (int i = 0; i < count; ++i)
                out.push_back(Type::create(stream));
        });
    }

    int count;
    TLstream stream;
    std::vector<QSharedPointer<Type>> out;
};

}  // namespace

int main()
{
    using namespace tl::gentest;
    VectorRun small(10000);
    VectorRun large(100000);
    using WideRun =
        DispatchRun<TLWide, TL_wide00, TL_wide01, TL_wide02, TL_wide03, TL_wide04, TL_wide05,
                    TL_wide06, TL_wide07, TL_wide08, TL_wide09, TL_wide10, TL_wide11, TL_wide12,
                    TL_wide13, TL_wide14, TL_wide15, TL_wide16, TL_wide17, TL_wide18, TL_wide19,
                    TL_wide20, TL_wide21, TL_wide22, TL_wide23, TL_wide24, TL_wide25, TL_wide26,
                    TL_wide27, TL_wide28, TL_wide29, TL_wide30, TL_wide31, TL_wide32, TL_wide33,
                    TL_wide34, TL_wide35, TL_wide36, TL_wide37, TL_wide38, TL_wide39, TL_wide40,
                    TL_wide41, TL_wide42, TL_wide43, TL_wide44, TL_wide45, TL_wide46, TL_wide47,
                    TL_wide48, TL_wide49, TL_wide50, TL_wide51, TL_wide52, TL_wide53, TL_wide54,
                    TL_wide55, TL_wide56, TL_wide57, TL_wide58, TL_wide59, TL_wide60, TL_wide61,
                    TL_wide62, TL_wide63, TL_wide64, TL_wide65, TL_wide66, TL_wide67, TL_wide68,
                    TL_wide69, TL_wide70, TL_wide71>;
    WideRun wide(20000);
    WideRun wideTwo(20000, 2);
    DispatchRun<TLNarrow, TL_narrowA, TL_narrowB> narrow(20000);

    std::vector<double> decodeWrite, sizeWrite, growth, dispatch, dispatchTwo;
    std::vector<double> writeNs, sizeNs, decodeNs, largeNs, wideNs, wideTwoNs, narrowNs;
    for (int i = 0; i < kRepetitions; ++i) {
        const double w = small.write();
        const double s = small.size();
        const double d = small.decode();
        const double l = large.decode();
        const double a = wide.run();
        const double b = narrow.run();
        const double c = wideTwo.run();
        decodeWrite.push_back(d / w);
        sizeWrite.push_back(s / w);
        growth.push_back(l / d);
        dispatch.push_back(a / b);
        dispatchTwo.push_back(c / b);
        writeNs.push_back(w);
        sizeNs.push_back(s);
        decodeNs.push_back(d);
        largeNs.push_back(l);
        wideNs.push_back(a);
        narrowNs.push_back(b);
        wideTwoNs.push_back(c);
    }

    std::printf(
        "10,000 TL_time (medians): write %.3f ms, byteSize %.3f ms, decode %.3f ms; "
        "100,000: decode %.3f ms\n",
        bench::median(writeNs) / 1e6, bench::median(sizeNs) / 1e6, bench::median(decodeNs) / 1e6,
        bench::median(largeNs) / 1e6);
    std::printf(
        "20,000 creates (medians): 72 constructors %.3f ms (2 of them in the stream "
        "%.3f ms), 2 constructors %.3f ms\n",
        bench::median(wideNs) / 1e6, bench::median(wideTwoNs) / 1e6, bench::median(narrowNs) / 1e6);
    bool ok = true;
    ok &= bench::checkRatio("decode 10,000 through create / write them", bench::median(decodeWrite),
                            3.0);
    ok &= bench::checkRatio("byteSize of 10,000 / write them", bench::median(sizeWrite), 0.3);
    ok &= bench::checkRatio("decode 100,000 / decode 10,000", bench::median(growth), 12.0);
    ok &= bench::checkRatio("create over 72 constructors / over 2", bench::median(dispatch), 2.0);
    // The same, with the stream holding only 2 of the 72: the switch alone,
    // without the code and data of 72 classes to fetch. Not a target.
    std::printf("%-52s %6.3f\n", "  the same, 2 of the 72 in the stream / over 2",
                bench::median(dispatchTwo));
    return ok ? 0 : 1;
}
