#pragma once

// The deployment values of a loopback test server, read from the environment
// its starter sets, for the program's own entry run against it:
//   BRIVOLA_E2E_PORT             the protocol port on 127.0.0.1 (8085 unset);
//   BRIVOLA_E2E_RSA_MODULUS, BRIVOLA_E2E_RSA_EXPONENT and
//   BRIVOLA_E2E_KEY_FINGERPRINT  the key the test server printed;
//   BRIVOLA_E2E_WEB_URL          https base of its web server (reCAPTCHA
//                                script, web site), no trailing "/";
//   BRIVOLA_E2E_SITE_KEY         the reCAPTCHA site key it accepts;
//   BRIVOLA_E2E_AUTO_UPDATE_URL, BRIVOLA_E2E_REPORT_SERVER_URL and
//   BRIVOLA_E2E_CHANGELOG_URL    the update feed, the log and dump collector
//                                and the change log's host, for trying them
//                                against a loopback server; unset, empty.
// Nothing else leaves loopback: the API host stays empty. The short-link host
// is a reserved name that is never looked up; message text finds links on it
// (an address ending in a one-digit part is no link there).

#include "config/deployment.h"

#include <QString>
#include <QtGlobal>

namespace e2e {

inline void useLoopbackDeployment()
{
    crv::config::Deployment& deployment = crv::config::deployment();
    const QString web = qEnvironmentVariable("BRIVOLA_E2E_WEB_URL");
    bool portSet = false;
    const int port = qEnvironmentVariableIntValue("BRIVOLA_E2E_PORT", &portSet);
    deployment.apiHost.clear();
    deployment.autoUpdateUrl = qEnvironmentVariable("BRIVOLA_E2E_AUTO_UPDATE_URL");
    deployment.reportServerUrl = qEnvironmentVariable("BRIVOLA_E2E_REPORT_SERVER_URL");
    deployment.changelogUrl = qEnvironmentVariable("BRIVOLA_E2E_CHANGELOG_URL");
    deployment.defaultServerAddress = QStringLiteral("127.0.0.1");
    deployment.defaultServerPorts = {portSet ? port : 8085};
    deployment.rsaModulus = qEnvironmentVariable("BRIVOLA_E2E_RSA_MODULUS");
    deployment.rsaExponent = qEnvironmentVariable("BRIVOLA_E2E_RSA_EXPONENT");
    deployment.expectedKeyFingerprint = qEnvironmentVariable("BRIVOLA_E2E_KEY_FINGERPRINT");
    deployment.linkHost = QStringLiteral("links.localhost");
    deployment.webSiteUrl = web;
    deployment.recaptchaHost = web;
    deployment.recaptchaSiteKey = qEnvironmentVariable("BRIVOLA_E2E_SITE_KEY");
}

}  // namespace e2e
