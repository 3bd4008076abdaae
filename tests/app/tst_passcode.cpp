/*
 * Checks how the application locks, unlocks and saves its two settings files, using real files in
 * a temporary data folder. The tests share one application object, so init() deletes both files
 * and then unlocks with an empty passcode to drop whatever the previous test left. Each test
 * changes the state through the application's calls and then looks at the returned values,
 * signals, log lines, recorded screens and the files themselves.
 */
#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "tests/support/logrecorder.h"

using testsupport::LogRecorder;

namespace {

class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    // Keeps the order and number of screen changes, so a test can tell one lock from two.
    void showScreen(int screen) override { screens.append(screen); }
    QList<int> screens;
};

// Works out the path on each call, because the storage root moves while storageOwnerOnly() runs.
QString secureFile()
{
    return crv::config::storageRootPath() + QStringLiteral("/settings1");
}

}  // namespace

// The local passcode over the real "settings" and "settings1" files.
class TestPasscode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::UiFacade::registerImplementation(&facade_);
        crv::rvApp()->initStorageRoot();
        QVERIFY(!crv::config::storageRootPath().isEmpty());
    }
    void cleanupTestCase() { crv::UiFacade::registerImplementation(nullptr); }

    void init()
    {
        // The files must go before unlock(): a settings1 left with the passcode "1234" would
        // refuse the empty one, and the application would stay locked.
        QFile::remove(secureFile());
        QFile::remove(crv::config::storageRootPath() + QStringLiteral("/settings"));
        facade_.screens.clear();
        // Back to a known unlocked state without a passcode.
        crv::rvApp()->unlock(QString());
        QVERIFY(!crv::rvApp()->isLocked());
    }

    void firstStartWritesSettings()
    {
        LogRecorder log;
        crv::config::setExitReason(crv::ExitReasonQuit);
        crv::rvApp()->loadSettings();
        QCOMPARE(log.count("WARN - app - settings not exists"), 1);
        QVERIFY(QFile::exists(crv::config::storageRootPath() + QStringLiteral("/settings")));
        // Loading replaces the Quit set above with Running, even when there was no file to read.
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRunning));

        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        QVERIFY(crv::rvApp()->unlock(QString()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QString());
        QVERIFY(!crv::rvApp()->hasPasscode());
    }

    void exitReasonCarriedOver()
    {
        crv::config::setExitReason(crv::ExitReasonSystemQuit);
        QVERIFY(crv::rvApp()->saveSettings(0));
        // Memory now differs from the file, so the SystemQuit expected below can only have come
        // from the file.
        crv::config::setExitReason(crv::ExitReasonQuit);
        crv::rvApp()->loadSettings();
        QCOMPARE(crv::config::previousExitReason(), quint8(crv::ExitReasonSystemQuit));
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRunning));
    }

    void passcodeKeepsLocked()
    {
        crv::rvApp()->setPasscode(QStringLiteral("1234"));
        QVERIFY(crv::rvApp()->hasPasscode());
        QVERIFY(QFile::exists(secureFile()));

        LogRecorder log;
        // The application was unlocked until here. A failed unlock() does not just return false,
        // it also leaves the application locked.
        QVERIFY(!crv::rvApp()->unlock(QString()));
        QVERIFY(crv::rvApp()->isLocked());
        QCOMPARE(log.count("WARN - app - unable to unlock app"), 1);

        // Saving the encrypted settings is refused while locked; the unchanged file time shows
        // that nothing was written.
        const QDateTime written = QFileInfo(secureFile()).lastModified();
        QVERIFY(!crv::rvApp()->saveSettings(1));
        QCOMPARE(QFileInfo(secureFile()).lastModified(), written);

        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        crv::rvApp()->setPasscode(QStringLiteral("other"));
        QCOMPARE(log.count("ERROR - app - unable to set local passcode, because app is locked"), 1);
        QCOMPARE(changed.size(), 0);

        // The old passcode still works, so the refused change to "other" left no trace.
        QVERIFY(crv::rvApp()->unlock(QStringLiteral("1234")));
        QVERIFY(!crv::rvApp()->isLocked());
    }

    void lockTwice()
    {
        LogRecorder log;
        // Without a passcode there is nothing to unlock with later, so lock() changes nothing and
        // shows no screen.
        crv::rvApp()->lock();
        QVERIFY(!crv::rvApp()->isLocked());
        QVERIFY(facade_.screens.isEmpty());

        crv::rvApp()->setPasscode(QStringLiteral("1234"));
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());
        QCOMPARE(facade_.screens, QList<int>{2});
        crv::rvApp()->lock();
        QCOMPARE(log.count("WARN - app - already locked"), 1);
        QCOMPARE(facade_.screens, QList<int>{2});
    }

    void removeWhileLocked()
    {
        crv::rvApp()->setPasscode(QStringLiteral("1234"));
        crv::rvApp()->lock();
        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        crv::rvApp()->removePasscode();
        QVERIFY(!crv::rvApp()->isLocked());
        QVERIFY(!crv::rvApp()->hasPasscode());
        QCOMPARE(changed.size(), 1);
        // The file written again opens with the empty passcode.
        crv::config::SecureSettingsStorage reader;
        QCOMPARE(reader.load(), crv::config::SettingsLoadResult::Loaded);
    }

    void damagedFileUnlocks()
    {
        QFile file(secureFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a settings file at all");
        file.close();
        LogRecorder log;
        // A file that cannot be read as settings is treated differently from a wrong passcode: the
        // unlock succeeds, the file is deleted and no passcode remains.
        QVERIFY(crv::rvApp()->unlock(QStringLiteral("1234")));
        QCOMPARE(log.count("WARN - app - failed to load secure settings"), 1);
        QVERIFY(!QFile::exists(secureFile()));
        QVERIFY(!crv::rvApp()->hasPasscode());
    }

    void saveIndexes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unencrypted") << 0 << true;
        QTest::newRow("encrypted") << 1 << true;
        // Only 0 and 1 name a settings file; the values just outside that range must return false.
        QTest::newRow("other") << 2 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void saveIndexes()
    {
        QFETCH(int, index);
        QFETCH(bool, saved);
        QCOMPARE(crv::rvApp()->saveSettings(index), saved);
    }

    // Whatever the umask, the storage folders made at start and the settings
    // files are the owner's only.
    void storageOwnerOnly_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("000") << 0;
        QTest::newRow("022") << 022;
        QTest::newRow("077") << 077;
    }
    void storageOwnerOnly()
    {
        QFETCH(int, mask);
        QTemporaryDir fresh;
        QVERIFY(fresh.isValid());
        // This folder does not exist yet, so the application has to create it, and its mode can be
        // checked along with those below it.
        const QString dataHome = fresh.path() + QStringLiteral("/share");
        const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        // The umask holds for the whole process. It and the data folder are put back before the
        // first check, because a failing check leaves the function at once.
        const mode_t savedMask = ::umask(mode_t(mask));
        // With the umask 0, a folder made with the usual 0777 would stay open to everyone; the
        // 0700 expected below has to be asked for by the code itself.
        crv::rvApp()->initStorageRoot();
        const QString root = crv::config::storageRootPath();
        const bool saved = crv::rvApp()->saveSettings(0) && crv::rvApp()->saveSettings(1);
        ::umask(savedMask);
        qputenv("XDG_DATA_HOME", savedDataHome);
        crv::rvApp()->initStorageRoot();
        QVERIFY(saved);
        QCOMPARE(root, dataHome + QStringLiteral("/Brivola/data"));
        // Returns the permission bits without the file type, or -1 if the path cannot be read,
        // which matches no expected mode.
        const auto mode = [](const QString& path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0
                       ? int(info.st_mode & 07777)
                       : -1;
        };
        QCOMPARE(mode(dataHome), 0700);
        QCOMPARE(mode(dataHome + QStringLiteral("/Brivola")), 0700);
        QCOMPARE(mode(root), 0700);
        QCOMPARE(mode(root + QStringLiteral("/settings")), 0600);
        QCOMPARE(mode(root + QStringLiteral("/settings1")), 0600);
    }

private:
    RecordingFacade facade_;
};

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    // Has to be set before the application is created, so that the settings go to the temporary
    // folder and not to the user's.
    qputenv("XDG_DATA_HOME", sandbox.path().toUtf8());
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestPasscode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passcode.moc"
