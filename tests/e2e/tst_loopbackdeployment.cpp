/*
 * Checks that loopback settings reach the links and service addresses of the program. The link
 * tests build a link with AppLink, put it inside a sentence, look for it with findTextEntities()
 * and parse it back with fromWebLink(). The address test sets environment variables, calls
 * e2e::useLoopbackDeployment() and reads the result from the global deployment object. Both the
 * environment and that object are shared state, so the address test clears the variables and loads
 * the settings again at its end.
 */
#include <QtTest>

#include "base/appmanager/applink.h"
#include "config/deployment.h"
#include "gui/text/textentities.h"
#include "loopbackdeployment.h"

using crv::AppLink;
using crv::gui::TextEntityKind;

// The links the program shares while it runs against a loopback server are
// found as links in message text and open as the link they were built for.
class TestLoopbackDeployment : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The loopback values go in first, so initLinkSets() already runs with them in place.
        e2e::useLoopbackDeployment();
        crv::gui::initLinkSets();
    }

    void sharedLinksAreClickable_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("type");
        QTest::newRow("meeting") << AppLink::joinMeetingLink(3, QStringLiteral("d98e85c01e60fda4"))
                                 << int(AppLink::JoinMeeting);
        QTest::newRow("call") << AppLink::callLink(3, QStringLiteral("c_9")) << int(AppLink::Call);
        QTest::newRow("chat") << AppLink::joinChatLink(3, QStringLiteral("abc"))
                              << int(AppLink::JoinChat);
    }

    void sharedLinksAreClickable()
    {
        QFETCH(QString, link);
        QFETCH(int, type);
        QVERIFY(!link.isEmpty());
        const QString prefix = QStringLiteral("See ");
        QString text = prefix + link + QStringLiteral(" now");
        const crv::gui::TextEntities entities = crv::gui::findTextEntities(
            text, crv::gui::TextParseFlag::Multiline | crv::gui::TextParseFlag::Links, false);
        QCOMPARE(entities.size(), 1);
        QCOMPARE(entities.first().kind, TextEntityKind::Url);
        // The entity must start right after "See ", at offset 4, and the next check makes sure it
        // stops before " now".
        QCOMPARE(entities.first().offset, qint32(prefix.size()));
        QCOMPARE(text.mid(entities.first().offset, entities.first().length), link);

        const AppLink parsed = AppLink::fromWebLink(link);
        QCOMPARE(int(parsed.type()), type);
        QCOMPARE(parsed.organizationId(), 3);
    }

    // The update feed, the report server and the change log's host stay
    // empty unless the starter names loopback servers for them.
    void reportAndUpdateAddresses_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("set") << QByteArray("https://127.0.0.1:4443");
    }

    void reportAndUpdateAddresses()
    {
        QFETCH(QByteArray, value);
        const char* const names[] = {"BRIVOLA_E2E_AUTO_UPDATE_URL", "BRIVOLA_E2E_REPORT_SERVER_URL",
                                     "BRIVOLA_E2E_CHANGELOG_URL"};
        crv::config::Deployment& deployment = crv::config::deployment();
        // Filled with a dummy first, so the "unset" row proves that the call empties the three
        // addresses and does not merely leave them alone.
        deployment.autoUpdateUrl = deployment.reportServerUrl = deployment.changelogUrl =
            QStringLiteral("https://service.example");
        // Each variable gets its own name as the path, so two addresses stored in each other's
        // field would not compare equal.
        for (const char* name : names) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value + "/" + name);
        }
        e2e::useLoopbackDeployment();
        const QString base = QString::fromLatin1(value);
        const auto expected = [&](const char* name) {
            return value.isNull() ? QString() : base + "/" + QLatin1String(name);
        };
        QCOMPARE(deployment.autoUpdateUrl, expected(names[0]));
        QCOMPARE(deployment.reportServerUrl, expected(names[1]));
        QCOMPARE(deployment.changelogUrl, expected(names[2]));
        for (const char* name : names)
            qunsetenv(name);
        e2e::useLoopbackDeployment();
    }
};

QTEST_GUILESS_MAIN(TestLoopbackDeployment)
#include "tst_loopbackdeployment.moc"
