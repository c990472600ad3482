#pragma once

#include <chrono>
#include <optional>

namespace Vorlanex {

// The time in which the viewer did not run for its clients, as the sockets
// monitor's loop sees it: stopped by a signal or a debugger, starved of the
// processor, or held up in a pass of its own (waiting for a connection's job,
// say). While clients are connected the loop waits for events a tick at
// most, so that a wake-up later than the wait asked for, beyond the slack
// that a loaded machine's scheduling takes, shows a pause; so does a pass
// whose own work takes longer than the slack, since events wait meanwhile
// and the wait that follows returns at once. Of a pause, only the wait and
// the slack go unseen.
class PauseMeter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();

    static constexpr std::chrono::milliseconds slack{250};

    // now: the clock it reads (steady_clock's by default).
    explicit PauseMeter(Now now = &Clock::now) : _now(now) {}

    // The loop's pass is over: it waits for events from now, at most timeout
    // (nullopt: without bound).
    void waiting(std::optional<Clock::duration> timeout);
    // The loop woke just now: the part of the time since it last woke in
    // which it did not run for its clients.
    Clock::duration woke();

private:
    const Now _now;
    std::optional<Clock::time_point> _lastWoke;
    std::optional<Clock::time_point> _waitFrom;
    std::optional<Clock::duration> _timeout;
};

} // namespace Vorlanex
