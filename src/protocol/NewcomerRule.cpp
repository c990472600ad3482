#include "protocol/NewcomerRule.h"

#include <algorithm>

namespace Vorlanex {

void NewcomerRule::begin(Clock::time_point now, Clock::duration paused)
{
    _gap = _begun && now > _now ? now - _now : Clock::duration::zero();
    _paused = std::clamp(paused, Clock::duration::zero(), _gap);
    _now = now;
    _begun = true;
}

void NewcomerRule::see(Track& track, const IProtocolHandler& handler, bool held) const
{
    // Held while its replies wait for the client: the client's own doing.
    const Clock::duration notItsOwn = held && !handler.repliesUnread() ? _gap : _paused;
    const Clock::time_point last = handler.lastActivity();
    if (track.seen && last == track.heard) {
        track.notItsOwn += notItsOwn;
        return;
    }
    // Heard since the last pass: of the time since, no more than what this
    // pass leaves out.
    track.seen = true;
    track.heard = last;
    track.notItsOwn = std::clamp(_now - last, Clock::duration::zero(), notItsOwn);
}

NewcomerRule::Clock::duration NewcomerRule::quiet(const Track& track, const IProtocolHandler& handler,
                                                   Clock::time_point now)
{
    const Clock::time_point last = handler.lastActivity();
    const Clock::duration quiet =
        track.seen && last == track.heard ? now - track.heard - track.notItsOwn : now - last;
    return std::max(quiet, Clock::duration::zero());
}

void NewcomerRule::Choice::offer(int fd, const Track& track, const IProtocolHandler& handler)
{
    // In line for the large place, it keeps its turn.
    if (handler.largePlace() == IProtocolHandler::LargePlace::waits)
        return;
    const bool pending = handler.pending();
    const Clock::duration quiet = NewcomerRule::quiet(track, handler, _now);
    if (quiet <= _idleLimit && (pending || quiet < _grace))
        return;
    if (_fd >= 0 && (pending != _pending ? pending : quiet <= _quiet))
        return;
    _fd = fd;
    _pending = pending;
    _quiet = quiet;
}

} // namespace Vorlanex
