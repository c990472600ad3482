#pragma once

#include <cstdint>

namespace Vorlanex {

// Memory a dropped connection leaves, handed over whole to be freed a piece
// at a time by a thread that may take its time (MemoryGiveBack), rather than
// by the thread that drops it: the requests and replies it held (a queue of
// them), and then the connection's own memory they were kept in.
class IDroppedMemory {
public:
    virtual ~IDroppedMemory() = default;

    // Frees about bytes of it, at least one block while any is left; the
    // bytes freed.
    virtual uint64_t freeSome(uint64_t bytes) = 0;
    // Whether all of it is freed.
    virtual bool empty() const = 0;
};

} // namespace Vorlanex
