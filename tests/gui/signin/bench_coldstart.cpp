// Cold start: how long the program takes from its spawn to the first paint of
// the QR-code page, against a bare Qt window's spawn to first paint. The
// parent starts the loopback server and spawns itself, alternating the two
// modes, each run with fresh data and runtime folders; the first run of each
// mode warms the caches and is dropped. Run under an X server:
//
//     bench_coldstart [runs per mode, default 7]

#include "app/entry.h"
#include "tests/e2e/loopbackdeployment.h"
#include "tests/server/sessions.h"
#include "tests/server/signinservice.h"
#include "tests/server/testserver.h"
#include "tl/schema/auth/sessions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Compared as text with the name in the meta-object, so it has to match the class's qualified name
// exactly. If the two differ, no paint is reported and the run fails after its time limit.
const char* const kPageClass = "crv::gui::StartupQrCodeAuthPage";

// The monotonic clock is common to all processes of the system and does not jump when the time is
// set. That lets the parent subtract its own start from a stamp taken in the child.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Prints "painted <ns>" once, at the first paint of a widget of that class.
class FirstPaint : public QObject {
public:
    // Keeps the pointer and not a copy, so the name has to outlive the filter. Both callers pass
    // constant strings.
    explicit FirstPaint(const char* className) : className_(className) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The name must be equal, so a subclass with its own meta-object does not count. A filter
        // sees the event before the widget does, so the stamp marks the start of the first paint
        // and not its end.
        if (!done_ && event->type() == QEvent::Paint &&
            qstrcmp(watched->metaObject()->className(), className_) == 0) {
            done_ = true;
            std::printf("painted %lld\n", static_cast<long long>(monotonicNs()));
            // Standard output is a pipe here and would be buffered. Without the flush the line
            // could stay in the child while the parent waits for it.
            std::fflush(stdout);
        }
        return false;
    }

private:
    const char* className_;
    bool done_ = false;
};

int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaint watcher("QMainWindow");
    // A filter on the application object sees the events of every widget, so it can be installed
    // before the window exists. The child does not quit by itself; the parent ends it after
    // reading the line.
    app.installEventFilter(&watcher);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    return app.exec();
}

// Installed as the application object is made, inside the program's entry.
void watchQrPage()
{
    static FirstPaint* watcher = nullptr;
    if (!watcher) {
        watcher = new FirstPaint(kPageClass);
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}

int runApp(int argc, char** argv)
{
    e2e::useLoopbackDeployment();
    // Qt calls the routine while the application object is being constructed, the earliest moment
    // at which a filter can be installed on it. runProgram() creates that object, so the
    // registration has to come first.
    qAddPreRoutine(watchQrPage);
    return crv::runProgram(argc, argv);
}

// Spawn to the child's first-paint line, in milliseconds; negative on failure.
double spawnToPaint(const QString& mode, const QProcessEnvironment& base)
{
    // Declared before the process, so the folder is removed only after the child has been stopped
    // and its object destroyed.
    QTemporaryDir folder;
    QProcessEnvironment environment = base;
    const QString home = folder.path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Keeps the child's error output out of the text that is searched for the paint line.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Taken before start(), so the cost of creating the process is part of the result.
    const qint64 start = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    double result = -1;
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    // Waiting in steps of 100 ms does not blur the result, because the child sends its own time
    // stamp. The loop gives up after 60 seconds or when the child has exited.
    while (waited.elapsed() < 60000 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
        // The output is collected over several reads, and the number is parsed only once its
        // newline is there, so a line split between two reads is not cut short.
        const int at = out.indexOf("painted ");
        const int end = at >= 0 ? out.indexOf('\n', at) : -1;
        if (end > at) {
            // The prefix "painted " is 8 characters long. With a start of 5000000000 and the line
            // "painted 5250000000" the result is 250000000 ns, or 250 ms.
            const qint64 painted = out.mid(at + 8, end - at - 8).toLongLong();
            result = double(painted - start) / 1e6;
            break;
        }
    }
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return result;
}

// Takes the list by value because it sorts it. With the default of 7 runs, 6 values remain, and
// the result is the mean of those at positions 2 and 3.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int runParent(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least two runs are needed, because the first is dropped. An argument that is not a number
    // converts to 0 and so becomes 2 as well.
    const int runs = argc > 1 ? qMax(2, QByteArray(argv[1]).toInt()) : 7;
    testserver::TestServer server;
    if (!server.start(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot start the test server\n");
        return 1;
    }
    testserver::SessionServer sessions(server);
    testserver::SignInService signIn(sessions);
    // Started right after the session server, so that its reading can be compared with the arrival
    // times the server records.
    QElapsedTimer sinceSessions;
    sinceSessions.start();

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("BRIVOLA_E2E_PORT"), QString::number(server.port()));
    base.insert(QStringLiteral("BRIVOLA_E2E_RSA_MODULUS"), server.rsaModulusHex());
    base.insert(QStringLiteral("BRIVOLA_E2E_RSA_EXPONENT"), server.rsaExponentHex());
    base.insert(QStringLiteral("BRIVOLA_E2E_KEY_FINGERPRINT"), server.keyFingerprintText());

    QList<double> bare;
    QList<double> program;
    QList<double> requested;
    QTextStream out(stdout);
    for (int run = 0; run < runs; ++run) {
        const double b = spawnToPaint(QStringLiteral("--bare"), base);
        // The server's list keeps growing over the runs. Only an entry beyond this count belongs
        // to the run that follows.
        const int seenBefore =
            int(sessions.arrivals(tl::auth::TLPRequestAuthentication::kTypeId).size());
        const qint64 spawnedAt = sinceSessions.elapsed();
        const double a = spawnToPaint(QStringLiteral("--app"), base);
        const QList<testserver::ClientItem> seen =
            sessions.arrivals(tl::auth::TLPRequestAuthentication::kTypeId);
        if (b < 0 || a < 0) {
            std::fprintf(stderr, "run %d: no first paint (bare %.1f, app %.1f)\n", run, b, a);
            return 1;
        }
        // The server's clock as a cross-check: spawn to the QR-code request.
        const double request =
            seen.size() > seenBefore ? double(seen.last().msecs - spawnedAt) : -1;
        out << "run " << run << ": bare " << b << " ms, app " << a << " ms, QR request at "
            << request << " ms" << (run == 0 ? " (warm-up, dropped)" : "") << Qt::endl;
        if (run == 0)
            continue;
        bare.append(b);
        program.append(a);
        requested.append(request);
    }
    const double mb = median(bare);
    const double ma = median(program);
    out << "median bare " << mb << " ms, median app " << ma << " ms, ratio " << ma / mb
        << " (target <= 6); median QR request at " << median(requested) << " ms" << Qt::endl;
    // The exit code carries the verdict: with a bare median of 100 ms, 600 ms still returns 0 and
    // 601 ms returns 1.
    return ma <= 6 * mb ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The child modes pass on an argument count of 1, so neither Qt nor the program takes the mode
    // switch for an argument of its own.
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(1, argv);
    if (argc > 1 && qstrcmp(argv[1], "--app") == 0)
        return runApp(1, argv);
    return runParent(argc, argv);
}
