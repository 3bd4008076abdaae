// A boxed vector of 1000 channels (each with a photo of three sizes, three
// category ids and short strings): decoding it through TLChannel::create and
// writing it, against reading the same words one by one with the stream's
// int32 operator>>. Both sides are measured back to back in every
// repetition, each right after one untimed run of itself, so that all three
// find their data in the caches; the median ratios are printed with their
// targets. Exits 1 when a target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLstream;
using tl::core::TLstring;
using Channels = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChannel>>;
using Sizes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;

namespace {

constexpr int kChannels = 1000;
constexpr int kRepetitions = 31;

QSharedPointer<tl::TLPhoto> photoOf(int i)
{
    Sizes sizes;
    const char* types[] = {"s", "m", "x"};
    for (int k = 0; k < 3; ++k)
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring(types[k]),
            QSharedPointer<tl::TL_fileLocation>::create(quint64(i) * 3 + k, 1, quint64(i) << 20),
            90 * (k + 1), 90 * (k + 1), 1000 * (k + 1)));
    return QSharedPointer<tl::TL_photo>::create(
        quint64(i), quint64(i) * 7, 1700000000 + i, TLstring("photo"),
        QSharedPointer<tl::TL_geoPoint>::create(55.75, 37.61), sizes);
}

Channels channelsOf(int count)
{
    Channels items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Ints categories;
        categories << i % 7 << i % 11 << i % 13;
        items.append(QSharedPointer<tl::TL_channel>::create(
            i, TLstring("Channel title"), TLstring("alias"),
            QSharedPointer<tl::TL_roleRegular>::create(), i % 2 == 0, false, i % 3 == 0,
            quint64(i) << 32 | 5, i * 10, photoOf(i), 100 + i, 3, TLstring("About the channel"),
            1600000000 + i, true, false, i % 5 == 0, i, 2 * i, categories));
    }
    return items;
}

}  // namespace

int main()
{
    const Channels items = channelsOf(kChannels);
    TLstream stream;
    items.write(stream);
    const int wordCount = stream.size();

    volatile quint32 sink = 0;
    const auto readWords = [&] {
        stream.moveReadCursor(0);
        quint32 sum = 0;
        for (int i = 0; i < wordCount; ++i) {
            int word;
            stream >> word;
            sum += static_cast<quint32>(word);
        }
        sink = sum;
    };
    Channels back;
    const auto decodeAll = [&] {
        stream.moveReadCursor(0);
        back = Channels();
        back.fromStream(stream);
    };
    const auto writeAll = [&] {
        stream.moveWriteCursor(0);
        items.write(stream);
    };

    std::vector<double> decodeRatio, writeRatio, baseNs, decodeNs, writeNs;
    for (int r = 0; r < kRepetitions; ++r) {
        readWords();
        const double base = bench::timed(readWords);

        decodeAll();
        Channels previous = back;
        const double decode = bench::timed(decodeAll);
        previous = Channels();
        if (back.size() != items.size() || back.last()->toString() != items.last()->toString()) {
            std::fprintf(stderr, "decoded channels differ\n");
            return 2;
        }

        writeAll();
        const double write = bench::timed(writeAll);
        if (stream.size() != wordCount) {
            std::fprintf(stderr, "written channels differ in size\n");
            return 2;
        }

        decodeRatio.push_back(decode / base);
        writeRatio.push_back(write / base);
        baseNs.push_back(base);
        decodeNs.push_back(decode);
        writeNs.push_back(write);
    }

    std::printf(
        "%d channels, %d words (medians): int32 reads %.3f ms, decode %.3f ms, "
        "write %.3f ms\n",
        kChannels, wordCount, bench::median(baseNs) / 1e6, bench::median(decodeNs) / 1e6,
        bench::median(writeNs) / 1e6);
    bool ok = true;
    ok &= bench::checkRatio("decode through TLChannel::create / int32 reads",
                            bench::median(decodeRatio), 25.0);
    ok &= bench::checkRatio("write / int32 reads", bench::median(writeRatio), 8.0);
    return ok ? 0 : 1;
}
