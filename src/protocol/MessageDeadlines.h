#pragma once

#include "protocol/IProtocolHandler.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace Vorlanex {

// The time rules of the messages coming in, which the sockets monitor applies
// at each pass of its loop:
// - a message (or its header) that has begun must make progress: one that
//   takes no step for the stall limit is closed, so that a client announcing
//   a message and sending nothing, or a trickle, holds nothing for good;
// - the message that has the large place may keep another waiting for it for
//   the hand-over limit at most, counted from when it had the place and the
//   other waited: past it, it is closed and the place goes on (to the
//   message waiting longest: the budget gives it in turn), so that one slow
//   client cannot keep every other large message waiting. While nobody
//   waits, it has no limit but the first rule.
// The time a connection is not read (held) counts for neither.
//
// A pass: begin, see every connection, then judge every connection.
class MessageDeadlines {
public:
    using Clock = std::chrono::steady_clock;
    using LargePlace = IProtocolHandler::LargePlace;

    enum class Breach { none, stalled, keptWaiting };

    // What is kept of one connection from pass to pass.
    struct Track {
        bool held = false;
        bool receiving = false;
        uint64_t progress = 0;
        Clock::time_point progressSince{};
        LargePlace place = LargePlace::none;
        Clock::time_point placeSince{};
    };

    MessageDeadlines(Clock::duration stallLimit, Clock::duration handOverLimit)
        : _stallLimit(stallLimit), _handOverLimit(handOverLimit)
    {
    }

    void begin(Clock::time_point now);
    // Brings track up to date with what handler shows now; held: the monitor
    // does not read the connection now.
    void see(Track& track, const IProtocolHandler& handler, bool held);
    // Once every connection was seen: the rule this one breaks, if any.
    Breach judge(const Track& track);
    // Once every connection was judged: the time until the next one may
    // break a rule, or nullopt when no rule runs.
    std::optional<Clock::duration> untilNext() const;

    Clock::duration stallLimit() const { return _stallLimit; }
    Clock::duration handOverLimit() const { return _handOverLimit; }

private:
    const Clock::duration _stallLimit;
    const Clock::duration _handOverLimit;
    Clock::time_point _now{};
    // Since when the message waiting longest for the large place waits.
    std::optional<Clock::time_point> _firstWait;
    Clock::duration _next = Clock::duration::max();
};

} // namespace Vorlanex
