// HTTP downloads against the loopback HTTP server: bodies in timed chunks,
// stalls, HTTP errors, aborts, the queue and its worker, refused schemes,
// and the manager's end at platform shutdown.

#include "net/httploadmanager.h"
#include "net/servicelocator.h"
#include "net/timings.h"
#include "tests/support/discoveryservers.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>

using crv::net::HttpLoader;
using crv::net::HttpLoaderPtr;
using crv::net::HttpLoadManager;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

// Upper limit in milliseconds for the polling waits. They return as soon as their condition holds,
// so the full 20 seconds is spent only when a test fails.
constexpr int kWait = 20000;

// The signature is followed by random bytes and the result is cut to size, so a size of 3 gives
// just "GIF". Two calls give different bodies: a test that compares data must call this once and
// keep the result.
QByteArray gifBytes(qsizetype size)
{
    QByteArray bytes("GIF89a");
    while (bytes.size() < size)
        bytes.append(char(QRandomGenerator::global()->bounded(256)));
    return bytes.left(size);
}

// No access manager: loaders are dropped.
class BareEnvironment : public testsupport::DiscoveryEnvironment {
public:
    QNetworkAccessManager* networkAccessManager() override { return nullptr; }
};

// Counts the reports of one or more loaders. The callbacks hold a plain pointer to this object, so
// it must stay in place for as long as a loader may still call them.
struct Calls {
    int progress = 0;
    int finished = 0;
    HttpLoader::Callback onProgress()
    {
        return [this] { ++progress; };
    }
    HttpLoader::Callback onFinished()
    {
        return [this] { ++finished; };
    }
};

}  // namespace

// One server runs for the whole class, while the platform is brought up and shut down around each
// test and each data row.
class TestHttpLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chunksAreConcatenated();
    void stallTimesOut();
    void httpError();
    void abortIsNotReported();
    void stopDropsQueued();
    void idleTimerStopsTheQueue();
    void replyForLoadingLoaderIgnored();
    void onlyWebSchemes_data();
    void onlyWebSchemes();
    void redirects_data();
    void redirects();
    void noAccessManagerDropsLoader();
    void resetMakesNewWorker();
    void shutdownDeletesManager();

private:
    // Plain joining, so the path has to bring its own leading slash.
    QString url(const QString& path) const { return server_.baseUrl() + path; }
    // A small GIF at every path.
    void serveEveryPath()
    {
        // Only "/" is registered, yet the tests ask for paths such as /one.gif, so they rely on
        // this route answering for longer paths too. The body is made anew for each request; tests
        // using it check states, not bytes.
        server_.route(QStringLiteral("/"), [](const HttpRequest&) {
            HttpResponse r;
            r.body = gifBytes(100);
            return r;
        });
    }
    // The default timeout of 8000 ms is shorter than kWait, so a download that hangs is reported
    // as failed before the waiting test gives up.
    HttpLoaderPtr load(const QString& path, Calls& calls, qint32 timeoutMs = 8000)
    {
        return HttpLoadManager::instance()->load(url(path), calls.onProgress(), calls.onFinished(),
                                                 timeoutMs);
    }

    testsupport::HttpServer server_;
    // Handed to initPlatform by address, so it has to live until the platform is shut down.
    testsupport::DiscoveryEnvironment environment_;
};

void TestHttpLoader::initTestCase()
{
    // Requests to the loopback server must go out directly; a proxy could answer or refuse them
    // itself.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(server_.listen(QHostAddress::LocalHost));
}

void TestHttpLoader::init()
{
    // The server outlives each test. Leftover routes would answer the wrong test, and leftover
    // requests would upset the exact request counts.
    server_.clearRoutes();
    server_.clearRequests();
    QVERIFY(crv::initPlatform(&environment_));
}

void TestHttpLoader::cleanup()
{
    // After shutdownDeletesManager this is the second shutdown in a row with no init between, so
    // the call has to cope with a platform that is already down.
    crv::shutdownPlatform();
    // The timings are shared by all tests. A default-constructed set supplies the normal value
    // again, and this runs even when a failed check has left the test early.
    crv::net::connectionTimings().httpLoadIdle = crv::net::ConnectionTimings().httpLoadIdle;
}

void TestHttpLoader::chunksAreConcatenated()
{
    const QByteArray body = gifBytes(60000);
    server_.route(QStringLiteral("/a.gif"), [body](const HttpRequest&) {
        HttpResponse r;
        r.contentType = "image/gif";
        r.body = body;
        // 60000 bytes in pieces of 7000 make nine chunks, eight full ones and a last one of 4000,
        // so the body cannot be taken from a single read.
        r.chunkSize = 7000;
        r.chunkDelayMs = 20;
        return r;
    });
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/a.gif"), calls);
    // The request went out inside load.
    QCOMPARE(loader->state(), qint32(HttpLoader::Loading));
    QVERIFY(loader->isLoading());
    QVERIFY(HttpLoadManager::instance()->idleTimerActive());
    // The loader has left the queue once it is loading, while the idle timer runs on.
    QCOMPARE(HttpLoadManager::instance()->queuedCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    QCOMPARE(loader->state(), qint32(HttpLoader::Done));
    QVERIFY(loader->data() == body);
    QCOMPARE(loader->bytesTotal(), 60000);
    // Chunks may be merged on the way, so only a lower bound can be checked, not nine.
    QVERIFY(calls.progress >= 2);
    QCOMPARE(loader->url(), url(QStringLiteral("/a.gif")));
    QCOMPARE(server_.requests().size(), 1);
    QCOMPARE(server_.requests().first().method, QByteArray("GET"));
    // Lets the event loop run on, so that a second finish report would be counted.
    QTest::qWait(100);
    QCOMPARE(calls.finished, 1);
}

// Silence after the last chunk for longer than the interval fails the
// download once.
void TestHttpLoader::stallTimesOut()
{
    server_.route(QStringLiteral("/stall.gif"), [](const HttpRequest&) {
        HttpResponse r;
        r.body = gifBytes(40000);
        r.chunkSize = 10000;
        r.chunkDelayMs = 50;
        // Two chunks of 10000 arrive, half of the body, then nothing. The 400 ms timeout is eight
        // times the 50 ms chunk delay, so it is the stall that trips it and not a normal gap.
        r.stallAfterChunks = 2;
        return r;
    });
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/stall.gif"), calls, 400);
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
    QCOMPARE(loader->errorCode(), 4);
    QCOMPARE(loader->errorText(), QStringLiteral("Http connection timeout"));
    QVERIFY(calls.progress >= 1);
    // The count of received bytes survives the failure, but the partial body is not handed out.
    QVERIFY(loader->bytesReceived() > 0);
    QVERIFY(loader->data().isEmpty());
    QTest::qWait(300);
    QCOMPARE(calls.finished, 1);
}

// The reply's own error number and text; no log line.
void TestHttpLoader::httpError()
{
    testsupport::LogRecorder log;
    Calls calls;
    // init cleared the routes and none is added here, so the server has nothing to serve at this
    // path.
    const HttpLoaderPtr loader = load(QStringLiteral("/missing.gif"), calls);
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
    QCOMPARE(loader->errorCode(), qint32(QNetworkReply::ContentNotFoundError));
    QVERIFY(loader->data().isEmpty());

    // Fetches the same address with plain Qt to learn the expected text, which spares the test
    // from fixing Qt's wording.
    QNetworkAccessManager reference;
    QNetworkReply* reply =
        reference.get(QNetworkRequest(QUrl(url(QStringLiteral("/missing.gif")))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWait);
    QCOMPARE(loader->errorText(), reply->errorString());
    delete reply;
    QCOMPARE(log.lines().size(), 0);
}

void TestHttpLoader::abortIsNotReported()
{
    server_.route(QStringLiteral("/slow.gif"), [](const HttpRequest&) {
        HttpResponse r;
        r.body = gifBytes(50000);
        r.chunkSize = 5000;
        // Ten chunks 100 ms apart take about a second, so the abort after the first progress
        // report lands in mid-download.
        r.chunkDelayMs = 100;
        return r;
    });
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/slow.gif"), calls);
    QTRY_VERIFY_WITH_TIMEOUT(calls.progress >= 1, kWait);
    loader->abort();
    QCOMPARE(loader->state(), qint32(HttpLoader::Aborted));
    // Time for late signals of the dropped download to arrive; none may change the state or count
    // as a finish.
    QTest::qWait(500);
    QCOMPARE(loader->state(), qint32(HttpLoader::Aborted));
    QCOMPARE(calls.finished, 0);
    QVERIFY(loader->data().isEmpty());
}

// Loaders still waiting when the queue is stopped never start.
void TestHttpLoader::stopDropsQueued()
{
    serveEveryPath();
    HttpLoadManager* manager = HttpLoadManager::instance();
    Calls first;
    Calls second;
    // The worker does not hear of these two.
    manager->blockSignals(true);
    const HttpLoaderPtr a = load(QStringLiteral("/one.gif"), first);
    const HttpLoaderPtr b = load(QStringLiteral("/two.gif"), second);
    // Qt does not replay signals that were blocked, so both loaders stay queued from here on.
    manager->blockSignals(false);
    QCOMPARE(manager->queuedCount(), 2);
    QVERIFY(manager->idleTimerActive());
    manager->stop();
    QCOMPARE(manager->queuedCount(), 0);
    QVERIFY(!manager->idleTimerActive());

    Calls third;
    const HttpLoaderPtr c = load(QStringLiteral("/three.gif"), third);
    QTRY_COMPARE_WITH_TIMEOUT(third.finished, 1, kWait);
    QCOMPARE(c->state(), qint32(HttpLoader::Done));
    // Exactly one request shows that the later load did not bring the two dropped loaders back.
    QCOMPARE(server_.requests().size(), 1);
    QCOMPARE(server_.requests().first().path, QStringLiteral("/three.gif"));
    QCOMPARE(a->state(), qint32(HttpLoader::Idle));
    QCOMPARE(b->state(), qint32(HttpLoader::Idle));
    QCOMPARE(first.finished + second.finished, 0);
}

// The idle interval (shrunk) after the last load stops the queue: loaders
// still waiting are dropped without a report; a later load restarts it.
void TestHttpLoader::idleTimerStopsTheQueue()
{
    // Set before the loads below, since loading starts the idle timer.
    crv::net::connectionTimings().httpLoadIdle = 300;
    serveEveryPath();
    HttpLoadManager* manager = HttpLoadManager::instance();
    Calls first;
    Calls second;
    // The worker does not hear of these two.
    manager->blockSignals(true);
    QElapsedTimer clock;
    clock.start();
    const HttpLoaderPtr a = load(QStringLiteral("/one.gif"), first);
    const HttpLoaderPtr b = load(QStringLiteral("/two.gif"), second);
    manager->blockSignals(false);
    QCOMPARE(manager->queuedCount(), 2);
    QVERIFY(manager->idleTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!manager->idleTimerActive(), kWait);
    // The 50 ms of slack allows for Qt's coarse timers, which may fire up to 5 percent early: 300
    // ms can end at 285.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(manager->queuedCount(), 0);
    QCOMPARE(a->state(), qint32(HttpLoader::Idle));
    QCOMPARE(b->state(), qint32(HttpLoader::Idle));
    // The counters only go up, so a sum of zero means that each of them is zero.
    QCOMPARE(first.finished + first.progress + second.finished + second.progress, 0);
    QCOMPARE(server_.requests().size(), 0);

    Calls third;
    const HttpLoaderPtr c = load(QStringLiteral("/three.gif"), third);
    QVERIFY(manager->idleTimerActive());
    QTRY_COMPARE_WITH_TIMEOUT(third.finished, 1, kWait);
    QCOMPARE(c->state(), qint32(HttpLoader::Done));
    // The later load armed the timer again, and it must run out again after the download is done.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->idleTimerActive(), kWait);
}

void TestHttpLoader::replyForLoadingLoaderIgnored()
{
    const QByteArray body = gifBytes(20000);
    server_.route(QStringLiteral("/own.gif"), [body](const HttpRequest&) {
        HttpResponse r;
        r.body = body;
        // Holds back the loader's own answer, so it is still loading when the second reply is
        // offered.
        r.delayMs = 200;
        return r;
    });
    server_.route(QStringLiteral("/other.gif"), [](const HttpRequest&) {
        HttpResponse r;
        r.body = "other";
        return r;
    });
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/own.gif"), calls);
    QVERIFY(loader->isLoading());
    QNetworkReply* other =
        environment_.networkAccessManager()->get(QNetworkRequest(QUrl(url("/other.gif"))));
    // A refused reply stays with the caller, which is why the test deletes it below.
    QVERIFY(!loader->setReply(other));
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    QVERIFY(loader->data() == body);
    // The other reply runs to its end first, so any signal of it wrongly connected to the loader
    // would show in the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(other->isFinished(), kWait);
    delete other;
    QTest::qWait(100);
    QCOMPARE(calls.finished, 1);
    QVERIFY(loader->data() == body);
}

// Addresses come from server data: local files, inline data and resources
// are never opened.
void TestHttpLoader::onlyWebSchemes_data()
{
    QTest::addColumn<QString>("address");
    // Qt's access manager can open file, data and qrc addresses by itself, so the refusal has to
    // come from the loading code.
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("data") << QStringLiteral("data:image/gif;base64,R0lGODlh");
    QTest::newRow("qrc") << QStringLiteral("qrc:/theme/icon.png");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.gif");
    QTest::newRow("no scheme") << QStringLiteral("/etc/hostname");
}

void TestHttpLoader::onlyWebSchemes()
{
    QFETCH(QString, address);
    Calls calls;
    // Calls the manager directly, because the load helper would put the server's address in front.
    const HttpLoaderPtr loader =
        HttpLoadManager::instance()->load(address, calls.onProgress(), calls.onFinished(), 8000);
    // Reported in a later turn, as a failed reply would be.
    QCOMPARE(calls.finished, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
    QCOMPARE(loader->errorCode(), qint32(QNetworkReply::ProtocolUnknownError));
    QVERIFY(!loader->errorText().isEmpty());
    QVERIFY(loader->data().isEmpty());
    QCOMPARE(calls.progress, 0);
    QTest::qWait(100);
    QCOMPARE(calls.finished, 1);
}

// A redirect is followed on the web only: to a local file it fails like
// the address itself would, and a loop ends.
void TestHttpLoader::redirects_data()
{
    QTest::addColumn<QString>("location");  // empty: to itself
    // Zero can mark success because it is also the value of QNetworkReply::NoError.
    QTest::addColumn<int>("error");         // 0: done
    // Qt Test runs initTestCase before the data functions, so the server is already listening and
    // has an address.
    QTest::newRow("other path") << url("/real.gif") << 0;
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname")
                                << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("resource") << QStringLiteral("qrc:/theme/icon.png")
                              << int(QNetworkReply::ProtocolUnknownError);
    // The empty location is replaced by the route's own address in the handler, so each answer
    // leads back to the same request until Qt's redirect limit ends it.
    QTest::newRow("loop") << QString() << int(QNetworkReply::TooManyRedirectsError);
}

void TestHttpLoader::redirects()
{
    QFETCH(QString, location);
    QFETCH(int, error);
    const QString self = url("/a.gif");
    const QByteArray gif = gifBytes(100);
    server_.route(QStringLiteral("/a.gif"), [location, self](const HttpRequest&) {
        HttpResponse r;
        r.status = 302;
        r.headers.append({QByteArray("Location"), (location.isEmpty() ? self : location).toUtf8()});
        return r;
    });
    server_.route(QStringLiteral("/real.gif"), [gif](const HttpRequest&) {
        HttpResponse r;
        r.body = gif;
        return r;
    });
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/a.gif"), calls);
    QTRY_COMPARE_WITH_TIMEOUT(calls.finished, 1, kWait);
    if (error == 0) {
        QCOMPARE(loader->state(), qint32(HttpLoader::Done));
        QCOMPARE(loader->data(), gif);
    } else {
        QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
        QCOMPARE(loader->errorCode(), error);
        QVERIFY(loader->data().isEmpty());
    }
}

void TestHttpLoader::noAccessManagerDropsLoader()
{
    // init has already brought the platform up with the normal environment, which must go before
    // another can take its place.
    crv::shutdownPlatform();
    BareEnvironment bare;
    QVERIFY(crv::initPlatform(&bare));
    Calls calls;
    const HttpLoaderPtr loader = load(QStringLiteral("/x.gif"), calls);
    QCOMPARE(HttpLoadManager::instance()->queuedCount(), 0);
    QTest::qWait(200);
    // A dropped loader leaves the queue but is not failed: it stays idle and nobody is told.
    QCOMPARE(loader->state(), qint32(HttpLoader::Idle));
    QCOMPARE(calls.finished, 0);
    QVERIFY(server_.requests().isEmpty());
}

void TestHttpLoader::resetMakesNewWorker()
{
    serveEveryPath();
    HttpLoadManager* manager = HttpLoadManager::instance();
    // The worker is made by the first load, not together with the manager.
    QVERIFY(!manager->worker());
    Calls calls;
    load(QStringLiteral("/a.gif"), calls);
    // A QPointer turns null when its object is deleted, which lets the test watch the worker's
    // end.
    QPointer<crv::net::HttpLoadWorker> worker = manager->worker();
    QVERIFY(worker);
    QVERIFY(!worker->ownThread());
    manager->reset();
    QVERIFY(!manager->worker());
    // Checked before the event loop runs again: the worker is stopped at once but deleted only in
    // a later turn.
    QVERIFY(worker->isStopped());
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), kWait);
    // The counters are shared with the first load, so the state is checked here instead of a
    // count.
    const HttpLoaderPtr again = load(QStringLiteral("/b.gif"), calls);
    QVERIFY(manager->worker());
    QTRY_COMPARE_WITH_TIMEOUT(again->state(), qint32(HttpLoader::Done), kWait);
}

void TestHttpLoader::shutdownDeletesManager()
{
    QPointer<HttpLoadManager> manager = HttpLoadManager::instance();
    Calls calls;
    load(QStringLiteral("/a.gif"), calls);
    QPointer<crv::net::HttpLoadWorker> worker = manager->worker();
    crv::shutdownPlatform();
    // Unlike after reset, nothing is waited for: manager and worker must be gone when shutdown
    // returns, even with a download just started.
    QVERIFY(manager.isNull());
    QVERIFY(!HttpLoadManager::exists());
    QVERIFY(worker.isNull());
    QVERIFY(!crv::ServiceLocator::exists());
    // Used again, it starts empty.
    QVERIFY(!HttpLoadManager::instance()->worker());
    // This manager was created after the shutdown, so the test removes it itself.
    HttpLoadManager::deleteInstance();
}

// Runs on a QCoreApplication, which supplies the event loop without needing a display.
QTEST_GUILESS_MAIN(TestHttpLoader)
#include "tst_httploader.moc"
