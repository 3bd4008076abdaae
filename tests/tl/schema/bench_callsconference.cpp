// Decoding the full information of a conference call with 1,000
// participants, against a baseline in the same run: reading the same number
// of words with readOneUnit plus one new/delete per object decoded (all
// objects alive until the end, as the decoded tree is). Each
// repetition times both back to back after one untimed run; the median ratio
// is printed with its target. Exits 1 when the target is missed.

#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userid.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

qint64 timed(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRunsPerTiming; ++i)
        run();
    return timer.nsecsElapsed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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

struct Node {
    quint64 a = 0;
    quint64 b = 0;
    Node* next = nullptr;
};

volatile quint32 sink;

// The least a decoder of the tree does: every word read once, every object
// allocated, kept until the whole reply is read, then freed.
void baseline(const TLstream& words)
{
    TLstream stream = words;
    quint32 sum = 0;
    const int count = stream.size();
    for (int i = 0; i < count; ++i)
        sum += static_cast<quint32>(stream.readOneUnit());
    Node* head = nullptr;
    for (int i = 0; i < kObjects; ++i) {
        Node* node = new Node;
        node->a = sum + quint32(i);
        node->next = head;
        head = node;
    }
    while (head) {
        Node* next = head->next;
        sum += static_cast<quint32>(head->a);
        delete head;
        head = next;
    }
    sink = sum;
}

}  // namespace

int main()
{
    const TLstream words = fullInfoWords();
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        decode(words);
        baseline(words);
        const qint64 base = timed([&] { baseline(words); });
        const qint64 full = timed([&] { decode(words); });
        ratios.push_back(double(full) / double(std::max<qint64>(base, 1)));
    }
    const double ratio = median(ratios);
    std::printf(
        "full info with %d participants (%d words, %d objects) against reading the words "
        "and %d new/delete: %.2fx (target at most %.0fx)\n",
        kParticipants, words.size(), kObjects, kObjects, ratio, kTarget);
    return ratio <= kTarget ? 0 : 1;
}
