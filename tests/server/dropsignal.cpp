#include "tests/server/dropsignal.h"

#include "tests/server/testserver.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace testserver {

namespace {

// The pipe from the handler to the event loop; -1 while no DropSignal lives.
int readEnd = -1;
int writeEnd = -1;
struct sigaction formerAction;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a note.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

DropSignal::DropSignal(TestServer& server, int signalNumber)
    : server_(server), signal_(signalNumber)
{
    if (readEnd >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal_, &action, &formerAction) != 0) {
        ::close(readEnd);
        ::close(writeEnd);
        readEnd = writeEnd = -1;
        return;
    }
    active_ = true;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { drain(); });
}

DropSignal::~DropSignal()
{
    if (!active_)
        return;
    notifier_.reset();
    ::sigaction(signal_, &formerAction, nullptr);
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = writeEnd = -1;
}

bool DropSignal::isActive() const
{
    return active_;
}

void DropSignal::drain()
{
    char bytes[64];
    bool noted = false;
    while (::read(readEnd, bytes, sizeof bytes) > 0)
        noted = true;
    if (noted)
        server_.closeAllConnections();
}

}  // namespace testserver
