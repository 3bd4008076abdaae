#include <QtTest>

#include <QTemporaryDir>

#include "app/crashhandler.h"
#include "app/platform/system.h"

using namespace crv;

class TestSystem : public QObject {
    Q_OBJECT

private slots:
    void initialiseAndRelease()
    {
        QVERIFY(system::setApplicationDelegate());
        QVERIFY(!system::isInitialized());
        QVERIFY(system::initialize());
        QVERIFY(system::isInitialized());
        system::releaseDelegates();
        QVERIFY(!system::isInitialized());
    }

    void applicationSupportFolderFollowsXdgDataHome()
    {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Brivola"));
        QCOMPARE(system::applicationSupportFolder(), home.path() + QStringLiteral("/Brivola"));
    }

    void idleTimeCountsFromLastInput()
    {
        system::touchInputTime();
        QVERIFY(system::idleTime() < 100);
        QTest::qWait(120);
        QVERIFY(system::idleTime() >= 100);
        system::touchInputTime();
        QVERIFY(system::idleTime() < 100);
    }

    void unavailableFeatures()
    {
        QVERIFY(!system::isAutostartSupported());
        system::setAutostart(true);
        QVERIFY(!system::isAutostartEnabled());
        QVERIFY(!system::canAddToCalendar());
        QVERIFY(!system::canShareByOutlook());
        QVERIFY(!system::sendMailWithAttachment("a@b", "s", "b", "/tmp/x"));
        QCOMPARE(system::deviceModel(), QStringLiteral("PC (Linux)"));
        QCOMPARE(system::deviceName(), QStringLiteral("Brivola Desktop"));
    }

    void crashFolderIsPreparedButNoHandler()
    {
        QTemporaryDir root;
        const QString dumps = root.path() + QStringLiteral("/a/b/../dumps/");
        QVERIFY(!initCrashHandler(dumps, QStringLiteral("/opt/brivola/bin/brivola")));
        QCOMPARE(crashDumpsPath(), root.path() + QStringLiteral("/a/dumps"));
        QVERIFY(QFileInfo(crashDumpsPath()).isDir());
        QCOMPARE(crashExecutablePath(), QStringLiteral("/opt/brivola/bin/brivola"));
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
