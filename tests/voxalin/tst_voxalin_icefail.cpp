// ICE failure: its error line and event, and renegotiation requests passed
// on only while ICE is failed.
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

#include "tests/voxalin/voxalinfixture.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

QString iceUfrag(const std::string& sdp)
{
    const auto match = QRegularExpression("a=ice-ufrag:(\\S+)").match(QString::fromStdString(sdp));
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

class TestVoxalinIceFailure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(Initialize(&recordLog, false, false)); }
    void cleanupTestCase() { Cleanup(); }
    void iceFailureAndRenegotiation();
};

void TestVoxalinIceFailure::iceFailureAndRenegotiation()
{
    // A pair whose only candidate points at a port nobody answers on.
    RtcConnectionOptions options;
    options.continualIceGathering = false;
    ScopedConnection c(options);
    ScopedConnection d(options);
    c->createPeerConnection(0);
    d->createPeerConnection(0);
    c->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(c.events->count("offer") == 1, 10000);
    d->setRemoteDescription(c.events->last("offer"), true);
    d->createAnswer();
    QTRY_VERIFY_WITH_TIMEOUT(d.events->count("answer") == 1, 10000);
    c->setRemoteDescription(d.events->last("answer"), false);

    quint16 deadPort = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        deadPort = probe.localPort();
    }
    const int failedBefore =
        countLog("PeerConnectionManager::OnIceConnectionChange() ICE connection failed", 2);
    c->setIceCandidate("candidate:1 1 udp 2122260223 127.0.0.1 " + std::to_string(deadPort) +
                           " typ host generation 0",
                       0);
    QTRY_VERIFY_WITH_TIMEOUT(c.events->count("icefailed") == 1, 30000);
    QCOMPARE(countLog("PeerConnectionManager::OnIceConnectionChange() ICE connection failed", 2),
             failedBefore + 1);
    QCOMPARE(c.events->count("connected"), 0);

    // While ICE is failed, WebRTC's renegotiation request reaches the host.
    const int renegotiationLogged = countLog("PeerConnectionManager::OnRenegotiationNeeded()", 0);
    c->restartIce();
    QTRY_VERIFY_WITH_TIMEOUT(c.events->count("renegotiation") == 1, 5000);
    QCOMPARE(countLog("PeerConnectionManager::OnRenegotiationNeeded()", 0),
             renegotiationLogged + 1);
    // The offer made while ICE is failed asks for new credentials.
    const QString firstUfrag = iceUfrag(c.events->last("offer"));
    c->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(c.events->count("offer") == 2, 10000);
    QVERIFY(iceUfrag(c.events->last("offer")) != firstUfrag);
}

QTEST_GUILESS_MAIN(TestVoxalinIceFailure)
#include "tst_voxalin_icefail.moc"
