#pragma once

#include <cstdint>

namespace Vorlanex {

// Writes every byte to a connected socket, going on after partial writes and
// waiting out a full send buffer; never raises SIGPIPE. False on any other
// error. Touches no shared state, so any thread may call it.
bool sendAll(int fd, const void* data, int64_t size);

} // namespace Vorlanex
