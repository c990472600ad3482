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
// so that no connection, and no newcomer, waits for it. The same thread
// unmaps the large messages' mappings once they are dropped.
class MemoryGiveBack {
public:
    using Clock = GiveBackSchedule::Clock;

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim is due or the first mapping
    // comes; due: the bytes closed connections must have held for a trim to
    // be due.
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, uint64_t due = GiveBackSchedule::threshold);
    // Waits for the trim under way, if one runs; a trim due is not run. The
    // mappings handed to it are unmapped before it returns.
    ~MemoryGiveBack();
    MemoryGiveBack(const MemoryGiveBack&) = delete;
    MemoryGiveBack& operator=(const MemoryGiveBack&) = delete;

    // The one every connection of the program tells.
    static MemoryGiveBack& shared();

    // A connection that held at most bytes at once has closed.
    void closed(uint64_t bytes);

    // Unmaps the anonymous mapping of length bytes at address on its thread:
    // a large one takes long, and the thread dropping it (the sockets monitor,
    // the frame loop) must not wait. Here at once when no thread can be had.
    void unmap(void* address, uint64_t length) noexcept;

    // Trims run so far.
    uint64_t given() const;
    // Mappings its thread has unmapped so far.
    uint64_t unmapped() const;

private:
    struct Mapping {
        void* address;
        uint64_t length;
    };

    void loop();

    const std::function<void()> _giveBack;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    GiveBackSchedule _schedule;
    uint64_t _given = 0;
    std::vector<Mapping> _mappings; // waiting to be unmapped
    uint64_t _unmapped = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Vorlanex
