#pragma once

// A control for trying the client by hand: while a SignalAction lives, the
// signal given to the process runs its action on the event loop of the
// thread that made it (the handler only notes the signal). Several may live
// at once, each on a signal of its own.
//
//     testserver::SignalAction approve(SIGUSR2, [&] { signIn.approvePending(); });

#include <functional>
#include <memory>

class QSocketNotifier;

namespace testserver {

class SignalAction {
public:
    SignalAction(int signalNumber, std::function<void()> action);
    // Puts the signal's former handling back.
    ~SignalAction();
    SignalAction(const SignalAction&) = delete;
    SignalAction& operator=(const SignalAction&) = delete;

    // False when the signal could not be taken (another SignalAction holds
    // it, or the system refused).
    bool isActive() const;

private:
    void drain();

    int signal_ = 0;
    int slot_ = -1;
    std::function<void()> action_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace testserver
