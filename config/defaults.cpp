#include "config/defaults.h"

#include "config/deployment.h"
#include "tl/schema/auth/oauthtype.h"

namespace crv::config {
namespace {

constexpr qint32 kDnsServer = 0;
constexpr qint32 kDnsOverHttps = 1;

bool reactionsEnabled = false;

QList<DnsResolver> makeResolvers()
{
    QList<DnsResolver> list{
        {QStringLiteral("https://dns.google/resolve?name=%0&type=A"), kDnsOverHttps},
        {QStringLiteral("https://cloudflare-dns.com/dns-query?name=%0&type=A"), kDnsOverHttps},
        {QStringLiteral("https://dns-api.org/A/%0"), kDnsOverHttps},
    };
    // Public DNS services, mostly two addresses each.
    static const char* const servers[] = {
        "8.8.8.8",         "8.8.4.4",          // Google
        "1.1.1.1",         "1.0.0.1",          // Cloudflare
        "9.9.9.9",         "149.112.112.112",  // Quad9
        "208.67.222.222",  "208.67.220.220",   // OpenDNS
        "4.2.2.1",         "4.2.2.2",          // Level 3
        "8.26.56.26",      "8.20.247.20",      // Comodo Secure DNS
        "185.228.168.9",   "185.228.169.9",    // CleanBrowsing
        "94.140.14.14",    "94.140.15.15",     // AdGuard DNS
        "64.6.64.6",       "64.6.65.6",        // Verisign
        "76.76.19.19",     "76.223.122.150",   // Alternate DNS
        "77.88.8.8",       "77.88.8.1",        // Yandex DNS
        "84.200.69.80",    "84.200.70.40",     // DNS.WATCH
        "156.154.70.1",    "156.154.71.1",     // UltraDNS
        "195.46.39.39",    "195.46.39.40",     // SafeDNS
        "76.76.2.0",       "76.76.10.0",       // Control D
        "193.110.81.0",    "185.253.5.0",      // DNS0.EU
        "223.5.5.5",       "223.6.6.6",        // AliDNS
        "114.114.114.114", "114.114.115.115",  // 114DNS
        "101.101.101.101", "101.102.103.104",  // Quad101
        "149.112.121.10",  "149.112.122.10",   // CIRA Canadian Shield
        "74.82.42.42",                         // Hurricane Electric
        "194.242.2.2",                         // Mullvad DNS
    };
    for (const char* server : servers)
        list.append({QString::fromLatin1(server), kDnsServer});
    return list;
}

// The built-in providers whose deployment values are all given.
QList<OAuthProvider> builtInOAuthProviders()
{
    const Deployment& d = deployment();
    QList<OAuthProvider> list;
    if (!d.azureTenant.isEmpty() && !d.azureClientId.isEmpty()) {
        list.append(OAuthProvider(QStringLiteral("https://login.microsoftonline.com/%1/oauth2/v2.0/"
                                                 "authorize")
                                      .arg(d.azureTenant),
                                  QStringLiteral("user.read"), d.azureClientId,
                                  QSharedPointer<tl::auth::TL_oAuthTypeAzure>::create()));
    }
    if (!d.ravelskoServerUrl.isEmpty() && !d.ravelskoRealm.isEmpty() &&
        !d.ravelskoClientId.isEmpty()) {
        list.append(OAuthProvider(QStringLiteral("%1/auth/realms/%2/protocol/openid-connect/auth")
                                      .arg(d.ravelskoServerUrl, d.ravelskoRealm),
                                  QStringLiteral("profile"), d.ravelskoClientId,
                                  QSharedPointer<tl::auth::TL_oAuthTypeRavelsko>::create()));
    }
    return list;
}

const OAuthProvider* firstOfKind(const QList<OAuthProvider>& list, quint32 kind)
{
    for (const OAuthProvider& provider : list) {
        if (provider.type && provider.type->typeId() == kind)
            return &provider;
    }
    return nullptr;
}

}  // namespace

const QList<DnsResolver>& dnsResolvers()
{
    static const QList<DnsResolver> list = makeResolvers();
    return list;
}

DcEndpoints defaultDcEndpoints()
{
    const QString address = defaultServerAddress();
    DcEndpoints list;
    if (address.isEmpty())
        return list;
    for (qint32 port : deployment().defaultServerPorts)
        list.append(DcEndpoint(address, port, DcEndpoint::Plain));
    return list;
}

bool isFeatureAvailable(quint32 kind)
{
    switch (kind) {
        case 1:   // contacts
        case 2:   // channels
        case 3:   // business accounts
        case 5:   // chat title action with organisation permission
        case 7:   // meeting chats
        case 8:   // the default organisation
        case 10:  // active-call panel action
            return true;
        case 14:  // "React" in a message's menu
            return reactionsEnabled;
        default:
            return false;
    }
}

void setReactionsEnabled(bool on)
{
    reactionsEnabled = on;
}

OAuthProvider currentOAuthProvider()
{
    return currentOAuthProvider(deployment().oauthProviderName);
}

OAuthProvider currentOAuthProvider(const QString& providerName)
{
    quint32 kind = 0;
    if (providerName == QLatin1String("azure"))
        kind = tl::auth::TL_oAuthTypeAzure::kTypeId;
    else if (providerName == QLatin1String("ravelsko"))
        kind = tl::auth::TL_oAuthTypeRavelsko::kTypeId;
    else
        return OAuthProvider();

    if (const OAuthProvider* server = firstOfKind(runtimeConfig().oauthProviders, kind))
        return *server;
    const QList<OAuthProvider> builtIn = builtInOAuthProviders();
    if (const OAuthProvider* own = firstOfKind(builtIn, kind))
        return *own;
    return OAuthProvider();
}

}  // namespace crv::config
