#pragma once

// A loopback log collector: it answers "/add_log" as the report server does,
// the deployment's report address points at it, and the application log is
// written to a file of its own, which an upload carries.

#include "app/core/applog.h"
#include "config/deployment.h"
#include "tests/support/httpserver.h"

#include <QHostAddress>
#include <QTemporaryDir>

namespace testsupport {

class LogCollector {
public:
    // False when the collector cannot listen or the log file cannot be opened.
    bool start()
    {
        server_.route(QStringLiteral("/add_log"),
                      [](const HttpRequest&) { return HttpResponse::json("{\"result\":\"ok\"}"); });
        if (!server_.listen(QHostAddress::LocalHost, 0) || !logDir_.isValid())
            return false;
        crv::config::deployment().reportServerUrl = server_.baseUrl();
        return crv::AppLog::instance()->init(crv::LogNormal,
                                             logDir_.filePath(QStringLiteral("app.log")));
    }

    HttpServer& server() { return server_; }

private:
    HttpServer server_;
    QTemporaryDir logDir_;
};

}  // namespace testsupport
