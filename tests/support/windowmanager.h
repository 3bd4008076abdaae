#pragma once

// A private Xvfb (display chosen by the server) with openbox running on it,
// for tests that need windows a window manager has taken. Sets DISPLAY for
// the program; stops both by pid when destroyed, and both end with the
// program should it be killed. Needs only Qt Core.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>
#include <csignal>

namespace testsupport {

class WindowManagerScope {
public:
    // `screen` is the size of the first screen, as "WxHxD"; a second screen is
    // added when `secondScreen` is given.
    explicit WindowManagerScope(const QString& screen = QStringLiteral("1280x1024x24"),
                                bool withManager = true, const QString& secondScreen = {})
    {
        if (!startServer(screen, secondScreen))
            return;
        if (withManager && !startManager())
            return;
        qputenv("DISPLAY", display_.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~WindowManagerScope()
    {
        stop(manager_);
        stop(server_);
    }
    WindowManagerScope(const WindowManagerScope&) = delete;
    WindowManagerScope& operator=(const WindowManagerScope&) = delete;

    bool isReady() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_; }

    // Whether the window manager lists the X window among those it manages
    // (the root window's _NET_CLIENT_LIST). A window shown again before the
    // manager has let go of it after a hide may never be mapped.
    static bool manages(quint64 window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
        if (!xprop.waitForFinished(5000))
            return true;
        const QByteArray text = xprop.readAllStandardOutput();
        const QByteArray id = "0x" + QByteArray::number(window, 16);
        for (QByteArray item : text.mid(text.indexOf('#') + 1).split(',')) {
            if (item.trimmed() == id)
                return true;
        }
        return false;
    }

private:
    bool startServer(const QString& screen, const QString& secondScreen)
    {
        // The server writes the display number it chose to its standard output.
        server_.setProgram(QStringLiteral("Xvfb"));
        QStringList args = {QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"), screen};
        if (!secondScreen.isEmpty())
            args << QStringLiteral("-screen") << QStringLiteral("1") << secondScreen;
        args << QStringLiteral("-nolisten") << QStringLiteral("tcp");
        server_.setArguments(args);
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setChildProcessModifier(endWithParent);
        server_.start();
        if (!server_.waitForStarted(5000)) {
            error_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
            return false;
        }
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 10000) {
            if (!server_.waitForReadyRead(10000 - int(waited.elapsed())))
                break;
            number += server_.readAllStandardOutput();
        }
        number = number.trimmed();
        if (number.isEmpty()) {
            error_ = QStringLiteral("Xvfb gave no display: ") +
                     QString::fromLocal8Bit(server_.readAllStandardError());
            stop(server_);
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    bool startManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        manager_.setProcessEnvironment(env);
        manager_.setProgram(QStringLiteral("openbox"));
        manager_.setChildProcessModifier(endWithParent);
        // The start-up command runs once the manager has taken the screen.
        manager_.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("echo brivola-wm-ready")});
        manager_.start();
        if (!manager_.waitForStarted(5000)) {
            error_ = QStringLiteral("openbox did not start: ") + manager_.errorString();
            stop(server_);
            return false;
        }
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("brivola-wm-ready") && waited.elapsed() < 10000) {
            if (!manager_.waitForReadyRead(10000 - int(waited.elapsed())))
                break;
            out += manager_.readAllStandardOutput();
        }
        if (!out.contains("brivola-wm-ready")) {
            error_ = QStringLiteral("openbox did not get ready: ") +
                     QString::fromLocal8Bit(manager_.readAllStandardError());
            stop(manager_);
            stop(server_);
            return false;
        }
        return true;
    }

    // In the child before exec: a killed test leaves no server behind.
    static void endWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess server_;
    QProcess manager_;
    QString display_;
    QString error_;
};

}  // namespace testsupport
