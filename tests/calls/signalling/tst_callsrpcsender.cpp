#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/appservicesimpl.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "config/globalconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callsfacade.h"
#include "tests/net/sessionrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/errorsbadrequest.h"

using crv::CallEntity;
using crv::CallId;
using crv::base::RVOrganization;
using crv::calls::CallsManager;
using crv::calls::CallsRpcSender;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;

namespace {

constexpr qint32 kOrgA = 3;
constexpr qint32 kOrgB = 5;
constexpr qint32 kUser = 201;
constexpr quint32 kReasonCancel = 0xfbdf019fu;
constexpr quint32 kReasonBusy = 0x5ce1d4e6u;
const PeerId kPeer{PeerId::User, kUser};

std::unique_ptr<RVOrganization> registered(qint32 id)
{
    return std::make_unique<RVOrganization>(nullptr, id, QStringLiteral("Org %1").arg(id),
                                            QString(), QString(), QString(), false, nullptr,
                                            nullptr, nullptr, RVOrganization::Registered);
}

CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

CallsRpcSender* signalling()
{
    return CallsRpcSender::instance();
}

// A one-to-one call with the user in organisation `org`, in `state`.
void enter(qint32 org, qint32 state, qint64 callId = 5)
{
    call()->setIdentity(CallId(org, kPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(state);
}

}  // namespace

class TestCallsRpcSender : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startCase(&facade_); }
    void cleanupTestCase()
    {
        endCase();
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        startTest();
        facade_.clear();
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        for (qint32 id : {kOrgA, kOrgB}) {
            organizations_.push_back(registered(id));
            manager_->createContext(organizations_.back().get());
            crv::base::Context* context = manager_->findContext(id);
            QVERIFY(context);
            context->setOrganizationToken(QStringLiteral("token-%1").arg(id));
            QVERIFY(context->model()->addUser(profiletest::personRecord(kUser, 0x0a0b), false));
        }
    }
    void cleanup()
    {
        CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        manager_.reset();
        organizations_.clear();
        endTest();
    }

    void busyNamesOtherCallsOrganization_data();
    void busyNamesOtherCallsOrganization();
    void dropSendsCancel();
    void inactiveCallSendsNothing();
    void offerAnswerAssignsIdAndPings();
    void offerErrorFailsCall();
    void silencedCandidateSentAgain_data();
    void silencedCandidateSentAgain();
    void turnServers_data();
    void turnServers();

private:
    QList<testserver::ClientItem> arrivals(quint32 method)
    {
        return rig_.sessions->arrivals(method);
    }

    callstest::CallsFacade facade_;
    std::vector<std::unique_ptr<RVOrganization>> organizations_;
};

void TestCallsRpcSender::busyNamesOtherCallsOrganization_data()
{
    QTest::addColumn<qint32>("otherOrg");
    QTest::addColumn<bool>("sent");
    QTest::newRow("other organisation") << kOrgB << true;
    QTest::newRow("same organisation") << kOrgA << true;
    QTest::newRow("no context") << 9 << false;
}

void TestCallsRpcSender::busyNamesOtherCallsOrganization()
{
    QFETCH(qint32, otherOrg);
    QFETCH(bool, sent);
    enter(kOrgA, crv::ACTIVE);
    LogRecorder log;
    signalling()->sendBusy(CallId(otherOrg, kPeer, 88));
    // A marker in the current call's organisation shows what went before.
    signalling()->sendUpdateConnectionState(true);
    const quint32 marker = tl::calls::TLPUpdateConnectionState::kTypeId;
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(marker).size(), 1, 20000);
    const QList<testserver::ClientItem> drops = arrivals(tl::calls::TLPSendDrop::kTypeId);
    if (!sent) {
        QVERIFY(drops.isEmpty());
        QCOMPARE(log.count("ERROR - calls::rpcsender - sendBusy() context not found"), 1);
        return;
    }
    QCOMPARE(drops.size(), 1);
    QVERIFY(drops[0].inOrganization);
    QCOMPARE(drops[0].organizationId, otherOrg);
    const QList<quint32> words = apitest::words(drops[0].method);
    QCOMPARE(words.first(), tl::calls::TLPSendDrop::kTypeId);
    QCOMPARE(words.last(), kReasonBusy);
    // The other call's id, just before the reason.
    QCOMPARE(words[words.size() - 3], 88u);
    QCOMPARE(arrivals(marker)[0].organizationId, kOrgA);
}

void TestCallsRpcSender::dropSendsCancel()
{
    enter(kOrgA, crv::ACTIVE, 77);
    CallsManager::instance()->dropCall();
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPSendDrop::kTypeId).size(), 1, 20000);
    const testserver::ClientItem drop = arrivals(tl::calls::TLPSendDrop::kTypeId)[0];
    QCOMPARE(drop.organizationId, kOrgA);
    const QList<quint32> words = apitest::words(drop.method);
    QCOMPARE(words.last(), kReasonCancel);
    QCOMPARE(words[words.size() - 3], 77u);
}

void TestCallsRpcSender::inactiveCallSendsNothing()
{
    // An ended call keeps nothing in flight and sends nothing more; its
    // rating still goes out, in the organisation of the call it names.
    call()->setIdentity(CallId(kOrgA, kPeer, 77));
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    QCOMPARE(signalling()->context(), nullptr);
    signalling()->sendDrop();
    signalling()->sendPing();
    signalling()->sendUpdateConnectionState(true);
    signalling()->sendStatsAndRating(CallId(kOrgA, kPeer, 77), 4.0f, QStringLiteral("{}"));
    const quint32 rating = tl::calls::stats::TLPSetStatsAndRating::kTypeId;
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(rating).size(), 1, 20000);
    QCOMPARE(arrivals(rating)[0].organizationId, kOrgA);
    QVERIFY(arrivals(tl::calls::TLPSendDrop::kTypeId).isEmpty());
    QVERIFY(arrivals(tl::calls::TLPPing::kTypeId).isEmpty());
    QVERIFY(arrivals(tl::calls::TLPUpdateConnectionState::kTypeId).isEmpty());
}

void TestCallsRpcSender::offerAnswerAssignsIdAndPings()
{
    rig_.sessions->setRule(
        tl::calls::TLPSendOffer::kTypeId,
        RequestRule(Reply::Answer,
                    nettest::serializedBytes(tl::calls::TL_sendOfferResponse(quint64(77)))));
    enter(kOrgA, crv::CONNECTING, 0);
    call()->setFlags(crv::CameraMuted | crv::DesktopMuted, true);
    call()->setOffer(crv::P2P, QStringLiteral("v=0 CRVSK-media-stream"));
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->callId(), qint64(77), 20000);
    QCOMPARE(call()->identity(), CallId(kOrgA, kPeer, 77));
    QCOMPARE(call()->identity().toString(), QStringLiteral("77<rid:201,orgid:3>"));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::calls::TLPPing::kTypeId).size(), 1, 20000);
    const testserver::ClientItem offer = arrivals(tl::calls::TLPSendOffer::kTypeId)[0];
    QCOMPARE(offer.organizationId, kOrgA);
    QVERIFY(offer.method.contains("CRVSK-media-stream"));
    QVERIFY(facade_.errors.isEmpty());
}

void TestCallsRpcSender::offerErrorFailsCall()
{
    rig_.sessions->setRule(
        tl::calls::TLPSendOffer::kTypeId,
        RequestRule(Reply::Error,
                    nettest::serializedBytes(tl::TL_errorBadRequestWrongCallService())));
    enter(kOrgA, crv::CONNECTING, 0);
    LogRecorder log;
    signalling()->sendOffer();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), 20000);
    QCOMPARE(facade_.errors.size(), 1);
    QVERIFY(facade_.errors[0].startsWith(QStringLiteral("Error happened: Error::")));
    QCOMPARE(log.count("ERROR - calls::rpcsender - TLPSendOffer Error::"), 1);
    // No drop: the call never had an id.
    QVERIFY(arrivals(tl::calls::TLPSendDrop::kTypeId).isEmpty());
}

void TestCallsRpcSender::silencedCandidateSentAgain_data()
{
    QTest::addColumn<int>("silentSends");
    QTest::addColumn<bool>("timesOut");
    // The session sends the request again itself; the second send is answered.
    QTest::newRow("first send silent") << 1 << false;
    // All three sends of 2, 4 and 6 s unanswered: the sender sends it anew.
    QTest::newRow("every send silent") << 3 << true;
}

void TestCallsRpcSender::silencedCandidateSentAgain()
{
    QFETCH(int, silentSends);
    QFETCH(bool, timesOut);
    const quint32 method = tl::calls::TLPSendCandidate::kTypeId;
    rig_.sessions->setRule(method, RequestRule(Reply::Silence, {}, 0, silentSends));
    enter(kOrgA, crv::ACTIVE, 77);
    LogRecorder log;
    QElapsedTimer clock;
    clock.start();
    signalling()->sendCandidate(
        QStringLiteral("candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host"));
    QTRY_VERIFY_WITH_TIMEOUT(arrivals(method).size() > silentSends, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!signalling()->hasPendingRequests(), 20000);
    const QList<testserver::ClientItem> sent = arrivals(method);
    QCOMPARE(sent.size(), silentSends + 1);
    QCOMPARE(sent.first().msgId != sent.last().msgId, timesOut);
    QCOMPARE(sent.last().organizationId, kOrgA);
    QVERIFY(sent.last().method.contains("127.0.0.1 50000"));
    const int errors = log.count(QStringLiteral("TLPSendCandidate Error::"));
    QCOMPARE(errors, timesOut ? 1 : 0);
    if (timesOut) {
        QCOMPARE(log.count(QStringLiteral(
                     "ERROR - calls::rpcsender - TLPSendCandidate Error::RequestTimeout")),
                 1);
        QVERIFY2(clock.elapsed() >= 12000, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

void TestCallsRpcSender::turnServers_data()
{
    QTest::addColumn<QString>("customUrl");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("relayOnly");
    QTest::newRow("from the server") << QString() << true << "turn:relay.test:3478" << true;
    QTest::newRow("custom server")
        << "turn:custom.test:3478" << false << "turn:custom.test:3478" << false;
    QTest::newRow("custom url not valid")
        << "http://custom" << true << "turn:relay.test:3478" << true;
}

void TestCallsRpcSender::turnServers()
{
    QFETCH(QString, customUrl);
    QFETCH(bool, requested);
    QFETCH(QString, url);
    QFETCH(bool, relayOnly);
    crv::config::setCustomTurnConfig(crv::config::TurnConfig(customUrl, "u", "p"));
    tl::core::TLptrVector<tl::calls::TLTurnConfig> turns;
    turns.append(QSharedPointer<tl::calls::TL_turnConfig>::create(
        tl::core::TLstring(QStringLiteral("turn:relay.test:3478")), tl::core::TLstring("user"),
        tl::core::TLstring("secret")));
    rig_.sessions->setRule(
        tl::calls::TLPGetTurnConfig::kTypeId,
        RequestRule(Reply::Answer, nettest::serializedBytes(
                                       tl::calls::TL_turnConfigs(tl::core::TLBool(true), turns))));
    enter(kOrgA, crv::CONNECTING, 0);
    QList<crv::config::TurnConfig> got;
    bool gotRelayOnly = false;
    int calls = 0;
    signalling()->getTurnConfig([&](const QList<crv::config::TurnConfig>& list, bool relay) {
        got = list;
        gotRelayOnly = relay;
        ++calls;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    crv::config::setCustomTurnConfig(crv::config::TurnConfig());
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].url(), url);
    QCOMPARE(gotRelayOnly, relayOnly);
    QCOMPARE(call()->turnConfigs().size(), 1);
    QCOMPARE(call()->testConnectionFlags(crv::RelayOnly), relayOnly);
    QCOMPARE(arrivals(tl::calls::TLPGetTurnConfig::kTypeId).size(), requested ? 1 : 0);
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestCallsRpcSender test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callsrpcsender.moc"
