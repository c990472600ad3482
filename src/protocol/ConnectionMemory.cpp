#include "protocol/ConnectionMemory.h"

#include "protocol/MemoryGiveBack.h"

#include <algorithm>
#include <new>

namespace Vorlanex {

namespace {

// The pools' block sizes: each at most half as large again as the one before
// (a quarter of a power of two from 128 bytes to 4 KiB), and all multiples
// of 16, so that every block is 16-byte aligned.
constexpr std::array<uint64_t, 24> blockSizes{16,  32,  48,  64,  80,   96,   112,  128,  192,   256,   320,   384,
                                               448, 512, 768, 1024, 1536, 2048, 3072, 4096, 8192, 16384, 32768, 65536};
static_assert(blockSizes.back() == ConnectionMemory::largestBlock);

// The pool of a block of at most the largest block's bytes.
size_t poolOf(uint64_t bytes)
{
    return static_cast<size_t>(std::lower_bound(blockSizes.begin(), blockSizes.end(), bytes) - blockSizes.begin());
}

// What a pool maps at a time: 64 of its blocks, within 64 KiB and 1 MiB.
uint64_t chunkBytes(uint64_t block)
{
    return std::clamp<uint64_t>(64 * block, 64 << 10, 1 << 20);
}

} // namespace

ConnectionMemory::ConnectionMemory(std::pmr::memory_resource* source) : _chunks(source) {}

ConnectionMemory::~ConnectionMemory()
{
    while (_mappings != nullptr)
        unmapLocked(_mappings);
}

std::shared_ptr<ConnectionMemory> ConnectionMemory::create(MemoryGiveBack* giveBack,
                                                           std::pmr::memory_resource* source)
{
    return std::shared_ptr<ConnectionMemory>(new ConnectionMemory(source), [giveBack](ConnectionMemory* memory) {
        std::unique_ptr<IDroppedMemory> dropped(memory);
        if (giveBack != nullptr)
            giveBack->drop(std::move(dropped));
    });
}

uint64_t ConnectionMemory::blockBytes(uint64_t bytes)
{
    if (bytes > largestBlock)
        return MappedChunks::pageRounded(recordBytes + bytes);
    return blockSizes[poolOf(bytes)];
}

uint64_t ConnectionMemory::mapped() const
{
    std::lock_guard lock(_mutex);
    return _chunks.mapped();
}

uint64_t ConnectionMemory::inUse() const
{
    std::lock_guard lock(_mutex);
    return _inUse;
}

uint64_t ConnectionMemory::freeSome(uint64_t bytes)
{
    std::lock_guard lock(_mutex);
    _pools = {};
    uint64_t freed = 0;
    while (_mappings != nullptr && (freed < bytes || freed == 0)) {
        freed += _mappings->length;
        unmapLocked(_mappings);
    }
    return freed;
}

bool ConnectionMemory::empty() const
{
    std::lock_guard lock(_mutex);
    return _mappings == nullptr;
}

void* ConnectionMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    std::lock_guard lock(_mutex);
    if (bytes > largestBlock || alignment > 16) {
        // A mapping of its own, its blocks aligned as its record is long.
        if (alignment > recordBytes)
            throw std::bad_alloc();
        const uint64_t length = MappedChunks::pageRounded(recordBytes + bytes);
        uint8_t* block = mapLocked(length);
        _inUse += length;
        return block;
    }
    Pool& pool = _pools[poolOf(bytes)];
    const uint64_t size = blockSizes[poolOf(bytes)];
    if (pool.free != nullptr) {
        void* block = pool.free;
        pool.free = *static_cast<void**>(block);
        _inUse += size;
        return block;
    }
    if (static_cast<uint64_t>(pool.end - pool.cut) < size) {
        // What is left of the last chunk, less than a block, stays unused.
        const uint64_t length = chunkBytes(size);
        pool.cut = mapLocked(length);
        pool.end = pool.cut - recordBytes + length;
    }
    void* block = pool.cut;
    pool.cut += size;
    _inUse += size;
    return block;
}

void ConnectionMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    std::lock_guard lock(_mutex);
    if (bytes > largestBlock || alignment > 16) {
        auto* mapping = reinterpret_cast<Mapping*>(static_cast<uint8_t*>(block) - recordBytes);
        _inUse -= mapping->length;
        unmapLocked(mapping);
        return;
    }
    Pool& pool = _pools[poolOf(bytes)];
    *static_cast<void**>(block) = pool.free;
    pool.free = block;
    _inUse -= blockSizes[poolOf(bytes)];
}

uint8_t* ConnectionMemory::mapLocked(uint64_t length)
{
    void* memory = _chunks.allocate(length, recordBytes);
    auto* mapping = new (memory) Mapping{_mappings, nullptr, length};
    if (_mappings != nullptr)
        _mappings->previous = mapping;
    _mappings = mapping;
    return static_cast<uint8_t*>(memory) + recordBytes;
}

void ConnectionMemory::unmapLocked(Mapping* mapping)
{
    if (mapping->previous != nullptr)
        mapping->previous->next = mapping->next;
    else
        _mappings = mapping->next;
    if (mapping->next != nullptr)
        mapping->next->previous = mapping->previous;
    _chunks.deallocate(mapping, mapping->length, recordBytes);
}

} // namespace Vorlanex
