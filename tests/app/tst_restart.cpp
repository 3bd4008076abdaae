// A stop for a restart (exit reason 4) in a real copy of the program: the
// settings are saved with the new scale and the program starts itself again
// with "restart".

#include <QtTest>

#include <QTemporaryDir>

#include <csignal>

#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "tests/support/procfs.h"
#include "tests/support/pulserig.h"

using testsupport::commandLine;
using testsupport::findRunning;

namespace {

const QString kHost = QStringLiteral(RESTART_HOST_EXE);

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class TestRestart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The copies play into this private sound server (its address is in
        // the environment they inherit).
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    }
    void cleanup()
    {
        const qint64 pid = restarted_;
        restarted_ = -1;
        if (pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            QVERIFY(QTest::qWaitFor(
                [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 10000));
        }
    }

    void startsAgainWithRestart()
    {
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        const QString run = sandbox.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(run));
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString storage = sandbox.path() + QStringLiteral("/data/Brivola/data");
        const QString logPath = storage + QStringLiteral("/Brivola.log");

        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(sandbox.path());
        // To files: the copy it starts again inherits them, and a pipe that
        // nobody reads any more would stall it.
        host.setStandardOutputFile(sandbox.filePath(QStringLiteral("out.txt")));
        host.setStandardErrorFile(sandbox.filePath(QStringLiteral("err.txt")));
        host.start(kHost, {});
        QVERIFY(host.waitForStarted(10000));
        const qint64 first = host.processId();
        QVERIFY2(host.waitForFinished(60000), qPrintable(readAll(logPath)));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        const QString log = readAll(logPath);
        QVERIFY2(log.contains(QLatin1String(" - INFO - app - restarting...\n")), qPrintable(log));

        // The saved settings hold the new scale and the reason.
        crv::config::setStorageRootPath(storage);
        crv::config::setExitReason(0xff);
        QCOMPARE(crv::config::UnsecureSettingsStorage().load(),
                 crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(int(crv::config::appSettings().guiScale()), 3);
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRestart));

        QVERIFY(
            QTest::qWaitFor([&] { return (restarted_ = findRunning(kHost, first)) > 0; }, 20000));
        QCOMPARE(commandLine(restarted_),
                 (QStringList{QFileInfo(kHost).canonicalFilePath(), QStringLiteral("restart")}));
        // The new copy starts up for itself.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return readAll(logPath).count(QLatin1String(
                                    " - INFO - app - initialization successful")) == 2;
                     },
                     60000),
                 qPrintable(readAll(logPath).right(3000)));
        // It starts with the stored scale, not the automatic one.
        const QString again = readAll(logPath).section(QString(41, QLatin1Char('*')), -1);
        QVERIFY(again.contains(QLatin1String(" - INFO - app - initialization successful")));
        QVERIFY(!again.contains(QLatin1String("auto scale")));
    }

private:
    testsupport::PulseRig pulse_;
    qint64 restarted_ = -1;
};

QTEST_GUILESS_MAIN(TestRestart)

#include "tst_restart.moc"
