#include "mmedia/buffersqueue.h"

#include <cstring>

namespace crv::calls {

BuffersQueue::~BuffersQueue()
{
    clear();
}

void BuffersQueue::init(quint32 capacity, quint32 bufferSize)
{
    if (ready_ || capacity == 0)
        return;
    readCount_ = 0;
    writeCount_ = 0;
    capacity_ = capacity;
    bufferSize_ = bufferSize;
    slots_ = std::make_unique<Slot[]>(capacity);
    for (quint32 i = 0; i < capacity; ++i)
        slots_[i].data = std::make_unique<quint8[]>(bufferSize);
    ready_ = true;
}

BuffersQueue::Slot* BuffersQueue::push(const void* data, quint64 length)
{
    if (!data || length == 0 || length > bufferSize_ || !ready_ || isFull())
        return nullptr;
    Slot& slot = slots_[writeCount_ % capacity_];
    std::memcpy(slot.data.get(), data, size_t(length));
    slot.size = quint32(length);
    slot.valid = true;
    ++writeCount_;
    return &slot;
}

bool BuffersQueue::pop(const Consumer& consumer)
{
    if (!ready_ || readCount_ >= writeCount_)
        return false;
    Slot& slot = slots_[readCount_ % capacity_];
    if (!slot.valid)
        return false;
    if (consumer)
        consumer(slot);
    slot.valid = false;
    slot.size = 0;
    ++readCount_;
    return true;
}

bool BuffersQueue::isFull() const
{
    return ready_ && writeCount_ - readCount_ >= capacity_;
}

bool BuffersQueue::isEmpty() const
{
    return !ready_ || readCount_ >= writeCount_;
}

void BuffersQueue::rewind()
{
    if (!ready_)
        return;
    readCount_ = 0;
    writeCount_ = 0;
}

void BuffersQueue::clear()
{
    if (!ready_)
        return;
    ready_ = false;
    readCount_ = 0;
    writeCount_ = 0;
    slots_.reset();
}

}  // namespace crv::calls
