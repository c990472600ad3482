#include "runtime/MemoryReuse.h"

#include <malloc.h>

namespace Vorlanex {

namespace {

// Blocks under this size come from the allocator's heaps, where a freed one
// serves the next request, rather than from pages mapped and unmapped for
// each. It is glibc's largest threshold: a block of 32 MiB or more (a 4096 x
// 2048 float field and up) is mapped afresh whatever is set here.
constexpr int kMapThreshold = 32 << 20;
// Free memory at the top of a heap is given back only beyond this much, so
// that the blocks of one load wait there for the next.
constexpr int kTrimThreshold = 256 << 20;

} // namespace

void reuseLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace Vorlanex
