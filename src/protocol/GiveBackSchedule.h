#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace Vorlanex {

// When the memory that closed connections held is given back, as the
// give-back's thread asks it. A trim walks every heap, and takes long while
// they are cut into small pieces: so one trim serves every connection that
// closed until none has for the gathering time, and never runs while the
// heaps are being freed.
// - A trim is due once the connections closed since the last one began held
//   at least the threshold between them, each counted at the most it held.
// - It runs once none has closed for the gathering time, and at the latest
//   the longest gathering after they reached the threshold; those that close
//   while a trim runs are served by the next, timed from that trim's end.
class GiveBackSchedule {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr uint64_t threshold = 16ull << 20;
    static constexpr std::chrono::milliseconds gathering{250};
    // However often connections close, a trim due waits no longer than this.
    static constexpr std::chrono::milliseconds longestGathering = 8 * gathering;

    // due: the bytes closed connections must have held for a trim to be due.
    explicit GiveBackSchedule(uint64_t due = threshold) : _due(due) {}

    // A connection that held at most bytes at once closed at now.
    void closed(uint64_t bytes, Clock::time_point now);
    // When the next trim is to run: nullopt while none is due, or one runs.
    std::optional<Clock::time_point> trimAt() const;
    // A trim begins: it serves every connection closed so far.
    void started();
    // The trim that began has ended at now.
    void ended(Clock::time_point now);

private:
    bool due() const { return _freed >= _due; }

    const uint64_t _due;
    uint64_t _freed = 0; // held by the connections closed since the last trim began
    bool _running = false;
    Clock::time_point _quietSince{}; // the last closure, or the end of the last trim
    // The latest a trim due may wait until: the longest gathering after the
    // closures since the last trim reached the threshold, or after the last
    // trim's end (for those that closed while it ran).
    Clock::time_point _latest{};
};

} // namespace Vorlanex
