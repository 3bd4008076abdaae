// A user update container of difference size: a TL_userUpdates of 10,000
// TL_userUpdateReadHistory with user peers. Decoding it through
// TLUserUpdates::create and writing it are each measured against a baseline
// in the same run: as many readOneUnit (decoding) or operator<< (writing)
// calls as the container has words, plus one new/delete per object and one
// for the list of the updates (all alive until the end, as the decoded tree
// is; decoding includes releasing the tree). Each repetition times both
// sides back to back after one untimed run; the median ratios are printed
// with their target. Exits 1 when a target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/userupdates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLstream;
namespace up = tl::updates;

namespace {

constexpr int kUpdates = 10000;
constexpr int kRepetitions = 15;
constexpr double kTarget = 3.0;
// The container, its entities, and per update the update and its peer.
constexpr int kObjects = 2 + 2 * kUpdates;

volatile quint32 sink = 0;

QSharedPointer<up::TL_userUpdates> container()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLUserUpdate>> updates;
    updates.reserve(kUpdates);
    for (int i = 0; i < kUpdates; ++i) {
        updates.append(QSharedPointer<up::TL_userUpdateReadHistory>::create(
            7, QSharedPointer<tl::TL_peerUser>::create(1000 + i), 50 + i, -1, 100 + i));
    }
    return QSharedPointer<up::TL_userUpdates>::create(
        7, updates, QSharedPointer<tl::TL_mentionedUserEntities>::create());
}

struct Node {
    quint32 a = 0;
    Node* next = nullptr;
};

void allocations(quint32 sum)
{
    // The list of the updates: one block of kUpdates shared pointers.
    auto* list = new QSharedPointer<up::TLUserUpdate>[kUpdates];
    sum += quint32(quintptr(list));
    Node* head = nullptr;
    for (int i = 0; i < kObjects; ++i) {
        Node* node = new Node;
        node->a = sum + quint32(i);
        node->next = head;
        head = node;
    }
    while (head) {
        Node* next = head->next;
        sum += head->a;
        delete head;
        head = next;
    }
    delete[] list;
    sink = sum;
}

void readBaseline(const TLstream& words)
{
    TLstream stream = words;
    quint32 sum = 0;
    const int count = stream.size();
    for (int i = 0; i < count; ++i)
        sum += static_cast<quint32>(stream.readOneUnit());
    allocations(sum);
}

void writeBaseline(int count)
{
    TLstream stream;
    for (int i = 0; i < count; ++i)
        stream << i;
    allocations(static_cast<quint32>(stream.size()));
}

void decode(const TLstream& words)
{
    TLstream stream = words;
    const QSharedPointer<up::TLUserUpdates> read = up::TLUserUpdates::create(stream);
    const auto* list = read->asUserUpdates();
    if (!list || list->updates.size() != kUpdates || stream.readCursor() != stream.size()) {
        std::fprintf(stderr, "decoded container differs\n");
        std::exit(2);
    }
    sink = static_cast<quint32>(list->updates.last()->seq().value);
}

void encode(const up::TL_userUpdates& updates, int expected)
{
    TLstream stream;
    updates.write(stream);
    if (stream.size() != expected) {
        std::fprintf(stderr, "written container differs\n");
        std::exit(2);
    }
    sink = static_cast<quint32>(stream[stream.size() - 1]);
}

}  // namespace

int main()
{
    const QSharedPointer<up::TL_userUpdates> updates = container();
    TLstream words;
    updates->write(words);
    const int count = words.size();

    std::vector<double> readRatios, writeRatios;
    for (int i = 0; i < kRepetitions; ++i) {
        decode(words);
        readBaseline(words);
        const qint64 readBase = bench::timed([&] { readBaseline(words); });
        const qint64 read = bench::timed([&] { decode(words); });
        readRatios.push_back(double(read) / double(std::max<qint64>(readBase, 1)));

        encode(*updates, count);
        writeBaseline(count);
        const qint64 writeBase = bench::timed([&] { writeBaseline(count); });
        const qint64 write = bench::timed([&] { encode(*updates, count); });
        writeRatios.push_back(double(write) / double(std::max<qint64>(writeBase, 1)));
    }
    const double readRatio = bench::median(readRatios);
    const double writeRatio = bench::median(writeRatios);
    const bool readOk = readRatio <= kTarget;
    const bool writeOk = writeRatio <= kTarget;
    std::printf("TL_userUpdates of %d read-history updates: %d words, %d objects\n", kUpdates,
                count, kObjects);
    std::printf("%-56s %5.2fx  (target <= %.0fx)  %s\n",
                "decode / (readOneUnit per word + new/delete per object)", readRatio, kTarget,
                readOk ? "ok" : "MISSED");
    std::printf("%-56s %5.2fx  (target <= %.0fx)  %s\n",
                "write / (operator<< per word + new/delete per object)", writeRatio, kTarget,
                writeOk ? "ok" : "MISSED");
    return readOk && writeOk ? 0 : 1;
}
