// Relay-only ICE: with no server nothing is gathered; with a local TURN
// server only relayed candidates appear and the two sides still connect.
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <sys/prctl.h>
#include <sys/types.h>
#include <csignal>

#include "tests/voxalin/pairfixture.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

// A coturn server on 127.0.0.1 with one static user and no system
// configuration, stopped by its pid.
class LocalTurnServer {
public:
    // Ends the server with SIGTERM first; QProcess would kill a process that is still running when
    // it is destroyed.
    ~LocalTurnServer() { stop(); }

    // A port picked by binding and releasing it can be taken by another
    // program before the server binds it; the server then exits and another
    // port is tried.
    bool start(QString* error)
    {
        // Another attempt is made only when startOnce() reports that the process ended. Any other
        // failure, such as a missing program or no answer in time, ends the loop at once. The
        // error text is that of the last attempt.
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool exited = false;
            if (startOnce(error, &exited))
                return true;
            if (!exited)
                return false;
            stop();
        }
        return false;
    }

    // Sets exited only in the waiting loop. The earlier returns leave the caller's false in place,
    // so they are not retried.
    bool startOnce(QString* error, bool* exited)
    {
        if (!dir_.isValid()) {
            *error = "no temporary folder";
            return false;
        }
        QUdpSocket probe;
        // Port 0 lets the system pick a free port. The probe is closed again below so that the
        // server can bind the same one.
        if (!probe.bind(QHostAddress::LocalHost, 0)) {
            *error = "no free port";
            return false;
        }
        port_ = probe.localPort();
        probe.close();
        // UDP only (--no-tcp): a TCP listener on a port another program holds
        // makes the server retry its bind for ever without answering.
        const QStringList args = {"-n",
                                  "-L",
                                  "127.0.0.1",
                                  "-E",
                                  "127.0.0.1",
                                  "-p",
                                  QString::number(port_),
                                  "-a",
                                  "-u",
                                  "tester:secret",
                                  "-r",
                                  "brivola.test",
                                  "--allow-loopback-peers",
                                  "--no-cli",
                                  "--no-tcp",
                                  "--no-tls",
                                  "--no-dtls",
                                  "--no-rfc5780",
                                  "--no-software-attribute",
                                  "-m",
                                  "1",
                                  "--db",
                                  dir_.filePath("turndb"),
                                  "--pidfile",
                                  dir_.filePath("turnserver.pid"),
                                  "--log-file",
                                  "stdout",
                                  "--simple-log"};
        // Puts the error output in the same stream as the log, so the message for a failed start
        // contains both.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // The server goes with the test process, also when the test crashes.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start("turnserver", args);
        if (!process_.waitForStarted(5000)) {
            *error = "turnserver did not start: " + process_.errorString();
            return false;
        }
        // Ready once it answers a STUN binding request on its port.
        QUdpSocket client;
        client.bind(QHostAddress::LocalHost, 0);
        // A bare 20-byte STUN header: type 0001 for a binding request, length 0000, the fixed
        // magic cookie, and 12 bytes of transaction id.
        const QByteArray request = QByteArray::fromHex("000100002112a442") + QByteArray(12, 'b');
        QElapsedTimer timer;
        timer.start();
        // A loaded machine can take a while to start it.
        for (;;) {
            *exited = process_.state() != QProcess::Running;
            if (*exited || timer.elapsed() > 30000) {
                *error =
                    "turnserver not ready:\n" + QString::fromUtf8(process_.readAll().right(2000));
                return false;
            }
            // Sent again on every round, because a datagram that arrives before the server listens
            // is lost. Each round waits up to 200 ms for the answer.
            client.writeDatagram(request, QHostAddress::LocalHost, port_);
            if (client.waitForReadyRead(200) && client.hasPendingDatagrams()) {
                const QByteArray reply = client.receiveDatagram().data();
                // Type 0101 is the success response to a binding request, and 20 bytes is the size
                // of its header. Anything else is ignored and the loop goes on.
                if (reply.size() >= 20 && reply.mid(0, 2) == QByteArray::fromHex("0101"))
                    break;
            }
        }
        return true;
    }

    void stop()
    {
        // Also keeps kill() from being called with process id 0, which would signal the whole
        // process group of the test.
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        // Up to five seconds for an orderly end, then SIGKILL. Waiting again lets QProcess notice
        // the end, so that the object can start another process.
        if (!process_.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }

    quint16 port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

}  // namespace

// Both cases set relayOnly and differ in whether a server is given. The first proves that nothing
// is gathered by waiting for gathering to complete, and the second that each candidate found is a
// relayed one and that the two sides connect through it.
class TestVoxalinTurn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void relayOnlyWithoutServersGathersNothing();
    void relayOnlyThroughTurnServer();

private:
    LocalTurnServer turn_;
};

void TestVoxalinTurn::initTestCase()
{
    QVERIFY(Initialize(&recordLog, false, false));
    QString error;
    // Started once for the whole class. If it fails, the message carries the end of the server's
    // output.
    QVERIFY2(turn_.start(&error), qPrintable(error));
}

void TestVoxalinTurn::cleanupTestCase()
{
    // The library is cleaned up while the server still runs, so nothing loses its relay halfway.
    Cleanup();
    turn_.stop();
}

void TestVoxalinTurn::relayOnlyWithoutServersGathersNothing()
{
    RtcConnectionOptions options;
    options.continualIceGathering = false;  // so that gathering completes
    ScopedConnection c(options);
    c->createPeerConnection(0);
    auto turn = std::make_shared<TurnConfiguration>();
    turn->relayOnly = true;
    // Must come before createOffer(), which leads to gathering; the relay-only rule has to be in
    // place by then.
    c->setTurnConfiguration(turn);
    // The log is shared by the whole process, so both counts are taken beforehand and only the
    // difference matters.
    const int completeBefore = countLog("PeerConnectionManager::OnIceGatheringChange() state = 2");
    const int gatheredBefore = countLog("RtcConnectionImpl::OnIceCandidateReady() candidate:");
    c->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(c.events->count("offer") == 1, 10000);
    // The candidate count below means something only after gathering has completed; earlier, a
    // candidate could still be on its way.
    QTRY_VERIFY_WITH_TIMEOUT(
        countLog("PeerConnectionManager::OnIceGatheringChange() state = 2") > completeBefore,
        10000);
    QCOMPARE(countLog("RtcConnectionImpl::OnIceCandidateReady() candidate:"), gatheredBefore);
}

void TestVoxalinTurn::relayOnlyThroughTurnServer()
{
    Pair pair;
    RtcConnectionOptions options;
    pair.create(options);
    auto turn = std::make_shared<TurnConfiguration>();
    // The port is known only once the server has started. The user and password must match the
    // static user on its command line.
    turn->servers.push_back(
        {"turn:127.0.0.1:" + std::to_string(turn_.port()) + "?transport=udp", "tester", "secret"});
    turn->relayOnly = true;
    // Set for both sides before the offer, so neither gathers a candidate without the relay-only
    // rule.
    pair.setTurn(turn);

    pair.a->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(pair.eventsA.count("offer") == 1, 10000);
    // The flag tells the kind of description: true for the offer here, false for the answer below.
    pair.b->setRemoteDescription(pair.eventsA.last("offer"), true);
    pair.b->createAnswer();
    QTRY_VERIFY_WITH_TIMEOUT(pair.eventsB.count("answer") == 1, 10000);
    pair.a->setRemoteDescription(pair.eventsB.last("answer"), false);

    // pump() stands first, so it is called on every poll until both sides have reported connected
    // exactly once.
    QTRY_VERIFY_WITH_TIMEOUT(
        pair.pump() && pair.eventsA.count("connected") == 1 && pair.eventsB.count("connected") == 1,
        15000);
    int candidates = 0;
    for (RecordingEvents* events : {&pair.eventsA, &pair.eventsB})
        for (const Event& e : events->events())
            if (e.kind == "candidate") {
                ++candidates;
                // The type is part of the candidate's text, so a host or reflexive candidate from
                // either side fails here.
                QVERIFY2(e.text.find(" typ relay") != std::string::npos, e.text.c_str());
            }
    // Without this the loop above would also pass with no candidates at all.
    QVERIFY(candidates >= 2);
    pair.release();
}

QTEST_GUILESS_MAIN(TestVoxalinTurn)
#include "tst_voxalin_turn.moc"
