// brivola-e2e: the program with the deployment values of a loopback test
// server (tests/e2e/loopbackdeployment.h), then its normal entry.

#include <QCoreApplication>
#include <QSslConfiguration>

#include "app/entry.h"
#include "tests/e2e/loopbackdeployment.h"

namespace {

// BRIVOLA_E2E_CA: a PEM file of an authority that the program's own HTTPS
// requests trust besides the system's, for loopback servers it is tried with.
void trustLoopbackAuthority()
{
    const QString file = qEnvironmentVariable("BRIVOLA_E2E_CA");
    if (file.isEmpty())
        return;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(file);
    QSslConfiguration::setDefaultConfiguration(ssl);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(trustLoopbackAuthority)

int main(int argc, char** argv)
{
    e2e::useLoopbackDeployment();
    return crv::runProgram(argc, argv);
}
