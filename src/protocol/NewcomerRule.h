#pragma once

#include "protocol/IProtocolHandler.h"

#include <chrono>

namespace Vorlanex {

// Which connection gives its place to a new client when every place is
// taken. A connection is quiet while nothing goes either way on it, and only
// the client's own time counts. The time the viewer did not run never does.
// The time it did not read the connection (held: its message waited for
// room or for the large place) does not either, unless replies were waiting
// for the client to read them meanwhile: that time is then the client's own
// doing, and counts.
// - One with nothing pending (no message coming in, no request or reply) may
//   go once quiet for the grace, any other once quiet for more than the idle
//   limit; a message waiting its turn for the large place never goes.
// - Those with nothing pending go before those with work in hand, the one
//   quiet longest first.
//
// The sockets monitor sees every connection at each pass of its loop, and
// makes a choice when a newcomer finds every place taken.
class NewcomerRule {
public:
    using Clock = std::chrono::steady_clock;

    // What is kept of one connection from pass to pass.
    struct Track {
        bool seen = false;
        Clock::time_point heard{}; // its last activity, as a pass saw it
        Clock::duration notItsOwn{}; // of the time since, what was not the client's
    };

    // A pass at now; paused: the part of the time since the last pass in
    // which the viewer did not run.
    void begin(Clock::time_point now, Clock::duration paused);
    // held: the connection was not read since the last pass.
    void see(Track& track, const IProtocolHandler& handler, bool held) const;

    // How long the connection has been quiet at now, of its client's own time.
    static Clock::duration quiet(const Track& track, const IProtocolHandler& handler, Clock::time_point now);

    // One choice, at now.
    class Choice {
    public:
        Choice(Clock::time_point now, Clock::duration grace, Clock::duration idleLimit)
            : _now(now), _grace(grace), _idleLimit(idleLimit)
        {
        }

        // A connection that may go becomes the choice if it goes before the
        // one chosen so far.
        void offer(int fd, const Track& track, const IProtocolHandler& handler);
        // The connection chosen, -1 for none, and how long it has been quiet.
        int fd() const { return _fd; }
        Clock::duration quiet() const { return _quiet; }

    private:
        const Clock::time_point _now;
        const Clock::duration _grace;
        const Clock::duration _idleLimit;
        int _fd = -1;
        bool _pending = false;
        Clock::duration _quiet{};
    };

private:
    Clock::time_point _now{};
    bool _begun = false;
    // Since the last pass: all of it, and the part the viewer did not run.
    Clock::duration _gap{};
    Clock::duration _paused{};
};

} // namespace Vorlanex
