// A conference call between two programs: this one (account 42) creates it
// in a chat, the call peer (account 43) joins by invitation. The loopback
// server's conference bridge puts both audio rooms into one room of the real
// media server; one sound server serves both sides, each with its own tone
// microphone and speaker sink. A video conference then carries A's shared
// screen to B's subscription through the media server's video room. B's own
// hang-up takes only B out, and A, the creator, can remove B and, in a
// moderated conference, take and give B the right to speak.

#include <QtTest>

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

#include "app/appservicesimpl.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "config/callsconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/rendererframe.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/pulserig.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/updates/transientupdates.h"

using crv::CallEntity;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::calls::CallsManager;
using testserver::ConferenceRequest;
using testsupport::PulseRig;
using namespace callpeertest;
namespace conf = tl::calls::conference;

namespace {

constexpr qint32 kChatId = 40;
constexpr qint64 kCallId = 900;
constexpr qint64 kVideoCallId = 901;
constexpr qint64 kLeaveCallId = 902;
constexpr qint64 kRemoveCallId = 903;
constexpr qint64 kModeratedCallId = 904;
constexpr qint64 kHandOverCallId = 905;
constexpr qint64 kRejoinCallId = 906;
constexpr uint32_t kScreenRgb = 0x20c040;
constexpr int kWait = 30000;

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

}  // namespace

class TestConferenceEndToEnd : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void joinByInvitation();
    void screenToSubscriber();
    void rejoinSeesSharedScreen();
    void peerLeavesAlone();
    void creatorRemovesPeer();
    void moderatorTakesAndGivesTheWord();
    void moderatorLeavesItToPeer();

private:
    // Ends A's and B's calls of a test that stopped half-way.
    void endCalls()
    {
        if (call()->state() != crv::INACTIVE)
            manager()->dropCall(crv::DropForAll);
        if (peer_.state() > 0)  // neither none nor INACTIVE
            peer_.command("drop");
        static_cast<void>(QTest::qWaitFor(
            [this] { return call()->state() == crv::INACTIVE && peer_.state() <= 0; }, kWait));
    }
    // A starts an audio conference under `callId` and B joins it; B is then
    // in A's conference.
    void startWithPeer(qint64 callId,
                       ConferenceCallType::Type mode = ConferenceCallType::Democracy);
    crv::base::ConferenceCallParticipantPtr b() const
    {
        crv::base::ConferenceCall* c = conference();
        return c ? c->participant(crv::base::CallParticipantId(kUserB)) : nullptr;
    }
    crv::base::ConferenceCall* conference() const
    {
        return manager_->findContext(kOrg)->model()->conferenceCall(PeerId{PeerId::Chat, kChatId});
    }
    bool hasB() const
    {
        crv::base::ConferenceCall* c = conference();
        return c && c->participant(crv::base::CallParticipantId(kUserB));
    }
    // The bridge's requests of that method from one of the two keys.
    QList<ConferenceRequest> from(quint64 keyId, quint32 method) const
    {
        QList<ConferenceRequest> out;
        for (const ConferenceRequest& r : bridge_->requests(method)) {
            if (r.keyId == keyId)
                out.append(r);
        }
        return out;
    }
    // The same of conference `callId` only.
    QList<ConferenceRequest> from(quint64 keyId, quint32 method, qint64 callId) const
    {
        QList<ConferenceRequest> out;
        for (const ConferenceRequest& r : from(keyId, method)) {
            if (r.callId == callId)
                out.append(r);
        }
        return out;
    }
    // B's audio room in conference `callId` reported itself connected.
    bool peerAudioConnected(qint64 callId) const
    {
        const QList<ConferenceRequest> states =
            from(accounts_.peerKeyId, conf::TLPUpdateConnectionState::kTypeId, callId);
        return !states.isEmpty() && states.last().flag;
    }
    bool logged(const QString& line) const { return bridge_->mediaLog().contains(line); }
    // B's subscription shows the shared screen's colour.
    bool peerSeesScreen() const
    {
        for (const QByteArray& line : peer_.lines()) {
            const qsizetype at = line.indexOf(" colour ");
            if (line.startsWith("subscription ") && at > 0 &&
                callstest::nearColour(QRgb(line.mid(at + 8).toUInt(nullptr, 16)), kScreenRgb))
                return true;
        }
        return false;
    }
    // A hangs up regular conference `callId` while B is in it: it goes on
    // for B, who is told that A left; when B leaves too, its rooms go, with
    // no media error.
    void leaveItToPeer(qint64 callId)
    {
        const qsizetype told = bridge_->notices().size();
        manager()->dropCall(crv::DropLeave);
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
        const auto toPeer = [&] {
            QList<QSharedPointer<tl::updates::TLTransientUpdate>> out;
            const auto notices = bridge_->notices();
            for (qsizetype i = told; i < notices.size(); ++i) {
                if (notices[i].first == accounts_.peerKeyId)
                    out.append(notices[i].second);
            }
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!toPeer().isEmpty(), kWait);
        for (const auto& notice : toPeer())
            QVERIFY(!notice->asTransientUpdateConferenceCallDrop());
        QCOMPARE(peer_.state(), int(crv::ACTIVE));
        QVERIFY(!logged(QString("destroyed %1").arg(callId)));
        peer_.command("drop");
        QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(callId)), kWait);
        for (const QString& line : bridge_->mediaLog())
            QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    }
    // A ends conference `callId` for all: both calls end and its rooms go,
    // with no media error.
    void endForAll(qint64 callId)
    {
        manager()->dropCall(crv::DropForAll);
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(callId)), kWait);
        for (const QString& line : bridge_->mediaLog())
            QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    }

    callstest::CallsFacade facade_;
    testsupport::JanusRig janus_;
    PulseRig pulse_;
    TwoAccounts accounts_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    PeerProcess peer_;
};

void TestConferenceEndToEnd::initTestCase()
{
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    const QString sound = callpeertest::startSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));

    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    startTest();
    accounts_.setUp(rig_);
    rig_.sessions->setRule(
        tl::calls::TLPGetTurnConfig::kTypeId,
        {testserver::Reply::Answer,
         nettest::serializedBytes(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {}))});
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.sessions, *accounts_.updates,
                                                             janus_.url(), accounts_.signIn.get());
    bridge_->setNextCallId(kCallId);

    crv::calls::registerCallSignalling();
    crv::base::Context* context = openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    crv::base::RVModel* model = context->model();
    QVERIFY(model->addUser(selfRecordOf(kUserA, accounts_.tokenOf(kAccountA)), false));
    QVERIFY(model->findOrCreateChat(kChatId));
    context->startUpdates();

    QJsonObject setUp = peerSetUp(rig_, accounts_);
    setUp.insert("selfUser", kUserB);
    setUp.insert("errorLines", true);
    QVERIFY(peer_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(), setUp));
}

void TestConferenceEndToEnd::cleanupTestCase()
{
    peer_.stop();
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    bridge_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
    janus_.stop();
}

void TestConferenceEndToEnd::joinByInvitation()
{
    auto atA = pulse_.recordMonitor("spk_a");
    QVERIFY(atA->started());
    crv::base::RVPeerData* chat =
        manager_->findContext(kOrg)->model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);

    // A creates the conference; its audio room connects to the media server.
    manager()->startConferenceCall(
        chat, ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, false, true),
                                   false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kCallId);
    QCOMPARE(from(accounts_.keyId, conf::TLPCreateConferenceCall::kTypeId).size(), 1);

    // B takes the invitation and joins, with its microphone on.
    peer_.command("conference " + QByteArray::number(kChatId) + " " + QByteArray::number(kCallId) +
                  " " + QByteArray::number(kUserA));
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QVERIFY2(!peer_.lines().contains("failed conference"), peer_.lines().join(", ").constData());
    const QList<ConferenceRequest> joins =
        from(accounts_.peerKeyId, conf::TLPJoinConferenceCall::kTypeId);
    QCOMPARE(joins.size(), 1);
    QCOMPARE(joins[0].callId, kCallId);
    QVERIFY(!joins[0].flag);
    QVERIFY(from(accounts_.peerKeyId, conf::TLPCreateConferenceCall::kTypeId).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("webrtcup %1").arg(kCallId)), kWait);

    // B's tone reaches A's speaker through the room; A's own is not mixed
    // back to it.
    double heard = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        (heard = toneLevel(*atA, kToneB)) > 1e-5 && heard > 10 * toneLevel(*atA, kToneA), kWait);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));

    // B's microphone switch mutes it at the server and the media server;
    // A's speaker falls silent.
    peer_.command("microphone");
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.peerKeyId, conf::TLPMuteAudio::kTypeId).size(), 1,
                              kWait);
    const ConferenceRequest mute = from(accounts_.peerKeyId, conf::TLPMuteAudio::kTypeId).first();
    QCOMPARE(mute.callId, kCallId);
    QVERIFY(mute.flag);
    QVERIFY(from(accounts_.keyId, conf::TLPMuteAudio::kTypeId).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("configure %1 muted=1").arg(kCallId)), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(toneLevel(*atA, kToneB) < heard / 100, kWait);
    QCOMPARE(peer_.state(), int(crv::ACTIVE));

    // A leaves; the regular conference goes on for B until B leaves too.
    leaveItToPeer(kCallId);
    if (QTest::currentTestFailed())
        return;
    const QList<ConferenceRequest> drops = from(accounts_.keyId, conf::TLPDropCall::kTypeId);
    QCOMPARE(drops.size(), 1);
    QCOMPARE(drops[0].callId, kCallId);
    QCOMPARE(drops[0].detail, conf::TL_conferenceCallDropReasonFinished::kTypeId);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
    const QList<int> states = peer_.states();
    QVERIFY(states.indexOf(crv::ACTIVE) >= 0);
    QVERIFY(!states.contains(crv::ERROR));
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    QVERIFY(facade_.errors.isEmpty());
}

// A shares a screen of one colour in a video conference; B subscribes to the
// participants' video and receives that colour through the media server.
void TestConferenceEndToEnd::screenToSubscriber()
{
    bridge_->setNextCallId(kVideoCallId);
    crv::base::RVPeerData* chat =
        manager_->findContext(kOrg)->model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kVideoCallId);
    peer_.clearLines();
    peer_.command("conference " + QByteArray::number(kChatId) + " " +
                  QByteArray::number(kVideoCallId) + " " + QByteArray::number(kUserA));
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QVERIFY2(!peer_.lines().contains("failed conference"), peer_.lines().join(", ").constData());

    // A's screen: the publisher starts with a video offer, then the screen's
    // notice.
    testsupport::X11TestWindow window;
    QVERIFY2(window.show("shared screen", kScreenRgb, 0, 0, 640, 480), window.error().c_str());
    const crv::voxalin::DesktopCaptureSourceList sources =
        crv::voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    manager()->enableDesktopSharing(sources->front().id);
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPPublishVideo::kTypeId).size(), 1,
                              kWait);
    QVERIFY(from(accounts_.keyId, conf::TLPPublishVideo::kTypeId)[0].text.contains("m=video"));
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPMuteScreen::kTypeId).size(), 1, kWait);
    QVERIFY(!from(accounts_.keyId, conf::TLPMuteScreen::kTypeId)[0].flag);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("published %1").arg(kVideoCallId)), kWait);

    // B asks until its model has A's video state from the server; its
    // subscription 1 is answered and shows the shared colour.
    auto subscribed = [this] {
        return !from(accounts_.peerKeyId, conf::TLPSubscribeVideo::kTypeId).isEmpty();
    };
    QDeadlineTimer deadline(kWait);
    do {
        peer_.command("videos");
    } while (!QTest::qWaitFor(subscribed, 500) && !deadline.hasExpired());
    QVERIFY2(subscribed(), peer_.lines().join(", ").constData());
    QCOMPARE(from(accounts_.peerKeyId, conf::TLPSubscribeVideo::kTypeId).size(), 1);
    QCOMPARE(from(accounts_.peerKeyId, conf::TLPSubscribeVideo::kTypeId)[0].participant,
             qint32(kUserA));
    QTRY_VERIFY2_WITH_TIMEOUT(
        from(accounts_.peerKeyId, conf::TLPStartVideoSubscription::kTypeId).size() == 1,
        qPrintable(bridge_->mediaLog().join(QLatin1String(" | ")) + QLatin1String(" || ") +
                   QString::fromUtf8(peer_.lines().join(", "))),
        kWait);
    const ConferenceRequest start =
        from(accounts_.peerKeyId, conf::TLPStartVideoSubscription::kTypeId)[0];
    QCOMPARE(start.subscriptionId, 1);
    QVERIFY(start.text.contains("m=video"));
    auto seesScreen = [this] {
        for (const QByteArray& line : peer_.lines()) {
            if (line.startsWith("subscription 1 colour ") &&
                callstest::nearColour(QRgb(line.mid(22).toUInt(nullptr, 16)), kScreenRgb))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(seesScreen, kWait), peer_.lines().join(", ").constData());

    // B's substream switch asks for spatial layer 1 with temporal layer 2;
    // its stop ends subscription 1 at the media server.
    peer_.command("substream 1 1");
    QTRY_COMPARE_WITH_TIMEOUT(
        from(accounts_.peerKeyId, conf::TLPSwitchVideoSubstream::kTypeId).size(), 1, kWait);
    const ConferenceRequest layers =
        from(accounts_.peerKeyId, conf::TLPSwitchVideoSubstream::kTypeId)[0];
    QCOMPARE(layers.subscriptionId, 1);
    QCOMPARE(layers.spatialLayer, 1);
    QCOMPARE(layers.temporalLayer, 2);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("substream %1 1").arg(kVideoCallId)), kWait);
    peer_.command("unsubscribe 1");
    QTRY_COMPARE_WITH_TIMEOUT(
        from(accounts_.peerKeyId, conf::TLPStopVideoSubscription::kTypeId).size(), 1, kWait);
    QCOMPARE(from(accounts_.peerKeyId, conf::TLPStopVideoSubscription::kTypeId)[0].subscriptionId,
             1);
    QTRY_VERIFY2_WITH_TIMEOUT(peer_.lines().contains("removed 1"),
                              peer_.lines().join(", ").constData(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("stopped %1 1").arg(kVideoCallId)), kWait);

    leaveItToPeer(kVideoCallId);
}

// A shares a screen, B leaves and joins again: B's model already knows A's
// video, so B subscribes to it as it comes in, without being told of a
// change.
void TestConferenceEndToEnd::rejoinSeesSharedScreen()
{
    bridge_->setNextCallId(kRejoinCallId);
    crv::base::RVPeerData* chat =
        manager_->findContext(kOrg)->model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat,
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kRejoinCallId);
    const auto ended = qScopeGuard([this] { endCalls(); });
    const QByteArray join = "conference " + QByteArray::number(kChatId) + " " +
                            QByteArray::number(kRejoinCallId) + " " + QByteArray::number(kUserA);
    peer_.clearLines();
    peer_.command(join);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QVERIFY2(!peer_.lines().contains("failed conference"), peer_.lines().join(", ").constData());

    testsupport::X11TestWindow window;
    QVERIFY2(window.show("shared screen", kScreenRgb, 0, 0, 640, 480), window.error().c_str());
    const crv::voxalin::DesktopCaptureSourceList sources =
        crv::voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    manager()->enableDesktopSharing(sources->front().id);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("published %1").arg(kRejoinCallId)), kWait);
    const quint32 subscribe = conf::TLPSubscribeVideo::kTypeId;
    auto subscriptions = [&] { return from(accounts_.peerKeyId, subscribe, kRejoinCallId).size(); };
    // B's model learns of A's video on the first visit.
    QDeadlineTimer deadline(kWait);
    while (subscriptions() == 0 && !deadline.hasExpired()) {
        peer_.command("videos");
        static_cast<void>(QTest::qWaitFor([&] { return subscriptions() > 0; }, 500));
    }
    QCOMPARE(subscriptions(), 1);
    QVERIFY2(QTest::qWaitFor([this] { return peerSeesScreen(); }, kWait),
             peer_.lines().join(", ").constData());

    // B leaves while A goes on sharing, then comes back.
    peer_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    peer_.clearLines();
    peer_.command(join);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(subscriptions(), 2, kWait);
    QCOMPARE(from(accounts_.peerKeyId, subscribe, kRejoinCallId).last().participant,
             qint32(kUserA));
    QVERIFY2(QTest::qWaitFor([this] { return peerSeesScreen(); }, kWait),
             peer_.lines().join(", ").constData());

    leaveItToPeer(kRejoinCallId);
}

void TestConferenceEndToEnd::startWithPeer(qint64 callId, ConferenceCallType::Type mode)
{
    bridge_->setNextCallId(callId);
    crv::base::RVPeerData* chat =
        manager_->findContext(kOrg)->model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    manager()->startConferenceCall(
        chat, ConferenceCallParams(ConferenceCallType(mode, false, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), callId);
    peer_.clearLines();
    peer_.command("conference " + QByteArray::number(kChatId) + " " + QByteArray::number(callId) +
                  " " + QByteArray::number(kUserA));
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QVERIFY2(!peer_.lines().contains("failed conference"), peer_.lines().join(", ").constData());
    QTRY_VERIFY_WITH_TIMEOUT(hasB(), kWait);
}

// B hangs up: B leaves alone, A's conference goes on without B until A
// ends it.
void TestConferenceEndToEnd::peerLeavesAlone()
{
    const auto ended = qScopeGuard([this] { endCalls(); });
    startWithPeer(kLeaveCallId);
    if (QTest::currentTestFailed())
        return;
    peer_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!hasB(), kWait);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QVERIFY(conference() && conference()->selfParticipant());
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("left %1").arg(kLeaveCallId)), kWait);
    QVERIFY(!logged(QString("destroyed %1").arg(kLeaveCallId)));

    endForAll(kLeaveCallId);
}

// A, who started the conference, removes B: B's call ends, A's goes on.
void TestConferenceEndToEnd::creatorRemovesPeer()
{
    const auto ended = qScopeGuard([this] { endCalls(); });
    startWithPeer(kRemoveCallId);
    if (QTest::currentTestFailed())
        return;
    crv::base::ConferenceCall* c = conference();
    manager_->findContext(kOrg)->apiWrapper()->deleteConferenceCallParticipant(
        c, c->participant(crv::base::CallParticipantId(kUserB)));
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPDeleteParticipant::kTypeId).size(), 1,
                              kWait);
    const ConferenceRequest removal =
        from(accounts_.keyId, conf::TLPDeleteParticipant::kTypeId).first();
    QCOMPARE(removal.callId, kRemoveCallId);
    QCOMPARE(removal.participant, qint32(kUserB));
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!hasB(), kWait);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("left %1").arg(kRemoveCallId)), kWait);
    QVERIFY(!logged(QString("destroyed %1").arg(kRemoveCallId)));

    endForAll(kRemoveCallId);
}

// In a moderated conference where everybody may speak at first, A takes
// the word from B, whom the media server then mutes, and gives it back with
// Unmute All; A's hang-up ends the conference for both.
void TestConferenceEndToEnd::moderatorTakesAndGivesTheWord()
{
    const auto ended = qScopeGuard([this] { endCalls(); });
    startWithPeer(kModeratedCallId, ConferenceCallType::Moderated);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(b() && b()->isAllowedToSpeak() && !b()->isAudioMuted(), kWait);
    // B's audio room is up before A takes the word: a first connection with
    // the microphone off would send B's own mute, which could arrive after
    // Unmute All and undo it.
    QTRY_VERIFY_WITH_TIMEOUT(peerAudioConnected(kModeratedCallId), kWait);
    const qsizetype peerMutes = from(accounts_.peerKeyId, conf::TLPMuteAudio::kTypeId).size();

    manager()->setAllowedToSpeak(crv::base::CallParticipantId(kUserB), false);
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPSetAllowedToSpeak::kTypeId).size(), 1,
                              kWait);
    const ConferenceRequest taken =
        from(accounts_.keyId, conf::TLPSetAllowedToSpeak::kTypeId).first();
    QCOMPARE(taken.participant, qint32(kUserB));
    QVERIFY(!taken.flag);
    QTRY_VERIFY_WITH_TIMEOUT(b() && !b()->isAllowedToSpeak() && b()->isAudioMuted(), kWait);
    QVERIFY(logged(QString("configure %1 muted=1").arg(kModeratedCallId)));
    QVERIFY(!conference()->hasUnmutedParticipants());
    // B closes its microphone itself; the server muted it already.
    QCOMPARE(from(accounts_.peerKeyId, conf::TLPMuteAudio::kTypeId).size(), peerMutes);

    manager()->setAllParticipantsMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPSetParticipantsMuted::kTypeId).size(),
                              1, kWait);
    QVERIFY(!from(accounts_.keyId, conf::TLPSetParticipantsMuted::kTypeId).first().flag);
    QTRY_VERIFY_WITH_TIMEOUT(b() && b()->isAllowedToSpeak() && !b()->isAudioMuted(), kWait);
    QVERIFY(logged(QString("configure %1 muted=0").arg(kModeratedCallId)));
    QVERIFY(conference()->hasUnmutedParticipants());
    QCOMPARE(peer_.state(), int(crv::ACTIVE));

    endForAll(kModeratedCallId);
}

// A, who started a moderated conference and took the word from B, only
// leaves it: the conference is made regular and goes on for B, whose
// microphone is open again at the media server as at its client; it ends
// when B, the last, leaves.
void TestConferenceEndToEnd::moderatorLeavesItToPeer()
{
    const auto ended = qScopeGuard([this] { endCalls(); });
    startWithPeer(kHandOverCallId, ConferenceCallType::Moderated);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(b() && b()->isAllowedToSpeak(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(peerAudioConnected(kHandOverCallId), kWait);
    manager()->setAllowedToSpeak(crv::base::CallParticipantId(kUserB), false);
    QTRY_VERIFY_WITH_TIMEOUT(b() && !b()->isAllowedToSpeak() && b()->isAudioMuted(), kWait);
    QVERIFY(logged(QString("configure %1 muted=1").arg(kHandOverCallId)));
    manager()->dropCall(crv::DropLeave);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    const QList<ConferenceRequest> made =
        from(accounts_.keyId, conf::TLPSetConferenceCallType::kTypeId);
    QVERIFY(!made.isEmpty());
    QCOMPARE(made.last().callId, kHandOverCallId);
    QCOMPARE(made.last().detail, conf::TL_inputConferenceCallTypeDemocracy::kTypeId);
    const QList<ConferenceRequest> drops = from(accounts_.keyId, conf::TLPDropCall::kTypeId);
    QVERIFY(!drops.isEmpty());
    QCOMPARE(drops.last().callId, kHandOverCallId);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("left %1").arg(kHandOverCallId)), kWait);
    QCOMPARE(peer_.state(), int(crv::ACTIVE));
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("configure %1 muted=0").arg(kHandOverCallId)), kWait);
    QVERIFY(!logged(QString("destroyed %1").arg(kHandOverCallId)));

    peer_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kHandOverCallId)), kWait);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
}

int main(int argc, char** argv)
{
    // A captures this X server's screen, where a window manager takes the
    // shared window; the windows of Qt stay off screen.
    testsupport::WindowManagerScope windowManager(QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestConferenceEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conferencee2e.moc"
