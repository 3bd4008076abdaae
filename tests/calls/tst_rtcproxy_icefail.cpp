/*
 * Joins two proxies in one process, with the test itself as the signalling channel, then releases
 * one and watches the other. Candidates cross through signal connections, while the offer and the
 * answer are carried by hand from the spies. The waits between steps run the event loop, because a
 * description arrives as a signal and the next call needs its payload.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"

using namespace crv;
using calls::RtcProxy;

// The whole road of a broken one-to-one connection: the other side goes away,
// WebRTC reports the ICE failure, and the proxy restarts ICE, offers again and
// keeps its renegotiation timer running.
class TestRtcProxyIceFailure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // OpenAL Soft reads this variable, so it is set before the call library starts; the null
        // backend needs no sound card.
        qputenv("ALSOFT_DRIVERS", "null");
        QVERIFY(calls::initializeCallLibrary());
    }
    void cleanupTestCase() { calls::cleanupCallLibrary(); }
    void iceFailsAfterThePeerLeaves();
};

void TestRtcProxyIceFailure::iceFailsAfterThePeerLeaves()
{
    // Differs from the 5000 written at the end, so the interval check shows that the timer took
    // its value from here.
    calls::callsTimings().renegotiation = 200;
    CallEntity call;
    call.setCallType(Audio);
    call.setMediaRole(Participant);
    RtcProxy a(P2P);
    RtcProxy b(P2P);
    connect(&a, &RtcProxy::candidateReady, &b,
            [&](const QString& payload) { b.addRemoteCandidate(payload); });
    connect(&b, &RtcProxy::candidateReady, &a,
            [&](const QString& payload) { a.addRemoteCandidate(payload); });
    QSignalSpy offers(&a, &RtcProxy::offerReady);
    QSignalSpy answers(&b, &RtcProxy::answerReady);
    QSignalSpy connected(&a, &RtcProxy::connected);
    QSignalSpy errors(&a, &RtcProxy::error);
    QVERIFY(a.createConnection(call));
    QVERIFY(b.createConnection(call));
    a.createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);
    QVERIFY(b.setRemoteDescription(offers.first().first().toString(), true));
    QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 10000);
    QVERIFY(a.setRemoteDescription(answers.first().first().toString(), false));
    QTRY_VERIFY_WITH_TIMEOUT(connected.size() == 1, 20000);

    // Drops the first offer, so an entry found later must be newer than this point.
    offers.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    b.releaseConnection();
    QTRY_VERIFY_WITH_TIMEOUT(a.isRenegotiating(), 120000);
    qInfo("ICE failure reported %lld ms after the peer left", elapsed.elapsed());
    QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);
    QVERIFY(!a.isRemoteDescriptionSet());
    QTimer* timer = nullptr;
    // The assignment sits inside the polled expression, so the lookup is repeated until the timer
    // exists.
    QTRY_VERIFY_WITH_TIMEOUT((timer = a.findChild<QTimer*>()) != nullptr, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        timer && timer->isActive(),
        qPrintable(QStringLiteral("state %1, errors %2").arg(a.state()).arg(errors.size())), 5000);
    QCOMPARE(timer->interval(), 200);
    calls::callsTimings().renegotiation = 5000;
}

QTEST_GUILESS_MAIN(TestRtcProxyIceFailure)
#include "tst_rtcproxy_icefail.moc"
