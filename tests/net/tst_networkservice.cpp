// The network service end to end on loopback: platform start-up through the
// service locator, endpoint discovery, key creation, requests through the
// request sender, the service states, reconnecting, saving the endpoint that
// held, stopping and destroying, and the sessions' fatal errors reaching the
// environment.

#include "config/globalconfig.h"
#include "net/dcendpointsmanager.h"
#include "net/networkserviceimpl.h"
#include "net/rpccallbacks.h"
#include "net/rpcsender.h"
#include "net/servicelocator.h"
#include "net/session.h"
#include "net/timings.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tests/support/discoveryservers.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/storage/storage.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using crv::config::DcEndpoint;
using crv::net::NetworkServiceImpl;
using crv::net::Session;
using crv::rpc::RequestOptions;
using nettest::initUpload;
using nettest::Outcome;
using nettest::ping;
using nettest::RecordingEnvironment;
using nettest::RecordingSubscriber;
using nettest::word;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;

// Signatures name the key type as the network code declares it.
namespace base = crv::base;

namespace {

constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr quint32 kInvokeInOrganization = 0x99ed7f32;
constexpr quint32 kDestroySession = 0xe976c5e1;
constexpr quint32 kErrorUnsupportedLayer = 0xdf615e35;
constexpr int kWait = 30000;

}  // namespace

class TestNetworkService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startUpContract();
    void startAndRequests();
    void stateNotices();
    void stopDuringDiscoveryTellsStopped();
    void dropAndReconnect();
    void heldConnectionSavesEndpoint();
    void stopWhileConnectedSavesEndpoint();
    void reconnectDelays();
    void updateAfterStopStartsMainSession();
    void fileSessionDropIsStopped();
    void streamError();
    void authError();
    void unsupportedLayer();
    void authKeyTravelsQueued();
    void globalCallbackForLaterSessions();
    void shutdownDropsRequests();

private:
    bool startConnected() { return rig_.startConnected(kWait); }
    QString sidText(qint32 kind) { return rig_.sidText(kind); }

    nettest::ServiceRig rig_;
    testsupport::DiscoveryServers& servers_ = rig_.servers;
    testserver::TestServer& server_ = rig_.server;
    std::unique_ptr<testserver::SessionServer>& sessions_ = rig_.sessions;
    RecordingEnvironment& environment_ = rig_.environment;
    NetworkServiceImpl*& service_ = rig_.service;
    std::unique_ptr<RecordingSubscriber> subscriber_;
    crv::net::ConnectionTimings savedTimings_;
};

void TestNetworkService::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    savedTimings_ = crv::net::connectionTimings();
}

void TestNetworkService::cleanupTestCase()
{
    crv::net::connectionTimings() = savedTimings_;
}

void TestNetworkService::init()
{
    crv::net::ConnectionTimings& t = crv::net::connectionTimings();
    t = savedTimings_;
    t.reconnect = 100;
    t.endpointSwitch = 100;
    t.timeoutCheck = 50;
    // The validate delay is read when the service is made, the others when a
    // connection is. The tests that fail over shrink the connect time-out;
    // they start with a key the server knows, so no key creation has to fit
    // in it.
    const QByteArray name = QTest::currentTestFunction();
    const bool failsOver = name == "dropAndReconnect" || name == "heldConnectionSavesEndpoint" ||
                           name == "reconnectDelays";
    t.serviceValidate = name == "heldConnectionSavesEndpoint" ? 600 : 60000;
    if (failsOver)
        t.socketConnect = name == "reconnectDelays" ? 100 : 1000;
    // Nothing listens in that run: each round only waits for its time-outs.
    if (name == "reconnectDelays")
        t.endpointSwitch = 20;

    // The application's order: register the service, then start the platform.
    QVERIFY(rig_.setUp(failsOver));
    subscriber_ = std::make_unique<RecordingSubscriber>(service_);
}

void TestNetworkService::cleanup()
{
    subscriber_.reset();
    rig_.tearDown();
}

// The application's start-up order leaves the environment and the senders'
// service in place; a second registration or initialisation changes nothing.
void TestNetworkService::startUpContract()
{
    QCOMPARE(crv::platform::environment(), &environment_);
    QCOMPARE(crv::rpc::networkService(), static_cast<crv::NetworkService*>(service_));
    QCOMPARE(crv::ServiceLocator::instance()->service<crv::NetworkService>(),
             static_cast<crv::NetworkService*>(service_));

    auto* second = new NetworkServiceImpl();
    QVERIFY(!crv::ServiceLocator::instance()->registerService(second));
    delete second;
    QCOMPARE(crv::ServiceLocator::instance()->service<crv::NetworkService>(),
             static_cast<crv::NetworkService*>(service_));

    RecordingEnvironment other;
    QVERIFY(!crv::initPlatform(&other));
    QCOMPARE(crv::platform::environment(), &environment_);

    const QMetaType type = QMetaType::fromName("base::AuthKeyPtr");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<crv::base::AuthKeyPtr>());
    QVERIFY(QMetaType::canConvert(type, QMetaType::fromType<QObject*>()));

    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));
    QCOMPARE(service_->reconnectDelay(), 5);
    QVERIFY(service_->sessions().isEmpty());
}

// Discovery asks DoH, downloads the list from the resolved address, the main
// session creates a key and connects; requests then go through the senders.
void TestNetworkService::startAndRequests()
{
    LogRecorder log;
    QSignalSpy updated(service_->endpointsManager(), &crv::net::DcEndpointsManager::updated);
    service_->start();
    QCOMPARE(service_->state(), qint32(crv::net::ServiceConnecting));
    QCOMPARE(log.count(QStringLiteral("[started] mt(9010) api(9010)")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceConnected), kWait);

    QCOMPARE(updated.size(), 1);
    QCOMPARE(servers_.doh.requests().size(), 1);
    QCOMPARE(servers_.resolvedList.requests().size(), 1);
    QCOMPARE(servers_.resolvedList.requests().first().target, QByteArray("/endpoints/9010"));
    const QString resolved = servers_.resolvedAddress();
    const QString fallback = servers_.defaultAddress();
    const QList<DcEndpoint> expected{DcEndpoint(resolved, qint32(server_.port()), 0),
                                     DcEndpoint(fallback, 8085, 0), DcEndpoint(fallback, 995, 0)};
    QCOMPARE(static_cast<const QList<DcEndpoint>&>(service_->endpointsManager()->endpoints()),
             expected);
    QCOMPARE(service_->currentEndpoint(), DcEndpoint(resolved, qint32(server_.port()), 0));

    QCOMPARE(subscriber_->states, (QList<qint32>{2, 3}));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->keys.size(), 1, kWait);
    QVERIFY(subscriber_->keys.first());
    QVERIFY(server_.keyIds().contains(subscriber_->keys.first()->keyId()));
    QCOMPARE(service_->authKey(), subscriber_->keys.first());
    QTRY_VERIFY_WITH_TIMEOUT(subscriber_->sessionsCreated >= 1, kWait);

    // A result runs its handler once.
    nettest::TestSender sender;
    Outcome outcome;
    sender.send(ping(41), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{41}, kWait);
    QTest::qWait(100);
    QCOMPARE(outcome.pongs.size(), 1);

    // A server error reaches the error handler with its code and fields.
    sessions_->setRule(
        kTestPing, RequestRule(Reply::Error, nettest::serializedBytes(
                                                 tl::TL_errorNotFoundFile(tl::core::TLlong(9)))));
    sender.send(ping(42), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.errors, QList<int>{127}, kWait);
    QCOMPARE(outcome.errorValues.first().toString(), QStringLiteral("Error::NotFoundFile"));
    QVERIFY(outcome.errorValues.first().tlError());
    QVERIFY(log.count(QStringLiteral("ERROR")) >= 1);

    // A time-out gives code 1.
    sessions_->setRule(kTestPing, RequestRule(Reply::Silence));
    sender.send(ping(43), outcome.callback(), RequestOptions{300, 1});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.errors, (QList<int>{127, 1}), kWait);

    // An organisation's request goes out wrapped with its id and token.
    nettest::TestOrganization organization(4242, QStringLiteral("token-1"));
    sender.context = &organization;
    sender.send(initUpload(), crv::rpc::RpcErrorCallbackEx::create(), RequestOptions{60000, 1});
    QTRY_COMPARE_WITH_TIMEOUT(sessions_->items(kInvokeInOrganization).size(), 1, kWait);
    const QList<testserver::ClientItem> wrapped = sessions_->items(kInvokeInOrganization);
    QCOMPARE(qint32(word(wrapped.first().body, 1)), 4242);
    QCOMPARE(wrapped.first().body.mid(9, 7), QByteArray("token-1"));

    // No context: refused at once.
    sender.context = nullptr;
    Outcome refused;
    sender.send(initUpload(), refused.callback(), RequestOptions{});
    QCOMPARE(refused.errors, QList<int>{3});
    QCOMPARE(log.count(QStringLiteral("unable to send request with null context")), 1);

    // A second start is refused.
    service_->start();
    QCOMPARE(log.count(QStringLiteral("ERROR - net::service - start failed (bad state)")), 1);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceConnected));

    // Destroying asks the server to drop the session.
    sessions_->clearRules();
    service_->stop(true);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));
    QCOMPARE(log.count(QStringLiteral("[stopped]")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(sessions_->items(kDestroySession).size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->stopped, 1, kWait);
    QCOMPARE(subscriber_->states.last(), 0);

    // Sends while stopped are dropped silently.
    Outcome dropped;
    QVERIFY(sender.send(ping(44), dropped.callback(), RequestOptions{}).isNull());
    QTest::qWait(200);
    QVERIFY(dropped.errors.isEmpty() && dropped.pongs.isEmpty());
    QCOMPARE(subscriber_->stopped, 1);
}

// Authorisation and initialisation leave the service connecting; a late
// connection report after stop changes nothing; reconnecting is refused
// outside state 1.
void TestNetworkService::stateNotices()
{
    LogRecorder log;
    QSignalSpy connectionStates(service_->session(0), &Session::connectionStateChanged);
    QVERIFY(startConnected());
    QList<int> seen;
    for (const QList<QVariant>& args : std::as_const(connectionStates))
        seen << int(args.at(0).value<crv::net::ConnectionState>());
    QVERIFY(seen.contains(crv::net::Authorization));
    QVERIFY(seen.contains(crv::net::Initialization));
    QCOMPARE(subscriber_->states, (QList<qint32>{2, 3}));

    service_->reconnect();
    QCOMPARE(log.count(QStringLiteral("reconnect failed (bad state)")), 1);
    QCOMPARE(service_->reconnectAttempt(), 0);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceConnected));

    // A subscriber added twice is held once; one that goes unsubscribes.
    service_->subscribe(subscriber_.get());
    auto other = std::make_unique<RecordingSubscriber>(service_);
    other.reset();

    service_->stop(false);
    QCOMPARE(subscriber_->states, (QList<qint32>{2, 3, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->stopped, 1, kWait);
    QTest::qWait(300);
    QCOMPARE(subscriber_->states, (QList<qint32>{2, 3, 0}));
    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));

    // Stopping a stopped service is silent.
    log.clear();
    service_->stop(true);
    QCOMPARE(log.count(QStringLiteral("[stopped]")), 0);
}

// Stopped before discovery made any session: the subscribers still hear the
// end, once, without waiting for a session.
void TestNetworkService::stopDuringDiscoveryTellsStopped()
{
    service_->start();
    QVERIFY(service_->sessions().isEmpty());
    service_->stop(true);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->stopped, 1, 2000);
    QTest::qWait(200);
    QCOMPARE(subscriber_->stopped, 1);
}

// The connection drops and every endpoint fails: state 1, delay 5. Once the
// server listens at the default address, reconnect brings it back.
void TestNetworkService::dropAndReconnect()
{
    QVERIFY(startConnected());
    subscriber_->states.clear();
    server_.stop();
    QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceDisconnected), kWait);
    QCOMPARE(subscriber_->states.last(), 1);
    QCOMPARE(service_->reconnectDelay(), 5);

    QVERIFY(server_.start(QHostAddress(servers_.defaultAddress()), 8085));
    subscriber_->states.clear();
    service_->reconnect();
    QCOMPARE(service_->reconnectAttempt(), 1);
    QCOMPARE(service_->reconnectDelay(), 10);
    QCOMPARE(subscriber_->states.first(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceConnected), kWait);
    QCOMPARE(service_->currentEndpoint(), DcEndpoint(servers_.defaultAddress(), 8085, 0));
    QCOMPARE(subscriber_->states.last(), 3);
}

// A connection that holds for the validate delay resets the attempts and
// saves its endpoint; one that drops earlier does neither.
void TestNetworkService::heldConnectionSavesEndpoint()
{
    QVERIFY(startConnected());
    QVERIFY(service_->validateTimerActive());
    QTest::qWait(200);
    QVERIFY(!crv::config::savedEndpoint().isValid());
    server_.stop();
    QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceDisconnected), kWait);
    QVERIFY(!service_->validateTimerActive());
    // Longer than the validate delay: a timer left running would have fired.
    QTest::qWait(800);
    QVERIFY(!crv::config::savedEndpoint().isValid());

    QVERIFY(server_.start(QHostAddress(servers_.defaultAddress()), 8085));
    service_->reconnect();
    QCOMPARE(service_->reconnectAttempt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceConnected), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(crv::config::savedEndpoint().isValid(), kWait);
    QCOMPARE(crv::config::savedEndpoint(), DcEndpoint(servers_.defaultAddress(), 8085, 0));
    QCOMPARE(service_->reconnectAttempt(), 0);
}

void TestNetworkService::stopWhileConnectedSavesEndpoint()
{
    QVERIFY(startConnected());
    QVERIFY(!crv::config::savedEndpoint().isValid());
    bool savedBeforeStopNotice = false;
    struct Probe : crv::NetworkServiceSubscriber {
        using NetworkServiceSubscriber::NetworkServiceSubscriber;
        void onNetworkStateChanged(qint32 state) override
        {
            if (state == 0)
                *saved = crv::config::savedEndpoint().isValid();
        }
        bool* saved = nullptr;
    } watcher(service_);
    watcher.saved = &savedBeforeStopNotice;
    service_->stop(false);
    QVERIFY(savedBeforeStopNotice);
    QCOMPARE(crv::config::savedEndpoint(), service_->currentEndpoint());
    QCOMPARE(service_->reconnectAttempt(), 0);
}

// No server anywhere: every run ends disconnected, and each reconnect
// raises the delay up to 600 s.
void TestNetworkService::reconnectDelays()
{
    server_.stop();
    service_->start();
    QCOMPARE(service_->reconnectDelay(), 5);
    const QList<qint32> expected{10, 15, 30, 60, 150, 300, 600, 600};
    for (qint32 delay : expected) {
        QTRY_COMPARE_WITH_TIMEOUT(service_->state(), qint32(crv::net::ServiceDisconnected), kWait);
        service_->reconnect();
        QCOMPARE(service_->reconnectDelay(), delay);
    }
    QCOMPARE(service_->reconnectAttempt(), 7);
}

// An endpoint run that ends after stop still starts the main session.
void TestNetworkService::updateAfterStopStartsMainSession()
{
    servers_.doh.route(QStringLiteral("/resolve"), [this](const testsupport::HttpRequest&) {
        testsupport::HttpResponse r = testsupport::HttpResponse::json(
            testsupport::dohAnswer(servers_.resolvedAddress(), 300));
        r.delayMs = 500;
        return r;
    });
    QSignalSpy updated(service_->endpointsManager(), &crv::net::DcEndpointsManager::updated);
    service_->start();
    service_->stop(false);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));
    QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
    QCOMPARE(service_->session(0)->state(), qint32(Session::Started));
    // Its reports do not move a stopped service.
    QTest::qWait(500);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));
}

// A file session whose connection ends up disconnected is stopped; the main
// session still runs, so nobody hears that the network stopped.
void TestNetworkService::fileSessionDropIsStopped()
{
    QVERIFY(startConnected());
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->keys.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->sessionsCreated, 1, kWait);
    nettest::TestSender sender;
    Outcome outcome;
    sender.send(ping(7), outcome.callback(), RequestOptions{}, 20);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{7}, kWait);
    QCOMPARE(service_->sessions().size(), 2);
    QCOMPARE(service_->sessions().at(1)->kind(), 20);
    QTest::qWait(300);
    QCOMPARE(subscriber_->sessionsCreated, 1);

    server_.stop();
    QTRY_COMPARE_WITH_TIMEOUT(service_->session(20)->state(), qint32(Session::Stopped), kWait);
    QVERIFY(service_->session(0)->state() == Session::Started);
    QTest::qWait(200);
    QCOMPARE(subscriber_->stopped, 0);
    service_->stop(false);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->stopped, 1, kWait);
}

// A result of the wrong type is a stream error: logged with the session and
// handed to the environment; the next request is still answered.
void TestNetworkService::streamError()
{
    QVERIFY(startConnected());
    LogRecorder log;
    nettest::TestSender sender;
    Outcome outcome;
    sessions_->setRule(
        kTestPing,
        RequestRule(Reply::Answer,
                    nettest::serializedBytes(tl::TL_errorNotFoundFile(tl::core::TLlong(3))), 0, 1));
    sender.send(ping(1), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(environment_.streamErrors, 1, kWait);
    QCOMPARE(log.count(QStringLiteral("ERROR - net::service - stream error ") + sidText(0)), 1);
    sender.send(ping(2), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{2}, kWait);
}

void TestNetworkService::authError()
{
    QVERIFY(startConnected());
    LogRecorder log;
    const QString sid = sidText(0);
    server_.sendErrorPacket(401);
    QTRY_COMPARE_WITH_TIMEOUT(environment_.authErrors, 1, kWait);
    QCOMPARE(log.count(QStringLiteral("ERROR - net::service - auth error ") + sid), 1);
}

// The server refuses the layer: the service stops for good and tells the
// environment.
void TestNetworkService::unsupportedLayer()
{
    LogRecorder log;
    sessions_->setInitError(testserver::wordBytes({kErrorUnsupportedLayer}));
    service_->start();
    QTRY_COMPARE_WITH_TIMEOUT(environment_.layerErrors, 1, kWait);
    QCOMPARE(log.count(QStringLiteral("ERROR - net::service - unsupported layer error sid(0, 0x")),
             1);
    QCOMPARE(service_->state(), qint32(crv::net::ServiceStopped));
    QCOMPARE(subscriber_->states.last(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(service_->session(0)->state(), qint32(Session::Stopped), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->stopped, 1, kWait);
}

// A key made on another thread reaches the service through a queued signal
// under the type name "base::AuthKeyPtr"; subscribers hear of it, and the
// connections reload it.
void TestNetworkService::authKeyTravelsQueued()
{
    const crv::base::AuthKeyPtr key = crv::base::createAuthKey();
    QSignalSpy reload(service_, &crv::net::ConnectionService::authKeyUpdated);
    QThread thread;
    QObject sender;
    sender.moveToThread(&thread);
    thread.start();
    bool queued = false;
    QMetaObject::invokeMethod(
        &sender,
        [this, key, &queued] {
            queued = QMetaObject::invokeMethod(service_, "updateAuthKeyAsync", Qt::QueuedConnection,
                                               Q_ARG(base::AuthKeyPtr, key));
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    QVERIFY(queued);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber_->keys.size(), 1, kWait);
    QCOMPARE(subscriber_->keys.first(), key);
    QCOMPARE(service_->authKey(), key);
    QCOMPARE(reload.size(), 1);

    // setAuthKey notifies nobody.
    service_->setAuthKey(crv::base::createAuthKey());
    QCOMPARE(subscriber_->keys.size(), 1);
    QCOMPARE(reload.size(), 1);
}

void TestNetworkService::globalCallbackForLaterSessions()
{
    Session* first = service_->session(0);
    QVERIFY(!first->globalCallback());
    auto callback = crv::rpc::RpcAbstractCallbackPtr(new nettest::RecordingCallback());
    service_->setGlobalCallback(callback);
    QVERIFY(!first->globalCallback());
    QCOMPARE(service_->session(20)->globalCallback(), callback);
    QCOMPARE(service_->session(0), first);
}

// After shutdown there is no environment and a new request is dropped.
void TestNetworkService::shutdownDropsRequests()
{
    QVERIFY(startConnected());
    service_->stop(true);
    crv::shutdownPlatform();
    service_ = nullptr;
    QVERIFY(!crv::ServiceLocator::exists());
    QCOMPARE(subscriber_->networkService(), nullptr);
    QCOMPARE(crv::platform::environment(), nullptr);
    QCOMPARE(crv::rpc::networkService(), nullptr);
    nettest::TestSender sender;
    Outcome outcome;
    QVERIFY(sender.send(ping(1), outcome.callback(), RequestOptions{}).isNull());
    QTest::qWait(200);
    QVERIFY(outcome.errors.isEmpty() && outcome.pongs.isEmpty());
}

QTEST_GUILESS_MAIN(TestNetworkService)
#include "tst_networkservice.moc"
