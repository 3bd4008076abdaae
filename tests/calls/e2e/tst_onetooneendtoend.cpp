// One-to-one calls between two programs: this one (account 42) and the call
// peer (account 43), each its own process, at one loopback server with its
// call relay. One sound server serves both, each side with its own tone
// microphone and speaker sink.

#include <QtTest>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

#include "app/appservicesimpl.h"
#include "app/core/authkey.h"
#include "app/core/numbers.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/managersignalling.h"
#include "calls/rtcproxy.h"
#include "config/authkeyrecord.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/rendererframe.h"
#include "tests/net/sessionrig.h"
#include "tests/server/callrelay.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tests/support/runtimeconfigscope.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "voxalin/voxalin.h"

using crv::CallEntity;
using crv::calls::CallsManager;
using testserver::CallRequest;
using testsupport::LogRecorder;
using testsupport::PulseRig;
namespace sig = tl::calls;

namespace {

using callpeertest::kAccountA;
using callpeertest::kAccountB;
using callpeertest::kOrg;
using callpeertest::kUserA;
using callpeertest::kUserB;
constexpr qint64 kCallId = 77;
// Limit in milliseconds for most of the polling checks; a check ends as soon as its condition
// holds.
constexpr int kWait = 20000;
constexpr uint32_t kScreenRgb = 0x20c040;

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

// Whether the last half second at a sink holds `wanted` well above `other`.
bool hears(testsupport::MonitorRecording& monitor, double wanted, double other)
{
    // The absolute floor rejects silence, where the ratio of two tiny levels means nothing. Above
    // it the wanted tone has to be over ten times the other: 0.02 against 0.001 passes, 0.02
    // against 0.003 does not.
    const double a = callpeertest::toneLevel(monitor, wanted);
    return a > 1e-5 && a > 10 * callpeertest::toneLevel(monitor, other);
}

using callstest::artifactsDir;
using callstest::frameOf;
using callstest::nearColour;

}  // namespace

// All tests use one peer process and one relay. Each looks at a call from three sides: the state
// here, the states the peer reports, and the requests the relay recorded for either user.
class TestOneToOneEndToEnd : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void audioCall();
    void hangUp();
    void busyDuringCall();
    void screenCall();
    void reconnectAndRating();
    void callerRestartsIce();
    void calleeLeavesTheRestartToTheCaller();
    void serverFaults_data();
    void serverFaults();

private:
    // The relay records both users' requests together. Filtering keeps their order, so first() and
    // last() are the earliest and the latest one.
    QList<CallRequest> from(qint32 user, quint32 method) const
    {
        QList<CallRequest> out;
        for (const CallRequest& r : relay_->requests(method)) {
            if (r.userId == user)
                out.append(r);
        }
        return out;
    }
    // A's audio call to B, up to ACTIVE at both ends.
    void connectCall();

    callstest::CallsFacade facade_;
    PulseRig pulse_;
    callpeertest::TwoAccounts accounts_;
    std::unique_ptr<testserver::CallRelay> relay_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    callpeertest::PeerProcess peer_;
    // The renderer of the other side's video, once announced.
    crv::voxalin::VideoRendererPtr remoteVideo_;
};

void TestOneToOneEndToEnd::initTestCase()
{
    const QString sound = callpeertest::startSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));

    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    startTest();

    accounts_.setUp(rig_);
    // Takes the sessions and account services by reference, so accounts_ is set up before it and
    // released after it.
    relay_ = std::make_unique<testserver::CallRelay>(*rig_.sessions, *accounts_.signIn,
                                                     *accounts_.updates);

    // The Context's update handlers hand call signalling to the manager.
    crv::calls::registerCallSignalling();
    crv::base::Context* context =
        callpeertest::openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    context->startUpdates();

    // Only the remote picture is kept. The shared pointer holds the renderer until a test or
    // cleanupTestCase() resets it.
    connect(manager(), &CallsManager::rendererChanged, this,
            [this](crv::voxalin::VideoRendererPtr renderer, crv::voxalin::VideoRendererType type) {
                if (type == crv::voxalin::RemoteVideo)
                    remoteVideo_ = renderer;
            });
    QVERIFY(peer_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(),
                        callpeertest::peerSetUp(rig_, accounts_)));
}

void TestOneToOneEndToEnd::cleanupTestCase()
{
    // The peer stops first so that no new signalling arrives during the teardown. The renderer is
    // released while the call library is still up, and the library is cleaned up after the manager
    // is gone.
    peer_.stop();
    remoteVideo_.reset();
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    relay_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestOneToOneEndToEnd::init()
{
    facade_.clear();
    // The timings are process-wide. A fresh object restores the defaults that reconnectAndRating()
    // changes.
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    relay_->clearRecords();
    relay_->clearRules();
    relay_->setNextCallId(kCallId);
    peer_.clearLines();
}

void TestOneToOneEndToEnd::cleanup()
{
    // A failed test can leave the call in any state, so it is dropped here and both ends are
    // awaited. The next test then starts with two idle programs.
    if (call()->state() != crv::INACTIVE)
        manager()->dropCall();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(peer_.state() <= 0, kWait);
    crv::calls::callsTimings() = crv::calls::CallsTimings();
}

// Failed checks return from this helper only; they still mark the running test as failed.
void TestOneToOneEndToEnd::connectCall()
{
    crv::base::RVPeerData* b = manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
    QVERIFY(b);
    manager()->startCallP2P(b, crv::Audio);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
}

void TestOneToOneEndToEnd::audioCall()
{
    crv::base::RVPeerData* b = manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
    QVERIFY(b);
    // Both monitors record before the call starts, so the tones are captured from the moment they
    // reach the speakers.
    auto atB = pulse_.recordMonitor("spk_b");
    auto atA = pulse_.recordMonitor("spk_a");
    QVERIFY(atB->started() && atA->started());
    QElapsedTimer started;
    started.start();
    manager()->startCallP2P(b, crv::Audio);
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    // The id comes from the relay some time after the call has started, so it is polled for, while
    // the CONNECTING state above is there at once.
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), kCallId, kWait);
    QCOMPARE(call()->identity().toString(), QStringLiteral("77<rid:46,orgid:3>"));

    // The TURN servers, then the offer in the regular context.
    QTRY_VERIFY_WITH_TIMEOUT(!from(kUserA, sig::TLPPing::kTypeId).isEmpty(), kWait);
    QList<quint32> methods;
    for (const CallRequest& r : relay_->requests()) {
        if (r.userId == kUserA)
            methods.append(r.methodId);
    }
    // The relay lists requests in the order they arrived. Waiting for the first ping ensures that
    // it has been recorded, and whatever follows it is left out of the comparison.
    QCOMPARE(methods.mid(0, 3),
             (QList<quint32>{sig::TLPGetTurnConfig::kTypeId, sig::TLPSendOffer::kTypeId,
                             sig::TLPPing::kTypeId}));
    // Of the recorded fields, detail holds the type id of the offer's context and text its
    // payload.
    const CallRequest offer = from(kUserA, sig::TLPSendOffer::kTypeId).first();
    QCOMPARE(offer.organizationId, kOrg);
    QCOMPARE(offer.peerUserId, kUserB);
    QCOMPARE(offer.detail, sig::TL_offerContextRegularCall::kTypeId);
    QVERIFY(offer.flag);
    QVERIFY(offer.text.contains(QLatin1String("CRVSK-media-stream")));
    // Half the call timeout, given in seconds, expressed in milliseconds with a floor of one
    // second. A timeout of 10 gives 5000, and a timeout of 1 gives 500, which is raised to 1000.
    QCOMPARE(manager()->pingTimer().interval(),
             int(std::max<qint64>(1000, 500 * qint64(crv::config::runtimeConfig().callTimeout))));

    // B rings, accepts and answers; both sides connect.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), 10000);
    // The two waits above allow ten seconds each and could add up to twenty. The clock, started
    // before the call, holds the whole set-up to ten.
    QVERIFY(started.elapsed() < 10000);
    QCOMPARE(peer_.states().mid(0, 3), (QList<int>{crv::CONNECTING, crv::PREACTIVE, crv::ACTIVE}));
    // B's stored answer went before its stored candidates.
    QList<quint32> fromB;
    for (const CallRequest& r : relay_->requests()) {
        if (r.userId == kUserB)
            fromB.append(r.methodId);
    }
    // indexOf() gives -1 for a missing request, so the answer is checked on its own first. A
    // missing candidate fails the next comparison anyway, as -1 is not above a valid index.
    const qsizetype answerAt = fromB.indexOf(sig::TLPSendAnswer::kTypeId);
    QVERIFY(answerAt >= 0);
    QVERIFY(fromB.indexOf(sig::TLPSendCandidate::kTypeId) > answerAt);
    QCOMPARE(from(kUserB, sig::TLPSendAnswer::kTypeId).first().callId, kCallId);
    for (qint32 user : {kUserA, kUserB}) {
        QTRY_VERIFY_WITH_TIMEOUT(!from(user, sig::TLPUpdateConnectionState::kTypeId).isEmpty(),
                                 kWait);
        QVERIFY(from(user, sig::TLPUpdateConnectionState::kTypeId).first().flag);
    }

    // Each side hears the other's tone at its own speaker.
    QTRY_VERIFY_WITH_TIMEOUT(hears(*atB, 440, 660), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(hears(*atA, 660, 440), kWait);
}

void TestOneToOneEndToEnd::hangUp()
{
    connectCall();
    LogRecorder log;
    QElapsedTimer dropped;
    manager()->dropCall();
    dropped.start();
    // The state changes at once, while the request reaches the server later and is awaited below.
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_VERIFY_WITH_TIMEOUT(!from(kUserA, sig::TLPSendDrop::kTypeId).isEmpty(), kWait);
    const CallRequest drop = from(kUserA, sig::TLPSendDrop::kTypeId).first();
    QCOMPARE(drop.callId, kCallId);
    QCOMPARE(drop.detail, sig::TL_dropReasonCancel::kTypeId);
    // B hears of it from the server.
    QTRY_VERIFY_WITH_TIMEOUT(peer_.states().contains(crv::DISCONNECTING), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), 5000);
    // The ended call stays in DISCONNECTING for about a second. The clock started just after the
    // drop, so 900 ms leaves a margin for timers that fire a little early.
    QVERIFY(dropped.elapsed() >= 900);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), 5000);
    // The summary of the call is logged once; a second line would mean that the call had been
    // closed twice.
    QCOMPARE(log.count("call_id = 77"), 1);
    QCOMPARE(log.count("is_accepted = 1"), 1);
    // B did not drop the call itself; a short call asks for no rating and
    // sends no statistics.
    QVERIFY(from(kUserB, sig::TLPSendDrop::kTypeId).isEmpty());
    QCOMPARE(facade_.ratingDialogs, 0);
    QVERIFY(relay_->requests(tl::calls::stats::TLPSetStatsAndRating::kTypeId).isEmpty());
    QVERIFY(facade_.errors.isEmpty());
}

void TestOneToOneEndToEnd::busyDuringCall()
{
    connectCall();
    LogRecorder log;
    // The relay makes up this offer in B's name, so the peer program takes no part and its running
    // call is not disturbed.
    const qint64 other = relay_->pushOffer(
        kAccountB, kAccountA, kOrg, QStringLiteral(R"({"isOffer":true,"sdpMessage":"v=0"})"), true);
    QVERIFY(other != 0);
    QVERIFY(other != kCallId);
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("WARN - calls::manager - sig => offer received, but unexpected call state"), 1,
        kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!from(kUserA, sig::TLPSendDrop::kTypeId).isEmpty(), kWait);
    const CallRequest busy = from(kUserA, sig::TLPSendDrop::kTypeId).first();
    // The drop carries the id of the new offer. With the running call's id it would have ended the
    // wrong call.
    QCOMPARE(busy.callId, other);
    QCOMPARE(busy.detail, sig::TL_dropReasonBusy::kTypeId);
    QCOMPARE(busy.organizationId, kOrg);
    // The running call goes on.
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QCOMPARE(call()->callId(), kCallId);
    QCOMPARE(peer_.state(), int(crv::ACTIVE));
    // Exactly one drop in total, so the refusal did not also hang up the running call.
    QCOMPARE(from(kUserA, sig::TLPSendDrop::kTypeId).size(), 1);
}

void TestOneToOneEndToEnd::reconnectAndRating()
{
    // Lowered so that this short call qualifies for a rating; with the default, hangUp() sees no
    // dialog.
    crv::calls::callsTimings().ratingThreshold = 100;
    connectCall();
    const pid_t pid = pid_t(peer_.processId());
    // SIGSTOP freezes the peer while its sockets stay open, so this side meets silence and not a
    // hang-up. The second round shows that the call can recover more than once.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::RECONNECTING), 30000);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), 30000);
    }
    // The rating is offered once the call has ended.
    manager()->dropCall();
    // Right after the drop no dialog is up yet; it comes by the time the call is INACTIVE.
    QCOMPARE(facade_.ratingDialogs, 0);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QCOMPARE(facade_.ratingDialogs, 1);
    QVERIFY(facade_.rate(4.0f));
    QTRY_COMPARE_WITH_TIMEOUT(relay_->ratings().size(), 1, kWait);
    const testserver::CallRating rating = relay_->ratings().first();
    QCOMPARE(rating.callId, kCallId);
    QCOMPARE(rating.userId, kUserA);
    // 4.0 is exact both as float and as double, so the value can be compared directly after its
    // way through the server.
    QCOMPARE(rating.rating, 4.0);
    QVERIFY(rating.stats.contains(QLatin1String("sdpOffer")));
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
}

// B stops until A's ICE fails: A offers the restart within the call, B
// answers it when it runs again, and the call goes on under its id.
void TestOneToOneEndToEnd::callerRestartsIce()
{
    // Set well above the waits below, so the accept timeout does not end the call while the peer
    // is stopped.
    const testsupport::RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.acceptTimeout = 240; });
    connectCall();
    QList<int> states;
    // Declared after the list that the lambda refers to, so it is destroyed first and the
    // connection is gone before the list is.
    QObject watch;
    connect(call(), &CallEntity::stateChanged, &watch,
            [&states](crv::CallStates state) { states.append(int(state)); });
    // Remembered to show at the end that the restart took place within this call and created no
    // further one at the relay.
    const qsizetype calls = relay_->calls().size();
    // From here on the peer's reported states belong to the restart alone, which the check for
    // CONNECTING below relies on.
    peer_.clearLines();
    const pid_t pid = pid_t(peer_.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::RECONNECTING), 30000);
    // The first offer set up the call, so a count of two means that the restart has been offered.
    // Only then does the peer run again, and it finds that offer waiting.
    QTRY_COMPARE_WITH_TIMEOUT(from(kUserA, sig::TLPSendOffer::kTypeId).size(), 2, 120000);
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QCOMPARE(from(kUserA, sig::TLPSendOffer::kTypeId).last().callId, kCallId);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), 60000);
    QCOMPARE(call()->callId(), kCallId);
    QVERIFY(!states.contains(crv::ERROR));
    // B answered the restart within the call; nothing rang and nobody was busy.
    QTRY_VERIFY_WITH_TIMEOUT(!from(kUserB, sig::TLPSendAnswer::kTypeId).isEmpty(), kWait);
    // After clearLines() the peer may have reported no state at all, which reads as -1. That is as
    // good as ACTIVE here, because the call has continued for it.
    QVERIFY(peer_.state() == -1 || peer_.state() == int(crv::ACTIVE));
    QVERIFY(!peer_.states().contains(crv::CONNECTING));
    QCOMPARE(from(kUserB, sig::TLPSendAnswer::kTypeId).last().callId, kCallId);
    // Covers both users, so neither side gave up the call during the restart.
    QVERIFY(relay_->requests(sig::TLPSendDrop::kTypeId).isEmpty());
    QCOMPARE(relay_->calls().size(), calls);
}

// B calls A and stops until A's ICE fails: A, the answering side, makes no
// offer of its own; the call comes back once B runs again.
void TestOneToOneEndToEnd::calleeLeavesTheRestartToTheCaller()
{
    const testsupport::RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.acceptTimeout = 240; });
    // Here the peer is told to place the call, so this program becomes the answering side.
    peer_.command("call " + QByteArray::number(kUserA) + " audio");
    QTRY_VERIFY_WITH_TIMEOUT(call()->state() == crv::CONNECTING && call()->isIncoming(), kWait);
    manager()->acceptCall();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    // Taken from the running call, to compare with after the interruption.
    const qint64 id = call()->callId();
    QList<int> states;
    QObject watch;
    connect(call(), &CallEntity::stateChanged, &watch,
            [&states](crv::CallStates state) { states.append(int(state)); });
    const qsizetype calls = relay_->calls().size();
    const pid_t pid = pid_t(peer_.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    crv::calls::RtcProxy* p2p = manager()->proxy(crv::P2P);
    QVERIFY(p2p);
    // Marks the point where this side has noticed the failure and waits for the caller. The call
    // stays in RECONNECTING meanwhile and does not fail.
    QTRY_VERIFY_WITH_TIMEOUT(p2p->isRenegotiating(), 120000);
    QCOMPARE(call()->state(), qint32(crv::RECONNECTING));
    QCOMPARE(::kill(pid, SIGCONT), 0);
    // Longer than the usual limit, since the peer first has to run again and then bring the
    // connection back itself.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), id);
    QVERIFY(!states.contains(crv::ERROR));
    // This program placed no call in this test, so even one offer from it would be a restart of
    // its own.
    QVERIFY(from(kUserA, sig::TLPSendOffer::kTypeId).isEmpty());
    QVERIFY(relay_->requests(sig::TLPSendDrop::kTypeId).isEmpty());
    QCOMPARE(relay_->calls().size(), calls);
}

void TestOneToOneEndToEnd::screenCall()
{
    // B's screen shows one colour.
    testsupport::X11TestWindow window;
    QVERIFY2(window.show("shared screen", kScreenRgb, 0, 0, 1280, 1024), window.error().c_str());
    // Forgets the renderer of an earlier test, so the wait for a frame below cannot be met by an
    // old picture.
    remoteVideo_.reset();
    peer_.command("call " + QByteArray::number(kUserA) + " screen");
    QTRY_VERIFY_WITH_TIMEOUT(call()->state() == crv::CONNECTING && call()->isIncoming(), kWait);
    QCOMPARE(call()->callType(), qint32(crv::Screen));
    // The shared screen is not switched off at the outset, so a picture can be expected.
    QVERIFY(!call()->testFlags(crv::RemoteDesktopDisabled));
    manager()->acceptCall();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(remoteVideo_ && remoteVideo_->hasFrame(), kWait);
    // Away from the pointer, which the capture shows in the middle.
    QImage received;
    // The comma expression fetches a fresh frame at each poll, as the first ones may not show the
    // window yet. The null check comes before pixel() is used. In a 1280x1024 frame the point is
    // (320, 768).
    QTRY_VERIFY_WITH_TIMEOUT(
        (received = frameOf(remoteVideo_), !received.isNull()) &&
            nearColour(received.pixel(received.width() / 4, received.height() * 3 / 4), kScreenRgb),
        kWait);
    QVERIFY(received.save(artifactsDir() + "/onetoone-screen-received.png"));
    QCOMPARE(call()->callType(), qint32(crv::Screen));
}

void TestOneToOneEndToEnd::serverFaults_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("endState");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("errorShown");
    // The server answers the offer with an error: the call goes to ERROR, the user sees a message
    // and no drop is sent.
    QTest::newRow("offer refused") << sig::TLPSendOffer::kTypeId << int(testserver::Reply::Error)
                                   << int(crv::ERROR) << false << true;
    // The answer request gets no reply, so the accept timeout ends the call. That is a normal
    // disconnect with a drop and without an error message.
    QTest::newRow("answer never arrives")
        << sig::TLPSendAnswer::kTypeId << int(testserver::Reply::Silence) << int(crv::DISCONNECTING)
        << true << false;
}

void TestOneToOneEndToEnd::serverFaults()
{
    QFETCH(quint32, method);
    QFETCH(int, reply);
    QFETCH(int, endState);
    QFETCH(bool, dropped);
    QFETCH(bool, errorShown);
    // Short enough for the second row to run into the timeout well before the limit of the wait
    // below.
    const testsupport::RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.acceptTimeout = 2; });
    // The error reply needs a serialized error as its body, while silence sends nothing and takes
    // an empty one.
    relay_->setRule(method,
                    testserver::RequestRule(
                        testserver::Reply(reply),
                        reply == int(testserver::Reply::Error)
                            ? nettest::serializedBytes(tl::TL_errorBadRequestWrongCallService())
                            : QByteArray()));
    crv::base::RVPeerData* b = manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
    QVERIFY(b);
    manager()->startCallP2P(b, crv::Audio);
    // The expected state lasts about a second before INACTIVE follows, which is long enough for
    // the polling to see it.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(endState), kWait);
    QCOMPARE(facade_.errors.size(), errorShown ? 1 : 0);
    // Guarded because the list is empty in the row without an error, where index 0 does not exist.
    if (errorShown)
        QVERIFY(facade_.errors[0].startsWith(QStringLiteral("Error happened: Error::")));
    // The call ends a second later; a drop would have gone out before.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    // Read once the call is INACTIVE, so a drop sent late in the ending would be counted as well.
    const QList<CallRequest> drops = from(kUserA, sig::TLPSendDrop::kTypeId);
    QCOMPARE(drops.size(), dropped ? 1 : 0);
    if (dropped) {
        QCOMPARE(drops.first().callId, kCallId);
        QCOMPARE(drops.first().detail, sig::TL_dropReasonCancel::kTypeId);
    }
}

int main(int argc, char** argv)
{
    // B shares the screen of this private X server; this side needs none.
    testsupport::WindowManagerScope windowManager;
    // Without the fixture there is no screen for the peer to share, so the program ends with a
    // failure code before any test starts.
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    // Applies to this program and has to be set before QApplication is constructed, which picks
    // the platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Temporary home for application data. It is declared before the application and the test, so
    // it is removed after both have been destroyed.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Passed on by address, and declared before the test so that it is still there when the test
    // object is destroyed.
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestOneToOneEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onetooneendtoend.moc"
