#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>

#include "calls/callsmodule.h"
#include "tests/support/logrecorder.h"

using namespace crv;
using testsupport::LogRecorder;

// The call library refuses to start: OpenSSL, which it initialises first,
// is given a configuration it must reject.
class TestCallsRefused : public QObject {
    Q_OBJECT
private slots:
    void refusedLibraryIsNotUsed()
    {
        LogRecorder log;
        QVERIFY(!calls::initializeCallLibrary());
        QCOMPARE(log.count("ERROR - voxalin - Initialize() InitializeSSL failed\n"), 1);
        // Nothing after the refusal: no devices, no meta type.
        QCOMPARE(log.count("calls:updateConfig()"), 0);
        QVERIFY(!QMetaType::fromName("crv::voxalin::DesktopCaptureSourceId").isValid());
        calls::cleanupCallLibrary();
    }
};

int main(int argc, char** argv)
{
    // Before anything in the process initialises OpenSSL.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/openssl.cnf");
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        qWarning("cannot write the OpenSSL configuration");
        return 1;
    }
    file.write(
        "config_diagnostics = 1\nopenssl_conf = init\n[init]\nunknown = section\n"
        "[section]\nvalue = 1\n");
    file.close();
    qputenv("OPENSSL_CONF", path.toUtf8());
    qputenv("ALSOFT_DRIVERS", "null");
    QCoreApplication app(argc, argv);
    TestCallsRefused test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callsrefused.moc"
