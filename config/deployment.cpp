#include "config/deployment.h"

#include "config/defaults.h"
#include "deployment_defaults.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace crv::config {
namespace {

Deployment fromBuildOptions()
{
    Deployment d;
    d.linkHost = QStringLiteral(BRIVOLA_DEFAULT_LINK_HOST);
    d.webMapHost = QStringLiteral(BRIVOLA_DEFAULT_WEB_MAP_HOST);
    d.microblogHost = QStringLiteral(BRIVOLA_DEFAULT_MICROBLOG_HOST);
    d.photoSharingHost = QStringLiteral(BRIVOLA_DEFAULT_PHOTO_SHARING_HOST);
    d.autoUpdateUrl = QStringLiteral(BRIVOLA_DEFAULT_AUTO_UPDATE_URL);
    d.reportServerUrl = QStringLiteral(BRIVOLA_DEFAULT_REPORT_SERVER_URL);
    d.webSiteUrl = QStringLiteral(BRIVOLA_DEFAULT_WEB_SITE_URL);
    d.webCalendarUrl = QStringLiteral(BRIVOLA_DEFAULT_WEB_CALENDAR_URL);
    d.changelogUrl = QStringLiteral(BRIVOLA_DEFAULT_CHANGELOG_URL);
    d.termsUrl = QStringLiteral(BRIVOLA_DEFAULT_TERMS_URL);
    d.apiHost = QStringLiteral(BRIVOLA_DEFAULT_API_HOST);
    d.defaultServerAddress = QStringLiteral(BRIVOLA_DEFAULT_SERVER_ADDRESS);
    d.webArchiveUrl = QStringLiteral(BRIVOLA_DEFAULT_WEB_ARCHIVE_URL);
    d.webArchiveSnapshotUrl = QStringLiteral(BRIVOLA_DEFAULT_WEB_ARCHIVE_SNAPSHOT_URL);
    d.recaptchaSiteKey = QStringLiteral(BRIVOLA_DEFAULT_RECAPTCHA_SITE_KEY);
    d.recaptchaHost = QStringLiteral(BRIVOLA_DEFAULT_RECAPTCHA_HOST);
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
QString webCalendarUrl()
{
    return deployment().webCalendarUrl;
}
QString recaptchaSiteKey()
{
    return deployment().recaptchaSiteKey;
}
QString recaptchaHost()
{
    return deployment().recaptchaHost;
}
namespace {

struct TestOverrides {
    QMutex mutex;
    QString modulus;
    QString exponent;
    QString fingerprint;
    QString apiHost;
    QString defaultServerAddress;
    QString webArchiveUrl;
    QString webArchiveSnapshotUrl;
    QList<DnsResolver> resolvers;
};

TestOverrides& testOverrides()
{
    static TestOverrides key;
    return key;
}

QString overridden(QString TestOverrides::*field, const QString& own)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    const QString& value = key.*field;
    return value.isEmpty() ? own : value;
}

}  // namespace

QString rsaModulus()
{
    return overridden(&TestOverrides::modulus, deployment().rsaModulus);
}
QString rsaExponent()
{
    return overridden(&TestOverrides::exponent, deployment().rsaExponent);
}
QString expectedKeyFingerprint()
{
    return overridden(&TestOverrides::fingerprint, deployment().expectedKeyFingerprint);
}

QString apiHost()
{
    return overridden(&TestOverrides::apiHost, deployment().apiHost);
}
QString defaultServerAddress()
{
    return overridden(&TestOverrides::defaultServerAddress, deployment().defaultServerAddress);
}
QString webArchiveUrl()
{
    return overridden(&TestOverrides::webArchiveUrl, deployment().webArchiveUrl);
}
QString webArchiveSnapshotUrl()
{
    return overridden(&TestOverrides::webArchiveSnapshotUrl, deployment().webArchiveSnapshotUrl);
}

QList<DnsResolver> backendDnsResolvers()
{
    {
        TestOverrides& key = testOverrides();
        QMutexLocker lock(&key.mutex);
        if (!key.resolvers.isEmpty())
            return key.resolvers;
    }
    return dnsResolvers();
}

void setTestServerKey(const QString& modulus, const QString& exponent, const QString& fingerprint)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    key.modulus = modulus;
    key.exponent = exponent;
    key.fingerprint = fingerprint;
}

void setTestApiHost(const QString& host)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    key.apiHost = host;
}

void setTestDefaultServerAddress(const QString& address)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    key.defaultServerAddress = address;
}

void setTestDnsResolvers(const QList<DnsResolver>& resolvers)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    key.resolvers = resolvers;
}

void setTestWebArchive(const QString& archiveUrl, const QString& snapshotUrl)
{
    TestOverrides& key = testOverrides();
    QMutexLocker lock(&key.mutex);
    key.webArchiveUrl = archiveUrl;
    key.webArchiveSnapshotUrl = snapshotUrl;
}

}  // namespace crv::config

namespace crv::base {

QString mapLink(const std::pair<double, double>& point)
{
    const QString host = config::deployment().webMapHost;
    if (host.isEmpty())
        return QString();
    // The shortest form that reads back as the same double.
    const QString where = QStringLiteral("%1,%2").arg(
        QString::number(point.first, 'g', QLocale::FloatingPointShortest),
        QString::number(point.second, 'g', QLocale::FloatingPointShortest));
    return QStringLiteral("https://%1/maps?q=%2&ll=%2&z=16").arg(host, where);
}

}  // namespace crv::base
