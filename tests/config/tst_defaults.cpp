// Built-in values: feature switches, the resolver list, the default
// endpoints, the OAuth provider lookup and the deployment table's shortcuts.

#include "config/defaults.h"
#include "config/deployment.h"
#include "config/runtimeconfig.h"
#include "tl/schema/auth/oauthtype.h"

#include <QHostAddress>
#include <QSet>
#include <QTest>
#include <QUrl>

using crv::config::Deployment;
using crv::config::OAuthProvider;

namespace {

constexpr quint32 kAzure = tl::auth::TL_oAuthTypeAzure::kTypeId;
constexpr quint32 kRavelsko = tl::auth::TL_oAuthTypeRavelsko::kTypeId;

QSharedPointer<tl::auth::TLOAuthType> typeOf(quint32 kind)
{
    if (kind == kAzure)
        return QSharedPointer<tl::auth::TL_oAuthTypeAzure>::create();
    if (kind == kRavelsko)
        return QSharedPointer<tl::auth::TL_oAuthTypeRavelsko>::create();
    return QSharedPointer<tl::auth::TL_oAuthTypeGoogle>::create();
}

// The server offers one provider per kind, each with its own address.
crv::config::RuntimeConfig offering(const QList<quint32>& kinds)
{
    crv::config::RuntimeConfig config;
    for (int i = 0; i < kinds.size(); ++i) {
        config.oauthProviders.append(
            OAuthProvider(QStringLiteral("https://server.test/%1").arg(i), QStringLiteral("scope"),
                          QStringLiteral("server-client"), typeOf(kinds[i])));
    }
    return config;
}

const QString kAzureBuiltIn =
    QStringLiteral("https://login.microsoftonline.com/tenant-1/oauth2/v2.0/authorize");
const QString kRavelskoBuiltIn =
    QStringLiteral("https://id.test/auth/realms/staff/protocol/openid-connect/auth");

}  // namespace

class DefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { saved_ = crv::config::deployment(); }

    void cleanup()
    {
        crv::config::deployment() = saved_;
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        crv::config::setReactionsEnabled(false);
    }

    void features_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<bool>("available");

        const QSet<quint32> on = {1, 2, 3, 5, 7, 8, 10};
        for (quint32 kind = 0; kind <= 15; ++kind) {
            if (kind != 14)
                QTest::addRow("kind %u", kind) << kind << on.contains(kind);
        }
        QTest::newRow("large kind") << quint32(0xffffffff) << false;
    }

    void features()
    {
        QFETCH(quint32, kind);
        QFETCH(bool, available);

        crv::config::setReactionsEnabled(true);
        QCOMPARE(crv::config::isFeatureAvailable(kind), available);
        crv::config::setReactionsEnabled(false);
        QCOMPARE(crv::config::isFeatureAvailable(kind), available);
    }

    // Kind 14 follows the flag; the shortcut sets it to the opposite of the
    // current answer, so pressing it twice restores it.
    void reactionsFlag()
    {
        QVERIFY(!crv::config::isFeatureAvailable(14));
        auto press = [] { crv::config::setReactionsEnabled(!crv::config::isFeatureAvailable(14)); };
        press();
        QVERIFY(crv::config::isFeatureAvailable(14));
        press();
        QVERIFY(!crv::config::isFeatureAvailable(14));
    }

    void resolvers()
    {
        const QList<crv::config::DnsResolver>& list = crv::config::dnsResolvers();
        QCOMPARE(list.size(), 45);
        const QStringList paths = {QStringLiteral("/resolve?name=%0&type=A"),
                                   QStringLiteral("/dns-query?name=%0&type=A"),
                                   QStringLiteral("/A/%0")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list[i].kind, 1);
            QVERIFY(list[i].address.startsWith(QStringLiteral("https://")));
            QVERIFY2(list[i].address.endsWith(paths[i]), qPrintable(list[i].address));
            const QUrl filled(list[i].address.arg(QStringLiteral("api.test")));
            QVERIFY(filled.isValid());
            QVERIFY(filled.toString().contains(QStringLiteral("api.test")));
        }
        QSet<QString> seen;
        for (int i = 3; i < list.size(); ++i) {
            QCOMPARE(list[i].kind, 0);
            QHostAddress address;
            QVERIFY2(address.setAddress(list[i].address), qPrintable(list[i].address));
            QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY2(!seen.contains(list[i].address), qPrintable(list[i].address));
            seen.insert(list[i].address);
        }
        QCOMPARE(&crv::config::dnsResolvers(), &list);  // built once
    }

    void defaultEndpoints()
    {
        crv::config::deployment().defaultServerAddress.clear();
        QVERIFY(crv::config::defaultDcEndpoints().isEmpty());

        crv::config::deployment().defaultServerAddress = QStringLiteral("127.0.0.1");
        const crv::config::DcEndpoints builtIn = crv::config::defaultDcEndpoints();
        QCOMPARE(builtIn.size(), 2);
        QCOMPARE(builtIn[0], crv::config::DcEndpoint(QStringLiteral("127.0.0.1"), 8085, 0));
        QCOMPARE(builtIn[1], crv::config::DcEndpoint(QStringLiteral("127.0.0.1"), 995, 0));
        QVERIFY(builtIn[0].isValid() && builtIn[1].isValid());

        // A test server on a port of its own.
        crv::config::deployment().defaultServerPorts = {40123};
        QCOMPARE(crv::config::defaultDcEndpoints(),
                 crv::config::DcEndpoints()
                     << crv::config::DcEndpoint(QStringLiteral("127.0.0.1"), 40123, 0));
    }

    void oauthProvider_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<quint32>>("server");
        QTest::addColumn<bool>("builtIns");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<quint32>("kind");

        const QList<quint32> none;
        QTest::newRow("azure, server offers it")
            << QStringLiteral("azure") << QList<quint32>{kRavelsko, kAzure, kAzure} << true
            << QStringLiteral("https://server.test/1") << kAzure;
        QTest::newRow("azure, server offers another kind")
            << QStringLiteral("azure") << QList<quint32>{kRavelsko} << true << kAzureBuiltIn
            << kAzure;
        QTest::newRow("azure, no server record")
            << QStringLiteral("azure") << none << true << kAzureBuiltIn << kAzure;
        QTest::newRow("azure, no registration")
            << QStringLiteral("azure") << none << false << QString() << quint32(0);
        QTest::newRow("ravelsko, no server record")
            << QStringLiteral("ravelsko") << none << true << kRavelskoBuiltIn << kRavelsko;
        QTest::newRow("ravelsko, server offers it")
            << QStringLiteral("ravelsko") << QList<quint32>{kAzure, kRavelsko} << true
            << QStringLiteral("https://server.test/1") << kRavelsko;
        QTest::newRow("empty name")
            << QString() << QList<quint32>{kAzure, kRavelsko} << true << QString() << quint32(0);
        QTest::newRow("other name")
            << QStringLiteral("google") << QList<quint32>{0} << true << QString() << quint32(0);
        QTest::newRow("letter case")
            << QStringLiteral("Azure") << QList<quint32>{kAzure} << true << QString() << quint32(0);
    }

    void oauthProvider()
    {
        QFETCH(QString, name);
        QFETCH(QList<quint32>, server);
        QFETCH(bool, builtIns);
        QFETCH(QString, baseUrl);
        QFETCH(quint32, kind);

        Deployment& d = crv::config::deployment();
        if (builtIns) {
            d.azureTenant = QStringLiteral("tenant-1");
            d.azureClientId = QStringLiteral("3f8a1c07-d2b9-4e56-a1f0-7c94b3e2d815");
            d.ravelskoServerUrl = QStringLiteral("https://id.test");
            d.ravelskoRealm = QStringLiteral("staff");
            d.ravelskoClientId = QStringLiteral("portal_desk_cli");
        } else {
            d.azureTenant.clear();
            d.azureClientId.clear();
            d.ravelskoServerUrl.clear();
        }
        crv::config::setRuntimeConfig(offering(server));

        d.oauthProviderName = name;
        for (const OAuthProvider& found :
             {crv::config::currentOAuthProvider(name), crv::config::currentOAuthProvider()}) {
            QCOMPARE(found.baseUrl, baseUrl);
            QCOMPARE(found.type ? found.type->typeId() : 0u, kind);
            if (kind == 0) {
                QVERIFY(found.scope.isEmpty() && found.clientId.isEmpty());
            } else if (baseUrl.startsWith(QStringLiteral("https://server.test"))) {
                QCOMPARE(found.clientId, QStringLiteral("server-client"));
            } else if (kind == kAzure) {
                QCOMPARE(found.scope, QStringLiteral("user.read"));
                QCOMPARE(found.clientId, d.azureClientId);
            } else {
                QCOMPARE(found.scope, QStringLiteral("profile"));
                QCOMPARE(found.clientId, d.ravelskoClientId);
            }
        }
    }

    // What the loopback tests set goes straight to the key exchange and the
    // resolver.
    void tableOverrides()
    {
        Deployment& d = crv::config::deployment();
        QCOMPARE(d.rsaExponent, QStringLiteral("010001"));
        d.rsaModulus = QStringLiteral("00c0ffee");
        d.rsaExponent = QStringLiteral("03");
        d.expectedKeyFingerprint = QStringLiteral("0123456789abcdef");
        d.apiHost = QStringLiteral("api.test");
        d.recaptchaSiteKey = QStringLiteral("key");
        QCOMPARE(crv::config::rsaModulus(), QStringLiteral("00c0ffee"));
        QCOMPARE(crv::config::rsaExponent(), QStringLiteral("03"));
        QCOMPARE(crv::config::expectedKeyFingerprint(), QStringLiteral("0123456789abcdef"));
        QCOMPARE(crv::config::apiHost(), QStringLiteral("api.test"));
        QCOMPARE(crv::config::recaptchaSiteKey(), QStringLiteral("key"));
    }

private:
    Deployment saved_;
};

QTEST_GUILESS_MAIN(DefaultsTest)
#include "tst_defaults.moc"
