/*
 * Checks the platform layer and the crash folder set-up through their free functions, with no
 * window. The tests share process-wide state: environment variables, the application name, the
 * working folder and the time of the last input. The folder tests therefore set the names and
 * variables they depend on themselves, and the data-driven one puts the environment and the
 * working folder back before it compares. Qt Test runs the private slots in the order they are
 * declared.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/crashhandler.h"
#include "app/platform/system.h"

using namespace crv;

class TestSystem : public QObject {
    Q_OBJECT

private slots:
    // Setting the delegate does not count as initialising: isInitialized() turns true with
    // initialize() and false again with releaseDelegates().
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

    // Relative folders in the environment are none by the XDG rules: the
    // defaults under home hold the storage and the downloads, whatever the
    // working folder.
    void relativeXdgFoldersIgnored_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("downloads");
        QTest::newRow("relative") << QByteArray("share") << QByteArray("XDG_DOWNLOAD_DIR=\"in\"\n")
                                  << "/.local/share/Brivola"
                                  << "/Downloads/Brivola";
        QTest::newRow("dotted") << QByteArray("./share")
                                << QByteArray("XDG_DOWNLOAD_DIR=\"./in\"\n")
                                << "/.local/share/Brivola"
                                << "/Downloads/Brivola";
        // The null data home makes the test unset the variable, where the other non-null values
        // are set as they stand.
        QTest::newRow("unset") << QByteArray() << QByteArray() << "/.local/share/Brivola"
                               << "/Downloads/Brivola";
        // `$HOME` is expanded: with a home of /tmp/x the downloads belong in /tmp/x/in/Brivola.
        QTest::newRow("under home") << QByteArray() << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/in\"\n")
                                    << "/.local/share/Brivola"
                                    << "/in/Brivola";
    }
    void relativeXdgFoldersIgnored()
    {
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, storage);
        QFETCH(QString, downloads);
        QCoreApplication::setApplicationName(QStringLiteral("Brivola"));
        // A home whose name a shell or a link would read otherwise.
        QTemporaryDir home(QDir::tempPath() +
                           QStringLiteral("/h o'm\"e #%20 \u00dcn\u00efc-XXXXXX"));
        QVERIFY(home.isValid());
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        QCOMPARE(dirs.write(userDirs), userDirs.size());
        dirs.close();
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        const QString savedWork = QDir::currentPath();
        qputenv("HOME", QFile::encodeName(home.path()));
        // Without this variable the configuration folder is .config under the home, where the test
        // has just written user-dirs.dirs.
        qunsetenv("XDG_CONFIG_HOME");
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        QDir::setCurrent(work.path());
        // Both folders are read while the changed environment holds and compared after it is put
        // back. A failing QCOMPARE returns from the function at once, so an earlier check could
        // leave the later tests with this home.
        const QString storageFolder = system::applicationSupportFolder();
        const QString downloadFolder = system::downloadFolder();
        QDir::setCurrent(savedWork);
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedDataHome);
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        QCOMPARE(downloadFolder, home.path() + downloads);
        QCOMPARE(storageFolder, home.path() + storage);
        QVERIFY(QFileInfo(downloadFolder).isDir());
        // A download folder resolved against the working folder would have left an `in` folder
        // here.
        QVERIFY(QDir(work.path()).isEmpty());
    }

    void idleTimeCountsFromLastInput()
    {
        system::touchInputTime();
        QVERIFY(system::idleTime() < 100);
        // The wait of 120 ms leaves a margin over the 100 ms checked next.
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

    // The result is false, yet the dump folder is created and both paths are kept. The folder's
    // path is cleaned first: /a/b/../dumps/ becomes /a/dumps, without the trailing slash.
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

// This main makes a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
