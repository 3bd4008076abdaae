#include <QtTest>

#include "config/appsettings.h"
#include "config/globalconfig.h"

using crv::config::AppSettings;

class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { crv::config::resetConfiguration(); }

    void defaults()
    {
        const AppSettings s;
        QCOMPARE(s.desktopNotifications(), true);
        QCOMPARE(s.playSound(), true);
        QCOMPARE(s.geotagging(), true);
        QCOMPARE(s.autoPhotoDownload(), true);
        QCOMPARE(s.autoAudioDownload(), true);
        QCOMPARE(s.anonymousForwarding(), false);
        QCOMPARE(int(s.newLineKey()), 0);
        QCOMPARE(int(s.guiScale()), 0);
        QCOMPARE(s.language(), QLocale::English);
        QCOMPARE(int(s.language()), 75);
        QVERIFY(s.recentEmoji().isEmpty());
    }

    void settersStore()
    {
        AppSettings s;
        s.setDesktopNotifications(false);
        s.setPlaySound(false);
        s.setGeotagging(false);
        s.setAutoPhotoDownload(false);
        s.setAutoAudioDownload(false);
        s.setAnonymousForwarding(true);
        s.setNewLineKey(2);
        s.setGuiScale(4);
        s.setRecentEmoji(QByteArray("\x01\x02", 2));
        QCOMPARE(s.desktopNotifications(), false);
        QCOMPARE(s.playSound(), false);
        QCOMPARE(s.geotagging(), false);
        QCOMPARE(s.autoPhotoDownload(), false);
        QCOMPARE(s.autoAudioDownload(), false);
        QCOMPARE(s.anonymousForwarding(), true);
        QCOMPARE(int(s.newLineKey()), 2);
        QCOMPARE(int(s.guiScale()), 4);
        QCOMPARE(s.recentEmoji(), QByteArray("\x01\x02", 2));
        // Stored without checks.
        s.setGuiScale(9);
        QCOMPARE(int(s.guiScale()), 9);
    }

    void setLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("same") << int(QLocale::English);
        QTest::newRow("arabic") << int(QLocale::Arabic);
    }
    void setLanguage()
    {
        QFETCH(int, language);
        AppSettings s;
        s.setLanguage(QLocale::Language(language));
        QCOMPARE(int(s.language()), language);
    }

    void supportedLanguages()
    {
        QCOMPARE(crv::config::supportedLanguages(),
                 (QList<QLocale::Language>{QLocale::English, QLocale::Arabic}));
        QCOMPARE(int(crv::config::supportedLanguages().at(1)), 14);
    }

    void globalRecordAndReset()
    {
        AppSettings changed;
        changed.setGuiScale(3);
        changed.setPlaySound(false);
        crv::config::setAppSettings(changed);
        changed.setGuiScale(1);
        QCOMPARE(int(crv::config::appSettings().guiScale()), 3);
        crv::config::appSettings().setNewLineKey(1);
        QCOMPARE(int(crv::config::appSettings().newLineKey()), 1);

        crv::config::resetConfiguration();
        QCOMPARE(int(crv::config::appSettings().guiScale()), 0);
        QCOMPARE(crv::config::appSettings().playSound(), true);
        QCOMPARE(int(crv::config::appSettings().newLineKey()), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
