// The runtime configuration record: its defaults, the fill from the server's
// configuration as the server sends it, the validity window, the key/value
// lookup and the process-wide instance.

#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "tests/support/serverconfig.h"
#include "tl/core/rvexception.h"
#include "tl/schema/auth/oauthclientconfig.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/config/config.h"

#include <QTest>

#include <functional>
#include <limits>

using crv::config::RuntimeConfig;
using Field = std::function<qint64(const RuntimeConfig&)>;

Q_DECLARE_METATYPE(Field)

namespace {

namespace fixture = testsupport::serverconfig;

QSharedPointer<tl::config::TLConfig> readFixture()
{
    tl::core::TLstream stream;
    for (quint32 word : fixture::words())
        stream << static_cast<int>(word);
    return tl::config::TLConfig::create(stream);
}

constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();

}  // namespace

class RuntimeConfigTest : public QObject {
    Q_OBJECT

private slots:
    // Every field: its default, and what the fixture's fill gives.
    void fields_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<qint64>("byDefault");
        QTest::addColumn<qint64>("filled");

        auto row = [](const char* name, Field field, qint64 byDefault, qint64 filled) {
            QTest::newRow(name) << field << byDefault << filled;
        };
#define FIELD(name) [](const RuntimeConfig& c) -> qint64 { return c.name; }
        row("date", FIELD(date), 0, fixture::kDate);
        row("expires", FIELD(expires), 0, fixture::kExpires);
        row("onlineStatusPeriod stays", FIELD(onlineStatusPeriod), 300, 300);
        row("typingExpireTimeout", FIELD(typingExpireTimeout), 5, 6);
        row("fileSizeLimit above 2^32", FIELD(fileSizeLimit), Q_INT64_C(1073741824),
            qint64(fixture::kFileSizeLimit));
        row("chatMaxTitleLength", FIELD(chatMaxTitleLength), 1000, 50);
        row("channelMaxTitleLength", FIELD(channelMaxTitleLength), 100, 50);
        row("maxAboutLength", FIELD(maxAboutLength), 200, 202);
        row("maxMessageLength", FIELD(maxMessageLength), 4096, 4000);
        row("maxTextFilePreviewLength", FIELD(maxTextFilePreviewLength), 200, 300);
        row("editMessageTimeout", FIELD(editMessageTimeout), 2592000, 172800);
        row("maxImageGallerySize", FIELD(maxImageGallerySize), 10, 9);
        row("maxUserReactionsPerMessage", FIELD(maxUserReactionsPerMessage), 3, 4);
        row("userMaxAboutLength", FIELD(userMaxAboutLength), 255, 104);
        row("maxEmailLength", FIELD(maxEmailLength), 255, 105);
        row("maxCountryLength", FIELD(maxCountryLength), 255, 101);
        row("minFirstNameLength", FIELD(minFirstNameLength), 1, 2);
        row("maxFirstNameLength", FIELD(maxFirstNameLength), 255, 102);
        row("minLastNameLength", FIELD(minLastNameLength), 1, 3);
        row("maxLastNameLength", FIELD(maxLastNameLength), 255, 103);
        row("maxOrganizationLength", FIELD(maxOrganizationLength), 255, 107);
        row("userMaxTitleLength", FIELD(userMaxTitleLength), 255, 106);
        row("thisDc", FIELD(thisDc), 2, 4);
        row("maxPacketLength", FIELD(maxPacketLength), 0xFD800, 2097152);
        row("codeLength", FIELD(codeLength), 5, 6);
        row("minPasswordLength", FIELD(minPasswordLength), 6, 8);
        row("callTimeout", FIELD(callTimeout), 30, 31);
        row("acceptTimeout", FIELD(acceptTimeout), 45, 46);
        row("conferenceTimeout", FIELD(conferenceTimeout), 30, 40);
        row("maxOrganizationNameLength", FIELD(maxOrganizationNameLength), 200, 201);
        row("defaultOrganizationId", FIELD(defaultOrganizationId), 3, 9);
        row("minAliasLength", FIELD(minAliasLength), 5, 4);
        row("maxAliasLength", FIELD(maxAliasLength), 32, 33);
#undef FIELD
    }

    void fields()
    {
        QFETCH(Field, field);
        QFETCH(qint64, byDefault);
        QFETCH(qint64, filled);

        QCOMPARE(field(RuntimeConfig()), byDefault);
        const QSharedPointer<tl::config::TLConfig> config = readFixture();
        QCOMPARE(field(RuntimeConfig::fromTL(*config->asConfig())), filled);
    }

    void defaultRecord()
    {
        const RuntimeConfig config;
        QVERIFY(config.oauthProviders.isEmpty());
        QVERIFY(config.productConfig.isEmpty());
        QVERIFY(config.isExpired(0));
        QCOMPARE(config.secondsLeft(1000), 0);
    }

    // Full, empty, full: two providers in the server's order, holding the
    // server's type objects.
    void oauthProviders()
    {
        const QSharedPointer<tl::config::TLConfig> object = readFixture();
        const tl::config::TL_config& tl = *object->asConfig();
        const RuntimeConfig config = RuntimeConfig::fromTL(tl);

        QCOMPARE(config.oauthProviders.size(), 2);
        const crv::config::OAuthProvider& azure = config.oauthProviders[0];
        QCOMPARE(azure.baseUrl, QString::fromUtf8(fixture::kAzureUrl));
        QCOMPARE(azure.scope, QStringLiteral("user.read"));
        QCOMPARE(azure.clientId, QStringLiteral("client-1"));
        QCOMPARE(azure.type.data(),
                 tl.oauthClientConfig[0]->asOAuthClientConfig()->oauthType.data());
        QCOMPARE(azure.type->typeId(), tl::auth::TL_oAuthTypeAzure::kTypeId);

        const crv::config::OAuthProvider& other = config.oauthProviders[1];
        QCOMPARE(other.baseUrl, QString::fromUtf8(fixture::kRavelskoUrl));
        QCOMPARE(other.scope, QStringLiteral("profile"));
        QCOMPARE(other.clientId, QStringLiteral("client-2"));
        QCOMPARE(other.type.data(),
                 tl.oauthClientConfig[2]->asOAuthClientConfig()->oauthType.data());
    }

    void productValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isNull");

        QTest::newRow("web panel") << QString::fromLatin1(crv::config::kWebPanelUrlKey)
                                   << QString::fromUtf8(fixture::kPanelUrl) << false;
        QTest::newRow("other key") << QStringLiteral("other-key") << QStringLiteral("1") << false;
        QTest::newRow("absent") << QStringLiteral("absent") << QString() << true;
        QTest::newRow("case matters") << QStringLiteral("Varelin-base-url") << QString() << true;
        QTest::newRow("empty key") << QString() << QString() << true;
    }

    void productValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, isNull);

        const RuntimeConfig config = RuntimeConfig::fromTL(*readFixture()->asConfig());
        QCOMPARE(config.productConfig.size(), 2);
        QCOMPARE(config.productValue(key), value);
        QCOMPARE(config.productValue(key).isNull(), isNull);
    }

    // A configuration built by hand without its nested objects fills what it
    // has and keeps the defaults for the rest.
    void absentNestedObjects()
    {
        tl::config::TL_config tl;
        tl.date = 10;
        tl.expires = 20;
        tl.oauthClientConfig.append(QSharedPointer<tl::auth::TLOAuthClientConfig>());
        const RuntimeConfig config = RuntimeConfig::fromTL(tl);
        QCOMPARE(config.date, 10);
        QCOMPARE(config.expires, 20);
        QCOMPARE(config.fileSizeLimit, 0);
        QCOMPARE(config.chatMaxTitleLength, 1000);
        QCOMPARE(config.maxPacketLength, 0xFD800);
        QVERIFY(config.oauthProviders.isEmpty());
    }

    void validity_data()
    {
        QTest::addColumn<qint32>("date");
        QTest::addColumn<qint32>("expires");
        QTest::addColumn<qint32>("now");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<qint32>("left");

        QTest::newRow("one second left") << 1000 << 600 << 1599 << false << 1;
        QTest::newRow("last second") << 1000 << 600 << 1600 << false << 0;
        QTest::newRow("run out") << 1000 << 600 << 1601 << true << 0;
        QTest::newRow("before the date") << 1000 << 600 << 0 << false << 1600;
        QTest::newRow("date 0") << 0 << 600 << 100 << true << 0;
        QTest::newRow("expires 0") << 1000 << 0 << 1000 << true << 0;
        QTest::newRow("thirty days") << 1700000000 << 2592000 << 1700000000 << false << 2592000;
        // date + expires above INT32_MAX.
        QTest::newRow("end beyond int32") << 2000000000 << kMax << 2000000000 << false << kMax;
        QTest::newRow("end beyond int32, late")
            << 2000000000 << kMax << kMax << false << 2000000000;
        QTest::newRow("seconds left beyond int32") << 2000000000 << kMax << kMin << false << kMax;
        QTest::newRow("negative lifetime") << 1000 << -10 << 995 << true << 0;
    }

    void validity()
    {
        QFETCH(qint32, date);
        QFETCH(qint32, expires);
        QFETCH(qint32, now);
        QFETCH(bool, expired);
        QFETCH(qint32, left);

        RuntimeConfig config;
        config.date = date;
        config.expires = expires;
        QCOMPARE(config.isExpired(now), expired);
        QCOMPARE(config.secondsLeft(now), left);
    }

    // A configuration that fails to decode never reaches the fill: the held
    // record stays as it was.
    void undecodableConfigKeepsRecord_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint32>("word");

        const QList<quint32> wire = fixture::words();
        QTest::newRow("configuration id") << 0 << quint32(0x4ddc6524);
        QTest::newRow("user limits id") << int(wire.indexOf(0x5515726d)) << quint32(0x497e2ef6);
        QTest::newRow("OAuth type id") << int(wire.indexOf(0xbe0f1bfe)) << quint32(0);
    }

    void undecodableConfigKeepsRecord()
    {
        QFETCH(int, at);
        QFETCH(quint32, word);

        RuntimeConfig held;
        held.defaultOrganizationId = 42;
        held.maxPacketLength = 4096;
        crv::config::setRuntimeConfig(held);

        QList<quint32> wire = fixture::words();
        wire[at] = word;
        tl::core::TLstream stream;
        for (quint32 w : wire)
            stream << static_cast<int>(w);
        try {
            const auto config = tl::config::TLConfig::create(stream);
            crv::config::setRuntimeConfig(RuntimeConfig::fromTL(*config->asConfig()));
            QFAIL("decoded");
        } catch (const RVException&) {
        }
        QCOMPARE(crv::config::runtimeConfig().defaultOrganizationId, 42);
        QCOMPARE(crv::config::maxPacketLength(), 4096);
        crv::config::setRuntimeConfig(RuntimeConfig());
    }

    // The process-wide record is replaced whole, packet limit included, and
    // reset with the other configuration values.
    void processWideRecord()
    {
        RuntimeConfig config = RuntimeConfig::fromTL(*readFixture()->asConfig());
        crv::config::setRuntimeConfig(config);
        QCOMPARE(crv::config::runtimeConfig().defaultOrganizationId, 9);
        QCOMPARE(crv::config::runtimeConfig().productConfig, config.productConfig);
        QCOMPARE(crv::config::maxPacketLength(), 2097152);

        config.maxPacketLength = 77;
        QCOMPARE(crv::config::maxPacketLength(), 2097152);  // a copy was stored

        crv::config::resetConfiguration();
        QCOMPARE(crv::config::runtimeConfig().defaultOrganizationId, 3);
        QCOMPARE(crv::config::runtimeConfig().date, 0);
        QVERIFY(crv::config::runtimeConfig().oauthProviders.isEmpty());
        QCOMPARE(crv::config::maxPacketLength(), 0xFD800);
    }
};

QTEST_GUILESS_MAIN(RuntimeConfigTest)
#include "tst_runtimeconfig.moc"
