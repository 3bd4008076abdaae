/*
 * Checks crv::AppLog through its public calls: lines written with msgv are compared with what
 * newMessage carries, what lies in the file and what logContent returns. Before each test and data
 * row Qt Test calls init(), which makes a fresh temporary directory, and path() names files inside
 * it. The data-driven tests take their rows from the _data slot of the same name. The binary also
 * serves as its own child process: stdoutMode starts it with --stdout-line, main then skips the
 * tests and writes one line, and the parent compares the captured output.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "tests/support/filesizelimit.h"

using crv::AppLog;
using crv::LogLevel;

namespace {

// Negative and 16 bits wide, so the "enumerations and flags" row shows that the sign survives: it
// must print -3, not 65533.
enum class Scoped : qint16 { Minus = -3 };
enum Plain { PlainSeven = 7 };

using LineWriter = std::function<void(AppLog&)>;

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with non-empty content to tell them apart.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The file is closed when f goes out of scope, so its content is in place before a log opens the
// same path. A short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Finds the timer by type alone, so it depends on the log having a single QTimer among its child
// objects. Gives null if there is none.
QTimer* sizeTimer(AppLog& log)
{
    return log.findChild<QTimer*>();
}

// Subprocess mode: writes one line through a log on standard output.
int writeToStdout()
{
    AppLog log;
    // The empty path selects standard output instead of a file.
    log.init(crv::LogNormal, QString());
    // Must come out as "WARN - app - to stdout 5" plus a line break, the exact bytes stdoutMode
    // expects. Anything else printed in this mode would break that comparison.
    log.msgv("app", AppLog::Warn, false, crv::LogNormal, "to stdout", 5);
    return 0;
}

}  // namespace

// Lets a LineWriter travel in a test data column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LineWriter)

class TestAppLog : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning the new directory destroys the previous one, which removes its files, so rows
        // that reuse a name such as "parts.log" start without leftovers.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void header_data();
    void header();
    void headerWithTime();
    void timeStamp_data();
    void timeStamp();
    void timeStampOverYears();
    void parts_data();
    void parts();
    void levels_data();
    void levels();
    void sizeCheck_data();
    void sizeCheck();
    void appendsAndLogContent();
    void stdoutMode();
    void linesWithoutStream();
    void unopenableFile();
    void reopenFailsAfterSuccess();
    void writesAgainAfterFailedWrite();
    void concurrentWritersGiveWholeLines();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestAppLog::header_data()
{
    QTest::addColumn<QByteArray>("category");
    // A plain int rather than the enumeration, so that a row can pass a value such as 7 that has
    // no severity word.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("header");

    QTest::newRow("none, no category") << QByteArray() << 0 << QString();
    QTest::newRow("info") << QByteArray("app::manager") << 1 << "INFO - app::manager - ";
    // Without a category the severity is followed by one space and no dash: "WARN x", against
    // "WARN - cat - x" with one.
    QTest::newRow("warn, no category") << QByteArray() << 2 << "WARN ";
    QTest::newRow("error") << QByteArray("filetasks") << 3 << "ERROR - filetasks - ";
    QTest::newRow("critical") << QByteArray("net::conn") << 4 << "CRITICAL - net::conn - ";
    QTest::newRow("unknown type") << QByteArray("app") << 7 << "app - ";
    QTest::newRow("none with category") << QByteArray("app") << 0 << "app - ";
}

void TestAppLog::header()
{
    QFETCH(QByteArray, category);
    QFETCH(int, type);
    QFETCH(QString, header);

    AppLog log;
    // constData() of a null QByteArray points to an empty string, not to null, so "no category"
    // has to be turned into nullptr by hand.
    const char* cat = category.isNull() ? nullptr : category.constData();
    QCOMPARE(log.messageHeader(cat, false, AppLog::MessageType(type)), header);

    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv(cat, AppLog::MessageType(type), false, crv::LogNormal, "x");
    QCOMPARE(spy.count(), 1);
    // The same header is checked again as part of a real line: for the "warn, no category" row the
    // signal must carry "WARN x" and a line break.
    QCOMPARE(spy.at(0).at(0).toString(), header + "x\n");
}

void TestAppLog::headerWithTime()
{
    AppLog log;
    log.setLogLevel(crv::LogExtended);
    // The captured group ends at the minutes, the part the test can predict; seconds and
    // milliseconds are only checked for their digits. [1-9] at the start of the day refuses a
    // leading zero.
    const QRegularExpression form(
        QStringLiteral("^([A-Z][a-z]+ [1-9]\\d? \\d\\d:\\d\\d):\\d\\d,\\d\\d\\d - INFO - "
                       "app::manager - network state: disconnected\\n$"));
    QSignalSpy spy(&log, &AppLog::newMessage);
    QString before, after;
    // If the minute changes while the line is written, before and after differ and the round is
    // repeated. Once they agree, the stamp in between must show that same minute. spy.clear()
    // drops the line of a discarded round, so the count stays 1.
    do {
        spy.clear();
        before = QLocale::c().toString(QDateTime::currentDateTimeUtc(), "MMMM d hh:mm");
        // The time stamp is English and UTC whatever the default locale is.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        log.msgv("app::manager", AppLog::Info, true, crv::LogExtended,
                 "network state: disconnected");
        // The default locale belongs to the whole process, so it is set to C again right after the
        // write, before a failing check can leave the function.
        QLocale::setDefault(QLocale::c());
        after = QLocale::c().toString(QDateTime::currentDateTimeUtc(), "MMMM d hh:mm");
    } while (before != after);
    QCOMPARE(spy.count(), 1);
    const QString line = spy.at(0).at(0).toString();
    const QRegularExpressionMatch m = form.match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line));
    QCOMPARE(m.captured(1), before);
}

void TestAppLog::timeStamp_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    // An empty text means the row has no literal to compare with; timeStamp() then relies on
    // formatDateTimeEnglish alone.
    QTest::addColumn<QString>("text");

    auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    QTest::newRow("example") << utc(2023, 12, 20, 14, 13, 36, 123) << "December 20 14:13:36,123";
    QTest::newRow("small values") << utc(2024, 1, 1, 0, 0, 0, 7) << "January 1 00:00:00,007";
    QTest::newRow("leap day") << utc(2024, 2, 29, 23, 59, 59, 999) << "February 29 23:59:59,999";
    QTest::newRow("after leap day") << utc(2024, 3, 1, 0, 0, 0, 0) << "March 1 00:00:00,000";
    QTest::newRow("2000 is a leap year") << utc(2000, 2, 29, 12, 0, 0, 0) << QString();
    // 2100 is divisible by 100 but not by 400. Code that took it for a leap year would give
    // February 29 here.
    QTest::newRow("2100 is not") << utc(2100, 3, 1, 12, 0, 0, 0) << "March 1 12:00:00,000";
    QTest::newRow("epoch") << utc(1970, 1, 1, 0, 0, 0, 0) << "January 1 00:00:00,000";
    // This is -1 ms. Division that rounds towards zero would put it on January 1, 1970, so days
    // must be rounded down for negative values.
    QTest::newRow("before epoch") << utc(1969, 12, 31, 23, 59, 59, 999)
                                  << "December 31 23:59:59,999";
    // 2147483648 seconds after the epoch, one more than a signed 32-bit count can hold.
    QTest::newRow("2038") << utc(2038, 1, 19, 3, 14, 8, 0) << QString();
    // The formulas stay valid in every month: month 2 gives day 8 at 10:08, month 12 gives day 28
    // at 20:48.
    for (int month = 1; month <= 12; ++month) {
        QTest::addRow("month %d", month)
            << utc(2025, month, month * 2 + 4, month + 8, month * 4, 59, 500) << QString();
    }
}

void TestAppLog::timeStamp()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, text);
    const QString stamp = AppLog::timeStamp(dateTime.toMSecsSinceEpoch());
    QCOMPARE(stamp, crv::base::formatDateTimeEnglish(dateTime, "MMMM d hh:mm:ss,zzz"));
    if (!text.isEmpty())
        QCOMPARE(stamp, text);
}

void TestAppLog::timeStampOverYears()
{
    // The fixed seed gives the same 20000 instants on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    const qint64 from = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int i = 0; i < 20000; ++i) {
        // The span of 300 years is about 9.5e12 ms: too large for 32 bits, but below 2^53, so a
        // double holds it exactly. The upper bound is excluded, which keeps ms before the year
        // 2200.
        const qint64 ms = from + qint64(generator.bounded(double(to - from)));
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        QCOMPARE(AppLog::timeStamp(ms),
                 crv::base::formatDateTimeEnglish(dt, "MMMM d hh:mm:ss,zzz"));
    }
}

void TestAppLog::parts_data()
{
    // Number and types of the msgv arguments differ from row to row, which a column cannot hold.
    // Each row therefore stores a function that makes the whole call.
    QTest::addColumn<LineWriter>("write");
    QTest::addColumn<QString>("line");

    QTest::newRow("banner") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal,
               "*****************************************");
    }) << QString(41, '*') + "\n";
    // Parts are joined by one space and the line break is added by the log, not by the caller.
    QTest::newRow("text, int, text") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, "a", 12, "b");
    }) << "a 12 b\n";
    // Each number is out of range for int: the first is below its minimum, the second is the
    // largest quint64 and the third exceeds 2147483647.
    QTest::newRow("QString and 64-bit") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, QStringLiteral("Grüße"),
               qint64(-5000000000), quint64(18446744073709551615ull), quint32(4000000000u));
    }) << QStringLiteral("Grüße -5000000000 18446744073709551615 4000000000\n");
    // 0.1f has to be printed with float precision; widened to double with full digits it would
    // read 0.10000000149011612.
    QTest::newRow("bool and float") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, true, false, 1.5f, 0.1f);
    }) << "1 0 1.5 0.1\n";
    QTest::newRow("enumerations and flags") << LineWriter([](AppLog& l) {
        const Qt::Alignment flags = Qt::AlignLeft | Qt::AlignTop;
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, PlainSeven, Scoped::Minus,
               crv::LogExtended, flags);
    }) << QString("7 -3 1 %1\n").arg(int(Qt::AlignLeft | Qt::AlignTop));
    QTest::newRow("pointer") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, "at",
               reinterpret_cast<const void*>(quintptr(0xbeef)));
    }) << "at 0xbeef\n";
    // The log adds its own line break even when the last part already ends in one, hence two.
    QTest::newRow("part ending in a line break") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, "x\n");
    }) << "x\n\n";
    // The smallest int and qint64 have no positive counterpart of the same type, so a conversion
    // that simply negates first would overflow. quint16(65535) must not turn into -1.
    QTest::newRow("integer limits and small types") << LineWriter([](AppLog& l) {
        l.msgv(nullptr, AppLog::None, false, crv::LogNormal, std::numeric_limits<int>::min(),
               std::numeric_limits<qint64>::min(), 0, 0u, qint16(-7), quint16(65535), long(-1),
               (unsigned long)(3));
    }) << "-2147483648 -9223372036854775808 0 0 -7 65535 -1 3\n";
    // A null text counts as an empty part but keeps its separator, which leaves two spaces between
    // the arrow and "end".
    QTest::newRow("UTF-8 and null texts") << LineWriter([](AppLog& l) {
        const char* none = nullptr;
        l.msgv("kat\xc3\xa9", AppLog::Info, false, crv::LogNormal, "\xe2\x86\x92", none, "end");
    }) << QStringLiteral("INFO - kat\u00e9 - \u2192  end\n");
    QTest::newRow("char array and pointer") << LineWriter([](AppLog& l) {
        const char* text = "ptr";
        char buffer[] = "buf";
        l.msgv("cat", AppLog::Error, false, crv::LogNormal, text, buffer);
    }) << "ERROR - cat - ptr buf\n";
}

void TestAppLog::parts()
{
    QFETCH(LineWriter, write);
    QFETCH(QString, line);

    AppLog log;
    QVERIFY(log.init(crv::LogNormal, path("parts.log")));
    QSignalSpy spy(&log, &AppLog::newMessage);
    write(log);
    // Both calls must give the same line; text left over from the first would show up in the
    // second.
    write(log);  // the reused buffer starts empty again
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), line);
    QCOMPARE(spy.at(1).at(0).toString(), line);
    // The file is read back as UTF-8, so this also checks the encoding of rows with non-ASCII
    // text.
    QCOMPARE(QString::fromUtf8(readAll(path("parts.log"))), line + line);
}

void TestAppLog::levels_data()
{
    // A line is written when its level is not above the level of the log, so equal levels pass.
    QTest::addColumn<int>("logLevel");
    QTest::addColumn<int>("lineLevel");
    QTest::addColumn<bool>("written");

    QTest::newRow("0 needs 0") << 0 << 0 << true;
    QTest::newRow("0 needs 1") << 0 << 1 << false;
    QTest::newRow("1 needs 0") << 1 << 0 << true;
    QTest::newRow("1 needs 1") << 1 << 1 << true;
    QTest::newRow("2 needs 1") << 2 << 1 << true;
    QTest::newRow("1 needs 2") << 1 << 2 << false;
}

void TestAppLog::levels()
{
    QFETCH(int, logLevel);
    QFETCH(int, lineLevel);
    QFETCH(bool, written);

    AppLog log;
    QVERIFY(log.init(LogLevel(logLevel), path("levels.log")));
    QCOMPARE(int(log.logLevel()), logLevel);
    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv("app", AppLog::Info, false, LogLevel(lineLevel), "line");
    QCOMPARE(spy.count(), written ? 1 : 0);
    QCOMPARE(log.logContent(), written ? QByteArray("INFO - app - line\n") : QByteArray());

    // Moves the log to the line's own level, where the line must pass. The rows refused before now
    // count their first signal, the others their second.
    log.setLogLevel(LogLevel(lineLevel));
    log.msgv("app", AppLog::Info, false, LogLevel(lineLevel), "now");
    QCOMPARE(spy.count(), written ? 2 : 1);
}

void TestAppLog::sizeCheck_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("breakAt");   // first line break at or after 1 MiB; -1 for none
    // The file is cut only when larger than 2097152 bytes. What stays begins just after the first
    // line break at or after offset 1048576, and a separator follows it.
    QTest::addColumn<qint64>("keptFrom");  // -1: the file is left alone

    // With the break at 1048600 the file keeps 2097153 - 1048601 = 1048552 bytes, and 56 bytes of
    // separator make it 1048608.
    QTest::newRow("one byte over") << qint64(2097153) << qint64(1048600) << qint64(1048601);
    // The limit itself is still allowed, so nothing is cut and no separator is added.
    QTest::newRow("exactly 2 MiB") << qint64(2097152) << qint64(1048600) << qint64(-1);
    QTest::newRow("break at 1 MiB") << qint64(3000000) << qint64(1048576) << qint64(1048577);
    // With no break to cut at, none of the old content is kept and the file holds just the
    // separator.
    QTest::newRow("no break after 1 MiB") << qint64(2500000) << qint64(-1) << qint64(2500000);
    QTest::newRow("break is the last byte")
        << qint64(2097153) << qint64(2097152) << qint64(2097153);
}

void TestAppLog::sizeCheck()
{
    QFETCH(qint64, size);
    QFETCH(qint64, breakAt);
    QFETCH(qint64, keptFrom);

    QByteArray content(size, 'x');
    // The last of these breaks is at 1048499, below 1 MiB. A search that started too early would
    // stop at one of them and keep too much.
    for (qint64 i = 99; i < 1048576; i += 100)
        content[i] = '\n';  // older lines
    if (breakAt >= 0)
        content[breakAt] = '\n';
    // A second break 1000 bytes on shows that the cut uses the first one found. Where that offset
    // lies past the end, as in the last row, it is left out.
    if (breakAt >= 0 && breakAt + 1000 < size)
        content[breakAt + 1000] = '\n';
    const QString file = path("big.log");
    // The file must have its full size before init, because the first size check is expected to be
    // done by the time init returns.
    QVERIFY(writeFile(file, content));

    const QByteArray separator = "\n~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~\n\n";
    QCOMPARE(separator.size(), 56);

    AppLog log;
    QVERIFY(log.init(crv::LogNormal, file));
    const QByteArray expected = keptFrom < 0 ? content : content.mid(keptFrom) + separator;
    const QByteArray after = readAll(file);
    QCOMPARE(after.size(), expected.size());
    QVERIFY(after == expected);

    // The timer runs again for the next check; new lines follow the cut.
    QTimer* timer = sizeTimer(log);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    // In milliseconds, so ten minutes. As the timer is single-shot, it is active here only because
    // it was started for the next check.
    QCOMPARE(timer->interval(), 600000);

    log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "next");
    // The new line must land right behind the separator, so the write position has to follow the
    // shortened file.
    QVERIFY(readAll(file) == expected + "next\n");
}

void TestAppLog::appendsAndLogContent()
{
    const QString file = path("content.log");
    QVERIFY(writeFile(file, "earlier run\n"));

    AppLog log;
    QTimer* timer = sizeTimer(log);
    QVERIFY(timer);
    QVERIFY(!timer->isActive());  // nothing starts before init
    QVERIFY(log.logContent().isEmpty());

    QVERIFY(log.init(crv::LogExtended, file));
    QVERIFY(timer->isActive());
    // A LogNormal line passes although the log is set to LogExtended.
    log.msgv("app", AppLog::Warn, false, crv::LogNormal, "first");
    QCOMPARE(log.logContent(), QByteArray("earlier run\nWARN - app - first\n"));
    // Writing goes on at the end after reading.
    log.msgv("app", AppLog::Error, false, crv::LogExtended, "second", -1);
    const QByteArray all = "earlier run\nWARN - app - first\nERROR - app - second -1\n";
    QCOMPARE(log.logContent(), all);
    QCOMPARE(readAll(file), all);
}

void TestAppLog::stdoutMode()
{
    AppLog log;
    QVERIFY(log.init(crv::LogNormal, QString()));
    // There is no file whose size could grow, so the timer stays idle.
    QVERIFY(!sizeTimer(log)->isActive());
    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv("app", AppLog::Info, false, crv::LogNormal, "signalled");
    QCOMPARE(spy.count(), 1);
    QVERIFY(log.logContent().isEmpty());
    log.checkForSizeReduce();  // nothing to cut on standard output
    QVERIFY(log.logContent().isEmpty());

    // A file log switched to standard output stops reading the file.
    AppLog switched;
    QVERIFY(switched.init(crv::LogNormal, path("switched.log")));
    switched.msgv(nullptr, AppLog::None, false, crv::LogNormal, "in file");
    QVERIFY(switched.init(crv::LogNormal, QString()));
    // The earlier line is still in switched.log, but logContent no longer refers to that file.
    QVERIFY(switched.logContent().isEmpty());

    QProcess child;
    // Starts this same binary. The argument must match the one main compares with, or the child
    // would run the tests instead. A separate process is needed since the test report shares this
    // one's standard output.
    child.start(QCoreApplication::applicationFilePath(), {"--stdout-line"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("WARN - app - to stdout 5\n"));
}

void TestAppLog::linesWithoutStream()
{
    AppLog log;
    // Without init the level has to be set here, so that a LogExtended line gets through.
    log.setLogLevel(crv::LogExtended);
    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv("app", AppLog::Info, false, crv::LogExtended, "nowhere");
    // The signal does not depend on an open file or on standard output.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), "INFO - app - nowhere\n");
}

void TestAppLog::unopenableFile()
{
    AppLog log;
    QVERIFY(!log.init(crv::LogExtended, path("missing/folder/x.log")));
    // The level takes effect even though the file could not be opened; the LogExtended line below
    // needs it.
    QCOMPARE(log.logLevel(), crv::LogExtended);
    QVERIFY(!sizeTimer(log)->isActive());
    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv("app", AppLog::Info, false, crv::LogExtended, "still", 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), "INFO - app - still 1\n");
    QVERIFY(log.logContent().isEmpty());
}

void TestAppLog::reopenFailsAfterSuccess()
{
    // Makes Qt warnings fail this test, such as the one QIODevice prints when a closed device is
    // written to.
    QTest::failOnWarning(QRegularExpression(".*"));
    const QString file = path("first.log");
    AppLog log;
    QVERIFY(log.init(crv::LogNormal, file));
    log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "before");
    // A failed init still lets go of the former file: "after" is signalled but must not reach
    // first.log.
    QVERIFY(!log.init(crv::LogNormal, path("missing/folder/x.log")));
    QSignalSpy spy(&log, &AppLog::newMessage);
    log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "after");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), "after\n");
    QCOMPARE(readAll(file), QByteArray("before\n"));
    QVERIFY(log.logContent().isEmpty());
}

void TestAppLog::writesAgainAfterFailedWrite()
{
    const QString file = path("full.log");
    AppLog log;
    QVERIFY(log.init(crv::LogNormal, file));
    log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "before");
    QCOMPARE(readAll(file), QByteArray("before\n"));

    {
        // The file may not grow for a while, as on a full disk: the writes fail.
        const testsupport::FileSizeLimit full(rlim_t(QFileInfo(file).size()));
        // The limit equals the current size, 7 bytes for "before" and its line break, so not one
        // byte can be added. If it were not in force, the writes below would succeed and the test
        // would show nothing.
        QVERIFY(full.isSet());
        for (int i = 0; i < 100; ++i)
            log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "no room", i);
    }
    QCOMPARE(readAll(file), QByteArray("before\n"));

    // Once there is room again the lines reach the file.
    log.msgv(nullptr, AppLog::None, false, crv::LogNormal, "after");
    const QByteArray content = readAll(file);
    // Only the two ends are fixed. Lines from the full period may or may not stand between them.
    QVERIFY2(content.startsWith("before\n") && content.endsWith("after\n"), content.constData());
    QCOMPARE(log.logContent(), content);
}

void TestAppLog::concurrentWritersGiveWholeLines()
{
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    const QString file = path("threads.log");
    AppLog log;
    QVERIFY(log.init(crv::LogNormal, file));
    std::atomic<int> signalled{0};
    // A direct connection runs the lambda in the thread that writes, hence the atomic counter. A
    // queued one would wait for an event loop that does not run here, and the count would stay 0.
    connect(
        &log, &AppLog::newMessage, &log,
        [&signalled](const QString& line) {
            if (line.endsWith('\n'))
                signalled.fetch_add(1);
        },
        Qt::DirectConnection);

    std::vector<std::unique_ptr<QThread>> threads;
    const QString padding(40, 'p');
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; log and padding are shared by
        // reference and have to outlive the threads.
        threads.emplace_back(QThread::create([&log, t, &padding] {
            for (int i = 0; i < kLines; ++i)
                log.msgv("thread", AppLog::Info, true, crv::LogNormal, t, i, padding);
        }));
        threads.back()->start();
    }
    // All writers must be done before the counter and the file are examined.
    for (auto& thread : threads)
        QVERIFY(thread->wait(120000));
    QCOMPARE(signalled.load(), kThreads * kLines);

    const QByteArray content = readAll(file);
    QVERIFY(content.endsWith('\n'));
    // Dropping the last line break first keeps split() from adding an empty entry at the end,
    // which would give 80001 lines.
    const QList<QByteArray> lines = content.left(content.size() - 1).split('\n');
    QCOMPARE(lines.size(), kThreads * kLines);
    // Anchored at both ends, so two lines mixed into one do not match. The single digit for the
    // thread number allows at most ten threads.
    const QRegularExpression form(QStringLiteral(
        "^[A-Z][a-z]+ \\d+ \\d\\d:\\d\\d:\\d\\d,\\d{3} - INFO - thread - (\\d) (\\d+) p{40}$"));
    std::vector<int> next(kThreads, 0);
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(line));
        QVERIFY2(m.hasMatch(), line.constData());
        const int t = m.captured(1).toInt();
        // The digit could be 8 or 9 while next has 8 elements, so it is checked before it is used
        // as an index.
        QVERIFY(t < kThreads);
        QCOMPARE(m.captured(2).toInt(), next[t]);  // each thread's lines in order
        ++next[t];
    }
}

int main(int argc, char** argv)
{
    // Handled before Qt Test sees the arguments, as it would reject an option it does not know.
    // Only this exact first argument selects the mode.
    if (argc > 1 && std::strcmp(argv[1], "--stdout-line") == 0)
        return writeToStdout();
    QCoreApplication app(argc, argv);
    TestAppLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applog.moc"
