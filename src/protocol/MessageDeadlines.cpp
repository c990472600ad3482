/*
 * Applies the monitor's time rules at each pass. begin measures the time since the last pass and
 * the part of it the viewer did not run. see moves a Track's clocks past the time that is not
 * counted and records its progress and large place. judge checks the stall and pace limits and
 * lowers _next, which untilNext reports. Any see may set _someoneWaits, so every see of a pass
 * must come before the first judge.
 */
#include "protocol/MessageDeadlines.h"

#include <algorithm>

namespace Vorlanex {

void MessageDeadlines::begin(Clock::time_point now, Clock::duration paused)
{
    // On the first pass, or when the clock has not moved on, the gap is zero and no clock is
    // shifted.
    _gap = _last && now > *_last ? now - *_last : Clock::duration::zero();
    // Paused can never exceed the gap: with a gap of 2 s and paused of 5 s, 2 s is used.
    _paused = std::clamp(paused, Clock::duration::zero(), _gap);
    _last = now;
    _now = now;
    _someoneWaits = false;
    _next = Clock::duration::max();
}

void MessageDeadlines::see(Track& track, const IProtocolHandler& handler, Reading reading)
{
    // Not the client's time: its clocks move on by it.
    const Clock::duration uncounted = track.behind ? _gap : _paused;
    // Moving both start times forward shortens quiet and spent by the time not counted.
    track.progressSince += uncounted;
    track.paceSince += uncounted;
    track.behind = reading == Reading::behind;
    // Counted again from where it stands once it is read again.
    const bool held = reading == Reading::held;
    if (held || !handler.receiving()) {
        track.receiving = false;
    } else {
        const uint64_t progress = handler.progress();
        // An unchanged progress value keeps the stall clock running from its last step.
        if (!track.receiving || progress != track.progress) {
            track.receiving = true;
            track.progress = progress;
            track.progressSince = _now;
        }
    }
    track.received = handler.bytesReceived();
    LargePlace place = handler.largePlace();
    // A held holder is judged as holding no place, so its pacing ends and a later span starts
    // afresh.
    if (held && place == LargePlace::has)
        place = LargePlace::none;
    track.place = place;
    if (place == LargePlace::waits)
        _someoneWaits = true;
}

MessageDeadlines::Breach MessageDeadlines::judge(Track& track)
{
    // Its bytes were there: it is judged once they are read.
    if (track.behind)
        return Breach::none;
    if (track.receiving) {
        const Clock::duration quiet = _now - track.progressSince;
        if (quiet > _limits.stall)
            return Breach::stalled;
        // With a stall of 30 s and 12 s quiet, the next breach may come in 18 s.
        _next = std::min(_next, _limits.stall - quiet);
    }
    if (track.place != LargePlace::has || !_someoneWaits) {
        track.paced = false;
        return Breach::none;
    }
    if (!track.paced) {
        track.paced = true;
        track.paceSince = _now;
        track.receivedAtPaceStart = track.received;
    }
    Clock::duration spent = _now - track.paceSince;
    if (spent >= _limits.paceSpan) {
        // At the defaults the quota is 512 KiB/s × 30 s = 15 MiB per span.
        if (brought(track) < paceQuota())
            return Breach::tooSlow;
        // Kept to the pace: the next span starts here.
        track.paceSince = _now;
        track.receivedAtPaceStart = track.received;
        spent = Clock::duration::zero();
    }
    _next = std::min(_next, _limits.paceSpan - spent);
    return Breach::none;
}

std::optional<MessageDeadlines::Clock::duration> MessageDeadlines::untilNext() const
{
    if (_next == Clock::duration::max())
        return std::nullopt;
    return _next;
}

uint64_t MessageDeadlines::paceQuota() const
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(_limits.paceSpan).count();
    // A negative span gives a zero quota.
    return _limits.paceBytesPerSecond * static_cast<uint64_t>(std::max<int64_t>(millis, 0)) / 1000;
}

uint64_t MessageDeadlines::pace(const Track& track) const
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(_now - track.paceSince).count();
    if (millis <= 0)
        return 0;
    // For example, 3 MiB brought in 6000 ms gives 524288 bytes a second.
    return brought(track) * 1000 / static_cast<uint64_t>(millis);
}

uint64_t MessageDeadlines::brought(const Track& track)
{
    // A received count below the span's start gives zero rather than wrapping.
    return track.received > track.receivedAtPaceStart ? track.received - track.receivedAtPaceStart : 0;
}

} // namespace Vorlanex
