#pragma once

#include "protocol/DroppedQueue.h"
#include "protocol/GiveBackSchedule.h"
#include "protocol/IDroppedMemory.h"
#include "protocol/KeptMappings.h"
#include "protocol/MemoryMapping.h"
#include "protocol/UnmapBatch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorlanex {

// Gives the memory that control connections held back to the system, on a
// thread of its own, so that neither the sockets monitor nor the frame loop
// does that work:
// - The messages that outgrow their first block come in mappings of their
//   own (MessageBuffer), which it takes once they are dropped: it keeps them
//   for the next messages (KeptMappings) while they are reused, and unmaps
//   the others, a piece at a time (PiecewiseUnmap).
// - What a connection held when it was dropped (hundreds of thousands of
//   small requests and replies for a client that never reads) is let go
//   here, a piece at a time: by the sockets monitor or the frame loop, it
//   held them up for as long. Once nothing else holds the connection's own
//   memory (ConnectionMemory), where they are, only what they hold apart
//   from it is freed one by one (DroppedQueue); that memory is then
//   unmapped whole, here too, its chunks side by side in one call
//   (UnmapBatch). So little is left to do that it is done within seconds
//   even on a thread that a loaded machine gives a twentieth of a processor.
// - The allocator keeps what is freed for reuse, and a message cut short or
//   what a connection's commands allocated leave free memory in its heaps,
//   which only a trim hands back: one runs when its schedule says
//   (GiveBackSchedule), never while what dropped connections held is being
//   freed, and the mappings kept go back with it. A trim holds each heap
//   while it walks it, and a thread needing that heap meanwhile waits: the
//   connections' small blocks are kept out of the heaps so that it has
//   little to walk.
class MemoryGiveBack {
public:
    using Clock = GiveBackSchedule::Clock;
    using Mapping = MemoryMapping;

    // The mappings kept together, at most: the allocator's own bound for the
    // free memory it keeps at the top of a heap.
    static constexpr uint64_t keptMappings = 256ull << 20;
    // The largest kept: the allocator too gives a block of 32 MiB or more
    // back at once.
    static constexpr uint64_t keptLargest = 32ull << 20;
    // A kept mapping no message took for this long goes.
    static constexpr std::chrono::milliseconds keptIdle{2000};
    // What dropped connections held is freed this much at a time (what one
    // connection may hold), so that mappings to unmap meanwhile do not wait
    // for all of it.
    static constexpr uint64_t droppedPiece = 32ull << 20;
    // The chunks of dropped connections are unmapped once none waits to be
    // freed, or once they reach this much (about what every connection may
    // hold together).
    static constexpr uint64_t batchedChunks = 1ull << 30;

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim, unmapping or drop is due;
    // due: the bytes closed connections must have held for a trim to be due;
    // kept: the bytes of mappings kept for the next messages (none larger
    // than keptLargest); idle: how long one is kept unused.
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, uint64_t due = GiveBackSchedule::threshold,
                            uint64_t kept = keptMappings, std::chrono::milliseconds idle = keptIdle);
    // Waits for the work under way, if any; a trim due is not run. What it
    // still has is unmapped and freed before it returns.
    ~MemoryGiveBack();
    MemoryGiveBack(const MemoryGiveBack&) = delete;
    MemoryGiveBack& operator=(const MemoryGiveBack&) = delete;

    // The one every connection of the program tells.
    static MemoryGiveBack& shared();

    // A connection that held at most bytes at once has closed.
    void closed(uint64_t bytes);

    // Takes a mapping no message uses any more: kept for the next message,
    // or unmapped on its thread (here, at once, when no thread can be had).
    void release(Mapping mapping) noexcept;
    // A kept mapping of wanted bytes (whole pages) for a message that takes
    // them all at once, cut from the shortest kept that holds them when that
    // is at most twice as long; none (a null address) otherwise.
    Mapping reuse(uint64_t wanted) noexcept;
    // Whether reuse(wanted) would give one now.
    bool keeps(uint64_t wanted) const;

    // Takes what a dropped connection held, freed on its thread (here, at
    // once, when no thread can be had).
    void drop(std::unique_ptr<IDroppedMemory> dropped) noexcept;
    // The same for the items of a queue, each counted at cost; items is left
    // empty, and owner, what their memory comes from, is let go once they
    // are freed. With apart, once nothing but what was dropped holds owner,
    // which then goes back whole, those that hold nothing apart from it are
    // left in it (see DroppedQueue).
    template <typename Items>
    void drop(Items& items, typename DroppedQueue<Items>::Cost cost, std::shared_ptr<void> owner = nullptr,
              typename DroppedQueue<Items>::Apart apart = nullptr) noexcept;

    // Trims run so far.
    uint64_t given() const;
    // Mappings its thread has unmapped so far.
    uint64_t unmapped() const;
    // The bytes of the mappings kept for the next messages now.
    uint64_t kept() const;
    // What dropped connections held, handed over so far, and freed so far
    // (each a whole queue, or a connection's memory, once its chunks are
    // unmapped).
    uint64_t dropped() const;
    uint64_t freed() const;
    // The connections closed before the last trim that has ended began: those
    // it has given all back for.
    uint64_t served() const;

private:
    // The holder of owner for the queues dropped from it (null for none),
    // one for all of them; throws std::bad_alloc when none can be made.
    DroppedOwner heldFor(std::shared_ptr<void> owner);
    // Hands mapping to its thread; unmaps it here when that cannot be.
    void unmapLocked(Mapping mapping) noexcept;
    // Starts its thread if it has none; false when none can be had.
    bool runningLocked() noexcept;
    void loop();
    // Frees a piece of what dropped connections held, the chunks it unmaps
    // noted in the batch; the lock is let go meanwhile.
    void freePiece(std::unique_lock<std::mutex>& lock);
    // Unmaps the chunks noted; what they were freed from counts as freed.
    void unmapBatch(std::unique_lock<std::mutex>& lock);

    const std::function<void()> _giveBack;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    GiveBackSchedule _schedule;
    uint64_t _given = 0;
    KeptMappings _kept;
    std::vector<Mapping> _unmapping; // waiting for its thread
    uint64_t _unmapped = 0;
    std::deque<std::unique_ptr<IDroppedMemory>> _dropped; // waiting for its thread
    std::unique_ptr<IDroppedMemory> _freeing; // the one its thread frees, touched there only
    UnmapBatch _batch; // touched by its thread only
    // The holders of what dropped queues came from, while any is dropped.
    struct Held {
        const void* owner;
        std::weak_ptr<const std::shared_ptr<void>> holder;
    };
    std::vector<Held> _owners;
    uint64_t _droppedCount = 0;
    uint64_t _freedCount = 0;
    uint64_t _batchedCount = 0; // freed, its chunks in the batch
    uint64_t _closures = 0; // connections closed so far
    uint64_t _served = 0;
    bool _stopping = false;
    std::thread _thread;
};

template <typename Items>
void MemoryGiveBack::drop(Items& items, typename DroppedQueue<Items>::Cost cost, std::shared_ptr<void> owner,
                          typename DroppedQueue<Items>::Apart apart) noexcept
{
    if (items.empty())
        return;
    try {
        drop(std::make_unique<DroppedQueue<Items>>(items, cost, heldFor(std::move(owner)), apart));
    } catch (const std::exception&) {
        // No room to hand them over: they are freed here.
        items.clear();
    }
}

} // namespace Vorlanex
