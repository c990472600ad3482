#pragma once

#include <chrono>
#include <optional>

namespace Vorlanex {

// The time in which the viewer did not run, as the sockets monitor's loop
// sees it: stopped by a signal or a debugger, or starved of the processor.
// While clients are connected the loop waits for events a tick at most, so
// that a wake-up later than the wait asked for, beyond the slack that a
// pass's own work and a loaded machine's scheduling take, shows a pause. Of a
// pause, only the wait and the slack go unseen.
class PauseMeter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();

    static constexpr std::chrono::milliseconds slack{250};

    // now: the clock it reads (steady_clock's by default).
    explicit PauseMeter(Now now = &Clock::now) : _now(now) {}

    // The loop waits for events, at most timeout (nullopt: without bound).
    void waiting(std::optional<Clock::duration> timeout) { _timeout = timeout; }
    // The loop woke just now: the part of the time since it last woke in
    // which it did not run.
    Clock::duration woke();

private:
    const Now _now;
    std::optional<Clock::time_point> _lastWoke;
    std::optional<Clock::duration> _timeout;
};

} // namespace Vorlanex
