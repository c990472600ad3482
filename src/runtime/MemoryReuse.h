#pragma once

namespace Vorlanex {

// Has the allocator keep the large blocks the data road frees (loaded fields,
// data sets, textures' copies) for the next ones, instead of handing them
// back to the system and faulting fresh pages in for every load: browsing
// from day to day then reuses the same memory. Call once, before any thread.
void reuseLargeBlocks();

} // namespace Vorlanex
