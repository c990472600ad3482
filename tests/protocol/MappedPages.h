#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// Whether the pages that hold length bytes from address are mapped, each of
// them or none of them, as mincore tells: it fails with ENOMEM on the first
// page that is not.
class MappedPages {
public:
    static bool all(const void* address, size_t length)
    {
        const auto [start, bytes] = pagesOf(address, length);
        std::vector<unsigned char> resident(bytes / page());
        return ::mincore(start, bytes, resident.data()) == 0;
    }
    static bool none(const void* address, size_t length)
    {
        const auto [start, bytes] = pagesOf(address, length);
        for (size_t at = 0; at < bytes; at += page()) {
            unsigned char resident = 0;
            if (::mincore(start + at, page(), &resident) == 0 || errno != ENOMEM)
                return false;
        }
        return true;
    }
    static size_t page() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

private:
    static std::pair<uint8_t*, size_t> pagesOf(const void* address, size_t length)
    {
        const auto start = reinterpret_cast<uintptr_t>(address) / page() * page();
        const auto end = (reinterpret_cast<uintptr_t>(address) + length + page() - 1) / page() * page();
        return {reinterpret_cast<uint8_t*>(start), end - start};
    }
};

} // namespace Vorlanex::TestSupport
