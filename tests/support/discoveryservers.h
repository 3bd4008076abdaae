#pragma once

// The loopback servers of endpoint discovery, started together by a test
// fixture: two endpoint-list servers on port 8090 (the "resolved" and the
// "default" address), a DNS-over-HTTPS server, a web archive (plain HTTP)
// with its snapshot service (HTTPS) and a UDP DNS responder on a free port,
// which the resolver is pointed at. Each process takes a random
// 127.X.Y.0/24, so the fixed ports do not collide between tests run in
// parallel. The servers' certificate comes from a test
// CA that the fixture adds to the process's default TLS configuration.

#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "net/backendipresolver.h"
#include "tests/support/dnsresponder.h"
#include "tests/support/httpserver.h"
#include "tests/support/serverconfig.h"
#include "tests/support/testtls.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <zlib.h>

#include <memory>

namespace testsupport {

// One endpoint of a downloaded configuration.
struct ConfigEndpoint {
    quint32 typeId;  // 0x5039aa4f plain, 0xc7117a34 TLS, 0x9b5973ff WebSocket
    QByteArray host;
    qint32 port;
};
constexpr quint32 kPlainEndpoint = 0x5039aa4f;
constexpr quint32 kTlsEndpoint = 0xc7117a34;

// A network configuration as the server writes it: one data centre per
// inner list.
inline QByteArray networkConfigurationBytes(const QList<QList<ConfigEndpoint>>& centres)
{
    QList<quint32> w{0xd4751865, serverconfig::kVector, quint32(centres.size())};
    qint32 dcId = 1;
    for (const auto& centre : centres) {
        w << 0xf7f6f9eb << quint32(dcId++) << serverconfig::kVector << quint32(centre.size());
        for (const ConfigEndpoint& e : centre) {
            w << e.typeId;
            w << tlStringWords(e.host);
            w << quint32(e.port);
        }
    }
    QByteArray bytes;
    for (quint32 word : w) {
        for (int b = 0; b < 4; ++b)
            bytes.append(char((word >> (8 * b)) & 0xff));
    }
    return bytes;
}

// zlib (false) or gzip (true) compressed bytes.
inline QByteArray deflated(const QByteArray& data, bool gzip)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// DNS-over-HTTPS answers.
inline QByteArray dohAnswer(const QString& address, int ttl, int type = 1)
{
    return QStringLiteral(
               "{\"Status\":0,\"Answer\":[{\"name\":\"api.\",\"type\":%1,\"TTL\":%2,"
               "\"data\":\"%3\"}]}")
        .arg(type)
        .arg(ttl)
        .arg(address)
        .toUtf8();
}
inline QByteArray dohAnswerSection(const QString& address, int ttl)
{
    return QStringLiteral("{\"AnswerSection\":[{\"Type\":\"A\",\"Address\":\"%1\",\"TTL\":%2}]}")
        .arg(address)
        .arg(ttl)
        .toUtf8();
}

// An environment with a real access manager.
class DiscoveryEnvironment : public crv::platform::IPlatformEnvironment {
public:
    crv::Clock* clock() override { return crv::appClock(); }
    QNetworkAccessManager* networkAccessManager() override { return &manager_; }
    crv::base::IOrganizationContext* activeContext() override { return nullptr; }
    QString deviceModel() override { return QStringLiteral("PC (Linux)"); }
    QString deviceName() override { return QStringLiteral("Brivola Desktop"); }
    QString applicationVersion() override { return QStringLiteral("1"); }
    void onAuthError() override {}
    void onUnsupportedLayerError() override {}
    void onStreamError() override {}
    void notifyLanguageChanged() override {}

private:
    QNetworkAccessManager manager_;
};

class DiscoveryServers {
public:
    static QString apiHost() { return QStringLiteral("api.brivola.test"); }

    // Makes the certificates and binds every server; false with a reason.
    bool start(QString* reason)
    {
        QStringList names{QStringLiteral("DNS:") + apiHost()};
        for (int attempt = 0; attempt < 20; ++attempt) {
            x_ = int(QRandomGenerator::global()->bounded(1, 255));
            y_ = int(QRandomGenerator::global()->bounded(1, 255));
            if (resolvedList.listen(QHostAddress(address(1)), 8090) &&
                defaultList.listen(QHostAddress(address(2)), 8090))
                break;
            resolvedList.close();
            defaultList.close();
        }
        if (!resolvedList.isListening()) {
            *reason = QStringLiteral("no free 127.X.Y.0/24 for port 8090");
            return false;
        }
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("IP:") + address(n);
        if (!dir_.isValid() || !tls.create(dir_.path(), names) || !otherDir_.isValid() ||
            !untrustedTls.create(otherDir_.path(), names)) {
            *reason = QStringLiteral("openssl failed");
            return false;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(tls.ca);
        QSslConfiguration::setDefaultConfiguration(config);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

        for (HttpServer* s : {&resolvedList, &defaultList, &doh, &snapshot})
            s->setTls(tls.certificate, tls.key);
        if (!doh.listen(QHostAddress(address(3))) || !archive.listen(QHostAddress(address(4))) ||
            !snapshot.listen(QHostAddress(address(5)))) {
            *reason = QStringLiteral("cannot bind the https servers");
            return false;
        }
        if (!dns.listen(QHostAddress(address(6)))) {
            *reason = QStringLiteral("cannot bind the DNS responder");
            return false;
        }
        resetRoutes();
        return true;
    }

    // 127.X.Y.n of this process.
    QString address(int n) const { return QStringLiteral("127.%1.%2.%3").arg(x_).arg(y_).arg(n); }
    QString resolvedAddress() const { return address(1); }
    QString defaultAddress() const { return address(2); }

    // The DoH providers in the built-in order, then the DNS responder.
    QList<crv::config::DnsResolver> resolvers() const
    {
        const QString base = doh.baseUrl();
        return {{base + QStringLiteral("/resolve?name=%0&type=A"), 1},
                {base + QStringLiteral("/dns-query?name=%0&type=A"), 1},
                {base + QStringLiteral("/A/%0"), 1},
                {address(6), 0}};
    }

    // Points the client at these servers.
    void installOverrides()
    {
        crv::config::setTestApiHost(apiHost());
        crv::config::setTestDefaultServerAddress(defaultAddress());
        crv::config::setTestDnsResolvers(resolvers());
        crv::config::setTestWebArchive(archive.baseUrl(), snapshot.baseUrl() + "/");
        crv::net::BackendIpResolver::setTestDnsPort(dns.port());
    }
    static void clearOverrides()
    {
        crv::config::setTestApiHost({});
        crv::config::setTestDefaultServerAddress({});
        crv::config::setTestDnsResolvers({});
        crv::config::setTestWebArchive({}, {});
        crv::net::BackendIpResolver::setTestDnsPort(0);
    }

    // The endpoint list both list servers and the archive serve.
    void setConfiguration(const QByteArray& compressed) { configuration_ = compressed; }

    // The happy path: DoH answers the resolved address, the list servers
    // serve the configuration, the archive has no copy, the snapshot works.
    void resetRoutes()
    {
        for (HttpServer* s : {&resolvedList, &defaultList, &doh, &archive, &snapshot}) {
            s->clearRoutes();
            s->clearRequests();
        }
        const QString resolved = resolvedAddress();
        doh.route(QStringLiteral("/resolve"), [resolved](const HttpRequest&) {
            return HttpResponse::json(dohAnswer(resolved, 300));
        });
        doh.route(QStringLiteral("/dns-query"), [resolved](const HttpRequest&) {
            return HttpResponse::json(dohAnswerSection(resolved, 300));
        });
        doh.route(QStringLiteral("/A/"), [resolved](const HttpRequest&) {
            return HttpResponse::json(dohAnswerSection(resolved, 300));
        });
        auto list = [this](const HttpRequest&) {
            HttpResponse r;
            r.body = configuration_;
            return r;
        };
        resolvedList.route(QStringLiteral("/endpoints/9010"), list);
        defaultList.route(QStringLiteral("/endpoints/9010"), list);
        archive.route(QStringLiteral("/cdx/search/cdx"),
                      [](const HttpRequest&) { return HttpResponse::json("[[\"timestamp\"]]"); });
        archive.route(QStringLiteral("/web/"), list);
        snapshot.route(QStringLiteral("/"),
                       [](const HttpRequest&) { return HttpResponse::json("{}"); });
        dns.setRecords({{address(1), 300}});
    }

    TlsMaterial tls;
    TlsMaterial untrustedTls;  // from a CA the client does not know
    HttpServer resolvedList;
    HttpServer defaultList;
    HttpServer doh;
    HttpServer archive;
    HttpServer snapshot;
    DnsResponder dns;

private:
    int x_ = 1;
    int y_ = 1;
    QTemporaryDir dir_;
    QTemporaryDir otherDir_;
    QByteArray configuration_;
};

}  // namespace testsupport
