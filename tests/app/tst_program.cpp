// Starts real copies of the program and talks to them over the
// single-instance channel.
#include <QtTest>

#include <QTemporaryDir>

#include <csignal>

#include "app/singleinstance.h"

namespace {

const QString kProgram = QStringLiteral(BRIVOLA_EXE);

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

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

}  // namespace

class TestProgram : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* sandbox_ = nullptr;
    QList<QProcess*> running_;

    QString dataHome() const { return sandbox_->path() + QStringLiteral("/data"); }
    QString storage() const { return dataHome() + QStringLiteral("/Brivola/data"); }
    QString logPath() const { return storage() + QStringLiteral("/Brivola.log"); }

    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox_->path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(sandbox_->path());
        process->start(kProgram, arguments);
        running_.append(process);
        return process;
    }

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

    void stopAll()
    {
        for (QProcess* process : running_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        running_.clear();
    }

private slots:
    void init()
    {
        sandbox_ = new QTemporaryDir;
        QVERIFY(QDir().mkpath(sandbox_->path() + QStringLiteral("/run")));
        QFile::setPermissions(sandbox_->path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (sandbox_->path() + QStringLiteral("/run")).toUtf8());
    }

    void cleanup()
    {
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
        QCOMPARE(QFileInfo(storage()).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());

        const QStringList lines = readAll(logPath()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 12);
        const QString stars(41, QLatin1Char('*'));
        QCOMPARE(lines.at(0), QString());
        QCOMPARE(lines.at(1), stars);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\*  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(lines.at(2))
                .hasMatch(),
            qPrintable(lines.at(2)));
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
        // No translations next to the built program.
        QVERIFY(lines.at(9).endsWith(
            QLatin1String(" - WARN - app - failed to load translation file: im.en.qm")));
        // The offscreen screen: a ratio of 1 and 96 dots per inch.
        QVERIFY(
            lines.at(10).endsWith(QLatin1String(" - INFO - app - auto scale, dpi(96), scale(1)")));
        QVERIFY(lines.at(11).endsWith(QLatin1String(" - INFO - app - initialization successful")));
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
        QCOMPARE(second->exitCode(), 255);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(listTree(dataHome()), before);
    }

    void messagesReachRunningCopy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("link") << QStringList{"-o", "brivola:///org/12/abc"}
                              << QStringList{"wakeup", "open,brivola:///org/12/abc"};
        QTest::newRow("long option") << QStringList{"--open", "brivola:///org/1/joinchat/t"}
                                     << QStringList{"wakeup", "open,brivola:///org/1/joinchat/t"};
        QTest::newRow("empty link") << QStringList{"-o", ""} << QStringList{"wakeup"};
        QTest::newRow("no option") << QStringList{} << QStringList{"wakeup"};
    }

    void messagesReachRunningCopy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);

        crv::SingleInstanceChannel server(QStringLiteral("Brivola"));
        QVERIFY(!server.isRunning());
        QVERIFY(server.isListening());
        QStringList received;
        connect(&server, &crv::SingleInstanceChannel::messageReceived, this,
                [&received](const QString& message) { received << message; });

        QProcess* second = start(arguments);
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
        QVERIFY(first->waitForFinished(5000));

        QProcess* next = start({});
        QVERIFY(waitForLogLine(QStringLiteral("initialization successful"), 2, 30000));
        QCOMPARE(next->state(), QProcess::Running);

        QProcess* third = start({});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 255);
        QCOMPARE(next->state(), QProcess::Running);
    }

    void unknownOptionEndsWithParserError()
    {
        QProcess* process = start({QStringLiteral("--bogus")});
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(process->readAllStandardError())
                    .contains(QLatin1String("bogus")));
        QVERIFY(!QFileInfo::exists(dataHome()));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
