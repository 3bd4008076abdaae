#include "config/globalconfig.h"
#include "net/backendipresolver.h"
#include "net/dcendpointsmanager.h"
#include "net/servicelocator.h"
#include "net/timings.h"
#include "tests/support/discoveryservers.h"
#include "tests/support/logrecorder.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using crv::config::DcEndpoint;
using crv::config::DcEndpoints;
using crv::net::DcEndpointsManager;
using testsupport::ConfigEndpoint;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

constexpr int kWait = 30000;

DcEndpoints list(std::initializer_list<DcEndpoint> items)
{
    DcEndpoints out;
    for (const DcEndpoint& e : items)
        out.append(e);
    return out;
}
DcEndpoints operator+(const DcEndpoints& a, const DcEndpoints& b)
{
    DcEndpoints out = a;
    out.append(b);
    return out;
}

QStringList paths(const QList<HttpRequest>& requests)
{
    QStringList out;
    for (const HttpRequest& r : requests)
        out << QString::fromLatin1(r.method + ' ' + r.target);
    return out;
}

}  // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(servers_.start(&reason), qPrintable(reason));
        QVERIFY(crv::initPlatform(&environment_));
        resolved_ = servers_.resolvedAddress();
        defaults_ = list({DcEndpoint(servers_.defaultAddress(), 8085, 0),
                          DcEndpoint(servers_.defaultAddress(), 995, 0)});
    }
    void cleanupTestCase()
    {
        testsupport::DiscoveryServers::clearOverrides();
        crv::shutdownPlatform();
    }
    void init()
    {
        servers_.resetRoutes();
        servers_.installOverrides();
        servers_.setConfiguration(configuration(true));
        crv::config::setDcEndpoints({});
        crv::config::setSavedEndpoint({});
        crv::net::connectionTimings() = crv::net::ConnectionTimings();
    }

    // The resolver's first provider answers; the list comes from the
    // address it gave, without the TLS endpoint, followed by the defaults.
    void resolvedAddress_data()
    {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("gzip") << true;
        QTest::newRow("zlib") << false;
    }
    void resolvedAddress()
    {
        QFETCH(bool, gzip);
        servers_.setConfiguration(configuration(gzip));
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QCOMPARE(manager.state(), DcEndpointsManager::Resolving);
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);

        const QList<HttpRequest> doh = servers_.doh.requests();
        QCOMPARE(doh.size(), 1);
        QCOMPARE(doh[0].path, QStringLiteral("/resolve"));
        QCOMPARE(doh[0].queryValue("name"), testsupport::DiscoveryServers::apiHost());
        QCOMPARE(doh[0].queryValue("type"), QStringLiteral("A"));
        QCOMPARE(doh[0].headers.value("accept"), QByteArray("application/dns-json"));
        QCOMPARE(paths(servers_.resolvedList.requests()), QStringList{"GET /endpoints/9010"});
        QVERIFY(servers_.defaultList.requests().isEmpty());

        const DcEndpoints downloaded =
            list({DcEndpoint(resolved_, 7001, 0), DcEndpoint(resolved_, 7002, 0)});
        QCOMPARE(crv::config::dcEndpoints(), downloaded);
        QCOMPARE(manager.endpoints(), downloaded + defaults_);
        QCOMPARE(manager.endpointsCount(), 4);
        QCOMPARE(manager.currentEndpoint(), downloaded[0]);
        QCOMPARE(manager.state(), DcEndpointsManager::Idle);
        QCOMPARE(log.count("updateEndpoints()"), 1);
        QCOMPARE(log.count("ERROR"), 0);
    }

    // DoH answers that are no usable answer move to the next provider.
    void dohFailures_data()
    {
        QTest::addColumn<QByteArray>("first");  // empty: HTTP 500
        QTest::addColumn<QString>("line");
        QTest::newRow("error status") << QByteArray() << "reply failed: 401";
        QTest::newRow("invalid json") << QByteArray("{not json") << "invalid json format";
        QTest::newRow("cname only")
            << testsupport::dohAnswer("alias.", 60, 5) << "invalid json format";
        QTest::newRow("ttl 0") << testsupport::dohAnswer("127.0.0.9", 0) << "";
        QTest::newRow("not an address") << testsupport::dohAnswer("evil.example/x?", 60) << "";
        QTest::newRow("ipv6") << testsupport::dohAnswer("::1", 60) << "";
    }
    void dohFailures()
    {
        QFETCH(QByteArray, first);
        QFETCH(QString, line);
        servers_.doh.route("/resolve", [first](const HttpRequest&) {
            return first.isEmpty() ? HttpResponse::error(500) : HttpResponse::json(first);
        });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QStringList asked;
        for (const HttpRequest& r : servers_.doh.requests())
            asked << r.path;
        QCOMPARE(asked, QStringList({"/resolve", "/dns-query"}));
        QCOMPARE(paths(servers_.resolvedList.requests()), QStringList{"GET /endpoints/9010"});
        QVERIFY(servers_.defaultList.requests().isEmpty());
        if (!line.isEmpty())
            QCOMPARE(log.count(line), 1);
        QCOMPARE(log.count("net::ipresolver"), line.isEmpty() ? 0 : 1);
        QCOMPARE(manager.endpointsCount(), 4);
    }

    // Every DoH service failing, the plain DNS server answers.
    void plainDns_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("record") << true;
        QTest::newRow("no record") << false;
    }
    void plainDns()
    {
        QFETCH(bool, answers);
        for (const char* path : {"/resolve", "/dns-query", "/A/"})
            servers_.doh.route(path, [](const HttpRequest&) { return HttpResponse::error(503); });
        if (!answers)
            servers_.dns.setRecords({});
        const QStringList namesBefore = servers_.dns.names();
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(servers_.doh.requests().size(), 3);
        QCOMPARE(log.count("reply failed:"), 3);
        QCOMPARE(servers_.dns.names().mid(namesBefore.size()),
                 QStringList{testsupport::DiscoveryServers::apiHost()});
        if (answers) {
            QCOMPARE(paths(servers_.resolvedList.requests()), QStringList{"GET /endpoints/9010"});
            QVERIFY(servers_.defaultList.requests().isEmpty());
            QCOMPARE(log.count("BE ip resolve failed"), 0);
        } else {
            QVERIFY(servers_.resolvedList.requests().isEmpty());
            QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
            QCOMPARE(log.count("BE ip resolve failed"), 1);
        }
        QCOMPARE(manager.endpointsCount(), 4);
    }

    // A provider of an unknown kind is skipped; with the list exhausted the
    // default address serves the list.
    void defaultAddress()
    {
        crv::config::setTestDnsResolvers(
            {{QStringLiteral("whatever"), 2}, {servers_.doh.baseUrl() + "/gone?name=%0", 1}});
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(log.count("unknown provider type"), 1);
        QCOMPARE(log.count("reply failed: 203"), 1);  // 404: content not found
        QCOMPARE(log.count("BE ip resolve failed"), 1);
        QVERIFY(servers_.resolvedList.requests().isEmpty());
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
        QCOMPARE(manager.endpointsCount(), 4);
    }

    // The 45 s of an attempt (shrunk) end a stalled query: one failed(),
    // no further provider.
    void resolverTimeout()
    {
        crv::net::connectionTimings().backendResolve = 1500;
        servers_.doh.route("/resolve", [](const HttpRequest&) { return HttpResponse::stall(); });
        testsupport::LogRecorder log;
        crv::net::BackendIpResolver resolver;
        QSignalSpy failed(&resolver, &crv::net::BackendIpResolver::failed);
        QSignalSpy resolvedSpy(&resolver, &crv::net::BackendIpResolver::resolved);
        resolver.resolve();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWait);
        QTest::qWait(500);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(resolvedSpy.size(), 0);
        QCOMPARE(servers_.doh.requests().size(), 1);
        QCOMPARE(log.count("net::ipresolver"), 0);
    }

    // The archive holds a copy: the CDX query, then the copy.
    void archiveCopy()
    {
        failDirectSources();
        const QString stamp = QStringLiteral("20240102030405");
        servers_.archive.route("/cdx/search/cdx", [stamp](const HttpRequest&) {
            return HttpResponse::json("[[\"timestamp\"],[\"" + stamp.toUtf8() + "\"]]");
        });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        const QString target = "https://api.brivola.test:8090/endpoints/9010";
        const QList<HttpRequest> archive = servers_.archive.requests();
        QCOMPARE(archive.size(), 2);
        QCOMPARE(archive[0].path, QStringLiteral("/cdx/search/cdx"));
        QCOMPARE(archive[0].queryValue("url"), target);
        QCOMPARE(archive[0].queryValue("fl"), QStringLiteral("timestamp"));
        QCOMPARE(archive[0].queryValue("output"), QStringLiteral("json"));
        QCOMPARE(archive[0].queryValue("limit"), QStringLiteral("-1"));
        QCOMPARE(archive[1].path, "/web/" + stamp + "if_/" + target);
        QVERIFY(servers_.snapshot.requests().isEmpty());
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
        QCOMPARE(log.count("loadNetworkConfiguration() network error #401"), 1);
        QCOMPARE(log.count("failed to retrieve"), 0);
        QCOMPARE(manager.endpointsCount(), 4);
    }

    // No copy: one snapshot request (500 counts as done), then a second
    // CDX query, which finds one or not.
    void archiveSnapshot_data()
    {
        QTest::addColumn<bool>("copyAfterSnapshot");
        QTest::newRow("copy") << true;
        QTest::newRow("still none") << false;
    }
    void archiveSnapshot()
    {
        QFETCH(bool, copyAfterSnapshot);
        failDirectSources();
        int lookups = 0;
        servers_.archive.route("/cdx/search/cdx",
                               [&lookups, copyAfterSnapshot](const HttpRequest&) {
                                   ++lookups;
                                   if (lookups == 2 && copyAfterSnapshot)
                                       return HttpResponse::json(R"([["timestamp"],["7"]])");
                                   return HttpResponse::json(R"([["timestamp"]])");
                               });
        servers_.snapshot.route("/", [](const HttpRequest&) { return HttpResponse::error(500); });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        const QList<HttpRequest> snapshot = servers_.snapshot.requests();
        QCOMPARE(snapshot.size(), 1);
        QCOMPARE(snapshot[0].method, QByteArray("POST"));
        QCOMPARE(snapshot[0].path, QStringLiteral("/"));
        QCOMPARE(snapshot[0].headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(snapshot[0].body,
                 QByteArray("{\"url\": \"https://api.brivola.test:8090/endpoints/9010\"}"));
        QCOMPARE(lookups, 2);
        QCOMPARE(log.count("createWebArchiveSnapshot()"), 0);
        if (copyAfterSnapshot) {
            QCOMPARE(servers_.archive.requests().size(), 3);
            QVERIFY(servers_.archive.requests()[2].path.startsWith("/web/7if_/https://"));
            QCOMPARE(log.count("failed to retrieve network configuration"), 0);
            QCOMPARE(crv::config::dcEndpoints().size(), 2);
        } else {
            QCOMPARE(servers_.archive.requests().size(), 2);
            QCOMPARE(log.count("failed to retrieve network configuration"), 1);
            QVERIFY(crv::config::dcEndpoints().isEmpty());
        }
    }

    // Every source failing: the stored list and the defaults, one updated().
    void everySourceFails()
    {
        failDirectSources();
        servers_.snapshot.route("/", [](const HttpRequest&) { return HttpResponse::error(403); });
        const DcEndpoints stored =
            list({DcEndpoint("10.0.0.9", 443, 1), DcEndpoint(servers_.defaultAddress(), 8085, 0)});
        crv::config::setDcEndpoints(stored);
        crv::config::setSavedEndpoint(DcEndpoint("10.0.0.10", 1, 0));
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QTest::qWait(200);
        QCOMPARE(updated.size(), 1);
        QCOMPARE(log.count("createWebArchiveSnapshot() network error #201"), 1);
        QCOMPARE(log.count("WARN - net::dcepmanager - failed to retrieve network configuration"),
                 1);
        // Only the 995 default is missing from the stored list.
        QCOMPARE(manager.endpoints(), stored + list({defaults_[1]}));
        QCOMPARE(manager.currentEndpoint(), stored[0]);
        QCOMPARE(crv::config::savedEndpoint(), DcEndpoint());
        QCOMPARE(crv::config::dcEndpoints(), stored);
    }

    // A certificate of an unknown CA fails like a network error.
    void untrustedCertificate()
    {
        servers_.resolvedList.setTls(servers_.untrustedTls.certificate, servers_.untrustedTls.key);
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        servers_.resolvedList.setTls(servers_.tls.certificate, servers_.tls.key);
        QVERIFY(log.count("WARN - net::dcepmanager - onSslErrors()") >= 1);
        QCOMPARE(log.count("loadNetworkConfiguration() network error #6"), 1);
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
        QCOMPARE(manager.endpointsCount(), 4);
    }

    // A server reached by address must prove the API host's name: a
    // certificate for the address alone is not enough.
    void certificateWithoutApiHost()
    {
        QTemporaryDir dir;
        testsupport::TlsMaterial addressOnly;
        QVERIFY(addressOnly.create(dir.path(), {"IP:" + resolved_}));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(addressOnly.ca);
        QSslConfiguration::setDefaultConfiguration(config);
        servers_.resolvedList.setTls(addressOnly.certificate, addressOnly.key);
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        servers_.resolvedList.setTls(servers_.tls.certificate, servers_.tls.key);
        QVERIFY(log.count("onSslErrors()") >= 1);
        QCOMPARE(log.count("loadNetworkConfiguration() network error #6"), 1);
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
    }

    // A manager deleted with a request in flight leaves nothing behind.
    void destroyedDuringRun()
    {
        servers_.resolvedList.route("/endpoints/9010",
                                    [](const HttpRequest&) { return HttpResponse::stall(); });
        auto manager = std::make_unique<DcEndpointsManager>();
        QSignalSpy updated(manager.get(), &DcEndpointsManager::updated);
        manager->updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(servers_.resolvedList.requests().size(), 1, kWait);
        manager.reset();
        QTest::qWait(200);
        QCOMPARE(updated.size(), 0);
    }

    // The bad answers of the resolved address's server.
    void badList_data()
    {
        QTest::addColumn<int>("kind");  // 0 stall, 1 not gzip, 2 wrong object, 3 no plain endpoint
        QTest::addColumn<QString>("line");
        QTest::newRow("stall") << 0 << "network error #5";
        QTest::newRow("not gzip")
            << 1 << "ERROR - net::dcepmanager - loadNetworkConfiguration() uncompress failed";
        QTest::newRow("wrong object") << 2 << "CRITICAL - net::dcepmanager -";
        QTest::newRow("no plain endpoint")
            << 3 << "loadNetworkConfiguration() endpoints list is empty";
    }
    void badList()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        crv::net::connectionTimings().discoveryRequest = 4000;
        const DcEndpoints stored = list({DcEndpoint("10.0.0.9", 443, 0)});
        crv::config::setDcEndpoints(stored);
        servers_.resolvedList.route("/endpoints/9010", [kind](const HttpRequest&) {
            HttpResponse r;
            if (kind == 0)
                return HttpResponse::stall();
            if (kind == 1)
                r.body = "plain text, not compressed";
            if (kind == 2)
                r.body = testsupport::deflated(QByteArray::fromHex("0100000002000000"), true);
            if (kind == 3)
                r.body = testsupport::deflated(
                    testsupport::networkConfigurationBytes({{{testsupport::kTlsEndpoint, "h", 1}}}),
                    true);
            return r;
        });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(log.count(line), 1);
        if (kind == 0)
            QCOMPARE(log.count("ERROR - net::dcepmanager - timeout"), 1);
        if (kind == 3) {
            // Applied as it is: no further source.
            QVERIFY(servers_.defaultList.requests().isEmpty());
            QCOMPARE(crv::config::dcEndpoints(), stored);
            QCOMPARE(manager.endpoints(), stored + defaults_);
        } else {
            QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
            QCOMPARE(manager.endpointsCount(), 4);
        }
    }

    // An inflated list over the cap is refused like one that does not
    // inflate, on the direct path and from the archive; the default
    // address's list, exactly at the (shrunk) cap, is taken.
    void oversizeList_data()
    {
        QTest::addColumn<bool>("fromArchive");
        QTest::addColumn<bool>("bomb");  // 16 MiB of zeros instead of a list one word too long
        QTest::newRow("list server, one word over") << false << false;
        QTest::newRow("list server, bomb") << false << true;
        QTest::newRow("archive copy, one word over") << true << false;
        QTest::newRow("archive copy, bomb") << true << true;
    }
    void oversizeList()
    {
        QFETCH(bool, fromArchive);
        QFETCH(bool, bomb);
        QCOMPARE(crv::net::ConnectionTimings().endpointListMaxBytes, 4 * 1024 * 1024);
        const QByteArray plain = configurationBytes();
        crv::net::connectionTimings().endpointListMaxBytes = qint32(plain.size());
        // The longer list is still valid: without the cap it would be taken.
        const QByteArray oversize = testsupport::deflated(
            bomb ? QByteArray(16 << 20, '\0') : plain + QByteArray(4, '\0'), true);
        auto serveOversize = [oversize](const HttpRequest&) {
            HttpResponse r;
            r.body = oversize;
            return r;
        };
        if (fromArchive) {
            failDirectSources();
            servers_.archive.route("/cdx/search/cdx", [](const HttpRequest&) {
                return HttpResponse::json(R"([["timestamp"],["20240102030405"]])");
            });
            servers_.archive.route("/web/", serveOversize);
        } else {
            servers_.resolvedList.route("/endpoints/9010", serveOversize);
        }
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(log.count(QStringLiteral("ERROR gzip::uncompress() output over limit # %1")
                               .arg(plain.size())),
                 1);
        QCOMPARE(
            log.count("ERROR - net::dcepmanager - loadNetworkConfiguration() uncompress failed"),
            1);
        QCOMPARE(log.count("CRITICAL"), 0);
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
        if (fromArchive) {
            QCOMPARE(servers_.archive.requests().size(), 2);
            QCOMPARE(log.count("failed to retrieve network configuration"), 1);
            QVERIFY(crv::config::dcEndpoints().isEmpty());
            QCOMPARE(manager.endpoints(), defaults_);
        } else {
            QCOMPARE(paths(servers_.resolvedList.requests()), QStringList{"GET /endpoints/9010"});
            QCOMPARE(log.count("failed to retrieve network configuration"), 0);
            QCOMPARE(crv::config::dcEndpoints().size(), 2);
            QCOMPARE(manager.endpointsCount(), 4);
        }
    }

    // Odd endpoints in a downloaded list: those that cannot be dialled as
    // given are skipped, the others are kept as they came.
    void oddEndpoints_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("kept");
        QTest::newRow("port 0") << QByteArray("h") << 0 << false;
        QTest::newRow("negative port") << QByteArray("h") << -8085 << false;
        QTest::newRow("port 65536") << QByteArray("h") << 65536 << false;
        QTest::newRow("port 65536 + 8085") << QByteArray("h") << 73621 << false;
        QTest::newRow("port 65535") << QByteArray("h") << 65535 << true;
        QTest::newRow("empty host") << QByteArray() << 7003 << false;
        QTest::newRow("IPv6 host") << QByteArray("::1") << 7003 << true;
        QTest::newRow("NUL in host") << QByteArray("127.0.0.1\0x", 11) << 7003 << true;
        QTest::newRow("space in host") << QByteArray("127.0.0.1 x") << 7003 << true;
    }
    void oddEndpoints()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(bool, kept);
        const QByteArray good = resolved_.toUtf8();
        servers_.setConfiguration(testsupport::deflated(
            testsupport::networkConfigurationBytes({{{testsupport::kPlainEndpoint, host, port},
                                                     {testsupport::kPlainEndpoint, good, 7001}}}),
            true));
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        DcEndpoints expected;
        if (kept)
            expected.append(DcEndpoint(QString::fromUtf8(host), port, 0));
        expected.append(DcEndpoint(resolved_, 7001, 0));
        QCOMPARE(crv::config::dcEndpoints(), expected);
        QCOMPARE(manager.endpoints(), expected + defaults_);
        QCOMPARE(log.count("DcEndpoints() invalid endpoint"), kept ? 0 : 1);
        for (const DcEndpoint& e : manager.endpoints())
            QVERIFY(e.isValid());
    }

    // Bodies that inflate or decode oddly: whatever cannot be read whole as
    // a network configuration moves on to the default address.
    void oddBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");  // empty: the list is taken
        const QByteArray plain = bigConfigurationBytes();
        const QByteArray packed = testsupport::deflated(plain, true);
        QTest::newRow("empty body")
            << QByteArray() << "loadNetworkConfiguration() uncompress failed";
        QTest::newRow("gzip cut short")
            << packed.left(packed.size() / 2) << "CRITICAL - net::dcepmanager -";
        QTest::newRow("bytes after the gzip stream") << packed + QByteArray("trailing junk") << "";
        QTest::newRow("words after the object")
            << testsupport::deflated(plain + QByteArray(8, '\x01'), false) << "";
        QTest::newRow("object cut short")
            << testsupport::deflated(plain.left(plain.size() - 6), true)
            << "CRITICAL - net::dcepmanager -";
        // A data-centre record where the configuration belongs.
        QTest::newRow("another object")
            << testsupport::deflated(plain.mid(12), true) << "CRITICAL - net::dcepmanager -";
        QTest::newRow("item count past the data")
            << testsupport::deflated(QByteArray::fromHex("651875d415c4b51cffffff7f"), true)
            << "CRITICAL - net::dcepmanager -";
    }
    void oddBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        const DcEndpoints stored = list({DcEndpoint("10.0.0.9", 443, 0)});
        crv::config::setDcEndpoints(stored);
        servers_.defaultList.route("/endpoints/9010",
                                   [](const HttpRequest&) { return HttpResponse::error(500); });
        servers_.resolvedList.route("/endpoints/9010", [body](const HttpRequest&) {
            HttpResponse r;
            r.body = body;
            return r;
        });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        if (line.isEmpty()) {
            QCOMPARE(crv::config::dcEndpoints().size(), 300);
            QVERIFY(servers_.defaultList.requests().isEmpty());
            QCOMPARE(log.count("ERROR"), 0);
            QCOMPARE(log.count("CRITICAL"), 0);
        } else {
            QCOMPARE(log.count(line), 1);
            QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
            QCOMPARE(crv::config::dcEndpoints(), stored);
            QCOMPARE(manager.endpoints(), stored + defaults_);
        }
    }

    // A list of 100,000 endpoints is taken whole, the defaults after it.
    void hugeList()
    {
        QList<ConfigEndpoint> centre;
        for (int i = 0; i < 100000; ++i)
            centre.append({testsupport::kPlainEndpoint, "10.1.2.3", 1 + i % 65535});
        servers_.setConfiguration(
            testsupport::deflated(testsupport::networkConfigurationBytes({centre}), true));
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(crv::config::dcEndpoints().size(), 100000);
        QCOMPARE(manager.endpointsCount(), 100002);
        QCOMPARE(manager.currentEndpoint(), DcEndpoint("10.1.2.3", 1, 0));
        QCOMPARE(manager.endpoints().last(), defaults_[1]);
    }

    // An answer that trickles in is cut at the request's time, not kept
    // alive by each byte.
    void trickleIsCut()
    {
        crv::net::connectionTimings().discoveryRequest = 1500;
        const QByteArray body = testsupport::deflated(bigConfigurationBytes(), true);
        servers_.resolvedList.route("/endpoints/9010", [body](const HttpRequest&) {
            HttpResponse r;
            r.body = body;
            r.chunkSize = 1;
            r.chunkDelayMs = 200;
            return r;
        });
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        QElapsedTimer clock;
        clock.start();
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        // Read to its end, the body would take far longer.
        QVERIFY(body.size() * 200 > 3 * 8000);
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(log.count("ERROR - net::dcepmanager - timeout"), 1);
        QCOMPARE(log.count("loadNetworkConfiguration() network error #5"), 1);
        QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
    }

    // Redirects: the list server cannot hand the client over to plain HTTP,
    // and a redirect loop at the archive ends the run.
    void redirects_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("list server to plain http") << false;
        QTest::newRow("archive loop") << true;
    }
    void redirects()
    {
        QFETCH(bool, loop);
        const QString archive = servers_.archive.baseUrl();
        if (loop) {
            failDirectSources();
            servers_.archive.route("/cdx/search/cdx", [archive](const HttpRequest& r) {
                HttpResponse out = HttpResponse::error(302);
                out.headers.append({"Location", (archive + r.target).toUtf8()});
                return out;
            });
        } else {
            servers_.resolvedList.route("/endpoints/9010", [archive](const HttpRequest&) {
                HttpResponse out = HttpResponse::error(302);
                out.headers.append({"Location", (archive + "/web/1if_/x").toUtf8()});
                return out;
            });
        }
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        if (loop) {
            // Ended by the redirect limit, not by the time-out.
            QCOMPARE(log.count(QStringLiteral(
                                   "loadNetworkConfigurationFromWebArchive() network error #%1")
                                   .arg(int(QNetworkReply::TooManyRedirectsError))),
                     1);
            QCOMPARE(log.count("timeout"), 0);
            QVERIFY(servers_.snapshot.requests().isEmpty());
            QCOMPARE(log.count("failed to retrieve network configuration"), 1);
            QCOMPARE(manager.endpoints(), defaults_);
        } else {
            QVERIFY(servers_.archive.requests().isEmpty());
            QCOMPARE(log.count(QStringLiteral("loadNetworkConfiguration() network error #%1")
                                   .arg(int(QNetworkReply::InsecureRedirectError))),
                     1);
            QCOMPARE(paths(servers_.defaultList.requests()), QStringList{"GET /endpoints/9010"});
            QCOMPARE(manager.endpointsCount(), 4);
        }
    }

    // A second run request during a run is ignored.
    void alreadyInProgress()
    {
        testsupport::LogRecorder log;
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QTest::qWait(300);
        QCOMPARE(updated.size(), 1);
        QCOMPARE(log.count("already in-progress"), 1);
        QCOMPARE(servers_.doh.requests().size(), 1);
        QCOMPARE(servers_.resolvedList.requests().size(), 1);
    }

    // The saved endpoint picks the current index and is used once.
    void savedEndpoint()
    {
        crv::config::setSavedEndpoint(DcEndpoint(resolved_, 7002, 0));
        DcEndpointsManager manager;
        QCOMPARE(manager.currentEndpoint(), DcEndpoint());
        QVERIFY(!manager.currentEndpoint().isValid());
        manager.switchToNextEndpoint();
        QCOMPARE(manager.currentEndpoint(), DcEndpoint());
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
        QCOMPARE(manager.currentEndpoint(), DcEndpoint(resolved_, 7002, 0));
        QCOMPARE(crv::config::savedEndpoint(), DcEndpoint());
        manager.switchToNextEndpoint();
        manager.switchToNextEndpoint();
        QCOMPARE(manager.currentEndpoint(), defaults_[1]);
        manager.switchToNextEndpoint();
        QCOMPARE(manager.currentEndpoint(), DcEndpoint(resolved_, 7001, 0));
        // The index survives a run without a saved endpoint.
        manager.switchToNextEndpoint();
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 2, kWait);
        QCOMPARE(manager.currentEndpoint(), DcEndpoint(resolved_, 7002, 0));
    }

private:
    QByteArray configuration(bool gzip) const
    {
        return testsupport::deflated(configurationBytes(), gzip);
    }
    QByteArray configurationBytes() const
    {
        const QByteArray host = resolved_.toUtf8();
        return testsupport::networkConfigurationBytes(
            {{{testsupport::kTlsEndpoint, host, 443}, {testsupport::kPlainEndpoint, host, 7001}},
             {{testsupport::kPlainEndpoint, host, 7002}}});
    }
    // 300 endpoints over three data centres: big enough that half of its
    // compressed form inflates to part of it.
    QByteArray bigConfigurationBytes() const
    {
        QList<QList<ConfigEndpoint>> centres;
        for (int dc = 0; dc < 3; ++dc) {
            QList<ConfigEndpoint> centre;
            for (int i = 0; i < 100; ++i)
                centre.append({testsupport::kPlainEndpoint,
                               QStringLiteral("10.%1.0.%2").arg(dc).arg(i).toUtf8(), 7000 + i});
            centres.append(centre);
        }
        return testsupport::networkConfigurationBytes(centres);
    }
    // The resolver fails at once and the default address answers 500.
    void failDirectSources()
    {
        crv::config::setTestDnsResolvers({{QStringLiteral("x"), 7}});
        servers_.defaultList.route("/endpoints/9010",
                                   [](const HttpRequest&) { return HttpResponse::error(500); });
    }

    testsupport::DiscoveryServers servers_;
    testsupport::DiscoveryEnvironment environment_;
    QString resolved_;
    DcEndpoints defaults_;
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
