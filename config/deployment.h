#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace crv::config {

struct DnsResolver;

// Values of the service this build talks to. They start from the build
// options and may be replaced at run time (tests set loopback values).
struct Deployment {
    QString linkHost;    // host of the short web links
    QString webMapHost;  // host of the web-map service for shared locations
    // Hosts that hashtags and mentions link to when a text asks for them;
    // empty: plain hashtag and mention links.
    QString microblogHost;
    QString photoSharingHost;
    QString autoUpdateUrl;    // https base of the self-update feed, no trailing "/"
    QString reportServerUrl;  // base of the log and crash-dump collector, no trailing "/"
    QString webSiteUrl;       // the service's public web site
    // https base of the web calendar's event page, no trailing "/"; empty: no
    // web calendar hand-off.
    QString webCalendarUrl;
    // https base of the host publishing the change log, no trailing "/";
    // empty: the change log cannot be loaded.
    QString changelogUrl;
    // https address of the terms-of-use page; empty: nothing is opened.
    QString termsUrl;

    // The API host: looked up by the backend resolver, host of the
    // endpoint-list download.
    QString apiHost;
    // IPv4 address of the default server, used when the API host cannot be
    // resolved; empty: no default endpoints.
    QString defaultServerAddress;
    // Plain TCP ports of the default server, in the order they are tried.
    QList<qint32> defaultServerPorts{8085, 995};
    // Base address of the public web archive (plain http, no trailing "/")
    // and of its snapshot service (https); empty: no archive fallback.
    QString webArchiveUrl;
    QString webArchiveSnapshotUrl;
    QString recaptchaSiteKey;  // site key of the sign-up reCAPTCHA page
    // https base of the host serving the reCAPTCHA script, no trailing "/";
    // empty: the check fails at once.
    QString recaptchaHost;
    // The server's RSA public key in hexadecimal: the modulus (514 digits, a
    // leading zero byte and 2048 bits) and the exponent.
    QString rsaModulus;
    QString rsaExponent{QStringLiteral("010001")};
    // 16 lower-case hexadecimal digits naming that key among those the
    // server offers.
    QString expectedKeyFingerprint;

    // OAuth sign-in: the provider of this build ("azure", "ravelsko" or
    // empty for none) and the two built-in providers' registrations.
    QString oauthProviderName;
    QString azureTenant;        // directory tenant id
    QString azureClientId;      // application id, a GUID
    QString ravelskoServerUrl;  // https base of the OpenID Connect server, no trailing "/"
    QString ravelskoRealm;
    QString ravelskoClientId;
};

Deployment& deployment();

// Shortcuts to the table's entries.
QString autoUpdateUrl();
QString reportServerUrl();
QString webSiteUrl();
QString webCalendarUrl();
// The API host and the default server address: the test override's value
// where set, else the table's.
QString apiHost();
QString defaultServerAddress();
QString webArchiveUrl();
QString webArchiveSnapshotUrl();
// The resolvers the backend host is looked up with: the test list where set,
// else the built-in list (defaults.h).
QList<DnsResolver> backendDnsResolvers();
QString recaptchaSiteKey();
QString recaptchaHost();
// The server key: the test override's texts where set, else the table's.
QString rsaModulus();
QString rsaExponent();
QString expectedKeyFingerprint();

// A test server's key for the client to accept instead of the deployment's;
// empty texts mean the deployment's own. Only test fixtures set it, before
// any connection starts.
void setTestServerKey(const QString& modulus, const QString& exponent, const QString& fingerprint);

// Loopback stand-ins for the discovery addresses; an empty value (or list)
// means the deployment's own. Only test fixtures set them, before discovery
// starts.
void setTestApiHost(const QString& host);
void setTestDefaultServerAddress(const QString& address);
void setTestDnsResolvers(const QList<DnsResolver>& resolvers);
void setTestWebArchive(const QString& archiveUrl, const QString& snapshotUrl);

}  // namespace crv::config

namespace crv::base {

// Web-map link of a point; empty while no web-map host is configured.
QString mapLink(const std::pair<double, double>& point);

}  // namespace crv::base
