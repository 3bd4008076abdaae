#include "config/deployment.h"

#include "deployment_defaults.h"

#include <QMutex>
#include <QMutexLocker>

namespace crv::config {
namespace {

Deployment fromBuildOptions()
{
    Deployment d;
    d.linkHost = QStringLiteral(BRIVOLA_DEFAULT_LINK_HOST);
    d.webMapHost = QStringLiteral(BRIVOLA_DEFAULT_WEB_MAP_HOST);
    d.autoUpdateUrl = QStringLiteral(BRIVOLA_DEFAULT_AUTO_UPDATE_URL);
    d.reportServerUrl = QStringLiteral(BRIVOLA_DEFAULT_REPORT_SERVER_URL);
    d.webSiteUrl = QStringLiteral(BRIVOLA_DEFAULT_WEB_SITE_URL);
    d.apiHost = QStringLiteral(BRIVOLA_DEFAULT_API_HOST);
    d.defaultServerAddress = QStringLiteral(BRIVOLA_DEFAULT_SERVER_ADDRESS);
    d.recaptchaSiteKey = QStringLiteral(BRIVOLA_DEFAULT_RECAPTCHA_SITE_KEY);
    d.rsaModulus = QStringLiteral(BRIVOLA_DEFAULT_RSA_MODULUS);
    d.expectedKeyFingerprint = QStringLiteral(BRIVOLA_DEFAULT_RSA_FINGERPRINT);
    d.oauthProviderName = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_PROVIDER);
    d.azureTenant = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_AZURE_TENANT);
    d.azureClientId = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_AZURE_CLIENT_ID);
    d.ravelskoServerUrl = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_RAVELSKO_SERVER_URL);
    d.ravelskoRealm = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_RAVELSKO_REALM);
    d.ravelskoClientId = QStringLiteral(BRIVOLA_DEFAULT_OAUTH_RAVELSKO_CLIENT_ID);
    return d;
}

}  // namespace

Deployment& deployment()
{
    static Deployment value = fromBuildOptions();
    return value;
}

QString autoUpdateUrl()
{
    return deployment().autoUpdateUrl;
}
QString reportServerUrl()
{
    return deployment().reportServerUrl;
}
QString webSiteUrl()
{
    return deployment().webSiteUrl;
}
QString apiHost()
{
    return deployment().apiHost;
}
QString defaultServerAddress()
{
    return deployment().defaultServerAddress;
}
QString recaptchaSiteKey()
{
    return deployment().recaptchaSiteKey;
}
namespace {

struct TestServerKey {
    QMutex mutex;
    QString modulus;
    QString exponent;
    QString fingerprint;
};

TestServerKey& testServerKey()
{
    static TestServerKey key;
    return key;
}

QString overridden(QString TestServerKey::*field, const QString& own)
{
    TestServerKey& key = testServerKey();
    QMutexLocker lock(&key.mutex);
    const QString& value = key.*field;
    return value.isEmpty() ? own : value;
}

}  // namespace

QString rsaModulus()
{
    return overridden(&TestServerKey::modulus, deployment().rsaModulus);
}
QString rsaExponent()
{
    return overridden(&TestServerKey::exponent, deployment().rsaExponent);
}
QString expectedKeyFingerprint()
{
    return overridden(&TestServerKey::fingerprint, deployment().expectedKeyFingerprint);
}

void setTestServerKey(const QString& modulus, const QString& exponent, const QString& fingerprint)
{
    TestServerKey& key = testServerKey();
    QMutexLocker lock(&key.mutex);
    key.modulus = modulus;
    key.exponent = exponent;
    key.fingerprint = fingerprint;
}

}  // namespace crv::config
