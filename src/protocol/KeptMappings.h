#pragma once

#include "protocol/MemoryMapping.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Vorlanex {

// The mappings of dropped messages kept for the next messages, as the
// allocator keeps its freed blocks: a burst of messages of a few megabytes
// then finds its pages faulted in already, and maps, moves and unmaps none,
// each of which interrupts every processor the program runs on. Each goes
// once no message has taken it for the idle time, and the oldest go past a
// bound for all of them together; a mapping larger than the largest kept goes
// at once, as the allocator gives such blocks back. A message takes only the
// pages it fills, cut from a mapping, so that the memory it holds is what it
// is counted at. Not locked: its owner serialises the calls.
class KeptMappings {
public:
    using Clock = std::chrono::steady_clock;

    KeptMappings(uint64_t limit, uint64_t largest, Clock::duration idle)
        : _limit(limit), _largest(largest), _idle(idle)
    {
    }

    // Keeps mapping from now on; false when it is not kept (larger than the
    // largest kept, or no room to note it), and it stays the caller's.
    bool keep(MemoryMapping mapping, Clock::time_point now) noexcept;
    // The oldest kept while they are over the bound together, which the
    // caller then owns; none (a null address) once they are within it.
    MemoryMapping overflow() noexcept;
    // Whether reuse(wanted) would give a mapping now.
    bool holds(uint64_t wanted) const noexcept;
    // A mapping of wanted bytes (whole pages) cut from the shortest kept
    // that holds them, which the caller then owns: the rest stays kept. None
    // (a null address) when none holds them or the shortest is over twice
    // as long, so that a small message never cuts up a mapping a larger one
    // would have taken whole.
    MemoryMapping reuse(uint64_t wanted) noexcept;
    // When the oldest kept has been idle for the idle time; nullopt when none
    // is kept.
    std::optional<Clock::time_point> nextExpiry() const;
    // The oldest kept, once idle for the idle time at now, which the caller
    // then owns; none (a null address) otherwise.
    MemoryMapping expired(Clock::time_point now) noexcept;
    // Every mapping kept, which the caller then owns.
    std::vector<MemoryMapping> takeAll() noexcept;
    // The bytes of those kept now.
    uint64_t bytes() const { return _bytes; }

private:
    struct Kept {
        MemoryMapping mapping;
        Clock::time_point since;
    };

    // The place of the one reuse(wanted) cuts from; _kept.size() for none.
    size_t fitting(uint64_t wanted) const noexcept;
    MemoryMapping take(std::vector<Kept>::iterator kept) noexcept;

    const uint64_t _limit;
    const uint64_t _largest;
    const Clock::duration _idle;
    std::vector<Kept> _kept; // oldest first
    uint64_t _bytes = 0;
};

} // namespace Vorlanex
