// Reading a boxed vector of 10,000 strings of 20 bytes against building
// 10,000 std::string from the same bytes.

#include "benchutil.h"

#include "tl/core/containers.h"
#include "tl/core/tlstring.h"

#include <optional>
#include <string>
#include <vector>

using namespace tl::core;

int main()
{
    constexpr int kItems = 10000;
    constexpr int kLength = 20;
    TLstream stream(bench::kSourceOffsetWords);
    stream.moveWriteCursor(bench::kSourceOffsetWords);
    stream << static_cast<int>(kVectorTypeId) << kItems;
    for (int i = 0; i < kItems; ++i) {
        std::string s(kLength, 'a');
        s[0] = char('a' + i % 26);
        stream << s;
    }
    constexpr int kWordsPerItem = (1 + kLength + 3) / 4;

    const auto result = bench::compare(
        101,
        [&] {
            std::optional<TLTypeBoxed<TLvector<TLstring>>> v(std::in_place);
            stream.moveReadCursor(bench::kSourceOffsetWords);
            QElapsedTimer t;
            t.start();
            v->fromStream(stream);
            const qint64 ns = t.nsecsElapsed();
            bench::keep(*v);
            if (v->size() != kItems ||
                v->at(kItems - 1).cdata(TLstring::kTypeId)->value.size() != kLength)
                std::abort();
            return ns;
        },
        [&] {
            std::optional<std::vector<std::string>> out(std::in_place);
            QElapsedTimer t;
            t.start();
            const char* bytes =
                reinterpret_cast<const char*>(stream.constData() + bench::kSourceOffsetWords + 2);
            out->reserve(kItems);
            for (int i = 0; i < kItems; ++i)
                out->emplace_back(bytes + i * kWordsPerItem * 4 + 1, kLength);
            const qint64 ns = t.nsecsElapsed();
            bench::keep(*out);
            if (out->back().size() != kLength)
                std::abort();
            return ns;
        });
    return bench::report("read boxed TLvector<TLstring> 10000 x 20 bytes vs std::string", result,
                         4.0);
}
