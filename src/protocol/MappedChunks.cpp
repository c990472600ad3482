/*
 * Rounds every size to whole pages and takes blocks from mmap, or from the source with the rounded
 * length. Blocks go back through the thread's unmap batch, or through munmap when the batch does
 * not take them. _mapped counts the rounded bytes either way.
 */
#include "protocol/MappedChunks.h"

#include "protocol/UnmapBatch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace Vorlanex {

uint64_t MappedChunks::pageRounded(uint64_t bytes)
{
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 bytes gives (5000 + 4095) / 4096 = 2 pages, so 8192.
    return (bytes + page - 1) / page * page;
}

void* MappedChunks::do_allocate(std::size_t bytes, std::size_t alignment)
{
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // A zero-byte request still takes one page, and do_deallocate rounds the same way, so the
    // lengths match.
    const uint64_t length = pageRounded(bytes == 0 ? 1 : bytes);
    if (_source != nullptr) {
        void* block = _source->allocate(length, alignment);
        _mapped += length;
        return block;
    }
    // A connection's chunks are aligned to their length, past a page: mapped
    // with room to spare, the rest unmapped on both sides.
    const uint64_t spare = alignment > page ? alignment - page : 0;
    void* mapping = ::mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<uint8_t*>(mapping);
    auto* block = start;
    if (spare > 0) {
        const auto address = reinterpret_cast<uintptr_t>(start);
        // The distance up to the next multiple of alignment, which is 0 when start is already
        // aligned.
        block = start + ((alignment - address % alignment) % alignment);
        if (block > start)
            ::munmap(start, static_cast<size_t>(block - start));
        if (uint8_t* end = block + length; end < start + length + spare)
            ::munmap(end, static_cast<size_t>(start + length + spare - end));
    }
    _mapped += length;
    return block;
}

void MappedChunks::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    const uint64_t length = pageRounded(bytes == 0 ? 1 : bytes);
    if (_source != nullptr)
        _source->deallocate(block, length, alignment);
    // On the give-back's thread it goes with its neighbours, in one call.
    else if (!UnmapBatch::note({block, length}))
        ::munmap(block, length);
    // Reduced even when the block went to the batch and is still mapped.
    _mapped -= length;
}

} // namespace Vorlanex
