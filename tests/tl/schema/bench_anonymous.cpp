// Decoding grows linearly: boxed vectors of N anonymous users and N private
// anonymous groups (8 metadata entries each), and a subcategory map of N
// random keys, at N = 2,000 and N = 20,000 in the same run. Each repetition
// times both sizes back to back after one untimed run; the median time
// ratios are printed with their targets. Exits 1 when a target is missed.

#include "app/core/heaptuning.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/users.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace an = tl::anonymous;
namespace cat = tl::categories;

constexpr int kSmall = 2000;
constexpr int kLarge = 20000;
constexpr int kRepetitions = 9;
constexpr double kVectorTarget = 12.0;
constexpr double kMapTarget = 15.0;

using Users = tl::core::TLTypeBoxed<tl::core::TLptrVector<an::TLAnonymousUser>>;
using Chats = tl::core::TLTypeBoxed<tl::core::TLptrVector<an::TLAnonymousChat>>;
using SubcategoryMap =
    tl::core::TLTypeBoxed<tl::core::TLptrMap<TLlong, cat::TLOrganizationSubcategories>>;

// Users and chats, one of each per item, in one stream.
TLstream anonymousWords(int count)
{
    Users users;
    Chats chats;
    for (int i = 0; i < count; ++i) {
        users.append(QSharedPointer<an::TL_anonymousUser>::create(
            quint64(i) + 1, TLstring(QStringLiteral("user %1").arg(i)),
            QSharedPointer<tl::TL_accountTypeRegular>::create()));
        tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>> meta;
        for (int k = 0; k < 8; ++k)
            meta.insert(TLstring(QStringLiteral("key%1").arg(k)),
                        TLstring(QStringLiteral("value %1").arg(i + k)));
        chats.append(QSharedPointer<an::TL_anonymousChatGroupPrivate>::create(
            quint64(i) + 1, TLstring(QStringLiteral("group %1").arg(i)),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_roleRegular>::create(),
            QSharedPointer<an::TL_anonymousChatStateNormal>::create(), 12, 3, TLstring("token"),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), true,
            TLstring("call"), meta));
    }
    TLstream stream;
    users.write(stream);
    chats.write(stream);
    return stream;
}

TLstream mapWords(int count, std::mt19937_64& random)
{
    SubcategoryMap map;
    while (map.size() < count) {
        auto values = QSharedPointer<cat::TL_organizationSubcategories>::create();
        values->values.append(QSharedPointer<cat::TL_organizationSubcategory>::create(
            TLlong(quint64(map.size())), 0, TLstring("s")));
        map.insert(TLlong(random()), values);
    }
    TLstream stream;
    map.write(stream);
    return stream;
}

void decodeAnonymous(const TLstream& words, int count)
{
    TLstream stream = words;
    Users users;
    Chats chats;
    users.fromStream(stream);
    chats.fromStream(stream);
    if (users.size() != count || chats.size() != count)
        std::abort();
}

void decodeMap(const TLstream& words, int count)
{
    TLstream stream = words;
    SubcategoryMap map;
    map.fromStream(stream);
    if (map.size() != count)
        std::abort();
}

double ratio(const std::function<void()>& small, const std::function<void()>& large)
{
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        small();
        const qint64 smallNs = bench::timed(small);
        large();
        const qint64 largeNs = bench::timed(large);
        ratios.push_back(double(largeNs) / double(std::max<qint64>(smallNs, 1)));
    }
    return bench::median(ratios);
}

}  // namespace

int main()
{
    // As the program does at start-up.
    crv::tuneHeapForLargeTrees();
    const TLstream smallAnon = anonymousWords(kSmall);
    const TLstream largeAnon = anonymousWords(kLarge);
    std::mt19937_64 random(20261221);
    const TLstream smallMap = mapWords(kSmall, random);
    const TLstream largeMap = mapWords(kLarge, random);

    const double vectors = ratio([&] { decodeAnonymous(smallAnon, kSmall); },
                                 [&] { decodeAnonymous(largeAnon, kLarge); });
    const double maps =
        ratio([&] { decodeMap(smallMap, kSmall); }, [&] { decodeMap(largeMap, kLarge); });

    std::printf("anonymous users and chats, %d against %d: %.2fx (target at most %.0fx)\n", kLarge,
                kSmall, vectors, kVectorTarget);
    std::printf("subcategory map, %d against %d keys: %.2fx (target at most %.0fx)\n", kLarge,
                kSmall, maps, kMapTarget);
    return vectors <= kVectorTarget && maps <= kMapTarget ? 0 : 1;
}
