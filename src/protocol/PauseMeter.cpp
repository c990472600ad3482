#include "protocol/PauseMeter.h"

namespace Vorlanex {

PauseMeter::Clock::duration PauseMeter::woke()
{
    const Clock::time_point now = _now();
    Clock::duration paused{};
    // After a wait without bound, nothing tells how long it should have taken.
    if (_lastWoke && _timeout) {
        const Clock::duration expected = *_timeout + slack;
        if (now - *_lastWoke > expected)
            paused = now - *_lastWoke - expected;
    }
    _lastWoke = now;
    _timeout.reset();
    return paused;
}

} // namespace Vorlanex
