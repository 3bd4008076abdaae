#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

// OpenSSL stays usable after main has returned, in the exit handlers, where
// a thread that ends late (a network access manager's HTTP thread) still
// runs: the library keeps its state through the process's end.

namespace {

constexpr char kHelper[] = "BRIVOLA_CRYPTO_EXIT_HELPER";

// Registered before the library's first use here, so it runs after any exit
// handler that the library registers then.
void drawAtExit()
{
    unsigned char bytes[16];
    std::puts(RAND_bytes(bytes, sizeof bytes) == 1 ? "drawn at exit" : "not drawn at exit");
    std::fflush(stdout);
}

int runHelper()
{
    std::atexit(drawAtExit);
    unsigned char bytes[16];
    return RAND_bytes(bytes, sizeof bytes) == 1 ? 0 : 2;
}

}  // namespace

class TestCryptoExit : public QObject {
    Q_OBJECT

private slots:
    void usableInExitHandlers();
};

void TestCryptoExit::usableInExitHandlers()
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHelper), QStringLiteral("1"));
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(helper.waitForFinished(60000), "the helper did not end");
    const QByteArray errors = helper.readAllStandardError();
    QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
             errors.constData());
    QCOMPARE(helper.readAllStandardOutput(), QByteArray("drawn at exit\n"));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kHelper))
        return runHelper();
    QCoreApplication app(argc, argv);
    TestCryptoExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cryptoexit.moc"
