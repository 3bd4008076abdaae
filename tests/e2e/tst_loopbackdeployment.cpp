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
        QCOMPARE(entities.first().offset, qint32(prefix.size()));
        QCOMPARE(text.mid(entities.first().offset, entities.first().length), link);

        const AppLink parsed = AppLink::fromWebLink(link);
        QCOMPARE(int(parsed.type()), type);
        QCOMPARE(parsed.organizationId(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackDeployment)
#include "tst_loopbackdeployment.moc"
