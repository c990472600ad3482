#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace Vorlanex {

// One connection's side of a protocol: cuts the bytes the sockets monitor
// reads into messages and sends the replies. Made per accepted connection;
// the monitor owns it from then on.
class IProtocolHandler {
public:
    virtual ~IProtocolHandler() = default;

    // Takes at most one message's bytes from data + offset (count of them);
    // consumed tells how many. True when this call completed a message and
    // handed it on. Consumes nothing while fewer bytes than a header remain.
    virtual bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count,
                             uint64_t& consumed) = 0;
    virtual bool sendResult(int64_t fd, const uint8_t* data, uint64_t size) = 0;
    virtual bool isReady() = 0;

    // True once the stream can no longer be followed (a header announcing
    // more than a message may hold, a message the system cannot hold): the
    // monitor then closes the connection. The handler has logged why, and
    // the monitor adds no error line of its own.
    virtual bool broken() const = 0;
    // The peer sends no more (or the connection is gone). What it sent still
    // runs and is answered, as far as the socket takes the replies. True when
    // nothing of it is pending, so that the handler and its descriptor can go
    // now; otherwise the handler calls whenIdle once, from the thread that
    // finished its last work, and the descriptor stays open until then so
    // that its number cannot be reused under a reply still being written.
    virtual bool detach(std::function<void()> whenIdle) = 0;
    // Nothing more can reach the peer: what the connection still had to run
    // or to send is dropped. A detached handler then becomes idle as soon as
    // the work in progress ends.
    virtual void abandon() = 0;
    // The socket has room again: the handler writes what it kept waiting.
    // False when the socket failed, and the connection is to be closed.
    virtual bool writable(int64_t fd) = 0;
    // When bytes last went either way on the connection (or it was made).
    virtual std::chrono::steady_clock::time_point lastActivity() const = 0;
    // True while a message, at its header or halfway, waits for room (what
    // the connection or all connections may hold is full): the monitor keeps
    // the bytes not taken and reads no more of the connection until
    // mayResume, which it asks at each pass of its loop. A message that has
    // come to wait for the large place takes its turn in line for it there.
    virtual bool holdsInput() const { return false; }
    virtual bool mayResume() { return true; }
    // While input is held: the bytes of the stream, from the first one not
    // taken, that its message still needs to be whole (0 when not known). A
    // held connection whose peer has stopped sending short of that is closed
    // as if read to its end: its message could never run, and must keep no
    // one waiting for the large place.
    virtual uint64_t bytesLacking() const { return 0; }
    // Whether a message is coming in (from its header's first byte on),
    // requests of the connection are queued or running, or replies wait to
    // be written: such a connection is not taken for a newcomer unless it
    // has been idle for long.
    virtual bool pending() const { return false; }
    // Whether replies wait for the client to read them: while they do, the
    // time the connection is not read is the client's own doing.
    virtual bool repliesUnread() const { return false; }
    // True while a message (or its header) is coming in and is not held
    // back; progress then counts its steps (its header, each further 1024th
    // of it but at least 4 KiB, its end). The monitor closes a connection
    // whose message takes no step for too long, so that a client announcing
    // a message and sending nothing, or a trickle, holds nothing for good.
    virtual bool receiving() const { return false; }
    virtual uint64_t progress() const { return 0; }
    // The bytes of the message coming in received so far: the pace of the
    // one that has the large place is judged on them while others wait.
    virtual uint64_t bytesReceived() const { return 0; }

    // Where the message coming in stands with the large place, the one room
    // that all connections share for a message past what its own connection
    // may hold: it has the place, or waits for it (the connection is then
    // held). The monitor closes a holder whose bytes come too slowly while
    // another waits.
    enum class LargePlace { none, has, waits };
    virtual LargePlace largePlace() const { return LargePlace::none; }
};

} // namespace Vorlanex
