// Same-run cost ratio of the Context's peer batch: 10,000 peerUpdated over
// 500 peers, then the one batch to 20 members, against 10,000 QMap
// insert-or-OR plus 500 x 20 direct virtual calls (target: at most 2x).
#include <QCoreApplication>
#include <QMap>

#include <cstdio>
#include <memory>
#include <vector>

#include "contextrig.h"
#include "tests/tl/core/benchutil.h"

using namespace rig;

namespace {

// With 10,000 reports over 500 peers, each peer is reported 20 times in a run, so both sides have
// to merge flags before they deliver.
constexpr int kReports = 10000;
constexpr int kPeers = 500;
constexpr int kMembers = 20;

class CountingMember : public ContextMember {
public:
    explicit CountingMember(Context* context) : ContextMember(context) {}
    void onPeerUpdated(RVPeerData* peer, int flags) override
    {
        // Both arguments go into the sum, so a delivery has to read the peer and the flags.
        sum += quintptr(peer) ^ quintptr(flags);
        ++calls;
    }
    quintptr sum = 0;
    int calls = 0;
};

RVPeerData* peerAt(int i)
{
    return token<RVPeerData>(i % kPeers);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    TestContext context;
    // Declared after the context, so the members are destroyed before the context they were built
    // with.
    std::vector<std::unique_ptr<CountingMember>> members;
    for (int i = 0; i < kMembers; ++i)
        members.push_back(std::make_unique<CountingMember>(&context));

    auto measured = [&] {
        // Peer 0 comes up at i = 0, 500, 1000 and so on. As 500 % 8 is 4, its flags alternate
        // between 1 and 16 and merge to 17.
        for (int i = 0; i < kReports; ++i)
            context.peerUpdated(peerAt(i), 1 << (i % 8));
        // No event loop runs here, so the posted batch is delivered by hand, inside the measured
        // time.
        QCoreApplication::sendPostedEvents();
    };

    // The same members, called directly through their base.
    std::vector<ContextMember*> direct;
    for (auto& member : members)
        direct.push_back(member.get());
    auto baseline = [&] {
        QMap<RVPeerData*, int> pending;
        for (int i = 0; i < kReports; ++i)
            pending[peerAt(i)] |= 1 << (i % 8);
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            for (ContextMember* member : direct)
                member->onPeerUpdated(it.key(), it.value());
        }
    };

    const bench::Samples samples = bench::inTurn(51, baseline, measured);
    const double ns = bench::median(samples.second);
    const double baseNs = bench::median(samples.first);
    // Both closures call the members, once per peer and run: 2 * 51 * 500 = 51,000 calls.
    const int expectedCalls = 2 * 51 * kPeers;
    if (members.front()->calls != expectedCalls) {
        std::printf("wrong delivery: %d calls per member, expected %d\n", members.front()->calls,
                    expectedCalls);
        // Exit code 2 tells a wrong call count from a missed target, which gives 1.
        return 2;
    }
    const double ratio = ns / baseNs;
    std::printf("peer batch: %.0f ns vs %.0f ns, ratio %.2f (target <= 2.0) %s\n", ns, baseNs,
                ratio, ratio <= 2.0 ? "ok" : "MISSED");
    return ratio <= 2.0 ? 0 : 1;
}
