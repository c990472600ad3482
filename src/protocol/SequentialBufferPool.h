#pragma once

#include "protocol/SequentialBuffer.h"

#include <array>
#include <cstddef>

namespace Vorlanex {

// A fixed set of read buffers handed out first in, first out, so that
// watching a connection allocates nothing.
template <size_t Count, size_t Capacity>
class SequentialBufferPool {
public:
    using Buffer = SequentialBuffer<Capacity>;

    SequentialBufferPool()
    {
        for (size_t i = 0; i < Count; ++i)
            _free[i] = &_buffers[i];
        _freeCount = Count;
    }
    virtual ~SequentialBufferPool() = default;
    // The free queue points into the pool itself.
    SequentialBufferPool(const SequentialBufferPool&) = delete;
    SequentialBufferPool& operator=(const SequentialBufferPool&) = delete;

    // The buffer at the front of the free queue, or null when all are taken.
    Buffer* take()
    {
        if (_freeCount == 0)
            return nullptr;
        Buffer* buffer = _free[_head];
        _head = (_head + 1) % Count;
        --_freeCount;
        _taken[indexOf(buffer)] = true;
        buffer->clear();
        return buffer;
    }

    // Clears the buffer and puts it at the back of the free queue. False for
    // a buffer that is not this pool's or is not taken (a second release would
    // hand it out twice).
    bool release(Buffer* buffer)
    {
        size_t index = indexOf(buffer);
        if (index == Count || !_taken[index])
            return false;
        _taken[index] = false;
        buffer->clear();
        _free[(_head + _freeCount) % Count] = buffer;
        ++_freeCount;
        return true;
    }

    size_t available() const { return _freeCount; }

private:
    size_t indexOf(const Buffer* buffer) const
    {
        for (size_t i = 0; i < Count; ++i) {
            if (&_buffers[i] == buffer)
                return i;
        }
        return Count;
    }

    std::array<Buffer, Count> _buffers;
    std::array<Buffer*, Count> _free{};
    std::array<bool, Count> _taken{};
    size_t _head = 0;
    size_t _freeCount = 0;
};

} // namespace Vorlanex
