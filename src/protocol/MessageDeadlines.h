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
// - the message that has the large place keeps it as long as its bytes keep
//   coming at a sound pace, however many messages wait for the place; while
//   another waits, it must bring the pace's bytes in each span (counted from
//   the first pass that saw both), or it is closed and the place goes on (to
//   the message waiting longest: the budget gives it in turn), so that a
//   slow client cannot keep every other large message waiting. While nobody
//   waits, it has no rule but the first.
// The time a connection is not read (held) counts for neither. Nor does the
// time the viewer did not run, or had bytes of the connection left to read:
// a connection is judged only once the monitor has read what had come by
// then, and its clocks move on by that time.
//
// A pass: begin, see every connection, then judge every connection.
class MessageDeadlines {
public:
    using Clock = std::chrono::steady_clock;
    using LargePlace = IProtocolHandler::LargePlace;

    // An upload over loopback or a LAN brings megabytes a second even on a
    // loaded machine, eight times the pace and more; a holder below the pace
    // while another waits is closed at the end of the span.
    struct Limits {
        Clock::duration stall = std::chrono::seconds(30);
        uint64_t paceBytesPerSecond = 512ull << 10;
        Clock::duration paceSpan = std::chrono::seconds(30);
    };

    enum class Breach { none, stalled, tooSlow };

    // Where the monitor stands with a connection at a pass: it has read what
    // had come, does not read it now (held), or has bytes of it left to read
    // (behind: its turn ended first).
    enum class Reading { read, held, behind };

    // What is kept of one connection from pass to pass.
    struct Track {
        bool receiving = false;
        uint64_t progress = 0;
        Clock::time_point progressSince{};
        uint64_t received = 0; // bytes of the message coming in
        LargePlace place = LargePlace::none;
        // While it has the place and another waits: the span being judged.
        bool paced = false;
        Clock::time_point paceSince{};
        uint64_t receivedAtPaceStart = 0;
        bool behind = false; // at the last pass
    };

    explicit MessageDeadlines(const Limits& limits) : _limits(limits) {}

    // paused: the part of the time since the last pass in which the viewer
    // did not run.
    void begin(Clock::time_point now, Clock::duration paused = Clock::duration::zero());
    // Brings track up to date with what handler shows now.
    void see(Track& track, const IProtocolHandler& handler, Reading reading);
    // Once every connection was seen: the rule this one breaks, if any.
    Breach judge(Track& track);
    // Once every connection was judged: the time until the next one may
    // break a rule, or nullopt when no rule runs.
    std::optional<Clock::duration> untilNext() const;

    // The bytes a holder must bring in each span while another waits.
    uint64_t paceQuota() const;
    // What a holder closed as too slow brought per second in its last span.
    uint64_t pace(const Track& track) const;

    const Limits& limits() const { return _limits; }

private:
    // What the holder brought since its span began.
    static uint64_t brought(const Track& track);

    const Limits _limits;
    std::optional<Clock::time_point> _last;
    Clock::time_point _now{};
    // Since the last pass: all of it, and the part the viewer did not run.
    Clock::duration _gap{};
    Clock::duration _paused{};
    bool _someoneWaits = false;
    Clock::duration _next = Clock::duration::max();
};

} // namespace Vorlanex
