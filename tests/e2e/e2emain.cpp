// brivola-e2e: the program with the deployment values of a loopback test
// server, read from the environment the script sets:
//   BRIVOLA_E2E_RSA_MODULUS, BRIVOLA_E2E_RSA_EXPONENT and
//   BRIVOLA_E2E_KEY_FINGERPRINT  the key the test server printed;
//   BRIVOLA_E2E_WEB_URL          https base of its web server (reCAPTCHA
//                                script, web site), no trailing "/";
//   BRIVOLA_E2E_SITE_KEY         the reCAPTCHA site key it accepts.
// Nothing else leaves loopback: the API host, update feed and report server
// stay empty.

#include "app/entry.h"
#include "config/deployment.h"

#include <QString>
#include <QtGlobal>

namespace {

QString fromEnvironment(const char* name)
{
    return qEnvironmentVariable(name);
}

}  // namespace

int main(int argc, char** argv)
{
    crv::config::Deployment& deployment = crv::config::deployment();
    const QString web = fromEnvironment("BRIVOLA_E2E_WEB_URL");
    deployment.apiHost.clear();
    deployment.autoUpdateUrl.clear();
    deployment.reportServerUrl.clear();
    deployment.defaultServerAddress = QStringLiteral("127.0.0.1");
    deployment.defaultServerPorts = {8085};
    deployment.rsaModulus = fromEnvironment("BRIVOLA_E2E_RSA_MODULUS");
    deployment.rsaExponent = fromEnvironment("BRIVOLA_E2E_RSA_EXPONENT");
    deployment.expectedKeyFingerprint = fromEnvironment("BRIVOLA_E2E_KEY_FINGERPRINT");
    deployment.linkHost = QStringLiteral("127.0.0.1");
    deployment.webSiteUrl = web;
    deployment.recaptchaHost = web;
    deployment.recaptchaSiteKey = fromEnvironment("BRIVOLA_E2E_SITE_KEY");
    return crv::runProgram(argc, argv);
}
