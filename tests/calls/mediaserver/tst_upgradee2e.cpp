// A one-to-one call turned into a conference, between two programs: this
// one (account 42) calls the call peer (account 43), then upgrades the call
// with a third user. The loopback server answers the upgrade with a new
// chat, drops the one-to-one call for both sides with the upgrade reason and
// opens the chat's conference on the real media server; both sides move
// over to it with the microphone choices they had.

#include <QtTest>

#include <QApplication>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "app/appservicesimpl.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/server/callrelay.h"
#include "tests/server/callupgrades.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/signalling.h"

using crv::CallEntity;
using crv::calls::CallsManager;
using testserver::CallRequest;
using testserver::ConferenceRequest;
using testsupport::LogRecorder;
using testsupport::PulseRig;
using namespace callpeertest;
namespace conf = tl::calls::conference;
namespace sig = tl::calls;

namespace {

// The third user A adds, known to A's model only.
constexpr qint32 kUserC = 47;
constexpr qint64 kCallId = 77;
constexpr qint32 kChatId = 60;
constexpr qint64 kConferenceId = 900;
constexpr int kWait = 30000;

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

// The call layer's ERROR lines (its manager, connections and requests).
QStringList errorLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("ERROR - calls::")))
            out.append(line);
    }
    return out;
}

}  // namespace

class TestUpgradeEndToEnd : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void upgradeToConference();

private:
    QList<ConferenceRequest> joinsFrom(quint64 keyId) const
    {
        QList<ConferenceRequest> out;
        for (const ConferenceRequest& r : bridge_->requests(conf::TLPJoinConferenceCall::kTypeId)) {
            if (r.keyId == keyId)
                out.append(r);
        }
        return out;
    }
    int mediaLines(const QString& line) const { return int(bridge_->mediaLog().count(line)); }

    callstest::CallsFacade facade_;
    testsupport::JanusRig janus_;
    PulseRig pulse_;
    TwoAccounts accounts_;
    std::unique_ptr<testserver::CallRelay> relay_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
    std::unique_ptr<testserver::CallUpgrades> upgrades_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    PeerProcess peer_;
    QList<int> states_;
};

void TestUpgradeEndToEnd::initTestCase()
{
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    const QString sound = callpeertest::startSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));

    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    startTest();
    accounts_.setUp(rig_);
    relay_ = std::make_unique<testserver::CallRelay>(*rig_.sessions, *accounts_.signIn,
                                                     *accounts_.updates);
    relay_->setNextCallId(kCallId);
    relay_->setNextUpgradeChatId(kChatId);
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.sessions, *accounts_.updates,
                                                             janus_.url(), accounts_.signIn.get());
    bridge_->setNextCallId(kConferenceId);
    upgrades_ = std::make_unique<testserver::CallUpgrades>(*relay_, *bridge_, *accounts_.updates);

    crv::calls::registerCallSignalling();
    crv::base::Context* context = openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    crv::base::RVModel* model = context->model();
    QVERIFY(model->addUser(selfRecordOf(kUserA, accounts_.tokenOf(kAccountA)), false));
    QVERIFY(model->addUser(profiletest::personRecord(kUserC, 0x0c0d), false));
    context->startUpdates();
    connect(call(), &CallEntity::stateChanged, this,
            [this](crv::CallStates state) { states_.append(int(state)); });

    QJsonObject setUp = peerSetUp(rig_, accounts_);
    setUp.insert("selfUser", kUserB);
    setUp.insert("errorLines", true);
    QVERIFY(peer_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(), setUp));
}

void TestUpgradeEndToEnd::cleanupTestCase()
{
    peer_.stop();
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    upgrades_.reset();
    relay_.reset();
    bridge_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
    janus_.stop();
}

void TestUpgradeEndToEnd::upgradeToConference()
{
    crv::base::RVPeerData* b = manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
    QVERIFY(b);
    auto atB = pulse_.recordMonitor("spk_b");
    QVERIFY(atB->started());

    // The one-to-one call connects; B switches its microphone off.
    manager()->startCallP2P(b, crv::Audio);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kCallId);
    peer_.command("microphone");
    QTRY_VERIFY_WITH_TIMEOUT(peer_.lines().contains("microphone off"), kWait);
    QVERIFY(!call()->testFlags(crv::MicrophoneMuted));

    // A adds C; the server answers the chat and drops the call as upgraded.
    LogRecorder log;
    states_.clear();
    crv::calls::CallsRpcSender::instance()->sendConferenceCallUpgrade({kUserC});
    QTRY_COMPARE_WITH_TIMEOUT(relay_->requests(sig::TLPUpgradeCall::kTypeId).size(), 1, kWait);
    const CallRequest upgrade = relay_->requests(sig::TLPUpgradeCall::kTypeId).first();
    QCOMPARE(upgrade.userId, kUserA);
    QCOMPARE(upgrade.peerUserId, kUserB);
    QCOMPARE(upgrade.callId, kCallId);
    QCOMPARE(upgrade.userIds, QList<qint32>{kUserC});
    QVERIFY(upgrade.relayed);

    // Both go through UPGRADING into the chat's conference, each joining
    // with its own microphone choice.
    QTRY_VERIFY_WITH_TIMEOUT(states_.contains(crv::UPGRADING), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(peer_.states().contains(crv::UPGRADING), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(joinsFrom(accounts_.keyId).size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(joinsFrom(accounts_.peerKeyId).size(), 1, kWait);
    const ConferenceRequest joinA = joinsFrom(accounts_.keyId).first();
    const ConferenceRequest joinB = joinsFrom(accounts_.peerKeyId).first();
    QCOMPARE(joinA.callId, kConferenceId);
    QCOMPARE(joinB.callId, kConferenceId);
    QVERIFY(!joinA.flag);
    QVERIFY(joinB.flag);
    QVERIFY(!joinA.text.isEmpty() && !joinB.text.isEmpty());
    QVERIFY(bridge_->requests(conf::TLPCreateConferenceCall::kTypeId).isEmpty());

    // Both audio rooms connect at the media server.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(mediaLines(QString("webrtcup %1").arg(kConferenceId)), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("<== RTC connected ( [rtcType = 1] )")), 1,
                              kWait);
    QVERIFY(call()->isConference());
    QCOMPARE(call()->identity().toString(),
             crv::CallId(kOrg, PeerId(PeerId::Chat, kChatId), kConferenceId).toString());
    QVERIFY(!call()->testFlags(crv::MicrophoneMuted));
    crv::base::ConferenceCall* conference = call()->conferenceCall();
    QVERIFY(conference);
    QVERIFY(conference->isOwn());
    QCOMPARE(mediaLines(QString("room %1").arg(kConferenceId)), 1);
    // The one-to-one connection is gone: A's tone reaches B through the room.
    QTRY_VERIFY_WITH_TIMEOUT(
        toneLevel(*atB, kToneA) > 1e-5 && toneLevel(*atB, kToneA) > 10 * toneLevel(*atB, kToneB),
        kWait);

    // A went straight from the upgrade to the conference; B too, after its
    // one-to-one states. Nothing of the closed one-to-one connection turned
    // into an error on either side, and neither dropped it by itself.
    QCOMPARE(states_, (QList<int>{crv::UPGRADING, crv::CONNECTING, crv::ACTIVE}));
    const QList<int> peerStates = peer_.states();
    const qsizetype upgradedAt = peerStates.indexOf(crv::UPGRADING);
    QCOMPARE(peerStates.mid(upgradedAt),
             (QList<int>{crv::UPGRADING, crv::CONNECTING, crv::ACTIVE}));
    QVERIFY(!peerStates.contains(crv::ERROR));
    QVERIFY2(errorLines(log.lines()).isEmpty(), qPrintable(errorLines(log.lines()).join('\n')));
    for (const QByteArray& line : peer_.lines())
        QVERIFY2(!line.startsWith("error ") || !line.contains("ERROR - calls::"), line.constData());
    QVERIFY(relay_->requests(sig::TLPSendDrop::kTypeId).isEmpty());
    QVERIFY(relay_->calls().first().dropped);
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    QVERIFY(facade_.errors.isEmpty());

    // A leaves; the regular conference goes on for B until B leaves too.
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    peer_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::INACTIVE), kWait);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestUpgradeEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgradee2e.moc"
