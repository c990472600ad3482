#include "protocol/MessageDeadlines.h"

#include <algorithm>

namespace Vorlanex {

void MessageDeadlines::begin(Clock::time_point now)
{
    _now = now;
    _firstWait.reset();
    _next = Clock::duration::max();
}

void MessageDeadlines::see(Track& track, const IProtocolHandler& handler, bool held)
{
    track.held = held;
    // Counted again from where it stands once it is read again.
    if (held || !handler.receiving()) {
        track.receiving = false;
    } else {
        const uint64_t progress = handler.progress();
        if (!track.receiving || progress != track.progress) {
            track.receiving = true;
            track.progress = progress;
            track.progressSince = _now;
        }
    }
    LargePlace place = handler.largePlace();
    if (held && place == LargePlace::has)
        place = LargePlace::none;
    if (place != track.place) {
        track.place = place;
        track.placeSince = _now;
    }
    if (place == LargePlace::waits && (!_firstWait || track.placeSince < *_firstWait))
        _firstWait = track.placeSince;
}

MessageDeadlines::Breach MessageDeadlines::judge(const Track& track)
{
    if (track.receiving) {
        const Clock::duration quiet = _now - track.progressSince;
        if (quiet > _stallLimit)
            return Breach::stalled;
        _next = std::min(_next, _stallLimit - quiet);
    }
    if (track.place == LargePlace::has && _firstWait) {
        const Clock::duration kept = _now - std::max(track.placeSince, *_firstWait);
        if (kept > _handOverLimit)
            return Breach::keptWaiting;
        _next = std::min(_next, _handOverLimit - kept);
    }
    return Breach::none;
}

std::optional<MessageDeadlines::Clock::duration> MessageDeadlines::untilNext() const
{
    if (_next == Clock::duration::max())
        return std::nullopt;
    return _next;
}

} // namespace Vorlanex
