#include "protocol/UnmapQueue.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace Vorlanex {

namespace {

// Unmapping a large mapping at once holds the process's memory map while its
// pages are freed (a tenth of a second for 1 GiB), and a thread that maps
// memory meanwhile, as the sockets monitor does when a message starts or
// grows, waits for it. Its pages are freed a piece at a time first, which
// lets such a thread in between two pieces, and the mapping then goes empty.
constexpr uint64_t freedPiece = 16ull << 20;

} // namespace

std::vector<MemoryMapping> UnmapQueue::take() noexcept
{
    std::vector<MemoryMapping> waiting;
    waiting.swap(_waiting);
    return waiting;
}

void UnmapQueue::unmap(MemoryMapping mapping) noexcept
{
    auto* address = static_cast<uint8_t*>(mapping.address);
    if (mapping.length > freedPiece) {
        for (uint64_t done = 0; done < mapping.length; done += freedPiece)
            ::madvise(address + done, std::min(freedPiece, mapping.length - done), MADV_DONTNEED);
    }
    ::munmap(mapping.address, mapping.length);
}

void UnmapQueue::unmap(const std::vector<MemoryMapping>& mappings) noexcept
{
    for (const MemoryMapping& mapping : mappings)
        unmap(mapping);
}

} // namespace Vorlanex
