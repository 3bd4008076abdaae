// A downloaded part of 64 KiB: decoding a TL_file with 65,536 bytes through
// TLFile::create, against a plain copy of the same 64 KiB into a new
// QByteArray. Both sides run in batches, back to back in every repetition,
// each right after one untimed batch of itself; the median ratio is printed
// with its target. Exits 1 when the target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/storage/storage.h"

#include <QByteArray>

#include <cstdio>
#include <string>
#include <vector>

using tl::core::TLstream;
using tl::core::TLstring;

namespace {

constexpr int kPartBytes = 65536;
constexpr int kBatch = 200;
constexpr int kRepetitions = 31;
constexpr double kTarget = 5.0;

}  // namespace

int main()
{
    std::string bytes(kPartBytes, '\0');
    for (int i = 0; i < kPartBytes; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7) & 0xff);
    const QByteArray source(bytes.data(), kPartBytes);

    TLstream stream;
    tl::storage::TL_file(QSharedPointer<tl::storage::TL_fileTypePartial>::create(), 0,
                         TLstring(bytes))
        .write(stream);

    volatile char sink = 0;
    const auto copyAll = [&] {
        for (int i = 0; i < kBatch; ++i) {
            QByteArray copy(source.constData(), source.size());
            sink = copy.at(i);
        }
    };
    QSharedPointer<tl::storage::TLFile> back;
    const auto decodeAll = [&] {
        for (int i = 0; i < kBatch; ++i) {
            stream.moveReadCursor(0);
            back = tl::storage::TLFile::create(stream);
            sink = back->bytes.cdata(TLstring::kTypeId)->value[static_cast<size_t>(i)];
        }
    };

    std::vector<double> ratios, copyNs, decodeNs;
    for (int r = 0; r < kRepetitions; ++r) {
        copyAll();
        const double copy = bench::timed(copyAll);

        decodeAll();
        const double decode = bench::timed(decodeAll);
        if (back->bytes.cdata(TLstring::kTypeId)->value != bytes) {
            std::fprintf(stderr, "decoded bytes differ\n");
            return 2;
        }

        ratios.push_back(decode / copy);
        copyNs.push_back(copy / kBatch);
        decodeNs.push_back(decode / kBatch);
    }

    const double ratio = bench::median(ratios);
    std::printf("part of %d bytes (medians per part): copy %.2f us, decode %.2f us\n", kPartBytes,
                bench::median(copyNs) / 1e3, bench::median(decodeNs) / 1e3);
    const bool ok = bench::checkRatio("decode TL_file / copy into QByteArray", ratio, kTarget);
    return ok ? 0 : 1;
}
