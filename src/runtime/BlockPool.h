#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace Vorlanex {

// Large blocks kept between uses, so that the buffers one load frees serve the
// next load without fresh pages to fault in, whatever their size (the
// allocator maps every block of 32 MiB or more afresh). Bounded in bytes, and
// a block that no one takes for a while is freed, so an idle program gives
// the memory back. Thread-safe: blocks are taken on one thread and given back
// on another.
class BlockPool {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        size_t heldBytes = 0;        // held between uses at most
        size_t smallest = 0;         // smaller blocks come and go through the allocator
        Clock::duration idleAfter{}; // a held block nobody takes in this time is freed
    };

    struct Block {
        uint8_t* data = nullptr; // null when the memory could not be had
        size_t size = 0;         // usable bytes, at least those asked for
    };

    struct Counts {
        uint64_t created = 0;   // blocks obtained from the allocator
        uint64_t reused = 0;    // takes served by a held block
        uint64_t freed = 0;     // blocks handed back to the allocator
        uint64_t idleFreed = 0; // of those, blocks freed for waiting too long
        size_t heldBytes = 0;
        size_t heldBlocks = 0;
        uint64_t timerTurns = 0; // times the idle-release thread looked at the held blocks
    };

    explicit BlockPool(const Limits& limits);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of at least size bytes: the smallest held one that is no more
    // than twice as large, else a new one. A held block that fits is handed
    // out once: it leaves the pool.
    Block take(size_t size);
    // Keeps the block for a later take; the oldest held blocks are freed when
    // keeping it would pass the limit, and a block larger than the limit is
    // freed at once.
    void giveBack(Block block);
    // Frees the blocks given back before now - idleAfter; what the pool's
    // timer runs. Returns the bytes freed.
    size_t releaseIdle(Clock::time_point now);

    const Limits& limits() const { return _limits; }
    Counts counts() const;

private:
    struct Held {
        Block block;
        Clock::time_point since;
    };

    Block create(size_t size);
    void destroy(Block block);
    void timerLoop();

    const Limits _limits;
    mutable std::mutex _mutex;
    std::condition_variable _timerWake;
    std::list<Held> _held; // oldest first
    Counts _counts;
    bool _stopping = false;
    bool _timerRunning = false;
    // The release the timer sleeps until; min() while it is not asleep, as it
    // looks at the held blocks again before it sleeps.
    Clock::time_point _timerDue = Clock::time_point::min();
    std::thread _timer; // runs while blocks are held
};

} // namespace Vorlanex
