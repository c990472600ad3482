#pragma once

#include "protocol/GiveBackSchedule.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorlanex {

// Gives the memory that closed connections held back to the system. The
// allocator keeps what is freed for reuse, and many small requests, or a
// message cut short, leave free memory all over its heaps, which only a trim
// hands back. The trim runs when its schedule says, on a thread of its own,
// so that no connection, and no newcomer, waits for it.
//
// The messages that outgrow their first block come in mappings of their own
// (MessageBuffer), which it takes once they are dropped. As the allocator
// keeps freed blocks under 32 MiB, it keeps the last ones, up to 32 MiB
// together, for the next messages, whose pages are then faulted in already;
// those go back with the next trim. The others are unmapped on its thread:
// a large mapping takes long to unmap, and the thread that drops it (the
// sockets monitor, the frame loop) must not wait.
class MemoryGiveBack {
public:
    using Clock = GiveBackSchedule::Clock;

    // An anonymous mapping.
    struct Mapping {
        void* address = nullptr;
        uint64_t length = 0;
    };

    static constexpr uint64_t keptMappings = 32ull << 20;

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim or unmapping is due; due: the
    // bytes closed connections must have held for a trim to be due; kept:
    // the bytes of mappings kept for the next messages.
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, uint64_t due = GiveBackSchedule::threshold,
                            uint64_t kept = keptMappings);
    // Waits for the trim under way, if one runs; a trim due is not run. The
    // mappings it has are unmapped before it returns.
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
    // A mapping of at least length bytes kept for the next message, the
    // last one first; none (a null address) when it keeps none.
    Mapping reuse(uint64_t length) noexcept;

    // Trims run so far.
    uint64_t given() const;
    // Mappings its thread has unmapped so far.
    uint64_t unmapped() const;

private:
    // Hands mapping to its thread; unmaps it here when that cannot be.
    void unmapLocked(Mapping mapping) noexcept;
    void loop();

    const std::function<void()> _giveBack;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    GiveBackSchedule _schedule;
    uint64_t _given = 0;
    const uint64_t _keepLimit;
    std::vector<Mapping> _kept; // oldest first
    uint64_t _keptBytes = 0;
    std::vector<Mapping> _unmapping; // waiting for its thread
    uint64_t _unmapped = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Vorlanex
