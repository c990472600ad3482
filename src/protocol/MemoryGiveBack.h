#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Vorlanex {

// Gives the memory that closed connections held back to the system. The
// allocator keeps what is freed for reuse, and many small requests, or a
// message cut short, leave free memory all over its heaps, which only a trim
// hands back. A trim walks every heap, and takes long while they are cut into
// small pieces: so one trim serves every connection that closed until none
// has for the gathering time, and it runs on a thread of its own, so that no
// connection, and no newcomer, waits for it.
//
// A trim is due once the connections closed since the last one held at least
// the threshold between them, each counted at the most it held at once.
class MemoryGiveBack {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr uint64_t threshold = 16ull << 20;
    static constexpr std::chrono::milliseconds gathering{250};

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim is due.
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, Clock::duration gather = gathering);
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
    const Clock::duration _gather;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    uint64_t _freed = 0; // held by the connections closed since the last trim began
    uint64_t _closures = 0;
    uint64_t _given = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Vorlanex
