#pragma once

#include "protocol/GiveBackSchedule.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Vorlanex {

// Gives the memory that closed connections held back to the system. The
// allocator keeps what is freed for reuse, and many small requests, or a
// message cut short, leave free memory all over its heaps, which only a trim
// hands back. The trim runs when its schedule says, on a thread of its own,
// so that no connection, and no newcomer, waits for it.
class MemoryGiveBack {
public:
    using Clock = GiveBackSchedule::Clock;

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim is due; due: the bytes closed
    // connections must have held for a trim to be due.
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, uint64_t due = GiveBackSchedule::threshold);
    // Waits for the trim under way, if one runs; a trim due is not run.
    ~MemoryGiveBack();
    MemoryGiveBack(const MemoryGiveBack&) = delete;
    MemoryGiveBack& operator=(const MemoryGiveBack&) = delete;

    // The one every connection of the program tells.
    static MemoryGiveBack& shared();

    // A connection that held at most bytes at once has closed.
    void closed(uint64_t bytes);

    // Trims run so far.
    uint64_t given() const;

private:
    void loop();

    const std::function<void()> _giveBack;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    GiveBackSchedule _schedule;
    uint64_t _given = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Vorlanex
