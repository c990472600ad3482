#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// Reads the -l value "IFACE:PORT": an interface (empty for every local
// address) and a decimal port from 1 to 65535. False for anything else, so
// that a typo stops start-up instead of opening an unexpected port.
bool parseListenAddress(const std::string& value, std::string& interface, uint64_t& port);

} // namespace Vorlanex
