/*
 * Checks the settings record both as a separate object and as the global one behind the
 * configuration functions. The tests cover default values, plain storing, the notice sent when the
 * language changes, and the copy and reset behaviour of the global record. Language tests install
 * a counting environment for the duration of the calls and detach it before comparing. The global
 * record is reset after each test, so no test depends on what another one stored.
 */
#include <QtTest>

#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"

using crv::config::AppSettings;

namespace {

// Counts the language notices; the other operations are not reached here.
class LanguageEnvironment : public crv::platform::IPlatformEnvironment {
public:
    crv::Clock* clock() override { return crv::appClock(); }
    QNetworkAccessManager* networkAccessManager() override { return nullptr; }
    crv::base::IOrganizationContext* activeContext() override { return nullptr; }
    QString deviceModel() override { return QStringLiteral("PC (Linux)"); }
    QString deviceName() override { return QString(); }
    QString applicationVersion() override { return QString(); }
    void onAuthError() override {}
    void onUnsupportedLayerError() override {}
    void onStreamError() override {}
    void notifyLanguageChanged() override { ++languageNotices; }

    // Goes up once per notice, so a test can tell a real language change from a repeated one.
    int languageNotices = 0;
};

}  // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, including one that failed, so global changes do
    // not leak into the next.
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
        // Pins the number behind the enum name too, so a Qt whose numbering differs would be
        // noticed here.
        QCOMPARE(int(s.language()), 75);
        QVERIFY(s.recentEmoji().isEmpty());
    }

    void settersStore()
    {
        AppSettings s;
        // Each value differs from its default, so a setter that did nothing would fail its
        // comparison below.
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

    // Each row lists languages to set in turn and the notices expected. The record starts in
    // English, so "back and same" counts 1 for Arabic, 2 for English, and stays at 2 when English
    // is set again.
    void setLanguage_data()
    {
        QTest::addColumn<QList<int>>("languages");
        QTest::addColumn<int>("notices");
        const int english = QLocale::English;
        const int arabic = QLocale::Arabic;
        QTest::newRow("same") << QList<int>{english} << 0;
        QTest::newRow("arabic") << QList<int>{arabic} << 1;
        QTest::newRow("arabic twice") << QList<int>{arabic, arabic} << 1;
        QTest::newRow("there and back") << QList<int>{arabic, english} << 2;
        QTest::newRow("back and same") << QList<int>{arabic, english, english} << 2;
    }
    void setLanguage()
    {
        QFETCH(QList<int>, languages);
        QFETCH(int, notices);
        LanguageEnvironment environment;
        crv::platform::setEnvironment(&environment);
        AppSettings s;
        for (int language : languages)
            s.setLanguage(QLocale::Language(language));
        // Detached before the comparisons, because a failed QCOMPARE returns at once and would
        // leave a pointer to a local object that is gone.
        crv::platform::setEnvironment(nullptr);
        QCOMPARE(int(s.language()), languages.last());
        QCOMPARE(environment.languageNotices, notices);
    }

    // The second call must see the Arabic stored by the first, which gives one notice. This holds
    // only if both calls reach the same record rather than a fresh copy.
    void setLanguageOnGlobalRecord()
    {
        LanguageEnvironment environment;
        crv::platform::setEnvironment(&environment);
        crv::config::appSettings().setLanguage(QLocale::Arabic);
        crv::config::appSettings().setLanguage(QLocale::Arabic);
        crv::platform::setEnvironment(nullptr);
        QCOMPARE(crv::config::appSettings().language(), QLocale::Arabic);
        QCOMPARE(environment.languageNotices, 1);
    }

    // With no environment installed there is nobody to notify, yet the language must still be
    // stored.
    void setLanguageWithoutEnvironment()
    {
        AppSettings s;
        s.setLanguage(QLocale::Arabic);
        QCOMPARE(s.language(), QLocale::Arabic);
    }

    void supportedLanguages()
    {
        QCOMPARE(crv::config::supportedLanguages(),
                 (QList<QLocale::Language>{QLocale::English, QLocale::Arabic}));
        // Fixes the order of the list as well as the number behind Arabic.
        QCOMPARE(int(crv::config::supportedLanguages().at(1)), 14);
    }

    void globalRecordAndReset()
    {
        AppSettings changed;
        changed.setGuiScale(3);
        changed.setPlaySound(false);
        crv::config::setAppSettings(changed);
        // Changes only the local object. The global record keeps 3, which shows that
        // setAppSettings took a copy.
        changed.setGuiScale(1);
        QCOMPARE(int(crv::config::appSettings().guiScale()), 3);
        // Writes through the accessor, and the next call must read the value back from the same
        // record.
        crv::config::appSettings().setNewLineKey(1);
        QCOMPARE(int(crv::config::appSettings().newLineKey()), 1);

        // Brings back the defaults for values set through either route, by the whole copy or by
        // the accessor.
        crv::config::resetConfiguration();
        QCOMPARE(int(crv::config::appSettings().guiScale()), 0);
        QCOMPARE(crv::config::appSettings().playSound(), true);
        QCOMPARE(int(crv::config::appSettings().newLineKey()), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
