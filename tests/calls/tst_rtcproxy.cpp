/*
 * Exercises RtcProxy in two ways: as a pair of proxies that really connect within the process, and
 * as a single proxy whose library callbacks are called by hand. The pair passes offer, answer and
 * candidates as JSON payloads from one side's signals to the other's methods, without a server.
 * The flag functions are checked separately against tables of call settings. The library, the
 * facade, the call settings and the timings are shared by the whole process, so a test that
 * changes one of them puts it back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "calls/rtcproxy.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tests/calls/callsfacade.h"
#include "tests/support/logrecorder.h"

using namespace crv;
using calls::RtcProxy;
using testsupport::LogRecorder;

namespace {

// A subscription proxy that counts its renegotiation requests.
class SubscriptionProxy : public RtcProxy {
public:
    // The kind is fixed to VideoSub, and the id is what the proxy attaches to its signals.
    explicit SubscriptionProxy(tsubscriptionid id) : RtcProxy(VideoSub, id) {}
    // Replaces the request to the server by a count, so that the tests need no server to see it.
    void sendSubscribtionRenegotiationRequest() override { ++requests; }
    int requests = 0;
};

// Finds the timer as a child object of the proxy. The result is null while no timer exists, so
// callers test the pointer before asking whether the timer is active.
QTimer* renegotiationTimer(RtcProxy& proxy)
{
    return proxy.findChild<QTimer*>();
}

// Two one-to-one proxies in one process, with the candidates of each applied
// to the other as the call manager would.
struct ProxyPair {
    // The candidates are wired up before any connection exists, so none is lost once gathering
    // begins. Each payload goes across unchanged, which also checks that one proxy can read what
    // the other writes.
    ProxyPair() : a(P2P), b(P2P)
    {
        call.setCallType(Video);
        call.setMediaRole(Participant);
        QObject::connect(&a, &RtcProxy::candidateReady, &b,
                         [this](const QString& payload) { b.addRemoteCandidate(payload); });
        QObject::connect(&b, &RtcProxy::candidateReady, &a,
                         [this](const QString& payload) { a.addRemoteCandidate(payload); });
    }

    // Offer of A, answer of B, both applied; false when a step failed.
    bool negotiate()
    {
        // The spies must exist before the first step, since the descriptions arrive later through
        // the event loop. Both connections are created before the offer, so that B can already
        // take candidates when A starts to gather them.
        QSignalSpy offers(&a, &RtcProxy::offerReady);
        QSignalSpy answers(&b, &RtcProxy::answerReady);
        if (!a.createConnection(call) || !b.createConnection(call))
            return false;
        a.createOffer();
        if (!QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000))
            return false;
        offer = offers.first().first().toString();
        // Applying an offer is enough to make B produce its answer; there is no separate call for
        // it.
        if (!b.setRemoteDescription(offer, true))
            return false;
        if (!QTest::qWaitFor([&] { return !answers.isEmpty(); }, 10000))
            return false;
        answer = answers.first().first().toString();
        // True means that both descriptions were accepted, not that the two sides are connected;
        // callers wait for connected() after this.
        return a.setRemoteDescription(answer, false);
    }

    // Declared ahead of the proxies, so the call entity is destroyed after them.
    CallEntity call;
    RtcProxy a;
    RtcProxy b;
    QString offer;
    QString answer;
};

// A well-formed UDP candidate on the loopback address. The quoting in the JSON rows depends on it
// containing no quotes, and refusedRemoteCandidate() on it being UDP.
const QString kHostCandidate =
    QStringLiteral("candidate:1 1 udp 2122260223 127.0.0.1 40000 typ host generation 0");

}  // namespace

class TestRtcProxy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void payloads();
    void pairConnects();
    void faults_data();
    void faults();
    void creatingTwice();
    void refusedRemoteCandidate();
    void turnList();
    void libraryFlags_data();
    void libraryFlags();
    void peerConnectionFlags_data();
    void peerConnectionFlags();
    void desktopSourceExcludesTheMainWindow();
    void renegotiationOnIceFailure();
    void subscriptionAsksTheServer();
    void renegotiationNeededWhileConnected();
    void notStarted();

private:
    // Registered by address for the length of the run and unregistered in the cleanup. Its request
    // counter runs on from test to test, so a test that reads it sets it to zero first.
    callstest::CallsFacade facade_;
};

void TestRtcProxy::initTestCase()
{
    // No sound server: the audio tracks run on OpenAL Soft's null output.
    qputenv("ALSOFT_DRIVERS", "null");
    UiFacade::registerImplementation(&facade_);
    QVERIFY(calls::initializeCallLibrary());
}

void TestRtcProxy::cleanupTestCase()
{
    calls::cleanupCallLibrary();
    UiFacade::registerImplementation(nullptr);
}

void TestRtcProxy::payloads()
{
    // Comparing the text, not the parsed object, pins down the member order, the compact form and
    // the escapes: line ends become \r\n and quotes get a backslash. The empty tieBreaker is
    // written out as well.
    QCOMPARE(
        RtcProxy::sessionDescriptionPayload(QStringLiteral("v=0\r\ns=\"x\"\r\n"), true),
        QStringLiteral(R"({"isOffer":true,"sdpMessage":"v=0\r\ns=\"x\"\r\n","tieBreaker":""})"));
    QCOMPARE(RtcProxy::sessionDescriptionPayload(QStringLiteral("v=0"), false),
             QStringLiteral(R"({"isOffer":false,"sdpMessage":"v=0","tieBreaker":""})"));
    // The media index is written as a number, though reading also accepts a string, as the fault
    // rows show.
    QCOMPARE(RtcProxy::candidatePayload(kHostCandidate, 1),
             QStringLiteral(R"({"sdpCandidateAttribute":")") + kHostCandidate +
                 QStringLiteral(R"(","sdpMediaIndex":1})"));
}

void TestRtcProxy::pairConnects()
{
    ProxyPair pair;
    QSignalSpy connectedA(&pair.a, &RtcProxy::connected);
    QSignalSpy connectedB(&pair.b, &RtcProxy::connected);
    QSignalSpy renderersB(&pair.b, &RtcProxy::rendererChanged);
    QSignalSpy candidatesA(&pair.a, &RtcProxy::candidateReady);
    QVERIFY(pair.negotiate());
    // Exchanging the descriptions leaves the state at Created; Connected comes later, along with
    // the connected() signal awaited below.
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Created));
    QVERIFY(pair.a.isRemoteDescriptionSet());
    QVERIFY(pair.b.isRemoteDescriptionSet());

    // The offer payload: exactly three members, compact, in this order.
    QVERIFY2(pair.offer.startsWith(QStringLiteral(R"({"isOffer":true,"sdpMessage":"v=0\r\n)")),
             qPrintable(pair.offer.left(60)));
    QVERIFY(pair.offer.endsWith(QStringLiteral(R"(","tieBreaker":""})")));
    const QJsonObject offer = QJsonDocument::fromJson(pair.offer.toUtf8()).object();
    // Parsed keys come back sorted, so this shows which members exist but not their order in the
    // text; the prefix and suffix checks above cover that.
    QCOMPARE(offer.keys(), (QStringList{"isOffer", "sdpMessage", "tieBreaker"}));
    QVERIFY(pair.answer.startsWith(QStringLiteral(R"({"isOffer":false,"sdpMessage":"v=0)")));

    QTRY_VERIFY_WITH_TIMEOUT(connectedA.size() == 1 && connectedB.size() == 1, 20000);
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Connected));
    QCOMPARE(pair.b.state(), qint32(RtcProxy::Connected));
    // The fixed proxies send candidates with subscription id 0.
    QVERIFY(!candidatesA.isEmpty());
    QCOMPARE(candidatesA.first().at(1).value<tsubscriptionid>(), tsubscriptionid(0));
    const QJsonObject candidate =
        QJsonDocument::fromJson(candidatesA.first().first().toString().toUtf8()).object();
    QCOMPARE(candidate.keys(), (QStringList{"sdpCandidateAttribute", "sdpMediaIndex"}));

    // B shows A's video.
    QTRY_VERIFY_WITH_TIMEOUT(!renderersB.isEmpty(), 10000);
    const auto renderer = renderersB.first().at(0).value<voxalin::VideoRendererPtr>();
    QVERIFY(renderer);
    QCOMPARE(renderersB.first().at(1).value<voxalin::VideoRendererType>(), voxalin::RemoteVideo);
    // The announced renderer and the one the proxy keeps are the same object, so a late reader of
    // renderer() sees what the signal delivered.
    QCOMPARE(pair.b.renderer(voxalin::RemoteVideo), renderer);

    // Closing drops the renderer, emits closed() and keeps the library object.
    QSignalSpy closed(&pair.b, &RtcProxy::closed);
    renderersB.clear();
    pair.b.closeConnection();
    QVERIFY(closed.size() >= 1);
    QCOMPARE(pair.b.state(), qint32(RtcProxy::None));
    QVERIFY(!pair.b.isStarted());
    QVERIFY(!pair.b.isRemoteDescriptionSet());
    QCOMPARE(pair.b.recordMode(), qint32(voxalin::Off));
    // The getter is empty as soon as closeConnection() returns, while the notice to receivers may
    // still be on its way and is waited for.
    QVERIFY(!pair.b.renderer(voxalin::RemoteVideo));
    QTRY_VERIFY_WITH_TIMEOUT(!renderersB.isEmpty(), 5000);
    // The last notice counts, since it decides what a receiver goes on showing.
    QVERIFY(!renderersB.last().at(0).value<voxalin::VideoRendererPtr>());
    // Closed but not released: a new connection is refused until then.
    QVERIFY(!pair.b.createConnection(pair.call));
    pair.b.releaseConnection();
    // After the release the same proxy object can be used for another connection.
    QVERIFY(pair.b.createConnection(pair.call));
}

void TestRtcProxy::faults_data()
{
    // Chooses the method under test: true feeds the payload to setRemoteDescription(), false to
    // addRemoteCandidate().
    QTest::addColumn<bool>("description");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("numeric sdpMessage") << true << R"({"isOffer":true,"sdpMessage":5})" << false;
    QTest::newRow("no sdpMessage") << true << R"({"isOffer":true})" << false;
    QTest::newRow("empty sdpMessage") << true << R"({"sdpMessage":""})" << false;
    QTest::newRow("not JSON") << true << "v=0" << false;
    // The index may come as text: "1" is accepted like 1. A missing index is refused, so it does
    // not silently turn into 0.
    QTest::newRow("candidate index as a string")
        << false
        << QString(R"({"sdpCandidateAttribute":"%1","sdpMediaIndex":"1"})").arg(kHostCandidate)
        << true;
    QTest::newRow("candidate without index")
        << false << QString(R"({"sdpCandidateAttribute":"%1"})").arg(kHostCandidate) << false;
    QTest::newRow("candidate attribute not a string")
        << false << R"({"sdpCandidateAttribute":7,"sdpMediaIndex":0})" << false;
    // The bare candidate text is refused; it has to be wrapped in its JSON object.
    QTest::newRow("candidate not JSON") << false << kHostCandidate << false;
}

void TestRtcProxy::faults()
{
    QFETCH(bool, description);
    QFETCH(QString, payload);
    QFETCH(bool, accepted);
    CallEntity call;
    RtcProxy proxy(P2P);
    QSignalSpy answers(&proxy, &RtcProxy::answerReady);
    // The connection exists before the payload is applied, so a refusal comes from the payload and
    // not from a proxy that was not started.
    QVERIFY(proxy.createConnection(call));
    LogRecorder log;
    if (description) {
        QCOMPARE(proxy.setRemoteDescription(payload, true), accepted);
        QVERIFY(!proxy.isRemoteDescriptionSet());
        // The connection was not touched: the next offer applied is the
        // first one it answers.
        ProxyPair pair;
        // Just A of this pair is started, as a source of a valid offer. The candidates it sends to
        // B meet a proxy without a connection, which turns them down.
        QVERIFY(pair.a.createConnection(pair.call));
        QSignalSpy offers(&pair.a, &RtcProxy::offerReady);
        pair.a.createOffer();
        QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);
        QVERIFY(proxy.setRemoteDescription(offers.first().first().toString(), true));
        QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 10000);
        // A single answer shows that the refused payload had not started one of its own.
        QCOMPARE(answers.size(), 1);
    } else {
        QCOMPARE(proxy.addRemoteCandidate(payload), accepted);
        // The skip line belongs to candidates that were read correctly but not taken by the
        // library. A malformed payload is refused earlier, by the return value alone.
        QCOMPARE(log.count("candidate skipped"), 0);
    }
}

void TestRtcProxy::creatingTwice()
{
    CallEntity call;
    RtcProxy proxy(AudioRoom);
    QVERIFY(proxy.createConnection(call));
    LogRecorder log;
    QVERIFY(!proxy.createConnection(call));
    // The refused second call logs one line, and the first connection keeps its state.
    QCOMPARE(log.count("ERROR - calls::rtcproxy - createConnection(1) connection already exist\n"),
             1);
    QCOMPARE(proxy.state(), qint32(RtcProxy::Created));
}

void TestRtcProxy::refusedRemoteCandidate()
{
    const config::CallsConfig saved = config::callsConfig();
    config::CallsConfig noUdp = saved;
    // UDP is switched off before the connection is created, so the connection starts with the
    // setting that makes it turn the UDP candidate down.
    noUdp.setUdpEnabled(false);
    config::setCallsConfig(noUdp);
    CallEntity call;
    RtcProxy proxy(P2P);
    QVERIFY(proxy.createConnection(call));
    LogRecorder log;
    const QString payload = RtcProxy::candidatePayload(kHostCandidate, 0);
    // True although the candidate is skipped: the result says that the payload could be read, and
    // the log line tells what became of it.
    QVERIFY(proxy.addRemoteCandidate(payload));
    // Put back ahead of the log comparison, so that a mismatch there does not leave UDP off for
    // the tests that follow.
    config::setCallsConfig(saved);
    QCOMPARE(log.count("INFO - calls::rtcproxy - ==> candidate skipped ( [candidate] = " + payload +
                       " )\n"),
             1);
}

void TestRtcProxy::turnList()
{
    // A STUN "server" that only listens: the valid entry is in use when the
    // gathering sends it a binding request.
    QUdpSocket stun;
    // Port 0 lets the system pick a free port, which then goes into the server address below.
    QVERIFY(stun.bind(QHostAddress::LocalHost, 0));
    CallEntity call;
    RtcProxy proxy(P2P);
    QVERIFY(proxy.createConnection(call));
    LogRecorder log;
    const QString secret = QStringLiteral("do-not-log-this-credential");
    // The invalid entry stands first, so the request arriving at the socket shows that the rest of
    // the list is still used after it.
    proxy.setTurnConfiguration(
        {config::TurnConfig(QStringLiteral("http://bad"), QStringLiteral("user"), secret),
         config::TurnConfig(QStringLiteral("stun:127.0.0.1:%1").arg(stun.localPort()),
                            QStringLiteral("user"), secret)},
        false);
    QCOMPARE(log.count("ERROR - calls::rtcproxy - invalid turn config found\n"), 1);
    proxy.createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(stun.hasPendingDatagrams(), 10000);
    // Both entries carry the same credential, so this covers the line about the invalid entry as
    // well as anything logged while the valid one was applied and used.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestRtcProxy::libraryFlags_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("flags");
    // Outside a conference no flag is set. Within one, each kind gets Conference, and the
    // publisher gets Layering on top.
    QTest::newRow("one-to-one") << int(P2P) << false << 0 << 0;
    QTest::newRow("audio room") << int(AudioRoom) << true << 0 << int(calls::Conference);
    QTest::newRow("publisher") << int(VideoPublish) << true << 0
                               << int(calls::Conference | calls::Layering);
    QTest::newRow("broadcasting publisher")
        << int(VideoPublish) << true << int(base::ConferenceCallType::Broadcast)
        << int(calls::Conference | calls::Broadcast | calls::Layering);
    // The broadcast mode adds its flag to the publisher but not to the audio room, although the
    // call is the same.
    QTest::newRow("broadcast audio room")
        << int(AudioRoom) << true << int(base::ConferenceCallType::Broadcast)
        << int(calls::Conference);
    QTest::newRow("subscription") << int(VideoSub) << true << 0 << int(calls::Conference);
}

void TestRtcProxy::libraryFlags()
{
    QFETCH(int, kind);
    QFETCH(bool, conference);
    QFETCH(int, mode);
    QFETCH(int, flags);
    CallEntity call;
    call.setConference(conference);
    call.setConferenceParams(base::ConferenceCallParams(
        base::ConferenceCallType(base::ConferenceCallType::Type(mode), false, true), false));
    QCOMPARE(RtcProxy::libraryFlags(kind, call), flags);
}

void TestRtcProxy::peerConnectionFlags_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("callType");
    QTest::addColumn<int>("role");
    QTest::addColumn<quint32>("flags");
    const int broadcast = int(base::ConferenceCallType::Broadcast);
    // No camera here: the camera bit (2) appears only on the publisher, whose
    // camera section then holds a placeholder (0x10).
    QTest::newRow("one-to-one video")
        << int(P2P) << false << 0 << int(Video) << int(Participant) << quint32(0x5);
    QTest::newRow("one-to-one audio")
        << int(P2P) << false << 0 << int(Audio) << int(Participant) << quint32(0x15);
    QTest::newRow("one-to-one screen")
        << int(P2P) << false << 0 << int(Screen) << int(Participant) << quint32(0x25);
    // The kind alone is not enough: without the conference setting on the call, the audio room
    // gets no bits at all.
    QTest::newRow("conference kind outside a conference")
        << int(AudioRoom) << false << 0 << int(Video) << int(Participant) << quint32(0);
    QTest::newRow("audio room") << int(AudioRoom) << true << 0 << int(Video) << int(Participant)
                                << quint32(0x141);
    QTest::newRow("audio room, audio call")
        << int(AudioRoom) << true << 0 << int(Audio) << int(Participant) << quint32(0x151);
    // 0x1D6 is 0x1C0 with 0x10, 0x4 and 0x2 added. The audio call below drops these three and
    // keeps 0x1C0, and the broadcaster's 0x1D7 is this value with 0x1 added.
    QTest::newRow("publisher") << int(VideoPublish) << true << 0 << int(Video) << int(Participant)
                               << quint32(0x1D6);
    QTest::newRow("broadcasting publisher") << int(VideoPublish) << true << broadcast << int(Video)
                                            << int(Broadcaster) << quint32(0x1D7);
    QTest::newRow("publisher, audio call: no video, no placeholder bit")
        << int(VideoPublish) << true << 0 << int(Audio) << int(Participant) << quint32(0x1C0);
    // A viewer gets none of the capture bits: from the broadcaster's 0x1D7 the bits 0x10, 0x4 and
    // 0x2 go, which leaves 0x1C1.
    QTest::newRow("publisher of a viewer")
        << int(VideoPublish) << true << broadcast << int(Video) << int(Viewer) << quint32(0x1C1);
    // The screen call adds 0x20 to the video publisher's 0x1D6, the same step as between the
    // one-to-one rows.
    QTest::newRow("publisher, screen call")
        << int(VideoPublish) << true << 0 << int(Screen) << int(Participant) << quint32(0x1F6);
    QTest::newRow("publisher of a viewer, screen call: no capture")
        << int(VideoPublish) << true << 0 << int(Screen) << int(Viewer) << quint32(0x1C0);
    QTest::newRow("subscription") << int(VideoSub) << true << 0 << int(Video) << int(Participant)
                                  << quint32(0x100);
    QTest::newRow("subscription, audio call")
        << int(VideoSub) << true << 0 << int(Audio) << int(Participant) << quint32(0x110);
}

void TestRtcProxy::peerConnectionFlags()
{
    QFETCH(int, kind);
    QFETCH(bool, conference);
    QFETCH(int, mode);
    QFETCH(int, callType);
    QFETCH(int, role);
    QFETCH(quint32, flags);
    CallEntity call;
    call.setConference(conference);
    call.setCallType(callType);
    call.setMediaRole(role);
    // The parameters are set in every row, also outside a conference, where the expected flags
    // show that they have no effect.
    call.setConferenceParams(base::ConferenceCallParams(
        base::ConferenceCallType(base::ConferenceCallType::Type(mode), false, true), false));
    QCOMPARE(RtcProxy::peerConnectionFlags(kind, call), flags);
}

void TestRtcProxy::desktopSourceExcludesTheMainWindow()
{
    CallEntity call;
    call.setDesktopCaptureSourceId(voxalin::DesktopCaptureSourceId{0, 7, 0});
    RtcProxy proxy(P2P);
    facade_.windowNumberRequests = 0;
    // A call with a chosen source hands it over as the connection starts.
    QVERIFY(proxy.startConnection(call));
    QCOMPARE(facade_.windowNumberRequests, 1);
    proxy.setDesktopCaptureSource(voxalin::DesktopCaptureSourceId{1, 9, 0});
    // The window number is asked for anew with each source that is set, not remembered from the
    // first time.
    QCOMPARE(facade_.windowNumberRequests, 2);

    // Without an interface the stand-in answers 0 with its line.
    UiFacade::registerImplementation(nullptr);
    LogRecorder log;
    proxy.setDesktopCaptureSource(voxalin::DesktopCaptureSourceId{1, 9, 0});
    // Registered again before the comparisons, so that a mismatch does not leave later tests
    // without an interface.
    UiFacade::registerImplementation(&facade_);
    QCOMPARE(log.count("WARN - ui - UiFacade::mainWindowNumber: no interface registered\n"), 1);
    QCOMPARE(facade_.windowNumberRequests, 2);

    // Without a source nothing is asked.
    RtcProxy other(VideoPublish);
    QVERIFY(other.startConnection(CallEntity()));
    QCOMPARE(facade_.windowNumberRequests, 2);
}

void TestRtcProxy::renegotiationOnIceFailure()
{
    const qint32 saved = calls::callsTimings().renegotiation;
    // Set before the proxies are created; the timer's interval is compared with this value further
    // down. The old value returns at the end of the test.
    calls::callsTimings().renegotiation = 100;
    ProxyPair pair;
    QSignalSpy connected(&pair.a, &RtcProxy::connected);
    QVERIFY(pair.negotiate());
    QTRY_VERIFY_WITH_TIMEOUT(connected.size() == 1, 20000);
    QVERIFY(!renegotiationTimer(pair.a) || !renegotiationTimer(pair.a)->isActive());

    // The library reports the failure; WebRTC asks for renegotiation.
    QSignalSpy offers(&pair.a, &RtcProxy::offerReady);
    // B's connection is gone from here on, so A has no peer to reconnect to and the callbacks
    // called by hand decide its state.
    pair.b.releaseConnection();
    pair.a.OnIceFailed();
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Renegotiating));
    QVERIFY(pair.a.isRenegotiating());
    pair.a.OnRenegotiationNeeded();
    // While renegotiating, the request discards the old remote description, because the new offer
    // needs a new answer. In the connected state the same callback leaves it alone.
    QVERIFY(!pair.a.isRemoteDescriptionSet());
    QTRY_VERIFY_WITH_TIMEOUT(offers.size() >= 1, 10000);
    QVERIFY(offers.first().first().toString().startsWith(R"({"isOffer":true,)"));
    // The queued start ran: the timer repeats at the record's interval.
    QTRY_VERIFY_WITH_TIMEOUT(renegotiationTimer(pair.a) && renegotiationTimer(pair.a)->isActive(),
                             5000);
    QCOMPARE(renegotiationTimer(pair.a)->interval(), 100);
    QVERIFY(!renegotiationTimer(pair.a)->isSingleShot());

    // Ticks restart ICE while not connected: the state is set again.
    pair.a.OnDisconnected();
    // Disconnected is visible at once because the callback sets it directly; the next tick, at
    // most about 100 ms later, moves the proxy back to Renegotiating.
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Disconnected));
    QTRY_COMPARE_WITH_TIMEOUT(pair.a.state(), qint32(RtcProxy::Renegotiating), 5000);

    // connected() stops the timer; a tick before the stop does nothing.
    pair.a.OnConnected();
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Connected));
    QTRY_VERIFY_WITH_TIMEOUT(!renegotiationTimer(pair.a)->isActive(), 5000);
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Connected));
    calls::callsTimings().renegotiation = saved;
}

void TestRtcProxy::subscriptionAsksTheServer()
{
    CallEntity call;
    // Set before the connection is created, since a subscription gets its flags from the
    // conference setting.
    call.setConference(true);
    SubscriptionProxy proxy(12);
    QSignalSpy offers(&proxy, &RtcProxy::offerReady);
    QSignalSpy renderers(&proxy, &RtcProxy::rendererChanged);
    QSignalSpy subscriptionRenderers(&proxy, &RtcProxy::subscriptionRendererChanged);
    QVERIFY(proxy.createConnection(call));
    proxy.OnIceFailed();
    QCOMPARE(proxy.state(), qint32(RtcProxy::Renegotiating));
    proxy.OnRenegotiationNeeded();
    // The failure and the renegotiation callback together lead to one request, which arrives
    // through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.requests, 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(renegotiationTimer(proxy) && renegotiationTimer(proxy)->isActive(),
                             5000);
    // A subscription makes no offer of its own; it asks the server to begin, and the request takes
    // the offer's place.
    QCOMPARE(offers.size(), 0);
    // Its renderers are announced with its subscription id only.
    proxy.OnRendererChanged({}, voxalin::RemoteVideo);
    QCOMPARE(renderers.size(), 0);
    QCOMPARE(subscriptionRenderers.size(), 1);
    QCOMPARE(subscriptionRenderers.first().at(0).value<tsubscriptionid>(), tsubscriptionid(12));
    QSignalSpy answers(&proxy, &RtcProxy::answerReady);
    proxy.OnAnswerReady("v=0");
    // The id travels as the second argument of answerReady(), as it does for candidates, so a
    // receiver can tell which subscription an answer belongs to.
    QCOMPARE(answers.first().at(1).value<tsubscriptionid>(), tsubscriptionid(12));
}

void TestRtcProxy::renegotiationNeededWhileConnected()
{
    ProxyPair pair;
    QSignalSpy connected(&pair.a, &RtcProxy::connected);
    QVERIFY(pair.negotiate());
    QTRY_VERIFY_WITH_TIMEOUT(connected.size() == 1, 20000);
    QSignalSpy offers(&pair.a, &RtcProxy::offerReady);
    // In the connected state this callback is ignored: the remote description stays, no timer
    // starts and no offer is made.
    pair.a.OnRenegotiationNeeded();
    QVERIFY(pair.a.isRemoteDescriptionSet());
    // Commands run in order: an offer made above would come before this one.
    pair.a.createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!offers.isEmpty(), 10000);
    // One offer, the one requested by hand; a second would have come from the callback.
    QCOMPARE(offers.size(), 1);
    QVERIFY(!renegotiationTimer(pair.a) || !renegotiationTimer(pair.a)->isActive());
    QCOMPARE(pair.a.state(), qint32(RtcProxy::Connected));
}

void TestRtcProxy::notStarted()
{
    RtcProxy proxy(P2P);
    QSignalSpy closed(&proxy, &RtcProxy::closed);
    // The payloads are well formed, so the refusals come from the missing connection and not from
    // the reading.
    QVERIFY(!proxy.setRemoteDescription(RtcProxy::sessionDescriptionPayload("v=0", true), true));
    QVERIFY(!proxy.addRemoteCandidate(RtcProxy::candidatePayload(kHostCandidate, 0)));
    QVERIFY(!proxy.renderer(voxalin::LocalVideo));
    proxy.OnIceFailed();
    // A failure reported without a connection does not start a renegotiation.
    QCOMPARE(proxy.state(), qint32(RtcProxy::None));
    proxy.closeConnection();
    proxy.releaseConnection();
    // Closing and releasing are allowed without a connection, and closed() is not emitted because
    // nothing was open.
    QCOMPARE(closed.size(), 0);
}

QTEST_GUILESS_MAIN(TestRtcProxy)
#include "tst_rtcproxy.moc"
