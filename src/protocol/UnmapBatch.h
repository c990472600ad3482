#pragma once

#include "protocol/MemoryMapping.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorlanex {

// The chunks of dropped connections' memory, unmapped together by the
// give-back's thread. Every unmapping call makes each processor that runs
// the program drop what it caches of the program's mappings, which costs
// about as much for one page as for a megabyte (a fifth of a millisecond on
// a virtual machine, more while the program's other threads keep its
// processors busy): nineteen connections that never read held ten
// thousand chunks of 64 KiB, seconds of the thread's time, which a loaded
// machine stretched to a minute. Chunks mapped one after the other mostly
// lie side by side, so each run of neighbours goes in one call.
//
// While a batch is open on a thread, MappedChunks notes there what it is
// given back on that thread, rather than unmapping it at once. Not locked:
// one thread fills and unmaps it.
class UnmapBatch {
public:
    UnmapBatch() = default;
    // Unmaps what is still noted.
    ~UnmapBatch() { unmap(); }
    UnmapBatch(const UnmapBatch&) = delete;
    UnmapBatch& operator=(const UnmapBatch&) = delete;

    // Opens batch on the calling thread for its lifetime.
    class Open {
    public:
        explicit Open(UnmapBatch& batch) noexcept;
        ~Open();
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

    private:
        UnmapBatch* const _previous;
    };

    // Notes mapping in the batch open on the calling thread; false when none
    // is open, or it has no room to note it: the caller unmaps it.
    static bool note(MemoryMapping mapping) noexcept;

    bool empty() const { return _noted.empty(); }
    uint64_t bytes() const { return _bytes; }
    // Unmaps every mapping noted, each run of neighbours in one go; the runs.
    size_t unmap() noexcept;

private:
    // Sorts mappings by address and joins each run of neighbours into its
    // first; the runs' count.
    static size_t join(std::vector<MemoryMapping>& mappings) noexcept;

    std::vector<MemoryMapping> _noted;
    uint64_t _bytes = 0;
};

} // namespace Vorlanex
