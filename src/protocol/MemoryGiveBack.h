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
    using Now = std::function<Clock::time_point()>;

    static constexpr uint64_t threshold = 16ull << 20;
    static constexpr std::chrono::milliseconds gathering{250};
    // However often connections close, a trim due waits no longer than this.
    static constexpr std::chrono::milliseconds longestGathering = 8 * gathering;

    // giveBack is the trim (malloc_trim by default), run on the object's own
    // thread, which starts when the first trim is due. now is the clock the
    // gathering is timed with; due: the bytes closed connections must have
    // held for a trim to be due (threshold by default).
    explicit MemoryGiveBack(std::function<void()> giveBack = {}, Now now = Clock::now, uint64_t due = threshold);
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

    // Has the thread act on the clock's time and on the closures so far, and
    // returns once it waits again (a trim that was due has then run). A clock
    // other than the steady one does not wake the thread when it moves.
    void catchUp();

private:
    void loop();
    // Waits until done() or the clock reaches deadline; false on the deadline.
    template <typename Done>
    bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done);
    void settled();

    const std::function<void()> _giveBack;
    const Now _now;
    const uint64_t _due;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _waiting;
    uint64_t _freed = 0; // held by the connections closed since the last trim began
    uint64_t _closures = 0;
    uint64_t _given = 0;
    uint64_t _catchUps = 0;
    uint64_t _caughtUp = 0; // catch-ups asked before the thread last went to wait
    bool _stopping = false;
    std::thread _thread;
};

} // namespace Vorlanex
