// One TL_transientUpdates of 1,000 canonical updates (every field set, nested
// objects real), the 37 classes in turn, read as the application manager
// reads an unsolicited container: a default-built container reading itself
// with fromStream, the tree released at the end. The baseline, in the same
// run, walks the same words by hand: one raw readOneUnit per word, and one
// QSharedPointer::create of a plain struct per object (the container, each
// update, each nested object), all alive until the end. Objects are where
// the words hold constructor ids (the canonical values are small numbers and
// short texts, never an id). Each repetition times both back to back after
// one untimed run; the median of the updates/s ratios is printed with its
// target. Exits 1 when the target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/transientupdates.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLstream;
namespace up = tl::updates;

namespace {

constexpr int kUpdates = 1000;
constexpr int kRepetitions = 15;
constexpr int kRunsPerTiming = 20;
constexpr double kTarget = 0.5;

volatile quint32 sink = 0;

// The canonical encodings of the factory's 37, in the generated table's order.
QList<const tl::testsupport::ModelCase*> transientCases()
{
    QList<const tl::testsupport::ModelCase*> out;
    for (const tl::testsupport::ModelCase& c : tl::testsupport::modelCases()) {
        if (qstrcmp(c.createLocation, "TLTransientUpdate::create") == 0)
            out.append(&c);
    }
    return out;
}

TLstream containerWords(const QList<const tl::testsupport::ModelCase*>& cases)
{
    up::TL_transientUpdates container;
    container.organizationId = 3;
    for (int i = 0; i < kUpdates; ++i) {
        const QSharedPointer<tl::core::RVLModel> made = cases[i % cases.size()]->make();
        container.updates.append(qSharedPointerDynamicCast<up::TLTransientUpdate>(made));
    }
    container.mentionedUserEntities = tl::testsupport::sample<tl::TL_mentionedUserEntities>();
    container.useq = 9;
    TLstream words;
    container.write(words);
    return words;
}

// Where the words hold a model constructor id.
std::vector<char> objectStarts(const TLstream& words)
{
    QSet<quint32> ids;
    for (const tl::testsupport::ModelCase& c : tl::testsupport::modelCases())
        ids.insert(c.id);
    std::vector<char> starts(size_t(words.size()), 0);
    for (int i = 0; i < words.size(); ++i)
        starts[size_t(i)] = ids.contains(static_cast<quint32>(words[i])) ? 1 : 0;
    return starts;
}

struct Plain {
    quint32 id = 0;
    quint32 words = 0;
};

void baseline(const TLstream& input, const std::vector<char>& starts, int objects)
{
    TLstream stream = input;
    std::vector<QSharedPointer<Plain>> alive;
    alive.reserve(size_t(objects));
    quint32 sum = 0;
    const int count = stream.size();
    for (int i = 0; i < count; ++i) {
        const quint32 word = static_cast<quint32>(stream.readOneUnit());
        sum += word;
        if (starts[size_t(i)]) {
            alive.push_back(QSharedPointer<Plain>::create());
            alive.back()->id = word;
        } else if (!alive.empty()) {
            ++alive.back()->words;
        }
    }
    sink = sum + alive.back()->words;
}

void decode(const TLstream& input)
{
    TLstream stream = input;
    const auto container = QSharedPointer<up::TL_transientUpdates>::create();
    container->fromStream(stream);
    if (container->updates.size() != kUpdates || stream.readCursor() != stream.size()) {
        std::fprintf(stderr, "decoded container differs\n");
        std::exit(2);
    }
    sink = static_cast<quint32>(container->updates.last()->organizationId().value);
}

}  // namespace

int main()
{
    const QList<const tl::testsupport::ModelCase*> cases = transientCases();
    if (cases.size() != 37) {
        std::fprintf(stderr, "expected 37 transient classes, found %lld\n",
                     static_cast<long long>(cases.size()));
        return 2;
    }
    const TLstream words = containerWords(cases);
    const std::vector<char> starts = objectStarts(words);
    const int objects = int(std::count(starts.begin(), starts.end(), 1));

    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        decode(words);
        baseline(words, starts, objects);
        const qint64 base = bench::timed([&] { baseline(words, starts, objects); }, kRunsPerTiming);
        const qint64 read = bench::timed([&] { decode(words); }, kRunsPerTiming);
        // Updates/s of the decode over updates/s of the baseline.
        ratios.push_back(double(base) / double(std::max<qint64>(read, 1)));
    }
    const double ratio = bench::median(ratios);
    const bool ok = ratio >= kTarget;
    std::printf("TL_transientUpdates of %d updates over the 37 classes: %lld words, %d objects\n",
                kUpdates, static_cast<long long>(words.size()), objects);
    std::printf("%-64s %5.2fx  (target >= %.1fx)  %s\n",
                "updates/s: fromStream / (readOneUnit per word + create per object)", ratio,
                kTarget, ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
