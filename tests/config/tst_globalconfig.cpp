#include <QtTest>

#include "config/globalconfig.h"
#include "config/runtimeconfig.h"

using namespace crv::config;

class TestGlobalConfig : public QObject {
    Q_OBJECT

private slots:
    void initialValues()
    {
        QCOMPARE(int(guiScaleIndex()), 1);
        QCOMPARE(isHiDpi(), false);
        QCOMPARE(devicePixelRatio(), 1.0f);
        QCOMPARE(integerDevicePixelRatio(), 1);
        QVERIFY(storageRootPath().isNull());
        QVERIFY(bundlePath().isNull());
        QCOMPARE(int(exitReason()), 0);
        QCOMPARE(int(previousExitReason()), 0);
        QCOMPARE(runtimeConfig().defaultOrganizationId, 3);
    }

    void resetRestoresOnlyMarkedValues()
    {
        setGuiScaleIndex(3);
        setHiDpi(true);
        setDevicePixelRatio(2.0f);
        setIntegerDevicePixelRatio(2);
        setBundlePath(QStringLiteral("/opt/brivola"));
        setStorageRootPath(QStringLiteral("/home/u/.local/share/Brivola/data"));
        setExitReason(crv::ExitReasonRestart);
        setPreviousExitReason(crv::ExitReasonQuit);
        setLastSaveFolder(QStringLiteral("/save"));
        setLastOpenFolder(QStringLiteral("/open"));
        RuntimeConfig changed;
        changed.defaultOrganizationId = 9;
        setRuntimeConfig(changed);

        resetConfiguration();

        QCOMPARE(int(guiScaleIndex()), 1);
        QCOMPARE(isHiDpi(), false);
        QCOMPARE(devicePixelRatio(), 1.0f);
        QCOMPARE(integerDevicePixelRatio(), 1);
        QVERIFY(bundlePath().isNull());
        QVERIFY(storageRootPath().isNull());
        QCOMPARE(int(exitReason()), 0);
        QCOMPARE(runtimeConfig().defaultOrganizationId, 3);
        // Not reset: remembered for the whole run.
        QCOMPARE(int(previousExitReason()), int(crv::ExitReasonQuit));
        QCOMPARE(lastSaveFolder(), QStringLiteral("/save"));
        QCOMPARE(lastOpenFolder(), QStringLiteral("/open"));
    }

    void contentsPathIsTheInstallRoot()
    {
        setBundlePath(QStringLiteral("/opt/brivola"));
        QCOMPARE(contentsPath(), QStringLiteral("/opt/brivola"));
    }

    void constantSwitchesIgnoreTheirSetters()
    {
        setBackendEnvironment(2);
        setAutoConferences(true);
        setTestMode(true);
        QCOMPARE(backendEnvironment(), 0);
        QCOMPARE(autoConferences(), false);
        QCOMPARE(testMode(), false);
    }
};

QTEST_GUILESS_MAIN(TestGlobalConfig)
#include "tst_globalconfig.moc"
