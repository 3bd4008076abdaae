/*
 * Turns process signals and the desktop's end-of-session request into one Qt signal. The handler
 * writes a byte to a pipe, a socket notifier wakes the event loop, and onReadable() passes the
 * number to requestStop(), which emits once. Handler and bridge share the stopping flag.
 * catchStopSignals() must have made the pipe before a SignalBridge is constructed, or the bridge
 * stays without a notifier.
 */
#include "app/platform/signalbridge.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace crv::platform {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the GUI thread; -1 until caught.
int pipeRead = -1;
int pipeWrite = -1;
// Set once a stop has begun: the handler then ends the process.
volatile sig_atomic_t stopping = 0;

// Runs in signal context, where only async-signal-safe calls such as write and _exit are allowed:
// no Qt, no allocation, no locks.
extern "C" void onStopSignal(int signo)
{
    if (stopping)
        ::_exit(128 + signo);
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a signal to report.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

bool catchStopSignals()
{
    if (pipeRead >= 0)
        return true;
    int fds[2];
    // Non-blocking keeps the handler from hanging on a full pipe; close-on-exec keeps both ends
    // out of started programs.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    pipeRead = fds[0];
    pipeWrite = fds[1];
    bool ok = true;
    for (const int signo : kStopSignals) {
        struct sigaction previous {};
        if (::sigaction(signo, nullptr, &previous) != 0) {
            ok = false;
            continue;
        }
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // sigaction stands before "&& ok", so this signal is still installed after an earlier one
        // failed.
        ok = ::sigaction(signo, &action, nullptr) == 0 && ok;
    }
    return ok;
}

QString stopSignalName(int signo)
{
    switch (signo) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("signal %1").arg(signo);
    }
}

SignalBridge::SignalBridge(QObject* parent) : QObject(parent)
{
    if (pipeRead < 0)
        return;
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalBridge::onReadable);
}

SignalBridge::~SignalBridge() = default;

void SignalBridge::start()
{
    if (notifier_ && !stopping)
        notifier_->setEnabled(true);
}

void SignalBridge::watchSession(QGuiApplication* app)
{
#if QT_CONFIG(sessionmanager)
    // Asked when the session ends; the state saves of plain checkpoints do
    // not stop the program.
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { requestStop(0); });
#else
    Q_UNUSED(app);
#endif
}

void SignalBridge::onReadable()
{
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = ::read(pipeRead, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1)
        requestStop(int(byte));
}

void SignalBridge::requestStop(int signo)
{
    if (stopping)
        return;
    // Set before the emit: a nested request returns early, and a second signal can end a shutdown
    // that hangs, for SIGTERM (15) with exit code 143.
    stopping = 1;
    if (notifier_)
        notifier_->setEnabled(false);
    emit stopRequested(signo);
}

}  // namespace crv::platform
