#pragma once

#include "SocketTestSupport.h"

#include "protocol/SocketsMonitorImpl.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace SocketTest {

// The time the sockets monitor measures its message rules in, moved on by
// the test alone while it lives; the monitor's own clock comes back however
// the test ends.
//
// The monitor reads the time once as each pass of its loop wakes, and judges
// what the pass read at that time: bytes sent after the time moved on but
// read by a pass that woke before would be dated before it. So a test sends
// only once the monitor has seen the new time: pass returns once the monitor
// has read it, so that every byte sent afterwards is dated at it or later, and
// nextPass once every pass that had read the time before has ended.
class RuleClock {
public:
    using Monitor = Vorlanex::SocketsMonitorImpl;

    explicit RuleClock(Monitor& monitor) : _monitor(monitor) { monitor.setRuleClock(&now); }
    ~RuleClock() { _monitor.setRuleClock(&Monitor::Clock::now); }
    RuleClock(const RuleClock&) = delete;
    RuleClock& operator=(const RuleClock&) = delete;

    // Moves the time on by time; false when the monitor has not read it by
    // the deadline.
    bool pass(std::chrono::milliseconds time)
    {
        move(time);
        return nextRead();
    }
    // Moves it on without waiting: for a monitor held in a pass, whose next
    // pass reads it.
    void move(std::chrono::milliseconds time) { _time += std::chrono::nanoseconds(time).count(); }

    // Once the pass under way, if any, has ended: what it read is judged.
    bool nextPass() { return nextRead(); }

private:
    // A read of the time after this call's: every pass that read it before
    // has ended, and every pass from then on reads the time as it is now.
    bool nextRead()
    {
        const uint64_t seen = _reads.load();
        return _monitor.trigger() && eventually([&] { return _reads.load() > seen; });
    }

    // Counted before the time is read: a read counted after a move sees it.
    static Monitor::Clock::time_point now()
    {
        ++_reads;
        return Monitor::Clock::time_point(std::chrono::nanoseconds(_time.load()));
    }

    Monitor& _monitor;
    static inline std::atomic<int64_t> _time{0};
    static inline std::atomic<uint64_t> _reads{0};
};

} // namespace SocketTest
