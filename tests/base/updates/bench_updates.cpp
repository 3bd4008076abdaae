// Same-run cost ratios of the update streams:
// - seq ordering: 100,000 updates in containers of 1,000, seqs shuffled
//   within windows of 500, through the processor, against a std::map insert
//   and ordered walk of the same seqs, container by container (target: at
//   most 2x);
// - a difference of 10,000 updates applied by the user stream of a Context,
//   against the dispatcher's process of the same updates alone (target: at
//   most 1.2x).

#include "base/updates/updatesprocessor.h"
#include "base/updates/userupdateshandler.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace up = tl::updates;

namespace {

constexpr int kUpdates = 100000;
constexpr int kContainer = 1000;
constexpr int kWindow = 500;
constexpr int kRounds = 31;
constexpr int kDifference = 10000;

using UpdatePtr = QSharedPointer<up::TLUserUpdate>;

// What both sides do with an update in its turn.
inline quintptr touch(const UpdatePtr& update)
{
    return quintptr(update.data());
}

class BenchStream : public crv::base::UpdatesProcessor<up::TLUserUpdate> {
public:
    BenchStream() { localSeq_ = 0; }
    void applyUpdate(const UpdatePtr& update) override
    {
        sum += touch(update);
        ++applied;
    }
    void onGapTimeout() override {}
    qint32 localSeq() const { return localSeq_; }

    quintptr sum = 0;
    int applied = 0;
};

// The user stream of a Context applies a whole difference reply; the
// baseline hands the same updates to the dispatcher one by one. Deleting ids
// that are not loaded is a silent handler that still looks the messages up.
int differenceFigure()
{
    QTemporaryDir storage;
    crv::config::setStorageRootPath(storage.path());
    rig::TestContext context(7);
    context.initialize();
    crv::base::UserUpdatesHandler* stream = context.userUpdatesHandler();

    auto difference = QSharedPointer<up::TL_userDifference>::create();
    difference->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    difference->state = QSharedPointer<up::TL_userState>::create(kDifference, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < kDifference; ++i) {
        tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>> ids;
        ids.append(tl::core::TLint(i + 1));
        difference->updates.append(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
            7, QSharedPointer<tl::TL_peerUser>::create(5), ids, i + 1));
    }
    const QSharedPointer<up::TLUserDifference> reply = difference;

    bool wrong = false;
    auto subject = [&] {
        stream->clearState();
        QElapsedTimer timer;
        timer.start();
        stream->onUpdatesDifference(reply);
        const qint64 ns = timer.nsecsElapsed();
        wrong = wrong || stream->localSeq() != kDifference;
        return ns;
    };
    auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        for (const auto& update : std::as_const(difference->updates))
            stream->process(update.data());
        return timer.nsecsElapsed();
    };
    const bench::Result result = bench::compare(kRounds, subject, baseline);
    if (wrong) {
        std::printf("difference not applied\n");
        return 2;
    }
    return bench::report("a difference of 10,000 updates", result, 1.2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    // Seqs 1..100,000, each window of 500 in random order.
    std::vector<qint32> seqs(kUpdates);
    for (int i = 0; i < kUpdates; ++i)
        seqs[i] = i + 1;
    std::mt19937 random(42);
    for (int i = 0; i < kUpdates; i += kWindow)
        std::shuffle(seqs.begin() + i, seqs.begin() + i + kWindow, random);
    std::vector<UpdatePtr> updates(kUpdates);
    for (int i = 0; i < kUpdates; ++i)
        updates[i] = QSharedPointer<up::TL_userUpdateEmpty>::create(1, seqs[i]);

    bool wrong = false;
    auto subject = [&] {
        BenchStream stream;
        QElapsedTimer timer;
        timer.start();
        for (int c = 0; c < kUpdates; c += kContainer) {
            for (int i = c; i < c + kContainer; ++i)
                stream.addUpdate(seqs[i], updates[i]);
            stream.processPending(false);
        }
        const qint64 ns = timer.nsecsElapsed();
        bench::keep(stream.sum);
        wrong = wrong || stream.applied != kUpdates || stream.localSeq() != kUpdates;
        return ns;
    };
    auto baseline = [&] {
        quintptr sum = 0;
        QElapsedTimer timer;
        timer.start();
        for (int c = 0; c < kUpdates; c += kContainer) {
            std::map<qint32, UpdatePtr> held;
            for (int i = c; i < c + kContainer; ++i)
                held[seqs[i]] = updates[i];
            for (const auto& entry : held)
                sum += touch(entry.second);
        }
        const qint64 ns = timer.nsecsElapsed();
        bench::keep(sum);
        return ns;
    };

    const bench::Result result = bench::compare(kRounds, subject, baseline);
    if (wrong) {
        std::printf("wrong order: not every update applied once\n");
        return 2;
    }
    const int ordering = bench::report("100,000 updates in containers of 1,000", result, 2.0);
    return std::max(ordering, differenceFigure());
}
