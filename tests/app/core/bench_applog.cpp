// Same-run cost ratios of the log writer:
//  - a line that fails the level test against an empty, non-inlined call with
//    the same arguments (target: at most 3x);
//  - a written line against QFile::write + flush of the same bytes (target:
//    at most 2x).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <utility>

#include "app/core/applog.h"
#include "tests/tl/core/benchutil.h"

using crv::AppLog;

namespace {

template <typename... Args>
[[gnu::noinline]] AppLog& emptyCall(AppLog& log, const char* category, AppLog::MessageType type,
                                    bool withTime, crv::LogLevel level, const Args&... args)
{
    asm volatile("" : : "r"(category), "r"(&log), "r"(int(type) + withTime + level) : "memory");
    (void)sizeof...(args);
    return log;
}

// The median time per call of each side; `calls` reaches both as a run-time
// argument, the baseline runs first in every repetition.
std::pair<double, double> medianNsPerCall(int repetitions, int calls,
                                          const std::function<void(int)>& measured,
                                          const std::function<void(int)>& baseline)
{
    const bench::Samples ns = bench::inTurn(
        repetitions, [&] { baseline(calls); }, [&] { measured(calls); });
    return {double(bench::median(ns.second)) / calls, double(bench::median(ns.first)) / calls};
}

bool report(const char* what, double measured, double baseline, double target)
{
    const double ratio = measured / baseline;
    std::printf("%s: %.2f ns vs %.2f ns, ratio %.2f (target <= %.1f) %s\n", what, measured,
                baseline, ratio, target, ratio <= target ? "ok" : "MISSED");
    return ratio <= target;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;

    AppLog log;
    if (!log.init(crv::LogNormal, dir.filePath("bench.log")))
        return 2;
    const QString text = QStringLiteral("state");
    bool ok = true;

    // 1. Lines below the level.
    constexpr int kSkipped = 20000000;
    auto skipped = [&](int n) {
        for (int i = 0; i < n; ++i)
            log.msgv("app::manager", AppLog::Info, true, crv::LogExtended, "network state:", i,
                     text);
    };
    auto empty = [&](int n) {
        for (int i = 0; i < n; ++i)
            emptyCall(log, "app::manager", AppLog::Info, true, crv::LogExtended,
                      "network state:", i, text);
    };
    skipped(1000);
    const auto [skippedNs, emptyNs] = medianNsPerCall(11, kSkipped, skipped, empty);
    ok &= report("line below the level", skippedNs, emptyNs, 3.0);

    // 2. Written lines.
    QByteArray sample;
    QObject::connect(&log, &AppLog::newMessage, &log,
                     [&sample](const QString& line) { sample = line.toUtf8(); });
    log.msgv("app::manager", AppLog::Info, true, crv::LogNormal, "network state: disconnected", 42);
    QObject::disconnect(&log, &AppLog::newMessage, nullptr, nullptr);

    QFile plain(dir.filePath("plain.log"));
    if (!plain.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text))
        return 2;
    constexpr int kWritten = 20000;
    auto written = [&](int n) {
        for (int i = 0; i < n; ++i)
            log.msgv("app::manager", AppLog::Info, true, crv::LogNormal,
                     "network state: disconnected", 42);
    };
    auto raw = [&](int n) {
        for (int i = 0; i < n; ++i) {
            plain.write(sample);
            plain.flush();
        }
    };
    written(1000);
    raw(1000);
    const auto [writtenNs, rawNs] = medianNsPerCall(15, kWritten, written, raw);
    std::printf("line: %s", sample.constData());
    ok &= report("written line", writtenNs, rawNs, 2.0);
    return ok ? 0 : 1;
}
