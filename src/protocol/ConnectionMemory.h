#pragma once

#include "protocol/IDroppedMemory.h"
#include "protocol/MappedChunks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>

namespace Vorlanex {

class MemoryGiveBack;

// The memory of one control connection's small blocks: its requests, its
// replies waiting to be written and their records. A client that never reads
// leaves hundreds of thousands of them; in the allocator's shared heaps they
// would be freed on the threads that drop them, and the trim that gives the
// heaps back afterwards holds each heap while it walks them, so that the
// sockets monitor and the frame loop, needing a heap meanwhile, waited for
// it for seconds. Here they come from pools of blocks of a few sizes, mapped
// for the connection alone, and what is left is unmapped, on the give-back's
// thread, once the last holder of its blocks lets the connection's memory go.
//
// A pool cuts its blocks from chunks of 256 KiB; a block freed goes back to
// its chunk, for the pool's next block. A chunk whose blocks are all free
// leaves its pool: two are kept for whichever pool needs a chunk next, the
// others are unmapped, so that what the connection maps follows what it holds
// now, not the most it ever held of each size. What it keeps free (blocks
// given back and chunks kept) is told by kept(): the connection counts it
// against its hold past an allowance, so that blocks freed in chunks a few
// live ones keep mapped cannot make it map more than it may hold.
// Its first blocks (the records of an idle connection, its first small
// requests) come from a small first chunk, part of the object, that every
// pool cuts from, so that a connection that stays small maps nothing (a
// connection made and dropped for each input of the protocol's fuzzer, say).
// A block larger than the largest pool's is a mapping of its own, unmapped
// as it is freed.
//
// Not std::pmr::unsynchronized_pool_resource: it keeps its chunks' records in
// vectors taken from its upstream, and a refusal there (the system out of
// memory) left it broken. Here nothing but the chunks is ever asked for, and
// a refusal changes nothing.
class ConnectionMemory final : public std::pmr::memory_resource, public IDroppedMemory {
public:
    // The largest block its pools serve.
    static constexpr uint64_t largestBlock = 64 * 1024;
    // What a pool maps at a time: aligned to its length, so that a block
    // finds its chunk from its address, and three of the largest blocks
    // long, so that what a chunk cannot cut into is a quarter of it at most.
    static constexpr uint64_t chunkBytes = 256 * 1024;
    // The first chunk, part of the object, and the largest block cut from
    // it.
    static constexpr uint64_t firstChunkBytes = 16 * 1024;
    static constexpr uint64_t firstLargest = 2 * 1024;
    // Chunks whose blocks are all free kept for the next pool that needs one.
    static constexpr size_t spareChunks = 2;

    // Shared by whoever holds its blocks (the connection, a long command
    // outliving it, what the connection left when dropped). The last holder
    // to let it go hands it to giveBack, which unmaps its chunks on its
    // thread; without a give-back they are unmapped there and then. source,
    // when given, stands for the system's mappings (tests).
    static std::shared_ptr<ConnectionMemory> create(MemoryGiveBack* giveBack,
                                                    std::pmr::memory_resource* source = nullptr);
    // What a block of bytes takes in it: its pool's block size, or whole
    // pages past the largest.
    static uint64_t blockBytes(uint64_t bytes);

    ~ConnectionMemory() override;
    ConnectionMemory(const ConnectionMemory&) = delete;
    ConnectionMemory& operator=(const ConnectionMemory&) = delete;

    // Bytes mapped for it now, its first chunk aside.
    uint64_t mapped() const;
    // What the blocks handed out and not yet given back take in it.
    uint64_t inUse() const;
    // What it keeps free for its next blocks: the blocks given back and the
    // chunks kept whole. The rest of what it maps past its blocks in use is
    // the parts of its chunks not cut into yet, whose pages are never
    // touched.
    uint64_t kept() const;

    // Unmaps its chunks, about bytes of them: nothing may hold a block of it
    // any more.
    uint64_t freeSome(uint64_t bytes) override;
    bool empty() const override;

private:
    static constexpr size_t poolCount = 24;
    static constexpr uint64_t recordBytes = 64;
    // The record at the start of each chunk; its blocks follow, 16-byte
    // aligned.
    struct Chunk {
        Chunk* next = nullptr; // among its pool's chunks with room, or the spare ones
        Chunk* previous = nullptr;
        Chunk* nextMapped = nullptr; // among all the chunks mapped
        Chunk* previousMapped = nullptr;
        void* free = nullptr; // its blocks given back, each holding the next
        uint32_t cut = 0;     // its bytes cut into blocks so far, its record included
        uint32_t live = 0;    // its blocks handed out
        uint32_t pool = 0;
        bool listed = false; // among its pool's chunks with room
    };
    static_assert(sizeof(Chunk) <= recordBytes);
    // A block of its own mapping follows the mapping's record.
    struct Mapping {
        Mapping* next;
        Mapping* previous;
        uint64_t length;
    };
    struct Pool {
        Chunk* room = nullptr;     // chunks with a free block or room to cut one
        void* firstFree = nullptr; // its blocks given back to the first chunk
    };

    explicit ConnectionMemory(std::pmr::memory_resource* source);

    // Throws std::bad_alloc, changing nothing, when the system maps no more,
    // and for an alignment over 64 bytes.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    void* allocateMappingLocked(uint64_t bytes, uint64_t alignment);
    void freeMappingLocked(void* block);
    // A block of the first chunk; null when it has no room for size bytes
    // more.
    void* cutFirstLocked(uint64_t size);
    bool inFirst(const void* block) const;
    // A chunk for pool index, kept or newly mapped, among the pool's chunks
    // with room.
    Chunk& takeChunkLocked(size_t index);
    void* cutLocked(Chunk& chunk, uint64_t size);
    // Chunk's blocks are all free: kept or unmapped.
    void retireLocked(Chunk& chunk);
    void listLocked(Chunk& chunk);
    void unlistLocked(Chunk& chunk);
    void unmapLocked(Chunk& chunk);

    // The monitor thread, the connection's job, the main thread and the
    // give-back's thread all take and free its blocks.
    mutable std::mutex _mutex;
    MappedChunks _chunks;
    std::array<Pool, poolCount> _pools{};
    Chunk* _mappedChunks = nullptr;
    Chunk* _spare = nullptr;
    size_t _spareCount = 0;
    alignas(16) uint8_t _first[firstChunkBytes];
    uint64_t _firstCut = 0;
    Mapping* _mappings = nullptr;
    uint64_t _inUse = 0;
    uint64_t _kept = 0;
};

} // namespace Vorlanex
