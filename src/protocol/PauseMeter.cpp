#include "protocol/PauseMeter.h"

namespace Vorlanex {

namespace {

PauseMeter::Clock::duration beyond(PauseMeter::Clock::duration spent, PauseMeter::Clock::duration allowed)
{
    return spent > allowed ? spent - allowed : PauseMeter::Clock::duration::zero();
}

} // namespace

void PauseMeter::waiting(std::optional<Clock::duration> timeout)
{
    _waitFrom = _now();
    _timeout = timeout;
}

PauseMeter::Clock::duration PauseMeter::woke()
{
    const Clock::time_point now = _now();
    Clock::duration paused{};
    if (_lastWoke && _waitFrom) {
        // The pass's own work: the events that came meanwhile waited for it.
        paused += beyond(*_waitFrom - *_lastWoke, slack);
        // After a wait without bound, nothing tells how long it should have
        // taken.
        if (_timeout)
            paused += beyond(now - *_waitFrom, *_timeout + slack);
    }
    _lastWoke = now;
    _waitFrom.reset();
    _timeout.reset();
    return paused;
}

} // namespace Vorlanex
