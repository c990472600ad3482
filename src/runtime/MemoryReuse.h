#pragma once

namespace Vorlanex {

// Has the allocator keep the large blocks freed by what the program does not
// allocate itself (the plug-ins' fields, the GL driver's copies of textures)
// for the next ones, instead of handing them back to the system and faulting
// fresh pages in for every load. It reaches only blocks under 32 MiB; the data
// road's own buffers of any size wait in its BlockPool. Call once, before any
// thread.
void reuseLargeBlocks();

} // namespace Vorlanex
