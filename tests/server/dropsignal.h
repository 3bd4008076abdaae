#pragma once

// A control for trying reconnection by hand: while a DropSignal lives, the
// signal given to the process closes every client connection of the server,
// which goes on listening, so that the clients connect again. The signal is
// only noted in its handler; the connections are closed from the event loop
// of the thread that made the DropSignal. One at a time in a process.
//
//     testserver::DropSignal drop(server, SIGUSR1);   // kill -USR1 <pid>

#include <memory>

class QSocketNotifier;

namespace testserver {

class TestServer;

class DropSignal {
public:
    DropSignal(TestServer& server, int signalNumber);
    // Puts the signal's former handling back.
    ~DropSignal();
    DropSignal(const DropSignal&) = delete;
    DropSignal& operator=(const DropSignal&) = delete;

    // False when the signal could not be taken (another DropSignal lives, or
    // the system refused).
    bool isActive() const;

private:
    void drain();

    TestServer& server_;
    int signal_ = 0;
    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace testserver
