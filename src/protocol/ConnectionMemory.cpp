/*
 * Implements a std::pmr memory resource that serves one connection's allocations from 24
 * size-classed pools, carved from fixed-size chunks taken from _chunks. A request of up to
 * largestBlock bytes with alignment of at most 16 uses the pool of its size. It reuses a freed
 * first-chunk block, then cuts from a listed chunk with room, then cuts from the first chunk's
 * unused space, and last takes a spare or new chunk. Larger or more aligned requests each get
 * their own rounded mapping, with a record in front, on a doubly linked list. A chunk whose blocks
 * are all freed becomes a spare, up to spareChunks, or is unmapped. inUse and kept count the bytes
 * handed out and held idle, and one mutex guards it all.
 */
#include "protocol/ConnectionMemory.h"

#include "protocol/MemoryGiveBack.h"

#include <algorithm>
#include <new>

namespace Vorlanex {

namespace {

// The pools' block sizes, all multiples of 16 so that every block is 16-byte
// aligned: a block is less than twice the bytes it holds (16 at least), and
// at most half as large again from 128 bytes to 4 KiB, where most requests
// and replies fall.
constexpr std::array<uint64_t, 24> blockSizes{16,  32,  48,  64,  80,   96,   112,  128,  192,   256,   320,   384,
                                               448, 512, 768, 1024, 1536, 2048, 3072, 4096, 8192, 16384, 32768, 65536};
static_assert(blockSizes.back() == ConnectionMemory::largestBlock);
// A chunk holds at least 64 bytes ahead of its blocks plus three of the largest blocks, so even
// the 65536-byte pool gets three blocks per chunk.
static_assert(ConnectionMemory::chunkBytes >= 64 + 3 * ConnectionMemory::largestBlock);

// The pool of a block of at most the largest block's bytes.
size_t poolOf(uint64_t bytes)
{
    // lower_bound gives the first size not below bytes. For example, 100 maps to index 6, the 112
    // pool; 113 maps to index 7, the 128 pool; and 0 maps to index 0. Sizes above 65536 would give
    // 24, past the table, so callers test largestBlock first.
    return static_cast<size_t>(std::lower_bound(blockSizes.begin(), blockSizes.end(), bytes) - blockSizes.begin());
}

} // namespace

ConnectionMemory::ConnectionMemory(std::pmr::memory_resource* source) : _chunks(source) {}

ConnectionMemory::~ConnectionMemory()
{
    // With UINT64_MAX, the loop in freeSome runs until no chunk or mapping is left.
    freeSome(UINT64_MAX);
}

std::shared_ptr<ConnectionMemory> ConnectionMemory::create(MemoryGiveBack* giveBack,
                                                           std::pmr::memory_resource* source)
{
    // The deleter does not delete the object. It wraps it in a unique_ptr and passes ownership to
    // giveBack->drop; with no giveBack, the unique_ptr deletes it when the lambda ends.
    return std::shared_ptr<ConnectionMemory>(new ConnectionMemory(source), [giveBack](ConnectionMemory* memory) {
        std::unique_ptr<IDroppedMemory> dropped(memory);
        if (giveBack != nullptr)
            giveBack->drop(std::move(dropped));
    });
}

uint64_t ConnectionMemory::blockBytes(uint64_t bytes)
{
    // A large block reports its whole mapping, record included, which is the same length
    // allocateMappingLocked adds to _inUse.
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

uint64_t ConnectionMemory::kept() const
{
    std::lock_guard lock(_mutex);
    return _kept;
}

uint64_t ConnectionMemory::freeSome(uint64_t bytes)
{
    std::lock_guard lock(_mutex);
    // Free lists, spares and room lists are dropped before anything is unmapped, since their
    // blocks may lie in chunks about to go.
    _pools = {};
    _spare = nullptr;
    _spareCount = 0;
    _kept = 0;
    uint64_t freed = 0;
    // The test freed == 0 makes a call with bytes 0 still free one chunk or mapping when there is
    // one. Chunks go before mappings, each chunk counting chunkBytes, so the total can pass bytes
    // by up to one chunk or mapping.
    while (freed < bytes || freed == 0) {
        if (_mappedChunks != nullptr) {
            freed += chunkBytes;
            unmapLocked(*_mappedChunks);
        } else if (_mappings != nullptr) {
            Mapping* mapping = _mappings;
            _mappings = mapping->next;
            freed += mapping->length;
            _chunks.deallocate(mapping, mapping->length, recordBytes);
        } else {
            break;
        }
    }
    return freed;
}

bool ConnectionMemory::empty() const
{
    std::lock_guard lock(_mutex);
    return _mappedChunks == nullptr && _mappings == nullptr;
}

void* ConnectionMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    std::lock_guard lock(_mutex);
    // Pool blocks promise only 16-byte alignment, so anything needing more, or over largestBlock
    // bytes, gets a mapping of its own.
    if (bytes > largestBlock || alignment > 16)
        return allocateMappingLocked(bytes, alignment);
    const size_t index = poolOf(bytes);
    const uint64_t size = blockSizes[index];
    Pool& pool = _pools[index];
    void* block = nullptr;
    if (pool.firstFree != nullptr) {
        block = pool.firstFree;
        // A free block's first word holds the next free block, so free lists need no memory of
        // their own; the 16-byte minimum block leaves room for that pointer.
        pool.firstFree = *static_cast<void**>(block);
        _kept -= size;
    } else if (pool.room != nullptr) {
        block = cutLocked(*pool.room, size);
    } else if (size > firstLargest || (block = cutFirstLocked(size)) == nullptr) {
        block = cutLocked(takeChunkLocked(index), size);
    }
    // _inUse counts the pool size, not the bytes requested: a request for 100 bytes adds 112.
    _inUse += size;
    return block;
}

void ConnectionMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    std::lock_guard lock(_mutex);
    // This is the same test as in do_allocate, so a block must be freed with the bytes and
    // alignment it was allocated with, or it takes the wrong path.
    if (bytes > largestBlock || alignment > 16) {
        freeMappingLocked(block);
        return;
    }
    const size_t index = poolOf(bytes);
    const uint64_t size = blockSizes[index];
    _inUse -= size;
    _kept += size;
    // Blocks in the first chunk go back to their pool's list; that space is never given back as a
    // chunk.
    if (inFirst(block)) {
        *static_cast<void**>(block) = _pools[index].firstFree;
        _pools[index].firstFree = block;
        return;
    }
    // Chunks are allocated aligned to chunkBytes, so clearing the low bits of a block's address
    // finds its chunk header. This relies on chunkBytes being a power of two.
    auto& chunk = *reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(chunkBytes - 1));
    *static_cast<void**>(block) = chunk.free;
    chunk.free = block;
    // Freeing the last live block retires the chunk. A chunk that was full, and so off its pool's
    // room list, rejoins the list once one of its blocks is freed.
    if (--chunk.live == 0)
        retireLocked(chunk);
    else if (!chunk.listed)
        listLocked(chunk);
}

void* ConnectionMemory::allocateMappingLocked(uint64_t bytes, uint64_t alignment)
{
    // Its block follows its record: aligned as the record is long.
    if (alignment > recordBytes)
        throw std::bad_alloc();
    // The rounded length, not bytes, goes in the record and in _inUse, so freeing knows how much
    // to give back.
    const uint64_t length = MappedChunks::pageRounded(recordBytes + bytes);
    void* memory = _chunks.allocate(length, recordBytes);
    auto* mapping = new (memory) Mapping{_mappings, nullptr, length};
    if (_mappings != nullptr)
        _mappings->previous = mapping;
    _mappings = mapping;
    _inUse += length;
    return static_cast<uint8_t*>(memory) + recordBytes;
}

void ConnectionMemory::freeMappingLocked(void* block)
{
    // The record is found by stepping back recordBytes from the block. When the mapping is first
    // in the list, unlinking moves the list head.
    auto* mapping = reinterpret_cast<Mapping*>(static_cast<uint8_t*>(block) - recordBytes);
    if (mapping->previous != nullptr)
        mapping->previous->next = mapping->next;
    else
        _mappings = mapping->next;
    if (mapping->next != nullptr)
        mapping->next->previous = mapping->previous;
    _inUse -= mapping->length;
    _chunks.deallocate(mapping, mapping->length, recordBytes);
}

void* ConnectionMemory::cutFirstLocked(uint64_t size)
{
    // The first chunk is cut front to back and _firstCut never moves back. A size that would pass
    // firstChunkBytes returns null, and the caller takes a chunk instead.
    if (_firstCut + size > firstChunkBytes)
        return nullptr;
    void* block = _first + _firstCut;
    _firstCut += size;
    return block;
}

bool ConnectionMemory::inFirst(const void* block) const
{
    const auto* address = static_cast<const uint8_t*>(block);
    return address >= _first && address < _first + firstChunkBytes;
}

ConnectionMemory::Chunk& ConnectionMemory::takeChunkLocked(size_t index)
{
    // Spares are used before new chunks. A spare was counted whole in _kept, so taking it removes
    // that count.
    Chunk* chunk = _spare;
    if (chunk != nullptr) {
        _spare = chunk->next;
        --_spareCount;
        _kept -= chunkBytes;
    } else {
        // A new chunk is aligned to its own size so that do_deallocate can find it by masking, and
        // it is linked on the mapped list that freeSome walks.
        chunk = new (_chunks.allocate(chunkBytes, chunkBytes)) Chunk{};
        chunk->nextMapped = _mappedChunks;
        if (_mappedChunks != nullptr)
            _mappedChunks->previousMapped = chunk;
        _mappedChunks = chunk;
    }
    // A spare or new chunk is reset for this pool. Its blocks are cut from recordBytes onward,
    // after its header, and it starts on the pool's room list.
    chunk->free = nullptr;
    chunk->cut = recordBytes;
    chunk->live = 0;
    chunk->pool = static_cast<uint32_t>(index);
    chunk->listed = false;
    listLocked(*chunk);
    return *chunk;
}

void* ConnectionMemory::cutLocked(Chunk& chunk, uint64_t size)
{
    void* block = chunk.free;
    // Freed blocks are reused before the untouched tail of the chunk is cut.
    if (block != nullptr) {
        chunk.free = *static_cast<void**>(block);
        _kept -= size;
    } else {
        block = reinterpret_cast<uint8_t*>(&chunk) + chunk.cut;
        chunk.cut += static_cast<uint32_t>(size);
    }
    ++chunk.live;
    // The test runs after the cut, so it asks whether one more block would still fit. If not, and
    // no freed block remains, the chunk leaves the room list.
    if (chunk.free == nullptr && chunk.cut + size > chunkBytes)
        unlistLocked(chunk);
    return block;
}

void ConnectionMemory::retireLocked(Chunk& chunk)
{
    if (chunk.listed)
        unlistLocked(chunk);
    // Its blocks, all free, were kept: the chunk is kept whole, or goes.
    _kept -= chunk.cut - recordBytes;
    // Up to spareChunks chunks stay mapped for reuse, each counted whole in _kept. chunk.next can
    // carry the spare list because unlisting cleared it.
    if (_spareCount < spareChunks) {
        chunk.next = _spare;
        _spare = &chunk;
        ++_spareCount;
        _kept += chunkBytes;
        return;
    }
    unmapLocked(chunk);
}

void ConnectionMemory::listLocked(Chunk& chunk)
{
    Pool& pool = _pools[chunk.pool];
    chunk.previous = nullptr;
    // Chunks join the front of the list, so the chunk most recently listed is the next one cut.
    chunk.next = pool.room;
    if (pool.room != nullptr)
        pool.room->previous = &chunk;
    pool.room = &chunk;
    chunk.listed = true;
}

void ConnectionMemory::unlistLocked(Chunk& chunk)
{
    Pool& pool = _pools[chunk.pool];
    if (chunk.previous != nullptr)
        chunk.previous->next = chunk.next;
    else
        pool.room = chunk.next;
    if (chunk.next != nullptr)
        chunk.next->previous = chunk.previous;
    chunk.next = nullptr;
    chunk.previous = nullptr;
    chunk.listed = false;
}

void ConnectionMemory::unmapLocked(Chunk& chunk)
{
    if (chunk.previousMapped != nullptr)
        chunk.previousMapped->nextMapped = chunk.nextMapped;
    else
        _mappedChunks = chunk.nextMapped;
    if (chunk.nextMapped != nullptr)
        chunk.nextMapped->previousMapped = chunk.previousMapped;
    // The chunk is returned with the same size and alignment it was allocated with.
    _chunks.deallocate(&chunk, chunkBytes, chunkBytes);
}

} // namespace Vorlanex
