/*
 * Converts a datetime in seconds to local-time date and time strings and calendar numbers, logging
 * and leaving the outputs untouched on failure.
 */
#include "data/TimestampText.h"

#include "runtime/Log.h"

#include <ctime>

namespace Vorlanex {

void timestampToText(uint64_t t, std::string& date, std::string& time, uint32_t& year, uint32_t& month,
                     uint32_t& day)
{
    std::time_t seconds = static_cast<std::time_t>(t);
    std::tm parts{};
    // The round trip through time_t catches values too large for it, before localtime_r gets them.
    if (static_cast<uint64_t>(seconds) != t || localtime_r(&seconds, &parts) == nullptr) {
        logMessage(LogLevel::error, "Timeline", "Could not convert timestamp {} to time object", t);
        return;
    }
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &parts);
    date = buffer;
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &parts);
    time = buffer;
    // tm counts years from 1900 and months from 0.
    year = static_cast<uint32_t>(parts.tm_year + 1900);
    month = static_cast<uint32_t>(parts.tm_mon + 1);
    day = static_cast<uint32_t>(parts.tm_mday);
}

} // namespace Vorlanex
