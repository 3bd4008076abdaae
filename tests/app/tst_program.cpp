// Starts real copies of the program and talks to them over the
// single-instance channel.
#include <QtTest>

#include <QTemporaryDir>

#include <unistd.h>
#include <csignal>

#include "app/singleinstance.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "tests/support/pulserig.h"

namespace {

// Launches the built program as child processes inside a throwaway sandbox and judges them by exit
// code, log text, files on disk and channel messages. init() makes the sandbox, start() launches a
// copy in it, the wait helpers poll the copy's log or open files, and cleanup() kills leftover
// copies before the folder is deleted. Copies started in one test share a data folder, a runtime
// folder and one growing log, so a test waits for the second "initialization successful" after its
// second full start. Some tests open the single-instance channel themselves and play the running
// copy. Saved settings are read back in the test process through the program's own storage
// classes.
const QString kProgram = QStringLiteral(BRIVOLA_EXE);

// A file that can't be opened reads as an empty string, so a poll that runs before the log exists
// finds no match and tries again.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A snapshot of paths, not of contents: a log that grows between two snapshots still compares
// equal, while an added or removed file doesn't. QDirIterator promises no order, hence the sort
// before two lists can be compared.
QStringList listTree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath();
    }
    entries.sort();
    return entries;
}

// Raw bytes, for comparing a settings file with its earlier state. A missing file and an empty one
// both give an empty array, so a caller that needs the file must check for that.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The targets of the process's open files that are settings saves in
// progress: the temporary file written before the rename (named, or unnamed
// and shown as "#<inode> (deleted)").
QStringList openSaves(qint64 pid, const QString& folder)
{
    QStringList saves;
    const QString fdPath = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because many of these links point to nothing that exists by name,
    // such as "pipe:[123]" or a deleted file, and QDir lists broken links only with that flag.
    const QStringList fds =
        QDir(fdPath).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        char target[4096];
        // readlink() adds no terminating zero, so the length comes from n. A descriptor closed
        // since the listing gives -1 and is skipped below.
        const ssize_t n = ::readlink(QFile::encodeName(fdPath + QLatin1Char('/') + fd).constData(),
                                     target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        const QString path = QFile::decodeName(QByteArray(target, int(n)));
        // The slash keeps out sibling folders that merely begin with the same name: for "/x/data",
        // the path "/x/data2/settings" doesn't match.
        if (!path.startsWith(folder + QLatin1Char('/')))
            continue;
        const QString name = path.mid(folder.size() + 1);
        // "#4711 (deleted)" and "settings.Ab12" count as saves in progress; the finished
        // "settings" and "settings1" don't, nor does "Brivola.log".
        if (name.startsWith(QLatin1Char('#')) ||
            (name.startsWith(QLatin1String("settings")) && name != QLatin1String("settings") &&
             name != QLatin1String("settings1")))
            saves << path;
    }
    return saves;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row
// begins with an empty sandbox and log counts start again from zero.
class TestProgram : public QObject {
    Q_OBJECT

private:
    // Set only between init() and cleanup(). The path helpers below use it without a check, so
    // they can't be called from initTestCase() or a _data() function.
    QTemporaryDir* sandbox_ = nullptr;
    // The copies play into this private sound server (its address is in
    // the environment they inherit).
    testsupport::PulseRig pulse_;
    // Owns what start() returns. Tests keep plain pointers and must not delete them; stopAll()
    // does.
    QList<QProcess*> running_;

    // init() doesn't create this folder. Its absence at the end of a test therefore proves that a
    // copy ended without writing any data.
    QString dataHome() const { return sandbox_->path() + QStringLiteral("/data"); }
    QString storage() const { return dataHome() + QStringLiteral("/Brivola/data"); }
    QString logPath() const { return storage() + QStringLiteral("/Brivola.log"); }

    // Returns without waiting for the process to come up; the caller waits for a log line, a save
    // or the end. A positive saveDelayMs holds the copy's settings saves open for that long, so a
    // test can act in the middle of one.
    QProcess* start(const QStringList& arguments, int saveDelayMs = 0)
    {
        auto* process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A delay set in the runner's own environment would otherwise reach copies that are meant
        // to save at full speed.
        env.remove(QStringLiteral("BRIVOLA_TEST_SAVE_DELAY_MS"));
        if (saveDelayMs > 0)
            env.insert(QStringLiteral("BRIVOLA_TEST_SAVE_DELAY_MS"), QString::number(saveDelayMs));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        // The same folder that init() sets for the test process, so a channel opened here and a
        // copy use one runtime folder.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox_->path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(sandbox_->path());
        process->start(kProgram, arguments);
        running_.append(process);
        return process;
    }

    // Counts matches in the whole log, across all starts in this sandbox, and accepts more than
    // `count`. It doesn't watch the process: a copy that dies early costs the full timeout.
    // qWait() keeps events running, so QProcess states stay current meanwhile.
    bool waitForLogLine(const QString& line, int count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (readAll(logPath()).count(line) >= count)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Waits for a settings save of `process` other than those in `seen`,
    // adds it there and returns true.
    bool waitForSave(QProcess* process, QStringList& seen, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Stops early once the process has ended, since no further save can come and processId()
        // no longer names it.
        while (timer.elapsed() < timeoutMs && process->state() == QProcess::Running) {
            for (const QString& save : openSaves(process->processId(), storage())) {
                // A delayed save stays open over many polls. Without `seen`, a second call would
                // return at once for the first save; with it, that call waits for the next file.
                if (!seen.contains(save)) {
                    seen << save;
                    return true;
                }
            }
            QTest::qWait(2);
        }
        return false;
    }

    // The settings file's load result; `reason` gets the exit reason it holds.
    crv::config::SettingsLoadResult loadSettings(quint8* reason = nullptr)
    {
        crv::config::setStorageRootPath(storage());
        // The exit reason is global to the test process. Resetting it to 0xff keeps a value from
        // an earlier load from passing for one read from this file.
        crv::config::setExitReason(0xff);
        crv::config::UnsecureSettingsStorage settings;
        const crv::config::SettingsLoadResult result = settings.load();
        if (reason)
            *reason = crv::config::exitReason();
        return result;
    }

    crv::config::SettingsLoadResult loadSecureSettings()
    {
        crv::config::setStorageRootPath(storage());
        crv::config::SecureSettingsStorage settings;
        return settings.load();
    }

    // The last start has tried its first connection: a stop from here on
    // ends with the session's stop instead of the manager's quit fallback.
    bool waitForFirstConnection(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // Searches the last run only, as the connection line of an earlier copy in the same
            // log would otherwise end the wait too soon.
            if (lastRunLog().contains(QLatin1String(" - net::session - sid(0) connection state")))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Lines of the log from the last start on.
    QString lastRunLog() const
    {
        const QString log = readAll(logPath());
        // The banner has two rows of 41 stars and the search finds the closing one, so the date
        // and version rows are not in the result. Until a new copy has written its banner this
        // still returns the previous run; wait for its initialization line first.
        return log.mid(log.lastIndexOf(QString(41, QLatin1Char('*'))));
    }

    void stopAll()
    {
        for (QProcess* process : running_) {
            if (process->state() != QProcess::NotRunning) {
                // The wait after the kill matters: a copy still alive could go on writing into the
                // sandbox while cleanup() removes it.
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        running_.clear();
    }

private slots:
    void initTestCase()
    {
        // The copies inherit these; a runner that ignores them must not.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        // Has to come before the first start(), which takes its copy of the environment at the
        // moment of the call. If this fails, Qt Test runs none of the tests.
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    }

    void init()
    {
        sandbox_ = new QTemporaryDir;
        QVERIFY(QDir().mkpath(sandbox_->path() + QStringLiteral("/run")));
        // The XDG rules want a runtime folder that only its owner can access.
        QFile::setPermissions(sandbox_->path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (sandbox_->path() + QStringLiteral("/run")).toUtf8());
    }

    void cleanup()
    {
        // Processes first, folder second: deleting the sandbox removes the files that running
        // copies still use.
        stopAll();
        delete sandbox_;
        sandbox_ = nullptr;
    }

    void firstCopyWritesBannerAndLog()
    {
        QProcess* first = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        QCOMPARE(first->state(), QProcess::Running);

        QVERIFY(QFileInfo(storage() + QStringLiteral("/dumps")).isDir());
        // Masks out the owner's bits; what remains must be empty, so neither the group nor others
        // have any access to the storage folder.
        QCOMPARE(QFileInfo(storage()).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());

        const QStringList lines = readAll(logPath()).split(QLatin1Char('\n'));
        // Guards the fixed indexes below, the highest being 13. They also pin the order of the
        // start-up messages: one new line logged in between shifts all that follow.
        QVERIFY(lines.size() >= 14);
        const QString stars(41, QLatin1Char('*'));
        QCOMPARE(lines.at(0), QString());
        QCOMPARE(lines.at(1), stars);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\*  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(lines.at(2))
                .hasMatch(),
            qPrintable(lines.at(2)));
        // Version and build are spelled out, so a new version of the program needs this line
        // changed as well.
        QCOMPARE(lines.at(3), QStringLiteral("*  1.32.1 (Build 4833)"));
        QCOMPARE(
            lines.at(4),
            QStringLiteral("*  %1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion()));
        QCOMPARE(lines.at(5), QStringLiteral("*  ") + QSysInfo::kernelVersion());
        QCOMPARE(lines.at(6), stars);
        QVERIFY(lines.at(7).endsWith(
            QLatin1String(" - ERROR - app - crash handler initialization failed")));
        // First start: no settings file yet.
        QVERIFY(lines.at(8).endsWith(QLatin1String(" - WARN - app - settings not exists")));
        // The build's catalogues load: no translation warning.
        QVERIFY(!readAll(logPath()).contains(QLatin1String("failed to load translation file")));
        // The call library's device choices: no camera, the sound server's
        // default microphone and speaker.
        QVERIFY(lines.at(9).endsWith(QLatin1String(
            " - INFO - calls::module - calls:updateConfig() set video capture device: default")));
        QVERIFY(lines.at(10).endsWith(QLatin1String(
            " - INFO - calls::module - calls:updateConfig() set audio input device: default")));
        QVERIFY(lines.at(11).endsWith(QLatin1String(
            " - INFO - calls::module - calls:updateConfig() set audio playback device: default")));
        // The offscreen screen: a ratio of 1 and 96 dots per inch.
        QVERIFY(
            lines.at(12).endsWith(QLatin1String(" - INFO - app - auto scale, dpi(96), scale(1)")));
        QVERIFY(lines.at(13).endsWith(QLatin1String(" - INFO - app - initialization successful")));
        // The time stamp in front of each message has the form "March 5 09:07:03,120 - ".
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[A-Z][a-z]+ \\d{1,2} \\d\\d:\\d\\d:\\d\\d,\\d{3} - "))
                    .match(lines.at(7))
                    .hasMatch());
    }

    void secondCopyHandsOverAndEnds()
    {
        QProcess* first = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        const QStringList before = listTree(dataHome());

        QElapsedTimer timer;
        timer.start();
        QProcess* second = start({QStringLiteral("-o"), QStringLiteral("brivola:///org/12/abc")});
        QVERIFY(second->waitForFinished(6000));
        QVERIFY(timer.elapsed() < 6000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // 255 marks a copy that handed over to a running one; the other hand-over tests expect the
        // same code.
        QCOMPARE(second->exitCode(), 255);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(listTree(dataHome()), before);
    }

    // From its stop on, an ending copy takes no hand-over: a copy started
    // then with a link becomes the running one instead of losing the link.
    void copyStartedWhileOneEndsRunsItself()
    {
        // The 3 s delay keeps the stopping copy alive long enough to start another beside it.
        QProcess* first = start({}, 3000);
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        const QString socket = sandbox_->path() + QStringLiteral("/run/Brivola.sock");
        QVERIFY(QFileInfo::exists(socket));
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        // Ends on either event, so that an early exit doesn't use up the whole timeout. The state
        // check below then tells which one it was.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(socket) || first->state() != QProcess::Running,
                                 10000);
        // Gone while the copy still saves its settings, before its clean-up.
        QVERIFY(!readAll(logPath()).contains(QLatin1String("cleanup and finish")));
        QCOMPARE(first->state(), QProcess::Running);

        QProcess* second = start({QStringLiteral("-o"), QStringLiteral("brivola:///org/12/abc")});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 2, 30000));
        QCOMPARE(second->state(), QProcess::Running);
        // A stop that lands in the endpoint discovery leaves the main session
        // starting: the quit then waits for its 5 s fallback, before the two
        // held saves of 3 s each.
        QVERIFY(first->waitForFinished(25000));
        QCOMPARE(first->exitCode(), 0);

        // The new copy now takes the hand-overs.
        QProcess* third = start({});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 255);
        QCOMPARE(second->state(), QProcess::Running);
    }

    void messagesReachRunningCopy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("link") << QStringList{"-o", "brivola:///org/12/abc"}
                              << QStringList{"wakeup", "open,brivola:///org/12/abc"};
        QTest::newRow("long option") << QStringList{"--open", "brivola:///org/1/joinchat/t"}
                                     << QStringList{"wakeup", "open,brivola:///org/1/joinchat/t"};
        // An empty link is dropped: the running copy is woken but gets no "open," message.
        QTest::newRow("empty link") << QStringList{"-o", ""} << QStringList{"wakeup"};
        QTest::newRow("no option") << QStringList{} << QStringList{"wakeup"};
    }

    void messagesReachRunningCopy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);

        // The test process itself is the running copy here, so the started one finds the channel
        // taken and hands over.
        crv::SingleInstanceChannel server(QStringLiteral("Brivola"));
        QVERIFY(!server.isRunning());
        QVERIFY(server.isListening());
        QStringList received;
        connect(&server, &crv::SingleInstanceChannel::messageReceived, this,
                [&received](const QString& message) { received << message; });

        QProcess* second = start(arguments);
        // Polls instead of calling waitForFinished(), which would block this thread's event loop,
        // and with it the server that has to receive the messages.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 15000);
        QCOMPARE(second->exitCode(), 255);
        QTRY_COMPARE_WITH_TIMEOUT(received, expected, 2000);
        QVERIFY(!QFileInfo::exists(dataHome()));
    }

    void waitsForWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("restart") << "restart" << 1000;
        QTest::newRow("crash") << "crash" << 2000;
    }

    void waitsForWords()
    {
        QFETCH(QString, word);
        QFETCH(int, minimumMs);

        crv::SingleInstanceChannel server(QStringLiteral("Brivola"));
        QVERIFY(!server.isRunning());
        QElapsedTimer timer;
        qint64 arrival = -1;
        // Keeps the time of the first message only. If none comes, arrival stays -1 and fails the
        // minimum check. The timer starts before the process does, so the measured time also
        // includes its launch.
        connect(&server, &crv::SingleInstanceChannel::messageReceived, this, [&](const QString&) {
            if (arrival < 0)
                arrival = timer.elapsed();
        });
        timer.start();
        QProcess* second = start({word});
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QVERIFY(arrival >= minimumMs);
    }

    void staleSocketIsTakenOver()
    {
        QProcess* first = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        ::kill(pid_t(first->processId()), SIGKILL);
        // SIGKILL can't be caught, so the copy has no chance to remove its socket file. The next
        // one must start in spite of it, and the third shows that hand-overs work again.
        QVERIFY(first->waitForFinished(5000));

        QProcess* next = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 2, 30000));
        QCOMPARE(next->state(), QProcess::Running);

        QProcess* third = start({});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 255);
        QCOMPARE(next->state(), QProcess::Running);
    }

    // A killed run leaves its temporary folder (pasted pictures, photos
    // handed to a viewer); the next start removes it.
    void killedRunsTemporaryFilesGoAtNextStart()
    {
        QProcess* first = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        const QString left = storage() + QStringLiteral("/tmp/xYz123/photo.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(left).path()));
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("picture"), 7);
        file.close();
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        // Shows that the picture outlived the kill, so its later absence is the work of the next
        // start.
        QVERIFY(QFileInfo::exists(left));

        start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 2, 30000));
        QVERIFY(!QFileInfo::exists(storage() + QStringLiteral("/tmp")));
        QVERIFY(QFileInfo::exists(storage() + QStringLiteral("/settings")));
    }

    void stopSignalEndsOrderly_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    }

    // The same stop as the user's quit: both settings files saved with the
    // exit reason of a quit, and the next start takes it for one.
    void stopSignalEndsOrderly()
    {
        QFETCH(int, signo);
        QFETCH(QString, name);

        QProcess* first = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        quint8 reason = 0xff;
        QCOMPARE(loadSettings(&reason), crv::config::SettingsLoadResult::Loaded);
        // The file on disk says "running" for as long as the copy runs; only an orderly stop
        // replaces that with "quit".
        QCOMPARE(reason, quint8(crv::ExitReasonRunning));
        QVERIFY(!QFileInfo::exists(storage() + QStringLiteral("/settings1")));
        // Without this wait, the quit fallback of 5 s could by itself exceed the 5 s limit below.
        QVERIFY(waitForFirstConnection(10000));

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(::kill(pid_t(first->processId()), signo), 0);
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);

        const QString log = lastRunLog();
        QCOMPARE(log.count(QStringLiteral(" - INFO - app - received signal ") + name + '\n'), 1);
        QCOMPARE(log.count(QStringLiteral("received signal")), 1);
        QVERIFY(log.contains(QLatin1String(" - INFO - app - cleanup and finish")));
        QCOMPARE(loadSettings(&reason), crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(reason, quint8(crv::ExitReasonQuit));
        QCOMPARE(loadSecureSettings(), crv::config::SettingsLoadResult::Loaded);

        // The next start loads both files and reports no crash.
        QProcess* next = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 2, 30000));
        const QString nextLog = lastRunLog();
        QVERIFY(nextLog.contains(QLatin1String(" - INFO - app - settings loaded\n")));
        QVERIFY(nextLog.contains(QLatin1String(" - INFO - app - unlocked\n")));
        QVERIFY(!nextLog.contains(QLatin1String("startup after crash")));
        QVERIFY(!nextLog.contains(QLatin1String("failed to load settings")));
        QVERIFY(!nextLog.contains(QLatin1String("failed to load secure settings")));
        QVERIFY(waitForFirstConnection(10000));
        QCOMPARE(::kill(pid_t(next->processId()), signo), 0);
        QVERIFY(next->waitForFinished(5000));
        QCOMPARE(next->exitCode(), 0);
    }

    // A second signal while the stop saves ends the process at once.
    void secondSignalEndsAtOnce()
    {
        QProcess* first = start({}, 3000);
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        // The second signal must wait until the first has been handled. Two pending signals of the
        // same kind merge into one, and the copy would then just stop in the normal way.
        QVERIFY(waitForLogLine(QStringLiteral("received signal SIGTERM"), 1, 5000));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(2000));
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        // 128 + 15 = 143 with a normal exit status: the process ends itself with this code,
        // whereas a death by the signal would show as CrashExit.
        QCOMPARE(first->exitCode(), 128 + SIGTERM);
        QVERIFY(!readAll(logPath()).contains(QLatin1String("cleanup and finish")));
    }

    void signalDuringSaveLeavesWholeFiles_data()
    {
        QTest::addColumn<int>("cutSave");
        QTest::newRow("no second signal") << 0;
        QTest::newRow("settings being saved") << 1;
        QTest::newRow("settings1 being saved") << 2;
    }

    // The stop saves "settings", then "settings1"; a second SIGTERM in the
    // middle of save `cutSave` leaves each file old or new and whole.
    void signalDuringSaveLeavesWholeFiles()
    {
        QFETCH(int, cutSave);

        QProcess* first = start({}, 1500);
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 1, 30000));
        const QString settingsPath = storage() + QStringLiteral("/settings");
        const QString securePath = storage() + QStringLiteral("/settings1");
        const QByteArray oldSettings = readBytes(settingsPath);
        QVERIFY(!oldSettings.isEmpty());
        QVERIFY(!QFileInfo::exists(securePath));

        QStringList saves;
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        // With cutSave 2, the first pass records the save of "settings" and the second waits for
        // that of "settings1", so the signal lands in the latter. With 0 the loop is skipped and
        // no second signal is sent.
        for (int i = 1; i <= cutSave; ++i)
            QVERIFY(waitForSave(first, saves, 10000));
        if (cutSave > 0)
            QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), cutSave > 0 ? 128 + SIGTERM : 0);

        const QByteArray settings = readBytes(settingsPath);
        quint8 reason = 0xff;
        QCOMPARE(loadSettings(&reason), crv::config::SettingsLoadResult::Loaded);
        // Cut in the first save, the old file must remain byte for byte, still with the reason
        // "running". Cut in the second, "settings" is already replaced and holds "quit", but
        // "settings1" must not exist yet.
        if (cutSave == 1) {
            QCOMPARE(settings, oldSettings);
            QCOMPARE(reason, quint8(crv::ExitReasonRunning));
        } else {
            QVERIFY(settings != oldSettings);
            QCOMPARE(reason, quint8(crv::ExitReasonQuit));
        }
        if (cutSave > 0)
            QVERIFY(!QFileInfo::exists(securePath));
        else
            QCOMPARE(loadSecureSettings(), crv::config::SettingsLoadResult::Loaded);
        // Nothing but the two files under their own names.
        const QStringList files = QDir(storage()).entryList(QDir::Files);
        // Catches a temporary file that an interrupted save left behind under a name of its own.
        for (const QString& file : files)
            QVERIFY2(file == QLatin1String("Brivola.log") || file == QLatin1String("settings") ||
                         file == QLatin1String("settings1"),
                     qPrintable(file));
    }

    // A signal in the middle of start-up (its settings save) waits for the
    // event loop: start-up completes, then the orderly stop runs.
    void signalDuringStartupWaitsForIt()
    {
        QProcess* first = start({}, 1500);
        QVERIFY(first->waitForStarted(10000));
        QStringList saves;
        QVERIFY(waitForSave(first, saves, 30000));
        // Confirms that the signal below really arrives before start-up is complete; otherwise the
        // test would prove nothing about waiting.
        QVERIFY(!readAll(logPath()).contains(QLatin1String("initialization successful")));
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);

        const QString log = readAll(logPath());
        const qsizetype started =
            log.indexOf(QLatin1String(" - INFO - app - initialization successful"));
        const qsizetype received =
            log.indexOf(QLatin1String(" - INFO - app - received signal SIGTERM"));
        QVERIFY(started >= 0);
        // Positions in the log stand for order in time. A missing line gives -1, which fails here
        // too because started is at least 0.
        QVERIFY(received > started);
        QVERIFY(log.indexOf(QLatin1String("cleanup and finish")) > received);
        quint8 reason = 0xff;
        QCOMPARE(loadSettings(&reason), crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(reason, quint8(crv::ExitReasonQuit));
        QCOMPARE(loadSecureSettings(), crv::config::SettingsLoadResult::Loaded);
    }

    void unknownOptionEndsWithParserError()
    {
        QProcess* process = start({QStringLiteral("--bogus")});
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(process->readAllStandardError())
                    .contains(QLatin1String("bogus")));
        // The bad option must end the copy before it creates its data folder.
        QVERIFY(!QFileInfo::exists(dataHome()));
    }
};

// A guiless main gives the event loop that QProcess, the channel and the timed waits need, without
// asking for a display.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
