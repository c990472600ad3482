#pragma once

#include <cstdint>

namespace Vorlanex {

// An anonymous mapping of the process, as mmap returned it.
struct MemoryMapping {
    void* address = nullptr;
    uint64_t length = 0;
};

} // namespace Vorlanex
