/*
 * Follows a language choice from the saved settings to the default locale, the language code and
 * the installed translator. The tests set a language in memory, call saveSettings(0) and then
 * loadSettings(), and look at the outcome. Catalogues come from three sources: a small German text
 * compiled here, the files the build made, and the build's Arabic source filled with marked
 * translations. The application, default locale, bundle path and saved settings are shared between
 * tests, so init() and the tests put back what later ones rely on.
 */
#include <QtTest>

#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/accountdialogs/languagedialog.h"
#include "gui/accountdialogs/passcodedialog.h"
#include "gui/callmeetingdialogs/callssettingsdialog.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/giphybrowser.h"
#include "gui/chatview/painterwidget.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/mainscreen/homescreen.h"
#include "gui/profiles/panel/profilecontent.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "tests/support/logrecorder.h"

using testsupport::LogRecorder;

namespace {

// Implements the facade with an activation that does nothing, so the tests need no main window.
class QuietFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
};

// Qt's translation compiler.
QString releaseTool()
{
    return QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
}

// The catalogue text compiled by lrelease; empty when that fails.
QByteArray compiled(const QString& folder, const QByteArray& text)
{
    const QString tool = releaseTool();
    // The work files lie in `folder` itself, outside its lang subfolder, and carry the code xx, so
    // they do not mix with the catalogues under test.
    const QString source = folder + QStringLiteral("/im.xx.ts");
    QFile ts(source);
    if (!ts.open(QIODevice::WriteOnly))
        return {};
    ts.write(text);
    // Closing flushes the text to disk before lrelease opens the file.
    ts.close();
    const QString target = folder + QStringLiteral("/im.xx.qm");
    // execute() waits for the tool to finish and returns a negative value when it cannot start or
    // crashes, so comparing with 0 covers those cases as well as an error exit.
    if (QProcess::execute(tool,
                          {QStringLiteral("-silent"), source, QStringLiteral("-qm"), target}) != 0)
        return {};
    QFile qm(target);
    if (!qm.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = qm.readAll();
    qm.close();
    // The result is already in memory, and the next call uses the same two names.
    QFile::remove(target);
    QFile::remove(source);
    return bytes;
}

// A German translation of one text of the application object.
QByteArray germanTranslation(const QString& folder)
{
    // The context name has to equal the class name that tr() looks up, and the source text has to
    // match letter for letter; otherwise tr() returns the English text.
    return compiled(folder,
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                    "<TS version=\"2.1\" language=\"de\"><context><name>crv::RVApp</name>"
                    "<message><source>Failed to send log file.</source>"
                    "<translation>Protokolldatei konnte nicht gesendet werden.</translation>"
                    "</message></context></TS>\n");
}

// The build's own Arabic catalogue with every text given a translation:
// "[ar] " before the source text.
QByteArray filledBuildCatalogue(const QString& folder)
{
    QFile ts(QStringLiteral(BRIVOLA_BUILD_ROOT) + QStringLiteral("/lang-sources/im.ar.ts"));
    if (!ts.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(ts.readAll());
    // The lazy group ends at the first closing source tag, and the dot does not cross a line end,
    // so one match cannot swallow several messages. \s* takes up the line break between the two
    // elements.
    static const QRegularExpression unfinished(QStringLiteral(
        "<source>(.*?)</source>\\s*<translation type=\"unfinished\"></translation>"));
    // Rewrites the raw XML: an unfinished entry with source Auto gets the translation "[ar] Auto"
    // and loses its unfinished mark. Escapes such as &amp; are copied as they stand, so the XML
    // stays valid.
    text.replace(unfinished,
                 QStringLiteral("<source>\\1</source><translation>[ar] \\1</translation>"));
    return compiled(folder, text.toUtf8());
}

}  // namespace

// The settings load's language steps: the default locale from the
// preference, the language code, and the translation from <root>/lang.
class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once, before the first test. The bundle path set here is the one the other
    // tests expect to find.
    void initTestCase()
    {
        crv::UiFacade::registerImplementation(&facade_);
        crv::rvApp()->initStorageRoot();
        QVERIFY(bundle_.isValid());
        // QFile::open() does not create missing folders, and the tests write their catalogues into
        // this one.
        QVERIFY(QDir(bundle_.path()).mkpath(QStringLiteral("lang")));
        crv::config::setBundlePath(bundle_.path());
    }
    void cleanupTestCase()
    {
        crv::config::appSettings().setLanguage(QLocale::English);
        // The registered pointer refers to a member of this object, so it is withdrawn before the
        // object is destroyed.
        crv::UiFacade::registerImplementation(nullptr);
    }

    // Runs before each data row as well. loadSettings() changes the default locale, so it goes
    // back to the United States, the territory that the expected es_US keeps. The German catalogue
    // is removed because the German row of languageCode() needs it to be missing.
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
        // Spanish has locale data for the United States, so the territory from init() stays;
        // German and French above fall back to de_DE and fr_FR.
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
        // Memory now holds a different language from the file: German for the English row, English
        // for the others. A load that ignored the file would leave the wrong code and locale.
        crv::config::appSettings().setLanguage(language == QLocale::English ? QLocale::German
                                                                            : QLocale::English);
        // Created after the save, just ahead of the load whose warning is counted.
        LogRecorder log;
        crv::rvApp()->loadSettings();
        QCOMPARE(crv::rvApp()->languageCode(), code);
        QCOMPARE(QLocale().name(), locale);
        // The bundle's lang folder holds no catalogue for these codes, English included.
        QVERIFY(!crv::rvApp()->isTranslationLoaded());
        QCOMPARE(
            log.count(
                QStringLiteral("WARN - app - failed to load translation file: im.%1.qm").arg(code)),
            1);
    }

    void translationInstalled()
    {
        // A missing tool fails the test instead of skipping it, so the check cannot drop out
        // unnoticed.
        if (!QFileInfo(releaseTool()).isExecutable())
            QFAIL("the lrelease program is not installed (scripts/setup-debian.sh installs it)");
        const QByteArray qm = germanTranslation(bundle_.path());
        QVERIFY2(!qm.isEmpty(), "lrelease made no translation file");
        QFile file(langFile(QStringLiteral("im.de.qm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qm);
        // The catalogue must be fully on disk before loadSettings() reads it.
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
        // The bundle has no im.en.qm, so this load installs nothing in place of the German
        // catalogue. If the German translator stayed installed, tr() below would still return its
        // text.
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
        // Checked first, so that missing build output is reported as such and not as a failed
        // load.
        QVERIFY2(
            QFileInfo::exists(root + QStringLiteral("/lang/im.") + code + QStringLiteral(".qm")),
            "the build made no translation catalogue");
        crv::config::setBundlePath(root);
        crv::config::appSettings().setLanguage(QLocale::Language(language));
        QVERIFY(crv::rvApp()->saveSettings(0));
        LogRecorder log;
        crv::rvApp()->loadSettings();
        // The bundle path goes back before the compares, because a failing one returns at once and
        // later tests write their catalogues under bundle_.
        crv::config::setBundlePath(bundle_.path());
        QCOMPARE(crv::rvApp()->languageCode(), code);
        QVERIFY(crv::rvApp()->isTranslationLoaded());
        QCOMPARE(log.count("failed to load translation file"), 0);
        // Nothing is translated yet: the texts stay the program's own.
        QCOMPARE(crv::RVApp::tr("Failed to send log file."),
                 QStringLiteral("Failed to send log file."));
    }

    // The catalogue the build collects holds each text under the context its
    // tr() looks up at run time: translated, the windows' texts follow.
    void builtCatalogueContexts_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QString>("text");
        // className() yields the same context that tr() uses in a class with Q_OBJECT, so the row
        // follows when the class is renamed.
        QTest::newRow("application")
            << QByteArray(crv::RVApp::staticMetaObject.className()) << "Failed to send log file.";
        QTest::newRow("lock screen")
            << QByteArray(crv::gui::LockScreen::staticMetaObject.className()) << "Enter passcode";
        QTest::newRow("passcode dialog")
            << QByteArray(crv::gui::PasscodeDialog::staticMetaObject.className())
            << "Local Passcode";
        QTest::newRow("language dialog")
            << QByteArray(crv::gui::LanguageDialog::staticMetaObject.className())
            << "Application restart is needed to apply new language. Do you want to do it now?";
        QTest::newRow("main window")
            << QByteArray(crv::gui::MainWindow::staticMetaObject.className())
            << "Do you really want to close application?";
        QTest::newRow("facade") << QByteArray(crv::UiFacadeImpl::staticMetaObject.className())
                                << "Do you really want to logout?";
        // The context is not always a class of the program: a class without its own Q_OBJECT
        // inherits tr() from its base, and its texts are looked up under the base's name.
        QTest::newRow("settings page passcode") << QByteArray("QWidget") << "Turn On Passcode";
        QTest::newRow("settings page language") << QByteArray("QWidget") << "Language:";
        QTest::newRow("settings page scale") << QByteArray("QWidget") << "Auto";
        // Texts translated through helpers and tables of the files' own.
        const QByteArray app(crv::RVApp::staticMetaObject.className());
        QTest::newRow("service text") << QByteArray("History") << "Call missed";
        QTest::newRow("media text") << QByteArray("History") << "Voice message";
        QTest::newRow("calls controller") << app << "Failed to load scheduled calls.";
        QTest::newRow("calls controller constant")
            << QByteArray("QApplication") << "Please drop the active call to continue";
        QTest::newRow("call join widget") << QByteArray("QWidget") << "Stop video";
        QTest::newRow("drawing tool grid") << app << "Arrow with text";
        QTest::newRow("context controller")
            << QByteArray("ContextController") << "Message reactions limit reached.";
        QTest::newRow("account manager")
            << QByteArray("AccountManager") << "Failed to delete account";
        QTest::newRow("upload task") << QByteArray("crv::FileTask") << "Failed to process audio.";
        QTest::newRow("user status") << QByteArray("QApplication") << "service notifications";
        QTest::newRow("calls settings")
            << QByteArray(crv::gui::CallsSettingsDialog::staticMetaObject.className())
            << "Reset To Defaults";
        QTest::newRow("chat profile")
            << QByteArray(crv::gui::ProfileContent::staticMetaObject.className()) << "Join Group";
        QTest::newRow("emoji category")
            << QByteArray(crv::gui::EmojiSelector::staticMetaObject.className()) << "Nature";
        QTest::newRow("painter button")
            << QByteArray(crv::gui::PainterWidget::staticMetaObject.className()) << "Mask Area";
        // Classes declared after an enum with a fixed underlying type.
        QTest::newRow("organisation bar")
            << QByteArray(crv::gui::HomeScreenOrganizationBar::staticMetaObject.className())
            << "click to change";
        QTest::newRow("gif browser")
            << QByteArray(crv::gui::GiphyBrowserContent::staticMetaObject.className())
            << "No GIFs found.";
        QTest::newRow("anonymous chat join")
            << QByteArray(crv::gui::JoinAnonymousChatDialog::staticMetaObject.className())
            << "Your name";
        QTest::newRow("listed channel")
            << QByteArray(crv::gui::ListedChannelDelegate::staticMetaObject.className())
            << "registered";
        // The placeholders are part of the lookup key. Nothing fills them in here, so the expected
        // result is "[ar] %0 is %1".
        QTest::newRow("typing line") << QByteArray("History") << "%0 is %1";
        QTest::newRow("message text") << QByteArray("History") << "Message deleted";
        QTest::newRow("meeting notice")
            << QByteArray("UserUpdatesHandler") << "Meeting has been cancelled";
    }
    void builtCatalogueContexts()
    {
        QFETCH(QByteArray, context);
        QFETCH(QString, text);
        if (!QFileInfo(releaseTool()).isExecutable())
            QFAIL("the lrelease program is not installed (scripts/setup-debian.sh installs it)");
        // Built again for each row, since a row removes its im.ar.qm when it is done.
        const QByteArray qm = filledBuildCatalogue(bundle_.path());
        QVERIFY2(!qm.isEmpty(), "no catalogue source in the build, or lrelease failed");
        QFile file(langFile(QStringLiteral("im.ar.qm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qm);
        file.close();

        crv::config::appSettings().setLanguage(QLocale::Arabic);
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::rvApp()->loadSettings();
        // Tells a catalogue that did not load from one that loaded but lacks the text under this
        // context.
        QVERIFY(crv::rvApp()->isTranslationLoaded());
        // Looks up the exact pair of context and text. For QWidget and Auto the answer should be
        // "[ar] Auto"; had the build filed the text under another context, plain "Auto" would come
        // back.
        const QString shown = QCoreApplication::translate(context.constData(), text.toUtf8());
        // Cleaned up before the compare, which returns on failure. Removing the file is not
        // enough, as the loaded translator stays in use; saving and loading English replaces it.
        QFile::remove(langFile(QStringLiteral("im.ar.qm")));
        crv::config::appSettings().setLanguage(QLocale::English);
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::rvApp()->loadSettings();
        QCOMPARE(shown, QStringLiteral("[ar] ") + text);
    }

private:
    // Builds a path in the folder where loadSettings() looks for catalogues once the bundle path
    // is set to bundle_.
    QString langFile(const QString& name) const
    {
        return bundle_.path() + QStringLiteral("/lang/") + name;
    }

    // Registered by address in initTestCase(), so it has to live until cleanupTestCase() has run.
    QuietFacade facade_;
    // The program's bundle root during the tests; deleted from disk together with the test object.
    QTemporaryDir bundle_;
};

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    // Set before the application exists, so that data paths worked out from it lead into the
    // temporary folder and not into the user's own.
    qputenv("XDG_DATA_HOME", sandbox.path().toUtf8());
    // The application gets the program name alone, while the real arguments go to qExec(), so test
    // options are not taken for program options. Both variables are declared ahead of the
    // application because Qt refers to them for as long as it lives.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    // Created after the application and so destroyed before it.
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
