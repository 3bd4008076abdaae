#pragma once

// A loopback log collector: it answers "/add_log" over https as the report
// server does (its CA joins the default TLS configuration), the deployment's
// report address points at it, and the application log is written to a file of
// its own, which an upload carries.

#include "app/core/applog.h"
#include "config/deployment.h"
#include "tests/support/httpserver.h"
#include "tests/support/testtls.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace testsupport {

class LogCollector {
public:
    // False when the collector cannot listen or the log file cannot be opened.
    bool start()
    {
        server_.route(QStringLiteral("/add_log"),
                      [](const HttpRequest&) { return HttpResponse::json("{\"result\":\"ok\"}"); });
        if (!tlsDir_.isValid() || !tls_.create(tlsDir_.path()))
            return false;
        server_.setTls(tls_.certificate, tls_.key);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(tls_.ca);
        QSslConfiguration::setDefaultConfiguration(ssl);
        if (!server_.listen(QHostAddress::LocalHost, 0) || !logDir_.isValid())
            return false;
        crv::config::deployment().reportServerUrl = server_.baseUrl();
        return crv::AppLog::instance()->init(crv::LogNormal,
                                             logDir_.filePath(QStringLiteral("app.log")));
    }

    HttpServer& server() { return server_; }

private:
    QTemporaryDir tlsDir_;
    TlsMaterial tls_;
    HttpServer server_;
    QTemporaryDir logDir_;
};

}  // namespace testsupport
