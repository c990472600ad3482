#pragma once

#include <chrono>
#include <cstdint>

namespace Vorlanex {

// How long a send may wait for a full send buffer to drain before it gives
// up on a peer that stopped reading.
inline constexpr std::chrono::milliseconds defaultSendTimeout{5000};

// A peer that takes a whole reply slower than this (bytes per second) is
// treated as stalled, so that reading a little now and then cannot hold the
// sender for ever.
inline constexpr int64_t minimumSendRate = int64_t{1} << 20;

// Writes every byte to a connected socket, going on after partial writes and
// waiting out a full send buffer, but never longer than timeout without any
// progress, nor longer in all than timeout plus size at minimumSendRate;
// never raises SIGPIPE. False on any other error or when the peer stalls.
// Touches no shared state, so any thread may call it.
bool sendAll(int fd, const void* data, int64_t size,
             std::chrono::milliseconds timeout = defaultSendTimeout);

} // namespace Vorlanex
