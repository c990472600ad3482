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
// it for seconds. Here they come from pools of blocks of a few sizes, cut
// from chunks mapped for the connection alone: freeing a block puts it back
// in its pool, which keeps it for the connection's next blocks (so it holds
// at most what its hold limit lets it hold at once), and the chunks are
// unmapped, on the give-back's thread, once the last holder of its blocks
// lets the connection's memory go. A block larger than the largest pool's
// is a mapping of its own, unmapped as it is freed.
//
// Not std::pmr::unsynchronized_pool_resource: it keeps its chunks' records in
// vectors taken from its upstream, and a refusal there (the system out of
// memory) left it broken. Here nothing but the chunks is ever asked for, and
// a refusal changes nothing.
class ConnectionMemory final : public std::pmr::memory_resource, public IDroppedMemory {
public:
    // The largest block its pools serve.
    static constexpr uint64_t largestBlock = 64 * 1024;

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

    // Bytes mapped for it now.
    uint64_t mapped() const;
    // What the blocks handed out and not yet given back take in it.
    uint64_t inUse() const;

    // Unmaps its chunks, about bytes of them: nothing may hold a block of it
    // any more.
    uint64_t freeSome(uint64_t bytes) override;
    bool empty() const override;

private:
    static constexpr size_t poolCount = 24;
    // Each mapping starts with its record; blocks follow, 16-byte aligned.
    struct Mapping {
        Mapping* next;
        Mapping* previous;
        uint64_t length;
    };
    static constexpr uint64_t recordBytes = 64;
    struct Pool {
        void* free = nullptr; // blocks given back, each holding the next
        uint8_t* cut = nullptr; // the rest of its last chunk
        uint8_t* end = nullptr;
    };

    explicit ConnectionMemory(std::pmr::memory_resource* source);

    // Throws std::bad_alloc, changing nothing, when the system maps no more.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    // A new mapping of length bytes, its record linked in: where its blocks
    // start.
    uint8_t* mapLocked(uint64_t length);
    void unmapLocked(Mapping* mapping);

    // The monitor thread, the connection's job, the main thread and the
    // give-back's thread all take and free its blocks.
    mutable std::mutex _mutex;
    MappedChunks _chunks;
    std::array<Pool, poolCount> _pools{};
    Mapping* _mappings = nullptr;
    uint64_t _inUse = 0;
};

} // namespace Vorlanex
