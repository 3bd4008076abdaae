// The signal controls of the test program: each signal runs its own action
// on the event loop, once per burst of signals, a signal already taken is
// refused, and the former handling comes back when the action goes.

#include "tests/server/signalaction.h"

#include <QTest>

#include <csignal>
#include <memory>

using testserver::SignalAction;

namespace {

constexpr int kWait = 5000;

}  // namespace

class TestSignalAction : public QObject {
    Q_OBJECT

private slots:
    void signalsRunTheirOwnActions();
    void aSignalTakenOnce();
};

void TestSignalAction::signalsRunTheirOwnActions()
{
    int first = 0;
    int second = 0;
    auto one = std::make_unique<SignalAction>(SIGUSR2, [&first] { ++first; });
    auto two = std::make_unique<SignalAction>(SIGUSR1, [&second] { ++second; });
    QVERIFY(one->isActive());
    QVERIFY(two->isActive());

    QCOMPARE(std::raise(SIGUSR2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(first, 1, kWait);
    QCOMPARE(second, 0);
    QCOMPARE(std::raise(SIGUSR1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(second, 1, kWait);
    QCOMPARE(first, 1);
    QCOMPARE(std::raise(SIGUSR2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(first, 2, kWait);

    // Gone, each leaves its signal as it found it.
    one.reset();
    two.reset();
    for (int signalNumber : {SIGUSR1, SIGUSR2}) {
        struct sigaction now = {};
        QCOMPARE(::sigaction(signalNumber, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_DFL);
    }
}

void TestSignalAction::aSignalTakenOnce()
{
    int runs = 0;
    SignalAction first(SIGUSR2, [&runs] { ++runs; });
    QVERIFY(first.isActive());
    {
        SignalAction second(SIGUSR2, [] { QFAIL("the second action ran"); });
        QVERIFY(!second.isActive());
    }
    // The refused one took nothing away.
    QCOMPARE(std::raise(SIGUSR2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, kWait);
}

QTEST_GUILESS_MAIN(TestSignalAction)
#include "tst_signalaction.moc"
