#pragma once

#include <chrono>
#include <cstdint>

namespace Vorlanex {

// How long a send may wait for a full send buffer to drain before it gives
// up on a peer that stopped reading.
inline constexpr std::chrono::milliseconds defaultSendTimeout{5000};

// Writes every byte to a connected socket, going on after partial writes and
// waiting out a full send buffer, but never longer than timeout without any
// progress; never raises SIGPIPE. False on any other error or when the peer
// stalls. Touches no shared state, so any thread may call it. (Replies to
// control clients never wait: they go through ReplyOutbox.)
bool sendAll(int fd, const void* data, int64_t size,
             std::chrono::milliseconds timeout = defaultSendTimeout);

} // namespace Vorlanex
