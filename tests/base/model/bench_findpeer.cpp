// Looking a peer up among 10,000 against a plain map find with the same keys:
// the model's lookup should stay within 1.5 times that.

#include "base/model/rvmodel.h"
#include "base/values/peerid.h"
#include "tests/base/contextrig.h"
#include "tests/tl/core/benchutil.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTest>

#include <vector>

namespace {

constexpr int kPeers = 10000;
// One pass of ratio() makes 20 times 10,000, that is 200,000 lookups on each side.
constexpr int kRounds = 20;

// Users, chats and channels mixed, as the model holds them.
PeerId keyAt(int i)
{
    // For i = 4 this gives type 1 and id 1028. The ids rise by 7, so no two keys share one.
    return PeerId{qint8(i % 3), qint64(1000 + i * 7)};
}

}  // namespace

// Model, map and key list are filled once in initTestCase() and only read afterwards, so all the
// timings see the same 10,000 peers.
class BenchFindPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findPeer();
    void plainMapFind();
    void ratio();

private:
    // Sums what was found so that no lookup is optimised away.
    quintptr findAllInModel() const;
    quintptr findAllInMap() const;

    rig::TestContext context_;
    QMap<PeerId, void*> map_;
    QList<PeerId> keys_;
};

void BenchFindPeer::initTestCase()
{
    crv::base::RVModel* model = context_.model();
    for (int i = 0; i < kPeers; ++i) {
        const PeerId key = keyAt(i);
        keys_.append(key);
        // The map stores the pointer the model handed out, so both lookups must yield the same
        // address for a key.
        map_.insert(key, model->findOrCreatePeer(key.type, key.id));
    }
    // Checked before anything is timed: the sums agree only if the model finds again what it
    // created.
    QVERIFY(findAllInModel() == findAllInMap());
}

quintptr BenchFindPeer::findAllInModel() const
{
    const crv::base::RVModel* model = context_.model();
    quintptr sum = 0;
    for (const PeerId& key : keys_)
        sum += quintptr(model->findPeer(key.type, key.id));
    return sum;
}

quintptr BenchFindPeer::findAllInMap() const
{
    quintptr sum = 0;
    for (const PeerId& key : keys_) {
        const auto found = map_.constFind(key);
        if (found != map_.constEnd())
            sum += quintptr(*found);
    }
    return sum;
}

void BenchFindPeer::findPeer()
{
    quintptr sum = 0;
    QBENCHMARK
    {
        sum += findAllInModel();
    }
    QVERIFY(sum != 0);
}

void BenchFindPeer::plainMapFind()
{
    quintptr sum = 0;
    QBENCHMARK
    {
        sum += findAllInMap();
    }
    QVERIFY(sum != 0);
}

// Both in one run, alternated, the best of seven.
void BenchFindPeer::ratio()
{
    // Index 0 is the model, index 1 the plain map, here and in the arrays below.
    std::vector<qint64> passes[2];
    quintptr sums[2] = {0, 0};
    for (int pass = 0; pass < 7; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRounds; ++i)
            sums[0] += findAllInModel();
        passes[0].push_back(timer.nsecsElapsed());
        timer.restart();
        for (int i = 0; i < kRounds; ++i)
            sums[1] += findAllInMap();
        passes[1].push_back(timer.nsecsElapsed());
    }
    // The fastest pass is the one least disturbed by other work on the machine.
    const qint64 best[2] = {bench::minimum(passes[0]), bench::minimum(passes[1])};
    QCOMPARE(sums[0], sums[1]);
    const double lookups = double(kRounds) * kPeers;
    // At least 1 ns in the divisor, so a timer that reads zero cannot cause a division by zero.
    const double ratio = double(best[0]) / double(qMax<qint64>(best[1], 1));
    qInfo("findPeer %.1f ns, plain map find %.1f ns, ratio %.2f (limit 1.5)",
          double(best[0]) / lookups, double(best[1]) / lookups, ratio);
    QVERIFY2(ratio <= 1.5, qPrintable(QString::number(ratio)));
}

QTEST_MAIN(BenchFindPeer)
#include "bench_findpeer.moc"
