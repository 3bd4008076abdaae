#include <QtTest>

#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "tests/support/logrecorder.h"

using testsupport::LogRecorder;

namespace {

class QuietFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
};

// Qt's translation compiler.
QString releaseTool()
{
    return QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
}

// A German translation of one text of the application object, compiled by
// lrelease; empty when that fails.
QByteArray germanTranslation(const QString& folder)
{
    const QString tool = releaseTool();
    const QString source = folder + QStringLiteral("/im.de.ts");
    QFile ts(source);
    if (!ts.open(QIODevice::WriteOnly))
        return {};
    ts.write(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
        "<TS version=\"2.1\" language=\"de\"><context><name>crv::RVApp</name>"
        "<message><source>Failed to send log file.</source>"
        "<translation>Protokolldatei konnte nicht gesendet werden.</translation>"
        "</message></context></TS>\n");
    ts.close();
    const QString target = folder + QStringLiteral("/im.de.qm");
    if (QProcess::execute(tool,
                          {QStringLiteral("-silent"), source, QStringLiteral("-qm"), target}) != 0)
        return {};
    QFile qm(target);
    if (!qm.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = qm.readAll();
    qm.close();
    QFile::remove(target);
    QFile::remove(source);
    return bytes;
}

}  // namespace

// The settings load's language steps: the default locale from the
// preference, the language code, and the translation from <root>/lang.
class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::UiFacade::registerImplementation(&facade_);
        crv::rvApp()->initStorageRoot();
        QVERIFY(bundle_.isValid());
        QVERIFY(QDir(bundle_.path()).mkpath(QStringLiteral("lang")));
        crv::config::setBundlePath(bundle_.path());
    }
    void cleanupTestCase()
    {
        crv::config::appSettings().setLanguage(QLocale::English);
        crv::UiFacade::registerImplementation(nullptr);
    }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QFile::remove(langFile(QStringLiteral("im.de.qm")));
    }

    void languageCode_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("locale");
        // A pair the locale data lacks takes the language's own territory.
        QTest::newRow("English") << int(QLocale::English) << "en"
                                 << "en_US";
        QTest::newRow("German") << int(QLocale::German) << "de"
                                << "de_DE";
        QTest::newRow("French") << int(QLocale::French) << "fr"
                                << "fr_FR";
        QTest::newRow("Spanish") << int(QLocale::Spanish) << "es"
                                 << "es_US";
    }
    // The preference read back from the "settings" file decides; the
    // territory is kept where the locale data has it; no file: a warning
    // naming it, nothing translated.
    void languageCode()
    {
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(QString, locale);
        crv::config::appSettings().setLanguage(QLocale::Language(language));
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::config::appSettings().setLanguage(language == QLocale::English ? QLocale::German
                                                                            : QLocale::English);
        LogRecorder log;
        crv::rvApp()->loadSettings();
        QCOMPARE(crv::rvApp()->languageCode(), code);
        QCOMPARE(QLocale().name(), locale);
        QVERIFY(!crv::rvApp()->isTranslationLoaded());
        QCOMPARE(
            log.count(
                QStringLiteral("WARN - app - failed to load translation file: im.%1.qm").arg(code)),
            1);
    }

    void translationInstalled()
    {
        if (!QFileInfo(releaseTool()).isExecutable())
            QFAIL("the lrelease program is not installed (scripts/setup-debian.sh installs it)");
        const QByteArray qm = germanTranslation(bundle_.path());
        QVERIFY2(!qm.isEmpty(), "lrelease made no translation file");
        QFile file(langFile(QStringLiteral("im.de.qm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qm);
        file.close();

        crv::config::appSettings().setLanguage(QLocale::German);
        QVERIFY(crv::rvApp()->saveSettings(0));
        LogRecorder log;
        crv::rvApp()->loadSettings();
        QVERIFY(crv::rvApp()->isTranslationLoaded());
        QCOMPARE(log.count("failed to load translation file"), 0);
        QCOMPARE(crv::RVApp::tr("Failed to send log file."),
                 QStringLiteral("Protokolldatei konnte nicht gesendet werden."));

        // Back to English: the German texts go.
        crv::config::appSettings().setLanguage(QLocale::English);
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::rvApp()->loadSettings();
        QVERIFY(!crv::rvApp()->isTranslationLoaded());
        QCOMPARE(crv::RVApp::tr("Failed to send log file."),
                 QStringLiteral("Failed to send log file."));
    }

    // The catalogues the build makes for the program load for both of its
    // languages.
    void builtCatalogues_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << int(QLocale::English) << "en";
        QTest::newRow("Arabic") << int(QLocale::Arabic) << "ar";
    }
    void builtCatalogues()
    {
        QFETCH(int, language);
        QFETCH(QString, code);
        const QString root = QStringLiteral(BRIVOLA_BUILD_ROOT);
        QVERIFY2(
            QFileInfo::exists(root + QStringLiteral("/lang/im.") + code + QStringLiteral(".qm")),
            "the build made no translation catalogue");
        crv::config::setBundlePath(root);
        crv::config::appSettings().setLanguage(QLocale::Language(language));
        QVERIFY(crv::rvApp()->saveSettings(0));
        LogRecorder log;
        crv::rvApp()->loadSettings();
        crv::config::setBundlePath(bundle_.path());
        QCOMPARE(crv::rvApp()->languageCode(), code);
        QVERIFY(crv::rvApp()->isTranslationLoaded());
        QCOMPARE(log.count("failed to load translation file"), 0);
        // Nothing is translated yet: the texts stay the program's own.
        QCOMPARE(crv::RVApp::tr("Failed to send log file."),
                 QStringLiteral("Failed to send log file."));
    }

private:
    QString langFile(const QString& name) const
    {
        return bundle_.path() + QStringLiteral("/lang/") + name;
    }

    QuietFacade facade_;
    QTemporaryDir bundle_;
};

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", sandbox.path().toUtf8());
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
