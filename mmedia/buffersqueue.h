#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace crv::calls {

// A fixed ring of preallocated byte buffers. Slots are filled by `push` and
// released by `pop` in the order they were filled. No lock of its own.
class BuffersQueue {
public:
    struct Slot {
        std::unique_ptr<quint8[]> data;
        quint32 size = 0;
        bool valid = false;
    };
    using Consumer = std::function<void(const Slot&)>;

    BuffersQueue() = default;
    ~BuffersQueue();
    BuffersQueue(const BuffersQueue&) = delete;
    BuffersQueue& operator=(const BuffersQueue&) = delete;

    // Does nothing on a ready ring.
    void init(quint32 capacity, quint32 bufferSize);
    // The filled slot, or null when the ring cannot take the bytes.
    Slot* push(const void* data, quint64 length);
    // Hands the oldest slot to `consumer` (when given) before releasing it.
    bool pop(const Consumer& consumer = nullptr);
    bool isFull() const;
    bool isEmpty() const;
    bool isReady() const { return ready_; }
    quint32 bufferSize() const { return bufferSize_; }
    quint32 capacity() const { return capacity_; }
    // Starts both counts again at the first slot; the buffers are kept as they are.
    void rewind();
    // Frees every slot; the ring is unusable until the next `init`.
    void clear();

private:
    bool ready_ = false;
    quint32 capacity_ = 0;
    quint32 bufferSize_ = 0;
    quint32 readCount_ = 0;
    quint32 writeCount_ = 0;
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace crv::calls
