#pragma once

// The set-up every web-view test shares: a private HOME whose NSS database
// trusts a test CA made for the run, so the web engine checks the loopback
// server's certificate for real, and the list of the engine's helper
// processes among the test's own children. Made before the first web view,
// since the engine reads the database when it starts.

#include "tests/support/testtls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

namespace testsupport {

class WebTestEnv {
public:
    // The TLS material, the NSS database and HOME; false with `reason` set
    // when a step fails.
    bool setUp(QString* reason)
    {
        if (!dir_.isValid()) {
            *reason = QStringLiteral("no temporary folder");
            return false;
        }
        if (!tls_.create(dir_.path())) {
            *reason = QStringLiteral("openssl could not make the test certificates");
            return false;
        }
        const QString home = dir_.filePath(QStringLiteral("home"));
        const QString nssdb = home + QStringLiteral("/.pki/nssdb");
        if (!QDir().mkpath(nssdb)) {
            *reason = QStringLiteral("no NSS database folder");
            return false;
        }
        const QString database = QStringLiteral("sql:") + nssdb;
        if (!certutil({"-N", "-d", database, "--empty-password"}) ||
            !certutil({"-A", "-d", database, "-n", "Brivola Test CA", "-t", "C,,", "-i",
                       dir_.filePath(QStringLiteral("ca.crt"))})) {
            *reason = QStringLiteral("certutil could not make the NSS database");
            return false;
        }
        qputenv("HOME", QFile::encodeName(home));
        return true;
    }

    const TlsMaterial& tls() const { return tls_; }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }

    // The web engine's helper processes started directly by this process.
    static int engineChildren()
    {
        int count = 0;
        const QString self = QString::number(::getpid());
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool number = false;
            entry.toInt(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid ...": the name may hold blanks.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() < 2 || QString::fromLatin1(rest[1]) != self)
                continue;
            // By the program run: the engine rewrites its processes'
            // command lines into one line of text once they have started.
            const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
            if (program.endsWith(QStringLiteral("/QtWebEngineProcess")))
                ++count;
        }
        return count;
    }

private:
    static bool certutil(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("certutil"), arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir dir_;
    TlsMaterial tls_;
};

}  // namespace testsupport
