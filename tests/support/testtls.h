#pragma once

// Test TLS material made at run time with the openssl command-line tool.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

namespace testsupport {

// A test CA and a server certificate, for 127.0.0.1 unless other subject
// names are given ("IP:<address>", "DNS:<name>"), made with the openssl
// command-line tool.
struct TlsMaterial {
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;

    static bool run(const QString& dir, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    bool create(const QString& dir,
                const QStringList& altNames = QStringList{QStringLiteral("IP:127.0.0.1")})
    {
        const QStringList ec{"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out"};
        QFile ext(dir + "/ext.cnf");
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=" + altNames.join(QLatin1Char(',')).toUtf8() +
                  "\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
        ext.close();
        if (!run(dir, ec + QStringList{"ca.key"}) ||
            !run(dir,
                 {"req", "-x509", "-new", "-key", "ca.key", "-subj", "/CN=Brivola Test CA", "-days",
                  "2", "-out", "ca.crt", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                  "keyUsage=critical,keyCertSign,cRLSign"}) ||
            !run(dir, ec + QStringList{"server.key"}) ||
            !run(dir, {"req", "-new", "-key", "server.key", "-subj", "/CN=127.0.0.1", "-out",
                       "server.csr"}) ||
            !run(dir,
                 {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                  "-CAcreateserial", "-days", "2", "-out", "server.crt", "-extfile", "ext.cnf"}))
            return false;
        const auto cas = QSslCertificate::fromPath(dir + "/ca.crt");
        const auto certs = QSslCertificate::fromPath(dir + "/server.crt");
        QFile keyFile(dir + "/server.key");
        if (cas.isEmpty() || certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return false;
        ca = cas.first();
        certificate = certs.first();
        key = QSslKey(keyFile.readAll(), QSsl::Ec);
        return !key.isNull();
    }
};

}  // namespace testsupport
