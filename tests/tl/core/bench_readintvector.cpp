// Reading a boxed vector of 100,000 TLint against a plain loop copying the
// same words into a QList<int>.

#include "benchutil.h"

#include "tl/core/containers.h"

#include <QList>

#include <optional>

using namespace tl::core;

int main()
{
    constexpr int kItems = 100000;
    TLstream stream(bench::kSourceOffsetWords);
    stream.moveWriteCursor(bench::kSourceOffsetWords);
    stream << static_cast<int>(kVectorTypeId) << kItems;
    for (int i = 0; i < kItems; ++i)
        stream << i * 7 - 3;

    const auto result = bench::compare(
        101,
        [&] {
            std::optional<TLTypeBoxed<TLvector<TLint>>> v(std::in_place);
            stream.moveReadCursor(bench::kSourceOffsetWords);
            QElapsedTimer t;
            t.start();
            v->fromStream(stream);
            const qint64 ns = t.nsecsElapsed();
            bench::keep(*v);
            if (v->size() != kItems || v->at(kItems - 1).value != (kItems - 1) * 7 - 3)
                std::abort();
            return ns;
        },
        [&] {
            std::optional<QList<int>> out(std::in_place);
            QElapsedTimer t;
            t.start();
            const int* words = stream.constData() + bench::kSourceOffsetWords + 2;
            out->resize(kItems);
            int* dst = out->data();
            for (int i = 0; i < kItems; ++i)
                dst[i] = words[i];
            const qint64 ns = t.nsecsElapsed();
            bench::keep(*out);
            if (out->at(kItems - 1) != (kItems - 1) * 7 - 3)
                std::abort();
            return ns;
        });
    return bench::report("read boxed TLvector<TLint> x100000 vs QList<int> copy", result, 3.0);
}
