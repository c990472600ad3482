#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// Bytes a peer sent, fit for one log line: cut at the first zero byte, at
// size and at maxShown bytes ("..." then), every byte outside printable ASCII
// written as \xNN so that no peer can put control sequences on a console.
std::string logText(const uint8_t* data, uint64_t size, uint64_t maxShown = 256);

} // namespace Vorlanex
