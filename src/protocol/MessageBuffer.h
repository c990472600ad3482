#pragma once

#include <cstdint>
#include <memory_resource>

namespace Vorlanex {

class MemoryGiveBack;

// The bytes of one control message as they come in. A message that fits its
// first block takes it from the connection's memory (ConnectionMemory), which
// reuses what the last ones freed.
// A larger one grows in an anonymous mapping of its own, which the system
// enlarges in place or moves by its page tables: growing never copies what
// has come (the sockets monitor, which reads every connection, would
// otherwise copy a 1 GiB message about 1 GiB over as it doubles), and no new
// memory is mapped past the capacity asked for, so that a header alone costs
// only its first block. A mapping goes to the give-back once dropped, which
// keeps it for a message to come or unmaps it on its own thread: unmapping a
// large one takes a tenth of a second per GiB, which neither the monitor nor
// the frame loop may wait for. A message given all its room at once takes a
// kept mapping cut to its length when there is one (its pages are faulted in
// already); one that grows never takes one, so that no message holds more
// memory than its capacity, rounded up to whole pages.
class MessageBuffer {
public:
    MessageBuffer() = default;
    // Room for the first capacity bytes of a message of size bytes; throws
    // std::bad_alloc when the system gives no memory. A message of up to
    // ConnectionMemory::largestBlock given all its room takes a block of
    // memory (none: the heap). Any other takes a mapping, which goes to
    // giveBack once dropped (none: it is unmapped by the thread that drops
    // it): given all its room, one giveBack keeps, if any, else one mapped
    // afresh. Both must outlive the buffer.
    MessageBuffer(uint64_t size, uint64_t capacity, MemoryGiveBack* giveBack,
                  std::pmr::memory_resource* memory = nullptr);
    ~MessageBuffer() { release(); }
    MessageBuffer(MessageBuffer&& other) noexcept;
    MessageBuffer& operator=(MessageBuffer&& other) noexcept;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    // Room for capacity bytes, at most the message's size, with the bytes
    // kept; throws std::bad_alloc, keeping them as they were, when the system
    // gives no more.
    void grow(uint64_t capacity);
    // Appends count bytes, within the capacity.
    void append(const uint8_t* bytes, uint64_t count);

    const uint8_t* data() const { return _data; }
    uint64_t size() const { return _size; }
    uint64_t capacity() const { return _capacity; }
    // Whether its bytes are in a mapping of their own, not in the memory
    // given.
    bool mappedApart() const { return _mapped != 0; }

private:
    void release() noexcept;

    uint8_t* _data = nullptr;
    uint64_t _size = 0;
    uint64_t _capacity = 0;
    uint64_t _mapped = 0; // the mapping's length; 0 for a block of _memory
    MemoryGiveBack* _giveBack = nullptr;
    std::pmr::memory_resource* _memory = nullptr;
};

} // namespace Vorlanex
