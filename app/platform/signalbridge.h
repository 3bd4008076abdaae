#pragma once

#include <QObject>
#include <QString>

class QGuiApplication;
class QSocketNotifier;

namespace crv::platform {

// Catches SIGTERM, SIGINT and SIGHUP for the process (a signal that was
// already ignored when the program started stays ignored). Called first thing
// in main. The handler only writes the signal's number into a pipe that a
// SignalBridge reads on the GUI thread; once a stop has begun, a further
// signal ends the process at once with exit code 128 + signo. Programs this
// process starts get the default handling back when they run.
bool catchStopSignals();

// "SIGTERM", "SIGINT", "SIGHUP"; "signal <n>" for another number.
QString stopSignalName(int signo);

// Reports the first caught stop signal, or the desktop session's end request,
// once by stopRequested. Signals caught before start() wait in the pipe.
class SignalBridge : public QObject {
    Q_OBJECT

public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

    bool isValid() const { return notifier_ != nullptr; }
    // Starts reading; signals that came earlier are reported once the event
    // loop runs.
    void start();
    // Reports the session manager's request to save before the session ends
    // as a stop.
    void watchSession(QGuiApplication* app);

signals:
    // signo is 0 for the session's end request.
    void stopRequested(int signo);

private:
    void onReadable();
    void requestStop(int signo);

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace crv::platform
