// Decoding the full information of a conference call with 1,000
// participants, against a baseline in the same run: reading the same number
// of words with readOneUnit plus one new/delete per object decoded, each of
// that object's own size (its class and the counts that QSharedPointer::create
// keeps in the same block), all alive until the end, as the decoded tree is.
// Each repetition times both back to back after one untimed run; the median
// ratio is printed with its target. Exits 1 when the target is missed. For
// comparison it also prints the ratio against blocks of 24 bytes, whose
// allocator path is cheaper than that of the larger participant states.

#include "app/core/heaptuning.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userid.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;

namespace {

namespace conf = tl::calls::conference;

constexpr int kParticipants = 1000;
constexpr int kRepetitions = 15;
constexpr int kRunsPerTiming = 20;
constexpr double kTarget = 3.0;

// The info, its call with four nested objects, the entities, and per
// participant the participant, its user id and its state.
constexpr int kObjects = 1 + 5 + 1 + 3 * kParticipants;

TLstream fullInfoWords()
{
    auto info = QSharedPointer<conf::TL_conferenceCallFullInfo>::create();
    info->basicInfo = QSharedPointer<conf::TL_conferenceCall>::create(
        1, TLlong(2), QSharedPointer<conf::TL_conferencePeerChat>::create(7),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(9), 100,
        QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(true, false), false,
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    for (int i = 0; i < kParticipants; ++i) {
        auto bit = [i](int b) { return TLBool(((i >> b) & 1) != 0); };
        info->participants.append(QSharedPointer<conf::TL_conferenceCallParticipant>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(i + 1),
            QSharedPointer<conf::TL_callParticipantState>::create(
                bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7), bit(8), bit(9))));
    }
    info->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    info->version = 3;
    TLstream stream;
    info->write(stream);
    return stream;
}

void decode(const TLstream& words)
{
    TLstream stream = words;
    const auto info = conf::TLConferenceCallFullInfo::create(stream);
    if (info->asConferenceCallFullInfo()->participants.size() != kParticipants ||
        stream.readCursor() != stream.size())
        std::abort();
}

// What QSharedPointer::create allocates for a T: the counts and the deleter,
// then the object.
template <class T>
constexpr std::size_t blockSize()
{
    return 2 * sizeof(int) + sizeof(void*) + sizeof(T);
}

// The blocks of the decoded tree, in reading order.
std::vector<std::size_t> treeBlocks()
{
    std::vector<std::size_t> sizes = {
        blockSize<conf::TL_conferenceCallFullInfo>(),
        blockSize<conf::TL_conferenceCall>(),
        blockSize<conf::TL_conferencePeerChat>(),
        blockSize<conf::TL_conferenceParticipantId>(),
        blockSize<conf::TL_conferenceCallTypeModerated>(),
        blockSize<conf::TL_conferenceCallServiceJanus>(),
    };
    for (int i = 0; i < kParticipants; ++i) {
        sizes.push_back(blockSize<conf::TL_conferenceCallParticipant>());
        sizes.push_back(blockSize<tl::TL_corvantoUserId>());
        sizes.push_back(blockSize<conf::TL_callParticipantState>());
    }
    sizes.push_back(blockSize<tl::TL_mentionedUserEntities>());
    if (sizes.size() != std::size_t(kObjects))
        std::abort();
    return sizes;
}

volatile quint32 sink;

// The least a decoder of the tree does: every word read once, every object
// allocated, kept until the whole reply is read, then freed.
void baseline(const TLstream& words, const std::vector<std::size_t>& sizes,
              std::vector<void*>& blocks)
{
    TLstream stream = words;
    quint32 sum = 0;
    const int count = stream.size();
    for (int i = 0; i < count; ++i)
        sum += static_cast<quint32>(stream.readOneUnit());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        void* block = ::operator new(sizes[i]);
        *static_cast<quint32*>(block) = sum + quint32(i);
        blocks[i] = block;
    }
    for (void* block : blocks) {
        sum += *static_cast<quint32*>(block);
        ::operator delete(block);
    }
    sink = sum;
}

double medianRatio(const TLstream& words, const std::vector<std::size_t>& sizes)
{
    std::vector<void*> blocks(sizes.size());
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        decode(words);
        baseline(words, sizes, blocks);
        const qint64 base = bench::timed([&] { baseline(words, sizes, blocks); }, kRunsPerTiming);
        const qint64 full = bench::timed([&] { decode(words); }, kRunsPerTiming);
        ratios.push_back(double(full) / double(std::max<qint64>(base, 1)));
    }
    return bench::median(ratios);
}

}  // namespace

int main()
{
    // As the program does at start-up.
    crv::tuneHeapForLargeTrees();
    const TLstream words = fullInfoWords();
    const std::vector<std::size_t> sizes = treeBlocks();
    const double ratio = medianRatio(words, sizes);
    const double small = medianRatio(words, std::vector<std::size_t>(sizes.size(), 24));
    std::size_t bytes = 0;
    for (std::size_t size : sizes)
        bytes += size;
    std::printf(
        "full info with %d participants (%d words, %d objects, %zu bytes) against reading the "
        "words and %d new/delete of the same sizes: %.2fx (target at most %.0fx); against "
        "blocks of 24 bytes: %.2fx\n",
        kParticipants, words.size(), kObjects, bytes, kObjects, ratio, kTarget, small);
    return ratio <= kTarget ? 0 : 1;
}
