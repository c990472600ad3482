#pragma once

#include <cstddef>
#include <cstdint>

namespace Vorlanex {

// The read buffer of one connection: bytes received and not yet taken by its
// protocol handler are the count bytes from start.
template <size_t Capacity>
class SequentialBuffer {
public:
    static constexpr uint64_t capacity = Capacity;

    virtual ~SequentialBuffer() = default;

    void clear()
    {
        start = 0;
        count = 0;
    }

    // Where the next read goes: right after the kept bytes.
    uint64_t writePosition() const { return start + count; }
    // How much the next read may take. Nothing once the kept bytes reach the
    // end: wrapping round would write over them.
    uint64_t room() const { return start + count < Capacity ? Capacity - (start + count) : 0; }

    uint8_t data[Capacity];
    uint64_t start = 0;
    uint64_t count = 0;
};

} // namespace Vorlanex
