/*
 * Times trims for memory given back by closed connections: closed adds bytes and restarts the
 * quiet time, trimAt gives when a due trim runs, and started and ended bracket one.
 */
#include "protocol/GiveBackSchedule.h"

#include <algorithm>

namespace Vorlanex {

void GiveBackSchedule::closed(uint64_t bytes, Clock::time_point now)
{
    const bool wasDue = due();
    // Saturates at UINT64_MAX rather than wrapping to a small total.
    _freed = bytes > UINT64_MAX - _freed ? UINT64_MAX : _freed + bytes;
    // While a trim runs, the next is timed from its end.
    if (_running)
        return;
    _quietSince = now;
    // The latest time is set only as the total first reaches the threshold, so later closures
    // cannot push it back.
    if (!wasDue && due())
        _latest = now + longestGathering;
}

std::optional<GiveBackSchedule::Clock::time_point> GiveBackSchedule::trimAt() const
{
    if (_running || !due())
        return std::nullopt;
    return std::min(_quietSince + gathering, _latest);
}

void GiveBackSchedule::started()
{
    _running = true;
    _freed = 0;
}

void GiveBackSchedule::ended(Clock::time_point now)
{
    _running = false;
    _quietSince = now;
    _latest = now + longestGathering;
}

} // namespace Vorlanex
