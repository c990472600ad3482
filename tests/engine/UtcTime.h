#pragma once

#include <cstdint>
#include <ctime>

namespace Vorlanex::TestSupport {

// Seconds of a UTC calendar datetime, worked out apart from the code under test.
inline uint64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<uint64_t>(timegm(&fields));
}

} // namespace Vorlanex::TestSupport
