#pragma once

#include "protocol/MemoryMapping.h"

#include <cstdint>
#include <vector>

namespace Vorlanex {

// Unmaps mappings no message uses any more, a large one's pages freed a
// piece at a time first. Unmapping a large mapping at once holds the
// process's memory map while its pages are freed (a tenth of a second for
// 1 GiB), and a thread that maps memory meanwhile, as the sockets monitor
// does when a message starts or grows, waits for all of it; freed in pieces,
// the mapping lets such a thread in between two of them, and then goes
// empty. Still slow: the give-back calls it on its own thread.
class PiecewiseUnmap {
public:
    // The pages freed at a time.
    static constexpr uint64_t piece = 16ull << 20;

    static void unmap(MemoryMapping mapping) noexcept;
    static void unmap(const std::vector<MemoryMapping>& mappings) noexcept;
};

} // namespace Vorlanex
