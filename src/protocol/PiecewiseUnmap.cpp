#include "protocol/PiecewiseUnmap.h"

#include <sys/mman.h>

#include <algorithm>

namespace Vorlanex {

void PiecewiseUnmap::unmap(MemoryMapping mapping) noexcept
{
    auto* address = static_cast<uint8_t*>(mapping.address);
    // Only mappings larger than a piece are freed in steps, the last one shorter: 40 MiB goes as
    // 16, 16 and 8 MiB.
    if (mapping.length > piece) {
        for (uint64_t done = 0; done < mapping.length; done += piece)
            ::madvise(address + done, std::min(piece, mapping.length - done), MADV_DONTNEED);
    }
    ::munmap(mapping.address, mapping.length);
}

void PiecewiseUnmap::unmap(const std::vector<MemoryMapping>& mappings) noexcept
{
    for (const MemoryMapping& mapping : mappings)
        unmap(mapping);
}

} // namespace Vorlanex
