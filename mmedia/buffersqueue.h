#pragma once

#include <QtGlobal>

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

    BuffersQueue() = default;
    ~BuffersQueue();
    BuffersQueue(const BuffersQueue&) = delete;
    BuffersQueue& operator=(const BuffersQueue&) = delete;

    void init(quint32 capacity, quint32 bufferSize);
    // The filled slot, or null when the ring cannot take the bytes.
    Slot* push(const void* data, quint64 length);
    bool pop();
    bool isFull() const;
    bool isEmpty() const;
    bool isReady() const { return ready_; }
    quint32 bufferSize() const { return bufferSize_; }
    quint32 capacity() const { return capacity_; }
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
