// The signal that drops every client connection of the test server: both
// open connections close, the server goes on listening, a second signal
// with nothing open harms nothing, and the former handling comes back.

#include "tests/server/dropsignal.h"
#include "tests/server/testserver.h"

#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <memory>

using testserver::DropSignal;
using testserver::EventKind;
using testserver::TestServer;

namespace {

constexpr int kWait = 5000;

}  // namespace

class TestDropSignal : public QObject {
    Q_OBJECT

private slots:
    void signalClosesEveryConnection();
    void onlyOneAtATime();
};

void TestDropSignal::signalClosesEveryConnection()
{
    TestServer server;
    QVERIFY(server.start());
    std::unique_ptr<DropSignal> drop = std::make_unique<DropSignal>(server, SIGUSR1);
    QVERIFY(drop->isActive());

    QTcpSocket first;
    QTcpSocket second;
    for (QTcpSocket* socket : {&first, &second})
        socket->connectToHost(server.address(), server.port());
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::ConnectedState, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QAbstractSocket::ConnectedState, kWait);

    QCOMPARE(std::raise(SIGUSR1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QAbstractSocket::UnconnectedState, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, kWait);
    QCOMPARE(server.count(EventKind::Disconnected), 2);

    // Still listening: a client connects again.
    QTcpSocket again;
    again.connectToHost(server.address(), server.port());
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(again.state(), QAbstractSocket::ConnectedState, kWait);
    QCOMPARE(std::raise(SIGUSR1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(again.state(), QAbstractSocket::UnconnectedState, kWait);

    // Nothing open: the signal is noted and changes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, kWait);
    QCOMPARE(std::raise(SIGUSR1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        server.last(EventKind::Sent).detail.contains(QLatin1String("no open connection")), kWait);

    // Gone, it leaves the signal as it found it.
    drop.reset();
    struct sigaction now = {};
    QCOMPARE(::sigaction(SIGUSR1, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

void TestDropSignal::onlyOneAtATime()
{
    TestServer server;
    QVERIFY(server.start());
    DropSignal first(server, SIGUSR1);
    QVERIFY(first.isActive());
    {
        DropSignal second(server, SIGUSR2);
        QVERIFY(!second.isActive());
    }
    // The refused one took nothing from the first.
    QTcpSocket socket;
    socket.connectToHost(server.address(), server.port());
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 1, kWait);
    QCOMPARE(std::raise(SIGUSR1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kWait);
}

QTEST_GUILESS_MAIN(TestDropSignal)
#include "tst_dropsignal.moc"
