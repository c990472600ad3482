#pragma once

#include "protocol/MemoryMapping.h"

#include <vector>

namespace Vorlanex {

// Mappings no message uses any more, waiting for a thread that may take its
// time to unmap them: unmapping a large mapping takes a tenth of a second per
// GiB, which neither the sockets monitor nor the frame loop may wait for. Not
// locked: its owner serialises the calls.
class UnmapQueue {
public:
    // Notes mapping; throws std::bad_alloc when there is no room to note it.
    void add(MemoryMapping mapping) { _waiting.push_back(mapping); }
    bool empty() const { return _waiting.empty(); }
    // Every mapping noted so far, for the caller to unmap.
    std::vector<MemoryMapping> take() noexcept;

    // Unmaps mapping; a large one's pages are freed a piece at a time first.
    static void unmap(MemoryMapping mapping) noexcept;
    static void unmap(const std::vector<MemoryMapping>& mappings) noexcept;

private:
    std::vector<MemoryMapping> _waiting;
};

} // namespace Vorlanex
