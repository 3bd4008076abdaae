// Starts the application's GUI set-up under an X server of its own: the
// automatic scale choice at two logical resolutions and on a high-density
// display, and the global style it leaves behind.
#include <QtTest>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

#include "app/rvapp.h"
#include "config/globalconfig.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/support/pulserig.h"

namespace {

const char* const kChildWord = "--gui-start-child";

// In the child: the application's start-up, then what it left behind, one
// "key=value" line each, then the stop path.
int runChild(char* program)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    crv::RVApp app(argc, argv);
    const bool started = app.init();
    const crv::gui::Style& s = crv::gui::style;
    const bool loaded = !s.accent.isNull() && !s.peerColorsDark[7].isNull() &&
                        !s.fontRegular13.isNull() && !s.fontMono10.isNull() &&
                        !s.defaultTextStyle.font.isNull() &&
                        s.whiteCorners.image(0)->width() == crv::gui::scaled(9, s.scale) &&
                        s.incomingBubbleCorners.image(2)->height() ==
                            crv::gui::scaled(9, s.scale) + s.shadow.edge &&
                        s.pixmap(crv::gui::icons::kSvgCallAccept) &&
                        !s.pixmap(crv::gui::icons::kSendmessage)->isNull() &&
                        !s.pixmap(crv::gui::icons::kShadowByScale)->isNull();
    std::printf("started=%d\n", started ? 1 : 0);
    std::printf("index=%d\n", int(crv::config::guiScaleIndex()));
    std::printf("scale=%g\n", double(s.scale));
    std::printf("shadow=%d\n", s.shadow.size);
    std::printf("hidpi=%d\n", crv::config::isHiDpi() ? 1 : 0);
    std::printf("ratio=%g\n", double(crv::config::devicePixelRatio()));
    std::printf("intratio=%d\n", crv::config::integerDevicePixelRatio());
    std::printf("emoji=%d/%d\n", s.emojiSizes.normal.logical, s.emojiSizes.normal.pixel);
    std::printf("loaded=%d\n", loaded ? 1 : 0);
    std::printf("windows=%d\n", int(QGuiApplication::allWindows().size()));
    std::printf("platform=%s\n", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    app.shutdown();
    return started ? 0 : 1;
}

QMap<QString, QString> parseLines(const QByteArray& output)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : output.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// The log lines after the start banner, without their time stamps.
QStringList logLinesAfterBanner(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList out;
    for (qsizetype i = 7; i < lines.size(); ++i) {
        const qsizetype dash = lines.at(i).indexOf(QLatin1String(" - "));
        if (dash >= 0)
            out << lines.at(i).mid(dash + 3);
    }
    return out;
}

// The threads of a running process as /proc shows them: id, name, state,
// the kernel function it sleeps in and the system call it is in.
QString threadStates(qint64 pid)
{
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QStringLiteral("?");
    };
    QStringList lines;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks + QLatin1Char('/') + tid + QLatin1Char('/');
        // The state follows the parenthesised name in the stat line.
        const QString stat = read(dir + QStringLiteral("stat"));
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        const QString state = close > 0 ? stat.mid(close + 2, 1) : QStringLiteral("?");
        lines << QStringLiteral("%1 %2 %3 wchan=%4 syscall=%5")
                     .arg(tid, read(dir + QStringLiteral("comm")), state,
                          read(dir + QStringLiteral("wchan")),
                          read(dir + QStringLiteral("syscall")).section(QLatin1Char(' '), 0, 0));
    }
    return lines.join(QLatin1Char('\n'));
}

// Every thread's stack from the debugger, when there is one; what it said
// when it could not attach.
QString debuggerStacks(qint64 pid)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QStringLiteral("(no gdb)");
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                         QStringLiteral("-nx"), QStringLiteral("-ex"),
                         QStringLiteral("thread apply all bt 30")});
    if (!debugger.waitForFinished(30000)) {
        debugger.kill();
        debugger.waitForFinished(5000);
    }
    const QList<QByteArray> output = debugger.readAllStandardOutput().split('\n');
    QStringList frames;
    for (const QByteArray& line : output) {
        if (line.startsWith('#') || line.startsWith("Thread "))
            frames << QString::fromLocal8Bit(line);
    }
    if (frames.isEmpty()) {
        for (const QByteArray& line : output.mid(qMax(0, int(output.size()) - 5)))
            frames << QString::fromLocal8Bit(line);
    }
    return frames.join(QLatin1Char('\n'));
}

// Whether the X server answers a new connection now.
QString displayAnswer(const QString& display)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return QStringLiteral("(no xprop)");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(xprop, {QStringLiteral("-display"), display, QStringLiteral("-root"),
                        QStringLiteral("_XKB_RULES_NAMES")});
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished(5000);
        return QStringLiteral("no answer within 10 s");
    }
    return QStringLiteral("exit code %1: %2")
        .arg(probe.exitCode())
        .arg(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed());
}

// The whole log, banner included, or why there is none.
QString wholeLog(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("(no log file %1)").arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(log file %1 unreadable)").arg(path);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestGuiStart : public QObject {
    Q_OBJECT

private:
    QProcess xvfb_;
    testsupport::PulseRig pulse_;
    QString display_;
    // The program's starts so far, and the time since the last one ended.
    int starts_ = 0;
    QElapsedTimer sinceLastEnd_;

private slots:
    void initTestCase()
    {
        // The program's sounds play into a private sound server, which the
        // started copies find through the environment.
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
        // The test command's X server; a server of our own when run by hand.
        display_ = qEnvironmentVariable("DISPLAY");
        if (!display_.isEmpty())
            return;
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        QVERIFY2(!server.isEmpty(), "Xvfb is missing: install xvfb");
        // The server picks a free display and writes its number when ready.
        xvfb_.setProgram(server);
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb_.start();
        QVERIFY(xvfb_.waitForStarted(5000));
        QByteArray number;
        QTRY_VERIFY_WITH_TIMEOUT((number += xvfb_.readAllStandardOutput()).contains('\n'), 15000);
        display_ = QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed()));
    }

    void cleanupTestCase()
    {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            if (!xvfb_.waitForFinished(5000)) {
                xvfb_.kill();
                xvfb_.waitForFinished(5000);
            }
        }
    }

    // The display keeps serving from one start to the next: what a client
    // leaves on it outlives the client. A display that resets once its last
    // client is gone drops a start that connects during the reset.
    void displayKeepsServing()
    {
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        QVERIFY2(!xprop.isEmpty(), "xprop is missing: install x11-utils");
        const QString property = QStringLiteral("BRIVOLA_GUI_START");
        QProcess set;
        set.start(xprop, {QStringLiteral("-display"), display_, QStringLiteral("-root"),
                          QStringLiteral("-f"), property, QStringLiteral("8s"),
                          QStringLiteral("-set"), property, QStringLiteral("kept")});
        QVERIFY(set.waitForFinished(30000));
        QCOMPARE(set.exitCode(), 0);
        QProcess get;
        get.start(xprop, {QStringLiteral("-display"), display_, QStringLiteral("-root"), property});
        QVERIFY(get.waitForFinished(30000));
        QCOMPARE(get.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(get.readAllStandardOutput()).trimmed(),
                 property + QStringLiteral("(STRING) = \"kept\""));
    }

    void autoScale_data()
    {
        QTest::addColumn<QString>("fontDpi");      // QT_FONT_DPI, empty for none
        QTest::addColumn<QString>("scaleFactor");  // QT_SCALE_FACTOR, empty for none
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("hiDpi");
        QTest::addColumn<QString>("emoji");

        // The crash-handler line, then the first start's missing settings file.
        const QString crash = QStringLiteral("ERROR - app - crash handler initialization failed");
        const QString noSettings = QStringLiteral("WARN - app - settings not exists");
        // No translations next to the test program.
        const QString noTranslation =
            QStringLiteral("WARN - app - failed to load translation file: im.en.qm");
        const QString done = QStringLiteral("INFO - app - initialization successful");
        // The call library's device choices: no camera, the sound server's
        // default microphone (a speaker's monitor) and speaker.
        const QStringList phone = {
            "INFO - calls::module - calls:updateConfig() set video capture device: default",
            "INFO - calls::module - calls:updateConfig() set audio input device: default",
            "INFO - calls::module - calls:updateConfig() set audio playback device: default"};
        QTest::newRow("96 dpi") << QString() << QString()
                                << QStringList{crash, noSettings, noTranslation} + phone +
                                       QStringList{"INFO - app - auto scale, dpi(96), scale(1)",
                                                   done}
                                << 1 << "1" << false << "22/22";
        QTest::newRow("144 dpi") << "144" << QString()
                                 << QStringList{crash, noSettings, noTranslation} + phone +
                                        QStringList{"INFO - app - auto scale, dpi(144), scale(3)",
                                                    done}
                                 << 3 << "1.5" << false << "36/36";
        QTest::newRow("ratio 2") << QString() << "2"
                                 << QStringList{crash, noSettings, noTranslation} + phone +
                                        QStringList{
                                            "INFO - app - hidpi display found, "
                                            "devicePixelRatio(2)",
                                            "INFO - app - auto scale, dpi(96), scale(1)", done}
                                 << 1 << "1" << true << "22/45";
    }
    void autoScale()
    {
        QFETCH(QString, fontDpi);
        QFETCH(QString, scaleFactor);
        QFETCH(QStringList, lines);
        QFETCH(int, index);
        QFETCH(QString, scale);
        QFETCH(bool, hiDpi);
        QFETCH(QString, emoji);

        QTemporaryDir sandbox;
        QVERIFY(QDir().mkpath(sandbox.path() + QStringLiteral("/run")));
        QFile::setPermissions(sandbox.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // As the program entry sets it before the application object exists.
        env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        env.remove(QStringLiteral("QT_FONT_DPI"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        if (!fontDpi.isEmpty())
            env.insert(QStringLiteral("QT_FONT_DPI"), fontDpi);
        if (!scaleFactor.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.path() + QStringLiteral("/run"));

        const QString logPath = sandbox.path() + QStringLiteral("/data/Brivola/data/Brivola.log");

        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(sandbox.path());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const int start = ++starts_;
        const qint64 gap = sinceLastEnd_.isValid() ? sinceLastEnd_.elapsed() : -1;
        QElapsedTimer running;
        running.start();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildWord)});
        QVERIFY2(child.waitForStarted(60000), qPrintable(child.errorString()));
        if (!child.waitForFinished(60000)) {
            // A stuck start: whether the display answers others, where the
            // start's threads are, what it printed and logged. (No abort for a
            // stack: the sanitizer would read the whole program's debug
            // information first, which takes longer than the wait.)
            const qint64 pid = child.processId();
            QString report = QStringLiteral(
                                 "start %1 (%2 ms after the previous one ended), pid %3, "
                                 "%4 %5 on %6, QT_FONT_DPI=%7 QT_SCALE_FACTOR=%8, "
                                 "did not end within 60 s\n")
                                 .arg(start)
                                 .arg(gap)
                                 .arg(pid)
                                 .arg(child.program(), child.arguments().join(QLatin1Char(' ')),
                                      display_, fontDpi, scaleFactor);
            report += QStringLiteral("--- a new connection to %1: ").arg(display_) +
                      displayAnswer(display_);
            report += QStringLiteral("\n--- threads\n") + threadStates(pid);
            report += QStringLiteral("\n--- stacks\n") + debuggerStacks(pid);
            child.kill();
            child.waitForFinished(5000);
            report += QStringLiteral("\n--- stdout\n") +
                      QString::fromLocal8Bit(child.readAllStandardOutput());
            report += QStringLiteral("\n--- stderr\n") +
                      QString::fromLocal8Bit(child.readAllStandardError());
            report += QStringLiteral("\n--- log\n") + wholeLog(logPath);
            sinceLastEnd_.start();
            QFAIL(qPrintable(report));
        }
        sinceLastEnd_.start();
        qInfo("start %d: %lld ms after the previous one ended, ran %lld ms", start, gap,
              running.elapsed());
        const QByteArray errors = child.readAllStandardError();
        // The exit code also carries the sanitizers' verdict on the exit-time
        // release of the style, its fonts and pixmaps.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 errors.constData());
        const QMap<QString, QString> values = parseLines(child.readAllStandardOutput());
        QCOMPARE(values.value(QStringLiteral("platform")), QStringLiteral("xcb"));
        QCOMPARE(values.value(QStringLiteral("started")), QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("index")), QString::number(index));
        QCOMPARE(values.value(QStringLiteral("scale")), scale);
        QCOMPARE(values.value(QStringLiteral("hidpi")),
                 hiDpi ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(values.value(QStringLiteral("ratio")),
                 hiDpi ? QStringLiteral("2") : QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("intratio")),
                 hiDpi ? QStringLiteral("2") : QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("emoji")), emoji);
        QCOMPARE(values.value(QStringLiteral("shadow")), QString::number(index == 3 ? 12 : 8));
        QCOMPARE(values.value(QStringLiteral("loaded")), QStringLiteral("1"));
        // The start-up makes the main window, and no other.
        QCOMPARE(values.value(QStringLiteral("windows")), QStringLiteral("1"));

        const QStringList logged = logLinesAfterBanner(logPath);
        QCOMPARE(logged.mid(0, lines.size()), lines);
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], kChildWord) == 0)
        return runChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestGuiStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guistart.moc"
