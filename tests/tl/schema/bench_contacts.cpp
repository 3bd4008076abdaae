// The contact list as a context receives it at start: a TL_contacts of N
// contacts and N users (full user records with a photo, status and link),
// decoded through TLContacts::create at N = 5,000 and N = 50,000 in one run.
// Each repetition decodes both sizes, each right after one untimed run of
// itself; the median times and their ratio are printed with the target.
// Exits 1 when the 50,000 case takes more than 12 times the 5,000 case.

#include "app/core/heaptuning.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

constexpr int kSmall = 5000;
constexpr int kLarge = 50000;
constexpr int kRepetitions = 9;
constexpr double kTarget = 12.0;

TLstream contactsOf(int count)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLContact>> contacts;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    contacts.reserve(count);
    users.reserve(count);
    for (int i = 0; i < count; ++i) {
        tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> groups;
        groups.append(quint64(i % 4));
        contacts.append(
            QSharedPointer<tl::TL_contact>::create(i, TLBool(i % 2 == 0), TLBool(false), groups));
        users.append(QSharedPointer<tl::TL_user>::create(
            i, 1, TLstring("Firstname"), TLstring("Lastname"), TLstring("username"),
            quint64(i) << 32 | 7, TLstring("+10000000000"), TLstring("user@example.org"),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusRecently>::create(),
            QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(i % 3 == 0),
                                                          TLBool(false)),
            TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
    }
    const tl::contacts::TL_contacts list(contacts, users, {});
    TLstream stream;
    list.write(stream);
    return stream;
}

}  // namespace

int main()
{
    // As the program does at start-up.
    crv::tuneHeapForLargeTrees();
    TLstream small = contactsOf(kSmall);
    TLstream large = contactsOf(kLarge);

    const auto decoder = [](TLstream& stream, int expected) {
        return [&stream, expected] {
            stream.moveReadCursor(0);
            const QSharedPointer<tl::contacts::TLContacts> read =
                tl::contacts::TLContacts::create(stream);
            const auto* list = read->asContacts();
            if (!list || list->users.size() != expected || list->contacts.size() != expected ||
                stream.readCursor() != stream.size()) {
                std::fprintf(stderr, "decoded contacts differ\n");
                std::exit(2);
            }
        };
    };
    const auto decodeSmall = decoder(small, kSmall);
    const auto decodeLarge = decoder(large, kLarge);

    std::vector<double> smallNs, largeNs, ratios;
    for (int r = 0; r < kRepetitions; ++r) {
        decodeSmall();
        const double s = bench::timed(decodeSmall);
        decodeLarge();
        const double l = bench::timed(decodeLarge);
        smallNs.push_back(s);
        largeNs.push_back(l);
        ratios.push_back(l / s);
    }

    const double ratio = bench::median(ratios);
    std::printf(
        "TL_contacts decode (medians): %d contacts %.3f ms (%d words), %d contacts "
        "%.3f ms (%d words)\n",
        kSmall, bench::median(smallNs) / 1e6, small.size(), kLarge, bench::median(largeNs) / 1e6,
        large.size());
    const bool ok = bench::checkRatio("decode 50,000 / decode 5,000", ratio, kTarget);
    return ok ? 0 : 1;
}
