#pragma once

#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace Vorlanex::TestSupport {

// Whether a block in a mapping that the code under test made itself is still
// mapped. Once the mapping is unmapped another thread of the process may map
// something at its address, so whether the address is mapped says nothing of
// the unmap: a mark written in the block beforehand does, as nothing else
// holds it. It is read through the kernel, which fails rather than faults on
// an address no longer mapped.
class MappedPages {
public:
    // Writes the mark over the first bytes of block (8 of them), which the
    // caller owns.
    static void mark(void* block)
    {
        const uint64_t written = value();
        std::memcpy(block, &written, sizeof written);
    }
    // Whether block still holds the mark: false once its page is unmapped,
    // whatever has been mapped there since.
    static bool marked(const void* block)
    {
        uint64_t found = 0;
        iovec local{&found, sizeof found};
        iovec remote{const_cast<void*>(block), sizeof found};
        return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof found) &&
               found == value();
    }

private:
    static uint64_t value()
    {
        static const uint64_t drawn = [] {
            std::random_device random;
            return uint64_t{random()} << 32 | random();
        }();
        return drawn;
    }
};

} // namespace Vorlanex::TestSupport
