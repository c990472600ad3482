#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// Breaks a datetime (seconds) down in local time into "%Y-%m-%d", "%H:%M:%S"
// and calendar numbers. The outputs are left untouched when it fails.
void timestampToText(uint64_t t, std::string& date, std::string& time, uint32_t& year, uint32_t& month,
                     uint32_t& day);

} // namespace Vorlanex
