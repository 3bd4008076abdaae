/*
 * Carries a signal to the event loop through a pipe: the handler writes a byte to its slot's pipe,
 * a notifier on the read end wakes the loop, and drain() runs the action there. The slots are
 * static because a handler receives only the signal number, no object.
 */
#include "tests/server/signalaction.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace testserver {

namespace {

// One pipe from a handler to the event loop per signal taken.
struct Slot {
    // 0 marks a free slot.
    volatile sig_atomic_t signalNumber = 0;
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction former = {};
};
constexpr int kSlots = 8;
Slot taken[kSlots];

void onSignal(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    for (Slot& slot : taken) {
        if (slot.signalNumber == signalNumber) {
            const char byte = 1;
            // A full pipe already holds a note.
            [[maybe_unused]] const ssize_t written = ::write(slot.writeEnd, &byte, 1);
        }
    }
    errno = saved;
}

}  // namespace

SignalAction::SignalAction(int signalNumber, std::function<void()> action)
    : signal_(signalNumber), action_(std::move(action))
{
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
        // slot_ stays -1 here, so the destructor leaves the holder's slot alone.
        if (taken[i].signalNumber == signalNumber)
            return;
        if (free < 0 && taken[i].signalNumber == 0)
            free = i;
    }
    if (free < 0)
        return;
    Slot& slot = taken[free];
    int ends[2];
    // Non-blocking, so a full pipe can't stall the handler and drain()'s loop ends once the pipe
    // is empty.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    slot.readEnd = ends[0];
    slot.writeEnd = ends[1];
    // Filled in before sigaction(), so the first signal already finds its pipe.
    slot.signalNumber = signalNumber;
    struct sigaction handling = {};
    handling.sa_handler = onSignal;
    sigemptyset(&handling.sa_mask);
    handling.sa_flags = SA_RESTART;
    if (::sigaction(signalNumber, &handling, &slot.former) != 0) {
        slot.signalNumber = 0;
        ::close(slot.readEnd);
        ::close(slot.writeEnd);
        slot.readEnd = slot.writeEnd = -1;
        return;
    }
    slot_ = free;
    notifier_ = std::make_unique<QSocketNotifier>(slot.readEnd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { drain(); });
}

SignalAction::~SignalAction()
{
    if (slot_ < 0)
        return;
    Slot& slot = taken[slot_];
    // The notifier must go before its descriptor is closed.
    notifier_.reset();
    ::sigaction(signal_, &slot.former, nullptr);
    slot.signalNumber = 0;
    ::close(slot.readEnd);
    ::close(slot.writeEnd);
    slot.readEnd = slot.writeEnd = -1;
}

bool SignalAction::isActive() const
{
    return slot_ >= 0;
}

void SignalAction::drain()
{
    // Signals merge: three arriving before the loop turns leave three bytes, but the action runs
    // once.
    char bytes[64];
    bool noted = false;
    while (::read(taken[slot_].readEnd, bytes, sizeof bytes) > 0)
        noted = true;
    if (noted && action_)
        action_();
}

}  // namespace testserver
